/*
 * Tests the home page. It checks how the list selector moves between a side panel and an end
 * drawer at 720 pixels, where the edge tab and the add buttons sit, the app bar in normal and
 * selection modes, and the Tab order. It also checks the empty, progress and error bodies, and the
 * editors opened by adding items or by restoring a saved draft. makePage builds the page on the
 * fixture's state and editor key and pushes it through the navigator; most tests then call
 * waitForContent, which polls until the list area exists and is visible. The restored-draft tests
 * write an "appState" JSON into the host settings and run restoreUiState before the page is made,
 * so the page finds the draft as it is built.
 */
#include "app/widgets/app_style_in_use.h"
#include "app/widgets/list_widgets_fixture.h"

#include "domain/ids.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/editor_key.h"
#include "screens/home_page.h"
#include "screens/multi_task_add_widget.h"
#include "screens/task_edit_wrapper_db.h"
#include "screens/task_editor_form.h"
#include "screens/tasks_list_screen.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/edge_tab.h"
#include "widgets/list_labels.h"
#include "widgets/list_select_drawer.h"
#include "widgets/list_select_panel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class HomePageTest : public ListWidgetsFixture {
protected:
    AppHomePage* makePage()
    {
        // The page gets the fixture's editor key, so tests can check which form the key points at.
        home = new AppHomePage(state.get(), &editorKey);
        navigator->push(home);
        return home;
    }
    // Waits until the page shows the selected list.
    void waitForContent()
    {
        // listArea is null until the selected list's content is built, so null is checked before
        // visibility; the wait gives up after 5000 ms.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return home->listArea() != nullptr && home->listArea()->isVisible(); }, 5000));
    }
    // The stacked widget's current page is the body: progress, content, empty hint or error text,
    // told apart below by object name.
    QWidget* body() const { return home->findChild<QStackedWidget*>()->currentWidget(); }
    QWidget* child(const char* name) const { return home->findChild<QWidget*>(QString::fromLatin1(name)); }
    void resizeWindow(int width)
    {
        window->resize(width, 700);
        // Lets the resize reach the page; the assertion makes sure width-dependent checks really
        // run at that width.
        QCoreApplication::processEvents();
        ASSERT_EQ(home->width(), width);
    }

    EditorKey editorKey;
    AppHomePage* home = nullptr;
};

TEST_F(HomePageTest, TheListSelectorMovesBetweenSidePanelAndEndDrawerAt720)
{
    window->resize(800, 700);
    makePage();
    waitForContent();
    struct Step {
        int width;
        bool wide;
    };
    // Widths on both sides of the threshold: 720 itself counts as wide and 719 as narrow, and
    // returning to 1200 checks the switch back.
    for (const Step step : {Step{800, true}, Step{700, false}, Step{720, true}, Step{719, false}, Step{1200, true}}) {
        SCOPED_TRACE(step.width);
        resizeWindow(step.width);
        EXPECT_EQ(home->isWideLayout(), step.wide);
        // The side panel exists in both layouts; only its visibility changes.
        ASSERT_NE(home->sidePanel(), nullptr);
        EXPECT_EQ(home->sidePanel()->isVisible(), step.wide);
        EXPECT_EQ(home->edgeTab()->isVisible(), !step.wide);
        // The end drawer exists only while the layout is narrow.
        EXPECT_EQ(home->listDrawer() != nullptr, !step.wide) << "no end drawer in a wide window";
        if (step.wide) {
            EXPECT_EQ(home->sidePanel()->findChild<QLabel*>("sidePanelTitle")->text(), QStringLiteral("Lists"));
            // In the wide layout the panel must be as tall as the body beside it.
            EXPECT_EQ(home->sidePanel()->height(), body()->height()) << "panel and body fill the page's height";
        }
    }
}

