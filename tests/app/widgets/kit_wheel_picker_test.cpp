/*
 * Tests WheelPicker, which selects one of a list of items with keys, the mouse wheel, drags and
 * clicks, and which can loop from one end to the other. makePicker builds a twelve-item picker
 * sized to its size hint. A table of key cases checks moving, wrapping and stopping at the ends.
 * Other tests check wheel notches, drag snapping, clicks on a row and keeping the index when items
 * change.
 */
#include "widgets/kit/wheel_picker.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Twelve items, five rows shown, rows 32 high.
std::unique_ptr<WheelPicker> makePicker(bool looping, int index)
{
    auto picker = std::make_unique<WheelPicker>();
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items << QStringLiteral("item %1").arg(i);
    picker->setItems(items);
    picker->setLooping(looping);
    picker->setCurrentIndex(index);
    // The height comes from the size hint, which fixes where the centre band and the other rows
    // lie.
    picker->resize(120, picker->sizeHint().height());
    picker->show();
    return picker;
}

struct KeyCase {
    bool looping;
    int start;
    Qt::Key key;
    int expected;
};

class WheelPickerKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WheelPickerKeyTest, KeysMoveWrapOrStopAtTheEnds)
{
    const KeyCase& c = GetParam();
    auto picker = makePicker(c.looping, c.start);
    QTest::keyClick(picker.get(), c.key);
    EXPECT_EQ(picker->currentIndex(), c.expected);
}

// Page keys move five rows. Not looping, 9 stops at 11. Looping, 9 + 5 = 14 wraps to 2.
INSTANTIATE_TEST_SUITE_P(Keys, WheelPickerKeyTest,
                         ::testing::Values(KeyCase{false, 0, Qt::Key_Down, 1}, KeyCase{false, 0, Qt::Key_Up, 0},
                                           KeyCase{true, 0, Qt::Key_Up, 11}, KeyCase{true, 11, Qt::Key_Down, 0},
                                           KeyCase{false, 0, Qt::Key_PageDown, 5},
                                           KeyCase{false, 9, Qt::Key_PageDown, 11},
                                           KeyCase{true, 9, Qt::Key_PageDown, 2}, KeyCase{false, 4, Qt::Key_End, 11},
                                           KeyCase{true, 4, Qt::Key_Home, 0}, KeyCase{false, 3, Qt::Key_PageUp, 0}));

TEST(WheelPickerTest, QuickKeyRepeatsAllCount)
{
    auto picker = makePicker(false, 0);
    QSignalSpy changed(picker.get(), &WheelPicker::currentIndexChanged);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(picker.get(), Qt::Key_Down);
    EXPECT_EQ(picker->currentIndex(), 3);
    // Each of the three quick presses counts and sends its own signal.
    EXPECT_EQ(changed.size(), 3);
    QTest::keyClick(picker.get(), Qt::Key_Home);
    QTest::keyClick(picker.get(), Qt::Key_Up); // already at the start: no signal
    // Home from 3 is the fourth change. Up at index 0 adds none.
    EXPECT_EQ(changed.size(), 4);
    EXPECT_EQ(picker->currentText(), "item 0");
}

TEST(WheelPickerTest, WheelMovesOneRowPerNotch)
{
    auto picker = makePicker(false, 5);
    auto wheel = [&](int dy) {
        const QPointF pos(60, 80);
        // Only the angle delta is set. 120 is one notch.
        QWheelEvent event(pos, picker->mapToGlobal(pos), {}, QPoint(0, dy), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker.get(), &event);
    };
    wheel(-120);
    EXPECT_EQ(picker->currentIndex(), 6) << "rolling towards the user moves down the list";
    wheel(-60);
    EXPECT_EQ(picker->currentIndex(), 6) << "half a notch waits for the other half";
    // The two halves of -60 add up to one notch.
    wheel(-60);
    EXPECT_EQ(picker->currentIndex(), 7);
    // Two notches the other way take 7 back to 5.
    wheel(240);
    EXPECT_EQ(picker->currentIndex(), 5);
}

TEST(WheelPickerTest, DragSnapsToTheNearestRowAndClickPicksARow)
{
    auto picker = makePicker(false, 2);
    const int center = picker->height() / 2;
    // Dragging up by two rows and a bit brings the rows below into the band.
    QTest::mousePress(picker.get(), Qt::LeftButton, {}, QPoint(60, center));
    QTest::mouseMove(picker.get(), QPoint(60, center - 40));
    // 70 px up is two 32 px rows and 6 px more, so the nearest row is two below the start: 2
    // becomes 4.
    QTest::mouseMove(picker.get(), QPoint(60, center - 70));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, {}, QPoint(60, center - 70));
    EXPECT_EQ(picker->currentIndex(), 4);

    // 32 px above the centre is the row just above the band, which selects 4 - 1.
    QTest::mouseClick(picker.get(), Qt::LeftButton, {}, QPoint(60, center - 32));
    EXPECT_EQ(picker->currentIndex(), 3) << "the row above the band";

    // Past the start a drag stops at the first row.
    QTest::mousePress(picker.get(), Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(picker.get(), QPoint(60, 100));
    // The drag moves far beyond the first row, and the picker clamps at index 0.
    QTest::mouseMove(picker.get(), QPoint(60, 400));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, {}, QPoint(60, 400));
    EXPECT_EQ(picker->currentIndex(), 0);
}

TEST(WheelPickerTest, NewItemsKeepTheIndexOrTheNearest)
{
    auto picker = makePicker(false, 10);
    QSignalSpy changed(picker.get(), &WheelPicker::currentIndexChanged);
    // Index 10 does not exist among three items, so it clamps to the last one, 2, and signals
    // once.
    picker->setItems({"a", "b", "c"});
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(picker->currentText(), "c");
    ASSERT_EQ(changed.size(), 1);
    picker->setItems({"x", "y", "z", "w"});
    // Index 2 still exists among four items, so it stays and no signal is sent.
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
