#include "screens/list_area.h"

#include "app/widgets/list_widgets_fixture.h"
#include "models/editor_key.h"
#include "screens/task_editor_form.h"
#include "screens/tasks_list_screen.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/task_card.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

class ListAreaTest : public ListWidgetsFixture {
protected:
    TaskListView* makeArea(const QString& type, const QString& filter = QStringLiteral("all"))
    {
        for (const TaskList& list : state->lists()) {
            if (list.type == type) {
                ListAreaCallbacks callbacks;
                callbacks.filterChanged = [this](std::optional<QString> value) { reportedFilters.push_back(value); };
                callbacks.selectionChanged = [this](bool mode, int count) { selections.push_back({mode, count}); };
                area = place(createListArea(state.get(), &editorKey, list, filter, callbacks));
                return area->findChild<TaskListView*>();
            }
        }
        return nullptr;
    }
    TaskCardWrapper* firstCard(TaskListView* view) const
    {
        TaskCardWrapper* card = nullptr;
        QTest::qWaitFor([&] { return (card = view->list()->findChild<TaskCardWrapper*>()) && card->isVisible(); }, 5000);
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
    filter->setCurrentIndex(2);
    emit filter->activated(2);
    EXPECT_EQ(view->filter(), QStringLiteral("appointment"));
    ASSERT_EQ(reportedFilters.size(), 1u);
    EXPECT_EQ(reportedFilters[0], QStringLiteral("appointment"));
}

TEST_F(ListAreaTest, ATapOpensTheItemInTheEditorAndNoPaneIsOfferedYet)
{
    TaskListView* view = makeArea(QStringLiteral("memo"));
    ASSERT_NE(view, nullptr);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QAbstractButton*>(QStringLiteral("cardDelete")), nullptr);
    QTest::mouseClick(card->face(), Qt::LeftButton, {}, QPoint(150, 10));
    TaskEditorForm* form = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = window->findChild<TaskEditorForm*>()) && form->isVisible(); }, 5000));
    EXPECT_EQ(form->taskId(), card->entryId());
}

TEST_F(ListAreaTest, TheSelectionReachesTheHomePageAndItsBar)
{
    TaskListView* view = makeArea(QStringLiteral("bucket"));
    ASSERT_NE(view, nullptr);
    TaskCardWrapper* card = firstCard(view);
    ASSERT_NE(card, nullptr);
    emit card->enterSelectionRequested(card->entryId());
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), std::make_pair(true, 1));
    ListAreaSelection* selection = listAreaSelection(area);
    ASSERT_NE(selection, nullptr);
    selection->clearMultiSelection();
    EXPECT_EQ(selections.back(), std::make_pair(false, 0));
    EXPECT_FALSE(view->selectionMode());
}

} // namespace
