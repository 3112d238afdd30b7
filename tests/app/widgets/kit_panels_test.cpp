/*
 * Tests for Drawer, EdgeTab and SidePanel. Drawers slide over the KitWindowTest window, registered
 * with its navigator, and the expected geometries assume a window 800 by 600. SidePanel tests use
 * their own 900 by 600 window: they check the width clamp, divider drags built from synthetic
 * mouse moves, arrow-key movement between rows, and the hide and show buttons.
 */
#include "kit_test_window.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/edge_tab.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/side_panel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DrawerTest : public KitWindowTest {
protected:
    // The content is at least 150 wide; tracking the drawer makes it count for the navigator's
    // hasModalOpen.
    Drawer* makeDrawer(Drawer::Side side)
    {
        auto* drawer = new Drawer(window.get(), side);
        auto* content = new QLabel("content");
        content->setMinimumWidth(150);
        drawer->setContent(content);
        navigator->track(drawer);
        return drawer;
    }
};

TEST_F(DrawerTest, SlidesInFromItsSideAndClosesOnScrimTap)
{
    Drawer* start = makeDrawer(Drawer::Side::Start);
    Drawer* end = makeDrawer(Drawer::Side::End);
    // Makes the end drawer as wide as its content, capped at 240.
    end->setFitContentWidth(240);

    start->openOverlay();
    EXPECT_TRUE(navigator->hasModalOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->progress() == 1.0; }, 5000));
    // The start drawer's panel is 304 wide and runs the full height from the left edge.
    EXPECT_EQ(start->panel()->geometry(), QRect(0, 0, 304, 600));

    QSignalSpy closed(start, &ModalOverlay::closed);
    // x = 100 is inside the 304-wide panel, while x = 700 below is on the scrim.
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(100, 300)); // on the panel: stays open
    EXPECT_TRUE(start->isOpen());
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(700, 300)); // on the scrim
    EXPECT_FALSE(start->isOpen());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(navigator->hasModalOpen());
    // The widget hides only after the closing animation, so the test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isHidden(); }, 5000));

    end->openOverlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return end->progress() == 1.0; }, 5000));
    const QRect panel = end->panel()->geometry();
    // 799 is the last column of the 800-wide window.
    EXPECT_EQ(panel.right(), 799);
    EXPECT_GE(panel.width(), 150);
    EXPECT_LE(panel.width(), 240) << "as wide as its content, at most 240";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(end->isOpen());
}

TEST_F(DrawerTest, EdgeTabSitsOnTheEndEdgeAndReportsClicks)
{
    auto* tab = new EdgeTab(window.get());
    // 24 by 80 on the right edge and centred vertically, (600 - 80) / 2 = 260; after the resize to
    // 500 by 400 it moves to x = 476, y = 160.
    EXPECT_EQ(tab->geometry(), QRect(800 - 24, (600 - 80) / 2, 24, 80));
    Drawer* end = makeDrawer(Drawer::Side::End);
    QObject::connect(tab, &EdgeTab::clicked, end, &ModalOverlay::openOverlay);
    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_TRUE(end->isOpen());
    window->resize(500, 400);
    EXPECT_EQ(tab->geometry(), QRect(500 - 24, (400 - 80) / 2, 24, 80));
}

class SidePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        panel = new SidePanel("Lists", window.get());
        panel->setContent(new QLabel("content"));
        panel->resize(panel->width(), 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The divider is found by its objectName "sidePanelDivider".
    QWidget* divider() const { return panel->findChild<QWidget*>("sidePanelDivider"); }

    // Presses on the divider, moves by each step in turn, releases.
    void drag(std::initializer_list<int> steps)
    {
        QWidget* d = divider();
        // x = 3 is inside the divider; each step is added to the last position, so the moves add
        // up.
        QPoint pos(3, 100);
        QTest::mousePress(d, Qt::LeftButton, {}, pos);
        for (int dx : steps) {
            pos.rx() += dx;
            // Moves are sent straight to the divider with the button held, so each one is handled
            // before the next.
            QMouseEvent move(QEvent::MouseMove, pos, d->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(d, &move);
        }
        QTest::mouseRelease(d, Qt::LeftButton, {}, pos);
    }

    std::unique_ptr<QWidget> window;
    SidePanel* panel = nullptr;
};

// stored is the width asked for; shown is the width expected after the clamp.
struct ClampCase {
    int stored;
    int shown;
};

class SidePanelClampTest : public SidePanelTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SidePanelClampTest, WidthIsClampedToTheRange)
{
    panel->setPanelWidth(GetParam().stored);
    EXPECT_EQ(panel->panelWidth(), GetParam().shown);
    // The widget's width is the panel's width plus the divider.
    EXPECT_EQ(panel->width(), GetParam().shown + SidePanel::kDividerWidth);
}

INSTANTIATE_TEST_SUITE_P(Widths, SidePanelClampTest,
                         ::testing::Values(ClampCase{500, 400}, ClampCase{100, 180}, ClampCase{250, 250}));

TEST_F(SidePanelTest, DividerDragStopsAtTheRangeAndReportsOnlyAtTheEnd)
{
    QSignalSpy finished(panel, &SidePanel::widthDragFinished);
    drag({-100, -100, -100});
    // From the default 240, a total of -300 would give -60, but the width stops at 180;
    // widthDragFinished comes once, at release, with the final width.
    EXPECT_EQ(panel->panelWidth(), 180) << "300 to the left of 240 stops at 180";
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 180);

    // Movements are added one by one: back to the right from the edge moves at once.
    drag({-50, 30});
    // From 180, -50 clamps at 180 and the next +30 gives 210, so the clamp applies at each step
    // instead of following the pointer's total offset.
    EXPECT_EQ(panel->panelWidth(), 210);
    ASSERT_EQ(finished.size(), 2);
}

TEST(SidePanelKeys, UpAndDownGoFromRowToRowOfTheContent)
{
    QWidget window;
    window.resize(900, 600);
    auto* panel = new SidePanel("Lists", &window);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    QList<QPushButton*> rows;
    for (const char* title : {"My memos", "My bucket list", "My to-do list"}) {
        rows << new QPushButton(title);
        layout->addWidget(rows.back());
    }
    panel->setContent(content);
    panel->resize(panel->width(), 600);
    window.show();
    // The window must be active for key clicks to move focus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    rows[0]->setFocus();

    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Down);
    // Down on the last row leaves focus where it is.
    QTest::keyClick(rows[2], Qt::Key_Down);
    EXPECT_TRUE(rows[2]->hasFocus()) << "the last row keeps the keyboard";
    QTest::keyClick(rows[2], Qt::Key_Up);
    EXPECT_TRUE(rows[1]->hasFocus());
}

TEST_F(SidePanelTest, HideAndShowButtonsSwitchTheStrip)
{
    QSignalSpy toggled(panel, &SidePanel::visibilityToggled);
    auto* hide = panel->findChild<QToolButton*>("sidePanelHideButton");
    auto* show = panel->findChild<QToolButton*>("sidePanelShowButton");
    EXPECT_EQ(hide->toolTip(), "Hide lists");
    EXPECT_EQ(show->toolTip(), "Show lists");

    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(panel->isPanelVisible());
    // Hidden, the panel shrinks to kHiddenWidth and only the show button stays visible.
    EXPECT_EQ(panel->width(), SidePanel::kHiddenWidth);
    EXPECT_TRUE(show->isVisible());

    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(panel->isPanelVisible());
    // Shown again, it comes back at 240 plus the divider, and each switch emits visibilityToggled
    // with the new state.
    EXPECT_EQ(panel->width(), 240 + SidePanel::kDividerWidth);
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(toggled.at(1).at(0).toBool());
}

} // namespace
