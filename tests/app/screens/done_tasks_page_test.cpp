/*
 * Tests the page of completed items for one list, opened over the fixture's selected list. The
 * page loads the list's completed tasks, groups them under day headings newest first, and shows
 * each as a done task card. A tap or Enter opens the editor, and Re-alive sends an item back to
 * its list. Helpers add tasks with an optional completion time, read the page's row model as "#
 * heading" lines and titles, and find a visible card by task id. Other tests cover a series
 * member's rule text, a store that cannot be opened, and reaching and leaving the page from the
 * home app bar.
 */
#include "screens/done_tasks_page.h"

#include "app/widgets/list_widgets_fixture.h"
#include "database/store_queries.h"
#include "domain/local_time.h"
#include "operations/app_connection.h"
#include "presentation/editor_key.h"
#include "screens/home_page.h"
#include "support/store_fixture.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/task_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class DoneTasksPageTest : public ListWidgetsFixture {
protected:
    // Every test uses the fixture's selected list, so SetUp fails early when there is none.
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        ASSERT_TRUE(state->selectedList().has_value());
        list = *state->selectedList();
    }

    // Inserts a task into the given list and returns its id; a completion time, when given, is
    // stored in UTC, and nullopt leaves the task open.
    QString addItem(const QString& listId, const QString& title, std::optional<QDateTime> completed)
    {
        TasksCompanion task = newTask(listId, title);
        if (completed)
            task.dateTimeCompleted = completed->toUTC();
        return runTask(db().insertTask(task));
    }
    // A local time daysAgo days before today at the given hour; at(0, 12) is today at noon.
    QDateTime at(int daysAgo, int hour) const { return localDateTime(todayLocal().addDays(-daysAgo), QTime(hour, 0)); }

    // Keeps the page in donePage; open must come before the other helpers, which all read it.
    DoneTasksPage* open(AppState* on)
    {
        donePage = openDonePage(on, list, &editorKey);
        return donePage;
    }
    QString shownBody() const { return donePage->findChild<QStackedWidget*>()->currentWidget()->objectName(); }
    QString bodyText() const
    {
        // Assumes the current body is a label, which holds for the empty and error bodies.
        return static_cast<QLabel*>(donePage->findChild<QStackedWidget*>()->currentWidget())->text();
    }
    // Headings as "# text", items by title.
    QStringList shownRows() const
    {
        QStringList out;
        for (const DonePageRow& row : donePage->rows()) {
            // A row is either a day heading string or an Occurrence; headings get a "# " prefix so
            // they cannot be mistaken for titles.
            if (const auto* heading = std::get_if<QString>(&row))
                out << QStringLiteral("# ") + *heading;
            else
                out << std::get<Occurrence>(row).title();
        }
        return out;
    }
    bool waitForRows(const QStringList& rows) const
    {
        // Waits up to five seconds for the list body to be current and the rows to match, since
        // the page loads asynchronously.
        return QTest::qWaitFor([&] { return shownBody() == QStringLiteral("doneTaskList") && shownRows() == rows; },
                               5000);
    }
    TaskCardWrapper* cardOf(const QString& taskId) const
    {
        // Only a visible card counts, so a hidden card widget left over cannot be returned.
        for (TaskCardWrapper* card : donePage->findChildren<TaskCardWrapper*>()) {
            if (card->isVisible() && card->entryId() == taskId)
                return card;
        }
        return nullptr;
    }
    void realive(const QString& taskId)
    {
        TaskCardWrapper* card = cardOf(taskId);
        ASSERT_NE(card, nullptr);
        // The Re-alive button sits in the card's end pane, so that pane is opened first and the
        // button clicked only once it is visible.
        card->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);
        auto* button = card->findChild<QAbstractButton*>(QStringLiteral("cardRealive"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 3000));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TaskList list;
    EditorKey editorKey;
    DoneTasksPage* donePage = nullptr;
};

