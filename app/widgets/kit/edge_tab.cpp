/*
 * Draws and drives the end-edge handle. placeInHost pins it to the host's right edge, or to the
 * left one under a right-to-left layout, centres it vertically and raises it over the host's
 * content. It paints a tab rounded only on its inner side, with two upright bars and, while
 * focused, an outline. It emits clicked for a left-button release inside it, or for Space, Return
 * or Enter while it has the keyboard.
 */
#include "widgets/kit/edge_tab.h"

#include "widgets/kit/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHeight = 80;
constexpr int kRadius = 12;

} // namespace

EdgeTab::EdgeTab(QWidget* host)
    : OverlayWidget(host)
{
    setObjectName(QStringLiteral("edgeTab"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    relayout();
    show();
}

bool EdgeTab::onLeft() const
{
    return layoutDirection() == Qt::RightToLeft;
}

void EdgeTab::placeInHost(const QSize& hostSize)
{
    // With a host 400 wide, x is 376 left to right and 0 right to left; y centres the 80-tall tab,
    // so a host 600 tall gives 260.
    const int x = onLeft() ? 0 : hostSize.width() - kWidth;
    setGeometry(x, (hostSize.height() - kHeight) / 2, kWidth, kHeight);
    raise();
}

void EdgeTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded where it sticks out into the page; square against the window edge.
    const QRectF r = rect();
    QPainterPath path;
    // The rect is widened by kRadius past the window edge, and the clip to r below cuts that part
    // away. The rounding then shows only on the side facing the page, and the edge side stays
    // square.
    path.addRoundedRect(onLeft() ? r.adjusted(-kRadius, 0, 0, 0) : r.adjusted(0, 0, kRadius, 0), kRadius, kRadius);
    painter.setClipRect(r);
    painter.fillPath(path, QColor(AppColors::primaryContainer));
    // An upright drag handle: two vertical bars.
    painter.setPen(QPen(QColor(AppColors::onPrimaryContainer), 2, Qt::SolidLine, Qt::RoundCap));
    const qreal cx = r.center().x();
    const qreal cy = r.center().y();
    for (qreal dx : {-2.5, 2.5})
        painter.drawLine(QPointF(cx + dx, cy - 8), QPointF(cx + dx, cy + 8));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(AppColors::primary), 2));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

void EdgeTab::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still fall inside the tab, so a press dragged off it and released elsewhere
    // does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void EdgeTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit clicked();
    else
        OverlayWidget::keyPressEvent(event);
}