TEST_F(HomePageTest, TheEdgeTabOpensTheListDrawerWhichClosesOnAPick)
{
    window->resize(500, 700);
    makePage();
    waitForContent();
    // A widget flush with the end edge has geometry().right() equal to the area's width less 1.
    EXPECT_EQ(home->edgeTab()->geometry().right(), child("homeMainArea")->width() - 1) << "on the end edge";
    QTest::mouseClick(home->edgeTab(), Qt::LeftButton);
    Drawer* drawer = home->listDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(navigator->hasModalOpen());
    // Progress reaches 1.0 when the opening animation ends; the width is checked only then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->progress() == 1.0; }, 5000));
    EXPECT_LE(drawer->panel()->width(), ListSelectDrawer::kMaxWidth);
    auto* content = qobject_cast<ListSelectDrawer*>(drawer->content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->findChild<QLabel*>("listSelectDrawerHeader")->text(), QStringLiteral("Select a list"));
    for (ListLabelRow* row : content->panel()->rows())
        EXPECT_FALSE(row->isSelected()) << "no highlighting in the drawer";

    // The third list is picked through its row, and the test then follows the selection and the
    // list area.
    const TaskList target = state->lists()[2];
    QTest::mouseClick(content->panel()->rowFor(target.id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isOpen(); }, 5000));
    // The selection changes after the drawer closes, so it is polled instead of read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->id == target.id; }, 5000));
    auto* listView = home->listArea()->findChild<TaskListView*>();
    ASSERT_NE(listView, nullptr);
    EXPECT_EQ(listView->listId(), target.id) << "the list area follows the selection";
}

TEST_F(HomePageTest, TheEdgeTabCoversNothingOfTheList)
{
    window->resize(500, 700);
    makePage();
    waitForContent();
    // The list area holds the day headers' "+" buttons and the scroll bar at its end edge.
    for (const QSize size : {QSize(500, 900), QSize(400, 500), QSize(400, 400)}) {
        SCOPED_TRACE(size.width());
        // Includes short heights of 500 and 400, where the list's scroll bar shows at the end
        // edge.
        window->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(home->edgeTab()->isVisible());
        // Both rectangles are mapped into page coordinates, so intersects compares them in one
        // frame.
        const QRect tab(home->edgeTab()->mapTo(home, QPoint(0, 0)), home->edgeTab()->size());
        const QRect list(home->listArea()->mapTo(home, QPoint(0, 0)), home->listArea()->size());
        EXPECT_FALSE(tab.intersects(list)) << "tab " << tab.x() << " list ends " << list.right();
        EXPECT_EQ(tab.right(), home->width() - 1) << "still on the end edge";
        // The list may give up at most two tab widths; with a 24-pixel tab at width 400, the list
        // keeps at least 352 pixels.
        EXPECT_GE(list.width(), size.width() - 2 * home->edgeTab()->width()) << "the list keeps the rest";
    }
}

TEST_F(HomePageTest, TheMainAppBarHasTheMenuSearchAndDoneButtons)
{
    makePage();
    waitForContent();
    AppBar* bar = home->appBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("mainAppBar"));
    EXPECT_EQ(bar->title(), QStringLiteral("The Brambleworx"));
    auto* search = bar->findChild<QToolButton*>("searchButton");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->toolTip(), QStringLiteral("Search"));
    EXPECT_NE(bar->findChild<QToolButton*>("donePageButton"), nullptr);

    // The menu button opens the start-side drawer as a modal over the page.
    QTest::mouseClick(bar->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen());
    EXPECT_EQ(home->menuDrawer()->side(), Drawer::Side::Start);
    EXPECT_TRUE(navigator->hasModalOpen());
}

// From the top: the app bar, the lists beside the list, the list, then the add buttons; the page itself
// is no stop (it showed nothing, and Space there did nothing).
class HomePageKeyboardTest : public HomePageTest {
protected:
    // The app's style, which keeps the scroll area that frames the side panel's rows off the Tab path.
    AppStyleInUse style;
};

TEST_F(HomePageKeyboardTest, TabGoesThroughThePageAsItReads)
{
    makePage();
    waitForContent();
    // The task list shows after the content does, so it gets its own wait before Tab is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child("taskList") && child("taskList")->isVisible(); }, 5000));
    const struct {
        int width;
        QStringList path;
    } cases[] = {
        {1000,
         {"menuButton", "searchButton", "donePageButton", "sidePanelHideButton", "listSelectRow", "listSelectRow",
          "listSelectRow", "taskList", "addItemButton", "addManyButton", "menuButton"}},
        // Narrow: the lists are behind the edge tab, at the list's edge.
        {600,
         {"menuButton", "searchButton", "donePageButton", "taskList", "edgeTab", "addItemButton", "addManyButton",
          "menuButton"}},
    };
    // For each width the recorded path is where focus lands after each Tab; it ends back on
    // menuButton, which shows that the chain wraps.
    for (const auto& [width, expected] : cases) {
        resizeWindow(width);
        // Focus goes back to the page itself, so each width starts from the same point and the
        // page's first Tab lands on the first stop.
        home->setFocus();
        QStringList path;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // The key goes to whichever widget has focus, as a real key press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            path << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(path, expected) << width << " wide";
    }
}

