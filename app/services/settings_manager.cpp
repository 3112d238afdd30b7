/*
 * Keeps a per-run copy of the host's settings store, fetched once over the Settings channel, and
 * gives typed reads and writes of single keys on top of it. Most accessors first await ready(),
 * which on first use runs ensureDefaults: load the store, write any missing default keys in the
 * background, record the permission check, then mark the preferences ready. Writes change the
 * cached copy first and then send "set" or "remove" to the host, reporting each outcome to
 * SettingsWriteStatus; only a size refusal puts the cached value back. The auth token lives in
 * CredentialStore instead of the store, and the file also formats and parses the window-size and
 * ISO-instant text it stores. reset() drops the cache so the next access reloads.
 */
#include "services/settings_manager.h"

#include "build_info.h"
#include "engine/bounded_json.h"
#include "engine/channel_client.h"
#include "engine/channels.h"
#include "services/credential_store.h"
#include "services/package_info.h"
#include "services/settings_write_status.h"
#include "domain/local_time.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <map>

namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// The shape a stored value must have before a read uses it. Double also accepts an Int, so a width
// stored as 300 reads as 300.0.
enum class Kind { String, Bool, Int, Double, StringList };

// Name of the token's entry in CredentialStore; the token is never put in the settings store.
const QString kAuthToken = QStringLiteral("authToken");
// Key holding the editor draft as JSON text.
const QString kAppState = QStringLiteral("appState");

struct DefaultKey {
    QString key;
    Value value;
};

// The keys whose defaults the first access writes into the store, in the order they are written.
const std::vector<DefaultKey>& storedDefaults()
{
    // Entries hold only bool or string values, because ensureDefaults checks bool defaults as
    // Kind::Bool and every other default as Kind::String. A default of another type would never
    // pass that check, so it would be written again on every run.
    static const std::vector<DefaultKey> keys{
        {QStringLiteral("doneAnimation"), QStringLiteral("Tick")},
        {QStringLiteral("deletedAnimation"), QStringLiteral("Wastebin")},
        {QStringLiteral("moveAnimation"), QStringLiteral("Thumbs up")},
        {QStringLiteral("alarmSoundTask"), QStringLiteral("EAS alarm")},
        {QStringLiteral("alarmSoundAppt"), QStringLiteral("Vintage Horn")},
        {QStringLiteral("adminMode"), false},
        {QStringLiteral("autoBackupEnabled"), true},
        {QStringLiteral("autoBackupFrequency"), QStringLiteral("daily")},
        {QStringLiteral("devServerUrl"), QStringLiteral(BRAMBLEWORX_DEV_SERVER_URL)},
        {QStringLiteral("prodServerUrl"), QStringLiteral(BRAMBLEWORX_PROD_SERVER_URL)},
    };
    return keys;
}

// loaded means the host's values have been fetched; prefsReady means ensureDefaults has finished;
// values mirrors the host store as this run believes it to be.
struct State {
    bool loaded = false;
    bool prefsReady = false;
    bool hasPermissions = false;
    std::map<QString, Value> values;
};

// One shared instance for the whole file, created on first use; reset() replaces it.
State& state()
{
    static State s;
    return s;
}

// An empty list counts as a StringList. The final return is reached only for a value outside the
// enum.
bool hasKind(const Value& value, Kind kind)
{
    switch (kind) {
    case Kind::String:
        return value.isString();
    case Kind::Bool:
        return value.isBool();
    case Kind::Int:
        return value.isInt();
    case Kind::Double:
        return value.isDouble() || value.isInt();
    case Kind::StringList:
        if (!value.isList())
            return false;
        for (const Value& item : value.toList()) {
            if (!item.isString())
                return false;
        }
        return true;
    }
    return false;
}

// A present value of the wrong shape counts as absent, so callers get their fallback instead of a
// misread. For example, "listPanelWidth" stored as the string "300" reads as 240.0.
std::optional<Value> stored(const QString& key, Kind kind)
{
    const auto found = state().values.find(key);
    if (found == state().values.end() || !hasKind(found->second, kind))
        return std::nullopt;
    return found->second;
}

