/*
 * Checks that TapRow emits tapped for a left click released inside it and for Return, Enter or
 * Space, and for nothing else. The fixture shows the row, makes its window active and gives it
 * focus, so key clicks reach it.
 */
#include "widgets/kit/tap_row.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TapRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        row.resize(200, 48);
        row.show();
        row.activateWindow();
        // Keyboard focus, and with it the key tests, needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
        row.setFocus();
    }

    TapRow row;
    QSignalSpy taps{&row, &TapRow::tapped};
};

TEST_F(TapRowTest, ALeftClickReleasedInsideTaps)
{
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps.count(), 1);
    EXPECT_FALSE(row.isPressed());
}

TEST_F(TapRowTest, APressReleasedOutsideOrAnotherButtonDoesNot)
{
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(row.isPressed());
    // y 80 lies below the 48-high row, so this release is outside it.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_FALSE(row.isPressed());
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps.count(), 0);
}

TEST_F(TapRowTest, EnterReturnAndSpaceTapOtherKeysDoNot)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&row, key);
    QTest::keyClick(&row, Qt::Key_A);
    QTest::keyClick(&row, Qt::Key_Escape);
    // One tap for each of the three keys in the loop. A and Escape add none.
    EXPECT_EQ(taps.count(), 3);
}

} // namespace
