#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class StoreCore;

// Where the store's file lies and what opening it needs. Nothing is opened until AppDatabase's first
// operation.
struct DatabaseConnection {
    // The per-user application-support folder; the database lives in its "release" folder.
    QString appSupportFolder;
    // The previous version's file ("brambleworx.sqlite" in the documents folder), imported once when a
    // new database is created; nullopt when the documents folder is unknown.
    std::optional<QString> v1Path;
    // Runs inside the import's transaction after the old rows are copied, to bring imported series
    // members into the current model. Defaults to nothing.
    std::function<void(StoreCore&)> normaliseAfterImport;
    // Fills a new database that imported nothing, inside its create step. Defaults to nothing: the
    // store knows no first contents of its own (openAppConnection gives the app's first lists).
    std::function<void(StoreCore&)> makeFirstLists;
    // How long a statement waits for another process (a backup tool, the sqlite3 shell) to let go of
    // the file before it fails with "database is locked". The wait blocks the GUI thread: keep it short.
    std::chrono::milliseconds busyTimeout{2000};
    // How soon a watched query that failed runs again by itself (it also runs again at the next change
    // of a table it reads).
    std::chrono::milliseconds watchRetryInterval{3000};
    // How soon after a commit (the first of a burst) it is copied from the write-ahead log into the file,
    // which then alone holds the store again (StoreCore::copyCommitsLater).
    std::chrono::milliseconds logCopyDelay{100};

    // <appSupportFolder>/release, created (with its parents, each 0700) when missing. Throws StoreError
    // when it cannot be created.
    QString databaseDirectory() const;
    // <databaseDirectory()>/brambleworx_v2.sqlite
    QString databaseFilePath() const;
};

// The connection of a run: the application-support folder and the documents folder (either may be
// empty when the platform cannot tell; an empty documents folder means no import).
DatabaseConnection openConnection(const QString& appSupportFolder, const QString& documentsFolder);
