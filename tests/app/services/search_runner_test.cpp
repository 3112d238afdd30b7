/*
 * SearchRunner is checked against a reference search done on the test thread. The fixture fixes
 * the clock and seeds the first two lists with titled, untitled, noted, done and deleted items,
 * plus a daily series. searchedHere builds the same occurrences and calls searchPageContent
 * directly. The runner's kind, message and rows must match it. A runner must be loaded before it
 * answers; each ask is then awaited through isCurrent. The second test holds the first worker's
 * search in the step hook, to show that a newer query answers without waiting and that the held
 * one's late end changes nothing.
 */
#include "services/search/search_runner.h"

#include "database/store_queries.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"
#include "services/work/background_work.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class SearchRunnerTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // A fixed now gives both searches the same display window and the same series occurrences.
        setNow(localDateTime(QDate(2026, 5, 20), QTime(12, 0)));
        lists = getAllTaskLists(core());
        // At least two lists are needed so that matches fall into more than one group.
        ASSERT_GE(lists.size(), 2u);
        const QString first = lists[0].id;
        const QString second = lists[1].id;
        addTask(first, "Buy milk");
        addTask(second, "Recipes", "pancakes: MILK, eggs");
        addTask(first, "Milk the goat", "", true);
        addTask(second, "Old milk", "", false, true); // a tombstone
        addTask(first, "");
        addTask(second, "Eggs", "free range", true);

        // The series note contains the search word, so notes of repeated items are searched too.
        SeriesTemplate tpl;
        tpl.listId = first;
        tpl.type = QStringLiteral("task");
        tpl.title = QStringLiteral("Yoga");
        tpl.note = QStringLiteral("bring the milk");
        RecurrenceRule rule;
        rule.frequency = QStringLiteral("daily");
        rule.duration = QStringLiteral("forever");
        // The anchor falls after now, so the series has occurrences inside the window.
        rule.anchorLocal = localDateTime(QDate(2026, 5, 21), QTime(18, 0));
        RepeatSeriessCompanion series;
        series.repeatRule = rule.toJson();
        series.timeZone = QString::fromUtf8(TimeZoneUtils::appZone().id());
        series.templateJson = tpl.encode();
        // 18 * 60 = 1080 minutes, which matches the anchor's time of day.
        series.deadlineTODMinutesLocal = 18 * 60;
        series.repeatExceptionsJson = QStringLiteral("[]");
        insertSeries(core(), series);
    }
    void TearDown() override
    {
        WorkProgress::setStepHook({});
        // Waits for every background search to end before the fixture closes the store they read.
        ASSERT_TRUE(QTest::qWaitFor([] { return BackgroundWork::runningCount() == 0; }, 10000));
        StoreFixture::TearDown();
    }

    void addTask(const QString& listId, const char* title, const char* note = "", bool done = false,
                 bool deleted = false)
    {
        TasksCompanion task = newTask(listId, QString::fromUtf8(title));
        task.note = QString::fromUtf8(note);
        if (done)
            task.dateTimeCompleted = utc("2026-05-19T08:00:00.000Z");
        task.deleted = deleted;
        insertTask(core(), task);
    }
    // What the page showed for the field's text when it searched on the window's thread.
    SearchPageContent searchedHere(const QString& fieldText)
    {
        const DisplayWindow window = displayWindow();
        // The reference reads every series and task directly, in the same window the page uses.
        const std::vector<Occurrence> items =
            allOccurrences(window.from, getAllSeriess(core()), getAllTasks(core()), window.to);
        return searchPageContent(items, std::nullopt, lists, fieldText);
    }
    void loaded(SearchRunner& runner)
    {
        runner.load(db());
        ASSERT_TRUE(QTest::qWaitFor([&] { return runner.isLoaded(); }, 10000));
    }

    std::vector<TaskList> lists;
};

void expectSame(const SearchPageContent& actual, const SearchPageContent& expected, const QString& query)
{
    EXPECT_EQ(actual.kind, expected.kind) << query.toStdString();
    EXPECT_EQ(actual.message, expected.message) << query.toStdString();
    EXPECT_EQ(actual.rows, expected.rows) << query.toStdString();
}

TEST_F(SearchRunnerTest, FindsWhatTheSearchOnTheWindowsThreadFound)
{
    SearchRunner runner;
    runner.ask(lists, QStringLiteral("milk"));
    // The loading state is reported before any item has been read.
    EXPECT_EQ(runner.content().kind, SearchPageContent::Kind::loading) << "at once, before the items are read";
    loaded(runner);

    // Case, surrounding spaces, a match only in notes, a single letter, no match, empty text and
    // blank text.
    for (const char* query : {"milk", " MILK ", "eggs", "yoga", "untitled", "e", "zebra", "", "   "}) {
        const QString text = QString::fromUtf8(query);
        runner.ask(lists, text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return runner.isCurrent(); }, 10000)) << query;
        EXPECT_EQ(runner.contentFieldText(), text);
        expectSame(runner.content(), searchedHere(text), text);
    }
    // The last query was blank, so the runner shows the prompt text.
    EXPECT_EQ(runner.content().message, QStringLiteral("Type to search titles and notes in every list."));

    // A list renamed shows in the groups' bands.
    lists[0].title = QStringLiteral("Renamed");
    runner.ask(lists, QStringLiteral("milk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner.isCurrent(); }, 10000));
    expectSame(runner.content(), searchedHere(QStringLiteral("milk")), QStringLiteral("milk, renamed"));
}

TEST_F(SearchRunnerTest, ANewerQuerySupersedesAnOlderOneStillRunning)
{
    SearchRunner runner;
    loaded(runner);

    // The first search is held at its first step until released.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool held = false;
    std::thread::id first;
    // The first thread that reaches a step is recorded and held; steps on any other thread pass
    // through, so a second search can run freely.
    WorkProgress::setStepHook([&](const WorkProgress&) {
        std::unique_lock lock(mutex);
        if (first == std::thread::id())
            first = std::this_thread::get_id();
        if (std::this_thread::get_id() != first)
            return;
        held = true;
        // Sleeps until release is set under the mutex.
        released.wait(lock, [&] { return release; });
    });
    runner.ask(lists, QStringLiteral("milk"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(mutex);
            return held;
        },
        10000));
    // The held search has not answered yet.
    EXPECT_FALSE(runner.isCurrent());

    runner.ask(lists, QStringLiteral("eggs"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner.isCurrent(); }, 10000)) << "the newer one does not wait";
    expectSame(runner.content(), searchedHere(QStringLiteral("eggs")), QStringLiteral("eggs"));

    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // Waits until the held search has ended, then lets its queued result arrive.
    ASSERT_TRUE(QTest::qWaitFor([] { return BackgroundWork::runningCount() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(runner.isCurrent());
    // The older result arrived last but did not replace the newer one.
    EXPECT_EQ(runner.contentFieldText(), QStringLiteral("eggs")) << "the older one's end changes nothing";
    expectSame(runner.content(), searchedHere(QStringLiteral("eggs")), QStringLiteral("eggs"));
}

} // namespace
