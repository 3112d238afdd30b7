/*
 * Tests the list selector panel and the side panel that holds it, over the AppState that
 * ListWidgetsFixture bootstraps with three lists and the first one selected. Each panel test
 * places a ListSelectPanel on the test page and waits with QTest::qWaitFor for the counts, which
 * are read asynchronously, to appear in each row's label as "(open/done)". It then changes the
 * store or clicks a row and waits for the labels, the selection or the stored settings to follow.
 * The parameterized cases rename a table through a second SQLite connection, so the counts cannot
 * be read, and check that labels fall back to bare titles until a later write lets them be read
 * again. The side-panel tests check that a stored width is clamped on load and written once at the
 * end of a divider drag, and that width and visibility survive SettingsManager::reset.
 */
#include "list_widgets_fixture.h"

#include "presentation/list_order.h"
#include "services/editing/list_operations.h"
#include "widgets/app_messages.h"
#include "widgets/list_labels.h"
#include "widgets/list_select_panel.h"

#include "database/store_queries.h"
#include "support/series_rows.h"
#include "support/window_thread_watch.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Builds one not-yet-completed bucket item for the given list id. The counts tests insert it by
// the thousand, so each insert adds exactly one to the first number of that list's label.
TasksCompanion bucketItem(const QString& listId)
{
    TasksCompanion task;
    task.title = QStringLiteral("Visit Rome");
    task.importance = 0;
    task.listId = listId;
    task.type = QStringLiteral("bucket");
    task.timeToComplete = 0;
    return task;
}

// Collects the labels in panel order, so a test can compare the whole panel at once or search the
// joined text for a count such as "(1/0)".
QStringList rowLabels(const ListSelectPanel& panel)
{
    QStringList labels;
    for (ListLabelRow* row : panel.rows())
        labels << row->labelText();
    return labels;
}

using ListSelectPanelTest = ListWidgetsFixture;

// The order names only two of the three lists: the third, then the first. The expected labels show
// those two first, in that order, and the list left out of the order after them.
TEST_F(ListSelectPanelTest, ShowsEveryListInTheUsersOrderWithItsCountsAndMarksTheSelectedOne)
{
    // Each first list holds its welcome item.
    runTask(state->setListOrder({state->lists()[2].id, state->lists()[0].id}));
    // The second argument decides whether the selected list is marked. With true, only the row
    // whose id matches state->selectedList() is selected; the panel built with false marks no row.
    auto* panel = place(new ListSelectPanel(state.get(), true));
    // The counts land after the rows exist, so the test waits for one "(1/0)", each list's welcome
    // item, before it compares every label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowLabels(*panel).join(',').contains("(1/0)"); }, 5000));
    EXPECT_EQ(rowLabels(*panel), (QStringList{"My to-do list (1/0)", "My memos (1/0)", "My bucket List (1/0)"}));
    const QString selectedId = state->selectedList()->id;
    for (ListLabelRow* row : panel->rows())
        EXPECT_EQ(row->isSelected(), row->list().id == selectedId) << row->labelText().toStdString();

    auto* plain = place(new ListSelectPanel(state.get(), false));
    for (ListLabelRow* row : plain->rows())
        EXPECT_FALSE(row->isSelected());
}

// The counts are held back while PostFrameCallbacks says the first frame is still awaited. Until
// then each label is the bare title, with no "(0/0)" that would pass for a real count. Clearing
// the flag and reporting a drawn frame lets the counts through.
TEST_F(ListSelectPanelTest, WhileTheFirstFrameIsAwaitedLabelsShowTheirTitlesAloneAndCountAfterIt)
{
    PostFrameCallbacks::setFirstFrameAwaited(true);
    auto* panel = place(new ListSelectPanel(state.get(), true));
    QStringList titles;
    for (ListLabelRow* row : panel->rows())
        titles << row->list().title;
    // The 50 ms pause gives a count read time to land. The equality that follows therefore shows
    // that no count was shown, rather than that none had arrived yet.
    QTest::qWait(50);
    EXPECT_EQ(rowLabels(*panel), titles) << "no counts, and no (0/0) that looks real";

    PostFrameCallbacks::setFirstFrameAwaited(false);
    PostFrameCallbacks::frameDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowLabels(*panel).join(',').contains("(1/0)"); }, 5000));
}

