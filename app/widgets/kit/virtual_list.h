#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <vector>

class QTimer;

// What a VirtualList shows: the number of items, their heights (computed from the data, never from a
// widget) and the widgets that draw them. Widgets are made per kind and rebound to other items as the list
// scrolls, so everything an item's widget shows comes from bindWidget, and per-item state (an open swipe
// pane, a selection) lives with the owner, keyed by the item's identity, and is restored in bindWidget.
class VirtualListDelegate {
public:
    virtual ~VirtualListDelegate() = default;

    virtual int count() const = 0;
    // Items of one kind share widgets.
    virtual int kindOf(int index) const { return 0; }
    // A new widget for kind; the list owns it.
    virtual QWidget* createWidget(int kind) = 0;
    virtual void bindWidget(QWidget* widget, int index) = 0;
    // The widget leaves its item (scrolled away or reset); optional.
    virtual void unbindWidget(QWidget* widget) {}
    // The item's height at this width. The list caches it until the owner invalidates it or the width changes.
    virtual int heightFor(int index, int width) const = 0;

    // Drag-reorder: the part of a widget made for kind that starts a drag (null: none), and whether the
    // item at index may be dragged now.
    virtual QWidget* dragHandleOf(QWidget* widget, int kind) const { return nullptr; }
    virtual bool canDrag(int index) const { return false; }
};

// A vertical list that creates item widgets only for the visible range plus a margin, and recycles them.
class VirtualList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Range {
        int first = -1;
        int last = -1;
        bool isEmpty() const { return first < 0; }
    };
    // from: the dragged item's index; to: the index it takes once moved (counted after its removal, unlike
    // Qt's item views, whose drop row counts before it). Not called when they are equal.
    using DropCallback = std::function<void(int from, int to)>;

    explicit VirtualList(QWidget* parent = nullptr);
    ~VirtualList() override;

    // Not owned; it must outlive the list or be replaced first.
    void setDelegate(VirtualListDelegate* delegate);
    // The items changed: every widget is rebound and every height asked again. The scroll position goes
    // back to the top unless keepScrollPosition (then it is clamped to the new length).
    void reset(bool keepScrollPosition = false);
    // Items changed in place (same count, same heights): the realized widgets are bound again.
    void rebindVisible();
    void invalidateHeight(int index);

    // Scrolls so that the item's top is at the top of the view (as far as the list's length allows).
    void jumpToIndex(int index);
    // Items that show at least one pixel in the view.
    Range visibleRange() const;
    int itemTop(int index) const;
    int itemHeight(int index) const;
    // The widget bound to index, when it is realized.
    QWidget* widgetFor(int index) const;
    int realizedCount() const { return int(m_realized.size()); }
    // Extra pixels above and below the view whose items are realized too (default 200).
    void setOverscan(int pixels);

    void setDropCallback(DropCallback callback) { m_onDrop = std::move(callback); }
    bool isDragging() const { return m_dragFrom >= 0; }

signals:
    // The view scrolled (by the user or a jump); for closing open swipe panes, for instance.
    void scrolled(int offset);
    void visibleRangeChanged(int first, int last);
    // The realized widgets were placed again (a scroll, a reset, a resize).
    void laidOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void computeHeights(int from);
    void updateScrollRange();
    void layoutItems();
    QWidget* takeWidget(int kind);
    void recycle(int index);
    void recycleAll();
    int indexAt(int contentY) const;
    int displayTop(int index) const;
    int dropIndexFor(int draggedTop) const;
    void beginDrag(QWidget* item, const QPoint& viewportPos);
    void moveDrag(const QPoint& viewportPos);
    void endDrag();
    // Forgets a drag without a drop.
    void stopDrag();
    void autoScrollTick();

    VirtualListDelegate* m_delegate = nullptr;
    std::vector<int> m_heights;
    // m_tops[i] = top of item i; m_tops[count] = total height.
    std::vector<int> m_tops;
    int m_width = -1;
    int m_overscan = 200;
    QMap<int, QWidget*> m_realized;
    QHash<QWidget*, int> m_kindOf;
    QHash<QWidget*, QWidget*> m_itemOfHandle;
    QHash<int, QList<QWidget*>> m_pool;
    Range m_lastRange;
    DropCallback m_onDrop;
    // Drag-reorder.
    int m_dragFrom = -1;
    int m_dragTo = -1;
    int m_dragGrabOffset = 0;
    int m_dragPointerY = 0;
    QPointer<QWidget> m_dragWidget;
    QTimer* m_autoScroll;
};
