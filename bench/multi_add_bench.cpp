// Adding 100 titles at once to a to-do list of 10,000 tasks: from Save in the multi-add sheet until the
// list view shows them, against the bare SQLite C API doing the same store work (100 prepared inserts,
// each its own write, and one read of the list). Each iteration runs both, one after the other, on two
// files of the same rows; the counters give the medians and their ratio.

#include "database/app_database.h"
#include "database/store_core.h"
#include "domain/ids.h"
#include "domain/local_time.h"
#include "domain/table_info.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "screens/multi_task_add_widget.h"
#include "screens/tasks_list_screen.h"
#include "services/animation/entry_fades.h"
#include "services/editing/list_operations.h"
#include "services/editing/multi_task_add_saver.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The list starts with kTasks rows, and each save adds kTitles of them.
constexpr int kTasks = 10000;
constexpr int kTitles = 100;
const QString kListId = QStringLiteral("bench-todo");
// Every added title starts with this, and the prefilled titles start with "Item". So the cleanup's
// LIKE pattern removes only added rows.
const char kTitlePrefix[] = "Added title ";

// Rows are made once and given to both files, ids included. One in four is an appointment,
// estimates range over 0 to 9000 s, and nine in ten have a deadline. Deadlines are spread over 300
// days from 30 days back; item 1's falls 7919 s after that start.
std::vector<TasksCompanion> listTasks()
{
    const qint64 now = nowLocal().toSecsSinceEpoch();
    std::vector<TasksCompanion> tasks;
    for (int i = 0; i < kTasks; ++i) {
        TasksCompanion t;
        t.id = newUuid();
        t.listId = kListId;
        t.title = QStringLiteral("Item %1").arg(i);
        t.type = i % 4 ? QStringLiteral("task") : QStringLiteral("appointment");
        t.importance = 0;
        t.timeToComplete = (i % 6) * 1800;
        if (i % 10)
            t.deadlineUtc =
                QDateTime::fromSecsSinceEpoch(now - 30 * 86400 + (qint64(i) * 7919) % (300 * 86400), Qt::UTC);
        tasks.push_back(std::move(t));
    }
    return tasks;
}

// One title per line, as typed into the sheet's field.
QString titlesText()
{
    QStringList titles;
    for (int i = 0; i < kTitles; ++i)
        titles << QString::fromLatin1(kTitlePrefix) + QString::number(i);
    return titles.join(QLatin1Char('\n'));
}

// The app: a store holding the list, its view shown off screen, and the saver behind the sheet.
struct App {
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<EntryFades> fades;
    std::unique_ptr<ListOperations> lists;
    std::unique_ptr<TaskListView> view;
    std::unique_ptr<MultiTaskAddSaver> saver;
    int rebuilds = 0;
    int shownBefore = 0;

    // The list row and all kTasks rows go in one transaction.
    explicit App(const QString& folder, const std::vector<TasksCompanion>& tasks)
    {
        database = std::make_unique<AppDatabase>(openAppConnection(folder, QString()));
        StoreCore& core = database->core();
        TaskListsCompanion list;
        list.id = kListId;
        list.title = QStringLiteral("Busy");
        list.type = QStringLiteral("todo");
        core.transaction([&] {
            insertTaskList(core, list);
            for (const TasksCompanion& t : tasks)
                insertTask(core, t);
        });
        fades = std::make_unique<EntryFades>();
        lists = std::make_unique<ListOperations>(*database);
        saver = std::make_unique<MultiTaskAddSaver>(*database);
        view = std::make_unique<TaskListView>(*database, *fades, *lists);
        QObject::connect(view.get(), &TaskListView::rebuilt, [this] { ++rebuilds; });
        view->resize(1200, 800);
        view->setInputs(kListId, QStringLiteral("all"));
        view->show();
        // Waits for the view to show the full list, not merely for some rebuild. shownBefore is
        // the baseline for each save's check.
        while (view->rows().entryCount < kTasks)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        shownBefore = view->rows().entryCount;
    }

