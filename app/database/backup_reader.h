#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

class AppDatabase;

// The "appName" of every backup of this app.
inline constexpr const char* kBackupAppName = "TheBrambleworx";
// The largest backup read: far above a store of a hundred thousand items, far below what memory holds.
inline constexpr qint64 kBackupMaxBytes = qint64(256) * 1024 * 1024;

// Whether a decoded backup envelope is one of ours.
bool isOurBackup(const nlohmann::ordered_json& envelope);

// The data of a backup of the first version (integer ids) in the current shape: every integer id
// replaced by a new random one, and the tasks' list and series ids by the new ids of theirs (a list id
// of no list becomes "", a series id of no series none). Throws std::runtime_error when an element of
// the arrays is not an object.
nlohmann::ordered_json v1BackupToV2Shape(const nlohmann::ordered_json& data);

// Reads a backup text into the store, replacing everything: the rows present before become unsent
// tombstones and the backup's rows are stored unsent, all in one transaction, so that a failure at any
// step leaves the store as it was. Every message for the user goes to `message` (after the store has
// changed, or with nothing changed); true when the store was replaced.
bool importDatabaseFromJsonIntoDb(AppDatabase& database, const QString& text, const QString& currentBuild,
                                  const std::function<void(const QString&)>& message, const QString& currentVersion);
