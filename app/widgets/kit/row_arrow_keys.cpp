/*
 * Moves the keyboard row by row with Up and Down inside an area. An application-wide event filter,
 * installed only while active, sees each key press. eventFilter first checks that the press goes
 * to the focused widget inside the area and that this widget does not use the arrows itself.
 * rowFrom then walks the focus chain forward or backward to find the target stop, and every scroll
 * area between the target and the area scrolls it into view. Rows are judged by the vertical
 * overlap of widgets mapped into the area.
 */
#include "widgets/kit/row_arrow_keys.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

namespace {

// Widget types that handle Up and Down themselves; when one of these has the focus, the key passes
// untouched.
bool usesArrows(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget);
}

// Its vertical extent in the area.
std::pair<int, int> span(const QWidget* widget, const QWidget* area)
{
    const int top = widget->mapTo(area, QPoint(0, 0)).y();
    return {top, top + widget->height()};
}

bool sameRow(const QWidget* a, const QWidget* b, const QWidget* area)
{
    const auto [aTop, aBottom] = span(a, area);
    const auto [bTop, bBottom] = span(b, area);
    // Two spans share a row when each starts above the other's end: a at 0..20 and b at 20..40
    // only touch, since 20 < 20 fails, so they are separate rows.
    return aTop < bBottom && bTop < aBottom;
}

} // namespace

RowArrowKeys::RowArrowKeys(QWidget* area, QObject* parent)
    : QObject(parent)
    , m_area(area)
{
}

RowArrowKeys::~RowArrowKeys()
{
    // Takes the filter off qApp if setActive(true) left it installed.
    setActive(false);
}

void RowArrowKeys::setActive(bool active)
{
    // A repeated call with the same value does nothing, so the filter is installed at most once.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

QWidget* RowArrowKeys::rowFrom(QWidget* focused, int step) const
{
    const auto isStop = [this](const QWidget* w) {
        // A stop is a visible, enabled descendant of the area that Tab can reach and that does not
        // hand its focus to a proxy.
        return w != m_area && m_area->isAncestorOf(w) && w->isVisible() && w->isEnabled()
               && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    const auto next = [step](QWidget* w) { return step > 0 ? w->nextInFocusChain() : w->previousInFocusChain(); };
    const int focusedTop = span(focused, m_area).first;
    QWidget* found = nullptr;
    // The chain is circular, so the walk ends on coming back to the focused widget. Down returns
    // the first stop found in another row. Up keeps walking back over stops in the found row, so
    // the last one taken is that row's first stop on the Tab path, and the walk stops at a stop of
    // yet another row.
    for (QWidget* w = next(focused); w && w != focused; w = next(w)) {
        if (!isStop(w))
            continue;
        if (!found) {
            // The path wraps round: a stop on the wrong side of the focused one ends the search.
            if (sameRow(w, focused, m_area))
                continue;
            // Example going down from a stop at top 100: if the first other-row stop is at top 40,
            // the chain has wrapped past the last row, so null keeps the keyboard where it is.
            if ((span(w, m_area).first > focusedTop) != (step > 0))
                return nullptr;
            found = w;
            if (step > 0)
                return found;
        } else if (sameRow(w, found, m_area)) {
            found = w; // going up: the row's first stop
        } else {
            break;
        }
    }
    return found;
}

bool RowArrowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A null m_area, as the QPointer becomes once the area is deleted, turns the filter into a
    // pass-through.
    if (event->type() != QEvent::KeyPress || !m_area)
        return false;
    QWidget* focused = QApplication::focusWidget();
    // Only the delivery to the focused widget itself counts, not the same press seen for other
    // receivers.
    if (watched != focused || !focused || !m_area->isAncestorOf(focused) || usesArrows(focused))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Up or Down with no modifier but the keypad flag is handled, so Shift+Down or Ctrl+Up
    // pass through.
    if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget* target = rowFrom(focused, key->key() == Qt::Key_Down ? 1 : -1);
    if (target) {
        target->setFocus(Qt::TabFocusReason);
        // Each scroll area between the target and the area, nested ones included, scrolls so that
        // the target is visible.
        for (QWidget* w = target->parentWidget(); w && w != m_area; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(target);
        }
    }
    // The press is consumed even when there is no target, so at the first or last row the keyboard
    // stays where it is.
    return true;
}
