/*
 * Holds the app zone in a function-local static that starts as UTC and fills it from the host.
 * initTimeZones awaits getLocalTimezone, which asks the host over the time-zone channel, and then
 * stores zoneOrUtc of the answer through setAppZone. Each failure along the way falls back to UTC.
 */
#include "domain/timezone_utils.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

namespace {

QTimeZone& zoneStorage()
{
    static QTimeZone zone = QTimeZone::utc();
    return zone;
}

} // namespace

const QTimeZone& TimeZoneUtils::appZone()
{
    return zoneStorage();
}

void TimeZoneUtils::setAppZone(const QTimeZone& zone)
{
    // An invalid zone is never stored as the app zone.
    zoneStorage() = zone.isValid() ? zone : QTimeZone::utc();
}

QTimeZone TimeZoneUtils::zoneOrUtc(const QString& ianaName)
{
    const QByteArray id = ianaName.trimmed().toUtf8();
    // The availability check comes first, so an unknown name gives UTC before any zone is built.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone::utc();
    QTimeZone zone(id);
    return zone.isValid() ? zone : QTimeZone::utc();
}

QCoro::Task<QString> TimeZoneUtils::getLocalTimezone()
{
    try {
        const engine::Value name =
            co_await engine::ChannelClient::invoke(engine::channels::TimeZone, QStringLiteral("getLocalTimezone"));
        if (name.isString() && !name.toString().trimmed().isEmpty())
            co_return name.toString().trimmed();
    } catch (const std::exception&) {
    }
    co_return QStringLiteral("UTC");
}

QCoro::Task<void> TimeZoneUtils::initTimeZones()
{
    const QString name = co_await getLocalTimezone();
    setAppZone(zoneOrUtc(name));
}
