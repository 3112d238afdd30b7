/*
 * Tests the manage-lists section of the main menu drawer: reordering by drag, deleting after a
 * question, renaming, adding through NewListDialog, reporting store failures and keyboard focus
 * order. ManageListsTest places a MainMenuDrawer with the section expanded, and its delete
 * questions are answered in advance through the queue calls on prompter. ManageListsInDrawerTest
 * instead puts the menu in an overlay Drawer that the navigator tracks, and opens it fully. Most
 * tests trigger a row's named QAction or click a dialog button, then wait for AppState, the store
 * or the host's stored settings to show the outcome. The failure tests add an SQLite trigger that
 * aborts writes to task_lists and check the error snack bar that follows.
 */
#include "app_style_in_use.h"
#include "list_widgets_fixture.h"

#include "presentation/list_order.h"
#include "screens/main_menu.h"
#include "services/editing/list_operations.h"
#include "support/queued_prompter.h"
#include "widgets/dialog_prompter.h"
#include "widgets/kit/drawer.h"
#include "widgets/list_labels.h"
#include "widgets/list_select_panel.h"
#include "widgets/manage_lists.h"
#include "widgets/manage_lists_new_list_dialog.h"
#include "widgets/rename_list_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The fixture expands the section up front so that its rows exist, and waits for the window to be
// exposed so that clicks and drags reach real geometry.
class ManageListsTest : public ListWidgetsFixture {
protected:
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        menu = place(new MainMenuDrawer(state.get()));
        menu->setManageListsExpanded(true);
        section = menu->manageLists();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Maps a visual index to its row. A widget that is not a ListLabelRow gives null.
    ListLabelRow* row(int index) const { return qobject_cast<ListLabelRow*>(section->rowList()->widgetFor(index)); }

