// Backups, restores and exports of a user's store (see user_store.h), each against a bare yardstick in the
// same run, in interleaved pairs (which one goes first alternates), from the same store file every time:
//
//   backup   the app's backup file, written from a snapshot connection    sqlite3 -json of the three tables
//                                                                         into a file
//   restore  the app's own backup read and parsed once and imported, the  a parse of the file into one JSON
//            series' members converted                                    value, then one transaction that
//                                                                         tombstones every row and inserts
//                                                                         each with a prepared INSERT OR
//                                                                         REPLACE
//   export   the completed items of every list written to a file in       the same export made whole in
//            pieces (iCalendar and text)                                  memory from every row read, then
//                                                                         written (how it was made before)
//
// Wall time is the figure; the CPU time of the process (and its children) stands beside it. Medians of the
// pairs, and the median of the pairs' ratios.
//
//   bench_backup_bench [--items 100000] [--pairs 9] [--only backup|restore|export]
//   bench_backup_bench --make-store FILE [--items 1000000] [--shown 10000]   a store file of that shape, once
//                                                            (--shown: the first list holds that many items)
//   bench_backup_bench --write-backup BACKUP --from FILE      the app's backup of FILE
//   bench_backup_bench --check-restore BACKUP --against FILE  restores the app's backup into a new store and
//                                                            checks it holds every live row of FILE's lists
//   bench_backup_bench --restore-memory [--items 1000000] [--from FILE] [--pairs 3] [--before BENCH]
//        the restore's peak memory beside its wall and CPU time, each restore in a process of its own, in
//        rotating order, from a copy of the same store (FILE's, else one made of --items): the app's, the
//        bare yardstick's (whose peak holds the whole text and its JSON tree), and, with --before, the app's
//        as built into another build of this program (the branch it is compared with). Medians of the
//        rounds, and the medians of each round's ratio to the bare restore.
//   bench_backup_bench --restore-once BACKUP --store FILE [--bare]   one such restore; prints its figures

#include "database/app_database.h"
#include "database/backup_reader.h"
#include "database/database_connection.h"
#include "database/database_opener.h"
#include "database/store_queries.h"
#include "database/store_snapshot.h"
#include "domain/completed_exports.h"
#include "domain/ics_export.h"
#include "domain/timezone_utils.h"
#include "domain/work_progress.h"
#include "engine/whole_file_writer.h"
#include "presentation/completed_export.h"
#include "services/files/backup_manager.h"
#include "user_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval& v) { return double(v.tv_sec) * 1000.0 + double(v.tv_usec) / 1000.0; };
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6 + ms(children.ru_utime) + ms(children.ru_stime);
}

Cost timed(const std::function<void()>& work)
{
    const double cpu = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), processCpuMs() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the pairs, the prepare step (not timed) before each run, and prints the medians.
void comparePairs(const char* name, int pairs, const std::function<void()>& prepare, const std::function<void()>& app,
                  const std::function<void()>& bare)
{
    std::vector<double> appWall, appCpu, bareWall, bareCpu, wallRatio, cpuRatio;
    for (int pair = 0; pair < pairs; ++pair) {
        Cost a, b;
        for (const bool appFirst : {pair % 2 == 0, pair % 2 != 0}) {
            prepare();
            if (appFirst)
                a = timed(app);
            else
                b = timed(bare);
        }
        appWall.push_back(a.wallMs);
        appCpu.push_back(a.cpuMs);
        bareWall.push_back(b.wallMs);
        bareCpu.push_back(b.cpuMs);
        wallRatio.push_back(a.wallMs / b.wallMs);
        cpuRatio.push_back(a.cpuMs / b.cpuMs);
    }
    std::printf("%-8s app  wall %8.1f ms  cpu %8.1f ms | bare wall %8.1f ms  cpu %8.1f ms | ratio wall %.2fx "
                "(min %.2f, max %.2f)  cpu %.2fx   [%d pairs]\n",
                name, median(appWall), median(appCpu), median(bareWall), median(bareCpu), median(wallRatio),
                *std::min_element(wallRatio.begin(), wallRatio.end()),
                *std::max_element(wallRatio.begin(), wallRatio.end()), median(cpuRatio), pairs);
    std::fflush(stdout);
}

void copyFile(const QString& from, const QString& to)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(to + suffix);
    if (!QFile::copy(from, to))
        throw std::runtime_error("could not copy the store");
}

