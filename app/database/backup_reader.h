#pragma once

#include "domain/rows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class AppDatabase;
class StoreCore;
class WorkProgress;

// The "appName" of every backup of this app.
inline constexpr const char* kBackupAppName = "TheBrambleworx";
// The largest backup read: about two million items. Its rows are read as rows, never as a tree of JSON;
// and the most rows it may hold (far more than a backup of that size as this app writes it: a file of
// millions of empty rows is refused).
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
// row the members that name a column). The rows of a backup whose version (2 or later) comes before its
// data are not read before the import (Data::Streamed): the import reads them from the source as it writes
// them, so that what a restore holds is bounded by a batch of rows. Checked only by the import.
struct ParsedBackup {
    // What one of the data's arrays held.
    struct Array {
        bool isArray = false; // present and an array
        qsizetype elements = 0;
        bool hasNonObject = false;
    };
    enum class Data { Missing, NotObject, Rows, Json, Streamed };

    bool isObject = false;
    // "appName", "version" and "build" where present (a container in their place is kept empty); of a
    // streamed backup those before its data until the import has read it.
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    Data data = Data::Missing;
    nlohmann::ordered_json dataJson; // Data::Json
    std::array<Array, 3> arrays; // "taskLists", "tasks", "seriess"
    std::vector<TaskList> lists;
    std::vector<Task> tasks;
    std::vector<RepeatSeries> seriess;

    // Where the import reads a streamed backup: the file (named by `name` in messages), or the text.
    QString path;
    QString name;
    QByteArray text;
};

// A backup that cannot be read (not JSON, too large, not readable); what() says why, naming the file
// ("x.json cannot be read because it is not valid JSON (...)", "the backup cannot be read because ..." for
// a text).
class BackupReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the backup file, in pieces: its text is never held whole, and what is held is bounded by what is
// kept; of a streamed backup only what comes before its data is read. Malformed UTF-8 is replaced. progress
// (optional) counts the bytes read against the file's size, and a stop asked for is honoured within a piece
// of 64 KB. Throws BackupReadFailure, WorkProgress::Stopped once stopping was asked for.
std::shared_ptr<ParsedBackup> readBackupFile(const QString& path, WorkProgress* progress = nullptr);
// The same for a text in memory (a streamed one keeps a copy); nullptr with *error (a clause that follows
// "because") when it is not JSON.
std::shared_ptr<ParsedBackup> parseBackupText(QByteArrayView utf8, QString* error);

// Reads a parsed backup into the store, replacing everything: the rows present before become unsent
// tombstones and the backup's rows are stored unsent, all in one transaction on `core` (which may be a
// connection of its own on another thread), so that a failure at any step leaves the store as it was.
// Every message for the user goes to `message` (after the store has changed, or with nothing changed);
// true when the store was replaced. A streamed backup is read and written in batches inside that one
// transaction, and its messages come once it has been read whole, in the same order as for one read
// before; what cannot be written as it is read (an item before its lists, an array given twice) is read
// again and held whole. A source that cannot be read throws BackupReadFailure, as its read would have.
// progress (optional) counts the bytes read, then the rows written; a stop asked for throws
// WorkProgress::Stopped.
bool importParsedBackup(StoreCore& core, ParsedBackup& backup, const QString& currentBuild,
                        const std::function<void(const QString&)>& message, const QString& currentVersion,
                        WorkProgress* progress = nullptr);

// parseBackupText, then importParsedBackup into the database; a text that is not JSON is told as
// "Import failed: the backup cannot be read because ...".
bool importDatabaseFromJsonIntoDb(AppDatabase& database, const QString& text, const QString& currentBuild,
                                  const std::function<void(const QString&)>& message, const QString& currentVersion);
