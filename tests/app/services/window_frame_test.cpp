/*
 * Checks `fitWindowSize` against a table of saved sizes and visible screen areas, all measured
 * against one fixed frame whose top-left corner is at (100, 50). Each case expects one of three
 * results: the saved size cut down to the room between the frame's corner and the screen's right
 * and bottom edges, the saved size raised to at least 400 on each side, or the saved size
 * untouched when no screen is known.
 */
#include "services/desktop/window_frame.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. `why` is printed when the row fails, so a failure names its case.
struct FitCase {
    QSizeF saved;
    std::optional<QRectF> screen;
    QSizeF expected;
    const char* why;
};

class FitWindowSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWindowSizeTest, KeepsTheWindowOnScreenAndAtLeast400)
{
    const FitCase& c = GetParam();
    const QRectF frame(100, 50, 800, 600);
    // The last case shows that the 400 minimum wins over the screen. The room there is 300 − 100 =
    // 200 wide and 300 − 50 = 250 high, yet 400 × 400 is expected.
    EXPECT_EQ(fitWindowSize(c.saved, frame, c.screen), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitWindowSizeTest,
    ::testing::Values(
        // The visible area ends 1200 right of the window's left edge and 900 below its top edge.
        FitCase{QSizeF(2000, 1500), QRectF(QPointF(0, 0), QPointF(1300, 950)), QSizeF(1200, 900),
                "clamped to the screen"},
        FitCase{QSizeF(300, 250), QRectF(QPointF(0, 0), QPointF(1300, 950)), QSizeF(400, 400), "never below 400"},
        FitCase{QSizeF(300, 250), std::nullopt, QSizeF(300, 250), "no screen: as saved"},
        FitCase{QSizeF(1000, 700), QRectF(QPointF(0, 0), QPointF(1300, 950)), QSizeF(1000, 700), "fits as saved"},
        FitCase{QSizeF(1000, 700), QRectF(QPointF(0, 0), QPointF(300, 300)), QSizeF(400, 400),
                "screen smaller than the minimum"}));

} // namespace
