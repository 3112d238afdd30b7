/*
 * Moves a keyboard cursor over a VirtualList's items through an event filter installed on the
 * list. FocusIn picks an item on screen, Up and Down step between focusable items, and Enter or
 * Return calls activate. The cursor is stored as an index together with that item's key, and
 * resolve finds the key again whenever the items may have changed, falling back to a neighbour
 * when it is gone. A FocusRing child of the viewport is moved over the current item's widget after
 * each layout and each focus change, and hidden when there is none.
 */
#include "widgets/kit/list_keyboard_cursor.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/virtual_list.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr qreal kRingWidth = 2.0;
constexpr qreal kRingRadius = 6.0;

// Drawn over the current item; clicks go through it.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("listFocusRing"));
        // Mouse events pass through to the item below, so the ring never takes a click meant for
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(AppColors::primary), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        // Half the 2-unit pen plus one keeps the whole stroke inside the widget, with a 1-unit gap
        // to its edge; the inset is 2.
        const qreal inset = kRingWidth / 2 + 1;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRingRadius, kRingRadius);
    }
};

} // namespace

ListKeyboardCursor::ListKeyboardCursor(VirtualList* list, Items items)
    : QObject(list)
    , m_list(list)
    , m_items(std::move(items))
    , m_ring(new FocusRing(list->viewport()))
{
    list->setFocusPolicy(Qt::TabFocus);
    list->installEventFilter(this);
    // A layout pass can move or replace the item widgets, so the ring is placed again after each
    // one.
    connect(list, &VirtualList::laidOut, this, &ListKeyboardCursor::placeRing);
}

int ListKeyboardCursor::currentIndex()
{
    return resolve();
}

int ListKeyboardCursor::resolve()
{
    const int count = m_items.count();
    if (m_index < 0 || count <= 0) {
        m_index = -1;
        return -1;
    }
    // The quick case: the stored index still holds a focusable item with the same key.
    if (m_index < count && m_items.focusable(m_index) && m_items.key(m_index) == m_key)
        return m_index;
    // Otherwise the key is searched for from the top, for instance after items were inserted above
    // it.
    for (int i = 0; i < count; ++i) {
        if (m_items.focusable(i) && m_items.key(i) == m_key) {
            m_index = i;
            return i;
        }
    }
    // Gone: the item that took its place, else the one before.
    const int from = qMin(m_index, count - 1);
    const int next = focusableFrom(from, 1);
    setCurrent(next >= 0 ? next : focusableFrom(from, -1));
    return m_index;
}

void ListKeyboardCursor::setCurrentToFirst()
{
    setCurrent(focusableFrom(0, 1));
    scrollIntoView(m_index);
    placeRing();
}

void ListKeyboardCursor::setCurrent(int index)
{
    m_index = index;
    m_key = index >= 0 ? m_items.key(index) : QString();
}

int ListKeyboardCursor::focusableFrom(int index, int step) const
{
    const int count = m_items.count();
    // The bounds test ends the walk at either end, so a start of -1 or of count returns -1 at
    // once.
    for (int i = index; i >= 0 && i < count; i += step) {
        if (m_items.focusable(i))
            return i;
    }
    return -1;
}

int ListKeyboardCursor::firstShown() const
{
    const VirtualList::Range range = m_list->visibleRange();
    // An empty range skips the loop and falls back to the first focusable item of all.
    for (int i = range.first; !range.isEmpty() && i <= range.last; ++i) {
        if (m_items.focusable(i))
            return i;
    }
    return focusableFrom(0, 1);
}

void ListKeyboardCursor::move(int step)
{
    const int current = resolve();
    if (current < 0) {
        setCurrent(firstShown());
    } else if (const int next = focusableFrom(current + step, step); next >= 0) {
        setCurrent(next);
    }
    scrollIntoView(m_index);
    placeRing();
}

void ListKeyboardCursor::scrollIntoView(int index)
{
    if (index < 0)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    const int top = m_list->itemTop(index);
    const int bottom = top + m_list->itemHeight(index);
    const int view = m_list->viewport()->height();
    // Scrolls the least distance, aligning either the item's top or its bottom. An item from 500
    // to 540, in a view 300 tall at value 100, sets the value to 240.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + view)
        bar->setValue(bottom - view);
}

void ListKeyboardCursor::placeRing()
{
    // Resolving only while the list has focus keeps the ring hidden after FocusOut.
    const int index = m_list->hasFocus() ? resolve() : -1;
    QWidget* item = index >= 0 ? m_list->widgetFor(index) : nullptr;
    // An item with no widget from widgetFor, or with a hidden one, gets no ring.
    if (!item || item->isHidden()) {
        m_ring->hide();
        return;
    }
    m_ring->setGeometry(item->geometry());
    m_ring->show();
    m_ring->raise();
    m_ring->update();
}

bool ListKeyboardCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // An item scrolled away, or none yet: the first one on screen.
        const int current = resolve();
        const VirtualList::Range range = m_list->visibleRange();
        // A current item outside the visible range is replaced by the first one on screen, so
        // focusing the list does not scroll it.
        if (current < 0 || range.isEmpty() || current < range.first || current > range.last)
            setCurrent(firstShown());
        placeRing();
        return false;
    }
    case QEvent::FocusOut:
        placeRing();
        return false;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad one leaves the key to the list, so Shift+Up or
        // Ctrl+Enter pass through untouched.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
            move(-1);
            // True consumes the key, so the list itself never receives it.
            return true;
        case Qt::Key_Down:
            move(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const int current = resolve();
            if (current < 0)
                return false;
            scrollIntoView(current);
            m_items.activate(current);
            return true;
        }
        default:
            return false;
        }
    }
    default:
        return false;
    }
}
