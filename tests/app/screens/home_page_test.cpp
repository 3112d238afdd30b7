#include "app/widgets/list_widgets_fixture.h"

#include "models/editor_key.h"
#include "screens/home_page.h"
#include "util/local_time.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/edge_tab.h"
#include "widgets/list_labels.h"
#include "widgets/list_select_drawer.h"
#include "widgets/list_select_panel.h"

#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class HomePageTest : public ListWidgetsFixture {
protected:
    AppHomePage* makePage()
    {
        home = new AppHomePage(state.get(), &editorKey);
        navigator->push(home);
        return home;
    }
    // Waits until the page shows the selected list.
    void waitForContent()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->listArea() != nullptr && home->listArea()->isVisible(); }, 5000));
    }
    QWidget* body() const { return home->findChild<QStackedWidget*>()->currentWidget(); }
    QWidget* child(const char* name) const { return home->findChild<QWidget*>(QString::fromLatin1(name)); }
    void resizeWindow(int width)
    {
        window->resize(width, 700);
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
    for (const Step step : {Step{800, true}, Step{700, false}, Step{720, true}, Step{719, false}, Step{1200, true}}) {
        SCOPED_TRACE(step.width);
        resizeWindow(step.width);
        EXPECT_EQ(home->isWideLayout(), step.wide);
        ASSERT_NE(home->sidePanel(), nullptr);
        EXPECT_EQ(home->sidePanel()->isVisible(), step.wide);
        EXPECT_EQ(home->edgeTab()->isVisible(), !step.wide);
        EXPECT_EQ(home->listDrawer() != nullptr, !step.wide) << "no end drawer in a wide window";
        if (step.wide) {
            EXPECT_EQ(home->sidePanel()->findChild<QLabel*>("sidePanelTitle")->text(), QStringLiteral("Lists"));
            EXPECT_EQ(home->sidePanel()->height(), body()->height()) << "panel and body fill the page's height";
        }
    }
}

TEST_F(HomePageTest, TheEdgeTabOpensTheListDrawerWhichClosesOnAPick)
{
    window->resize(500, 700);
    makePage();
    waitForContent();
    EXPECT_EQ(home->edgeTab()->geometry().right(), child("homeMainArea")->width() - 1) << "on the end edge";
    QTest::mouseClick(home->edgeTab(), Qt::LeftButton);
    Drawer* drawer = home->listDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(navigator->hasModalOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->progress() == 1.0; }, 5000));
    EXPECT_LE(drawer->panel()->width(), ListSelectDrawer::kMaxWidth);
    auto* content = qobject_cast<ListSelectDrawer*>(drawer->content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->findChild<QLabel*>("listSelectDrawerHeader")->text(), QStringLiteral("Select a list"));
    for (ListLabelRow* row : content->panel()->rows())
        EXPECT_FALSE(row->isSelected()) << "no highlighting in the drawer";

    const TaskList target = state->lists()[2];
    QTest::mouseClick(content->panel()->rowFor(target.id), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isOpen(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->id == target.id; }, 5000));
    EXPECT_EQ(home->listArea()->property("text").toString(), target.title) << "the list area follows the selection";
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

    QTest::mouseClick(bar->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen());
    EXPECT_EQ(home->menuDrawer()->side(), Drawer::Side::Start);
    EXPECT_TRUE(navigator->hasModalOpen());
}

TEST_F(HomePageTest, WithoutASelectedListOnlyTheHintTheBarAndTheMenuRemain)
{
    makePage();
    waitForContent();
    state->unsetList();
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeEmptyText"));
    EXPECT_EQ(static_cast<QLabel*>(body())->text(), QStringLiteral("No lists yet. Menu -> Manage lists to create one."));
    EXPECT_EQ(home->listArea(), nullptr);
    EXPECT_FALSE(home->edgeTab()->isVisible());
    EXPECT_FALSE(child("addButtons")->isVisible());
    EXPECT_FALSE(home->sidePanel()->isVisible());
    EXPECT_EQ(home->appBar()->findChild<QToolButton*>("donePageButton"), nullptr) << "no list, no done page";
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen());

    state->selectList(state->lists().front());
    waitForContent();
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeContent"));
}

