/*
 * Draws and animates an on/off switch from one number, m_position. Toggled runs a
 * QVariantAnimation from the current position to 0 or 1, and each step stores the value and
 * repaints. paintEvent derives the track colour, thumb size and thumb place from that number.
 * Enter and leave events add a faint ring behind the thumb, and focus adds a ring around the
 * track.
 */
#include "widgets/kit/app_switch.h"

#include "widgets/kit/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;
// Room for the focus ring around the track.
constexpr int kMargin = 3;
// Thumb diameters in pixels, off and on; paintEvent interpolates between them, e.g. 20 at t = 0.5.
constexpr int kOffThumb = 16;
constexpr int kOnThumb = 24;
constexpr int kSlideMs = 120;
// What a disabled switch keeps of its colours.
constexpr qreal kDisabledOpacity = 0.38;

// Linear blend of the RGB channels with an opaque result: t = 0 gives a, and t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

AppSwitch::AppSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Stopping first makes a toggle mid-slide start from where the thumb stands now, not from
        // the end it was heading to.
        m_slide->stop();
        // A switch not on screen takes its place at once.
        if (!isVisible()) {
            m_position = on ? 1 : 0;
            update();
            return;
        }
        m_slide->setStartValue(m_position);
        m_slide->setEndValue(on ? 1.0 : 0.0);
        m_slide->start();
    });
}

QSize AppSwitch::sizeHint() const
{
    // The track plus the margin on each side: 58 by 38.
    return {kTrackWidth + 2 * kMargin, kTrackHeight + 2 * kMargin};
}

bool AppSwitch::hitButton(const QPoint& pos) const
{
    // The whole widget, margins included, takes the click, not only the track.
    return rect().contains(pos);
}

void AppSwitch::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppSwitch::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);

    const QRectF track(kMargin, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const qreal radius = kTrackHeight / 2.0;
    const qreal t = m_position;

    // The track: outlined and pale when off, filled with the primary colour when on.
    const QColor offTrack(AppColors::surfaceContainerHigh);
    const QColor onTrack(AppColors::primary);
    const QColor outline(AppColors::outline);
    // Below halfway the track is an outline drawn 1 pixel inside, so the 2-pixel pen stays within
    // the track. Past halfway it is filled, with no pen.
    painter.setPen(t < 0.5 ? QPen(outline, 2) : Qt::NoPen);
    painter.setBrush(mix(offTrack, onTrack, t));
    painter.drawRoundedRect(t < 0.5 ? track.adjusted(1, 1, -1, -1) : track, radius, radius);

    // The thumb: small and grey at the start, large and white at the end.
    const qreal thumb = kOffThumb + (kOnThumb - kOffThumb) * t;
    // The thumb's centre runs from one radius inside the left end to one radius inside the right
    // end: x from 19 to 39.
    const qreal startX = track.left() + radius;
    const qreal endX = track.right() - radius;
    const QPointF centre(startX + (endX - startX) * t, track.center().y());
    if (m_hovered && isEnabled()) {
        QColor layer = t < 0.5 ? QColor(AppColors::onSurface) : QColor(AppColors::primary);
        layer.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(centre, radius + 2, radius + 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(outline, QColor(AppColors::onPrimary), t));
    painter.drawEllipse(centre, thumb / 2, thumb / 2);

    if (hasFocus()) {
        // The focus ring is drawn at full opacity even on a disabled switch.
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(AppColors::primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}
