// The search page on the five-list assembly data set: one keystroke that completes a three-letter query,
// until the page shows its matches laid out and painted, against the search alone over the same entries.

#include "bench/search_dataset.h"
#include "database/app_database.h"
#include "database/store_core.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/search.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "screens/search_page.h"
#include "services/app_state.h"
#include "services/credential_store.h"
#include "services/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The field holds the first two letters; the keystroke types the third.
const QString kTyped = QStringLiteral("wo");
const QChar kKey = QLatin1Char('r');
const QString kQuery = kTyped + kKey;

// Counts the paint events of the result list and the rows on it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* list)
        : m_list(list)
    {
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_list || m_list->isAncestorOf(widget))
                ++paints;
        }
        return false;
    }

private:
    QWidget* m_list;
};

// The store holding the data set, the application state over it, and a search page shown off screen
// with its items loaded, made once.
struct Fixture {
    TestHost host;
    QTemporaryDir dir;
    SearchDataset data = makeSearchDataset(nowLocal());
    std::unique_ptr<AppState> state;
    std::unique_ptr<SearchPage> page;
    std::unique_ptr<PaintCounter> counter;
    std::vector<Occurrence> entries;

    Fixture()
    {
        SettingsManager::reset();
        CredentialStore::reset();
        auto database = std::make_unique<AppDatabase>(openAppConnection(dir.path(), QString()));
        StoreCore& core = database->core();
        core.transaction([&] {
            // Only the data set's lists: a new store starts with lists of its own.
            core.execute("DELETE FROM tasks");
            core.execute("DELETE FROM task_lists");
            for (const TaskList& l : data.lists)
                core.insert(l.toCompanion());
            for (const RepeatSeries& s : data.series)
                core.insert(s.toCompanion());
            for (const Task& t : data.tasks)
                core.insert(t.toCompanion());
        });
        state = std::make_unique<AppState>(std::move(database));
        runTask(state->bootstrap());
        if (state->lists().size() != data.lists.size())
            qFatal("the state holds %d lists", int(state->lists().size()));

        const DisplayWindow window = displayWindow();
        entries = allOccurrences(window.from, data.series, data.tasks, window.to);

        SearchPage::setLastQuery(QString());
        page = std::make_unique<SearchPage>(state.get());
        page->resize(1000, 700);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()) || !QTest::qWaitFor([this] { return page->isLoaded(); }, 30000))
            qFatal("the search page did not load");
        page->activateWindow();
        page->field()->setFocus();
        counter = std::make_unique<PaintCounter>(page->resultList());
        qApp->installEventFilter(counter.get());
    }
    ~Fixture()
    {
        qApp->removeEventFilter(counter.get());
        page.reset();
        QCoreApplication::processEvents();
        state.reset();
        SettingsManager::reset();
        CredentialStore::reset();
    }

    // Until the result list has rows and has been painted since `paintsBefore`.
    void waitForPaintedResults(int paintsBefore) const
    {
        while (counter->paints == paintsBefore || page->resultList()->realizedCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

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

// From the key press until the matches of the three letters are laid out and painted: the page's search,
// its rows, the list's heights and layout, and the repaint.
void BM_SearchPageKeystrokeUntilPainted(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        state.PauseTiming();
        f.page->field()->setText(kTyped);
        f.page->field()->end(false);
        f.waitForPaintedResults(f.counter->paints - 1);
        QCoreApplication::processEvents();
        const int before = f.counter->paints;
        state.ResumeTiming();

        QTest::keyClick(f.page->field(), kKey.toLatin1());
        f.waitForPaintedResults(before);
    }
    if (f.page->field()->text() != kQuery || f.page->content().kind != SearchPageContent::Kind::results)
        state.SkipWithError("the page does not show the matches of the query");
    state.counters["rows"] = double(f.page->content().rows.size());
}
BENCHMARK(BM_SearchPageKeystrokeUntilPainted)->Unit(benchmark::kMillisecond);

// The yardstick: the search alone, over the entries the page has read.
void BM_SearchItemsAlone(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        const std::vector<SearchResultGroup> groups = searchItems(f.state->lists(), f.entries, kQuery);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_SearchItemsAlone)->Unit(benchmark::kMillisecond);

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
