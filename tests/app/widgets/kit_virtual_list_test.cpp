/*
 * Tests VirtualList, which creates item widgets only for the rows in view plus an overscan margin
 * and reuses them while scrolling. FakeDelegate serves the list. It builds widgets of two kinds,
 * binds them to an index, reports a fixed height for each item and counts how often each height is
 * asked for. Tests scroll the list, jump to an item, reset it and drag item handles, then compare
 * the list's item geometry with the delegate's heights. Drops are checked through a callback that
 * receives the old and new index.
 */
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Items whose height comes from the data; every tenth item is a header (another kind of widget).
class FakeDelegate : public VirtualListDelegate {
public:
    explicit FakeDelegate(int count)
    {
        // Heights cycle in steps of ten items: index 0 is 24, then 60, 80, 40, 60 and so on, by
        // index % 3.
        for (int i = 0; i < count; ++i)
            heights.push_back(i % 10 == 0 ? 24 : 40 + (i % 3) * 20);
    }

    int count() const override { return int(heights.size()); }
    // Kind 1 is the header kind, on every tenth index.
    int kindOf(int index) const override { return index % 10 == 0 ? 1 : 0; }

    QWidget* createWidget(int kind) override
    {
        // Counts widgets built, to show that scrolling reuses them and does not keep building new
        // ones.
        ++created;
        auto* row = new QWidget;
        row->setProperty("kind", kind);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* handle = new QLabel("=");
        handle->setObjectName("handle");
        layout->addWidget(handle);
        auto* label = new QLabel;
        label->setObjectName("text");
        layout->addWidget(label, 1);
        return row;
    }

    void bindWidget(QWidget* widget, int index) override
    {
        // Checked on every bind, so a widget of one kind bound to an item of the other kind fails
        // the test.
        EXPECT_EQ(widget->property("kind").toInt(), kindOf(index)) << "widgets are reused within their kind";
        widget->setProperty("index", index);
        widget->findChild<QLabel*>("text")->setText(QStringLiteral("item %1").arg(index));
    }

    int heightFor(int index, int width) const override
    {
        // The width is ignored. Each call is counted per index, to check that the list caches
        // heights.
        ++heightCalls[index];
        return heights[size_t(index)];
    }

    QWidget* dragHandleOf(QWidget* widget, int kind) const override
    {
        // Only kind 0 has a handle, so header items cannot be dragged.
        return kind == 0 ? widget->findChild<QLabel*>("handle") : nullptr;
    }
    bool canDrag(int index) const override { return draggable; }

    std::vector<int> heights;
    mutable std::map<int, int> heightCalls;
    int created = 0;
    bool draggable = true;
};

class VirtualListTest : public ::testing::Test {
protected:
    void make(int count)
    {
        // The fixture owns the delegate, and the list only gets a raw pointer to it.
        delegate = std::make_unique<FakeDelegate>(count);
        list = std::make_unique<VirtualList>();
        list->resize(300, 400);
        // 100 px of items beyond the view are also realized.
        list->setOverscan(100);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        // The delegate is set once the list is shown and exposed, so the first layout sees the
        // real viewport.
        list->setDelegate(delegate.get());
    }

    // Reads back the index that bindWidget stored on the widget showing that item.
    int boundIndex(int index) const { return list->widgetFor(index)->property("index").toInt(); }

    // Presses the handle of item from, moves the pointer by dy in steps of 10, releases.
    void dragBy(int from, int dy)
    {
        QWidget* handle = list->widgetFor(from)->findChild<QLabel*>("handle");
        // Moves are taken from the handle's starting global position, because the handle can move
        // under the pointer while the item is dragged.
        const QPoint start = handle->mapToGlobal(QPoint(2, 2));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
        const int step = dy > 0 ? 10 : -10;
        // For dy = 100 this sends moves at 10, 20 … 100. For a dy under 10 in size, no move is
        // sent.
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step) {
            const QPoint global = start + QPoint(0, moved);
            QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                             {});
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(0, dy)));
    }

    // Declared before list, so the list is destroyed first and never holds a pointer to a deleted
    // delegate.
    std::unique_ptr<FakeDelegate> delegate;
    std::unique_ptr<VirtualList> list;
};

TEST_F(VirtualListTest, RealizesOnlyTheVisibleRangeAndRecyclesWhileScrolling)
{
    make(2000);
    const int first = list->realizedCount();
    EXPECT_LT(first, 20) << "400 pixels of view and 100 of margin hold a handful of items";
    const VirtualList::Range range = list->visibleRange();
    EXPECT_EQ(range.first, 0);
    // The item after the last visible one starts at or below the 400 px viewport, and the last
    // visible one starts above it.
    EXPECT_EQ(list->itemTop(range.last + 1) >= 400, true);
    EXPECT_LT(list->itemTop(range.last), 400);

    // Steps of 350 px are smaller than the 400 px view, so every item comes into view on the way
    // down.
    for (int value = 0; value <= list->verticalScrollBar()->maximum(); value += 350)
        list->verticalScrollBar()->setValue(value);
    EXPECT_LT(delegate->created, 3 * first) << "scrolling the whole list reuses widgets";
    EXPECT_LT(list->realizedCount(), 20);
    const VirtualList::Range end = list->visibleRange();
    for (int i = end.first; i <= end.last; ++i) {
        ASSERT_NE(list->widgetFor(i), nullptr);
        EXPECT_EQ(boundIndex(i), i);
        EXPECT_EQ(list->widgetFor(i)->height(), delegate->heights[size_t(i)]);
        // Each widget sits at its content position minus the scroll offset.
        EXPECT_EQ(list->widgetFor(i)->y(), list->itemTop(i) - list->verticalScrollBar()->value());
    }
}