// Only keys in storedDefaults have an entry; any other key yields a default-constructed Value.
Value defaultFor(const QString& key)
{
    for (const auto& entry : storedDefaults()) {
        if (entry.key == key)
            return entry.value;
    }
    return {};
}

// Reads the store from the host once per run. A second load racing the first keeps the first result,
// so a write made in between is not lost.
QCoro::Task<void> loadStore()
{
    if (state().loaded)
        co_return;
    const Value all = co_await engine::ChannelClient::invoke(engine::channels::Settings, QStringLiteral("getAll"));
    if (state().loaded)
        co_return;
    std::map<QString, Value> values;
    // The whole cache is replaced by the reply, so nothing cached before the load survives it.
    for (const auto& [key, value] : all.toMap().entries())
        values.emplace(key, value);
    state().values = std::move(values);
    state().loaded = true;
}

// prefsReady is set only at the end of ensureDefaults, so callers arriving while it runs start it
// again. The loaded flag keeps those extra runs from fetching the store a second time.
QCoro::Task<void> ready()
{
    if (!state().prefsReady)
        co_await SettingsManager::ensureDefaults();
}

// Error codes from the Settings channel that sendWrite handles differently from all others.
const QString kWriteFailed = QStringLiteral("write-failed");
const QString kTooLarge = QStringLiteral("too-large");

// A write to the store, whose outcome the write status follows. A refusal for size is told with
// refusedText when one is given (and is thrown with it), else with the store's own text.
QCoro::Task<void> sendWrite(QString method, Value args, QString refusedText = {})
{
    // A write-failed error is reported and then rethrown unchanged by the next test. A too-large
    // error is reported as a refusal and rethrown with new text. Any other error is rethrown
    // without touching the write status.
    try {
        co_await engine::ChannelClient::invoke(engine::channels::Settings, method, std::move(args));
    } catch (const engine::ChannelError& e) {
        if (e.code() == kWriteFailed)
            SettingsWriteStatus::writeFailed(e.message());
        if (e.code() != kTooLarge)
            throw;
        const QString text = refusedText.isEmpty() ? e.message() : refusedText;
        SettingsWriteStatus::valueRefused(text);
        // The same kTooLarge code is kept so storeValue's rollback test still matches; only the
        // message changes to the chosen text.
        throw engine::ChannelError(e.channel(), e.method(), engine::Reply::error(kTooLarge, text));
    }
    // Reached only when the host accepted the write.
    SettingsWriteStatus::writeSucceeded();
}

// The cache changes before the send, so reads made while the write is pending already see the new
// value. The previous value is kept so a size refusal can undo the change; any other failure
// leaves the new value cached and rethrows.
QCoro::Task<void> storeValue(QString key, Value value, QString refusedText = {})
{
    std::optional<Value> previous;
    if (const auto found = state().values.find(key); found != state().values.end())
        previous = found->second;
    state().values[key] = value;
    // Built outside the co_await: g++ 12 miscompiles an initializer list inside an awaited expression.
    ValueMap args{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    try {
        co_await sendWrite(QStringLiteral("set"), std::move(args), std::move(refusedText));
    } catch (const engine::ChannelError& e) {
        // The store kept its former value; so does what this run reads.
        if (e.code() == kTooLarge) {
            // If the key did not exist before, it is erased, so reads fall back to their defaults
            // again.
            if (previous)
                state().values[key] = std::move(*previous);
            else
                state().values.erase(key);
        }
        throw;
    }
}

// The cache entry is dropped before the send and is not restored if the send fails.
QCoro::Task<void> removeValue(QString key)
{
    state().values.erase(key);
    ValueMap args{{QStringLiteral("key"), key}};
    co_await sendWrite(QStringLiteral("remove"), std::move(args));
}

// Started and not awaited: the value is visible at once; a failed background store is not fatal.
void storeInBackground(QString key, Value value)
{
    // The lambda captures nothing and takes its arguments by value, so the coroutine frame holds
    // its own copies. Destroying the temporary closure therefore cannot leave the coroutine with
    // dangling references.
    [](QString k, Value v) -> QCoro::Task<void> {
        try {
            co_await storeValue(k, v);
        } catch (const std::exception&) {
        }
    }(std::move(key), std::move(value));
}

// A stored value that is not a string gives the fallback; for example, "timeFormat" stored as true
// reads as "24HR".
QCoro::Task<QString> readString(QString key, QString fallback)
{
    co_await ready();
    co_return stored(key, Kind::String).value_or(Value(fallback)).toString();
}

// Gives nullopt when the key is absent or does not hold a string.
QCoro::Task<std::optional<QString>> readOptionalString(QString key)
{
    co_await ready();
    if (const auto value = stored(key, Kind::String))
        co_return value->toString();
    co_return std::nullopt;
}

QCoro::Task<bool> readBool(QString key, bool fallback)
{
    co_await ready();
    co_return stored(key, Kind::Bool).value_or(Value(fallback)).toBool();
}

// ready() makes sure the store has been loaded before the write. A load that finished afterwards
// would replace the cache and lose this value.
QCoro::Task<void> write(QString key, Value value)
{
    co_await ready();
    co_await storeValue(std::move(key), std::move(value));
}

QCoro::Task<void> erase(QString key)
{
    co_await ready();
    co_await removeValue(std::move(key));
}

} // namespace