    void waitForRebuild(int before)
    {
        while (rebuilds == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Save pressed with the titles typed, until the view has rebuilt with them.
    qint64 addAndShow()
    {
        MultiTaskAddSaver* s = saver.get();
        auto* sheet = new MultiTaskAddWidget(
            kListId, QStringLiteral("todo"), [s](QString listId, MultiAddChoices choices, QStringList titles) {
                return s->save(std::move(listId), std::move(choices), std::move(titles));
            });
        sheet->titlesField()->setPlainText(titlesText());
        const int before = rebuilds;
        QElapsedTimer timer;
        timer.start();
        sheet->saveChanges();
        waitForRebuild(before);
        const qint64 ns = timer.nsecsElapsed();
        // A rebuild that shows anything other than exactly kTitles more entries aborts the
        // benchmark.
        if (view->rows().entryCount != shownBefore + kTitles)
            qFatal("the view shows %d entries, not %d", view->rows().entryCount, shownBefore + kTitles);
        delete sheet;
        // Raw: the view is not told; the next save's rebuild reads the list without these rows.
        database->core().execute(std::string("DELETE FROM tasks WHERE title LIKE '") + kTitlePrefix + "%'");
        // The sheet's deletion and the cleanup fall after the timer was read, so they are not
        // counted.
        return ns;
    }
};

// The same rows in a file of their own, reached through the bare C API.
struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    std::string list = kListId.toStdString();
    std::vector<std::string> titles;

    // Bare's file gets the same tasks as App's but no list row, and the writer closes before the
    // raw connection opens.
    Bare(const QString& folder, const std::vector<TasksCompanion>& tasks)
    {
        {
            // The same schema and rows, written by the store, then closed.
            AppDatabase writer(openAppConnection(folder, QString()));
            StoreCore& core = writer.core();
            core.transaction([&] {
                for (const TasksCompanion& t : tasks)
                    insertTask(core, t);
            });
        }
        QString path;
        {
            AppDatabase probe(openAppConnection(folder, QString()));
            // A second store connection is opened only to learn the file's path, waiting on the
            // coroutine for it.
            path = QCoro::waitFor(probe.getDatabaseFileNameStr());
        }
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Runs without an explicit transaction, so each step commits on its own, as one write per
        // title.
        sqlite3_prepare_v3(
            db,
            "INSERT INTO tasks (modified_at_utc, deleted, dirty, id, title, importance, list_id, type, "
            "time_to_complete, note, deadline_utc, is_all_day) VALUES (?, 0, 1, ?, ?, 4, ?, 'task', 0, '', "
            "NULL, 0)",
            -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        sqlite3_prepare_v3(db, "SELECT * FROM tasks WHERE list_id = ? AND deleted = 0", -1, SQLITE_PREPARE_PERSISTENT,
                           &select, nullptr);
        // Titles are built here, once, so building them is outside the timing.
        for (int i = 0; i < kTitles; ++i)
            titles.push_back(kTitlePrefix + std::to_string(i));
    }
    ~Bare()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }

    // Ids are made before the timer starts. The timed part is the kTitles inserts and one read of
    // every column of every row as text.
    qint64 insertAndRead()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < kTitles; ++i)
            ids.push_back(newUuid().toStdString());
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kTitles; ++i) {
            sqlite3_bind_int64(insert, 1, QDateTime::currentSecsSinceEpoch());
            sqlite3_bind_text(insert, 2, ids[i].data(), int(ids[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, titles[i].data(), int(titles[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, list.data(), int(list.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        std::vector<std::vector<std::string>> rows;
        sqlite3_bind_text(select, 1, list.data(), int(list.size()), SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(select); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
                // A NULL column is stored as an empty string.
                row.emplace_back(text ? text : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(select);
        // The timer stops before the row check and the cleanup.
        const qint64 ns = timer.nsecsElapsed();
        benchmark::DoNotOptimize(rows.data());
        // After the inserts, the read must return kTasks + kTitles rows, i.e. 10,100.
        if (rows.size() != std::size_t(kTasks + kTitles))
            qFatal("the bare read missed rows");
        // Removes the added rows so every iteration starts from the same 10,000.
        sqlite3_exec(db, (std::string("DELETE FROM tasks WHERE title LIKE '") + kTitlePrefix + "%'").c_str(), nullptr,
                     nullptr, nullptr);
        return ns;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One iteration: the app's add (its time is the iteration's), then the bare work. Counters: the medians
// in milliseconds, the ratio of the medians and the median of the pairs' ratios.
void BM_MultiAddUntilShownAgainstBare(benchmark::State& state)
{
    QTemporaryDir appDir;
    QTemporaryDir bareDir;
    const std::vector<TasksCompanion> tasks = listTasks();
    App app(appDir.path(), tasks);
    Bare bare(bareDir.path(), tasks);
    std::vector<double> appMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = double(app.addAndShow()) / 1e6;
        const double b = double(bare.insertAndRead()) / 1e6;
        // Manual time is given in seconds, so the app's milliseconds are divided by 1000. Example:
        // 250 ms gives 0.25.
        state.SetIterationTime(a / 1e3);
        appMs.push_back(a);
        bareMs.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["app_ms"] = median(appMs);
    state.counters["bare_ms"] = median(bareMs);
    // The ratio of medians and the median of the per-iteration ratios can differ; both are
    // reported.
    state.counters["ratio"] = median(appMs) / median(bareMs);
    state.counters["pair_ratio"] = median(ratios);
}
// With manual time, the reported time is only the app's add. The bare work appears only in the
// counters. Fifteen fixed iterations keep the medians over a known count.
BENCHMARK(BM_MultiAddUntilShownAgainstBare)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object is made, so the view can show without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
