// Merging 10,000 task rows from the server, half new and half replacing older local rows, against the bare
// SQLite C API doing the same reads and upserts in one transaction.

#include "database/database_opener.h"
#include "database/store_core.h"
#include "database/sync_merge.h"
#include "domain/ids.h"
#include "domain/timezone_utils.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Number of received rows; half of them also exist locally beforehand.
constexpr int kRows = 10000;

// For an even i, entry i of received shares its id with entry i/2 of older.
struct Dataset {
    std::vector<TasksCompanion> older; // stored first: the half that the server replaces
    std::vector<TasksCompanion> received; // what the server sends
};

// Fills every column explicitly. The deadline is 3,600 seconds per index after the modified time,
// so row 2 is due at modified plus 7,200.
TasksCompanion taskRow(const QString& id, int i, qint64 modified)
{
    TasksCompanion c;
    c.modifiedAtUtc = QDateTime::fromSecsSinceEpoch(modified, Qt::UTC);
    c.deleted = false;
    c.dirty = false;
    c.id = id;
    c.seriesId = std::nullopt;
    c.title = QStringLiteral("Task number ") + QString::number(i) + QStringLiteral(" of the benchmark list");
    c.importance = i % 5;
    c.titleBold = false;
    c.listId = QStringLiteral("bench-list");
    c.type = QStringLiteral("task");
    c.timeToComplete = 600;
    c.note = QStringLiteral("A short note for task ") + QString::number(i);
    c.deadlineUtc = QDateTime::fromSecsSinceEpoch(modified + 3600 * i, Qt::UTC);
    c.isAllDay = false;
    c.dateTimeCompleted = std::nullopt;
    c.sortOrder = i;
    c.alertOffsets = QStringLiteral("900,0");
    return c;
}

const Dataset& dataset()
{
    static const Dataset data = [] {
        Dataset d;
        const qint64 base = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (int i = 0; i < kRows; ++i) {
            const QString id = newUuid();
            // Even indices get a local copy stamped at base, and every index gets a received copy
            // at base + 60. Each stored row is therefore 60 seconds older than the server's copy:
            // 5,000 received rows replace a row and the other 5,000 insert one.
            if (i % 2 == 0)
                d.older.push_back(taskRow(id, i, base));
            d.received.push_back(taskRow(id, i, base + 60));
        }
        return d;
    }();
    return data;
}

// Stores the older half in one transaction.
void storeOlder(StoreCore& core)
{
    core.transaction([&] {
        for (const TasksCompanion& c : dataset().older)
            core.insert(c);
    });
}

void BM_ApplyRemoteRows(benchmark::State& state)
{
    // A fresh file on each iteration, so every run merges against the same 5,000 older rows rather
    // than against the previous run's result.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        StoreCore core;
        core.open(dir.filePath(QStringLiteral("merge.sqlite")));
        createTables(core);
        storeOlder(core);
        state.ResumeTiming();
        // DoNotOptimize keeps the result of applyRemoteRows from being dropped.
        benchmark::DoNotOptimize(applyRemoteRows(core, {}, {}, dataset().received));
    }
}
BENCHMARK(BM_ApplyRemoteRows)->Unit(benchmark::kMillisecond);

// ---- bare: per row a prepared SELECT of the local row, then a prepared upsert of every column

struct BareRow {
    // Field order matters, because bareRows fills these fields by position.
    qint64 modified;
    std::string id, title, listId, note, alertOffsets;
    qint64 importance, sortOrder, deadline;
};

// Converts the received rows to plain strings and seconds once, before timing starts. Every field
// read with value() is one that taskRow always sets.
std::vector<BareRow> bareRows()
{
    std::vector<BareRow> rows;
    for (const TasksCompanion& c : dataset().received) {
        rows.push_back(BareRow{c.modifiedAtUtc.value().toSecsSinceEpoch(), c.id.value().toStdString(),
                               c.title.value().toStdString(), c.listId.value().toStdString(),
                               c.note.value().toStdString(), c.alertOffsets.value().toStdString(), c.importance.value(),
                               c.sortOrder.value(), c.deadlineUtc.value().toSecsSinceEpoch()});
    }
    return rows;
}