// False until ensureDefaults has run a permission check.
bool SettingsManager::hasPermissions()
{
    return state().hasPermissions;
}

// Permissions are checked twice, once before and once after the defaults are queued. The flag is
// cleared before the first check, so it reads false while that check is pending.
QCoro::Task<void> SettingsManager::ensureDefaults()
{
    co_await loadStore();
    state().hasPermissions = false;
    state().hasPermissions = co_await checkPermissions();
    for (const auto& entry : storedDefaults()) {
        // A stored value whose shape differs from its default's shape is overwritten by the
        // default; for example, a bool stored under "doneAnimation" becomes "Tick".
        const auto kind = entry.value.isBool() ? Kind::Bool : Kind::String;
        if (!stored(entry.key, kind))
            storeInBackground(entry.key, entry.value);
    }
    state().hasPermissions = co_await checkPermissions();
    // Set last, so ready() keeps calling this function until all the steps above have completed.
    state().prefsReady = true;
}

QCoro::Task<bool> SettingsManager::checkPermissions()
{
    // The check always succeeds here.
    co_return true;
}

// defaultFor makes this getter fall back to the same value that ensureDefaults writes. The bool,
// frequency and server-address getters below repeat their defaults as literals instead.
QCoro::Task<QString> SettingsManager::getDoneAnimation()
{
    return readString(QStringLiteral("doneAnimation"), defaultFor(QStringLiteral("doneAnimation")).toString());
}

QCoro::Task<void> SettingsManager::saveDoneAnimation(QString name)
{
    return write(QStringLiteral("doneAnimation"), name);
}

QCoro::Task<QString> SettingsManager::getDeletedAnimation()
{
    return readString(QStringLiteral("deletedAnimation"), defaultFor(QStringLiteral("deletedAnimation")).toString());
}

QCoro::Task<void> SettingsManager::saveDeletedAnimation(QString name)
{
    return write(QStringLiteral("deletedAnimation"), name);
}

QCoro::Task<QString> SettingsManager::getMoveAnimation()
{
    return readString(QStringLiteral("moveAnimation"), defaultFor(QStringLiteral("moveAnimation")).toString());
}

QCoro::Task<void> SettingsManager::saveMoveAnimation(QString name)
{
    return write(QStringLiteral("moveAnimation"), name);
}

QCoro::Task<QString> SettingsManager::getAlarmSoundTask()
{
    return readString(QStringLiteral("alarmSoundTask"), defaultFor(QStringLiteral("alarmSoundTask")).toString());
}

QCoro::Task<void> SettingsManager::saveAlarmSoundTask(QString name)
{
    return write(QStringLiteral("alarmSoundTask"), name);
}