TEST_F(VirtualListTest, HeightsAreAskedOncePerIndexUntilInvalidated)
{
    make(300);
    for (int value = 0; value <= list->verticalScrollBar()->maximum(); value += 200)
        list->verticalScrollBar()->setValue(value);
    list->verticalScrollBar()->setValue(0);
    for (const auto& [index, calls] : delegate->heightCalls)
        ASSERT_EQ(calls, 1) << "index " << index;
    // At scroll 0: 24 for item 0, 60 for item 1 and 80 for item 2 put item 3 at 164.
    EXPECT_EQ(list->itemTop(3), 24 + 60 + 80);

    delegate->heights[1] = 100;
    list->invalidateHeight(1);
    // Only the invalidated index is asked again.
    EXPECT_EQ(delegate->heightCalls[1], 2);
    EXPECT_EQ(delegate->heightCalls[2], 1);
    EXPECT_EQ(list->itemTop(3), 24 + 100 + 80);
    EXPECT_EQ(list->widgetFor(1)->height(), 100);
    // Item 2's widget moves to 24 + 100 = 124.
    EXPECT_EQ(list->widgetFor(2)->y(), 124);

    // A new width may wrap text differently: every height is asked again.
    list->resize(250, 400);
    EXPECT_EQ(delegate->heightCalls[2], 2);
}

TEST_F(VirtualListTest, JumpPutsTheItemAtTheTopAsFarAsTheLengthAllows)
{
    make(1000);
    list->jumpToIndex(500);
    EXPECT_EQ(list->visibleRange().first, 500);
    EXPECT_EQ(list->widgetFor(500)->y(), 0);
    EXPECT_EQ(boundIndex(500), 500);

    // The last item cannot reach the top, so the list scrolls to its end and the item's bottom row
    // meets the viewport's bottom row.
    list->jumpToIndex(999);
    EXPECT_EQ(list->visibleRange().last, 999);
    EXPECT_EQ(list->widgetFor(999)->geometry().bottom(), list->viewport()->height() - 1);
}

TEST_F(VirtualListTest, ResetKeepsTheScrollPositionOnlyWhenAsked)
{
    make(1000);
    list->jumpToIndex(300);
    const int offset = list->verticalScrollBar()->value();
    delegate->heights[301] = 33;
    // The changed height of item 301 is picked up, but the scroll offset stays.
    list->reset(true);
    EXPECT_EQ(list->verticalScrollBar()->value(), offset);
    EXPECT_EQ(list->widgetFor(301)->height(), 33);
    EXPECT_EQ(boundIndex(300), 300);

    // Shrinking to 50 items makes the old offset too large, so it must be clamped to the new
    // maximum.
    delegate->heights.resize(50);
    list->reset(true);
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum()) << "clamped to the new length";
    // Without an argument, reset returns to the top.
    list->reset();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->visibleRange().first, 0);
}

struct DropCase {
    int from;
    int dy;
    int expectedTo; // -1: no call
    const char* why;
};

class VirtualListDropTest : public VirtualListTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(VirtualListDropTest, DropGivesTheIndexTheItemTakesOnceMoved)
{
    // Makes a 0-item list and then swaps in a three-item delegate that is local to this test.
    make(0);
    // Three equal items of the draggable kind.
    struct ThreeCards : FakeDelegate {
        ThreeCards()
            : FakeDelegate(3)
        {
            heights = {40, 40, 40};
        }
        // Every item is of kind 0, so each one has a handle.
        int kindOf(int) const override { return 0; }
    };
    auto three = std::make_unique<ThreeCards>();
    list->setDelegate(three.get());
    int calls = 0;
    int from = -1;
    int to = -1;
    list->setDropCallback([&](int f, int t) {
        ++calls;
        from = f;
        to = t;
    });
    const DropCase& c = GetParam();
    dragBy(c.from, c.dy);
    EXPECT_FALSE(list->isDragging());
    if (c.expectedTo < 0) {
        EXPECT_EQ(calls, 0) << c.why;
    } else {
        ASSERT_EQ(calls, 1) << c.why;
        EXPECT_EQ(from, c.from) << c.why;
        EXPECT_EQ(to, c.expectedTo) << c.why;
    }
    // Detaches the local delegate before it is destroyed at the end of the test, because the
    // fixture's list outlives it.
    list->setDelegate(nullptr);
}

// Each case drags item from by dy and expects the callback's new index, or no call when expectedTo
// is -1. With three 40 px items, 300 px down goes past the end but still gives the last index.
INSTANTIATE_TEST_SUITE_P(Drops, VirtualListDropTest,
                         ::testing::Values(DropCase{0, 100, 2, "first of three below the last: order 2, 3, 1"},
                                           DropCase{2, -100, 0, "last to the top"},
                                           DropCase{0, 30, 1, "past the next item's middle"},
                                           DropCase{1, 10, -1, "not past a neighbour's middle: no call"},
                                           DropCase{1, 40, 2, "one down"},
                                           DropCase{0, 300, 2, "far below the end stays last"}));

// Checks that canDrag decides whether a handle drag leads to a drop. When canDrag is false, the
// same drag that later moves the item leaves no call.
TEST_F(VirtualListTest, DragOnlyWhereTheOwnerAllows)
{
    make(30);
    int calls = 0;
    list->setDropCallback([&](int, int) { ++calls; });
    delegate->draggable = false;
    dragBy(1, 100);
    EXPECT_EQ(calls, 0);
    delegate->draggable = true;
    dragBy(1, 100);
    EXPECT_EQ(calls, 1);
}

} // namespace
