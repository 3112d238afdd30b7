/*
 * Drives the task list screen widget (TaskListView) against a real store and checks what it shows
 * and writes. Each test seeds lists and items through the fixture's database, then builds and
 * shows a view. Because the view loads its rows asynchronously, tests wait with QTest::qWaitFor
 * before inspecting rows(), child widgets found by object name, or the stored tasks. The fixture
 * turns the view's selection and add-for-day callbacks into vectors that tests assert on
 * afterwards. Time-dependent cases move the clock through ClockGuard and shorten the view's
 * repaint timer; failure cases rename tables or add a temporary trigger that aborts updates.
 */
#include "screens/tasks_list_screen.h"
#include "support/time_fixtures.h"

#include "database/store_queries.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "services/animation/entry_fades.h"
#include "services/editing/list_operations.h"
#include "services/editing/move_operations.h"
#include "services/editing/task_operations.h"
#include "support/queued_prompter.h"
#include "support/run_task.h"
#include "support/series_rows.h"
#include "support/store_fixture.h"
#include "support/test_host.h"
#include "widgets/appointment_calendar.h"
#include "widgets/card_actions.h"
#include "widgets/day_header.h"
#include "widgets/gap_marker.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/task_card.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "domain/local_time.h"
#include "operations/app_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Owns the view and everything it is built from (fades, list operations, prompter). Tests locate
// inner widgets by object name rather than through accessors, so a renamed child breaks the lookup
// silently with a null pointer.
class TaskListViewTest : public StoreFixture {
protected:
    void TearDown() override
    {
        // The view is constructed from db() and listOperations(), so it is destroyed before the
        // store fixture tears down the database beneath it.
        view.reset();
        StoreFixture::TearDown();
    }

    // Each call builds a new view and replaces any earlier one. The callbacks are wired before
    // setInputs, so reports produced by the first build are already recorded.
    void show(const std::optional<QString>& listId, const QString& filter = QStringLiteral("all"),
              QSize size = {500, 800})
    {
        view = std::make_unique<TaskListView>(db(), fades, listOperations());
        view->resize(size);
        // Pairs are appended in call order, so tests read back() for the latest state, for example
        // (true, 2) after a second card joins the selection.
        view->onSelectionChange = [this](bool mode, int count) { selectionReports.push_back({mode, count}); };
        // Only the kind's text is kept, so requests compare as plain (day, "task") or (day,
        // "appointment") pairs.
        view->onAddForDay = [this](const QDate& day, const ItemKind& type) {
            addRequests.push_back({day, type.text()});
        };
        // The inputs are given before the window is shown; rows arrive later, so callers wait with
        // waitForEntries instead of reading rows() straight away.
        view->setInputs(listId, filter);
        view->show();
        // A fatal assertion inside this helper only returns from show(); the calling test
        // continues, and its next waits then fail on their timeouts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // runTask blocks until the insert finishes and yields the new list's id.
    QString makeList(const QString& title, const QString& type)
    {
        return runTask(db().insertTaskList(newList(title, type)));
    }
    // Unless a sort order is passed, items share the default one; the memo tests pass 0, 1 and 2
    // to fix the order explicitly. A deadline is stored in UTC whatever zone the caller built it
    // in.
    QString makeItem(const QString& list, const QString& title, const QString& type,
                     std::optional<QDateTime> deadline = std::nullopt, qint64 sortOrder = 1000000000)
    {
        TasksCompanion t = newTask(list, title);
        t.type = type;
        if (deadline)
            t.deadlineUtc = deadline->toUTC();
        t.sortOrder = sortOrder;
        return runTask(db().insertTask(t));
    }

    // Label that carries the whole-screen states, such as no list selected or a removed list.
    QLabel* message() const { return view->findChild<QLabel*>(QStringLiteral("listMessage")); }
    // A missing child and a hidden child both give false, so tests can ask about widgets the
    // current state never creates.
    bool showing(const char* name) const
    {
        QWidget* w = view->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    }
    // Both conditions must hold at once: entryCount counts entries only, not header or gap rows,
    // and the list widget must be visible. In the calendar test, for example, rows holds a "No
    // date" header plus one entry while entryCount is 1.
    bool waitForEntries(int count) const
    {
        return QTest::qWaitFor([&] { return view->rows().entryCount == count && showing("taskList"); }, 5000);
    }
    // Walks the layout rows in order and keeps only the labels of DayHeader rows; entries and gap
    // markers are skipped.
    QList<QString> headerLabels() const
    {
        QList<QString> labels;
        for (const TodoLayoutEntry& row : view->rows().rows) {
            if (const auto* header = std::get_if<DayHeader>(&row))
                labels << header->label;
        }
        return labels;
    }
    // Resolves an entry id to its layout index and then to the widget the virtual list currently
    // holds for that index. That widget can be absent, which gives nullptr; the card wrapper is
    // either the row widget itself or nested inside it.
    TaskCardWrapper* cardOf(const QString& entryId) const
    {
        const int index = view->rows().indexOfEntry(entryId);
        QWidget* widget = view->list()->widgetFor(index);
        if (!widget)
            return nullptr;
        if (auto* card = qobject_cast<TaskCardWrapper*>(widget))
            return card;
        return widget->findChild<TaskCardWrapper*>();
    }
    // Holds the button for the platform's press-and-hold interval plus a 100 ms margin. The tests
    // rely on this press to enter selection mode with that card selected.
    static void longPress(TaskCardWrapper* card)
    {
        QTest::mousePress(card->face(), Qt::LeftButton, {}, QPoint(150, 10));
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
        QTest::mouseRelease(card->face(), Qt::LeftButton, {}, QPoint(150, 10));
    }
    // Drags the first memo's handle down past the third, onto the blank room below the rows.
    void dragFirstBelowLast() const
    {
        QWidget* handle = view->list()->widgetFor(0)->findChild<QLabel*>(QStringLiteral("memoDragHandle"));
        ASSERT_NE(handle, nullptr);
        const QPoint start = handle->mapToGlobal(QPoint(4, 4));
        // The drop target is the vertical middle of row 3, just past the three memos. For example,
        // with a row top of 180 and a height of 60, dy is 210, which produces 21 moves of 10
        // pixels each.
        const int dy = view->list()->itemTop(3) + view->list()->itemHeight(3) / 2;
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
        for (int moved = 10; moved <= dy; moved += 10) {
            const QPoint global = start + QPoint(0, moved);
            // Each move carries Qt::LeftButton in its button state, so the handle receives a
            // sequence of drag motions rather than a single jump.
            QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                             {});
            QApplication::sendEvent(handle, &move);
        }
        // The release is placed at the final offset from the start, matching the last move, so the
        // drop lands where the drag ended.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(0, dy)));
    }
    // Outside selection mode a tap acts on the card; in selection mode it adds the card to the
    // selection or removes it.
    static void tap(TaskCardWrapper* card) { QTest::mouseClick(card->face(), Qt::LeftButton, {}, QPoint(150, 10)); }