TEST_F(HomePageTest, WithoutASelectedListOnlyTheHintTheBarAndTheMenuRemain)
{
    makePage();
    waitForContent();
    // The body is read right after unsetList, so the page switches to the empty hint without
    // waiting.
    state->unsetList();
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeEmptyText"));
    EXPECT_EQ(static_cast<QLabel*>(body())->text(),
              QStringLiteral("No lists yet. Menu -> Manage lists to create one."));
    EXPECT_EQ(home->listArea(), nullptr);
    EXPECT_FALSE(home->edgeTab()->isVisible());
    EXPECT_FALSE(child("addButtons")->isVisible());
    EXPECT_FALSE(home->sidePanel()->isVisible());
    // Without a list the done-page button is gone, not merely hidden.
    EXPECT_EQ(home->appBar()->findChild<QToolButton*>("donePageButton"), nullptr) << "no list, no done page";
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen());

    // Selecting a list again brings the content back in place of the hint.
    state->selectList(state->lists().front());
    waitForContent();
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeContent"));
}

TEST_F(HomePageTest, TheAddButtonsShowWithLists)
{
    makePage();
    waitForContent();
    auto* add = home->findChild<QToolButton*>("addItemButton");
    auto* addMany = home->findChild<QToolButton*>("addManyButton");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(addMany, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(addMany->isVisible());
    // QRect::right() is left plus width less 1, hence the extra 1; for example, add spanning 0..55
    // and addMany starting at 72 gives 72 - 55 - 1 = 16.
    EXPECT_EQ(addMany->geometry().left() - add->geometry().right() - 1, 16) << "side by side, 16 apart";
    const QWidget* area = child("homeMainArea");
    // addMany's right end is mapped into the main area; what remains up to the area's width is the
    // end margin.
    EXPECT_EQ(area->width() - addMany->mapTo(area, QPoint(addMany->width(), 0)).x(), 16) << "at the bottom end";
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(addMany->isEnabled());
}

struct AddCase {
    const char* name;
    int listIndex; // of the three first lists: memos, bucket, to-do
    std::optional<QDate> day;
    std::optional<QString> type;
    const char* expectedType;
};

class HomePageAdds : public HomePageTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(HomePageAdds, OpenANewItemEditorOfTheListsKind)
{
    const AddCase& c = GetParam();
    // The list is selected before the page is made, so the page opens on it.
    state->selectList(state->lists()[std::size_t(c.listIndex)]);
    makePage();
    waitForContent();
    // With a day the draft editor opens through the page's method with that day and type; without
    // one, through the add button.
    if (c.day)
        home->callDraftTaskEditWrapper(c.day, c.type);
    else
        QTest::mouseClick(home->findChild<QToolButton*>("addItemButton"), Qt::LeftButton);
    TaskEditorForm* form = nullptr;
    // form is assigned inside the predicate, so it stays available after the wait.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (form = window->findChild<TaskEditorForm*>()) && form->isVisible(); }, 5000));
    EXPECT_TRUE(form->isDraft());
    EXPECT_EQ(form->workingCopy().type, QString::fromLatin1(c.expectedType));
    EXPECT_EQ(form->workingCopy().listId, state->selectedList()->id);
    // A day brings both all-day and a deadline; with no day there is neither.
    EXPECT_EQ(form->workingCopy().isAllDay, c.day.has_value());
    EXPECT_EQ(form->workingCopy().deadlineUtc.has_value(), c.day.has_value());
    if (c.day) {
        // The deadline is the local midnight of the day, for example 9 March 2025 at 00:00 local
        // time.
        EXPECT_EQ(*form->workingCopy().deadlineUtc, localMidnight(*c.day));
    }
    // The editor key points at the open form.
    EXPECT_EQ(editorKey.currentState(), form);
    EXPECT_TRUE(navigator->hasModalOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomePageAdds,
    ::testing::Values(AddCase{"MemoList", 0, std::nullopt, std::nullopt, "memo"},
                      AddCase{"BucketList", 1, std::nullopt, std::nullopt, "bucket"},
                      AddCase{"TodoListGivesATaskWithoutDeadline", 2, std::nullopt, std::nullopt, "task"},
                      AddCase{"ADayOfATodoList", 2, QDate(2025, 3, 9), QStringLiteral("task"), "task"}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

class HomePageAddsMany : public HomePageTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(HomePageAddsMany, StoresEveryTitleAndTheListShowsThem)
{
    const AddCase& c = GetParam();
    state->selectList(state->lists()[std::size_t(c.listIndex)]);
    makePage();
    waitForContent();
    auto* listView = home->listArea()->findChild<TaskListView*>();
    // The list starts with the welcome item; its count is the baseline, so the later check looks
    // only at the growth.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listView->rows().entryCount > 0; }, 5000)) << "the welcome item";
    const int before = listView->rows().entryCount;
    // Spies on every changed notice, to show that this sheet sends none.
    QSignalSpy notices(state.get(), &AppState::changed);

    QTest::mouseClick(home->findChild<QToolButton*>("addManyButton"), Qt::LeftButton);
    MultiTaskAddWidget* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = window->findChild<MultiTaskAddWidget*>()) && sheet->isVisible(); }, 5000));
    EXPECT_EQ(sheet->listId(), state->selectedList()->id);
    EXPECT_EQ(sheet->choices().listType, QString::fromLatin1(c.expectedType));
    EXPECT_TRUE(navigator->hasModalOpen());
    // One title per line, so two lines give two items.
    sheet->titlesField()->setPlainText(QStringLiteral("First of many\nSecond of many"));
    QTest::mouseClick(sheet->findChild<QToolButton*>("editorSave"), Qt::LeftButton);

    // The entry count must grow by exactly 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listView->rows().entryCount == before + 2; }, 5000));
    QStringList titles;
    // Rows also hold non-entry rows, for which entryAt gives null; those rows are skipped.
    for (int i = 0; i < int(listView->rows().rows.size()); ++i) {
        if (const Occurrence* entry = listView->rows().entryAt(i))
            titles << entry->title();
    }
    EXPECT_TRUE(titles.contains("First of many"));
    EXPECT_TRUE(titles.contains("Second of many"));
    // The sheet closes after saving; the notices are counted only once it has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigator->hasModalOpen(); }, 5000));
    EXPECT_EQ(notices.size(), 0) << "no editor notices for this sheet";
}

