#include "database/database_opener.h"

#include "database/database_connection.h"
#include "database/store_core.h"
#include "database/sync_merge.h"
#include "database/v1_import.h"
#include "domain/clock.h"
#include "domain/rows.h"
#include "domain/series_template.h"
#include "engine/private_files.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

void addSyncColumns(StoreCore& core)
{
    const qint64 now = Clock::nowSecs();
    for (const TableInfo* table : allTables()) {
        const std::string name = table->sqlName();
        core.execute("ALTER TABLE " + name + " ADD COLUMN modified_at_utc INTEGER NOT NULL DEFAULT 0");
        core.execute("ALTER TABLE " + name + " ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
        core.execute("UPDATE " + name + " SET modified_at_utc = ?", {now});
    }
}

void addDirtyColumn(StoreCore& core)
{
    for (const TableInfo* table : allTables())
        core.execute("ALTER TABLE " + std::string(table->sqlName()) + " ADD COLUMN dirty INTEGER NOT NULL DEFAULT 1");
}

// Fills each series' new template from its first live member; the modification time stays.
void addTemplateJsonColumn(StoreCore& core)
{
    core.execute("ALTER TABLE repeat_seriess ADD COLUMN template_json TEXT NOT NULL DEFAULT ''");
    for (const RepeatSeries& series : core.select<RepeatSeries>()) {
        const std::optional<Task> first =
            core.selectFirst<Task>("series_id = ? AND deleted = 0 ORDER BY deadline_utc ASC LIMIT 1", {series.id});
        if (!first)
            continue;
        RepeatSeriessCompanion changes;
        changes.templateJson = seriesTemplateFromTask(*first).encode();
        changes.dirty = true;
        core.update(changes, "id = ?", {series.id});
    }
}

const QString kDiskFull = QStringLiteral("The disk is full: your lists are shown, but changes cannot be saved until "
                                         "there is room on the disk again.");

// Reads the file in the rollback journal, the journal mode it had before the log, on a disk too full for the
// log's shared-memory file. The connection is opened afresh: the mode of locking must be chosen before the
// file is first read. While the file is held exclusively a log is read without shared memory, and the file
// is turned back to the rollback journal; the journal of that change is kept in memory (there is no room for
// one on the disk) and the change writes only the file's header, in place. A log holding commits that need
// room in the file keeps the file in the log, held by this connection alone, for this run.
void readInRollbackJournal(StoreCore& core)
{
    const QString path = core.path();
    core.close();
    core.open(path);
    core.execute("PRAGMA locking_mode = EXCLUSIVE");
    try {
        core.execute("PRAGMA journal_mode = MEMORY");
        core.execute("PRAGMA journal_mode = DELETE");
        core.execute("PRAGMA locking_mode = NORMAL");
    } catch (const StoreError& e) {
        if (!e.isDiskFull())
            throw;
    }
    // The first read; in the normal mode of locking it lets go of the file at its end.
    core.queryInt("SELECT count(*) FROM sqlite_schema");
}

// A backup or an export reads one snapshot of the store on a connection of its own, for seconds on a large
// store: with the write-ahead log the user's edits are still written meanwhile, where the rollback journal
// would lock them out until the read ends. Each commit is copied into the file moments after it
// (StoreCore::copyCommitsLater), so that a copy of the file alone, by a backup tool or by hand, holds
// everything but the last moment's commits and what is written during such a read. A file system that cannot keep the
// log leaves the file in its journal mode; a full disk leaves it in the rollback journal until a later start finds room
// (then true).
bool useWriteAheadLog(StoreCore& core)
{
    try {
        core.execute("PRAGMA journal_mode = WAL");
        return false;
    } catch (const StoreError& e) {
        if (!e.isDiskFull())
            throw;
    }
    readInRollbackJournal(core);
    return true;
}

void renameImported(const QString& path)
{
    const QString target = path + QStringLiteral(".imported");
    QFile file(path);
    if (!file.rename(target))
        qWarning().noquote() << QStringLiteral("Could not rename the imported database file %1 to %2: %3")
                                    .arg(path, target, file.errorString());
}

} // namespace

void createTables(StoreCore& core)
{
    for (const TableInfo* table : allTables())
        core.execute(table->createStatement());
    createSyncBookkeeping(core);
}

void upgradeSchema(StoreCore& core, int from)
{
    if (from < 3)
        addSyncColumns(core);
    if (from < 4)
        addDirtyColumn(core);
    if (from < 5)
        addTemplateJsonColumn(core);
    if (from < 6)
        createSyncBookkeeping(core);
}

OpenOutcome openDatabase(StoreCore& core, const DatabaseConnection& connection)
{
    OpenOutcome outcome;
    QString path;
    try {
        path = connection.databaseFilePath();
        // Made private before SQLite fills it: SQLite creates files with the usual mode, and its journals
        // take the mode of their database file.
        QString fileError;
        if (!engine::createPrivateFile(path, &fileError))
            throw StoreError(QStringLiteral("Could not create the database file: ") + fileError);
        core.setBusyTimeout(connection.busyTimeout);
        core.open(path);
        if (useWriteAheadLog(core))
            outcome.diskFull = kDiskFull;
        else
            core.copyCommitsLater(connection.logCopyDelay);
        const int version = int(core.queryInt("PRAGMA user_version").value_or(0));
        if (version == kSchemaVersion)
            return outcome;

        const std::optional<QString> v1Path =
            connection.v1Path && QFileInfo(*connection.v1Path).isFile() ? connection.v1Path : std::nullopt;
        bool imported = false;
        core.transaction([&] {
            if (version == 0) {
                createTables(core);
                if (v1Path) {
                    try {
                        core.transaction([&] {
                            importFromV1(core, *v1Path);
                            if (connection.normaliseAfterImport)
                                connection.normaliseAfterImport(core);
                        });
                        imported = true;
                    } catch (const std::exception& e) {
                        // A bad old file must never lock the user out: start afresh and say why.
                        outcome.importProblem =
                            QStringLiteral("The previous version's database file %1 could not be imported: %2")
                                .arg(*v1Path, QString::fromUtf8(e.what()));
                    }
                }
                if (!imported && connection.makeFirstLists)
                    connection.makeFirstLists(core);
            } else {
                upgradeSchema(core, version);
            }
            core.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        });
        if (imported)
            renameImported(*v1Path);
    } catch (const std::exception& e) {
        const QString cause = QString::fromUtf8(e.what());
        // Without a path the folder could not be made, and the cause names it.
        throw StoreError(path.isEmpty() ? cause
                                        : QStringLiteral("Could not open the database %1: %2").arg(path, cause));
    }
    return outcome;
}