QString makeStore(const QString& path, const UserStoreShape& shape)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    {
        StoreCore core;
        core.open(path);
        core.execute("PRAGMA journal_mode = WAL");
        core.transaction([&] { createTables(core); });
        core.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        fillUserStore(core, shape);
        core.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return path;
}

void writeBackup(const QString& store, const QString& to)
{
    WorkProgress progress;
    BackupManager::writeBackupFile(store, to, engine::FileAccess::Private, QStringLiteral("2.1.0"),
                                   QStringLiteral("42"), progress);
}

void restoreBackup(const QString& store, const QString& backupPath)
{
    StoreCore core;
    core.open(store);
    const std::shared_ptr<ParsedBackup> backup = readBackupFile(backupPath);
    QString failure;
    const bool ok = importParsedBackup(
        core, *backup, QStringLiteral("42"), [&](const QString& m) { failure = m; }, QStringLiteral("2.1.0"));
    if (!ok)
        throw std::runtime_error(("the restore failed: " + failure).toStdString());
}

void bindColumn(sqlite3_stmt* insert, int index, const ColumnInfo& column, const Json& value)
{
    if (value.is_null())
        sqlite3_bind_null(insert, index);
    else if (column.kind == ColumnKind::Text) {
        const auto& s = value.get_ref<const std::string&>();
        sqlite3_bind_text(insert, index, s.data(), int(s.size()), SQLITE_STATIC);
    } else if (column.kind == ColumnKind::Bool)
        sqlite3_bind_int64(insert, index, value.get<bool>() ? 1 : 0);
    else if (column.kind == ColumnKind::DateTime)
        sqlite3_bind_int64(insert, index, value.get<qint64>() / 1000);
    else
        sqlite3_bind_int64(insert, index, value.get<qint64>());
}

