/*
 * Tests WorkIndicator, which shows a card with text and a progress bar while work runs. Each call
 * to show returns a function that ends that piece of work. Shows stack: the newest is the one
 * visible, and ending it brings back the one below. The fixture puts a button that fills the whole
 * window under the indicator. That button shows whether a click or key gets through, or whether
 * work that blocks input covers the window, takes its input and holds keyboard focus until it
 * ends.
 */
#include "widgets/kit/work_indicator.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WorkIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        below = new QPushButton("below", window.get());
        below->setGeometry(0, 0, 800, 600);
        indicator = new WorkIndicator(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The progress bar is found by object name inside the indicator.
    QProgressBar* bar() const { return indicator->findChild<QProgressBar*>("workIndicatorProgress"); }

    std::unique_ptr<QWidget> window;
    QPushButton* below = nullptr;
    WorkIndicator* indicator = nullptr;
};

TEST_F(WorkIndicatorTest, ShowsTheWorkAndHowFarItHasComeUntilItEnds)
{
    auto progress = std::make_shared<WorkProgress>();
    // The WorkProgress is shared, so the test can report progress while the indicator shows it.
    // The last field says whether input is blocked.
    std::function<void()> end = indicator->show({QStringLiteral("Saving the backup…"), progress, false});
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->text(), QStringLiteral("Saving the backup…"));
    // A QProgressBar with a maximum of 0 shows as busy.
    EXPECT_EQ(bar()->maximum(), 0) << "busy while the size is unknown";
    EXPECT_LT(indicator->height(), window->height() / 2) << "only the card: the window below takes input";

    progress->setTotal(200);
    progress->advance(50);
    // The new total reaches the bar some time later, so the test polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar()->maximum() > 0; }, 5000));
    // 50 of 200 is a quarter, whatever scale the bar uses.
    EXPECT_EQ(bar()->value() * 4, bar()->maximum());

    // A second one is shown over it, and the first again when it ends.
    std::function<void()> endSecond = indicator->show({QStringLiteral("Exporting completed items…"), {}, false});
    EXPECT_EQ(indicator->text(), QStringLiteral("Exporting completed items…"));
    endSecond();
    EXPECT_EQ(indicator->text(), QStringLiteral("Saving the backup…"));
    end();
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(WorkIndicatorTest, WorkThatBlocksInputCoversTheWindowAndTakesItsClicksAndKeys)
{
    QSignalSpy clicked(below, &QPushButton::clicked);
    std::function<void()> end = indicator->show({QStringLiteral("Restoring the backup…"), {}, true});
    EXPECT_EQ(indicator->geometry(), window->rect());
    // Whatever widget is at the bottom left gets the click, and the button below must not.
    QTest::mouseClick(window.get()->childAt(10, 590), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);

    end();
    QTest::mouseClick(below, Qt::LeftButton, {}, QPoint(10, 590));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(WorkIndicatorTest, TheKeyboardStaysOnTheScrimAndGoesBackToTheWidgetLastGivenItBeneath)
{
    // Splits the window, so the later focus and clicks can tell the two buttons apart.
    below->setGeometry(0, 0, 400, 600);
    auto* other = new QPushButton("other", window.get());
    other->setGeometry(400, 0, 400, 600);
    other->show();
    below->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(other, &QPushButton::clicked);

    std::function<void()> end = indicator->show({QStringLiteral("Restoring the backup…"), {}, true});
    // While work blocks input, the indicator holds focus.
    EXPECT_EQ(QApplication::focusWidget(), indicator);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), indicator) << "Tab stays";
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), indicator) << "given to a widget beneath, it stays";
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);

    end();
    // Focus goes back to the widget that was last given it while the work ran, not to the one that
    // had it before.
    EXPECT_EQ(QApplication::focusWidget(), other);
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