// Counts follow writes made straight to db(). Inserting an item takes the bucket list from (1/0)
// to (2/0). Completing that item moves it across to (1/1): one open item and one done.
TEST_F(ListSelectPanelTest, CountsChangeWhenAnItemIsAddedOrCompleted)
{
    auto* panel = place(new ListSelectPanel(state.get(), true));
    const TaskList list = state->lists()[1];
    // Rows are looked up by list id, and the null check ends the test before any dereference.
    ListLabelRow* row = panel->rowFor(list.id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->labelText() == "My bucket List (1/0)"; }, 5000));

    TasksCompanion task;
    task.title = QStringLiteral("Visit Rome");
    task.importance = 0;
    task.listId = list.id;
    task.type = QStringLiteral("bucket");
    task.timeToComplete = 0;
    const QString taskId = runTask(db().insertTask(task));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->labelText() == "My bucket List (2/0)"; }, 5000));

    runTask(db().completeMultiSelected({taskId}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->labelText() == "My bucket List (1/1)"; }, 5000));
}

TEST_F(ListSelectPanelTest, TheFirstCountsAreReadOffTheWindowsThreadAndShownWhenTheyArrive)
{
    // Items enough for the read to go to a thread of its own, in several steps.
    const TaskList list = state->lists()[1];
    // The 20000 inserts share one transaction to keep setup short. With the welcome item, the
    // expected count is 20001.
    db().core().transaction([&] {
        for (int i = 0; i < 20000; ++i)
            insertTask(db().core(), bucketItem(list.id));
    });
    // The watch is created before the panel so that it sees the panel's first read. The test then
    // requires at least one step, none of them on the window's thread and no stall. The 20-second
    // wait allows for the large read.
    WindowThreadWatch windowThread;
    auto* panel = place(new ListSelectPanel(state.get(), true));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->rowFor(list.id)->labelText() == "My bucket List (20001/0)"; }, 20000));
    EXPECT_GT(windowThread.steps(), 0) << "read on a thread of its own";
    EXPECT_FALSE(windowThread.ranOnTheWindowsThread());
    EXPECT_FALSE(windowThread.stalled());
}

// One parameter set of UnreadableCounts. Its name becomes the gtest case name through the lambda
// in the instantiation.
struct UnreadableCase {
    const char* name;
    const char* table; // taken away by another connection
    bool writeAnItem; // the write that makes the counts read again: an item, else a series
    int moreItems; // in the bucket list: as many as make the items read on a thread of their own
    // Text that must appear somewhere in the labels once the table is back and one more item has
    // been inserted.
    const char* countsAfter;
};

class UnreadableCounts : public ListWidgetsFixture, public ::testing::WithParamInterface<UnreadableCase> {
protected:
    // A statement of another connection to the file, as another process's.
    void elsewhere(const std::string& sql)
    {
        // Opens a second raw handle on the store's file. The exec runs in autocommit, so the
        // statement is committed before the handle closes. A failed open returns from this helper
        // through ASSERT_EQ without running the statement.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db().core().path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close_v2(other);
    }
};

TEST_P(UnreadableCounts, ShowNoCountsUntilTheyCanBeReadAgain)
{
    const UnreadableCase& c = GetParam();
    // moreItems extra bucket items. The 20000 case makes the count read go to a thread of its own.
    db().core().transaction([&] {
        for (int i = 0; i < c.moreItems; ++i)
            insertTask(db().core(), bucketItem(state->lists()[1].id));
    });
    auto* panel = place(new ListSelectPanel(state.get(), true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowLabels(*panel).join(',').contains("(1/0)"); }, 5000));
    QStringList titles;
    for (const TaskList& list : state->lists())
        titles << list.title;

    const std::string table = c.table;
    // After the rename, the app's own connection can no longer find the table, so the next count
    // read fails.
    elsewhere("ALTER TABLE " + table + " RENAME TO gone");
    // The write always avoids the renamed table so that it succeeds and makes the counts read
    // again. The Series case renames repeat_seriess and writes an item; both Items cases rename
    // tasks and write a series row.
    if (c.writeAnItem)
        runTask(db().insertTask(bucketItem(state->lists()[1].id)));
    else
        db().core().insert(storedSeries(QStringLiteral("s"), QStringLiteral("{}"), QString(), QStringLiteral("[]"),
                                        false, Clock::nowUtc()));
    // Every label must equal its bare title, so neither the stale counts nor zeros may stay on
    // screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowLabels(*panel) == titles; }, 5000))
        << "not the counts of before, nor (0/0): " << qPrintable(rowLabels(*panel).join(','));

    // Read again by the watch's own retry, or at the next write.
    elsewhere("ALTER TABLE gone RENAME TO " + table);
    // The bucket count after this insert is the welcome item plus moreItems plus any item written
    // above plus this one. Series gives 1+0+1+1 = 3, Items 1+0+0+1 = 2, and ItemsReadElsewhere
    // 1+20000+0+1 = 20002, matching countsAfter.
    runTask(db().insertTask(bucketItem(state->lists()[1].id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowLabels(*panel).join(',').contains(c.countsAfter); }, 10000))
        << qPrintable(rowLabels(*panel).join(','));
}