void bareRestore(const QString& store, const QString& backupPath)
{
    QFile file(backupPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the backup");
    const std::string text = file.readAll().toStdString();
    const Json backup = Json::parse(text);
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const TableInfo* tables[] = {&taskListsTable(), &tasksTable(), &repeatSeriessTable()};
    const char* keys[] = {"taskLists", "tasks", "seriess"};
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const TableInfo* table : tables) {
        const std::string sql = std::string("UPDATE ") + table->sqlName()
                                + " SET deleted = 1, dirty = 1, modified_at_utc = strftime('%s','now')";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    for (std::size_t t = 0; t < 3; ++t) {
        std::string sql = std::string("INSERT OR REPLACE INTO ") + tables[t]->sqlName() + " (" + tables[t]->columnList()
                          + ") VALUES (";
        for (std::size_t i = 0; i < tables[t]->columns().size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        for (const Json& row : backup["data"][keys[t]]) {
            int index = 1;
            for (const ColumnInfo& column : tables[t]->columns())
                bindColumn(insert, index++, column, row[column.field]);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("the bare restore failed");
    sqlite3_close(db);
}

void shellDump(const QString& store, const QString& to)
{
    QProcess shell;
    shell.setStandardOutputFile(to);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-json"), store,
                                            QStringLiteral("SELECT * FROM task_lists; SELECT * FROM tasks; SELECT * "
                                                           "FROM repeat_seriess;")});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        throw std::runtime_error("the sqlite3 shell failed");
}

std::vector<TaskList> liveLists(const QString& store)
{
    StoreSnapshot snapshot(store);
    return getAllTaskLists(snapshot.core());
}

void exportInPieces(const QString& store, const QString& format, const QString& to)
{
    const std::vector<TaskList> lists = liveLists(store);
    engine::WholeFileWriter writer(to, engine::FileAccess::Usual);
    if (!writer.open())
        throw std::runtime_error("cannot write the export");
    StoreSnapshot snapshot(store);
    writeCompletedExport(snapshot.core(), format, lists, [&](QByteArrayView bytes) { writer.write(bytes); });
    if (!writer.commit())
        throw std::runtime_error("cannot write the export");
}

void exportWhole(const QString& store, const QString& format, const QString& to)
{
    StoreSnapshot snapshot(store);
    const std::vector<TaskList> lists = getAllTaskLists(snapshot.core());
    const std::vector<Task> tasks = getAllTasks(snapshot.core());
    QString text;
    if (format == QLatin1String("txt")) {
        text = completedAsText(lists, tasks);
    } else {
        QSet<QString> ids;
        for (const TaskList& list : lists)
            ids.insert(list.id);
        text = completedAsIcs(tasks, ids);
    }
    if (!engine::writeWholeFile(to, text.toUtf8(), nullptr, engine::FileAccess::Usual))
        throw std::runtime_error("cannot write the export");
}

int checkRestore(const QString& backupPath, const QString& against)
{
    QTemporaryDir dir;
    const QString store = makeStore(dir.filePath(QStringLiteral("restored.sqlite")), UserStoreShape{0, 0, 0});
    const Cost cost = timed([&] { restoreBackup(store, backupPath); });
    StoreSnapshot restored(store);
    StoreSnapshot source(against);
    const auto count = [](StoreCore& core, const char* sql) { return core.queryInt(sql).value_or(-1); };
    const char* liveItems = "SELECT count(*) FROM tasks WHERE deleted = 0 AND list_id IN "
                            "(SELECT id FROM task_lists WHERE deleted = 0)";
    const qint64 lists = count(source.core(), "SELECT count(*) FROM task_lists WHERE deleted = 0");
    const qint64 items = count(source.core(), liveItems);
    const qint64 series = count(source.core(), "SELECT count(*) FROM repeat_seriess WHERE deleted = 0");
    // Open members of a live series are generated from it after a restore, so they are no rows of it (a
    // tombstoned series is not in the backup, and its members stay as they are).
    const qint64 openMembers =
        count(source.core(), "SELECT count(*) FROM tasks WHERE deleted = 0 AND date_time_completed IS NULL AND "
                             "series_id IN (SELECT id FROM repeat_seriess WHERE deleted = 0) AND list_id IN "
                             "(SELECT id FROM task_lists WHERE deleted = 0)");
    const qint64 gotLists = count(restored.core(), "SELECT count(*) FROM task_lists WHERE deleted = 0");
    const qint64 gotItems = count(restored.core(), liveItems);
    const qint64 gotSeries = count(restored.core(), "SELECT count(*) FROM repeat_seriess WHERE deleted = 0");
    std::printf("restored in %.1f s (cpu %.1f s): lists %lld of %lld, items %lld of %lld (%lld open members of live "
                "series become their occurrences), series %lld of %lld\n",
                cost.wallMs / 1000, cost.cpuMs / 1000, gotLists, lists, gotItems, items, openMembers, gotSeries,
                series);
    return gotLists == lists && gotItems == items - openMembers && gotSeries == series ? 0 : 1;
}

QString argument(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

int restoreOnce(const QString& store, const QString& backupPath, bool bare)
{
    const Cost cost = timed([&] { bare ? bareRestore(store, backupPath) : restoreBackup(store, backupPath); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("wall %.1f cpu %.1f peak %.1f\n", cost.wallMs, cost.cpuMs, double(usage.ru_maxrss) / 1024.0);
    return 0;
}

// One kind of restore run in processes of its own, and its figures.
struct RestoreRunner {
    const char* name;
    QString program;
    QStringList arguments;
    std::vector<double> wall, cpu, peak;
};

void runRestoreOnce(RestoreRunner& runner, const QString& store, const QString& backupPath)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(runner.program,
                QStringList{QStringLiteral("--restore-once"), backupPath, QStringLiteral("--store"), store}
                    + runner.arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error(std::string("the restore of ") + runner.name + " failed");
    double wall = 0, cpu = 0, peak = 0;
    const QByteArray line = child.readAllStandardOutput().trimmed();
    if (std::sscanf(line.constData(), "wall %lf cpu %lf peak %lf", &wall, &cpu, &peak) != 3)
        throw std::runtime_error("unexpected output: " + line.toStdString());
    runner.wall.push_back(wall);
    runner.cpu.push_back(cpu);
    runner.peak.push_back(peak);
}

int restoreMemory(const QString& pristine, const QString& backupPath, const QString& work, int rounds,
                  const QString& before)
{
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<RestoreRunner> runners = {{"app", self, {}, {}, {}, {}}};
    if (!before.isEmpty())
        runners.push_back({"before", before, {}, {}, {}, {}});
    runners.push_back({"bare", self, {QStringLiteral("--bare")}, {}, {}, {}});
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < runners.size(); ++i) {
            RestoreRunner& runner = runners[(i + std::size_t(round)) % runners.size()];
            copyFile(pristine, work);
            runRestoreOnce(runner, work, backupPath);
        }
    }
    const RestoreRunner& bare = runners.back();
    for (const RestoreRunner& runner : runners) {
        std::vector<double> wallRatio, peakRatio;
        for (int round = 0; round < rounds; ++round) {
            wallRatio.push_back(runner.wall[std::size_t(round)] / bare.wall[std::size_t(round)]);
            peakRatio.push_back(runner.peak[std::size_t(round)] / bare.peak[std::size_t(round)]);
        }
        std::printf("restore %-6s wall %8.1f ms  cpu %8.1f ms  peak %7.1f MB | to bare: wall %.2fx  peak %.2fx   "
                    "[%d rounds]\n",
                    runner.name, median(runner.wall), median(runner.cpu), median(runner.peak), median(wallRatio),
                    median(peakRatio), rounds);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TimeZoneUtils::setAppZone(QTimeZone("Europe/Berlin"));
    const QStringList args = app.arguments();
    UserStoreShape shape;
    shape.items = argument(args, QStringLiteral("--items"), QStringLiteral("100000")).toInt();
    shape.shownItems = argument(args, QStringLiteral("--shown"), QStringLiteral("0")).toInt();
    try {
        if (args.contains(QStringLiteral("--make-store"))) {
            makeStore(argument(args, QStringLiteral("--make-store")), shape);
            return 0;
        }
        if (args.contains(QStringLiteral("--write-backup"))) {
            writeBackup(argument(args, QStringLiteral("--from")), argument(args, QStringLiteral("--write-backup")));
            return 0;
        }
        if (args.contains(QStringLiteral("--restore-once")))
            return restoreOnce(argument(args, QStringLiteral("--store")),
                               argument(args, QStringLiteral("--restore-once")),
                               args.contains(QStringLiteral("--bare")));
        if (args.contains(QStringLiteral("--check-restore")))
            return checkRestore(argument(args, QStringLiteral("--check-restore")),
                                argument(args, QStringLiteral("--against")));

        const int pairs = argument(args, QStringLiteral("--pairs"), QStringLiteral("9")).toInt();
        const QString only = argument(args, QStringLiteral("--only"));
        QTemporaryDir dir;
        const QString from = argument(args, QStringLiteral("--from"));
        const QString pristine =
            from.isEmpty() ? makeStore(dir.filePath(QStringLiteral("pristine.sqlite")), shape) : from;
        const QString work = dir.filePath(QStringLiteral("work.sqlite"));
        const QString backupPath = dir.filePath(QStringLiteral("backup.json"));
        const QString dumpPath = dir.filePath(QStringLiteral("dump.json"));
        writeBackup(pristine, backupPath);
        if (args.contains(QStringLiteral("--restore-memory"))) {
            std::printf("store: file %.1f MB, backup %.1f MB\n", QFileInfo(pristine).size() / 1e6,
                        QFileInfo(backupPath).size() / 1e6);
            return restoreMemory(pristine, backupPath, work,
                                 argument(args, QStringLiteral("--pairs"), QStringLiteral("3")).toInt(),
                                 argument(args, QStringLiteral("--before")));
        }
        std::printf("store: %d item rows (%d series with %d members each), file %.1f MB, backup %.1f MB\n", shape.items,
                    shape.series, shape.membersPerSeries, QFileInfo(pristine).size() / 1e6,
                    QFileInfo(backupPath).size() / 1e6);
        const auto noPreparation = [] {};
        if (only.isEmpty() || only == QLatin1String("backup")) {
            comparePairs(
                "backup", pairs, noPreparation, [&] { writeBackup(pristine, dir.filePath(QStringLiteral("b.json"))); },
                [&] { shellDump(pristine, dumpPath); });
        }
        if (only.isEmpty() || only == QLatin1String("restore")) {
            comparePairs(
                "restore", pairs, [&] { copyFile(pristine, work); }, [&] { restoreBackup(work, backupPath); },
                [&] { bareRestore(work, backupPath); });
        }
        if (only.isEmpty() || only == QLatin1String("export")) {
            // Every item completed: the exports of 100k completed items.
            const QString completed = dir.filePath(QStringLiteral("completed.sqlite"));
            copyFile(pristine, completed);
            {
                StoreCore core;
                core.open(completed);
                core.execute("UPDATE tasks SET date_time_completed = coalesce(deadline_utc, 1780000000) - (rowid % 97) "
                             "* 3600, deleted = 0, series_id = NULL");
                core.execute("UPDATE task_lists SET deleted = 0");
            }
            for (const char* format : {"ics", "txt"}) {
                const QString out = dir.filePath(QStringLiteral("export.") + QString::fromLatin1(format));
                comparePairs(
                    format, pairs, noPreparation, [&] { exportInPieces(completed, QString::fromLatin1(format), out); },
                    [&] { exportWhole(completed, QString::fromLatin1(format), out); });
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
