/*
 * Checks the application-wide wheel behaviour from AppScrollBehavior on a scroll area that holds a
 * drop-down and a spin box. A wheel tick over one of them while it lacks focus must leave its
 * value unchanged and go unaccepted, so the page can scroll instead; once the control has focus,
 * it takes the wheel as usual.
 */
#include "widgets/kit/app_scroll_behavior.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A page that scrolls, holding a drop-down and a spin box among other fields.
class ScrollBehaviorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function-local static makes install run once per process, though SetUp runs for every
        // test.
        static const bool installed = (AppScrollBehavior::install(*qApp), true);
        (void)installed;
        page = std::make_unique<QScrollArea>();
        page->resize(300, 200);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        combo = new QComboBox;
        combo->addItems({"2025", "2026", "2027", "2028"});
        // Index 1 and value 5 leave room on both sides, so one tick can change either value.
        combo->setCurrentIndex(1);
        spin = new QSpinBox;
        spin->setValue(5);
        layout->addWidget(combo);
        layout->addWidget(spin);
        // The spacing makes the column far taller than the 200-pixel page, so the page can scroll.
        layout->addSpacing(1000);
        page->setWidget(column);
        page->setWidgetResizable(true);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    // One wheel tick down over the widget's centre; true when the widget took it.
    static bool wheelDown(QWidget* widget)
    {
        const QPointF pos = QRectF(widget->rect()).center();
        // An angle delta of (0, -120) is one standard notch down; isAccepted after sending shows
        // whether the widget kept it.
        QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    }

    std::unique_ptr<QScrollArea> page;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
};

TEST_F(ScrollBehaviorTest, TheWheelOverAnUnfocusedControlLeavesItsValueAndPassesOn)
{
    struct Case {
        const char* name;
        QWidget* control;
        std::function<int()> value;
    };
    // Each case pairs a control with a reader of its value, so one loop checks both.
    for (const Case& c : {Case{"drop-down", combo, [&] { return combo->currentIndex(); }},
                          Case{"spin box", spin, [&] { return spin->value(); }}}) {
        SCOPED_TRACE(c.name);
        // Focus moves to the page, so the control starts unfocused.
        page->setFocus();
        ASSERT_FALSE(c.control->hasFocus());
        const int before = c.value();
        EXPECT_FALSE(wheelDown(c.control)) << "left to the page, which scrolls";
        EXPECT_EQ(c.value(), before);
        // Otherwise the tick itself would focus the control, and the value would change after all.
        EXPECT_NE(c.control->focusPolicy(), Qt::WheelFocus);

        c.control->setFocus();
        ASSERT_TRUE(c.control->hasFocus());
        EXPECT_TRUE(wheelDown(c.control)) << "a focused control still takes the wheel";
        EXPECT_NE(c.value(), before);
    }
}

} // namespace
