// The store on a list of 10,000 tasks: the watched query's round trip, the list's whole read and bulk
// inserts, each against the bare SQLite C API doing the same work, and the creation of a new file.

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/ids.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Number of rows every benchmark here writes and expects back. The row-count checks compare
// against it, so a read passes only when the list holds exactly this many undeleted rows.
constexpr int kTasks = 10000;
// The one list every task belongs to. Both the store reads and the bare reads filter on it.
const QString kListId = QStringLiteral("bench-list");

// Every task's values, made outside the timed parts.
struct Dataset {
    // The companions feed the store's inserts. The ids, titles, notes and deadlines hold the same
    // values as std::string and seconds for the bare SQLite binds, index for index, so entry i in
    // each vector describes the same task.
    std::vector<TasksCompanion> companions;
    std::vector<std::string> ids;
    std::vector<std::string> titles;
    std::vector<std::string> notes;
    std::vector<qint64> deadlines;
    // Modification time in seconds since the epoch, shared by every row.
    qint64 modified = 0;
};

// Builds the dataset once, on the first call, through a function-local static; later calls return
// the same object. Some benchmarks call it before their timed loop so that making 10,000 UUIDs and
// strings falls outside any measurement.
const Dataset& dataset()
{
    static const Dataset data = [] {
        Dataset d;
        d.modified = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (int i = 0; i < kTasks; ++i) {
            const QString id = newUuid();
            const QString title = QStringLiteral("Task number %1 of the benchmark list").arg(i);
            const QString note = QStringLiteral("A short note for task %1, with a link https://example.org/%1").arg(i);
            // Deadlines step one hour per task: task 0 is due at the modification time, and task 3
            // is due 10,800 seconds after it.
            const qint64 deadline = d.modified + 3600 * i;
            TasksCompanion c;
            c.modifiedAtUtc = QDateTime::fromSecsSinceEpoch(d.modified, Qt::UTC);
            c.id = id;
            c.title = title;
            // Importance cycles from 0 to 4, so task 7 gets 2.
            c.importance = i % 5;
            c.listId = kListId;
            c.type = QStringLiteral("task");
            c.timeToComplete = 600;
            c.note = note;
            c.deadlineUtc = QDateTime::fromSecsSinceEpoch(deadline, Qt::UTC);
            c.alertOffsets = QStringLiteral("900,0");
            d.companions.push_back(c);
            d.ids.push_back(id.toStdString());
            d.titles.push_back(title.toStdString());
            d.notes.push_back(note.toStdString());
            d.deadlines.push_back(deadline);
        }
        return d;
    }();
    return data;
}

void fillStore(StoreCore& core)
{
    // All inserts run inside one store transaction, so 10,000 rows cost one commit rather than one
    // per row.
    core.transaction([&] {
        for (const TasksCompanion& c : dataset().companions)
            insertTask(core, c);
    });
}

// ---- bare SQLite

