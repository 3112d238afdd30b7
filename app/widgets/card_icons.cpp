/*
 * Makes the images the cards draw. tintedIcon paints an asset into a square image at device
 * pixels, fills its shape with one colour and keeps the result in a function-local cache keyed by
 * asset, colour and pixel size, with no eviction. paneIcon draws the swipe icons from 24-unit
 * paths once each through lineIcon. ThrobbingImage turns time read from one shared timer into a
 * scale between 1.0 and 1.2 and draws a pixmap scaled about its target's centre.
 */
#include "widgets/card_icons.h"

#include "widgets/kit/kit_icons.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

struct IconKey {
    QString asset;
    // Stored as RGBA, so the same colour with another alpha is a separate cache entry.
    QRgb color;
    int pixels;
    bool operator==(const IconKey&) const = default;
};

size_t qHash(const IconKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.asset, key.color, key.pixels);
}

// Paths on a 24 x 24 grid.
QPainterPath panePath(PaneIcon which)
{
    QPainterPath p;
    switch (which) {
    case PaneIcon::Delete:
        p.moveTo(4, 6.5);
        p.lineTo(20, 6.5);
        p.moveTo(9.5, 6.5);
        p.lineTo(10, 4);
        p.lineTo(14, 4);
        p.lineTo(14.5, 6.5);
        p.moveTo(6, 6.5);
        p.lineTo(7, 20);
        p.lineTo(17, 20);
        p.lineTo(18, 6.5);
        p.moveTo(10, 10);
        p.lineTo(10, 16.5);
        p.moveTo(14, 10);
        p.lineTo(14, 16.5);
        break;
    case PaneIcon::Complete:
        p.moveTo(5, 12.5);
        p.lineTo(10, 17.5);
        p.lineTo(19.5, 7);
        break;
    case PaneIcon::Realive:
        // The arc starts at 150 degrees and sweeps 300 degrees clockwise, leaving a gap at the top
        // left where the arrowhead lines are drawn.
        p.arcMoveTo(QRectF(5, 5, 14, 14), 150);
        p.arcTo(QRectF(5, 5, 14, 14), 150, -300);
        p.moveTo(4, 6);
        p.lineTo(5.9, 8.5);
        p.lineTo(8.8, 7.6);
        break;
    }
    return p;
}

} // namespace

QPixmap tintedIcon(const QString& asset, const QColor& color, int size, qreal devicePixelRatio)
{
    static QHash<IconKey, QPixmap> cache;
    // Size 24 at ratio 1.5 gives 36 pixels; at least one pixel, so a zero size still makes a valid
    // image.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    const IconKey key{asset, color.rgba(), pixels};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so it ends before the image is turned into a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pixels, pixels), QImage(asset));
        // Keep the shape, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // The ratio makes the pixmap draw at size logical pixels rather than at its device size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon paneIcon(PaneIcon which)
{
    // Drawn once: every card of a long list asks for the same few.
    static QHash<int, QIcon> cache;
    const auto found = cache.constFind(int(which));
    if (found != cache.constEnd())
        return *found;
    return *cache.insert(int(which), lineIcon(panePath(which), Qt::white));
}

double ThrobbingImage::scaleAt(qint64 elapsedMs, int periodMs)
{
    // A period of zero or less becomes 1 ms, keeping the modulo and division defined.
    const qint64 period = qMax(1, periodMs);
    const qint64 phase = elapsedMs % (2 * period);
    // Forwards in the first period, backwards in the second.
    const double t = phase < period ? double(phase) / double(period) : double(2 * period - phase) / double(period);
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return 1.0 + 0.2 * curve.valueForProgress(t);
}

double ThrobbingImage::currentScale(int periodMs)
{
    // Started on the first call and then shared by every caller, so all cards with one period
    // pulse in step.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return scaleAt(clock.elapsed(), periodMs);
}

void ThrobbingImage::draw(QPainter& painter, const QRectF& target, const QPixmap& pixmap, double scale)
{
    const QPointF centre = target.center();
    const QSizeF size = target.size() * scale;
    painter.drawPixmap(
        QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()), pixmap,
        QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}
