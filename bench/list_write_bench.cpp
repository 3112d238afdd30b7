// A write to one item of the shown list until the list view and the list counts are current again, on a
// user's store (user_store.h: lists of every kind, notes, tombstones, repeat series with members and
// exception days) whose first to-do list is the one shown, against the bare SQLite C API on a copy of the
// same file: the same UPDATE (or INSERT), then a SELECT of every column of the list's rows into structs of
// strings. The shown list holds half the store's items, at most 10,000 (or --shown of them); the list counts
// are those of every list, as the drawer shows them.
//
// Interleaved pairs (which one goes first alternates), each run `--writes` writes; wall time with the
// process's CPU time beside it, medians of the pairs and of the pairs' ratios. With --bare-checkpoints the
// bare connection copies each commit into the file at once (two syncs more per write), where the app's
// copies them moments later off the window's thread.
//
//   bench_list_write_bench [--sizes 10000,100000] [--shown N] [--pairs 15] [--writes 20] [--only update|insert]
//                          [--bare-checkpoints]

#include "bench/user_store.h"
#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/list_order.h"
#include "screens/tasks_list_screen.h"
#include "services/animation/entry_fades.h"
#include "services/editing/list_operations.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The view, the counts lookup, the app's inserts and the bare side's select all key on this id, so
// both sides read and write the same list.
const QString kShownList = QStringLiteral("list-0-work");

// Milliseconds of one timed run: elapsed wall time and the CPU time the whole process spent in it.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

// CLOCK_PROCESS_CPUTIME_ID counts every thread of the process, so work the app does off the
// window's thread is included. Example: 2 s and 500,000,000 ns give 2500 ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The CPU readings bracket the wall readings, so both cover the same call of work.
Cost timed(const std::function<void()>& work)
{
    const double cpu = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), processCpuMs() - cpu};
}

// Takes its values by copy, so sorting leaves the caller's order alone. Example: {3, 1, 2, 4}
// sorts to 1, 2, 3, 4, and the even count gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each side runs `writes` writes per run. Five untimed runs of each come first, then `pairs` timed
// pairs. The warm-up runs also write, so they count toward the inserts that benchSize checks.
void comparePairs(const QString& name, int pairs, int writes, const std::function<void()>& app,
                  const std::function<void()>& bare)
{
    // Untimed first: the bare side's select takes several times its settled time until the allocator has
    // settled on how it serves blocks of its size.
    for (int i = 0; i < 5; ++i) {
        app();
        bare();
    }
    std::vector<double> appWall, appCpu, bareWall, bareCpu, wallRatio, cpuRatio;
    for (int pair = 0; pair < pairs; ++pair) {
        Cost a, b;
        // Even pairs loop over {true, false}, so the app goes first. Odd pairs loop over {false,
        // true}, so the bare side goes first. This spreads any advantage of going first or second
        // evenly over the two sides.
        for (const bool appFirst : {pair % 2 == 0, pair % 2 != 0})
            (appFirst ? a : b) = timed(appFirst ? app : bare);
        // Per-write figures divide each run's total by `writes`. The ratios below use the totals,
        // which gives the same value.
        appWall.push_back(a.wallMs / writes);
        appCpu.push_back(a.cpuMs / writes);
        bareWall.push_back(b.wallMs / writes);
        bareCpu.push_back(b.cpuMs / writes);
        // The median of per-pair ratios is less swayed by drift over the run than the ratio of the
        // two medians.
        wallRatio.push_back(a.wallMs / b.wallMs);
        cpuRatio.push_back(a.cpuMs / b.cpuMs);
    }
    std::printf("%-15s per write: app wall %6.2f ms  cpu %6.2f ms | bare wall %6.2f ms  cpu %6.2f ms | ratio wall "
                "%.2fx (min %.2f, max %.2f)  cpu %.2fx   [%d pairs of %d writes]\n",
                qPrintable(name), median(appWall), median(appCpu), median(bareWall), median(bareCpu), median(wallRatio),
                *std::min_element(wallRatio.begin(), wallRatio.end()),
                *std::max_element(wallRatio.begin(), wallRatio.end()), median(cpuRatio), pairs, writes);
    // Flushed so that each size's line appears as soon as it is done, even when stdout is a pipe.
    std::fflush(stdout);
}