INSTANTIATE_TEST_SUITE_P(Cases, HomePageAddsMany,
                         ::testing::Values(AddCase{"MemoList", 0, std::nullopt, std::nullopt, "memo"},
                                           AddCase{"BucketList", 1, std::nullopt, std::nullopt, "bucket"},
                                           AddCase{"TodoList", 2, std::nullopt, std::nullopt, "task"}),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// --- the editor reopened after a restart -------------------------------------------------------------

class HomePageRestoredDraft : public HomePageTest {
protected:
    // The draft saved at the last pause, read back as at start.
    void saveDraft(const std::optional<QString>& taskId, const TaskEditorData& data)
    {
        // ordered_json keeps the keys in insertion order in the dump.
        nlohmann::ordered_json saved;
        saved["version"] = "2.1.0";
        saved["build"] = "42";
        // A null taskId marks the draft of a new item; a string names the stored item being
        // edited.
        saved["taskId"] = taskId ? nlohmann::ordered_json(taskId->toStdString()) : nlohmann::ordered_json();
        saved["taskEditorData"] = data.toJson();
        host.settings().setStored("appState", QString::fromStdString(saved.dump()));
        // Reset after storing, as at start, before the UI state is restored from the settings.
        SettingsManager::reset();
        // The restore runs to completion before any page exists; the assertion makes sure the
        // draft was read back.
        runTask(state->restoreUiState());
        ASSERT_TRUE(state->restoredEditorData());
    }
    TaskEditorForm* waitForForm()
    {
        TaskEditorForm* form = nullptr;
        // Returns null on a timeout, so the caller's ASSERT_NE reports the failure.
        if (!QTest::qWaitFor([&] { return (form = window->findChild<TaskEditorForm*>()) && form->isVisible(); }, 5000))
            return nullptr;
        return form;
    }
    Task storedTask(const QString& title)
    {
        TasksCompanion task;
        task.listId = state->lists()[2].id;
        task.type = QStringLiteral("task");
        task.title = title;
        task.importance = 0;
        task.timeToComplete = 0;
        // Inserts the row, then reads it back by the returned id, so the Task carries its stored
        // id and fields.
        return *runTask(db().getTaskById(runTask(db().insertTask(task))));
    }
};

TEST_F(HomePageRestoredDraft, ANewMemoReopensWithItsTextAndUnsavedChanges)
{
    TaskEditorData memo;
    memo.listId = state->lists()[0].id;
    memo.type = QStringLiteral("memo");
    memo.title = QStringLiteral("Gate code 4711");
    saveDraft(std::nullopt, memo);
    makePage();
    TaskEditorForm* form = waitForForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isDraft());
    // A restored draft of a new item counts as changed.
    EXPECT_TRUE(form->hasChanges());
    EXPECT_EQ(form->workingCopy().title, QStringLiteral("Gate code 4711"));
}