    TestHost host;
    EntryFades fades;
    // Created lazily so that a test which replaces m_db before calling show(), as the
    // unreadable-items test does, gets operations bound to the store actually in use.
    std::unique_ptr<ListOperations> m_listOperations;
    ListOperations& listOperations()
    {
        if (!m_listOperations)
            m_listOperations = std::make_unique<ListOperations>(db());
        return *m_listOperations;
    }
    // Answers prompts with choices the test queued in advance and keeps what was asked, so the
    // move test can check the offered lists and the confirmation title.
    QueuedPrompter prompter;
    std::unique_ptr<TaskListView> view;
    // One (selection mode, selected count) pair per report from the view.
    std::vector<std::pair<bool, int>> selectionReports;
    // One (day, kind text) pair per add request, in the order the taps happened.
    std::vector<std::pair<QDate, QString>> addRequests;
};

// ---- states

TEST_F(TaskListViewTest, ShowsEveryStateText)
{
    // With no list id the message is already set when show() returns, so no wait is needed.
    show(std::nullopt);
    EXPECT_EQ(message()->text(), QStringLiteral("No list selected"));

    // An id that matches no list gives the same text as a list deleted while on screen.
    view->setInputs(QStringLiteral("no-such-list"), QStringLiteral("all"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return message()->isVisible() && message()->text() == "This list was removed."; }, 5000));

    const QString todo = makeList(QStringLiteral("Errands"), QStringLiteral("todo"));
    // An empty to-do list under the appointment filter still shows the empty-list text, not the
    // calendar.
    view->setInputs(todo, QStringLiteral("appointment"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("emptyListText"); }, 5000)) << "also under the filter appointment";
    EXPECT_EQ(
        view->findChild<QLabel*>(QStringLiteral("emptyListText"))->text(),
        QStringLiteral("This list is empty. Press the '+' button to add an entry, or the '=+'button to add multiple "
                       "entries at the same time."));
    // The drop-down offers three filters whose item data holds the filter strings; the current
    // item follows the filter passed to setInputs.
    auto* filter = view->findChild<QComboBox*>(QStringLiteral("filterDropDown"));
    EXPECT_TRUE(filter->isVisible());
    ASSERT_EQ(filter->count(), 3);
    EXPECT_EQ(filter->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(filter->itemText(1), QStringLiteral("Tasks"));
    EXPECT_EQ(filter->itemText(2), QStringLiteral("Appointments"));
    EXPECT_EQ(filter->currentData().toString(), QStringLiteral("appointment"));

    // Deleted while shown, here or on another device.
    runTask(db().deleteTaskList(todo));
    // No further call is made on the view; the message appears only because the view notices the
    // deletion in the store.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return message()->isVisible() && message()->text() == "This list was removed."; }, 5000));
}

// One way to break the store: damage runs after seeding, expectedCause must appear in the error
// label, and repair undoes the damage. PrintTo prints only the name, so gtest output stays short.
struct UnreadableItems {
    const char* name;
    std::vector<const char*> damage;
    const char* expectedCause;
    std::vector<const char*> repair;
    friend void PrintTo(const UnreadableItems& items, std::ostream* os) { *os << items.name; }
};

class TaskListViewUnreadableItems : public TaskListViewTest, public ::testing::WithParamInterface<UnreadableItems> {};

