/*
 * Keeps the typed settings described by the key table. Values come from the host's settings
 * channel once per run into an in-memory map, and reads are answered from that map, or from the
 * credential store for the secret kind. Writes update the map first and then send the change to
 * the host. sendWrite reports each write's outcome to SettingsWriteStatus, and a refusal for size
 * rolls the map back. Most accessors first await ready(), which runs ensureDefaults to load the
 * store and start writing the missing first-access defaults. The rest converts the stored text
 * forms of a window size and an instant, read by a small scanner.
 */
#include "services/settings/settings_manager.h"

#include "build_info.h"
#include "domain/local_time.h"
#include "engine/bounded_json.h"
#include "engine/channel_client.h"
#include "engine/channels.h"
#include "services/platform/package_info.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_write_status.h"

#include <QLocale>
#include <QUuid>

#include <cmath>
#include <map>

namespace {

// Reads a text left to right: ASCII digits and marks, as the stored forms write them. Stored forms are
// read at every start, so a scan rather than a regular expression, whose engine would load for them.
class TextScanner {
public:
    explicit TextScanner(QString text)
        : m_text(std::move(text))
    {
    }
    QChar charAt(qsizetype ahead) const
    {
        const qsizetype at = m_pos + ahead;
        // Past the end this gives a null QChar, which matches no mark or digit, so looking ahead
        // beyond the text simply fails instead of reading out of range.
        return at < m_text.size() ? m_text.at(at) : QChar();
    }
    bool at(char c, qsizetype ahead = 0) const { return charAt(ahead) == QLatin1Char(c); }
    bool atEnd() const { return m_pos == m_text.size(); }
    bool digitsAt(qsizetype ahead, int count) const
    {
        for (int i = 0; i < count; ++i) {
            const QChar c = charAt(ahead + i);
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    }
    void skip(qsizetype count) { m_pos += count; }
    bool take(char c)
    {
        if (!at(c))
            return false;
        ++m_pos;
        return true;
    }
    // Exactly `count` digits.
    bool number(int count, int& value)
    {
        // Checked before anything is consumed: on failure the position stays, so a caller can try
        // another form. Example: 0815 with count 4 gives 815 and moves four places.
        if (!digitsAt(0, count))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + (m_text.at(m_pos++).unicode() - u'0');
        return true;
    }
    // Every digit from here on.
    QStringView digits()
    {
        const qsizetype start = m_pos;
        // Consumes the longest run of digits, possibly none.
        while (digitsAt(0, 1))
            ++m_pos;
        return QStringView(m_text).mid(start, m_pos - start);
    }
    void skipSpaces()
    {
        while (at(' ') || at('\t') || at('\n') || at('\v') || at('\f') || at('\r'))
            ++m_pos;
    }
    // A plain decimal number: a sign, digits with or without a point, an exponent; never "inf", "nan" or
    // a hexadecimal form.
    bool decimal()
    {
        if (at('+') || at('-'))
            skip(1);
        const bool whole = !digits().isEmpty();
        // The point is consumed even when no digits follow it, so 5. and .5 both count as
        // decimals, but a lone point does not.
        const bool fraction = take('.') && !digits().isEmpty();
        if (!whole && !fraction)
            return false;
        // An exponent is taken only when a digit follows the e or its sign. For 1e the e is left
        // unread, so a caller that requires atEnd rejects the text.
        if ((at('e') || at('E')) && (digitsAt(1, 1) || ((charAt(1) == u'+' || charAt(1) == u'-') && digitsAt(2, 1)))) {
            skip(at('+', 1) || at('-', 1) ? 2 : 1);
            digits();
        }
        return true;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// Converts a table default to the value it stores as.
Value valueOf(const SettingsDefault& value)
{
    // Example: the string_view daily becomes the QString daily, qint64(0) becomes a 64-bit integer
    // value, and EmptyStringList becomes an empty list; no default gives an empty Value.
    return std::visit(
        [](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, std::string_view>)
                return QString::fromUtf8(v.data(), qsizetype(v.size()));
            else if constexpr (std::is_same_v<T, EmptyStringList>)
                return ValueList{};
            else if constexpr (std::is_same_v<T, qint64>)
                return std::int64_t(v);
            else
                return v;
        },
        value);
}

// Process-wide cache of the store. values holds what loadStore received plus this run's writes;
// loaded guards the one-time load and prefsReady the one-time default writing.
struct State {
    bool loaded = false;
    bool prefsReady = false;
    bool hasPermissions = false;
    std::map<QString, Value> values;
};

State& state()
{
    static State s;
    return s;
}

bool hasKind(const Value& value, SettingsKind kind)
{
    // Double also accepts an integer, so a width stored as 240 still reads as a double, while Int
    // accepts only integers.
    switch (kind) {
    case SettingsKind::String:
    case SettingsKind::Secret:
        return value.isString();
    case SettingsKind::Bool:
        return value.isBool();
    case SettingsKind::Int:
        return value.isInt();
    case SettingsKind::Double:
        return value.isDouble() || value.isInt();
    case SettingsKind::StringList:
        if (!value.isList())
            return false;
        // A list with any non-string item counts as the wrong kind as a whole.
        for (const Value& item : value.toList()) {
            if (!item.isString())
                return false;
        }
        return true;
    }
    return false;
}

std::optional<Value> stored(SettingsKey key)
{
    const auto found = state().values.find(settingsKeyName(key));
    // A value of the wrong kind is treated as missing. Example: adminMode stored as the text yes
    // reads as the getter default false, and ensureDefaults writes false over it.
    if (found == state().values.end() || !hasKind(found->second, settingsKeyInfo(key).kind))
        return std::nullopt;
    return found->second;
}

// The keys of the table that the store keeps (secrets live in the keyring).
ValueList storedKeyNames()
{
    ValueList names;
    for (const SettingsKeyInfo& info : settings_table::keys) {
        // AuthToken, the table's Secret, is not requested from the store.
        if (info.kind != SettingsKind::Secret)
            names.emplace_back(settingsKeyName(info.key));
    }
    return names;
}

// Reads the keys of the table from the host once per run: a file may hold many others (of a newer
// version, say), which the host keeps without handing them over. A second load racing the first keeps
// the first result, so a write made in between is not lost.
QCoro::Task<void> loadStore()
{
    if (state().loaded)
        co_return;
    ValueMap args{{QStringLiteral("keys"), storedKeyNames()}};
    // If this call throws, loaded stays false, and a later call tries the load again.
    const Value all =
        co_await engine::ChannelClient::invoke(engine::channels::Settings, QStringLiteral("get"), std::move(args));
    if (state().loaded)
        co_return;
    std::map<QString, Value> values;
    // The host's reply maps key names to values; keys it does not return are simply absent here.
    for (const auto& [key, value] : all.toMap().entries())
        values.emplace(key, value);
    state().values = std::move(values);
    state().loaded = true;
}

QCoro::Task<void> ready()
{
    // Each accessor that awaits this loads the store and starts writing the defaults on its first
    // use in the run.
    if (!state().prefsReady)
        co_await SettingsManager::ensureDefaults();
}

// The error codes that the settings channel uses for a failed write and for a value refused for
// size.
const QString kWriteFailed = QStringLiteral("write-failed");
const QString kTooLarge = QStringLiteral("too-large");

// A write to the store, whose outcome the write status follows. A refusal for size is told with
// refusedText when one is given (and is thrown with it), else with the store's own text.
QCoro::Task<void> sendWrite(QString method, Value args, QString refusedText = {})
{
    try {
        co_await engine::ChannelClient::invoke(engine::channels::Settings, method, std::move(args));
    } catch (const engine::ChannelError& e) {
        // A write failure is reported and then rethrown unchanged, as is any other error that is
        // not a size refusal.
        if (e.code() == kWriteFailed)
            SettingsWriteStatus::writeFailed(e.message());
        if (e.code() != kTooLarge)
            throw;
        // Example: saveAppState passes a text naming the byte limit, which replaces the store's
        // message both in the status and in the rethrown error.
        const QString text = refusedText.isEmpty() ? e.message() : refusedText;
        SettingsWriteStatus::valueRefused(text);
        throw engine::ChannelError(e.channel(), e.method(), engine::Reply::error(kTooLarge, text));
    }
    // Reached only when the call returned, so success is recorded only for writes the host
    // accepted.
    SettingsWriteStatus::writeSucceeded();
}

QCoro::Task<void> storeValue(QString key, Value value, QString refusedText = {})
{
    std::optional<Value> previous;
    if (const auto found = state().values.find(key); found != state().values.end())
        previous = found->second;
    // The map changes before the write is sent, so reads made during the await already see the new
    // value.
    state().values[key] = value;
    // Built outside the co_await: g++ 12 miscompiles an initializer list inside an awaited expression.
    ValueMap args{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    try {
        co_await sendWrite(QStringLiteral("set"), std::move(args), std::move(refusedText));
    } catch (const engine::ChannelError& e) {
        // The store kept its former value; so does what this run reads.
        if (e.code() == kTooLarge) {
            // Only a size refusal rolls back. On any other error the new value stays in this run's
            // map while the error propagates.
            if (previous)
                state().values[key] = std::move(*previous);
            else
                state().values.erase(key);
        }
        throw;
    }
}

QCoro::Task<void> removeValue(QString key)
{
    // Erased from the map first; the map is not restored if the host's remove fails.
    state().values.erase(key);
    ValueMap args{{QStringLiteral("key"), key}};
    co_await sendWrite(QStringLiteral("remove"), std::move(args));
}

// Started and not awaited: the value is visible at once; a failed background store is not fatal.
void storeInBackground(QString key, Value value)
{
    // The lambda takes its arguments by value, so the coroutine owns them after storeInBackground
    // returns.
    [](QString k, Value v) -> QCoro::Task<void> {
        try {
            co_await storeValue(k, v);
        } catch (const std::exception&) {
        }
    }(std::move(key), std::move(value));
}

} // namespace

bool SettingsManager::hasPermissions()
{
    return state().hasPermissions;
}

QCoro::Task<void> SettingsManager::ensureDefaults()
{
    co_await loadStore();
    // hasPermissions reads false until checkPermissions answers, and is checked again after the
    // default writes have been started.
    state().hasPermissions = false;
    state().hasPermissions = co_await checkPermissions();
    for (const SettingsKeyInfo& info : settings_table::keys) {
        // Only keys with a first-access default that are missing or of the wrong kind are written,
        // in table order. The writes are not awaited, so prefsReady turns true before the host has
        // them.
        if (!std::holds_alternative<std::monostate>(info.written) && !stored(info.key))
            storeInBackground(settingsKeyName(info.key), valueOf(info.written));
    }
    state().hasPermissions = co_await checkPermissions();
    state().prefsReady = true;
}

QCoro::Task<bool> SettingsManager::checkPermissions()
{
    // Always answers true, so hasPermissions is true once ensureDefaults has finished.
    co_return true;
}

QCoro::Task<std::optional<Value>> SettingsManager::readValue(SettingsKey key)
{
    co_await ready();
    const SettingsKeyInfo& info = settingsKeyInfo(key);
    // A secret is read from the credential store, never from the settings map; no answer there
    // falls through to the getter default, which AuthToken does not have.
    if (info.kind == SettingsKind::Secret) {
        if (const std::optional<QString> secret = co_await CredentialStore::read(settingsKeyName(key)))
            co_return Value(*secret);
    } else if (std::optional<Value> value = stored(key)) {
        co_return value;
    }
    // Example: with timeFormat missing, the read default gives 24HR; with lastAutoBackup missing
    // there is none, and the caller gets nullopt.
    if (std::holds_alternative<std::monostate>(info.read))
        co_return std::nullopt;
    co_return valueOf(info.read);
}

QCoro::Task<void> SettingsManager::writeValue(SettingsKey key, Value value)
{
    co_await ready();
    // Secrets go to the credential store as text, so the settings map never holds them.
    if (settingsKeyInfo(key).kind == SettingsKind::Secret)
        co_await CredentialStore::write(settingsKeyName(key), value.toString());
    else
        co_await storeValue(settingsKeyName(key), std::move(value));
}

QCoro::Task<void> SettingsManager::remove(SettingsKey key)
{
    co_await ready();
    if (settingsKeyInfo(key).kind == SettingsKind::Secret)
        co_await CredentialStore::remove(settingsKeyName(key));
    else
        co_await removeValue(settingsKeyName(key));
}

Value SettingsManager::toValue(const QStringList& value)
{
    // Each string becomes a string Value, which is the shape hasKind accepts for a string list.
    ValueList items;
    for (const QString& item : value)
        items.emplace_back(item);
    return items;
}

QCoro::Task<std::optional<QString>> SettingsManager::getDoneAnimation()
{
    return get<SettingsKey::DoneAnimation>();
}

QCoro::Task<void> SettingsManager::saveDoneAnimation(QString name)
{
    return set<SettingsKey::DoneAnimation>(name);
}

QCoro::Task<std::optional<QString>> SettingsManager::getDeletedAnimation()
{
    return get<SettingsKey::DeletedAnimation>();
}

QCoro::Task<void> SettingsManager::saveDeletedAnimation(QString name)
{
    return set<SettingsKey::DeletedAnimation>(name);
}

QCoro::Task<std::optional<QString>> SettingsManager::getMoveAnimation()
{
    return get<SettingsKey::MoveAnimation>();
}

QCoro::Task<void> SettingsManager::saveMoveAnimation(QString name)
{
    return set<SettingsKey::MoveAnimation>(name);
}

QCoro::Task<std::optional<QString>> SettingsManager::getAlarmSoundTask()
{
    return get<SettingsKey::AlarmSoundTask>();
}

QCoro::Task<void> SettingsManager::saveAlarmSoundTask(QString name)
{
    return set<SettingsKey::AlarmSoundTask>(name);
}

QCoro::Task<std::optional<QString>> SettingsManager::getAlarmSoundAppt()
{
    return get<SettingsKey::AlarmSoundAppt>();
}

QCoro::Task<void> SettingsManager::saveAlarmSoundAppt(QString name)
{
    return set<SettingsKey::AlarmSoundAppt>(name);
}

QCoro::Task<bool> SettingsManager::isAdminMode()
{
    return get<SettingsKey::AdminMode>();
}

QCoro::Task<void> SettingsManager::setAdminMode(bool on)
{
    return set<SettingsKey::AdminMode>(on);
}

QCoro::Task<bool> SettingsManager::isAutoBackupEnabled()
{
    return get<SettingsKey::AutoBackupEnabled>();
}

QCoro::Task<void> SettingsManager::setAutoBackupEnabled(bool on)
{
    return set<SettingsKey::AutoBackupEnabled>(on);
}

QCoro::Task<QString> SettingsManager::getAutoBackupFrequency()
{
    return get<SettingsKey::AutoBackupFrequency>();
}

QCoro::Task<void> SettingsManager::setAutoBackupFrequency(QString frequency)
{
    return set<SettingsKey::AutoBackupFrequency>(frequency);
}

QCoro::Task<std::optional<QDateTime>> SettingsManager::getLastAutoBackupUtc()
{
    // Stored text that parseIsoInstant rejects reads as no backup time at all.
    const std::optional<QString> text = co_await get<SettingsKey::LastAutoBackup>();
    if (!text)
        co_return std::nullopt;
    co_return parseIsoInstant(*text);
}

QCoro::Task<void> SettingsManager::setLastAutoBackupUtc(QDateTime instant)
{
    // Stored in UTC with milliseconds and a Z, a form that parseIsoInstant reads back exactly.
    return set<SettingsKey::LastAutoBackup>(isoUtcText(instant));
}

QCoro::Task<QString> SettingsManager::getDevServerUrl()
{
    return get<SettingsKey::DevServerUrl>();
}

QCoro::Task<void> SettingsManager::setDevServerUrl(QString url)
{
    // Trimmed before storing, so spaces around the address are never stored.
    return set<SettingsKey::DevServerUrl>(url.trimmed());
}

QCoro::Task<QString> SettingsManager::getProdServerUrl()
{
    return get<SettingsKey::ProdServerUrl>();
}

QCoro::Task<void> SettingsManager::setProdServerUrl(QString url)
{
    return set<SettingsKey::ProdServerUrl>(url.trimmed());
}

QCoro::Task<QString> SettingsManager::getActiveServerUrl()
{
    // Always the production address; the dev address is not consulted here.
    return getProdServerUrl();
}

QCoro::Task<std::optional<QString>> SettingsManager::getSignupKey()
{
    // A deployment key sent to the server, not a user secret: the store's value, else the build's.
    const std::optional<QString> key = co_await get<SettingsKey::SignupKey>();
    // A stored empty key counts as unset, so the build's key is used instead; an empty build key
    // gives none.
    if (key && !key->isEmpty())
        co_return key;
    const QString built = QStringLiteral(BRAMBLEWORX_SIGNUP_KEY);
    if (built.isEmpty())
        co_return std::nullopt;
    co_return built;
}

QCoro::Task<QString> SettingsManager::getTimeFormat()
{
    return get<SettingsKey::TimeFormat>();
}

QCoro::Task<void> SettingsManager::setTimeFormat(QString format)
{
    return set<SettingsKey::TimeFormat>(format);
}

QCoro::Task<bool> SettingsManager::getWarnNoNotifications()
{
    return get<SettingsKey::WarnNoNotifications>();
}

QCoro::Task<void> SettingsManager::setWarnNoNotifications(bool warn)
{
    return set<SettingsKey::WarnNoNotifications>(warn);
}

QCoro::Task<std::optional<QSizeF>> SettingsManager::getWindowSize()
{
    const std::optional<QString> text = co_await get<SettingsKey::WindowSize>();
    if (!text)
        co_return std::nullopt;
    // Text that does not parse reads as no saved size.
    co_return parseWindowSize(*text);
}

QCoro::Task<void> SettingsManager::setWindowSize(QSizeF size)
{
    return set<SettingsKey::WindowSize>(windowSizeText(size));
}

QCoro::Task<bool> SettingsManager::getListPanelVisible()
{
    return get<SettingsKey::ListPanelVisible>();
}

QCoro::Task<void> SettingsManager::setListPanelVisible(bool visible)
{
    return set<SettingsKey::ListPanelVisible>(visible);
}

QCoro::Task<double> SettingsManager::getListPanelWidth()
{
    return get<SettingsKey::ListPanelWidth>();
}

QCoro::Task<void> SettingsManager::setListPanelWidth(double width)
{
    return set<SettingsKey::ListPanelWidth>(width);
}

QCoro::Task<QStringList> SettingsManager::getListOrder()
{
    return get<SettingsKey::ListOrder>();
}

QCoro::Task<void> SettingsManager::setListOrder(QStringList ids)
{
    return set<SettingsKey::ListOrder>(ids);
}

QCoro::Task<std::optional<QString>> SettingsManager::getLastUsedListId()
{
    co_await ready();
    const QString key = settingsKeyName(SettingsKey::LastUsedListId);
    // Reads the map directly rather than through stored(), so a value of the wrong kind can be
    // seen and removed.
    const auto found = state().values.find(key);
    if (found == state().values.end())
        co_return std::nullopt;
    if (found->second.isString())
        co_return found->second.toString();
    // A non-string value is deleted from the store and reads as none.
    co_await removeValue(key);
    co_return std::nullopt;
}

QCoro::Task<void> SettingsManager::saveLastUsedListId(QString id)
{
    return set<SettingsKey::LastUsedListId>(id);
}

QCoro::Task<void> SettingsManager::deleteLastUsedListId()
{
    return remove(SettingsKey::LastUsedListId);
}

QCoro::Task<void> SettingsManager::saveAppState(std::optional<nlohmann::ordered_json> taskEditorData,
                                                std::optional<QString> taskId)
{
    // Only loads the store, without ready(), so saving the editor state does not run
    // ensureDefaults.
    co_await loadStore();
    const PackageInfo info = co_await PackageInfo::fromPlatform();
    nlohmann::ordered_json saved = nlohmann::ordered_json::object();
    saved["version"] = info.version.toStdString();
    saved["build"] = info.buildNumber.toStdString();
    // A missing task id or missing editor data is written as JSON null, so the object always has
    // all four fields, in this order.
    saved["taskId"] = taskId ? nlohmann::ordered_json(taskId->toStdString()) : nlohmann::ordered_json(nullptr);
    saved["taskEditorData"] = taskEditorData ? *taskEditorData : nlohmann::ordered_json(nullptr);
    // A size refusal is reported and thrown with this text naming the byte limit, and the previous
    // app state stays both in the store and in the map.
    co_await storeValue(settingsKeyName(SettingsKey::AppState), QString::fromStdString(saved.dump()),
                        QStringLiteral("The open editor's draft was not saved: it would make the settings file larger "
                                       "than %1.")
                            .arg(engine::byteCountText(engine::JsonLimits{}.maxBytes)));
}

QCoro::Task<std::optional<nlohmann::ordered_json>> SettingsManager::loadAppState()
{
    try {
        co_await loadStore();
    } catch (const std::exception&) {
        // A store that cannot be loaded reads as no saved state rather than as an error.
        co_return std::nullopt;
    }
    const auto found = state().values.find(settingsKeyName(SettingsKey::AppState));
    if (found == state().values.end() || !found->second.isString())
        co_return std::nullopt;
    auto parsed = engine::parseBoundedJson(found->second.toString().toStdString());
    // Anything that does not parse, within parseBoundedJson's bounds, as a JSON object reads as
    // none.
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    co_return parsed;
}

QCoro::Task<void> SettingsManager::clearAppStateTaskEditData()
{
    try {
        // Keeps version and build but nulls the two editor fields. With nothing saved, nothing is
        // written, and any failure is swallowed.
        std::optional<nlohmann::ordered_json> saved = co_await loadAppState();
        if (!saved)
            co_return;
        (*saved)["taskEditorData"] = nullptr;
        (*saved)["taskId"] = nullptr;
        co_await storeValue(settingsKeyName(SettingsKey::AppState), QString::fromStdString(saved->dump()));
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> SettingsManager::clearAppState()
{
    co_await loadStore();
    co_await removeValue(settingsKeyName(SettingsKey::AppState));
}

QCoro::Task<qint64> SettingsManager::getSyncCursor()
{
    return get<SettingsKey::SyncCursor>();
}

QCoro::Task<void> SettingsManager::setSyncCursor(qint64 cursor)
{
    return set<SettingsKey::SyncCursor>(cursor);
}

QCoro::Task<std::optional<QString>> SettingsManager::getAuthToken()
{
    return get<SettingsKey::AuthToken>();
}

QCoro::Task<bool> SettingsManager::isLoggedIn()
{
    const std::optional<QString> token = co_await getAuthToken();
    // An empty token counts as signed out.
    co_return token && !token->isEmpty();
}

QCoro::Task<std::optional<QString>> SettingsManager::getAccountEmail()
{
    return get<SettingsKey::AccountEmail>();
}

QCoro::Task<std::optional<QString>> SettingsManager::getDeviceName()
{
    return get<SettingsKey::DeviceName>();
}

QCoro::Task<std::optional<QString>> SettingsManager::getLastAccountEmail()
{
    return get<SettingsKey::LastAccountEmail>();
}

QCoro::Task<void> SettingsManager::saveSession(QString deviceId, QString deviceName, QString email, QString token)
{
    // Written one after another, with the token going to the credential store. If one write
    // throws, the earlier ones stay written and the rest are not attempted.
    co_await set<SettingsKey::AuthToken>(token);
    co_await set<SettingsKey::AccountEmail>(email);
    co_await set<SettingsKey::LastAccountEmail>(email);
    co_await set<SettingsKey::DeviceId>(deviceId);
    co_await set<SettingsKey::DeviceName>(deviceName);
}

QCoro::Task<void> SettingsManager::clearAccount()
{
    co_await remove(SettingsKey::AuthToken);
    co_await remove(SettingsKey::AccountEmail);
    co_await remove(SettingsKey::DeviceId);
    co_await remove(SettingsKey::DeviceName);
    // LastAccountEmail, InstallId and BoundDeviceKey are kept. With the cursor removed,
    // getSyncCursor falls back to 0.
    co_await remove(SettingsKey::SyncCursor);
}

QCoro::Task<void> SettingsManager::clearLastAccountEmail()
{
    return remove(SettingsKey::LastAccountEmail);
}

QCoro::Task<QString> SettingsManager::getInstallId()
{
    if (const std::optional<QString> id = co_await get<SettingsKey::InstallId>(); id && !id->isEmpty())
        co_return *id;
    // A missing or empty id is replaced by a new UUID without braces, which is stored before it is
    // returned, so later calls see the same id.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await set<SettingsKey::InstallId>(id);
    co_return id;
}

QCoro::Task<void> SettingsManager::resetInstallId()
{
    return remove(SettingsKey::InstallId);
}

QCoro::Task<std::optional<QString>> SettingsManager::getBoundDeviceKey()
{
    return get<SettingsKey::BoundDeviceKey>();
}

QCoro::Task<void> SettingsManager::setBoundDeviceKey(QString key)
{
    return set<SettingsKey::BoundDeviceKey>(key);
}

QCoro::Task<void> SettingsManager::flush()
{
    // Goes through sendWrite, so a failed flush is reported like any other write.
    co_await sendWrite(QStringLiteral("flush"), ValueMap{});
}

QCoro::Task<std::optional<BrokenSettingsFile>> SettingsManager::brokenFile()
{
    const Value report =
        co_await engine::ChannelClient::invoke(engine::channels::Settings, QStringLiteral("brokenFile"));
    // A reply that is not a map means there is no broken file to report.
    if (!report.isMap())
        co_return std::nullopt;
    co_return BrokenSettingsFile{report[u"path"].toString(), report[u"movedTo"].toString(),
                                 report[u"reason"].toString()};
}

QString BrokenSettingsFile::message() const
{
    // An empty movedTo means the file stayed in place, and the message says that no settings are
    // saved in this run.
    if (movedTo.isEmpty())
        return QStringLiteral("The settings file %1 could not be used because %2. It could not be moved aside either, "
                              "so it is left as it is and no settings are saved in this run.")
            .arg(path, reason);
    return QStringLiteral("The settings file %1 could not be used because %2. It was moved to %3, and the app started "
                          "with default settings.")
        .arg(path, reason, movedTo);
}

void SettingsManager::reset()
{
    // The next access loads the store and writes the defaults again.
    state() = State{};
    SettingsWriteStatus::reset();
}

QString SettingsManager::windowSizeText(QSizeF size)
{
    const auto number = [](double value) {
        QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
        // Example: 800 and 600 give 800.0,600.0; a value shown with an exponent keeps that form,
        // and infinities get no suffix.
        if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    };
    return number(size.width()) + QLatin1Char(',') + number(size.height());
}

std::optional<QSizeF> SettingsManager::parseWindowSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly one comma is allowed, so 800,600,1 and 800 are both rejected.
    if (parts.size() != 2)
        return std::nullopt;
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const QString part = parts[i].trimmed();
        TextScanner scan(part);
        if (!scan.decimal() || !scan.atEnd())
            return std::nullopt;
        bool ok = false;
        values[i] = part.toDouble(&ok);
        // A form that scans but overflows, such as 1e400, is still rejected here.
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return QSizeF(values[0], values[1]);
}

QString SettingsManager::isoUtcText(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> SettingsManager::parseIsoInstant(const QString& text)
{
    // Date, optional time with any number of fractional digits, then Z, an offset, or nothing (app zone).
    TextScanner scan(text.trimmed());
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // The date has a fixed width: four digits, then two and two, joined by dashes; any other shape
    // fails at once.
    if (!scan.number(4, year) || !scan.take('-') || !scan.number(2, month) || !scan.take('-') || !scan.number(2, day))
        return std::nullopt;
    // A time is taken only when a T or a space is followed by HH:mm. Otherwise nothing is
    // consumed, the time stays midnight, and any leftover text fails the atEnd check.
    if ((scan.at('T') || scan.at(' ')) && scan.digitsAt(1, 2) && scan.charAt(3) == u':' && scan.digitsAt(4, 2)) {
        scan.skip(1);
        scan.number(2, hour);
        scan.skip(1);
        scan.number(2, minute);
        if (scan.at(':') && scan.digitsAt(1, 2)) {
            scan.skip(1);
            scan.number(2, second);
            if ((scan.at('.') || scan.at(',')) && scan.digitsAt(1, 1)) {
                scan.skip(1);
                const QStringView digits = scan.digits();
                // Only the first three fraction digits count, padded on the right: .5 gives 500
                // ms, and .123456 gives 123 ms.
                msec = digits.left(3).toString().leftJustified(3, QLatin1Char('0')).toInt();
            }
        }
    }
    // Spaces may stand between the time and the zone.
    scan.skipSpaces();
    std::optional<int> offset;
    if (scan.at('Z')) {
        scan.skip(1);
        offset = 0;
    } else if ((scan.at('+') || scan.at('-')) && scan.digitsAt(1, 2)) {
        const int sign = scan.at('-') ? -1 : 1;
        // The offset may be written +HH:MM or +HHMM. A bare +HH leaves the sign unread and fails
        // the end check.
        const int colon = scan.charAt(3) == u':' ? 1 : 0;
        if (scan.digitsAt(3 + colon, 2)) {
            int hours = 0, minutes = 0;
            scan.skip(1);
            scan.number(2, hours);
            scan.skip(colon);
            scan.number(2, minutes);
            // Example: -05:30 gives -19800 seconds.
            offset = sign * (hours * 3600 + minutes * 60);
        }
    }
    if (!scan.atEnd())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDate and QTime check the field ranges here, so month 13 or hour 24 are rejected.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!offset)
        return localDateTime(date, time).toUTC();
    // The offset is subtracted: 12:00+02:00 becomes 10:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
}
