/*
 * Tests firstClientRect and panelRect, which place the window when it first appears and place a
 * panel over it, and then the real window through HostFixture. Worked cases show the rules. The
 * client area with its frame is centred on the available area, shrunk to fit, and never made
 * smaller than a minimum. A panel is centred on the window, kept narrower than it, and kept on the
 * screen.
 */
#include "host_fixture.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <chrono>

namespace {

struct PlacementCase {
    const char* name;
    QSize client;
    QMargins frame;
    QRect expected; // the client area
};

class FirstPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FirstPlacement, IsWhollyOnTheScreenAndCentred)
{
    const PlacementCase& c = GetParam();
    const QRect available(100, 30, 1400, 870); // a second screen's area below a top panel
    // 400 by 400 is the smallest the client may become.
    EXPECT_EQ(firstClientRect(c.client, QSize(400, 400), c.frame, available), c.expected);
}

// For FitsAndKeepsItsSize, x = 100 + (1400 - 1000) / 2 = 300 and y = 30 + (870 - 700) / 2 = 115.
// With a frame the outer size is 1002 by 725, so the frame sits at y = 30 + 72 = 102 and the
// client 24 below, at 126. When too large, the client takes the whole area less the frame: 1398 by
// 845 at (101, 54).
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPlacement,
    ::testing::Values(PlacementCase{"FitsAndKeepsItsSize", QSize(1000, 700), QMargins(), QRect(300, 115, 1000, 700)},
                      // A title bar of 24 and borders of 1: the frame is centred, the client sits inside it.
                      PlacementCase{"CentredWithItsFrame", QSize(1000, 700), QMargins(1, 24, 1, 1),
                                    QRect(300, 126, 1000, 700)},
                      PlacementCase{"TooLargeShrinksToTheScreen", QSize(2000, 1500), QMargins(1, 24, 1, 1),
                                    QRect(101, 54, 1398, 845)},
                      PlacementCase{"NeverBelowTheMinimum", QSize(300, 250), QMargins(), QRect(600, 265, 400, 400)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PanelCase {
    const char* name;
    QRect window;
    QRect available;
    QRect expected;
};

class PanelPlacement : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelPlacement, IsCentredOnTheWindowWithinItAndKeptOnTheScreen)
{
    const PanelCase& c = GetParam();
    // 624 by 448 is the panel's preferred size and 300 by 300 its minimum.
    EXPECT_EQ(panelRect(QSize(624, 448), QSize(300, 300), c.window, c.available), c.expected);
}

// Over the window, the middle (700, 450) less half of 624 by 448 gives (388, 226). A window 420
// wide gets a panel 388 wide, 16 in from each side. A 250 by 250 window still gets a 300 by 300
// panel. A window reaching x = 1800 puts the panel against the screen's right edge, at 1400 - 624
// = 776.
INSTANTIATE_TEST_SUITE_P(Cases, PanelPlacement,
                         ::testing::Values(PanelCase{"OverTheWindow", QRect(100, 50, 1200, 800), QRect(0, 0, 1400, 900),
                                                     QRect(388, 226, 624, 448)},
                                           PanelCase{"NarrowedToASmallScreen", QRect(0, 0, 400, 500),
                                                     QRect(0, 0, 400, 500), QRect(16, 26, 368, 448)},
                                           PanelCase{"NoWiderThanANarrowWindow", QRect(500, 100, 420, 640),
                                                     QRect(0, 0, 1400, 900), QRect(516, 196, 388, 448)},
                                           PanelCase{"NeverBelowItsMinimum", QRect(500, 100, 250, 250),
                                                     QRect(0, 0, 1400, 900), QRect(475, 75, 300, 300)},
                                           PanelCase{"KeptOnTheScreenBesideTheWindow", QRect(1000, 0, 800, 600),
                                                     QRect(0, 0, 1400, 900), QRect(776, 76, 624, 448)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFixture, TheWindowFirstShowsCentredOnItsScreenAtTheSizeItWasGiven)
{
    // The fake app makes a root widget and the content wait is 1 ms, so showWithContent has
    // content to wait for and waits only briefly.
    fakeApp.setCreatesRootWidget(true);
    options.contentWait = std::chrono::milliseconds(1);
    createWindow();
    // As the app restores a saved size: keeping the top-left corner where the window was made.
    window->setGeometry(0, 0, 500, 420);
    window->showWithContent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));

    const QRect available = window->screen()->availableGeometry();
    // The given size is kept; only the position moves away from the top-left corner.
    EXPECT_EQ(window->size(), QSize(500, 420));
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    // The two centres must be within 2 pixels of each other in total, which leaves room for
    // rounding.
    EXPECT_LE((window->frameGeometry().center() - available.center()).manhattanLength(), 2);
}

} // namespace