QCoro::Task<QString> SettingsManager::getAlarmSoundAppt()
{
    return readString(QStringLiteral("alarmSoundAppt"), defaultFor(QStringLiteral("alarmSoundAppt")).toString());
}

QCoro::Task<void> SettingsManager::saveAlarmSoundAppt(QString name)
{
    return write(QStringLiteral("alarmSoundAppt"), name);
}

QCoro::Task<bool> SettingsManager::isAdminMode()
{
    return readBool(QStringLiteral("adminMode"), false);
}

QCoro::Task<void> SettingsManager::setAdminMode(bool on)
{
    return write(QStringLiteral("adminMode"), on);
}

QCoro::Task<bool> SettingsManager::isAutoBackupEnabled()
{
    return readBool(QStringLiteral("autoBackupEnabled"), true);
}

QCoro::Task<void> SettingsManager::setAutoBackupEnabled(bool on)
{
    return write(QStringLiteral("autoBackupEnabled"), on);
}

QCoro::Task<QString> SettingsManager::getAutoBackupFrequency()
{
    return readString(QStringLiteral("autoBackupFrequency"), QStringLiteral("daily"));
}

QCoro::Task<void> SettingsManager::setAutoBackupFrequency(QString frequency)
{
    return write(QStringLiteral("autoBackupFrequency"), frequency);
}

QCoro::Task<std::optional<QDateTime>> SettingsManager::getLastAutoBackupUtc()
{
    // Text that parseIsoInstant rejects also gives nullopt.
    const std::optional<QString> text = co_await readOptionalString(QStringLiteral("lastAutoBackup"));
    if (!text)
        co_return std::nullopt;
    co_return parseIsoInstant(*text);
}

QCoro::Task<void> SettingsManager::setLastAutoBackupUtc(QDateTime instant)
{
    // Stored as UTC with milliseconds and a trailing Z, which parseIsoInstant reads back to the
    // same instant.
    return write(QStringLiteral("lastAutoBackup"), isoUtcText(instant));
}

QCoro::Task<QString> SettingsManager::getDevServerUrl()
{
    return readString(QStringLiteral("devServerUrl"), QStringLiteral(BRAMBLEWORX_DEV_SERVER_URL));
}

QCoro::Task<void> SettingsManager::setDevServerUrl(QString url)
{
    // Surrounding whitespace is trimmed before the address is stored.
    return write(QStringLiteral("devServerUrl"), url.trimmed());
}

QCoro::Task<QString> SettingsManager::getProdServerUrl()
{
    return readString(QStringLiteral("prodServerUrl"), QStringLiteral(BRAMBLEWORX_PROD_SERVER_URL));
}

QCoro::Task<void> SettingsManager::setProdServerUrl(QString url)
{
    return write(QStringLiteral("prodServerUrl"), url.trimmed());
}

QCoro::Task<QString> SettingsManager::getActiveServerUrl()
{
    // Always the production address; the dev address is never consulted here.
    return getProdServerUrl();
}

QCoro::Task<std::optional<QString>> SettingsManager::getSignupKey()
{
    // A deployment key sent to the server, not a user secret: the store's value, else the build's.
    const std::optional<QString> key = co_await readOptionalString(QStringLiteral("signupKey"));
    // A stored empty string counts as missing, so the build's key is used instead.
    if (key && !key->isEmpty())
        co_return key;
    const QString built = QStringLiteral(BRAMBLEWORX_SIGNUP_KEY);
    // An empty build key means there is no key, so the result is nullopt rather than an empty
    // string.
    if (built.isEmpty())
        co_return std::nullopt;
    co_return built;
}

QCoro::Task<QString> SettingsManager::getTimeFormat()
{
    // Not in storedDefaults, so "24HR" is only a fallback and is never written to the store.
    return readString(QStringLiteral("timeFormat"), QStringLiteral("24HR"));
}

QCoro::Task<void> SettingsManager::setTimeFormat(QString format)
{
    return write(QStringLiteral("timeFormat"), format);
}

QCoro::Task<bool> SettingsManager::getWarnNoNotifications()
{
    return readBool(QStringLiteral("warnNoNotifications"), true);
}