// Returns the word after the flag, or the fallback when the flag is absent or is the last word.
// Example: "--pairs 9" gives "9". A bare "--only" gives an empty string, which the caller reads as
// both kinds of write.
QString argument(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// The app's side: a store as the app makes it, filled as a user's, the shown list in a list view and every
// list's counts followed.
class AppSide {
public:
    // Members are built in declaration order. m_view takes references to m_database, m_fades and
    // m_lists, so those must be built first. The store is filled before the view or the counts
    // watch exist.
    AppSide(const QString& folder, const UserStoreShape& shape)
        : m_database(openAppConnection(folder, QString()))
        , m_lists(m_database)
        , m_view(m_database, m_fades, m_lists)
    {
        fillUserStore(m_database.core(), shape);
        // Moves every filled page out of the write-ahead log into the main file. benchSize copies
        // only that file, so without this step the bare copy would miss rows.
        m_database.core().execute("PRAGMA wal_checkpoint(TRUNCATE)");
        QObject::connect(&m_view, &TaskListView::rebuilt, [this] { ++m_rebuilds; });
        QStringList ids;
        for (const TaskList& list : getAllTaskLists(m_database.core()))
            ids << list.id;
        // Watches the ids present now, after the fill.
        m_counts = watchListCounts(m_database, ids);
        QObject::connect(m_counts.get(), &WatchBase::changed, [this] { ++m_countDeliveries; });
        m_view.resize(1200, 800);
        m_view.setInputs(kShownList, QStringLiteral("all"));
        m_view.show();
        // Zero for both counters means the call returns once the view's first rebuild and the
        // first counts delivery have both arrived.
        waitUntilCurrent(0, 0);
        // The row that update() rewrites. It is read after the wait, so it holds the stored
        // values.
        m_row = *getTaskById(m_database.core(), firstShownItem());
    }

    QString path() { return m_database.core().path(); }

    // The oldest row by rowid that is neither deleted nor completed in the shown list, or an empty
    // id if there is none. benchSize hands this id to the bare side, whose copy holds the same
    // rows.
    QString firstShownItem()
    {
        QString id;
        m_database.core().query("SELECT id FROM tasks WHERE list_id = ? AND deleted = 0 AND date_time_completed IS "
                                "NULL ORDER BY rowid LIMIT 1",
                                {kShownList}, [&](const Statement& row) { id = row.text(0); });
        return id;
    }

    // Only the title changes, and it differs on every call because n keeps rising.
    void update(int n)
    {
        m_row.title = QStringLiteral("Edited %1").arg(n);
        write([&] { updateTask(m_database.core(), m_row); });
    }

    // The values match the bare side's INSERT, so both sides store the same kind of row.
    void insert(int n)
    {
        TasksCompanion task;
        task.title = QStringLiteral("Added %1").arg(n);
        task.importance = 2;
        task.listId = kShownList;
        task.type = QStringLiteral("task");
        task.timeToComplete = 1800;
        task.note = QStringLiteral("A note");
        // Clock is the running clock set in main. Example: n = 3 gives one day plus 180 s from
        // now.
        task.deadlineUtc = Clock::nowUtc().addSecs(86400 + n * 60);
        task.sortOrder = 100000 + n;
        write([&] { insertTask(m_database.core(), task); });
    }

    // Reads the active count of the shown list from the watch's latest delivered rows.
    qint64 shownActive() const { return m_counts->rows().value(kShownList).active; }

private:
    // Both counters are taken before the body runs, so the wait ends only on a rebuild and a
    // counts delivery that come after this write.
    void write(const std::function<void()>& body)
    {
        const int rebuilds = m_rebuilds;
        const int deliveries = m_countDeliveries;
        body();
        waitUntilCurrent(rebuilds, deliveries);
    }
    // Loops until both counters have moved. Each pass lets queued events run for up to 5 ms, which
    // is where the watched queries and their signals are delivered.
    void waitUntilCurrent(int rebuilds, int deliveries)
    {
        while (m_rebuilds == rebuilds || m_countDeliveries == deliveries)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Destroyed in reverse order, so the counts watch and the view go before the database they
    // read.
    AppDatabase m_database;
    EntryFades m_fades;
    ListOperations m_lists;
    TaskListView m_view;
    std::unique_ptr<Watch<ListCountsById>> m_counts;
    int m_rebuilds = 0;
    int m_countDeliveries = 0;
    Task m_row;
};

// One selected row. Its fields follow, index for index, the column list that BareSide::selectList
// reads (0 to 16). The optional fields are those the reads treat as possibly NULL.
struct BareItem {
    qint64 modifiedAtUtc;
    bool deleted;
    bool dirty;
    std::string id;
    std::optional<std::string> seriesId;
    std::string title;
    qint64 importance;
    bool titleBold;
    std::string listId;
    std::string type;
    qint64 timeToComplete;
    std::string note;
    std::optional<qint64> deadlineUtc;
    bool isAllDay;
    std::optional<qint64> dateTimeCompleted;
    qint64 sortOrder;
    std::optional<std::string> alertOffsets;
};

// The text is fetched before the byte count, so the count describes the text just returned. The
// string is built from that length rather than from a terminator.
std::string columnText(sqlite3_stmt* s, int i)
{
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), size_t(sqlite3_column_bytes(s, i)));
}
// A NULL column becomes nullopt; any other value is copied as text.
std::optional<std::string> optionalText(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return columnText(s, i);
}
std::optional<qint64> optionalInt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, i);
}