TEST_P(TaskListViewUnreadableItems, ShowTheFailureInTheBodyAndRecoverOnceTheyCanBeRead)
{
    // A dedicated connection with a 50 ms watch retry lets the view pick up the repair within the
    // 5 s waits. It replaces m_db before any view or list operations exist, so both are built on
    // this connection.
    DatabaseConnection connection = openAppConnection(supportFolder(), documentsFolder());
    connection.watchRetryInterval = std::chrono::milliseconds(50);
    m_db = std::make_unique<AppDatabase>(std::move(connection));
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    makeItem(bucket, QStringLiteral("Visit Rome"), QStringLiteral("bucket"));
    // The damage goes straight through core() after the list and item are stored, so the list can
    // still be read while its items cannot.
    for (const char* statement : GetParam().damage)
        db().core().execute(statement);

    show(bucket);
    auto* error = view->findChild<QLabel*>(QStringLiteral("listBodyError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 5000)) << "not an endless progress bar";
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Error: "))) << qPrintable(error->text());
    EXPECT_TRUE(error->text().contains(QString::fromLatin1(GetParam().expectedCause))) << qPrintable(error->text());
    // Only the item query fails, so the header built from the list row stays visible next to the
    // body error.
    EXPECT_TRUE(showing("listHeader")) << "the list itself was read";
    EXPECT_FALSE(showing("listBodyProgress"));

    // Nothing is written meanwhile: the view comes back by itself.
    for (const char* statement : GetParam().repair)
        db().core().execute(statement);
    // The repair is not a write through the app; the view recovers through its retry on the
    // shorter interval set above.
    ASSERT_TRUE(waitForEntries(1));
    EXPECT_FALSE(error->isVisible());
}

// The lambda turns each case's name into the test name suffix, for example
// States/TaskListViewUnreadableItems/...MissingTasksTable.
INSTANTIATE_TEST_SUITE_P(
    States, TaskListViewUnreadableItems,
    ::testing::Values(UnreadableItems{"MissingTasksTable",
                                      {"ALTER TABLE tasks RENAME TO tasks_gone"},
                                      "no such table: tasks",
                                      {"ALTER TABLE tasks_gone RENAME TO tasks"}},
                      UnreadableItems{"MissingSeriesTable",
                                      {"ALTER TABLE repeat_seriess RENAME TO series_gone"},
                                      "no such table: repeat_seriess",
                                      {"ALTER TABLE series_gone RENAME TO repeat_seriess"}},
                      // A copy of the table without its constraints, holding a row no version of the app writes.
                      UnreadableItems{
                          "GarbageInASeriesRow",
                          {"ALTER TABLE repeat_seriess RENAME TO series_old",
                           "CREATE TABLE repeat_seriess AS SELECT * FROM series_old",
                           "INSERT INTO repeat_seriess (modified_at_utc, deleted, dirty, id) VALUES (0, 0, 0, 'bad')"},
                          "NULL where a value is required",
                          {"DELETE FROM repeat_seriess WHERE id = 'bad'"}}),
    [](const ::testing::TestParamInfo<UnreadableItems>& info) { return std::string(info.param.name); });

TEST_F(TaskListViewTest, ABucketListKeepsItsFlatLayoutWhateverTheFilter)
{
    // A bucket list ignores the appointment filter: it keeps the flat layout, hides the drop-down,
    // and its cards keep a real height.
    const QString bucket = makeList(QStringLiteral("Someday"), QStringLiteral("bucket"));
    makeItem(bucket, QStringLiteral("Sail"), QStringLiteral("bucket"));
    makeItem(bucket, QStringLiteral("Climb"), QStringLiteral("bucket"));
    show(bucket, QStringLiteral("appointment"));
    ASSERT_TRUE(waitForEntries(2));
    EXPECT_EQ(view->rows().layout, ListLayout::Flat);
    EXPECT_FALSE(view->findChild<QComboBox*>(QStringLiteral("filterDropDown"))->isVisible());
    // A positive height shows the card is not collapsed the way filtered-out entries are in
    // day-grouped lists.
    TaskCardWrapper* card = cardOf(view->rows().entryAt(0)->id);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_GT(card->height(), 0);
}

// ---- day grouping under the filter, and the add actions

TEST_F(TaskListViewTest, UnderTasksAnAppointmentDayKeepsItsHeaderWithNothingBelow)
{
    // The appointment lies two days ahead and the task four; the task filter hides the appointment
    // but keeps its row.
    const QDate today = todayLocal();
    const QString todo = makeList(QStringLiteral("Week"), QStringLiteral("todo"));
    const QString appointment = makeItem(todo, QStringLiteral("Dentist"), QStringLiteral("appointment"),
                                         localDateTime(today.addDays(2), QTime(10, 0)));
    makeItem(todo, QStringLiteral("Report"), QStringLiteral("task"), localDateTime(today.addDays(4), QTime(10, 0)));
    show(todo, QStringLiteral("task"));
    ASSERT_TRUE(waitForEntries(2));
    const int index = view->rows().indexOfEntry(appointment);
    // Index 0 is at least one header row, so a positive index means a row exists above the
    // appointment.
    ASSERT_GT(index, 0);
    EXPECT_TRUE(std::holds_alternative<DayHeader>(view->rows().rows[size_t(index - 1)]));
    // The filtered-out entry remains in the layout with zero height, which is why its day header
    // survives with nothing visible below it.
    EXPECT_EQ(view->list()->itemHeight(index), 0);

    // "+" on a header and a day's chip ask for a new all-day task on that day.
    auto* header = qobject_cast<DayHeaderRow*>(view->list()->widgetFor(index - 1));
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->addButton()->isVisible());
    QTest::mouseClick(header->addButton(), Qt::LeftButton);
    // The gap marker stands for the empty days before the appointment, today and tomorrow, so it
    // is searched among the rows above it.
    GapMarkerRow* gap = nullptr;
    for (int i = 0; i < index && !gap; ++i)
        gap = qobject_cast<GapMarkerRow*>(view->list()->widgetFor(i));
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->marker().days.size(), 2) << "today and tomorrow";
    const QList<QRect> chips = GapMarkerRow::chipRects(gap->marker(), gap->width());
    // chips[1] is the second day, tomorrow; that tap produces the second request. The header tap
    // came first, which makes the request order header day, then tomorrow.
    QTest::mouseClick(gap, Qt::LeftButton, {}, chips[1].center());
    ASSERT_EQ(addRequests.size(), 2u);
    EXPECT_EQ(addRequests[0], std::make_pair(today.addDays(2), QStringLiteral("task")));
    EXPECT_EQ(addRequests[1], std::make_pair(today.addDays(1), QStringLiteral("task")));
}

// ---- the 15-second rebuild follows the clock