QCoro::Task<void> SettingsManager::setWarnNoNotifications(bool warn)
{
    return write(QStringLiteral("warnNoNotifications"), warn);
}

QCoro::Task<std::optional<QSizeF>> SettingsManager::getWindowSize()
{
    const std::optional<QString> text = co_await readOptionalString(QStringLiteral("windowSize"));
    if (!text)
        co_return std::nullopt;
    co_return parseWindowSize(*text);
}

QCoro::Task<void> SettingsManager::setWindowSize(QSizeF size)
{
    return write(QStringLiteral("windowSize"), windowSizeText(size));
}

QCoro::Task<bool> SettingsManager::getListPanelVisible()
{
    return readBool(QStringLiteral("listPanelVisible"), true);
}

QCoro::Task<void> SettingsManager::setListPanelVisible(bool visible)
{
    return write(QStringLiteral("listPanelVisible"), visible);
}

QCoro::Task<double> SettingsManager::getListPanelWidth()
{
    co_await ready();
    // 240.0 is used when the key is absent or holds neither a double nor an int.
    co_return stored(QStringLiteral("listPanelWidth"), Kind::Double).value_or(Value(240.0)).toDouble();
}

QCoro::Task<void> SettingsManager::setListPanelWidth(double width)
{
    return write(QStringLiteral("listPanelWidth"), width);
}

QCoro::Task<QStringList> SettingsManager::getListOrder()
{
    co_await ready();
    QStringList ids;
    // If any item is not a string, the whole list is ignored and an empty list is returned.
    if (const auto value = stored(QStringLiteral("listOrder"), Kind::StringList)) {
        for (const Value& item : value->toList())
            ids << item.toString();
    }
    co_return ids;
}

QCoro::Task<void> SettingsManager::setListOrder(QStringList ids)
{
    ValueList items;
    for (const QString& id : ids)
        items.emplace_back(id);
    return write(QStringLiteral("listOrder"), Value(std::move(items)));
}

QCoro::Task<std::optional<QString>> SettingsManager::getLastUsedListId()
{
    co_await ready();
    const QString key = QStringLiteral("lastUsedListId");
    // A value of the wrong type is removed from the store rather than only ignored. A failure of
    // that removal reaches the caller.
    const auto found = state().values.find(key);
    if (found == state().values.end())
        co_return std::nullopt;
    if (found->second.isString())
        co_return found->second.toString();
    co_await removeValue(key);
    co_return std::nullopt;
}

QCoro::Task<void> SettingsManager::saveLastUsedListId(QString id)
{
    return write(QStringLiteral("lastUsedListId"), id);
}

QCoro::Task<void> SettingsManager::deleteLastUsedListId()
{
    return erase(QStringLiteral("lastUsedListId"));
}

QCoro::Task<void> SettingsManager::saveAppState(std::optional<nlohmann::ordered_json> taskEditorData,
                                                std::optional<QString> taskId)
{
    // Uses loadStore rather than ready(), so saving a draft neither writes defaults nor rechecks
    // permissions.
    co_await loadStore();
    const PackageInfo info = co_await PackageInfo::fromPlatform();
    nlohmann::ordered_json saved = nlohmann::ordered_json::object();
    saved["version"] = info.version.toStdString();
    saved["build"] = info.buildNumber.toStdString();
    // Absent values are stored as JSON null, so the saved object always has the same four keys, in
    // insertion order because of ordered_json.
    saved["taskId"] = taskId ? nlohmann::ordered_json(taskId->toStdString()) : nlohmann::ordered_json(nullptr);
    saved["taskEditorData"] = taskEditorData ? *taskEditorData : nlohmann::ordered_json(nullptr);
    // A draft too large for the store is refused with this text, and the cache keeps its previous
    // draft.
    co_await storeValue(kAppState, QString::fromStdString(saved.dump()),
                        QStringLiteral("The open editor's draft was not saved: it would make the settings file larger "
                                       "than %1.")
                            .arg(engine::byteCountText(engine::JsonLimits{}.maxBytes)));
}