TEST_F(DoneTasksPageTest, ShowsOnlyTheListsCompletedItemsUnderTheirDaysAsDoneCards)
{
    // A completed item in another list must not show on this page, and neither must an open item
    // in this list.
    const TaskList other = state->lists().at(1);
    addItem(list.id, QStringLiteral("open"), std::nullopt);
    addItem(other.id, QStringLiteral("elsewhere"), at(0, 9));
    addItem(list.id, QStringLiteral("this morning"), at(0, 8));
    const QString noon = addItem(list.id, QStringLiteral("noon"), at(0, 12));
    addItem(list.id, QStringLiteral("before"), at(2, 10));

    open(state.get());
    EXPECT_EQ(donePage->appBar()->title(), QStringLiteral("Done: ") + list.title);
    // The expected heading comes from doneGroupHeading with the same date format, so the test does
    // not depend on its wording.
    const QString twoDaysAgo =
        doneGroupHeading(todayLocal().addDays(-2).toString(QStringLiteral("yyyy-MM-dd")), todayLocal());
    // Days run newest first and so do items within a day: noon comes before 08:00.
    ASSERT_TRUE(waitForRows({"# Today", "noon", "this morning", "# " + twoDaysAgo, "before"}))
        << shownRows().join(" | ").toStdString();

    TaskCardWrapper* card = cardOf(noon);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->binding().done);
    // A click on the card face, not on a button, should open the editor for that task.
    QTest::mouseClick(card->face(), Qt::LeftButton, {}, QPoint(150, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->editingTaskId() == noon; }, 5000)) << "a tap opens the editor";
}

TEST_F(DoneTasksPageTest, TheKeyboardMovesFromCardToCardAndEnterOpensOne)
{
    addItem(list.id, QStringLiteral("noon"), at(0, 12));
    const QString before = addItem(list.id, QStringLiteral("before"), at(2, 10));
    open(state.get());
    ASSERT_TRUE(waitForRows(
        {"# Today", "noon",
         "# " + doneGroupHeading(todayLocal().addDays(-2).toString(QStringLiteral("yyyy-MM-dd")), todayLocal()),
         "before"}));
    VirtualList* cards = donePage->findChild<VirtualList*>(QStringLiteral("doneTaskList"));
    // The list has keyboard focus only after the wait; key clicks sent earlier could be lost.
    cards->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards->hasFocus(); }, 3000));
    // From the first card, Down skips the next day's heading and lands on the second card.
    QTest::keyClick(cards, Qt::Key_Down);
    QTest::keyClick(cards, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->editingTaskId() == before; }, 5000))
        << "the second card, past the day's heading";
}

TEST_F(DoneTasksPageTest, ACompletedSeriesMemberShowsItsSeriesRule)
{
    RepeatSeriessCompanion series;
    // Daily with a deadline at 9 * 60 = 540 minutes local, so the card's rule text reads "Every
    // day at 09:00".
    series.repeatRule =
        QStringLiteral(R"({"frequency":"daily","duration":"forever","anchorLocal":"2025-06-04T09:00:00.000"})");
    series.timeZone = QStringLiteral("America/New_York");
    series.deadlineTODMinutesLocal = 9 * 60;
    series.templateJson = QStringLiteral("{}");
    const QString seriesId = runTask(db().insertSeries(series));
    TasksCompanion member = newTask(list.id, QStringLiteral("standup"));
    member.seriesId = seriesId;
    // The member was due yesterday at 09:00 and completed an hour later.
    member.deadlineUtc = at(1, 9).toUTC();
    member.dateTimeCompleted = at(1, 10).toUTC();
    const QString memberId = runTask(db().insertTask(member));

    open(state.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardOf(memberId) != nullptr; }, 5000));
    EXPECT_EQ(cardOf(memberId)->binding().ruleText, QStringLiteral("Every day at 09:00"));
}