TEST_F(TaskListViewTest, TzTheRepaintMovesEntriesUnderTheNextDaysHeaderAtMidnight)
{
    // Three days ahead of the real date, the clock is set 10 seconds before midnight. "Late" at
    // 23:59:55 then falls under today and "Morning" under tomorrow.
    const QDate day = todayLocal().addDays(3);
    ClockGuard clock(localDateTime(day, QTime(23, 59, 50)));
    const QString todo = makeList(QStringLiteral("Night"), QStringLiteral("todo"));
    const QString late =
        makeItem(todo, QStringLiteral("Late"), QStringLiteral("task"), localDateTime(day, QTime(23, 59, 55)));
    const QString morning =
        makeItem(todo, QStringLiteral("Morning"), QStringLiteral("task"), localDateTime(day.addDays(1), QTime(9, 0)));
    show(todo);
    ASSERT_TRUE(waitForEntries(2));
    ASSERT_EQ(headerLabels().size(), 2);
    EXPECT_TRUE(headerLabels()[0].startsWith(QStringLiteral("Today - ")));
    EXPECT_TRUE(headerLabels()[1].startsWith(QStringLiteral("Tomorrow - ")));
    // Index 0 is today's header, so "Late" directly follows it.
    ASSERT_EQ(view->rows().indexOfEntry(late), 1);

    // Nothing is written; only time passes.
    clock.set(localDateTime(day.addDays(1), QTime(0, 0, 10)));
    // The periodic rebuild normally runs every 15 seconds; a 20 ms interval lets the test see the
    // regrouping within its wait.
    view->findChild<QTimer*>(QStringLiteral("repaintTimer"))->setInterval(20);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return headerLabels().value(0).startsWith(QStringLiteral("Yesterday - ")); }, 5000));
    EXPECT_TRUE(headerLabels()[1].startsWith(QStringLiteral("Today - ")));
    const int morningIndex = view->rows().indexOfEntry(morning);
    const auto* todayHeader = std::get_if<DayHeader>(&view->rows().rows[size_t(morningIndex - 1)]);
    ASSERT_NE(todayHeader, nullptr);
    EXPECT_TRUE(todayHeader->isToday()) << "the morning's entry now stands under today's red header";
}

TEST_F(TaskListViewTest, TzASeriesShowsItsEntriesAndRuleAnewAfterAnEditAndOnceItsNextComesDue)
{
    // The daily series is anchored two days earlier at 09:00 and the clock reads 08:00. The two
    // past days therefore show, and today's 09:00 is the next one, giving 3 entries.
    const QDate day = todayLocal().addDays(3);
    ClockGuard clock(localDateTime(day, QTime(8, 0)));
    const QString todo = makeList(QStringLiteral("Work"), QStringLiteral("todo"));
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = localDateTime(day.addDays(-2), QTime(9, 0));
    SeriesTemplate standup;
    standup.listId = todo;
    standup.type = QStringLiteral("task");
    standup.title = QStringLiteral("Standup");
    insertSeries(core(), storedSeries(QStringLiteral("standup"), rule.toJson(), standup.encode(), QStringLiteral("[]"),
                                      false, Clock::nowUtc()));
    // Collects the rule text of every series occurrence card, or "no card" when a row has no
    // realized widget, so a missing card shows in the comparison.
    const auto ruleTexts = [&] {
        QStringList texts;
        for (const TodoLayoutEntry& row : view->rows().rows) {
            if (const auto* entry = std::get_if<Occurrence>(&row); entry && entry->seriesId())
                texts << (cardOf(entry->id) ? cardOf(entry->id)->binding().ruleText : QStringLiteral("no card"));
        }
        return texts;
    };
    show(todo);
    ASSERT_TRUE(waitForEntries(3)) << "two past days and today's, the next";
    EXPECT_EQ(ruleTexts(), QStringList(3, QStringLiteral("Every day at 09:00")));

    // Moving the anchor to yesterday at 10:30 leaves yesterday's and today's occurrences, 2 in
    // all, with the new time in the rule text.
    RepeatSeries row = *core().selectFirst<RepeatSeries>("id = ?", {QStringLiteral("standup")});
    rule.anchorLocal = localDateTime(day.addDays(-1), QTime(10, 30));
    row.repeatRule = rule.toJson();
    // The series row is rewritten directly in the store; the view sees the change without being
    // told.
    updateRepeatSeries(core(), row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rows().entryCount == 2; }, 5000));
    EXPECT_EQ(ruleTexts(), QStringList(2, QStringLiteral("Every day at 10:30")));

    // Today's has come due: tomorrow's is the next, shown at the next write.
    clock.set(localDateTime(day, QTime(11, 0)));
    // At 11:00 today's 10:30 has passed, so tomorrow's becomes the next. Adding "Post" is the
    // write that prompts the rebuild: 2 earlier entries, plus tomorrow's, plus Post, make 4.
    makeItem(todo, QStringLiteral("Post"), QStringLiteral("task"), localDateTime(day.addDays(2), QTime(9, 0)));
    ASSERT_TRUE(waitForEntries(2 + 1 + 1));
}

TEST_F(TaskListViewTest, AShowRebuildsOnlyWhenARebuildFellDueWhileHidden)
{
    const QString todo = makeList(QStringLiteral("Errands"), QStringLiteral("todo"));
    const QString post = makeItem(todo, QStringLiteral("Post"), QStringLiteral("task"), Clock::nowUtc().addDays(1));
    view = std::make_unique<TaskListView>(db(), fades, listOperations());
    view->resize(500, 800);
    // Without a list there is nothing to load, so the view does not report waiting.
    EXPECT_FALSE(view->isWaiting()) << "nothing to wait for without a list";
    view->setInputs(todo, QStringLiteral("all"));
    // Setting a list starts a load at once, even though the view has never been shown.
    EXPECT_TRUE(view->isWaiting());
    // Built before it is ever shown, as at start-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isWaiting(); }, 5000));
    EXPECT_GE(view->rows().indexOfEntry(post), 0);

    // The spy starts only after the hidden build, so any count it records comes from showing or
    // from the timer.
    QSignalSpy rebuilds(view.get(), &TaskListView::rebuilt);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(50);
    EXPECT_EQ(rebuilds.count(), 0) << "the rows built a moment ago are shown as they are";

    view->hide();
    view->findChild<QTimer*>(QStringLiteral("repaintTimer"))->setInterval(20);
    // 60 ms covers about three 20 ms timer intervals, during which the hidden view must not
    // rebuild.
    QTest::qWait(60);
    EXPECT_EQ(rebuilds.count(), 0) << "no rebuild while hidden";
    view->show();
    // The rebuild that fell due while hidden runs when the view is shown again, not at the next
    // tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilds.count() > 0; }, 5000)) << "what the clock did shows at once";
}

