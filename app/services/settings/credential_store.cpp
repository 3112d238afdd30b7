/*
 * Stores secrets through the host's credentials channel and keeps a process-wide in-memory
 * fallback for when that channel throws. read consults the fallback before the channel. write and
 * remove try the channel and record in the fallback only what the keyring could not take, so reads
 * in one run agree with the last write or remove even without a keyring.
 */
#include "services/settings/credential_store.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

#include <QHash>
#include <QSet>

namespace {

struct Fallback {
    // Values the keyring refused; read returns these before asking it.
    QHash<QString, QString> values;
    // Removed this run while the keyring could not be reached: must not resurface from the keyring.
    QSet<QString> removed;
};

Fallback& fallback()
{
    static Fallback f;
    return f;
}

} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::read(QString name)
{
    if (fallback().values.contains(name))
        co_return fallback().values.value(name);
    if (fallback().removed.contains(name))
        co_return std::nullopt;
    try {
        engine::ValueMap args{{QStringLiteral("name"), name}};
        const engine::Value value = co_await engine::ChannelClient::invoke(engine::channels::Credentials,
                                                                           QStringLiteral("read"), std::move(args));
        // A non-string reply, a missing entry and a failed call all read as none.
        if (value.isString())
            co_return value.toString();
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> CredentialStore::write(QString name, QString value)
{
    fallback().removed.remove(name);
    try {
        engine::ValueMap args{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
        co_await engine::ChannelClient::invoke(engine::channels::Credentials, QStringLiteral("write"), std::move(args));
        // The keyring now holds the value, so an older in-memory copy must not shadow it.
        fallback().values.remove(name);
    } catch (const std::exception&) {
        fallback().values.insert(name, value);
    }
}

QCoro::Task<void> CredentialStore::remove(QString name)
{
    fallback().values.remove(name);
    try {
        engine::ValueMap args{{QStringLiteral("name"), name}};
        co_await engine::ChannelClient::invoke(engine::channels::Credentials, QStringLiteral("remove"),
                                               std::move(args));
        fallback().removed.remove(name);
    } catch (const std::exception&) {
        // From now on read answers none, even though the keyring may still hold the secret.
        fallback().removed.insert(name);
    }
}

void CredentialStore::reset()
{
    fallback() = Fallback{};
}