INSTANTIATE_TEST_SUITE_P(Tables, UnreadableCounts,
                         ::testing::Values(UnreadableCase{"Series", "repeat_seriess", true, 0, "(3/0)"},
                                           UnreadableCase{"Items", "tasks", false, 0, "(2/0)"},
                                           UnreadableCase{"ItemsReadElsewhere", "tasks", false, 20000, "(20002/0)"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) {
                             return std::string(info.param.name);
                         });

// A click on another list's row selects it in AppState, runs the onPicked callback once, stores
// its id as lastUsedListId and marks its row.
TEST_F(ListSelectPanelTest, PickingAListStoresItRunsOnPickedAndSelectsIt)
{
    int picked = 0;
    auto* panel = place(new ListSelectPanel(state.get(), true, [&] { ++picked; }));
    const TaskList target = state->lists()[2];
    QTest::mouseClick(panel->rowFor(target.id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->id == target.id; }, 5000));
    EXPECT_EQ(picked, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("lastUsedListId").toString() == target.id; }, 5000));
    EXPECT_TRUE(panel->rowFor(target.id)->isSelected());
}

// A click on the already-selected row still runs onPicked. AppState::changed never fires, however,
// and the selection stays where it was.
TEST_F(ListSelectPanelTest, PickingTheSelectedListChangesNothingButRunsOnPicked)
{
    int picked = 0;
    auto* panel = place(new ListSelectPanel(state.get(), true, [&] { ++picked; }));
    const TaskList selected = *state->selectedList();
    int notices = 0;
    QObject::connect(state.get(), &AppState::changed, [&] { ++notices; });
    QTest::mouseClick(panel->rowFor(selected.id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked == 1; }, 5000));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(state->selectedList()->id, selected.id);
}

// With no selected list the panel builds no rows and shows only the listSelectEmptyText hint.
TEST_F(ListSelectPanelTest, WithoutASelectedListShowsOnlyTheHint)
{
    state->unsetList();
    auto* panel = place(new ListSelectPanel(state.get(), true));
    EXPECT_TRUE(panel->rows().isEmpty());
    auto* hint = panel->findChild<QLabel*>("listSelectEmptyText");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("There are no lists. Add one using 'Manage lists' in the menu."));
}

// One title holds HTML-like markup and the other "%2". The expected labels keep both character for
// character, followed by the count.
TEST_F(ListSelectPanelTest, TitlesAreShownAsTyped)
{
    const TaskList first = state->lists()[0];
    const TaskList second = state->lists()[1];
    state->listOperations().renameList(first, QStringLiteral("<b>bold</b> & <i>co</i>"));
    state->listOperations().renameList(second, QStringLiteral("Budget %2 cut"));
    auto* panel = place(new ListSelectPanel(state.get(), true));
    // Only the second row's count is awaited. The first row is then checked by its literal title
    // followed by " (".
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rowFor(second.id)->labelText().endsWith("(1/0)"); }, 5000));
    EXPECT_TRUE(panel->rowFor(first.id)->labelText().startsWith("<b>bold</b> & <i>co</i> ("));
    EXPECT_EQ(panel->rowFor(second.id)->labelText(), QStringLiteral("Budget %2 cut (1/0)"));
}

// --- the side panel's stored width and visibility --------------------------------------------------

struct StoredWidthCase {
    // Names the case in the test output.
    const char* name;
    // The width written to the settings before the panel loads.
    double stored;
    // The width the panel must use. The cases show a range of 180 to 400: 500 becomes 400, 100
    // becomes 180, and 300 stays.
    int shown;
};