// ---- keeping the place when the filter changes

TEST_F(TaskListViewTest, TzAChangeOfFilterKeepsTheDayInTheListAndInTheCalendar)
{
    const QDate today = todayLocal();
    const QString todo = makeList(QStringLiteral("Month"), QStringLiteral("todo"));
    // Thirty days with three items each: the middle one (k == 1, at 11:00) is an appointment, the
    // others are tasks at 10:00 and 12:00, giving 90 entries.
    for (int d = 0; d < 30; ++d) {
        for (int k = 0; k < 3; ++k)
            makeItem(todo, QStringLiteral("Item %1-%2").arg(d).arg(k), k == 1 ? "appointment" : "task",
                     localDateTime(today.addDays(d), QTime(10 + k, 0)));
    }
    show(todo);
    ASSERT_TRUE(waitForEntries(90));
    // Returns the day only when the first visible row is a dated header; an entry, a gap or the
    // "No date" header yields nullopt.
    const auto topDay = [&]() -> std::optional<QDate> {
        const auto* top = std::get_if<DayHeader>(&view->rows().rows[size_t(view->visibleRange().first)]);
        return top && top->day ? std::optional<QDate>(localDateOf(*top->day)) : std::nullopt;
    };
    const std::optional<int> headerIndex = indexOfDay(view->rows().rows, localMidnight(today.addDays(20)));
    ASSERT_TRUE(headerIndex);
    // Scrolling puts day 20's header at the top, the place every later filter change has to keep.
    view->jumpToIndex(*headerIndex);
    ASSERT_EQ(view->visibleRange().first, *headerIndex);

    view->setInputs(todo, QStringLiteral("task"));
    // Under the task filter the rows are rebuilt with fewer entries, yet day 20's header returns
    // to the top.
    ASSERT_TRUE(QTest::qWaitFor([&] { return topDay() == today.addDays(20); }, 5000));

    // Into the calendar: that day is selected and the calendar scrolled to its week.
    view->setInputs(todo, QStringLiteral("appointment"));
    // The calendar day is carried over from the list's top day without waiting for a rebuild.
    EXPECT_EQ(view->calendarDay(), today.addDays(20));
    AppointmentCalendar* calendar = view->calendar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible() && !calendar->rows().empty(); }, 5000));
    const std::vector<CalendarRow>& rows = calendar->rows();
    // The expected scroll value is capped at the maximum, because weeks near the end cannot be
    // scrolled to the very top.
    const int weekOffset = calendarOffsetOfRow(rows, *calendarRowOfDay(rows, today.addDays(20)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return calendar->verticalScrollBar()->value()
                   == std::min(weekOffset, calendar->verticalScrollBar()->maximum());
        },
        5000));
    ASSERT_GT(calendar->verticalScrollBar()->value(), 0);

    // Another day picked in the calendar: the day-grouped list opens at it.
    calendar->onSelectDay(today.addDays(25));
    view->setInputs(todo, QStringLiteral("all"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topDay() == today.addDays(25); }, 5000));

    // With today picked, it opens at its top.
    view->setInputs(todo, QStringLiteral("appointment"));
    EXPECT_EQ(view->calendarDay(), today.addDays(25));
    // With today chosen the list opens at row 0 with the scroll bar at 0, rather than at today's
    // header.
    calendar->onSelectDay(today);
    view->setInputs(todo, QStringLiteral("all"));
    ASSERT_TRUE(waitForEntries(90));
    EXPECT_EQ(view->visibleRange().first, 0);
    EXPECT_EQ(view->list()->verticalScrollBar()->value(), 0);
}

// ---- the appointment calendar

TEST_F(TaskListViewTest, TheCalendarShowsTheSelectedDaysAppointmentsAndAddsOnADay)
{
    const QDate today = todayLocal();
    const QDate day = today.addDays(2);
    const QString todo = makeList(QStringLiteral("Week"), QStringLiteral("todo"));
    const QString lunch =
        makeItem(todo, QStringLiteral("Lunch"), QStringLiteral("appointment"), localDateTime(day, QTime(12, 0)));
    const QString dentist =
        makeItem(todo, QStringLiteral("Dentist"), QStringLiteral("appointment"), localDateTime(day, QTime(9, 0)));
    // An appointment without a deadline belongs to the undated group, which shows under the
    // calendar whatever day is selected.
    const QString undated = makeItem(todo, QStringLiteral("Someday"), QStringLiteral("appointment"));
    // The task due tonight is filtered out, so today shows the nothing-today text.
    makeItem(todo, QStringLiteral("Report"), QStringLiteral("task"), localDateTime(today, QTime(23, 0)));
    show(todo, QStringLiteral("appointment"));
    AppointmentCalendar* calendar = view->calendar();
    ASSERT_TRUE(waitForEntries(1));
    ASSERT_TRUE(calendar->isVisible());

    // Today: nothing on it, then the undated group, whatever the day.
    auto* dayHeader = view->findChild<DayHeaderRow*>(QStringLiteral("calendarDayHeader"));
    ASSERT_NE(dayHeader, nullptr);
    EXPECT_TRUE(dayHeader->header().label.startsWith(QStringLiteral("Today - ")));
    EXPECT_TRUE(showing("calendarNothingText"));
    // Two rows: the "No date" header and the undated appointment.
    ASSERT_EQ(view->rows().rows.size(), 2u);
    EXPECT_EQ(std::get<DayHeader>(view->rows().rows[0]).label, QStringLiteral("No date"));
    EXPECT_EQ(view->rows().entryAt(1)->id, undated);

    // The calendar takes 55 parts of the height, the day list 45.
    QWidget* dayList = view->findChild<QWidget*>(QStringLiteral("listBodyArea"));
    ASSERT_NE(dayList, nullptr);
    const int shared = calendar->height() + dayList->height();
    // The 1 px tolerance covers rounding; for example, 700 px shared gives the calendar 385.
    EXPECT_NEAR(calendar->height(), shared * 55 / 100, 1);

    // Opened at today's week.
    const std::vector<CalendarRow>& rows = calendar->rows();
    const int todaysWeek = calendarOffsetOfRow(rows, *calendarRowOfDay(rows, today));
    QScrollBar* scroll = calendar->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->value() == std::min(todaysWeek, scroll->maximum()); }, 5000));

    // A tap on the day selects it: its appointments, earliest first, each under its own deadline.
    const QRect cell = calendar->dayCellRect(day);
    ASSERT_TRUE(calendar->viewport()->rect().contains(cell.center()));
    // The click lands inside the cell, near its top-left corner.
    QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(10, 30));
    EXPECT_EQ(view->calendarDay(), day);
    // The selected day's two appointments plus the undated one make 3 entries, with 09:00 sorted
    // before 12:00.
    ASSERT_TRUE(waitForEntries(3));
    EXPECT_EQ(view->rows().entryAt(0)->id, dentist);
    EXPECT_EQ(view->rows().entryAt(1)->id, lunch);
    EXPECT_FALSE(showing("calendarNothingText"));
    ASSERT_TRUE(dayHeader->header().day);
    EXPECT_EQ(localDateOf(*dayHeader->header().day), day);
    TaskCardWrapper* card = cardOf(lunch);
    ASSERT_NE(card, nullptr);
    // Each calendar entry is grouped under its own deadline, including the time, rather than under
    // midnight of the day.
    EXPECT_EQ(card->binding().headerDay, localDateTime(day, QTime(12, 0)));

    // The day header's "+" and a cell's add icon ask for an all-day appointment on their day.
    ASSERT_TRUE(dayHeader->addButton()->isVisible());
    QTest::mouseClick(dayHeader->addButton(), Qt::LeftButton);
    // The add icon lies inside today's cell; the request carries today, and the selection moves to
    // today as well.
    QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {},
                      AppointmentCalendar::addIconRect(calendar->dayCellRect(today)).center());
    ASSERT_EQ(addRequests.size(), 2u);
    EXPECT_EQ(addRequests[0], std::make_pair(day, QStringLiteral("appointment")));
    EXPECT_EQ(addRequests[1], std::make_pair(today, QStringLiteral("appointment")));
    EXPECT_EQ(view->calendarDay(), today) << "the add icon selects its day first";
}

