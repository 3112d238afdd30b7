/*
 * Puts a VirtualList of named items after a line edit and drives a ListKeyboardCursor on it with
 * Tab, the arrow keys, Enter and the mouse. The cursor is given four functions by the fixture: the
 * item count, whether an item may be current, an item's name, and what to do when an item is
 * activated, which here records its name in activated. Tests read the current item by its index
 * and check the focus ring against the item widget found by name.
 */
#include "widgets/kit/list_keyboard_cursor.h"
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Named items, 50 high; a name starting with "#" is a header, which takes no focus.
class NamedItems : public VirtualListDelegate {
public:
    // The count is read from names, so editing names and calling reset rebuilds the list with the
    // new items.
    int count() const override { return int(names.size()); }
    QWidget* createWidget(int) override { return new QWidget; }
    // The object name is set so ringOn can find an item's widget by name.
    void bindWidget(QWidget* widget, int index) override { widget->setObjectName(names[index]); }
    // Every item is 50 px high, so "Later 7" at index 12 starts 600 px down.
    int heightFor(int, int) const override { return 50; }

    bool isHeader(int index) const { return names[index].startsWith(QLatin1Char('#')); }

    QStringList names;
};

class ListKeyboardCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit;
        before->setObjectName("before");
        layout->addWidget(before);
        list = new VirtualList;
        layout->addWidget(list);
        // Five named items and 20 later ones make 25 items, 1250 px in all, far more than the 300
        // px window, so the list scrolls.
        items.names = {"#Today", "Pay rent", "Call Ann", "#Tomorrow", "Buy milk"};
        for (int i = 0; i < 20; ++i)
            items.names << QStringLiteral("Later %1").arg(i);
        list->setDelegate(&items);
        // The second function keeps headers from ever being current, and the fourth records each
        // activated name.
        cursor = new ListKeyboardCursor(list, {[this] { return items.count(); },
                                               [this](int index) { return !items.isHeader(index); },
                                               [this](int index) { return items.names[index]; },
                                               [this](int index) { activated << items.names[index]; }});
        window->resize(300, 300);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus starts on the line edit, so a Tab moves into the list.
        before->setFocus();
    }
    void TearDown() override
    {
        list->setDelegate(nullptr);
        window.reset();
    }

    // The current item's name, or an empty string when the cursor has no current item (index below
    // 0).
    QString current() { return cursor->currentIndex() < 0 ? QString() : items.names[cursor->currentIndex()]; }
    // The ring is drawn around the current item's widget.
    bool ringOn(const QString& name) const
    {
        QWidget* ring = cursor->ring();
        QWidget* item = list->viewport()->findChild<QWidget*>(name);
        // The ring must be visible and cover exactly the item's widget; an item with no widget, or
        // a hidden one, fails the check.
        return ring->isVisible() && item && item->isVisible() && ring->geometry() == item->geometry();
    }
    // Sends the key to whatever has focus, so each press follows focus as it moves.
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    VirtualList* list = nullptr;
    NamedItems items;
    ListKeyboardCursor* cursor = nullptr;
    QStringList activated;
};

TEST_F(ListKeyboardCursorTest, TabEntersAtTheFirstItemAndTheArrowsSkipHeaders)
{
    // Tab enters at "Pay rent", index 1, the first item that is not a header.
    press(Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(current(), "Pay rent");
    EXPECT_TRUE(ringOn("Pay rent"));

    // The first Down reaches "Call Ann", and the second skips "#Tomorrow" to reach "Buy milk".
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(current(), "Buy milk") << "the header between is passed over";
    EXPECT_TRUE(ringOn("Buy milk"));
    press(Qt::Key_Up);
    EXPECT_EQ(current(), "Call Ann");
    // "#Today" above cannot be current, so the second Up leaves "Pay rent" current.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(current(), "Pay rent") << "the first item stays current at the top";

    press(Qt::Key_Return);
    EXPECT_EQ(activated, QStringList{"Pay rent"});

    // Leaving the list hides the ring; coming back finds the same item.
    press(Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_FALSE(cursor->ring()->isVisible());
    press(Qt::Key_Tab);
    EXPECT_TRUE(ringOn("Pay rent"));
}

TEST_F(ListKeyboardCursorTest, TheCurrentItemIsScrolledIntoViewAndFollowedThroughARebuild)
{
    list->setFocus(Qt::TabFocusReason);
    // Ten presses go through Call Ann, Buy milk and Later 0 to Later 7, which is index 12 at 600
    // px, below the 300 px window, so the list must scroll.
    for (int i = 0; i < 10; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(current(), "Later 7");
    const int index = cursor->currentIndex();
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    // The bottom of the current item lies within the visible part of the list.
    EXPECT_LE(list->itemTop(index) + 50, list->verticalScrollBar()->value() + list->viewport()->height());
    EXPECT_TRUE(ringOn("Later 7"));

    // Rebuilt with two items above it: the same item stays current.
    items.names.insert(1, "New one");
    items.names.insert(1, "New two");
    // The two inserts move "Later 7" from index 12 to 14, and the cursor still has it as current.
    list->reset(true);
    EXPECT_EQ(current(), "Later 7");

    // Gone: the item that took its place.
    items.names.removeAll("Later 7");
    list->reset(true);
    // With "Later 7" removed, "Later 8" now sits at index 14 and becomes current; keypad Enter
    // activates it.
    EXPECT_EQ(current(), "Later 8");
    press(Qt::Key_Enter);
    EXPECT_EQ(activated, QStringList{"Later 8"});
}

TEST_F(ListKeyboardCursorTest, AClickDoesNotFocusTheList)
{
    // The point (50, 75) falls in the second 50 px row, "Pay rent". The click leaves focus on the
    // line edit and shows no ring.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 75));
    EXPECT_TRUE(before->hasFocus());
    EXPECT_FALSE(cursor->ring()->isVisible());
}

} // namespace