class StoredPanelWidth : public ListWidgetsFixture, public ::testing::WithParamInterface<StoredWidthCase> {};

// SettingsManager::reset forces the stored width to be read anew. The shown width is clamped, but
// the stored setting must still hold the unclamped value, since loading does not write it back.
TEST_P(StoredPanelWidth, IsClampedWhenLoadedAndNotRewritten)
{
    host.settings().setStored("listPanelWidth", GetParam().stored);
    SettingsManager::reset(); // read at the next start
    auto* panel = place(new ListSidePanel(state.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isLoaded(); }, 5000));
    EXPECT_EQ(panel->panelWidth(), GetParam().shown);
    EXPECT_EQ(storedSetting("listPanelWidth"), engine::Value(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPanelWidth,
                         ::testing::Values(StoredWidthCase{"TooWide", 500, 400}, StoredWidthCase{"TooNarrow", 100, 180},
                                           StoredWidthCase{"InRange", 300, 300}),
                         [](const ::testing::TestParamInfo<StoredWidthCase>& info) {
                             return std::string(info.param.name);
                         });

using ListSidePanelTest = ListWidgetsFixture;

// Sent directly (two presses in a row at one place would otherwise make a double click), with global
// positions as the pointer moves: the divider itself moves along while the panel resizes.
void dragDivider(QWidget* divider, int dx)
{
    // Presses at the divider's centre and then moves in four quarter steps. For dx = -300 the
    // moves go to -75, -150, -225 and -300, and the release comes at dx.
    const QPoint start(divider->width() / 2, divider->height() / 2);
    const QPoint globalStart = divider->mapToGlobal(start);
    const auto send = [&](QEvent::Type type, int offset, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint global = globalStart + QPoint(offset, 0);
        // Each local position is recomputed from a fixed global one, because the divider itself
        // moves as the panel resizes.
        QMouseEvent event(type, divider->mapFromGlobal(global), global, button, buttons, {});
        QApplication::sendEvent(divider, &event);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    // Several moves, as a real drag gives.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, dx * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, dx, Qt::LeftButton, Qt::NoButton);
}

// The default width is 240. A -300 drag would reach -60 but stops at 180, and only the release
// writes the setting. A +90 drag from 180 then gives 270, which a fresh panel reads back after the
// reset.
TEST_F(ListSidePanelTest, ADraggedWidthIsStoredAtTheEndAndSurvivesARestart)
{
    auto* panel = place(new ListSidePanel(state.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isLoaded(); }, 5000));
    EXPECT_EQ(panel->panelWidth(), 240);
    auto* divider = panel->findChild<QWidget*>("sidePanelDivider");
    ASSERT_NE(divider, nullptr);

    // Counting writes before the drag proves that the moves write nothing and that the release
    // writes exactly once.
    const int writesBefore = host.settings().writeCount();
    dragDivider(divider, -300);
    EXPECT_EQ(panel->panelWidth(), 180) << "stops at the narrowest width";
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("listPanelWidth") == engine::Value(180.0); }, 5000));
    EXPECT_EQ(host.settings().writeCount(), writesBefore + 1) << "stored once, at the end of the drag";

    dragDivider(divider, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("listPanelWidth") == engine::Value(270.0); }, 5000));

    // A new run reads what the last one stored.
    delete panel;
    SettingsManager::reset();
    auto* again = place(new ListSidePanel(state.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->isLoaded(); }, 5000));
    EXPECT_EQ(again->panelWidth(), 270);
}

// The hide button hides the panel and stores listPanelVisible as false. After a restart the panel
// starts hidden and offers the show button with its own tooltip.
TEST_F(ListSidePanelTest, HidingAndShowingIsStoredAndRestored)
{
    auto* panel = place(new ListSidePanel(state.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isLoaded(); }, 5000));
    auto* hide = panel->findChild<QToolButton*>("sidePanelHideButton");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->toolTip(), QStringLiteral("Hide lists"));
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(panel->isPanelVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("listPanelVisible") == engine::Value(false); }, 5000));

    delete panel;
    SettingsManager::reset();
    auto* again = place(new ListSidePanel(state.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->isLoaded(); }, 5000));
    EXPECT_FALSE(again->isPanelVisible());
    auto* show = again->findChild<QToolButton*>("sidePanelShowButton");
    EXPECT_EQ(show->toolTip(), QStringLiteral("Show lists"));
}

} // namespace
