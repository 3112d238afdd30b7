/*
 * Exercises the list area that createListArea builds for one stored list, driving it through Qt
 * test events and reading back what reaches the callbacks, the editor and the store. ListAreaTest
 * builds the area and records each filter and selection report in order. ListAreaPanes adds
 * animation settings, lookups of raw rows and a helper that opens swipe panes and presses their
 * buttons. A test must call makeArea or makeAreaFor before firstCard or listAreaSelection, because
 * area is only set there.
 */
#include "screens/list_area.h"

#include "app/widgets/list_widgets_fixture.h"
#include "database/series_maintenance.h"
#include "database/store_core.h"
#include "domain/local_time.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"
#include "presentation/editor_key.h"
#include "screens/task_editor_form.h"
#include "screens/tasks_list_screen.h"
#include "support/label_prompter.h"
#include "widgets/kit/swipe_row.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/task_card.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>

namespace {

class ListAreaTest : public ListWidgetsFixture {
protected:
    // Uses the first list in the state whose type matches; with no match it returns nullptr and
    // leaves area unset, so callers check the result before touching area.
    TaskListView* makeArea(const QString& type, const QString& filter = QStringLiteral("all"))
    {
        for (const TaskList& list : state->lists()) {
            if (list.type == type)
                return makeAreaFor(list, filter);
        }
        return nullptr;
    }
    TaskListView* makeAreaFor(const TaskList& list, const QString& filter = QStringLiteral("all"))
    {
        ListAreaCallbacks callbacks;
        // Each report is appended rather than overwritten, so tests can check both how many
        // reports came and the latest one.
        callbacks.filterChanged = [this](std::optional<QString> value) { reportedFilters.push_back(value); };
        callbacks.selectionChanged = [this](bool mode, int count) { selections.push_back({mode, count}); };
        // Each call replaces area; the returned view is looked up as a child of this newly placed
        // widget.
        area = place(createListArea(state.get(), &editorKey, list, filter, callbacks));
        return area->findChild<TaskListView*>();
    }
    TaskCardWrapper* firstCard(TaskListView* view) const
    {
        TaskCardWrapper* card = nullptr;
        // Cards can appear after the list loads, so this polls for up to 5 s; the lambda assigns
        // card as it tests, so the card returned is the one found visible, and on timeout it may
        // be nullptr.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (card = view->list()->findChild<TaskCardWrapper*>()) && card->isVisible(); }, 5000))
            << "no card was shown";
        return card;
    }

    EditorKey editorKey;
    QWidget* area = nullptr;
    std::vector<std::optional<QString>> reportedFilters;
    std::vector<std::pair<bool, int>> selections;
};

TEST_F(ListAreaTest, AFilterChoiceIsShownAtOnceAndKeptByTheHomePage)
{
    TaskListView* view = makeArea(QStringLiteral("todo"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(area->objectName(), QStringLiteral("listArea"));
    ASSERT_NE(firstCard(view), nullptr) << "the welcome task";
    auto* filter = view->findChild<QComboBox*>(QStringLiteral("filterDropDown"));
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would; index
    // 2 is expected to give "appointment".
    filter->setCurrentIndex(2);
    emit filter->activated(2);
    EXPECT_EQ(view->filter(), QStringLiteral("appointment"));
    ASSERT_EQ(reportedFilters.size(), 1u);
    EXPECT_EQ(reportedFilters[0], QStringLiteral("appointment"));
}

TEST_F(ListAreaTest, ATapOpensTheItemInTheEditor)
{
    TaskListView* view = makeArea(QStringLiteral("memo"));
    ASSERT_NE(view, nullptr);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->face(), Qt::LeftButton, {}, QPoint(150, 10));
    TaskEditorForm* form = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (form = window->findChild<TaskEditorForm*>()) && form->isVisible(); }, 5000));
    EXPECT_EQ(form->taskId(), card->entryId());
}

TEST_F(ListAreaTest, TheSelectionReachesTheHomePageAndItsBar)
{
    TaskListView* view = makeArea(QStringLiteral("bucket"));
    ASSERT_NE(view, nullptr);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    // Emitting the card's own request stands in for the gesture that starts selection; one card
    // selected must be reported as (true, 1).
    emit card->enterSelectionRequested(card->entryId());
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), std::make_pair(true, 1));
    ListAreaSelection* selection = listAreaSelection(area);
    ASSERT_NE(selection, nullptr);
    // Leaving selection through the area's selection interface must report (false, 0) through the
    // same callback.
    selection->clearMultiSelection();
    EXPECT_EQ(selections.back(), std::make_pair(false, 0));
    EXPECT_FALSE(view->selectionMode());
}