// ---- memos

TEST_F(TaskListViewTest, DraggingAMemoWritesTheNewSortOrders)
{
    const QString memos = makeList(QStringLiteral("Notes"), QStringLiteral("memo"));
    const QString a = makeItem(memos, QStringLiteral("a"), QStringLiteral("memo"), std::nullopt, 0);
    const QString b = makeItem(memos, QStringLiteral("b"), QStringLiteral("memo"), std::nullopt, 1);
    const QString c = makeItem(memos, QStringLiteral("c"), QStringLiteral("memo"), std::nullopt, 2);
    show(memos);
    // Sort orders 0, 1 and 2 put a, b and c at rows 0, 1 and 2.
    ASSERT_TRUE(waitForEntries(3));

    dragFirstBelowLast();
    const auto order = [&](const QString& id) { return runTask(db().getTaskById(id))->sortOrder; };
    // Dropping a after c rewrites all three orders: b becomes 0, c becomes 1 and a becomes 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order(a) == 2; }, 5000));
    EXPECT_EQ(order(b), 0);
    EXPECT_EQ(order(c), 1);
    EXPECT_TRUE(runTask(db().getTaskById(a))->dirty);
    // The rows follow the stored order once the write has been read back, with a last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rows().entryAt(2) && view->rows().entryAt(2)->id == a; }, 5000));
}

TEST_F(TaskListViewTest, AMemoOrderThatCannotBeWrittenIsReportedAndTheStoredOrderShows)
{
    QWidget window;
    SnackBarHost snackBars(&window);
    // The snack bar host is installed for the test's lifetime; the Uninstall guard resets it on
    // every exit, including an early return from a failed assertion.
    AppKeys::install(nullptr, &snackBars);
    struct Uninstall {
        ~Uninstall() { AppKeys::install(nullptr, nullptr); }
    } uninstall;
    const QString memos = makeList(QStringLiteral("Notes"), QStringLiteral("memo"));
    const QString a = makeItem(memos, QStringLiteral("a"), QStringLiteral("memo"), std::nullopt, 0);
    makeItem(memos, QStringLiteral("b"), QStringLiteral("memo"), std::nullopt, 1);
    makeItem(memos, QStringLiteral("c"), QStringLiteral("memo"), std::nullopt, 2);
    show(memos);
    ASSERT_TRUE(waitForEntries(3));
    // A temporary trigger aborts every update to tasks on this connection, so the reorder write
    // fails.
    db().core().execute(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    dragFirstBelowLast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBars.isShowing(); }, 5000));
    EXPECT_TRUE(snackBars.currentText().startsWith(QStringLiteral("Could not save the new order: ")));
    // After the failure the list shows the stored order again, with a first and its sort order
    // still 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rows().entryAt(0) && view->rows().entryAt(0)->id == a; }, 5000));
    EXPECT_EQ(runTask(db().getTaskById(a))->sortOrder, 0);
}

// ---- what belongs to an entry survives the rebuilds

class PaneActions : public CardActions {
public:
    void complete(QWidget*, const Occurrence&) override {}
    void remove(QWidget*, const Occurrence&) override {}
    void realive(QWidget*, const Occurrence&) override {}
    void open(QWidget*, const Occurrence&) override {}
};