// The yardstick: the same statements through the C API on a copy of the app's file.
class BareSide {
public:
    // Opens the copy read-write without SQLite's per-connection mutex, since only this thread uses
    // it. All three statements are prepared once here and reused for every write.
    BareSide(const QString& path, const QString& itemId, bool checkpointEachCommit)
        : m_itemId(itemId.toStdString())
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("the copy cannot be opened");
        if (checkpointEachCommit)
            sqlite3_wal_autocheckpoint(m_db, 1);
        prepare("UPDATE tasks SET modified_at_utc = ?, dirty = 1, title = ? WHERE id = ?", &m_update);
        prepare("INSERT INTO tasks (modified_at_utc, deleted, dirty, id, title, importance, title_bold, list_id, type, "
                "time_to_complete, note, deadline_utc, is_all_day, sort_order) "
                "VALUES (?, 0, 1, ?, ?, 2, 0, ?, 'task', 1800, 'A note', ?, 0, ?)",
                &m_insert);
        // Uses the app's own column list for the tasks table, so the bare read fetches the same
        // columns as the app's query.
        prepare("SELECT " + tasksTable().columnList() + " FROM tasks WHERE list_id = ? AND deleted = 0", &m_select);
    }
    // sqlite3_finalize accepts null, so a statement that was never prepared is harmless here.
    ~BareSide()
    {
        for (sqlite3_stmt* s : {m_update, m_insert, m_select})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    // The object owns the connection and statements; a copy would finalize and close them twice.
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    // SQLITE_STATIC makes SQLite use the caller's buffers without copying them. title and m_itemId
    // outlive the step, and every parameter is bound again on each call.
    void update(int n)
    {
        const std::string title = "Edited " + std::to_string(n);
        sqlite3_bind_int64(m_update, 1, Clock::nowSecs());
        sqlite3_bind_text(m_update, 2, title.data(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_update, 3, m_itemId.data(), int(m_itemId.size()), SQLITE_STATIC);
        run(m_update);
        // Every write is followed by a full read of the list, as the app's view reads it again.
        selectList();
    }

    // Ids are "bare-" plus n. n never repeats within one store, so the inserts never collide on
    // id.
    void insert(int n)
    {
        const std::string id = "bare-" + std::to_string(n);
        const std::string title = "Added " + std::to_string(n);
        sqlite3_bind_int64(m_insert, 1, Clock::nowSecs());
        sqlite3_bind_text(m_insert, 2, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 3, title.data(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 4, m_list.data(), int(m_list.size()), SQLITE_STATIC);
        // Deadline is now plus one day plus n minutes. Example: n = 3 gives now + 86580 s.
        sqlite3_bind_int64(m_insert, 5, Clock::nowSecs() + 86400 + n * 60);
        sqlite3_bind_int64(m_insert, 6, 100000 + n);
        run(m_insert);
        selectList();
    }

    std::size_t shownRows() const { return m_rows; }

private:
    // The persistent flag tells SQLite the statement will be reused many times. A failed prepare
    // throws with SQLite's message.
    void prepare(const std::string& sql, sqlite3_stmt** statement)
    {
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // A write step must end in SQLITE_DONE, or the call throws. The reset lets the statement run
    // again.
    void run(sqlite3_stmt* statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(statement);
    }
    // Every matching row is turned into a BareItem of owned strings, which is the cost the app's
    // read is measured against. Only the count is kept afterward.
    void selectList()
    {
        std::vector<BareItem> rows;
        sqlite3_stmt* s = m_select;
        sqlite3_bind_text(s, 1, m_list.data(), int(m_list.size()), SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back(BareItem{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1) != 0,
                                    sqlite3_column_int64(s, 2) != 0, columnText(s, 3), optionalText(s, 4),
                                    columnText(s, 5), sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7) != 0,
                                    columnText(s, 8), columnText(s, 9), sqlite3_column_int64(s, 10), columnText(s, 11),
                                    optionalInt(s, 12), sqlite3_column_int64(s, 13) != 0, optionalInt(s, 14),
                                    sqlite3_column_int64(s, 15), optionalText(s, 16)});
        }
        // Resetting ends the read, so the next write is not blocked by an open statement on this
        // connection.
        sqlite3_reset(s);
        m_rows = rows.size();
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_update = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_select = nullptr;
    std::string m_itemId;
    // Bound with SQLITE_STATIC, so it must live as long as the statements do, which it does as a
    // member.
    std::string m_list = kShownList.toStdString();
    std::size_t m_rows = 0;
};

// Each size gets a fresh temporary folder, store and copy.
void benchSize(int items, int shown, int pairs, int writes, const QString& only, bool checkpointEachCommit)
{
    UserStoreShape shape;
    shape.items = items;
    // Without --shown, half the items are shown, capped at 10,000. Example: 10,000 items show
    // 5,000; 100,000 items show 10,000.
    shape.shownItems = shown > 0 ? shown : std::min(items / 2, 10000);
    QTemporaryDir dir;
    AppSide app(dir.filePath(QStringLiteral("app")), shape);
    const QString copy = dir.filePath(QStringLiteral("bare.sqlite"));
    // Copied after AppSide's constructor has checkpointed, so the copy holds every row.
    QFile::copy(app.path(), copy);
    BareSide bare(copy, app.firstShownItem(), checkpointEachCommit);
    std::printf("store of %d items, %d of them in the shown list\n", items, shape.shownItems);

    // One counter serves both sides and both kinds of write. Every write anywhere takes the next
    // number, so titles and bare ids stay distinct.
    int n = 0;
    // Turns a one-write function into a run of `writes` writes, numbered from the shared counter.
    const auto repeat = [writes, &n](const std::function<void(int)>& write) {
        return [writes, &n, write] {
            for (int i = 0; i < writes; ++i)
                write(++n);
        };
    };
    // An empty --only runs both the update and insert comparisons.
    if (only.isEmpty() || only == QLatin1String("update")) {
        comparePairs(QStringLiteral("update %1").arg(items), pairs, writes, repeat([&](int i) { app.update(i); }),
                     repeat([&](int i) { bare.update(i); }));
    }
    if (only.isEmpty() || only == QLatin1String("insert")) {
        const qint64 before = app.shownActive();
        comparePairs(QStringLiteral("insert %1").arg(items), pairs, writes, repeat([&](int i) { app.insert(i); }),
                     repeat([&](int i) { bare.insert(i); }));
        // Each app-side run inserts `writes` items, and comparePairs makes 5 warm-up runs plus
        // `pairs` timed runs. Example: 15 pairs of 20 writes add (15 + 5) × 20 = 400 active items.
        if (app.shownActive() != before + qint64(pairs + 5) * writes)
            throw std::runtime_error("the counts missed an insert");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object is made, so the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    // The store's own "now", running on: its deadlines and series stand around it.
    const QDateTime storeNow(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    const auto started = std::chrono::steady_clock::now();
    // The app's clock starts at the store's fixed moment and advances with real elapsed time, so
    // deadlines made during the run keep moving forward.
    Clock::setNowFunction([storeNow, started] {
        return storeNow.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    });
    const QStringList args = app.arguments();
    // A value that is not a number reads as 0.
    const int pairs = argument(args, QStringLiteral("--pairs"), QStringLiteral("15")).toInt();
    const int writes = argument(args, QStringLiteral("--writes"), QStringLiteral("20")).toInt();
    const QString only = argument(args, QStringLiteral("--only"));
    const int shown = argument(args, QStringLiteral("--shown"), QStringLiteral("0")).toInt();
    // A failed open, prepare or step on the bare side, or a missed count, ends the run with status
    // 1.
    try {
        // Sizes are comma-separated. The default runs a 10,000-item store, then a 100,000-item
        // one.
        for (const QString& size : argument(args, QStringLiteral("--sizes"), QStringLiteral("10000,100000")).split(','))
            benchSize(size.toInt(), shown, pairs, writes, only, args.contains(QStringLiteral("--bare-checkpoints")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