// The swipe panes run the application state's operations, with item animations off.
class ListAreaPanes : public ListAreaTest {
protected:
    void SetUp() override
    {
        ListAreaTest::SetUp();
        // Both settings are saved before any area is made, so the cards created later see them.
        runTask(SettingsManager::saveDoneAnimation(QStringLiteral("None")));
        runTask(SettingsManager::saveDeletedAnimation(QStringLiteral("None")));
    }
    // Has no deleted filter, so tombstoned rows are still found and their deleted flag can be
    // checked.
    std::optional<Task> anyTask(const QString& id) { return db().core().selectFirst<Task>("id = ?", {id}); }
    // Swipes the pane holding the action into view (a pane is made then) and presses the action.
    void pressPane(TaskCardWrapper* card, const char* action)
    {
        // A pane's buttons exist only once it is opened, so each side is opened in turn and
        // searched; if neither holds the named button the test fails.
        for (const SwipeRow::Pane pane : {SwipeRow::Pane::Start, SwipeRow::Pane::End}) {
            card->swipeRow()->setOpenPane(pane, false);
            if (auto* button = card->findChild<QAbstractButton*>(QString::fromLatin1(action))) {
                button->click();
                return;
            }
        }
        FAIL() << action;
    }

    LabelPrompter answers;
};

struct PaneCase {
    const char* name;
    const char* listType;
    const char* action;
    bool completes; // else the item is tombstoned
};

class ListAreaPaneAction : public ListAreaPanes, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(ListAreaPaneAction, WritesTheStoredItemAfterItsCardFaded)
{
    const PaneCase& c = GetParam();
    TaskListView* view = makeArea(QString::fromLatin1(c.listType));
    ASSERT_NE(view, nullptr);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    const QString id = card->entryId();

    pressPane(card, c.action);
    // The store write follows the card's fade, so this polls until the row shows completion or,
    // for delete cases, the deleted flag.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<Task> row = anyTask(id);
            return row && (c.completes ? row->dateTimeCompleted.has_value() : row->deleted);
        },
        5000));
    // Completion must not also tombstone the row, and a delete must.
    EXPECT_EQ(anyTask(id)->deleted, !c.completes);
    EXPECT_TRUE(answers.asked().empty()) << "a stand-alone item is not asked about";
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const ShownSnackBar& s) { return s.isError; }));
}

INSTANTIATE_TEST_SUITE_P(Cards, ListAreaPaneAction,
                         ::testing::Values(PaneCase{"todoComplete", "todo", "cardComplete", true},
                                           PaneCase{"todoDelete", "todo", "cardDelete", false},
                                           PaneCase{"bucketComplete", "bucket", "cardComplete", true},
                                           PaneCase{"memoDelete", "memo", "cardDelete", false}),
                         [](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

TEST_F(ListAreaPanes, CompletingAGeneratedOccurrenceAsksItsScopeAndStoresIt)
{
    TaskListsCompanion newList;
    newList.title = QStringLiteral("Routines");
    newList.type = QStringLiteral("todo");
    const TaskList list = *runTask(db().getTaskListById(runTask(db().insertTaskList(newList))));
    SeriesTemplate daily;
    daily.listId = list.id;
    daily.type = QStringLiteral("task");
    daily.title = QStringLiteral("Stretch");
    // The anchor is 9:00 local tomorrow, so the first generated occurrence lies in the future and
    // shows as a card with no row behind it.
    const QDateTime anchor = localDateTime(todayLocal().addDays(1), QTime(9, 0));
    RepeatSeriessCompanion series;
    series.repeatRule = QStringLiteral(R"({"frequency":"daily","duration":"forever","anchorLocal":"%1"})")
                            .arg(anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    series.timeZone = QString::fromUtf8(TimeZoneUtils::appZone().id());
    series.deadlineTODMinutesLocal = 0;
    series.templateJson = daily.encode();
    const QString seriesId = runTask(db().insertSeries(series));

    TaskListView* view = makeAreaFor(list);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    const QString id = card->entryId();
    ASSERT_FALSE(anyTask(id).has_value()) << "a generated occurrence has no row yet";
    // The scope question comes during the press, so its answer must be queued beforehand.
    answers.queue(QStringLiteral("Just this one"));

    pressPane(card, "cardComplete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyTask(id).has_value(); }, 5000));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Complete repeat task");
    const Task stored = *anyTask(id);
    EXPECT_EQ(stored.title, "Stretch");
    EXPECT_TRUE(stored.dateTimeCompleted.has_value());
    // Completing only this occurrence stores it as a stand-alone row with no series link, deadline
    // at the anchor in UTC, and adds an exception to the series.
    EXPECT_FALSE(stored.seriesId.has_value());
    EXPECT_EQ(stored.deadlineUtc, anchor.toUTC());
    EXPECT_NE(getSeriesById(db().core(), seriesId).repeatExceptionsJson, "[]") << "that day is excepted";
}

} // namespace