TEST_F(TaskListViewTest, AnOpenPaneAndASelectionSurviveTheRebuild)
{
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString a = makeItem(bucket, QStringLiteral("a"), QStringLiteral("bucket"));
    const QString b = makeItem(bucket, QStringLiteral("b"), QStringLiteral("bucket"));
    PaneActions actions;
    show(bucket);
    view->setCardActions(&actions);
    ASSERT_TRUE(waitForEntries(2));
    // Opens b's end pane before the rebuild so the test can check that it is reopened afterwards.
    cardOf(b)->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);

    // Rebuilt from scratch: every card is bound again, possibly to another widget.
    QSignalSpy rebuilt(view.get(), &TaskListView::rebuilt);
    view->refresh();
    ASSERT_TRUE(rebuilt.wait(5000));
    // The open pane is kept by entry id: b's pane is open again after the refresh, and a's stays
    // closed.
    EXPECT_EQ(cardOf(b)->swipeRow()->openPane(), SwipeRow::Pane::End);
    EXPECT_EQ(cardOf(a)->swipeRow()->openPane(), SwipeRow::Pane::None);

    // Opening another pane closes the first, also across a rebuild.
    cardOf(a)->swipeRow()->setOpenPane(SwipeRow::Pane::Start, false);
    view->refresh();
    ASSERT_TRUE(rebuilt.wait(5000));
    EXPECT_EQ(cardOf(b)->swipeRow()->openPane(), SwipeRow::Pane::None);
    EXPECT_EQ(cardOf(a)->swipeRow()->openPane(), SwipeRow::Pane::Start);

    longPress(cardOf(b));
    EXPECT_EQ(cardOf(a)->swipeRow()->openPane(), SwipeRow::Pane::None) << "selection mode closes the panes";
    view->refresh();
    ASSERT_TRUE(rebuilt.wait(5000));
    // The selection is also kept by entry id across the rebuild, so b stays selected and a does
    // not.
    EXPECT_TRUE(cardOf(b)->binding().selected);
    EXPECT_FALSE(cardOf(a)->binding().selected);
    EXPECT_EQ(view->selectedIds(), QSet<QString>{b});
}

TEST_F(TaskListViewTest, AnOpenPaneClosesOnEscapeAndOnAPressElsewhereAndKeepsItsCardInView)
{
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString a = makeItem(bucket, QStringLiteral("Pay rent"), QStringLiteral("bucket"));
    const QString b = makeItem(bucket, QStringLiteral("b"), QStringLiteral("bucket"));
    PaneActions actions;
    // A wide, short window leaves room beside the open pane and blank space below the two cards
    // for the outside click.
    show(bucket, QStringLiteral("all"), {1400, 600});
    view->setCardActions(&actions);
    ASSERT_TRUE(waitForEntries(2));

    SwipeRow* row = cardOf(a)->swipeRow();
    row->setOpenPane(SwipeRow::Pane::End, false);
    QWidget* face = cardOf(a)->face();
    EXPECT_EQ(face->visibleRegion(), QRegion(face->rect())) << "the card is drawn whole beside the pane";
    EXPECT_EQ(face->geometry().left(), 0) << "its icon and title stay where they were";
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(row->openPane(), SwipeRow::Pane::None);

    row->setOpenPane(SwipeRow::Pane::Start, false);
    // This point lies in the viewport below both cards, away from a's row.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, QPoint(700, 550));
    EXPECT_EQ(row->openPane(), SwipeRow::Pane::None) << "a click elsewhere";

    row->setOpenPane(SwipeRow::Pane::Start, false);
    // Opening a pane on b, with the default second argument, closes a's pane.
    cardOf(b)->swipeRow()->setOpenPane(SwipeRow::Pane::End);
    EXPECT_EQ(row->openPane(), SwipeRow::Pane::None) << "another card swiped";
}

// ---- the keyboard path

class OpenRecorder : public PaneActions {
public:
    // Records the id of each entry the view asks to open.
    void open(QWidget*, const Occurrence& entry) override { opened << entry.id; }
    QStringList opened;
};

TEST_F(TaskListViewTest, TabReachesTheCardsTheArrowsMoveAndEnterOpens)
{
    // Rent is due on the pinned day at 18:00 and Call two days later, so header and gap rows stand
    // between the two cards.
    ClockGuard clock(localDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    const QString todo = makeList(QStringLiteral("Home"), QStringLiteral("todo"));
    const QString rent = makeItem(todo, QStringLiteral("Pay rent"), QStringLiteral("task"),
                                  localDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    const QString call = makeItem(todo, QStringLiteral("Call Ann"), QStringLiteral("task"),
                                  localDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    OpenRecorder actions;
    show(todo);
    view->setCardActions(&actions);
    ASSERT_TRUE(waitForEntries(2));
    auto* filter = view->findChild<QComboBox*>(QStringLiteral("filterDropDown"));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Focus starts on the filter so that a single Tab leads into the list.
    filter->setFocus(Qt::TabFocusReason);

    QTest::keyClick(filter, Qt::Key_Tab);
    ASSERT_TRUE(view->list()->hasFocus()) << "Tab goes from the filter into the list";
    auto* ring = view->list()->viewport()->findChild<QWidget*>(QStringLiteral("listFocusRing"));
    ASSERT_NE(ring, nullptr);
    // The ring must be visible and match the card's geometry exactly; a ring around a header or a
    // gap row fails the check.
    const auto ringAround = [&](const QString& id) {
        return ring->isVisible()
               && ring->geometry() == view->list()->widgetFor(view->rows().indexOfEntry(id))->geometry();
    };
    EXPECT_TRUE(ringAround(rent)) << "on the first card, not on its day's header";

    QTest::keyClick(view->list(), Qt::Key_Down);
    EXPECT_TRUE(ringAround(call)) << "past the headers and markers between";
    // Return opens the entry under the ring through the card actions.
    QTest::keyClick(view->list(), Qt::Key_Return);
    EXPECT_EQ(actions.opened, QStringList{call});
}

// ---- multi-selection

TEST_F(TaskListViewTest, SelectingThenCompletingFadesBothCardsAndWritesOnce)
{
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString a = makeItem(bucket, QStringLiteral("a"), QStringLiteral("bucket"));
    const QString b = makeItem(bucket, QStringLiteral("b"), QStringLiteral("bucket"));
    const QString keep = makeItem(bucket, QStringLiteral("keep"), QStringLiteral("bucket"));
    show(bucket);
    ASSERT_TRUE(waitForEntries(3));

    // The long press enters selection mode with a selected; the tap on b then adds it.
    longPress(cardOf(a));
    ASSERT_TRUE(view->selectionMode());
    tap(cardOf(b));
    EXPECT_EQ(view->selectedIds(), (QSet<QString>{a, b}));
    ASSERT_GE(selectionReports.size(), 2u);
    EXPECT_EQ(selectionReports.back(), std::make_pair(true, 2));
    // Panes are disabled on every card while selection mode lasts, including unselected ones such
    // as keep.
    EXPECT_FALSE(cardOf(keep)->swipeRow()->isSwipeEnabled()) << "no panes in selection mode";

    view->completeMultiSelected();
    // Completion starts by fading both cards, and the store stays unchanged until the fades end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fades.isFading(a) && fades.isFading(b); }, 5000));
    EXPECT_FALSE(runTask(db().getTaskById(a))->dateTimeCompleted) << "the write waits for the fade";
    // Once the write lands, only keep remains; selection mode ends and reports (false, 0).
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rows().entryCount == 1; }, 5000));
    EXPECT_TRUE(runTask(db().getTaskById(a))->dateTimeCompleted);
    EXPECT_TRUE(runTask(db().getTaskById(b))->dateTimeCompleted);
    EXPECT_FALSE(runTask(db().getTaskById(keep))->dateTimeCompleted);
    EXPECT_FALSE(view->selectionMode());
    EXPECT_EQ(selectionReports.back(), std::make_pair(false, 0));
    EXPECT_FALSE(fades.isFading(a)) << "a finished fade is forgotten once its entry has left";
}