void BM_BareSelectAndUpsert(benchmark::State& state)
{
    const std::vector<BareRow> rows = bareRows();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        {
            StoreCore core; // the same file layout, filled the same way
            core.open(dir.filePath(QStringLiteral("merge.sqlite")));
            createTables(core);
            storeOlder(core);
        }
        // Opened without SQLITE_OPEN_CREATE, on the file the store has just filled and closed.
        sqlite3* db = nullptr;
        sqlite3_open_v2(dir.filePath(QStringLiteral("merge.sqlite")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_stmt* select = nullptr;
        // For each row, the local modified time and dirty flag decide whether the remote row gets
        // written.
        sqlite3_prepare_v3(db, "SELECT modified_at_utc, dirty, title FROM tasks WHERE id = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &select, nullptr);
        sqlite3_stmt* upsert = nullptr;
        sqlite3_prepare_v3(
            db,
            "INSERT INTO tasks (modified_at_utc, deleted, dirty, id, series_id, title, importance, title_bold, "
            "list_id, type, time_to_complete, note, deadline_utc, is_all_day, date_time_completed, sort_order, "
            "alert_offsets) VALUES (?, 0, 0, ?, NULL, ?, ?, 0, ?, 'task', 600, ?, ?, 0, NULL, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET modified_at_utc = excluded.modified_at_utc, deleted = 0, dirty = 0, "
            "series_id = NULL, title = excluded.title, importance = excluded.importance, title_bold = 0, "
            "list_id = excluded.list_id, type = 'task', time_to_complete = 600, note = excluded.note, "
            "deadline_utc = excluded.deadline_utc, is_all_day = 0, date_time_completed = NULL, "
            "sort_order = excluded.sort_order, alert_offsets = excluded.alert_offsets",
            -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
        state.ResumeTiming();
        // One write transaction around every select and upsert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        int replaced = 0;
        for (const BareRow& r : rows) {
            sqlite3_bind_text(select, 1, r.id.data(), int(r.id.size()), SQLITE_STATIC);
            bool keepLocal = false;
            if (sqlite3_step(select) == SQLITE_ROW) {
                // The local row wins only when it is strictly newer; equal times take the remote
                // row. Here every local row is at base and every remote row is at base + 60, so
                // nothing is kept and all 10,000 rows are upserted.
                keepLocal = sqlite3_column_int64(select, 0) > r.modified;
                // replaced counts local rows that were dirty and got overwritten. The stored older
                // rows all have dirty set to false.
                if (!keepLocal && sqlite3_column_int(select, 1))
                    ++replaced;
            }
            sqlite3_reset(select);
            if (keepLocal)
                continue;
            // Nine placeholders are bound. The values every received row shares are literals in
            // the statement.
            sqlite3_bind_int64(upsert, 1, r.modified);
            sqlite3_bind_text(upsert, 2, r.id.data(), int(r.id.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert, 3, r.title.data(), int(r.title.size()), SQLITE_STATIC);
            sqlite3_bind_int64(upsert, 4, r.importance);
            sqlite3_bind_text(upsert, 5, r.listId.data(), int(r.listId.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert, 6, r.note.data(), int(r.note.size()), SQLITE_STATIC);
            sqlite3_bind_int64(upsert, 7, r.deadline);
            sqlite3_bind_int64(upsert, 8, r.sortOrder);
            sqlite3_bind_text(upsert, 9, r.alertOffsets.data(), int(r.alertOffsets.size()), SQLITE_STATIC);
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(replaced);
        state.PauseTiming();
        // The statements are finalized before the connection closes, with timing paused.
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareSelectAndUpsert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A fixed app time zone, as in the other benchmark programs.
    TimeZoneUtils::setAppZone(QTimeZone("America/New_York"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
