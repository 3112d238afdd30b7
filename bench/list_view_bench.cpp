// The task list view on the assembly data set: what the view adds to the assembly of its entries when
// a write makes it rebuild, and what one screen of cards costs to lay out and paint.

#include "bench/assembly_dataset.h"
#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/list_ordering.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/list_view_model.h"
#include "screens/tasks_list_screen.h"
#include "services/animation/entry_fades.h"
#include "services/editing/list_operations.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One store holding the data set, and a view of its list shown off screen, made once.
struct Fixture {
    QTemporaryDir dir;
    AssemblyDataset data;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<EntryFades> fades;
    std::unique_ptr<ListOperations> lists;
    std::unique_ptr<TaskListView> view;
    TaskList list;
    int rebuilds = 0;

    Fixture()
        : data(makeAssemblyDataset(nowLocal()))
    {
        database = std::make_unique<AppDatabase>(openAppConnection(dir.path(), QString()));
        StoreCore& core = database->core();
        list.id = data.listId;
        list.title = QStringLiteral("Busy");
        list.type = QStringLiteral("todo");
        list.modifiedAtUtc = nowLocal().toUTC();
        core.transaction([&] {
            core.insert(list.toCompanion());
            for (const RepeatSeries& s : data.series)
                core.insert(s.toCompanion());
            for (const Task& t : data.tasks)
                core.insert(t.toCompanion());
        });
        fades = std::make_unique<EntryFades>();
        lists = std::make_unique<ListOperations>(*database);
        view = std::make_unique<TaskListView>(*database, *fades, *lists);
        QObject::connect(view.get(), &TaskListView::rebuilt, [this] { ++rebuilds; });
        view->resize(1200, 800);
        view->setInputs(data.listId, QStringLiteral("all"));
        view->show();
        waitForRebuild(0);
    }

    void waitForRebuild(int before)
    {
        while (rebuilds == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Made at first use and destroyed before the application object.
    static std::unique_ptr<Fixture>& instance()
    {
        static std::unique_ptr<Fixture> fixture;
        return fixture;
    }
    static Fixture& get()
    {
        if (!instance())
            instance() = std::make_unique<Fixture>();
        return *instance();
    }
};

// The assembly alone: entries, collapse, sort and day grouping, as the view runs them.
void BM_Assembly(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        const DisplayWindow window = displayWindow();
        auto layout = groupTodosByStartDate(sortOccurrencesForListType(
            QStringLiteral("todo"),
            collapsedOccurrencesForList(window.from, f.data.listId, f.data.series, f.data.tasks, window.to)));
        benchmark::DoNotOptimize(layout.data());
    }
}
BENCHMARK(BM_Assembly)->Unit(benchmark::kMillisecond);

// The view's model: the assembly plus the rows of the layout.
void BM_BuildListRows(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        ListRows rows = buildListRows(f.list, f.data.series, f.data.tasks);
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
BENCHMARK(BM_BuildListRows)->Unit(benchmark::kMillisecond);

// The start-up benchmark's list: 10,000 stored items in one to-do list, no series. Each phase alone, warm:
// 0 assembly, 1 sort, 2 day grouping.
std::vector<Task> plainTasks(int count)
{
    const qint64 now = nowLocal().toSecsSinceEpoch();
    std::vector<Task> tasks;
    for (int i = 0; i < count; ++i) {
        Task t;
        t.id = QStringLiteral("plain-%1").arg(i);
        t.listId = QStringLiteral("plain");
        t.title = QStringLiteral("Item %1").arg(i);
        t.type = i % 4 ? QStringLiteral("task") : QStringLiteral("appointment");
        t.timeToComplete = (i % 6) * 1800;
        if (i % 10)
            t.deadlineUtc =
                QDateTime::fromSecsSinceEpoch(now - 30 * 86400 + (qint64(i) * 7919) % (300 * 86400), Qt::UTC);
        tasks.push_back(std::move(t));
    }
    return tasks;
}

void BM_StartupListPhases(benchmark::State& state)
{
    const std::vector<Task> tasks = plainTasks(10000);
    const int phase = int(state.range(0));
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> collapsed =
        collapsedOccurrencesForList(window.from, QStringLiteral("plain"), {}, tasks, window.to);
    const std::vector<Occurrence> sorted = sortOccurrencesForListType(QStringLiteral("todo"), collapsed);
    for (auto _ : state) {
        if (phase == 0) {
            auto entries = collapsedOccurrencesForList(window.from, QStringLiteral("plain"), {}, tasks, window.to);
            benchmark::DoNotOptimize(entries.data());
        } else if (phase == 1) {
            auto entries = sortOccurrencesForListType(QStringLiteral("todo"), collapsed);
            benchmark::DoNotOptimize(entries.data());
        } else {
            auto rows = groupTodosByStartDate(sorted);
            benchmark::DoNotOptimize(rows.data());
        }
    }
}
BENCHMARK(BM_StartupListPhases)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The watched queries reading the list's rows again after a write.
void BM_RereadRows(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        auto tasks = getTasksForList(f.database->core(), f.data.listId);
        auto series = getAllSeriess(f.database->core());
        benchmark::DoNotOptimize(tasks.data());
        benchmark::DoNotOptimize(series.data());
    }
}
BENCHMARK(BM_RereadRows)->Unit(benchmark::kMillisecond);

// A write to one item, then everything until the view has rebuilt: the watched queries, the assembly,
// the rows, every row's height and the binding of the shown cards.
void BM_RebuildAfterWrite(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    Task row = f.data.tasks[1];
    int n = 0;
    for (auto _ : state) {
        row.title = QStringLiteral("Edited %1").arg(++n);
        const int before = f.rebuilds;
        updateTask(f.database->core(), row);
        f.waitForRebuild(before);
    }
}
BENCHMARK(BM_RebuildAfterWrite)->Unit(benchmark::kMillisecond);

// One screen of cards laid out at a new width and painted.
void BM_LayoutAndPaintScreen(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        f.view->resize(wide ? 1200 : 1180, 800);
        QPixmap frame = f.view->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(BM_LayoutAndPaintScreen)->Unit(benchmark::kMillisecond);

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
    Fixture::instance().reset();
    return 0;
}