    // Finds a row's action by object name, so tests can trigger delete or rename without opening
    // the row's menu.
    QAction* rowAction(int index, const char* name) const
    {
        return row(index)->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Presses row `from`'s handle, moves the pointer by dy in small steps, releases.
    void dragRow(int from, int dy)
    {
        // Presses at (4, 4) inside the handle, then moves in 8 px steps toward dy while the step
        // does not pass it, and releases at dy. For dy = 6 the first step of 8 is already past, so
        // only the press and the release are sent.
        QWidget* handle = row(from)->findChild<QWidget*>("manageListDragHandle");
        ASSERT_NE(handle, nullptr);
        const QPoint start = handle->mapToGlobal(QPoint(4, 4));
        const auto send = [&](QEvent::Type type, int offset, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPoint global = start + QPoint(0, offset);
            QMouseEvent event(type, handle->mapFromGlobal(global), global, button, buttons, {});
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
        const int step = dy > 0 ? 8 : -8;
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step)
            send(QEvent::MouseMove, moved, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, dy, Qt::LeftButton, Qt::NoButton);
    }

    // Set in SetUp and owned by the page once placed.
    MainMenuDrawer* menu = nullptr;
    ManageListsSection* section = nullptr;
    // Holds the queued answers for the delete questions. queue(1) confirms, and queue(0) or
    // queueDismissal deletes nothing.
    QueuedPrompter prompter;
};

// A drawer built fresh starts collapsed with all its page entries enabled. Expanding it sizes the
// row list to exactly three rows, so nothing scrolls.
TEST_F(ManageListsTest, TheMenuStartsCollapsedWithEveryPageEntryEnabled)
{
    auto* fresh = place(new MainMenuDrawer(state.get()));
    EXPECT_FALSE(fresh->isManageListsExpanded());
    EXPECT_EQ(fresh->findChild<QLabel*>("mainMenuHeader")->text(), QStringLiteral("Menu"));
    EXPECT_TRUE(fresh->findChild<QPushButton*>("menuHelpEntry")->isEnabled());
    for (const char* name : {"menuSettingsEntry", "menuAccountEntry"})
        EXPECT_TRUE(fresh->findChild<QPushButton*>(name)->isEnabled()) << name;
    QTest::mouseClick(fresh->manageListsToggle(), Qt::LeftButton);
    EXPECT_TRUE(fresh->isManageListsExpanded());
    EXPECT_EQ(fresh->manageLists()->rowList()->height(), 3 * ListLabelRow::kHeight) << "the rows do not scroll";
}

// Dropping row 0 two row heights plus 10 px lower puts it after the other two, so [a, b, c]
// becomes [b, c, a]. The test checks that AppState, the stored listOrder, the menu rows and a
// separate ListSelectPanel all agree.
TEST_F(ManageListsTest, DraggingTheFirstOfThreeListsToTheEndStoresTheNewOrderEverywhere)
{
    auto* selector = place(new ListSelectPanel(state.get(), true));
    const QStringList before = listIds();
    ASSERT_EQ(before.size(), 3);
    dragRow(0, 2 * ListLabelRow::kHeight + 10);

    const QStringList expected{before[1], before[2], before[0]};
    EXPECT_EQ(listIds(), expected);
    // The order is stored asynchronously, so the test waits for all three ids before reading them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("listOrder").toList().size() == 3; }, 5000));
    QStringList stored;
    const engine::Value order = storedSetting("listOrder");
    for (const engine::Value& id : order.toList())
        stored << id.toString();
    EXPECT_EQ(stored, expected);
    QStringList menuOrder;
    QStringList selectorOrder;
    for (int i = 0; i < 3; ++i)
        menuOrder << row(i)->list().id;
    for (ListLabelRow* r : selector->rows())
        selectorOrder << r->list().id;
    EXPECT_EQ(menuOrder, expected);
    EXPECT_EQ(selectorOrder, expected);
}

// A 6 px drag sends no move events, as dragRow shows, and releases inside the row's own slot. The
// order stays the same, and no settings write happens within 50 ms.
TEST_F(ManageListsTest, DroppingARowAtItsOwnPlaceChangesNothing)
{
    const int writes = host.settings().writeCount();
    const QStringList before = listIds();
    dragRow(1, 6);
    EXPECT_EQ(listIds(), before);
    QTest::qWait(50);
    EXPECT_EQ(host.settings().writeCount(), writes);
}

TEST_F(ManageListsTest, DeletingTheSelectedListSelectsTheFirstRemainingInStoreOrderAndStoresIt)
{
    // The user's order differs from the store's, so the two choices differ.
    const std::vector<TaskList> inStore = storedLists();
    // The user order becomes [s2, s0, s1] over store order [s0, s1, s2]. Deleting s0 must then
    // select s1, the first remaining in the store, and not s2, the first remaining in the user
    // order.
    runTask(state->setListOrder({inStore[2].id, inStore[0].id, inStore[1].id}));
    state->selectList(inStore[0]);
    // s0's position in the user order [s2, s0, s1] is 1.
    const int index = int(listIds().indexOf(inStore[0].id));

    prompter.queue(1);
    rowAction(index, "manageListDeleteAction")->trigger();

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state->selectedList() && state->selectedList()->id == inStore[1].id; }, 5000));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, QStringLiteral("Delete List"));
    EXPECT_EQ(prompter.asked()[0].text, QStringLiteral("Are you sure you want to delete \"My memos\"?"));
    EXPECT_EQ(prompter.asked()[0].buttons.size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("lastUsedListId").toString() == inStore[1].id; }, 5000));
    // After the delete, the store has no list with that id.
    EXPECT_FALSE(runTask(db().getTaskListById(inStore[0].id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 2; }, 5000));
}

TEST_F(ManageListsTest, DeletingAnotherListLeavesTheSelectionAlone)
{
    const TaskList selected = *state->selectedList();
    // Picks any row but the selected one: row 1 if the selected list is at row 0, otherwise row 0.
    const int other = int(listIds().indexOf(selected.id) == 0 ? 1 : 0);
    const QString otherId = listIds()[other];
    prompter.queue(1);
    rowAction(other, "manageListDeleteAction")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 2; }, 5000));
    EXPECT_EQ(state->selectedList()->id, selected.id);
    EXPECT_FALSE(runTask(db().getTaskListById(otherId)));
}