struct BareTask {
    // The fields follow the column order of tasksTable().columnList(), because bareSelectList
    // fills them by position through aggregate initialisation. Reordering either side pairs values
    // with the wrong columns.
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

// Owns one raw connection and every statement prepared through it. The bare benchmarks use it to
// do the store's work with the C API alone.
class BareDb {
public:
    explicit BareDb(const QString& path)
    {
        // The same open flags as the store's.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Creates the tasks table from the SQL text that tasksTable() gives, so the bare file
        // holds the same table as the store's file.
        exec(tasksTable().createStatement().c_str());
    }
    // Finalizes every statement before closing, because sqlite3_close will not close a connection
    // that still has unfinalized statements.
    ~BareDb()
    {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times. Each
        // statement is kept in m_statements for the destructor to finalize.
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        m_statements.push_back(s);
        return s;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// Seven placeholders: modified time, id, title, importance, list, note and deadline. The other
// listed values are literals that match what the dataset gives every row, and unlisted columns
// take the table defaults.
const char* kBareInsert =
    "INSERT INTO tasks (modified_at_utc, deleted, dirty, id, title, importance, list_id, type, time_to_complete, "
    "note, deadline_utc, alert_offsets) VALUES (?, 0, 1, ?, ?, ?, ?, 'task', 600, ?, ?, '900,0')";

void bareInsertAll(BareDb& db, sqlite3_stmt* insert)
{
    const Dataset& d = dataset();
    const std::string list = kListId.toStdString();
    // An explicit transaction around the loop, like the one in fillStore, so both sides commit
    // once.
    db.exec("BEGIN");
    for (int i = 0; i < kTasks; ++i) {
        sqlite3_bind_int64(insert, 1, d.modified);
        // SQLITE_STATIC makes SQLite read the caller's buffers without copying, so they must stay
        // unchanged until the statement is reset or rebound. The static dataset and the local list
        // string both outlive the loop.
        sqlite3_bind_text(insert, 2, d.ids[i].data(), int(d.ids[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, d.titles[i].data(), int(d.titles[i].size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, i % 5);
        sqlite3_bind_text(insert, 5, list.data(), int(list.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, d.notes[i].data(), int(d.notes[i].size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 7, d.deadlines[i]);
        sqlite3_step(insert);
        // Reset rewinds the statement for the next row. The bindings survive the reset, and each
        // one is overwritten on the next pass.
        sqlite3_reset(insert);
    }
    db.exec("COMMIT");
}

// Builds the string from the byte count SQLite reports rather than reading up to a NUL. The text
// is fetched before the byte count, the order SQLite recommends so the length matches the
// converted text.
std::string columnText(sqlite3_stmt* s, int i)
{
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), size_t(sqlite3_column_bytes(s, i)));
}
// Returns nullopt for SQL NULL, checked before any text conversion, so a NULL in a nullable column
// stays distinct from an empty string.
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

// Out of line, so that an instruction profile can count it alone.
[[gnu::noinline]] std::vector<BareTask> bareSelectList(sqlite3_stmt* select, const std::string& list)
{
    // Reads every row of the list into BareTask values by column position, 0 to 16. Integer flags
    // become bools by comparing them with zero.
    std::vector<BareTask> rows;
    // The list is bound again on each call because the same prepared statement serves every
    // iteration.
    sqlite3_bind_text(select, 1, list.data(), int(list.size()), SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back(BareTask{sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1) != 0,
                                sqlite3_column_int64(select, 2) != 0, columnText(select, 3), optionalText(select, 4),
                                columnText(select, 5), sqlite3_column_int64(select, 6),
                                sqlite3_column_int64(select, 7) != 0, columnText(select, 8), columnText(select, 9),
                                sqlite3_column_int64(select, 10), columnText(select, 11), optionalInt(select, 12),
                                sqlite3_column_int64(select, 13) != 0, optionalInt(select, 14),
                                sqlite3_column_int64(select, 15), optionalText(select, 16)});
    }
    // Resets after the last row so the next call can run the statement from the start.
    sqlite3_reset(select);
    return rows;
}

// Binds the six placeholders of the UPDATE prepared in BM_BareUpdateAndSelect, in order. The
// modified time comes from Clock::nowSecs() on each call.
[[gnu::noinline]] void bareUpdate(sqlite3_stmt* update, const std::string& title, const std::string& list,
                                  const std::string& note, qint64 deadline, const std::string& id)
{
    sqlite3_bind_int64(update, 1, Clock::nowSecs());
    sqlite3_bind_text(update, 2, title.data(), int(title.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 3, list.data(), int(list.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 4, note.data(), int(note.size()), SQLITE_STATIC);
    sqlite3_bind_int64(update, 5, deadline);
    sqlite3_bind_text(update, 6, id.data(), int(id.size()), SQLITE_STATIC);
    sqlite3_step(update);
    sqlite3_reset(update);
}

// The same columns read into structs of QStrings, as a Qt program without the store would hold them.
struct BareQtTask {
    // Same fields and order as BareTask, with QString in place of std::string, so the added cost
    // being measured is the conversion from UTF-8 to QString.
    qint64 modifiedAtUtc;
    bool deleted;
    bool dirty;
    QString id;
    std::optional<QString> seriesId;
    QString title;
    qint64 importance;
    bool titleBold;
    QString listId;
    QString type;
    qint64 timeToComplete;
    QString note;
    std::optional<qint64> deadlineUtc;
    bool isAllDay;
    std::optional<qint64> dateTimeCompleted;
    qint64 sortOrder;
    std::optional<QString> alertOffsets;
};

// Decodes the column's UTF-8 bytes into a QString, using the length SQLite reports.
QString columnQString(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}
std::optional<QString> optionalQString(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return columnQString(s, i);
}

// Same loop as bareSelectList, but it builds BareQtTask values. This is the bare side of the
// whole-list read comparison.
[[gnu::noinline]] std::vector<BareQtTask> bareSelectListIntoQStrings(sqlite3_stmt* select, const std::string& list)
{
    std::vector<BareQtTask> rows;
    sqlite3_bind_text(select, 1, list.data(), int(list.size()), SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back(
            BareQtTask{sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1) != 0,
                       sqlite3_column_int64(select, 2) != 0, columnQString(select, 3), optionalQString(select, 4),
                       columnQString(select, 5), sqlite3_column_int64(select, 6), sqlite3_column_int64(select, 7) != 0,
                       columnQString(select, 8), columnQString(select, 9), sqlite3_column_int64(select, 10),
                       columnQString(select, 11), optionalInt(select, 12), sqlite3_column_int64(select, 13) != 0,
                       optionalInt(select, 14), sqlite3_column_int64(select, 15), optionalQString(select, 16)});
    }
    sqlite3_reset(select);
    return rows;
}

// ---- (a) one typed update until the watched list query has delivered again

void BM_WatchUpdateToDelivery(benchmark::State& state)
{
    // Each benchmark works in its own temporary directory, which is removed when the function
    // returns.
    QTemporaryDir dir;
    AppDatabase db(openAppConnection(dir.path(), QString()));
    fillStore(db.core());
    // Watch on the list. Each emission of its changed signal increments deliveries.
    auto watch = db.watchTasksForList(kListId);
    int deliveries = 0;
    QObject::connect(watch.get(), &WatchBase::changed, [&] { ++deliveries; });
    // The first delivery, from the initial query, is awaited before timing starts, so the
    // iterations measure only the time from an update to the next delivery.
    while (deliveries == 0)
        QCoreApplication::processEvents();

    // The middle task, index 5,000, is read back from the store as the row to update.
    Task row = *getTaskById(db.core(), dataset().companions[kTasks / 2].id.value());
    qint64 n = 0;
    for (auto _ : state) {
        // The title changes on every iteration ("Renamed 1", "Renamed 2", and so on), so each
        // update really changes the row.
        row.title = QStringLiteral("Renamed %1").arg(++n);
        const int before = deliveries;
        db.updateTask(row); // runs to its end synchronously
        // Spins the event loop until the delivery count moves past its value from before the
        // update. The counter only advances while events are processed here.
        while (deliveries == before)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(watch->rows().data());
    }
    // After timing, confirms that the renames left all 10,000 rows in the watched result.
    if (watch->rows().size() != size_t(kTasks))
        state.SkipWithError("the watch lost rows");
}
BENCHMARK(BM_WatchUpdateToDelivery)->Unit(benchmark::kMillisecond);

void BM_BareUpdateAndSelect(benchmark::State& state)
{
    QTemporaryDir dir;
    BareDb db(dir.filePath(QStringLiteral("bare.sqlite")));
    bareInsertAll(db, db.prepare(kBareInsert));
    // Writes every column of the row, not only the title. The six changing values are bound and
    // the rest are literals.
    sqlite3_stmt* update = db.prepare(
        "UPDATE tasks SET modified_at_utc = ?, deleted = 0, dirty = 1, series_id = NULL, title = ?, importance = 2, "
        "title_bold = 1, list_id = ?, type = 'task', time_to_complete = 600, note = ?, deadline_utc = ?, "
        "is_all_day = 0, date_time_completed = NULL, sort_order = 1000000000, alert_offsets = '900,0' WHERE id = ?");
    // Reads the columns that tasksTable() lists, filtered like a list read: one list, with deleted
    // rows excluded.
    sqlite3_stmt* select =
        db.prepare(("SELECT " + tasksTable().columnList() + " FROM tasks WHERE list_id = ? AND deleted = 0").c_str());
    const Dataset& d = dataset();
    const std::string list = kListId.toStdString();
    const std::string& id = d.ids[kTasks / 2];
    qint64 n = 0;
    for (auto _ : state) {
        // Renames the same middle row with the same counter scheme as the store benchmark, then
        // reads the whole list again as the bare counterpart of the redelivery.
        bareUpdate(update, "Renamed " + std::to_string(++n), list, d.notes[kTasks / 2], d.deadlines[kTasks / 2], id);
        const std::vector<BareTask> rows = bareSelectList(select, list);
        // DoNotOptimize keeps the compiler from dropping a read whose result is otherwise unused.
        benchmark::DoNotOptimize(rows.data());
        // SkipWithError marks the run as failed if the update or the read changed the row count.
        if (rows.size() != size_t(kTasks))
            state.SkipWithError("bare select lost rows");
    }
}
BENCHMARK(BM_BareUpdateAndSelect)->Unit(benchmark::kMillisecond);

// ---- (b) the list's whole read: the rows as the store reads them for a watched list, against the bare read
// of the same columns into QStrings

void BM_ReadListRows(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(openAppConnection(dir.path(), QString()));
    fillStore(db.core());
    for (auto _ : state) {
        // Pure reads of an unchanged file; nothing is written between iterations.
        const std::vector<Task> rows = getTasksForList(db.core(), kListId);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(kTasks))
            state.SkipWithError("the read lost rows");
    }
}
BENCHMARK(BM_ReadListRows)->Unit(benchmark::kMillisecond);

void BM_BareReadListIntoQStrings(benchmark::State& state)
{
    QTemporaryDir dir;
    BareDb db(dir.filePath(QStringLiteral("bare.sqlite")));
    bareInsertAll(db, db.prepare(kBareInsert));
    sqlite3_stmt* select =
        db.prepare(("SELECT " + tasksTable().columnList() + " FROM tasks WHERE list_id = ? AND deleted = 0").c_str());
    const std::string list = kListId.toStdString();
    for (auto _ : state) {
        const std::vector<BareQtTask> rows = bareSelectListIntoQStrings(select, list);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(kTasks))
            state.SkipWithError("bare select lost rows");
    }
}
BENCHMARK(BM_BareReadListIntoQStrings)->Unit(benchmark::kMillisecond);

// ---- (c) 10,000 inserts in one transaction

void BM_InsertTasksInOneTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(openAppConnection(dir.path(), QString()));
    StoreCore& core = db.core();
    // Builds the dataset now, so its one-time cost lands outside the timed loop.
    dataset();
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the table without timing it. The same ids are inserted on every iteration, so
        // without this delete the inserts would meet rows that already exist.
        core.execute("DELETE FROM tasks");
        state.ResumeTiming();
        fillStore(core);
    }
    // kIsRate divides the total by the measured time. For example, 3 iterations give 30,000 rows,
    // and 30,000 rows over 0.6 seconds report 50,000 rows/s.
    state.counters["rows/s"] =
        benchmark::Counter(double(kTasks) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertTasksInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_BareInsertsInOneTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    BareDb db(dir.filePath(QStringLiteral("bare.sqlite")));
    // One statement, prepared outside the loop and reused for every row of every iteration.
    sqlite3_stmt* insert = db.prepare(kBareInsert);
    dataset();
    for (auto _ : state) {
        state.PauseTiming();
        db.exec("DELETE FROM tasks");
        state.ResumeTiming();
        bareInsertAll(db, insert);
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kTasks) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareInsertsInOneTransaction)->Unit(benchmark::kMillisecond);

// ---- (d) a new file with its default lists

void BM_CreateNewFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The directory is held through a pointer so that both its creation and its removal can
        // happen while timing is paused. Only opening the store is timed.
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        AppDatabase db(openAppConnection(dir->path(), QString()));
        // The core is reached inside the timed part.
        db.core();
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateNewFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object provides the event processing that the watch benchmark drives through
    // processEvents.
    QCoreApplication app(argc, argv);
    // A fixed app time zone, so the results do not depend on the zone of the machine running them.
    TimeZoneUtils::setAppZone(QTimeZone("America/New_York"));
    // Initialize consumes the library's own command-line flags, such as benchmark filters, before
    // the run starts.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