QCoro::Task<std::optional<nlohmann::ordered_json>> SettingsManager::loadAppState()
{
    // A failed load gives nullopt instead of throwing, so a broken store never blocks startup with
    // an exception here.
    try {
        co_await loadStore();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    const auto found = state().values.find(kAppState);
    if (found == state().values.end() || !found->second.isString())
        co_return std::nullopt;
    auto parsed = engine::parseBoundedJson(found->second.toString().toStdString());
    // Text that parseBoundedJson rejects, or JSON that is not an object, is treated as if no draft
    // were saved.
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    co_return parsed;
}

QCoro::Task<void> SettingsManager::clearAppStateTaskEditData()
{
    // Keeps the saved version and build and nulls only the draft fields. Every failure, including
    // a size refusal, is swallowed.
    try {
        std::optional<nlohmann::ordered_json> saved = co_await loadAppState();
        if (!saved)
            co_return;
        (*saved)["taskEditorData"] = nullptr;
        (*saved)["taskId"] = nullptr;
        co_await storeValue(kAppState, QString::fromStdString(saved->dump()));
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> SettingsManager::clearAppState()
{
    co_await loadStore();
    co_await removeValue(kAppState);
}

QCoro::Task<qint64> SettingsManager::getSyncCursor()
{
    co_await ready();
    // 0 is returned when no cursor has been stored or the stored value is not an integer.
    co_return stored(QStringLiteral("syncCursor"), Kind::Int).value_or(Value(0)).toInt();
}

QCoro::Task<void> SettingsManager::setSyncCursor(qint64 cursor)
{
    // getSyncCursor reads the cursor back only when it is stored as an integer (Kind::Int).
    return write(QStringLiteral("syncCursor"), Value(std::int64_t(cursor)));
}

QCoro::Task<std::optional<QString>> SettingsManager::getAuthToken()
{
    co_await ready();
    // Awaits ready() even though the token comes from CredentialStore and not from the cached
    // values.
    co_return co_await CredentialStore::read(kAuthToken);
}

QCoro::Task<bool> SettingsManager::isLoggedIn()
{
    const std::optional<QString> token = co_await getAuthToken();
    // An empty token counts as logged out.
    co_return token && !token->isEmpty();
}

QCoro::Task<std::optional<QString>> SettingsManager::getAccountEmail()
{
    return readOptionalString(QStringLiteral("accountEmail"));
}

QCoro::Task<std::optional<QString>> SettingsManager::getDeviceName()
{
    return readOptionalString(QStringLiteral("deviceName"));
}

QCoro::Task<std::optional<QString>> SettingsManager::getLastAccountEmail()
{
    return readOptionalString(QStringLiteral("lastAccountEmail"));
}

QCoro::Task<void> SettingsManager::saveSession(QString deviceId, QString deviceName, QString email, QString token)
{
    co_await ready();
    // The token is written first, then the four keys in order. A failure stops the remaining
    // writes, leaving the keys that were already written in place.
    co_await CredentialStore::write(kAuthToken, token);
    co_await storeValue(QStringLiteral("accountEmail"), email);
    co_await storeValue(QStringLiteral("lastAccountEmail"), email);
    co_await storeValue(QStringLiteral("deviceId"), deviceId);
    co_await storeValue(QStringLiteral("deviceName"), deviceName);
}

QCoro::Task<void> SettingsManager::clearAccount()
{
    co_await ready();
    // lastAccountEmail is not removed here; only clearLastAccountEmail removes it. The sync cursor
    // is dropped with the session, so the next read gives 0.
    co_await CredentialStore::remove(kAuthToken);
    co_await removeValue(QStringLiteral("accountEmail"));
    co_await removeValue(QStringLiteral("deviceId"));
    co_await removeValue(QStringLiteral("deviceName"));
    co_await removeValue(QStringLiteral("syncCursor"));
}

QCoro::Task<void> SettingsManager::clearLastAccountEmail()
{
    return erase(QStringLiteral("lastAccountEmail"));
}

QCoro::Task<QString> SettingsManager::getInstallId()
{
    co_await ready();
    // A stored empty id counts as missing. Otherwise a new brace-less UUID is generated, stored,
    // and then returned on every later call.
    if (const auto id = stored(QStringLiteral("installId"), Kind::String); id && !id->toString().isEmpty())
        co_return id->toString();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await storeValue(QStringLiteral("installId"), id);
    co_return id;
}

QCoro::Task<void> SettingsManager::resetInstallId()
{
    return erase(QStringLiteral("installId"));
}

QCoro::Task<std::optional<QString>> SettingsManager::getBoundDeviceKey()
{
    return readOptionalString(QStringLiteral("boundDeviceKey"));
}

QCoro::Task<void> SettingsManager::setBoundDeviceKey(QString key)
{
    return write(QStringLiteral("boundDeviceKey"), key);
}

QCoro::Task<void> SettingsManager::flush()
{
    // Goes through sendWrite so a failed flush is reported to the write status like any other
    // write.
    co_await sendWrite(QStringLiteral("flush"), ValueMap{});
}

QCoro::Task<std::optional<BrokenSettingsFile>> SettingsManager::brokenFile()
{
    const Value report = co_await engine::ChannelClient::invoke(engine::channels::Settings, QStringLiteral("brokenFile"));
    // A reply that is not a map means there is no broken file to report.
    if (!report.isMap())
        co_return std::nullopt;
    co_return BrokenSettingsFile{report[u"path"].toString(), report[u"movedTo"].toString(), report[u"reason"].toString()};
}

QString BrokenSettingsFile::message() const
{
    // An empty movedTo means the file could not be moved aside, so the message says no settings
    // are saved in this run.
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
    // Clears the cache and every flag, so the next access reloads the store and runs
    // ensureDefaults again.
    state() = State{};
    SettingsWriteStatus::reset();
}

QString SettingsManager::windowSizeText(QSizeF size)
{
    // Whole numbers get ".0" appended, so 800 becomes "800.0" and a size of 800 by 600.5 gives
    // "800.0,600.5". Exponent forms such as "1e+06" and non-finite values are left as they are.
    const auto number = [](double value) {
        QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    };
    return number(size.width()) + QLatin1Char(',') + number(size.height());
}

std::optional<QSizeF> SettingsManager::parseWindowSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly one comma is required, so "1,2,3" and "800" are both rejected.
    if (parts.size() != 2)
        return std::nullopt;
    // Plain decimal numbers only: no "inf", "nan" or hexadecimal forms.
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    double values[2];
    for (int i = 0; i < 2; ++i) {
        if (!decimal.match(parts[i]).hasMatch())
            return std::nullopt;
        bool ok = false;
        values[i] = parts[i].trimmed().toDouble(&ok);
        // Rejects a value the regex accepts but a double cannot hold, such as "1e999", as well as
        // a failed conversion.
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return QSizeF(values[0], values[1]);
}

QString SettingsManager::isoUtcText(const QDateTime& instant)
{
    // The result has the form yyyy-MM-ddTHH:mm:ss.zzz followed by Z.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> SettingsManager::parseIsoInstant(const QString& text)
{
    // Date, optional time with any number of fractional digits, then Z, an offset, or nothing (app zone).
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?\\s*(Z|[+-]\\d{2}:?\\d{2})?$"));
    const auto match = iso.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is truncated or padded to milliseconds: "5" becomes 500, "123456" becomes 123,
    // and no fraction gives 0.
    const QString fraction = match.captured(7).leftJustified(3, QLatin1Char('0')).left(3);
    // Missing time parts are captured as empty text, which converts to 0, so a date on its own
    // means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    // Out-of-range fields such as month 13 or hour 24 give nullopt.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    // With no zone given, the time is taken in the app's zone through localDateTime and then
    // converted to UTC.
    if (zone.isEmpty())
        return localDateTime(date, time).toUTC();
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // "+05:30" becomes "+0530", giving 5*3600 + 30*60 = 19800 seconds; "-0800" gives -28800
        // seconds.
        offset = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The offset is subtracted to get UTC, so 12:00+05:30 becomes 06:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}