TEST_F(HomePageTest, TheAddButtonsShowWithListsAndWaitForTheirSheets)
{
    makePage();
    waitForContent();
    auto* add = home->findChild<QToolButton*>("addItemButton");
    auto* addMany = home->findChild<QToolButton*>("addManyButton");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(addMany, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(addMany->isVisible());
    EXPECT_EQ(addMany->geometry().left() - add->geometry().right() - 1, 16) << "side by side, 16 apart";
    const QWidget* area = child("homeMainArea");
    EXPECT_EQ(area->width() - addMany->mapTo(area, QPoint(addMany->width(), 0)).x(), 16) << "at the bottom end";
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(addMany->isEnabled());
}

TEST_F(HomePageTest, SelectingItemsSwitchesTheBarAndCountsInASnackBar)
{
    makePage();
    waitForContent();
    home->onSelectionChanged(true, 1);
    EXPECT_EQ(home->appBar()->objectName(), QStringLiteral("selectionAppBar"));
    EXPECT_EQ(home->appBar()->title(), QStringLiteral("Select tasks"));
    EXPECT_TRUE(home->appBar()->isSelectionMode());
    for (const char* name : {"selectionCloseButton", "selectionMoveButton", "selectionCompleteButton", "selectionDeleteButton"})
        EXPECT_NE(home->appBar()->findChild<QToolButton*>(name), nullptr) << name;
    // Without a list view that selects, the actions do nothing.
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("selectionMoveButton"), Qt::LeftButton);

    home->onSelectionChanged(true, 2);
    home->onSelectionChanged(true, 2);
    home->onSelectionChanged(false, 0);
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"1 item selected", false}, {"2 items selected", false}}));
    EXPECT_EQ(snackBars->currentText(), QStringLiteral("2 items selected"));
    EXPECT_EQ(home->appBar()->objectName(), QStringLiteral("mainAppBar"));
}

TEST_F(HomePageTest, ShowsProgressUntilTheListsArriveAndTheFilterIsKept)
{
    makePage();
    EXPECT_EQ(body()->objectName(), QStringLiteral("homeProgress"));
    waitForContent();
    home->onFilterChanged(QStringLiteral("appointment"));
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
    AppState broken(std::make_unique<AppDatabase>(openConnection(blocker.fileName(), QString())));
    TaskList list;
    list.id = QStringLiteral("l-1");
    list.title = QStringLiteral("Somewhere");
    list.type = QStringLiteral("todo");
    broken.selectList(list);

    home = new AppHomePage(&broken, &editorKey);
    navigator->push(home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body()->objectName() == QStringLiteral("homeErrorText"); }, 5000));
    const QString text = static_cast<QLabel*>(body())->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error: "))) << text.toStdString();
    EXPECT_GT(text.size(), 7);
    QTest::mouseClick(home->appBar()->findChild<QToolButton*>("menuButton"), Qt::LeftButton);
    EXPECT_TRUE(home->menuDrawer()->isOpen()) << "the menu stays usable";
    delete home;
}

// --- new item defaults ------------------------------------------------------------------------------

struct NewItemCase {
    const char* name;
    const char* listType;
    std::optional<QDate> day;
    std::optional<QString> type;
    const char* expectedType;
};

class TzNewItemDefaults : public ::testing::TestWithParam<NewItemCase> {};

TEST_P(TzNewItemDefaults, FollowTheListAndTheDay)
{
    const NewItemCase& c = GetParam();
    TaskList list;
    list.id = QStringLiteral("list-7");
    list.type = QString::fromLatin1(c.listType);
    const TaskEditorData data = newItemEditorData(list, c.day, c.type);
    EXPECT_EQ(data.listId, list.id);
    EXPECT_EQ(data.type, QString::fromLatin1(c.expectedType));
    EXPECT_EQ(data.sortOrder, 1000000000);
    EXPECT_TRUE(data.title.isEmpty());
    EXPECT_TRUE(data.note.isEmpty());
    EXPECT_EQ(data.importance, 0);
    EXPECT_FALSE(data.titleBold);
    EXPECT_EQ(data.timeToComplete, 0);
    EXPECT_TRUE(data.alertOffsets.isEmpty());
    EXPECT_FALSE(data.isDone);
    EXPECT_FALSE(data.seriesId);
    EXPECT_FALSE(data.recurrenceJson);
    EXPECT_EQ(data.isAllDay, c.day.has_value());
    if (c.day) {
        ASSERT_TRUE(data.deadlineUtc);
        EXPECT_EQ(*data.deadlineUtc, localMidnight(*c.day));
        EXPECT_EQ(data.deadlineUtc->timeSpec(), Qt::UTC);
        EXPECT_EQ(localDateOf(*data.deadlineUtc), *c.day);
        EXPECT_EQ(toLocal(*data.deadlineUtc).time(), QTime(0, 0));
    } else {
        EXPECT_FALSE(data.deadlineUtc);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TzNewItemDefaults,
    ::testing::Values(NewItemCase{"TodoListGivesATask", "todo", std::nullopt, std::nullopt, "task"},
                      NewItemCase{"BucketList", "bucket", std::nullopt, std::nullopt, "bucket"},
                      NewItemCase{"MemoList", "memo", std::nullopt, std::nullopt, "memo"},
                      NewItemCase{"ADayOfTheCalendar", "todo", QDate(2025, 3, 9), QStringLiteral("appointment"), "appointment"},
                      NewItemCase{"ADayHeader", "todo", QDate(2025, 10, 5), QStringLiteral("task"), "task"}),
    [](const ::testing::TestParamInfo<NewItemCase>& info) { return std::string(info.param.name); });

} // namespace
