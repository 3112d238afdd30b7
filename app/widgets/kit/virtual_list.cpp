/*
 * VirtualList keeps each item's height (-1 until asked of the delegate) and prefix sums in m_tops,
 * n + 1 entries, so tops, total height and indexAt are lookups or a binary search. layoutItems
 * binds widgets only for items in view plus overscan, taking them from per-kind pools and
 * recycling the rest, keyed by index in m_realized. A press on an item's drag handle lifts that
 * widget to follow the pointer, while displayTop shifts the items between its origin and drop
 * index by its height. On release, from and to go to m_onDrop, which reorders the data.
 * Auto-scroll near the edges moves the scroll bar, and scrollContentsBy feeds that back into the
 * drag.
 */
#include "widgets/kit/virtual_list.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kAutoScrollEdge = 32;
constexpr int kAutoScrollIntervalMs = 16;

} // namespace

VirtualList::VirtualList(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_autoScroll(new QTimer(this))
{
    setObjectName(QStringLiteral("virtualList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(20);
    // tops[0] stays 0, so with no items the total height, back(), is 0.
    m_tops.assign(1, 0);
    m_autoScroll->setInterval(kAutoScrollIntervalMs);
    connect(m_autoScroll, &QTimer::timeout, this, &VirtualList::autoScrollTick);
}

VirtualList::~VirtualList() = default;

void VirtualList::setDelegate(VirtualListDelegate* delegate)
{
    recycleAll();
    // Widgets of the former delegate are of no use to the new one.
    for (QList<QWidget*>& widgets : m_pool)
        qDeleteAll(widgets);
    m_pool.clear();
    m_kindOf.clear();
    m_itemOfHandle.clear();
    m_delegate = delegate;
    reset();
}

void VirtualList::reset(bool keepScrollPosition)
{
    const int offset = verticalScrollBar()->value();
    stopDrag();
    recycleAll();
    m_width = viewport()->width();
    // Every height is asked again; a negative count counts as none.
    m_heights.assign(m_delegate ? size_t(qMax(0, m_delegate->count())) : 0, -1);
    computeHeights(0);
    updateScrollRange();
    {
        // One layout below, whether the value moves or not.
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(keepScrollPosition ? offset : 0);
    }
    layoutItems();
    // For example, a reset to the top from 300, or a kept position cut down by shorter content.
    if (verticalScrollBar()->value() != offset)
        emit scrolled(verticalScrollBar()->value());
}

void VirtualList::rebindVisible()
{
    if (!m_delegate)
        return;
    for (auto it = m_realized.cbegin(); it != m_realized.cend(); ++it)
        m_delegate->bindWidget(it.value(), it.key());
}

void VirtualList::invalidateHeight(int index)
{
    if (index < 0 || index >= int(m_heights.size()))
        return;
    m_heights[size_t(index)] = -1;
    // Only tops from this index on change.
    computeHeights(index);
    updateScrollRange();
    layoutItems();
}

void VirtualList::computeHeights(int from)
{
    const int n = int(m_heights.size());
    m_tops.resize(size_t(n) + 1);
    // Otherwise m_tops[from] must already be right. Heights 40, 60 and an unknown one answered as
    // 30 give tops 0, 40, 100, 130.
    if (from == 0)
        m_tops[0] = 0;
    for (int i = from; i < n; ++i) {
        int& h = m_heights[size_t(i)];
        if (h < 0)
            h = qMax(0, m_delegate->heightFor(i, m_width));
        m_tops[size_t(i) + 1] = m_tops[size_t(i)] + h;
    }
}

void VirtualList::updateScrollRange()
{
    const int total = m_tops.back();
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // Total 1000 with a 300-high viewport allows values 0 to 700.
    verticalScrollBar()->setRange(0, qMax(0, total - page));
}

int VirtualList::itemTop(int index) const
{
    return (index >= 0 && index < int(m_heights.size())) ? m_tops[size_t(index)] : -1;
}

int VirtualList::itemHeight(int index) const
{
    return (index >= 0 && index < int(m_heights.size())) ? m_heights[size_t(index)] : -1;
}

QWidget* VirtualList::widgetFor(int index) const
{
    return m_realized.value(index, nullptr);
}

void VirtualList::setOverscan(int pixels)
{
    m_overscan = pixels;
    layoutItems();
}

int VirtualList::indexAt(int contentY) const
{
    const int n = int(m_heights.size());
    // The last item whose top is at or above contentY.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.begin() + n, contentY);
    // With tops 0, 40, 100, 130: y 40 finds the bound at index 2 and returns item 1; y below 0
    // gives 0, and y past the end gives the last item.
    return qBound(0, int(it - m_tops.begin()) - 1, n - 1);
}

void VirtualList::jumpToIndex(int index)
{
    if (index < 0 || index >= int(m_heights.size()))
        return;
    verticalScrollBar()->setValue(m_tops[size_t(index)]);
}

VirtualList::Range VirtualList::visibleRange() const
{
    const int n = int(m_heights.size());
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Empty when there are no items, when scrolled past the content or when the viewport has no
    // height.
    if (n == 0 || m_tops.back() <= top || viewport()->height() <= 0)
        return {};
    // bottom - 1 leaves out an item that starts exactly at the viewport's bottom.
    Range range{indexAt(top), indexAt(bottom - 1)};
    // Items without height show nothing.
    while (range.first < range.last && m_heights[size_t(range.first)] == 0)
        ++range.first;
    return range;
}

QWidget* VirtualList::takeWidget(int kind)
{
    QList<QWidget*>& pool = m_pool[kind];
    if (!pool.isEmpty())
        return pool.takeLast();
    QWidget* widget = m_delegate->createWidget(kind);
    // New widgets are made only when the pool of that kind is empty; the handle filter is
    // installed once here and stays on reused widgets.
    widget->setParent(viewport());
    m_kindOf.insert(widget, kind);
    if (QWidget* handle = m_delegate->dragHandleOf(widget, kind)) {
        handle->installEventFilter(this);
        handle->setCursor(Qt::OpenHandCursor);
        m_itemOfHandle.insert(handle, widget);
    }
    return widget;
}

void VirtualList::recycle(int index)
{
    QWidget* widget = m_realized.take(index);
    if (!widget)
        return;
    if (m_delegate)
        m_delegate->unbindWidget(widget);
    // Hidden and pooled by kind, not deleted.
    widget->hide();
    m_pool[m_kindOf.value(widget)].append(widget);
}

void VirtualList::recycleAll()
{
    const QList<int> indexes = m_realized.keys();
    for (int index : indexes)
        recycle(index);
}

int VirtualList::displayTop(int index) const
{
    const int top = m_tops[size_t(index)];
    if (m_dragFrom < 0 || index == m_dragFrom)
        return top;
    const int h = m_heights[size_t(m_dragFrom)];
    // Dragging item 2 (height 50) to 5 draws items 3 to 5 50 higher to close its gap; dragging 5
    // to 2 draws items 2 to 4 50 lower. The dragged item itself is placed at the pointer.
    if (m_dragFrom < m_dragTo && index > m_dragFrom && index <= m_dragTo)
        return top - h;
    if (m_dragTo < m_dragFrom && index >= m_dragTo && index < m_dragFrom)
        return top + h;
    return top;
}

void VirtualList::layoutItems()
{
    const int n = int(m_heights.size());
    if (!m_delegate || n == 0) {
        recycleAll();
        emit laidOut();
        return;
    }
    const int offset = verticalScrollBar()->value();
    const int width = viewport()->width();
    int first = indexAt(qMax(0, offset - m_overscan));
    int last = indexAt(offset + viewport()->height() + m_overscan);
    if (m_dragFrom >= 0) {
        // Shifted neighbours may come one item into view.
        first = qMax(0, first - 1);
        last = qMin(n - 1, last + 1);
    }
    const QList<int> realized = m_realized.keys();
    for (int index : realized) {
        // The dragged widget stays bound even when scrolled away, so it keeps following the
        // pointer.
        if ((index < first || index > last) && index != m_dragFrom)
            recycle(index);
    }
    for (int index = first; index <= last; ++index) {
        QWidget* widget = m_realized.value(index, nullptr);
        if (!widget) {
            widget = takeWidget(m_delegate->kindOf(index));
            m_realized.insert(index, widget);
            m_delegate->bindWidget(widget, index);
        }
        widget->setGeometry(0, displayTop(index) - offset, width, m_heights[size_t(index)]);
        widget->show();
    }
    if (QWidget* dragged = m_realized.value(m_dragFrom, nullptr)) {
        // Pointer y minus the grab offset keeps the grabbed point of the item under the pointer.
        dragged->setGeometry(0, m_dragPointerY - m_dragGrabOffset, width, m_heights[size_t(m_dragFrom)]);
        dragged->show();
        dragged->raise();
    }
    const Range range = visibleRange();
    if (range.first != m_lastRange.first || range.last != m_lastRange.last) {
        m_lastRange = range;
        emit visibleRangeChanged(range.first, range.last);
    }
    emit laidOut();
}

void VirtualList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only a width change asks for heights again; a height change only updates the range and
    // layout.
    if (m_delegate && viewport()->width() != m_width) {
        // Heights follow the width (wrapped text): ask again.
        m_width = viewport()->width();
        std::fill(m_heights.begin(), m_heights.end(), -1);
        computeHeights(0);
    }
    updateScrollRange();
    layoutItems();
}

void VirtualList::scrollContentsBy(int, int)
{
    // The pointer stands still while the content scrolls under it, so the drop index is worked out
    // again from the same pointer y.
    if (m_dragFrom >= 0)
        moveDrag(QPoint(0, m_dragPointerY));
    else
        layoutItems();
    emit scrolled(verticalScrollBar()->value());
}

int VirtualList::dropIndexFor(int draggedTop) const
{
    // The dragged item passes a neighbour once it covers the neighbour's middle (where the neighbour
    // stands with the dragged item still in its place).
    const int n = int(m_heights.size());
    const int draggedBottom = draggedTop + m_heights[size_t(m_dragFrom)];
    auto middle = [this](int i) { return m_tops[size_t(i)] + m_heights[size_t(i)] / 2; };
    int to = m_dragFrom;
    if (draggedTop >= m_tops[size_t(m_dragFrom)]) {
        // With item 1 at top 40, height 60 (middle 70), dragging item 0 (height 40) to top 35 puts
        // its bottom at 75, past 70, so the drop index becomes 1.
        while (to + 1 < n && middle(to + 1) < draggedBottom)
            ++to;
    } else {
        while (to - 1 >= 0 && middle(to - 1) > draggedTop)
            --to;
    }
    return to;
}

void VirtualList::beginDrag(QWidget* item, const QPoint& viewportPos)
{
    const int index = m_realized.key(item, -1);
    if (index < 0 || !m_delegate->canDrag(index))
        return;
    m_dragFrom = m_dragTo = index;
    m_dragWidget = item;
    m_dragPointerY = viewportPos.y();
    // Where in the item the pointer grabbed it: item top 120 with scroll 100 stands at viewport y
    // 20, so a press at 30 gives 10.
    m_dragGrabOffset = viewportPos.y() - (m_tops[size_t(index)] - verticalScrollBar()->value());
    // Lifted above the others while it moves.
    auto* shadow = new QGraphicsDropShadowEffect(item);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    item->setGraphicsEffect(shadow);
    m_autoScroll->start();
    layoutItems();
}

void VirtualList::moveDrag(const QPoint& viewportPos)
{
    m_dragPointerY = viewportPos.y();
    const int h = m_heights[size_t(m_dragFrom)];
    const int top = verticalScrollBar()->value() + m_dragPointerY - m_dragGrabOffset;
    // Clamped to the content, so dragging past either end gives the first or last index.
    m_dragTo = dropIndexFor(qBound(0, top, qMax(0, m_tops.back() - h)));
    layoutItems();
}

void VirtualList::stopDrag()
{
    m_dragFrom = m_dragTo = -1;
    if (m_dragWidget)
        m_dragWidget->setGraphicsEffect(nullptr);
    m_dragWidget = nullptr;
    m_autoScroll->stop();
}

void VirtualList::endDrag()
{
    const int from = m_dragFrom;
    const int to = m_dragTo;
    stopDrag();
    layoutItems();
    if (from != to && m_onDrop)
        m_onDrop(from, to);
}

void VirtualList::autoScrollTick()
{
    const int h = viewport()->height();
    int delta = 0;
    // Speed grows with depth into the 32-pixel edge: pointer y 10 gives -(22)/2 - 2 = -13 pixels a
    // tick, y 0 gives -18.
    if (m_dragPointerY < kAutoScrollEdge)
        delta = -(kAutoScrollEdge - m_dragPointerY) / 2 - 2;
    else if (m_dragPointerY > h - kAutoScrollEdge)
        delta = (m_dragPointerY - (h - kAutoScrollEdge)) / 2 + 2;
    if (delta != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
}

bool VirtualList::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* item = m_itemOfHandle.value(static_cast<QWidget*>(watched), nullptr);
    // Only registered drag handles are handled here.
    if (!item)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        beginDrag(item, viewport()->mapFromGlobal(mouse->globalPosition()).toPoint());
        // The press is swallowed only if canDrag let the drag begin.
        return m_dragFrom >= 0;
    }
    case QEvent::MouseMove:
        if (m_dragFrom < 0)
            return false;
        moveDrag(viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (m_dragFrom < 0 || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        endDrag();
        return true;
    default:
        return false;
    }
}