TEST_F(TaskListViewTest, ADeleteIsWrittenEvenWhenTheListIsSwitchedDuringTheFade)
{
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString other = makeList(QStringLiteral("Other"), QStringLiteral("memo"));
    const QString a = makeItem(bucket, QStringLiteral("a"), QStringLiteral("bucket"));
    show(bucket);
    ASSERT_TRUE(waitForEntries(1));
    longPress(cardOf(a));
    // The delete begins with a fade, just as completion does.
    view->deleteMultiSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fades.isFading(a); }, 5000));

    // The card leaves the screen mid-fade: another list is shown.
    view->setInputs(other, QStringLiteral("all"));
    EXPECT_FALSE(view->selectionMode()) << "another list clears the selection";
    // The delete still reaches the store after the view switched lists mid-fade; getTaskById then
    // finds nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runTask(db().getTaskById(a)).has_value(); }, 5000));
}

TEST_F(TaskListViewTest, AFailedMultiSelectionWriteIsReportedAndTheCardsComeBack)
{
    QWidget window;
    window.resize(500, 800);
    SnackBarHost snackBars(&window);
    AppKeys::install(nullptr, &snackBars);
    struct Uninstall {
        ~Uninstall() { AppKeys::install(nullptr, nullptr); }
    } uninstall;
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString a = makeItem(bucket, QStringLiteral("a"), QStringLiteral("bucket"));
    show(bucket);
    ASSERT_TRUE(waitForEntries(1));
    longPress(cardOf(a));
    // The write fails: a trigger refuses every change to the tasks table.
    db().core().execute(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The trigger was added after the long press, so only the completion write fails.
    view->completeMultiSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBars.isShowing(); }, 5000));
    EXPECT_TRUE(snackBars.currentIsError());
    EXPECT_TRUE(snackBars.currentText().startsWith(QStringLiteral("Could not complete the selected items: ")))
        << snackBars.currentText().toStdString();
    // After the failure the fade is dropped, the card shows again and selection mode ends.
    EXPECT_FALSE(fades.isFading(a)) << "the card shows again";
    EXPECT_FALSE(view->selectionMode());
}

TEST_F(TaskListViewTest, MovingTheSelectionFadesItsCardsThenMovesThemAndEndsTheSelection)
{
    const QString bucket = makeList(QStringLiteral("Goals"), QStringLiteral("bucket"));
    const QString notes = makeList(QStringLiteral("Notes"), QStringLiteral("memo"));
    const QString a = makeItem(bucket, QStringLiteral("a"), QStringLiteral("bucket"));
    const QString b = makeItem(bucket, QStringLiteral("b"), QStringLiteral("bucket"));
    const QString keep = makeItem(bucket, QStringLiteral("keep"), QStringLiteral("bucket"));
    // Operations are built on the fixture's fades and store so the move shares the view's fade
    // state.
    TaskOperations operations(db(), fades);
    // The picker offers the lists in the user's order: the memo list first.
    MoveOperations moves(db(), operations, fades, [notes] { return QStringList{notes}; });
    show(bucket);
    view->setMoveOperations(&moves);
    ASSERT_TRUE(waitForEntries(3));
    longPress(cardOf(a));
    tap(cardOf(b));
    prompter.queue(1); // the first list offered
    prompter.queue(1); // "Confirm": bucket items lose their importance in a memo list

    view->moveMultiSelected();
    // The move also fades both cards first, and the list id in the store is unchanged until the
    // fades end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fades.isFading(a) && fades.isFading(b); }, 5000));
    EXPECT_EQ(runTask(db().getTaskById(a))->listId, bucket) << "the write waits for the fade";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rows().entryCount == 1; }, 5000));

    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].buttons.front().label, QStringLiteral("Notes"));
    EXPECT_EQ(prompter.asked()[1].title, QStringLiteral("Some details will be lost"));
    // Both moved items now belong to the memo list and have become memos, while keep stays in the
    // bucket list.
    for (const QString& id : {a, b}) {
        EXPECT_EQ(runTask(db().getTaskById(id))->listId, notes);
        EXPECT_EQ(runTask(db().getTaskById(id))->type, QStringLiteral("memo"));
    }
    EXPECT_EQ(runTask(db().getTaskById(keep))->listId, bucket);
    EXPECT_FALSE(view->selectionMode());
}

} // namespace