TEST_F(HomePageRestoredDraft, AStoredItemReopensOnTheWorkingCopy)
{
    const Task task = storedTask(QStringLiteral("Stored title"));
    TaskEditorData edited = TaskEditorData::fromDbTask(task);
    edited.title = QStringLiteral("Edited title");
    saveDraft(task.id, edited);
    makePage();
    TaskEditorForm* form = waitForForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isDraft());
    EXPECT_EQ(form->taskId(), task.id);
    EXPECT_EQ(form->workingCopy().title, QStringLiteral("Edited title"));
    // The working copy's title differs from the stored one, so the form has changes.
    EXPECT_TRUE(form->hasChanges());
    // The state records the restored item as the one being edited.
    EXPECT_EQ(state->editingTaskId(), task.id);
}

TEST_F(HomePageRestoredDraft, ATaskDeletedMeanwhileOpensNothingAndDropsTheDraft)
{
    const Task task = storedTask(QStringLiteral("Doomed"));
    saveDraft(task.id, TaskEditorData::fromDbTask(task));
    // Deleted after the draft is saved and before the page is made, so the restore finds no item
    // to open.
    runTask(db().deleteTask(task.id));
    int notices = 0;
    // Counts changed notices; the wait below needs at least one.
    QObject::connect(state.get(), &AppState::changed, [&] { ++notices; });
    makePage();
    // The closing notice comes once the draft is cleared from the settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->restoredEditorData() && notices > 0; }, 5000));
    EXPECT_EQ(window->findChild<TaskEditorForm*>(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The draft counts as dropped when the setting is gone or its taskEditorData is null.
            const engine::Value saved = storedSetting("appState");
            return saved.isNull()
                   || nlohmann::ordered_json::parse(saved.toString().toStdString())["taskEditorData"].is_null();
        },
        5000));
}

// A draft of a series item: every save compares against the item as it is now (the stored row, or the
// occurrence found among its series' current ones), not against the draft.
class HomePageRestoredSeriesDraft : public HomePageRestoredDraft, public ::testing::WithParamInterface<bool> {};

TEST_P(HomePageRestoredSeriesDraft, ReopensOnTheItemAsItIsNowWithTheDraftAsWorkingCopy)
{
    // true tests an occurrence computed from the series and never stored; false tests a stored row
    // linked to the series.
    const bool computed = GetParam();
    // The rule is daily and anchored at 9:00 three days back, so a due time two days ahead at 9:00
    // falls on an occurrence.
    const QDateTime due = localDateTime(todayLocal().addDays(2), QTime(9, 0));
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = toLocal(localDateTime(todayLocal().addDays(-3), QTime(9, 0)));
    SeriesTemplate seriesTemplate;
    seriesTemplate.listId = state->lists()[2].id;
    seriesTemplate.type = QStringLiteral("task");
    seriesTemplate.title = QStringLiteral("Water the plants");
    RepeatSeriessCompanion series;
    series.repeatRule = rule.toJson();
    series.timeZone = TimeZoneUtils::appZone().id();
    series.deadlineTODMinutesLocal = 0;
    series.templateJson = seriesTemplate.encode();
    const QString seriesId = runTask(db().insertSeries(series));
    Task opened;
    if (computed) {
        // The computed occurrence's id is derived from the series id and its due time.
        opened.id = occurrenceId(seriesId, due);
        opened.listId = seriesTemplate.listId;
        opened.type = seriesTemplate.type;
        opened.title = seriesTemplate.title;
        opened.seriesId = seriesId;
        opened.deadlineUtc = due;
    } else {
        opened = storedTask(QStringLiteral("Water the plants"));
        opened.seriesId = seriesId;
        opened.deadlineUtc = due;
        // The stored row is updated so that it is a series member with that deadline.
        runTask(db().updateTask(opened));
    }
    TaskEditorData draft = TaskEditorData::fromDbTask(opened);
    draft.title = QStringLiteral("Water the plants and the herbs");
    // The draft moves the deadline one hour later, so the working copy and the item as it is now
    // differ.
    draft.deadlineUtc = due.addSecs(3600);
    saveDraft(opened.id, draft);

    makePage();
    TaskEditorForm* form = waitForForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->taskId(), opened.id);
    EXPECT_EQ(form->workingCopy().title, draft.title);
    EXPECT_EQ(form->workingCopy().deadlineUtc, draft.deadlineUtc);
    // The recurrence in the working copy comes from the series' rule once it has loaded.
    EXPECT_EQ(form->workingCopy().recurrenceJson, series.repeatRule) << "the series' rule, once loaded";
    auto* wrapper = window->findChild<TaskEditWrapperDb*>();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->task().id, opened.id);
    EXPECT_EQ(wrapper->task().seriesId, seriesId);
    // The wrapper holds the item as it is now, due at 9:00, not the draft's 10:00.
    EXPECT_EQ(wrapper->task().deadlineUtc, due) << "compared with the item as it is, not the draft";
}

