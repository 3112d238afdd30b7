#pragma once

#include "engine/value.h"
#include "services/settings/settings_keys.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

#include <qcoro/qcorotask.h>

// A settings file that could not be used at start: where it was, where it went (empty when it could not be
// moved aside) and why.
struct BrokenSettingsFile {
    QString path;
    QString movedTo;
    QString reason;

    // What the user is told.
    QString message() const;
};

// Typed access to the per-user settings store (the host's "settings" channel), after the table of
// settings_keys.h. The store is loaded once per run; the first accessor writes the missing defaults.
// Reads see a write at once; the host stores it in the background. A stored value of the wrong type
// reads as absent.
class SettingsManager {
public:
    // The stored value, else the key's getter default, else none.
    template <SettingsKey Key>
    static QCoro::Task<SettingsRead<Key>> get();
    template <SettingsKey Key>
    static QCoro::Task<void> set(SettingsValue<Key> value);
    static QCoro::Task<void> remove(SettingsKey key);

    // Set after the first access: whether the system may deliver notifications.
    static bool hasPermissions();

    static QCoro::Task<void> ensureDefaults();
    static QCoro::Task<bool> checkPermissions();

    static QCoro::Task<std::optional<QString>> getDoneAnimation();
    static QCoro::Task<void> saveDoneAnimation(QString name);
    static QCoro::Task<std::optional<QString>> getDeletedAnimation();
    static QCoro::Task<void> saveDeletedAnimation(QString name);
    static QCoro::Task<std::optional<QString>> getMoveAnimation();
    static QCoro::Task<void> saveMoveAnimation(QString name);
    static QCoro::Task<std::optional<QString>> getAlarmSoundTask();
    static QCoro::Task<void> saveAlarmSoundTask(QString name);
    static QCoro::Task<std::optional<QString>> getAlarmSoundAppt();
    static QCoro::Task<void> saveAlarmSoundAppt(QString name);

    static QCoro::Task<bool> isAdminMode();
    static QCoro::Task<void> setAdminMode(bool on);
    static QCoro::Task<bool> isAutoBackupEnabled();
    static QCoro::Task<void> setAutoBackupEnabled(bool on);
    static QCoro::Task<QString> getAutoBackupFrequency();
    static QCoro::Task<void> setAutoBackupFrequency(QString frequency);
    static QCoro::Task<std::optional<QDateTime>> getLastAutoBackupUtc();
    static QCoro::Task<void> setLastAutoBackupUtc(QDateTime instant);

    static QCoro::Task<QString> getDevServerUrl();
    static QCoro::Task<void> setDevServerUrl(QString url);
    static QCoro::Task<QString> getProdServerUrl();
    static QCoro::Task<void> setProdServerUrl(QString url);
    static QCoro::Task<QString> getActiveServerUrl();
    static QCoro::Task<std::optional<QString>> getSignupKey();

    static QCoro::Task<QString> getTimeFormat();
    static QCoro::Task<void> setTimeFormat(QString format);
    static QCoro::Task<bool> getWarnNoNotifications();
    static QCoro::Task<void> setWarnNoNotifications(bool warn);

    static QCoro::Task<std::optional<QSizeF>> getWindowSize();
    static QCoro::Task<void> setWindowSize(QSizeF size);
    static QCoro::Task<bool> getListPanelVisible();
    static QCoro::Task<void> setListPanelVisible(bool visible);
    static QCoro::Task<double> getListPanelWidth();
    static QCoro::Task<void> setListPanelWidth(double width);
    static QCoro::Task<QStringList> getListOrder();
    static QCoro::Task<void> setListOrder(QStringList ids);
    static QCoro::Task<std::optional<QString>> getLastUsedListId();
    static QCoro::Task<void> saveLastUsedListId(QString id);
    static QCoro::Task<void> deleteLastUsedListId();

    // The saved app state (an unsaved editor draft); these four do not write defaults.
    static QCoro::Task<void> saveAppState(std::optional<nlohmann::ordered_json> taskEditorData,
                                          std::optional<QString> taskId);
    static QCoro::Task<std::optional<nlohmann::ordered_json>> loadAppState();
    static QCoro::Task<void> clearAppStateTaskEditData();
    static QCoro::Task<void> clearAppState();

    static QCoro::Task<qint64> getSyncCursor();
    static QCoro::Task<void> setSyncCursor(qint64 cursor);

    static QCoro::Task<std::optional<QString>> getAuthToken();
    static QCoro::Task<bool> isLoggedIn();
    static QCoro::Task<std::optional<QString>> getAccountEmail();
    static QCoro::Task<std::optional<QString>> getDeviceName();
    static QCoro::Task<std::optional<QString>> getLastAccountEmail();
    static QCoro::Task<void> saveSession(QString deviceId, QString deviceName, QString email, QString token);
    static QCoro::Task<void> clearAccount();
    static QCoro::Task<void> clearLastAccountEmail();

    static QCoro::Task<QString> getInstallId();
    static QCoro::Task<void> resetInstallId();
    static QCoro::Task<std::optional<QString>> getBoundDeviceKey();
    static QCoro::Task<void> setBoundDeviceKey(QString key);

    // Completes when every write so far is on disk (the host's flush). Every write, this one included,
    // throws engine::ChannelError when the store could not keep it ("write-failed", "too-large"), and
    // SettingsWriteStatus follows the outcome.
    static QCoro::Task<void> flush();
    // The settings file that the store moved aside at loading, if any.
    static QCoro::Task<std::optional<BrokenSettingsFile>> brokenFile();

    // Drops the loaded store, as at the start of a new run (tests).
    static void reset();

    // The text forms, exposed for their own tests.
    static QString windowSizeText(QSizeF size);
    static std::optional<QSizeF> parseWindowSize(const QString& text);
    static QString isoUtcText(const QDateTime& instant);
    static std::optional<QDateTime> parseIsoInstant(const QString& text);

private:
    static QCoro::Task<std::optional<engine::Value>> readValue(SettingsKey key);
    static QCoro::Task<void> writeValue(SettingsKey key, engine::Value value);

    template <typename T>
    static T fromValue(const engine::Value& value);
    static engine::Value toValue(const QString& value) { return value; }
    static engine::Value toValue(bool value) { return value; }
    static engine::Value toValue(qint64 value) { return std::int64_t(value); }
    static engine::Value toValue(double value) { return value; }
    static engine::Value toValue(const QStringList& value);
};

template <SettingsKey Key>
QCoro::Task<SettingsRead<Key>> SettingsManager::get()
{
    const std::optional<engine::Value> value = co_await readValue(Key);
    if constexpr (std::is_same_v<SettingsRead<Key>, SettingsValue<Key>>)
        co_return fromValue<SettingsValue<Key>>(*value); // a key with a getter default always reads a value
    else
        co_return value ? SettingsRead<Key>(fromValue<SettingsValue<Key>>(*value)) : std::nullopt;
}

template <SettingsKey Key>
QCoro::Task<void> SettingsManager::set(SettingsValue<Key> value)
{
    return writeValue(Key, toValue(value));
}

template <typename T>
T SettingsManager::fromValue(const engine::Value& value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_same_v<T, qint64>)
        return value.toInt();
    else if constexpr (std::is_same_v<T, double>)
        return value.toDouble();
    else {
        static_assert(std::is_same_v<T, QStringList>);
        QStringList items;
        for (const engine::Value& item : value.toList())
            items << item.toString();
        return items;
    }
}
