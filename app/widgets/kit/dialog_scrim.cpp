#include "widgets/kit/dialog_scrim.h"

#include <QPainter>

namespace {

// Lighter than a sheet's scrim: a question over a sheet dims the sheet too, and the page twice.
constexpr int kScrimAlpha = 82;

} // namespace

DialogScrim::DialogScrim(QWidget* host)
    : OverlayWidget(host)
{
    setObjectName(QStringLiteral("dialogScrim"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    relayout();
}

void DialogScrim::placeInHost(const QSize& hostSize)
{
    setGeometry(QRect(QPoint(0, 0), hostSize));
}

void DialogScrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kScrimAlpha));
}