// Two delete attempts, one dismissed and one answered 0. Both questions must be asked, and after a
// short pause all three lists must remain.
TEST_F(ManageListsTest, ADismissedOrCancelledQuestionDeletesNothing)
{
    prompter.queueDismissal();
    rowAction(0, "manageListDeleteAction")->trigger();
    prompter.queue(0);
    rowAction(0, "manageListDeleteAction")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.asked().size() == 2; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(storedLists().size(), 3u);
}

// Deletes row 0 three times and waits each time for one fewer list. With none left there is no
// selection, and lastUsedListId is stored as null.
TEST_F(ManageListsTest, DeletingTheLastListLeavesNoSelection)
{
    for (int i = 0; i < 3; ++i) {
        prompter.queue(1);
        const std::size_t before = state->lists().size();
        rowAction(0, "manageListDeleteAction")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == before - 1; }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->selectedList(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSetting("lastUsedListId").isNull(); }, 5000));
}

// The new title is typed with surrounding spaces and stored trimmed as "Notes". The id stays
// selected, and the row label follows the new title.
TEST_F(ManageListsTest, RenamingTheSelectedListSelectsItWithItsNewTitle)
{
    const TaskList selected = *state->selectedList();
    rowAction(int(listIds().indexOf(selected.id)), "manageListRenameAction")->trigger();
    RenameListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<RenameListDialog>()) != nullptr; }, 5000));
    dialog->field()->setText(QStringLiteral("  Notes  "));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->title == QStringLiteral("Notes"); }, 5000));
    EXPECT_EQ(state->selectedList()->id, selected.id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return row(int(listIds().indexOf(selected.id)))->labelText().startsWith("Notes ("); }, 5000));
}

TEST_F(ManageListsTest, AddingAListStoresTheTrimmedTitleAndTheChosenType)
{
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    NewListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<NewListDialog>()) != nullptr; }, 5000));
    EXPECT_EQ(dialog->selectedType(), QStringLiteral("todo"));
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("List title"));
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 1) << "no Cancel button";

    dialog->field()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());

    auto* bucket = dialog->findChild<ListTypeTile*>("listTypeTile_bucket");
    QTest::mouseClick(bucket, Qt::LeftButton);
    EXPECT_EQ(dialog->selectedType(), QStringLiteral("bucket"));
    EXPECT_TRUE(bucket->isSelected());
    EXPECT_FALSE(dialog->findChild<ListTypeTile*>("listTypeTile_todo")->isSelected());

    dialog->field()->setText(QStringLiteral("  Trips  "));
    ASSERT_TRUE(dialog->acceptButton()->isEnabled());
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 4; }, 5000));
    EXPECT_EQ(state->lists().back().title, QStringLiteral("Trips"));
    EXPECT_EQ(state->lists().back().type, QStringLiteral("bucket"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog<NewListDialog>() == nullptr; }, 5000));
}

TEST_F(ManageListsTest, TheNewListDialogIsLeftByAClickOutsideIt)
{
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    NewListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<NewListDialog>()) != nullptr; }, 5000));
    dialog->field()->setText(QStringLiteral("Trips"));
    // A click on the main window, as the window system delivers it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(openDialog<NewListDialog>(), nullptr);
    EXPECT_EQ(storedLists().size(), 3u) << "nothing added";
}

// Five Tabs from the title field visit the three type tiles and the add button, then wrap back to
// the field.
TEST_F(ManageListsTest, TabGoesThroughTheNewListDialogAsItReads)
{
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    NewListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<NewListDialog>()) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->field()->hasFocus(); }, 5000));
    QTest::keyClicks(dialog->field(), QStringLiteral("Trips"));
    QStringList path;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(path, QStringList({"listTypeTile_todo", "listTypeTile_bucket", "listTypeTile_memo", "newListAddButton",
                                 "newListTitleField"}))
        << "the title, its type, then the button that adds it";
    dialog->reject();
}

