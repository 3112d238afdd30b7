#include "widgets/kit/app_scroll_behavior.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScroller>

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
    if (event->type() == QEvent::Polish) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched))
            apply(area);
    }
    return QObject::eventFilter(watched, event);
}