TEST_F(DoneTasksPageTest, ReAliveTakesTheItemOffThePageAndBackIntoItsList)
{
    const QString today = addItem(list.id, QStringLiteral("today"), at(0, 9));
    const QString earlier = addItem(list.id, QStringLiteral("earlier"), at(3, 9));
    open(state.get());
    // Four rows: two day headings and two items, one completed today and one three days ago.
    ASSERT_TRUE(QTest::qWaitFor([&] { return donePage->rows().size() == 4; }, 5000));

    realive(earlier);
    // Re-aliving the only item of its day removes the day's heading too.
    ASSERT_TRUE(waitForRows({"# Today", "today"})) << "the emptied day loses its heading";
    const std::optional<Task> row = runTask(db().getTaskById(earlier));
    ASSERT_TRUE(row.has_value());
    // The stored row loses its completion time and stays in the same list.
    EXPECT_FALSE(row->dateTimeCompleted.has_value());
    EXPECT_EQ(row->listId, list.id);

    realive(today);
    // With no completed items left, the page shows its empty text instead of the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBody() == QStringLiteral("doneEmptyText"); }, 5000));
    EXPECT_EQ(bodyText(), QStringLiteral("No completed tasks"));
    EXPECT_TRUE(getCompletedTasksForList(db().core(), list.id).empty());
}

TEST_F(DoneTasksPageTest, AFailedQueryShowsItsErrorInsteadOfProgress)
{
    // A store whose folder is a file cannot be opened: every query fails.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // The store is opened at a path that is a plain file, so the AppState is built over a
    // connection whose queries fail.
    AppState broken(std::make_unique<AppDatabase>(openAppConnection(blocker.fileName(), QString())));

    open(&broken);
    // The progress body shows at once, before the failing load answers.
    EXPECT_EQ(shownBody(), QStringLiteral("doneProgress"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBody() == QStringLiteral("doneErrorText"); }, 5000));
    const QString prefix = QStringLiteral("Couldn't load the completed items: ");
    EXPECT_TRUE(bodyText().startsWith(prefix)) << bodyText().toStdString();
    // The text must go beyond the prefix, so the failure's own message is included.
    EXPECT_GT(bodyText().size(), prefix.size()) << "the cause is named";
    // The page was opened over the local AppState, so it is popped while that state still exists.
    navigator->pop();
}

TEST_F(DoneTasksPageTest, TheAppBarsDoneButtonOpensThePageAndBackReturnsHome)
{
    auto* home = new AppHomePage(state.get(), &editorKey);
    navigator->push(home);
    QToolButton* doneButton = nullptr;
    // The home page builds its app bar asynchronously, so the Done button is looked up again on
    // each poll.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            doneButton =
                home->appBar() ? home->appBar()->findChild<QToolButton*>(QStringLiteral("donePageButton")) : nullptr;
            return doneButton && doneButton->isVisible();
        },
        5000));
    EXPECT_TRUE(doneButton->isEnabled());
    QTest::mouseClick(doneButton, Qt::LeftButton);
    donePage = qobject_cast<DoneTasksPage*>(navigator->currentPage());
    ASSERT_NE(donePage, nullptr);
    // The Done button opens the page for the selected list.
    EXPECT_EQ(donePage->list().id, list.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBody() == QStringLiteral("doneEmptyText"); }, 5000));

    // The back button pops back to the home page.
    QTest::mouseClick(donePage->findChild<QToolButton*>(QStringLiteral("doneBackButton")), Qt::LeftButton);
    EXPECT_EQ(navigator->currentPage(), home);

    // Escape leaves it too, wherever the keyboard is on the page.
    QTest::mouseClick(doneButton, Qt::LeftButton);
    donePage = qobject_cast<DoneTasksPage*>(navigator->currentPage());
    ASSERT_NE(donePage, nullptr);
    // Escape goes to the focused widget, so the page must own the keyboard before the key is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == donePage || donePage->isAncestorOf(focused));
        },
        5000))
        << "the page has the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator->currentPage(), home);
}

} // namespace