TEST_F(ManageListsTest, EnterOnTheDeleteQuestionAnswersCancel)
{
    // The real dialog prompter replaces the queued one, so an actual question dialog opens.
    DialogPrompter dialogs;
    Prompter::install(&dialogs);
    rowAction(0, "manageListDeleteAction")->trigger();
    QDialog* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = openDialog<QDialog>()) != nullptr; }, 5000));
    auto* focused = qobject_cast<QPushButton*>(question->focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), QStringLiteral("Cancel"));
    // Cancel holds focus, so Return answers Cancel and the three lists stay.
    QTest::keyClick(question->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog<QDialog>() == nullptr; }, 5000));
    // The fixture's prompter goes back before dialogs, a local, goes out of scope at the test's
    // end.
    Prompter::install(&prompter);
    EXPECT_EQ(storedLists().size(), 3u);
}

// A failing store write, made with a trigger: what the store reports reaches the user.
void failWritesOfLists(AppDatabase& database, const char* when)
{
    // The trigger aborts each matching statement on task_lists with the message 'disk full'. The
    // tests check that this message reaches the snack bar text.
    database.core().execute(std::string("CREATE TRIGGER fail_lists BEFORE ") + when
                            + " ON task_lists BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

TEST_F(ManageListsTest, AFailedAddIsReportedAndTheDialogStaysOpen)
{
    // Only inserts into task_lists fail, so the dialog still opens and the failure appears at
    // accept. shown[0] is the first snack bar the fixture recorded.
    failWritesOfLists(db(), "INSERT");
    section->addList();
    NewListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<NewListDialog>()) != nullptr; }, 5000));
    dialog->field()->setText(QStringLiteral("Trips"));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5000));
    EXPECT_TRUE(shown[0].isError);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not add the list: "))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("disk full"))) << shown[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(storedLists().size(), 3u);
}

TEST_F(ManageListsTest, AFailedRenameIsReportedAndTheDialogStaysOpen)
{
    // Only updates fail. The dialog stays open with accept enabled, so the user can retry.
    failWritesOfLists(db(), "UPDATE");
    section->renameList(state->lists()[0]);
    RenameListDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<RenameListDialog>()) != nullptr; }, 5000));
    dialog->field()->setText(QStringLiteral("Notes"));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5000));
    EXPECT_TRUE(shown[0].isError);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not rename the list: "))) << shown[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->acceptButton()->isEnabled()) << "the user can try again";
}

TEST_F(ManageListsTest, AFailedDeleteIsReportedAndChangesNothing)
{
    // Blocking updates to task_lists is enough to make the delete fail. The error names the list,
    // the selection is unchanged, and all three lists remain.
    failWritesOfLists(db(), "UPDATE");
    const TaskList selected = *state->selectedList();
    prompter.queue(1);
    section->deleteList(selected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5000));
    EXPECT_TRUE(shown[0].isError);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not delete \"My memos\": ")))
        << shown[0].text.toStdString();
    EXPECT_EQ(state->selectedList()->id, selected.id);
    EXPECT_EQ(storedLists().size(), 3u);
}

TEST_F(ManageListsTest, TheTypeTilesSayWhatEachListIsFor)
{
    // The dialog is built directly, never shown, and deleted at the end. Only its tile texts are
    // read.
    auto* dialog = new NewListDialog(&state->listOperations());
    const auto text = [&](const char* type) {
        return dialog->findChild<ListTypeTile*>(QStringLiteral("listTypeTile_") + type)
            ->findChild<QLabel*>("listTypeTileText")
            ->text();
    };
    EXPECT_EQ(text("todo"),
              QStringLiteral("A \"to do\" list contains tasks you plan to complete and timed appointments."));
    EXPECT_EQ(text("bucket"),
              QStringLiteral(
                  "A \"bucket\" list is for unscheduled aspirational goals \u2013 books to read, places to visit."));
    EXPECT_EQ(
        text("memo"),
        QStringLiteral("A \"memo\" is for simple memory-jogging 1-liners: keypad numbers, names, vehicle reg, etc."));
    delete dialog;
}

