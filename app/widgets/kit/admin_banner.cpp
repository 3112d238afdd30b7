/*
 * Draws an 80-px "ADMIN" ribbon across the host's bottom corner: bottom right, or bottom left when
 * the layout runs right to left. It starts hidden, and setActive shows it and raises it above its
 * siblings. Mouse events pass through it, so clicks reach whatever lies underneath.
 */
#include "widgets/kit/admin_banner.h"

#include "widgets/kit/app_theme.h"

#include <QPainter>

namespace {

constexpr int kSize = 80;
// Distance of the ribbon's centre line from the corner, along each edge.
constexpr int kOffset = 40;
constexpr int kRibbonHeight = 14;

} // namespace

AdminBanner::AdminBanner(QWidget* host)
    : OverlayWidget(host)
{
    setObjectName(QStringLiteral("adminBanner"));
    // Without this the square would take clicks meant for the widgets below the corner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    relayout();
}

void AdminBanner::setActive(bool active)
{
    m_active = active;
    setVisible(active);
    if (active)
        raise();
}

void AdminBanner::placeInHost(const QSize& hostSize)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? 0 : hostSize.width() - kSize;
    setGeometry(x, hostSize.height() - kSize, kSize, kSize);
}

void AdminBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The ribbon crosses the corner at 45 degrees; its centre lies on the diagonal kOffset from the corner.
    const qreal c = kOffset / 2.0;
    // With c = 20, the origin sits on the corner's diagonal, 20 px in along each axis; turning by
    // 45 degrees then lays the 80-px ribbon across the corner.
    painter.translate(rtl ? c : width() - c, height() - c);
    painter.rotate(rtl ? 45 : -45);
    const qreal length = 2.0 * kOffset;
    const QRectF ribbon(-length / 2, -kRibbonHeight / 2.0, length, kRibbonHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // A translucent copy 1.5 px lower serves as the ribbon's shadow.
    painter.drawRect(ribbon.translated(0, 1.5));
    painter.setBrush(QColor(AppColors::amber));
    painter.drawRect(ribbon);
    QFont font = painter.font();
    // 14 × 0.85 truncates to an 11-px font, which fits inside the ribbon.
    font.setPixelSize(int(kRibbonHeight * 0.85));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(ribbon, Qt::AlignCenter, QStringLiteral("ADMIN"));
}