INSTANTIATE_TEST_SUITE_P(Items, HomePageRestoredSeriesDraft, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names each instance after the kind of item it tests.
                             return std::string(info.param ? "ComputedOccurrence" : "StoredMember");
                         });

TEST_F(HomePageTest, SelectingItemsSwitchesTheBarAndCountsInASnackBar)
{
    makePage();
    waitForContent();
    // Entering selection with one item switches to the selection bar and shows "1 item selected".
    home->onSelectionChanged(true, 1);
    EXPECT_EQ(home->appBar()->objectName(), QStringLiteral("selectionAppBar"));
    EXPECT_EQ(home->appBar()->title(), QStringLiteral("Select tasks"));
    EXPECT_TRUE(home->appBar()->isSelectionMode());
    for (const char* name :
         {"selectionCloseButton", "selectionMoveButton", "selectionCompleteButton", "selectionDeleteButton"})
        EXPECT_NE(home->appBar()->findChild<QToolButton*>(name), nullptr) << name;
    // Without a list view that selects, the actions do nothing.
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("selectionMoveButton"), Qt::LeftButton);

    home->onSelectionChanged(true, 2);
    // Repeating a count of 2 adds no second snack bar, and leaving selection adds none, so exactly
    // two are recorded.
    home->onSelectionChanged(true, 2);
    home->onSelectionChanged(false, 0);
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"1 item selected", false}, {"2 items selected", false}}));
    EXPECT_EQ(snackBars->currentText(), QStringLiteral("2 items selected"));
    EXPECT_EQ(home->appBar()->objectName(), QStringLiteral("mainAppBar"));
}

TEST_F(HomePageTest, ShowsProgressUntilTheListsArriveAndTheFilterIsKept)
{
    makePage();
    // Before the lists arrive the body is the progress page.
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeProgress"));
    waitForContent();
    home->onFilterChanged(QStringLiteral("appointment"));
    // A null filter keeps the one set before instead of clearing it.
    home->onFilterChanged(std::nullopt);
    EXPECT_EQ(home->filter(), QStringLiteral("appointment"));
}

TEST_F(HomePageTest, AFailedListsQueryIsShownInPlaceOfTheBody)
{
    // A store whose folder is a file cannot be opened: every query fails.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // The state uses a store opened at a path that is a file, so its queries fail.
    AppState broken(std::make_unique<AppDatabase>(openAppConnection(blocker.fileName(), QString())));
    TaskList list;
    list.id = QStringLiteral("l-1");
    list.title = QStringLiteral("Somewhere");
    list.type = QStringLiteral("todo");
    // A list is selected by hand, since none can be read from the store.
    broken.selectList(list);

    // Built on the local broken state instead of the fixture's state.
    home = new AppHomePage(&broken, &editorKey);
    navigator->push(home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body()->objectName() == QStringLiteral("homeErrorText"); }, 5000));
    const QString text = static_cast<QLabel*>(body())->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error: "))) << text.toStdString();
    // "Error: " alone has 7 characters, so a longer text carries the failure's message.
    EXPECT_GT(text.size(), 7);
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen()) << "the menu stays usable";
    // Deleted here so the page goes before broken, the state it was built on.
    delete home;
}

} // namespace