class ManageListsInDrawerTest : public ListWidgetsFixture {
protected:
    // Builds the menu as an overlay drawer's content and waits until progress reaches 1.0, fully
    // open, so that rows can be clicked and focused.
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        drawer = new Drawer(page, Drawer::Side::Start);
        menu = new MainMenuDrawer(state.get());
        drawer->setContent(menu);
        navigator->track(drawer);
        menu->setManageListsExpanded(true);
        drawer->openOverlay();
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->progress() == 1.0; }, 5000));
    }

    ListLabelRow* rowOf(const QString& id) const { return menu->manageLists()->rowFor(id); }

    // The app's style, which keeps the scroll area that frames the menu off the Tab path.
    AppStyleInUse style;
    Drawer* drawer = nullptr;
    MainMenuDrawer* menu = nullptr;
};

// A tap on another list closes the drawer, selects the list and stores it as lastUsedListId.
TEST_F(ManageListsInDrawerTest, TappingAnotherListClosesTheDrawerAndSelectsIt)
{
    const TaskList target = state->lists()[2];
    QTest::mouseClick(rowOf(target.id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isOpen(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->id == target.id; }, 5000));
    EXPECT_EQ(storedSetting("lastUsedListId").toString(), target.id);
}

// The keyboard reads the menu from the top: Tab through every stop, Up and Down from row to row.
TEST_F(ManageListsInDrawerTest, TabAndTheArrowsGoThroughTheMenuAsItReads)
{
    // A row reports its list's title and any other widget its object name. With no focus the
    // result is an empty string.
    const auto focusName = [] {
        QWidget* focused = QApplication::focusWidget();
        auto* row = qobject_cast<ListLabelRow*>(focused);
        return row ? row->list().title : focused ? focused->objectName() : QString();
    };
    const QStringList titles{state->lists()[0].title, state->lists()[1].title, state->lists()[2].title};
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == "menuHelpEntry"; }, 5000))
        << "the first entry first, not " << focusName().toStdString();

    QStringList path{focusName()};
    // Eleven Tabs cover eleven stops: three entries, the toggle, three rows each followed by its
    // menu button, and the add button. The last Tab wraps to menuHelpEntry.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path << focusName();
    }
    EXPECT_EQ(path, QStringList({"menuHelpEntry", "menuSettingsEntry", "menuAccountEntry", "manageListsToggle",
                                 titles[0], "manageListMenuButton", titles[1], "manageListMenuButton", titles[2],
                                 "manageListMenuButton", "addNewListButton", "menuHelpEntry"}));

    const auto press = [&](Qt::Key key, int times) {
        QStringList reached;
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            reached << focusName();
        }
        return reached;
    };
    // Down skips the menu buttons and moves row by row. At addNewListButton a further Down stays
    // put.
    EXPECT_EQ(press(Qt::Key_Down, 8),
              QStringList({"menuSettingsEntry", "menuAccountEntry", "manageListsToggle", titles[0], titles[1],
                           titles[2], "addNewListButton", "addNewListButton"}))
        << "row by row, a list's menu button with its row; the last row keeps the keyboard";
    EXPECT_EQ(press(Qt::Key_Up, 3), QStringList({titles[2], titles[1], titles[0]}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focusName(), "manageListMenuButton");
    // From titles[0], Tab reached that row's menu button, and Down from there lands on the next
    // row.
    EXPECT_EQ(press(Qt::Key_Down, 1), QStringList({titles[1]})) << "from a row's menu button to the next row";
    // Six Ups from titles[1] climb to menuHelpEntry, and the last press stays there at the top.
    EXPECT_EQ(press(Qt::Key_Up, 6), QStringList({titles[0], "manageListsToggle", "menuAccountEntry",
                                                 "menuSettingsEntry", "menuHelpEntry", "menuHelpEntry"}));
}

// A tap on the selected list closes the drawer without emitting AppState::changed.
TEST_F(ManageListsInDrawerTest, TappingTheSelectedListOnlyClosesTheDrawer)
{
    int notices = 0;
    QObject::connect(state.get(), &AppState::changed, [&] { ++notices; });
    QTest::mouseClick(rowOf(state->selectedList()->id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isOpen(); }, 5000));
    EXPECT_EQ(notices, 0);
}

} // namespace
