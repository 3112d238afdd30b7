// A write to one item of the shown list until the list view and the list counts are current again, with
// 10,000 items in the shown list and the store's other items in a second list (argument: the whole
// store). Against the bare SQLite C API: the same UPDATE, then a SELECT of every column of the list's
// rows into structs of strings.

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/local_time.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/list_order.h"
#include "screens/tasks_list_screen.h"
#include "services/entry_fades.h"
#include "services/list_operations.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kShown = 10000;
const QString kShownList = QStringLiteral("shown-list");
const QString kOtherList = QStringLiteral("other-list");

// The start-up benchmark's items: one in ten without a deadline, some with a note.
Task makeItem(int i, qint64 now)
{
    Task t;
    t.modifiedAtUtc = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    t.id = QStringLiteral("item-%1").arg(i, 6, 10, QLatin1Char('0'));
    t.title = QStringLiteral("Item %1").arg(i);
    t.listId = i < kShown ? kShownList : kOtherList;
    t.type = i % 4 ? QStringLiteral("task") : QStringLiteral("appointment");
    t.importance = i % 5;
    t.timeToComplete = (i % 6) * 1800;
    t.note = i % 3 ? QString() : QStringLiteral("A note %1").arg(i);
    t.isAllDay = i % 17 == 0;
    t.sortOrder = i;
    if (i % 10)
        t.deadlineUtc = QDateTime::fromSecsSinceEpoch(now - 30 * 86400 + (qint64(i) * 7919) % (300 * 86400), Qt::UTC);
    return t;
}

void fill(StoreCore& core, int store)
{
    const qint64 now = nowLocal().toSecsSinceEpoch();
    core.transaction([&] {
        for (const QString& id : {kShownList, kOtherList}) {
            TaskList list;
            list.id = id;
            list.title = id;
            list.type = QStringLiteral("todo");
            list.modifiedAtUtc = nowLocal().toUTC();
            core.insert(list.toCompanion());
        }
        for (int i = 0; i < store; ++i)
            core.insert(makeItem(i, now).toCompanion());
    });
}

void BM_WriteUntilListAndCountsCurrent(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase database(openAppConnection(dir.path(), QString()));
    fill(database.core(), int(state.range(0)));
    EntryFades fades;
    ListOperations lists(database);
    TaskListView view(database, fades, lists);
    int rebuilds = 0;
    QObject::connect(&view, &TaskListView::rebuilt, [&] { ++rebuilds; });
    auto counts = watchListCounts(database, {kShownList, kOtherList});
    int countDeliveries = 0;
    QObject::connect(counts.get(), &WatchBase::changed, [&] { ++countDeliveries; });
    view.resize(1200, 800);
    view.setInputs(kShownList, QStringLiteral("all"));
    view.show();
    while (rebuilds == 0 || countDeliveries == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    Task row = *getTaskById(database.core(), QStringLiteral("item-000001"));
    int n = 0;
    for (auto _ : state) {
        row.title = QStringLiteral("Edited %1").arg(++n);
        const int rebuildsBefore = rebuilds;
        const int countsBefore = countDeliveries;
        updateTask(database.core(), row);
        while (rebuilds == rebuildsBefore || countDeliveries == countsBefore)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (counts->rows().value(kShownList).active != kShown)
        state.SkipWithError("the counts are wrong");
}
BENCHMARK(BM_WriteUntilListAndCountsCurrent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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

std::string columnText(sqlite3_stmt* s, int i)
{
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), size_t(sqlite3_column_bytes(s, i)));
}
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

void BM_BareUpdateAndSelectList(benchmark::State& state)
{
    QTemporaryDir dir;
    QString path;
    {
        // The same file as the application's, filled the same way.
        AppDatabase database(openAppConnection(dir.path(), QString()));
        fill(database.core(), int(state.range(0)));
        path = database.core().path();
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v3(db, "UPDATE tasks SET modified_at_utc = ?, dirty = 1, title = ? WHERE id = 'item-000001'", -1,
                       SQLITE_PREPARE_PERSISTENT, &update, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v3(
        db, ("SELECT " + tasksTable().columnList() + " FROM tasks WHERE list_id = ? AND deleted = 0").c_str(), -1,
        SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    const std::string list = kShownList.toStdString();
    int n = 0;
    for (auto _ : state) {
        const std::string title = "Edited " + std::to_string(++n);
        sqlite3_bind_int64(update, 1, n);
        sqlite3_bind_text(update, 2, title.data(), int(title.size()), SQLITE_STATIC);
        sqlite3_step(update);
        sqlite3_reset(update);
        std::vector<BareItem> rows;
        sqlite3_bind_text(select, 1, list.data(), int(list.size()), SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            sqlite3_stmt* s = select;
            rows.push_back(BareItem{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1) != 0,
                                    sqlite3_column_int64(s, 2) != 0, columnText(s, 3), optionalText(s, 4),
                                    columnText(s, 5), sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7) != 0,
                                    columnText(s, 8), columnText(s, 9), sqlite3_column_int64(s, 10), columnText(s, 11),
                                    optionalInt(s, 12), sqlite3_column_int64(s, 13) != 0, optionalInt(s, 14),
                                    sqlite3_column_int64(s, 15), optionalText(s, 16)});
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(kShown))
            state.SkipWithError("bare select lost rows");
    }
    sqlite3_finalize(update);
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_BareUpdateAndSelectList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
