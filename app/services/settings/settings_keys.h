#pragma once

#include "build_info.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

// Every settings key, in one table: its stored name, the kind of its value, the default that the first
// access writes into the store, and the default that only the getter returns (the key stays absent).
// SettingsManager derives its typed getters and setters from it.

enum class SettingsKey {
    DoneAnimation,
    DeletedAnimation,
    MoveAnimation,
    AlarmSoundTask,
    AlarmSoundAppt,
    AdminMode,
    AutoBackupEnabled,
    AutoBackupFrequency,
    LastAutoBackup,
    DevServerUrl,
    ProdServerUrl,
    SignupKey,
    TimeFormat,
    WarnNoNotifications,
    WindowSize,
    ListPanelVisible,
    ListPanelWidth,
    ListOrder,
    LastUsedListId,
    AppState,
    SyncCursor,
    AuthToken,
    AccountEmail,
    DeviceId,
    DeviceName,
    LastAccountEmail,
    InstallId,
    BoundDeviceKey,
};

// Secret: kept in the system's credential store under the key's name, never in the settings store.
enum class SettingsKind { String, Bool, Int, Double, StringList, Secret };

// The only default a string list has.
struct EmptyStringList {};

// No default, or a value of the key's kind.
using SettingsDefault = std::variant<std::monostate, bool, qint64, double, std::string_view, EmptyStringList>;

struct SettingsKeyInfo {
    SettingsKey key;
    std::string_view name;
    SettingsKind kind;
    SettingsDefault written; // by the first access, when the key is missing
    SettingsDefault read; // by the getter, when the key is missing
};

namespace settings_table {

using namespace std::string_view_literals;
using enum SettingsKey;
using enum SettingsKind;
inline constexpr std::monostate none;

// In key order; the first access writes the missing defaults in this order.
inline constexpr std::array keys{
    SettingsKeyInfo{DoneAnimation, "doneAnimation", String, "Tick"sv, none},
    SettingsKeyInfo{DeletedAnimation, "deletedAnimation", String, "Wastebin"sv, none},
    SettingsKeyInfo{MoveAnimation, "moveAnimation", String, "Thumbs up"sv, none},
    SettingsKeyInfo{AlarmSoundTask, "alarmSoundTask", String, "EAS alarm"sv, none},
    SettingsKeyInfo{AlarmSoundAppt, "alarmSoundAppt", String, "Vintage Horn"sv, none},
    SettingsKeyInfo{AdminMode, "adminMode", Bool, false, false},
    SettingsKeyInfo{AutoBackupEnabled, "autoBackupEnabled", Bool, true, true},
    SettingsKeyInfo{AutoBackupFrequency, "autoBackupFrequency", String, "daily"sv, "daily"sv},
    SettingsKeyInfo{LastAutoBackup, "lastAutoBackup", String, none, none},
    // The server addresses are the deployment's, set at build time.
    SettingsKeyInfo{DevServerUrl, "devServerUrl", String, std::string_view(BRAMBLEWORX_DEV_SERVER_URL),
                    std::string_view(BRAMBLEWORX_DEV_SERVER_URL)},
    SettingsKeyInfo{ProdServerUrl, "prodServerUrl", String, std::string_view(BRAMBLEWORX_PROD_SERVER_URL),
                    std::string_view(BRAMBLEWORX_PROD_SERVER_URL)},
    SettingsKeyInfo{SignupKey, "signupKey", String, none, none},
    SettingsKeyInfo{TimeFormat, "timeFormat", String, none, "24HR"sv},
    SettingsKeyInfo{WarnNoNotifications, "warnNoNotifications", Bool, none, true},
    SettingsKeyInfo{WindowSize, "windowSize", String, none, none},
    SettingsKeyInfo{ListPanelVisible, "listPanelVisible", Bool, none, true},
    SettingsKeyInfo{ListPanelWidth, "listPanelWidth", Double, none, 240.0},
    SettingsKeyInfo{ListOrder, "listOrder", StringList, none, EmptyStringList{}},
    SettingsKeyInfo{LastUsedListId, "lastUsedListId", String, none, none},
    SettingsKeyInfo{AppState, "appState", String, none, none},
    SettingsKeyInfo{SyncCursor, "syncCursor", Int, none, qint64(0)},
    SettingsKeyInfo{AuthToken, "authToken", Secret, none, none},
    SettingsKeyInfo{AccountEmail, "accountEmail", String, none, none},
    SettingsKeyInfo{DeviceId, "deviceId", String, none, none},
    SettingsKeyInfo{DeviceName, "deviceName", String, none, none},
    SettingsKeyInfo{LastAccountEmail, "lastAccountEmail", String, none, none},
    SettingsKeyInfo{InstallId, "installId", String, none, none},
    SettingsKeyInfo{BoundDeviceKey, "boundDeviceKey", String, none, none},
};

constexpr bool fitsKind(const SettingsDefault& value, SettingsKind kind)
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    switch (kind) {
    case String:
        return std::holds_alternative<std::string_view>(value);
    case Bool:
        return std::holds_alternative<bool>(value);
    case Int:
        return std::holds_alternative<qint64>(value);
    case Double:
        return std::holds_alternative<double>(value);
    case StringList:
        return std::holds_alternative<EmptyStringList>(value);
    case Secret:
        return false;
    }
    return false;
}

constexpr bool isWellFormed()
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].key != SettingsKey(i) || !fitsKind(keys[i].written, keys[i].kind)
            || !fitsKind(keys[i].read, keys[i].kind))
            return false;
    }
    return true;
}

static_assert(isWellFormed(), "one row per key, in key order, each default of its key's kind");

} // namespace settings_table

constexpr const SettingsKeyInfo& settingsKeyInfo(SettingsKey key)
{
    return settings_table::keys[std::size_t(key)];
}

inline QString settingsKeyName(SettingsKey key)
{
    const std::string_view name = settingsKeyInfo(key).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <SettingsKind Kind>
struct SettingsKindType;
template <>
struct SettingsKindType<SettingsKind::String> {
    using type = QString;
};
template <>
struct SettingsKindType<SettingsKind::Bool> {
    using type = bool;
};
template <>
struct SettingsKindType<SettingsKind::Int> {
    using type = qint64;
};
template <>
struct SettingsKindType<SettingsKind::Double> {
    using type = double;
};
template <>
struct SettingsKindType<SettingsKind::StringList> {
    using type = QStringList;
};
template <>
struct SettingsKindType<SettingsKind::Secret> {
    using type = QString;
};

// The type a key's value has in the code.
template <SettingsKey Key>
using SettingsValue = typename SettingsKindType<settingsKeyInfo(Key).kind>::type;

// What a key's getter gives: the value, or none when the key is missing and has no getter default.
template <SettingsKey Key>
using SettingsRead = std::conditional_t<std::holds_alternative<std::monostate>(settingsKeyInfo(Key).read),
                                        std::optional<SettingsValue<Key>>, SettingsValue<Key>>;
