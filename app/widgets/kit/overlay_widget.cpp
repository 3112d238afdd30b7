/*
 * The overlay watches its host's events from construction and re-places itself through placeInHost
 * each time the host reports a resize.
 */
#include "widgets/kit/overlay_widget.h"

#include <QEvent>

OverlayWidget::OverlayWidget(QWidget* host)
    : QWidget(host)
{
    Q_ASSERT(host);
    host->installEventFilter(this);
}

void OverlayWidget::relayout()
{
    if (host())
        placeInHost(host()->size());
}

bool OverlayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}
