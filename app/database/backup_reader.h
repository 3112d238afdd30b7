#pragma once

#include "domain/rows.h"

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AppDatabase;
class StoreCore;
class WorkProgress;

// The "appName" of every backup of this app.
inline constexpr const char* kBackupAppName = "TheBrambleworx";
// The largest backup read: about two million items. Its rows are kept as rows, never as a tree of JSON;
// and the most rows it may hold (a file of empty rows would otherwise need gigabytes of them).
inline constexpr qint64 kBackupMaxBytes = qint64(1024) * 1024 * 1024;
inline constexpr qint64 kBackupMaxRows = 4000000;
// The largest backup whose "data" is kept as parsed JSON until the import: one of the first version
// (integer ids), or one whose "data" does not follow a "version" of 2 or later (not written by this app);
// and the most rows such data may hold.
inline constexpr qint64 kBackupKeptJsonMaxBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kBackupKeptJsonMaxRows = 1000000;

// Whether a decoded backup envelope is one of ours.
bool isOurBackup(const nlohmann::ordered_json& envelope);

// The data of a backup of the first version (integer ids) in the current shape: every integer id
// replaced by a new random one, and the tasks' list and series ids by the new ids of theirs (a list id
// of no list becomes "", a series id of no series none). Throws std::runtime_error when an element of
// the arrays is not an object.
nlohmann::ordered_json v1BackupToV2Shape(const nlohmann::ordered_json& data);

// A backup read and parsed once, holding what the import needs and nothing else: the envelope's members
// that it reads and the data's rows, each element read as the import reads it, or, for a backup whose data
// cannot be read that way before its version is known, the data as parsed JSON (its three arrays, of each
// row the members that name a column). Checked only by the import.
struct ParsedBackup {
    // What one of the data's arrays held.
    struct Array {
        bool isArray = false; // present and an array
        qsizetype elements = 0;
        bool hasNonObject = false;
    };
    enum class Data { Missing, NotObject, Rows, Json };

    bool isObject = false;
    // "appName", "version" and "build" where present (a container in their place is kept empty).
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    Data data = Data::Missing;
    nlohmann::ordered_json dataJson; // Data::Json
    std::array<Array, 3> arrays; // "taskLists", "tasks", "seriess"
    std::vector<TaskList> lists;
    std::vector<Task> tasks;
    std::vector<RepeatSeries> seriess;
};

// Reads and parses the backup file once, in pieces: its text is never held whole, and what is held is
// bounded by what is kept. Malformed UTF-8 is replaced. progress (optional) counts the bytes read against
// the file's size, and a stop asked for is honoured within a piece of 64 KB. Throws std::runtime_error
// naming the file and why it cannot be read ("x.json cannot be read because it is not valid JSON (...)"),
// WorkProgress::Stopped once stopping was asked for.
std::shared_ptr<ParsedBackup> readBackupFile(const QString& path, WorkProgress* progress = nullptr);
// The same for a text in memory; nullptr with *error (a clause that follows "because") when it is not JSON.
std::shared_ptr<ParsedBackup> parseBackupText(QByteArrayView utf8, QString* error);

// Reads a parsed backup into the store, replacing everything: the rows present before become unsent
// tombstones and the backup's rows are stored unsent, all in one transaction on `core` (which may be a
// connection of its own on another thread), so that a failure at any step leaves the store as it was.
// Every message for the user goes to `message` (after the store has changed, or with nothing changed);
// true when the store was replaced. progress (optional) counts the rows written.
bool importParsedBackup(StoreCore& core, ParsedBackup& backup, const QString& currentBuild,
                        const std::function<void(const QString&)>& message, const QString& currentVersion,
                        WorkProgress* progress = nullptr);

// parseBackupText, then importParsedBackup into the database; a text that is not JSON is told as
// "Import failed: the backup cannot be read because ...".
bool importDatabaseFromJsonIntoDb(AppDatabase& database, const QString& text, const QString& currentBuild,
                                  const std::function<void(const QString&)>& message, const QString& currentVersion);
