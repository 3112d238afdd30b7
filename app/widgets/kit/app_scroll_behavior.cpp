#include "widgets/kit/app_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScroller>

namespace {

// Controls whose value a wheel tick changes.
bool isValueControl(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

} // namespace

void AppScrollBehavior::install(QApplication& app)
{
    app.installEventFilter(new AppScrollBehavior(&app));
}

void AppScrollBehavior::apply(QAbstractScrollArea* area)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    // Touch only: mouse drags stay with the widgets (swipe panes, reordering).
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}

bool AppScrollBehavior::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) {
            apply(area);
        } else if (isValueControl(watched)) {
            // A wheel tick must not hand such a control the focus: it would then take the next ticks.
            auto* control = static_cast<QWidget*>(watched);
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        }
        break;
    case QEvent::Wheel:
        // Unhandled, the event goes on to the parents: the page under the pointer scrolls, the value stays.
        if (isValueControl(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
