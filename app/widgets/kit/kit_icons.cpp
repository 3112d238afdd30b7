/*
 * Builds the kit's line icons from vector paths on a 24 x 24 grid and draws them only when asked.
 * kitIcon takes a path from iconPath and hands it to lineIcon. lineIcon turns the path, colour,
 * stroke and fill into a byte key and returns the QIcon cached under it, making a new
 * LineIconEngine only on a miss. The engine renders one pixmap for each side length, device scale
 * and disabled state the first time it is asked for, then keeps it.
 */
#include "widgets/kit/kit_icons.h"

#include <QByteArray>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paths on a 24 x 24 grid.
QPainterPath iconPath(KitIcon which)
{
    QPainterPath p;
    switch (which) {
    // Each case adds only subpaths or ellipses to an empty path; a value with no case returns it
    // empty, and it draws nothing.
    case KitIcon::Menu:
        for (int y : {7, 12, 17}) {
            p.moveTo(4, y);
            p.lineTo(20, y);
        }
        break;
    case KitIcon::Close:
        p.moveTo(6, 6);
        p.lineTo(18, 18);
        p.moveTo(18, 6);
        p.lineTo(6, 18);
        break;
    case KitIcon::Back:
        p.moveTo(20, 12);
        p.lineTo(5, 12);
        p.moveTo(11, 6);
        p.lineTo(5, 12);
        p.lineTo(11, 18);
        break;
    case KitIcon::ChevronStart:
        p.moveTo(15, 6);
        p.lineTo(9, 12);
        p.lineTo(15, 18);
        break;
    case KitIcon::ChevronEnd:
        p.moveTo(9, 6);
        p.lineTo(15, 12);
        p.lineTo(9, 18);
        break;
    case KitIcon::DragHandle:
        p.moveTo(5, 10);
        p.lineTo(19, 10);
        p.moveTo(5, 14);
        p.lineTo(19, 14);
        break;
    case KitIcon::MoreVertical:
        // MoreVertical is the only icon kitIcon fills, so these small ellipses come out as solid
        // dots rather than rings.
        for (int y : {6, 12, 18})
            p.addEllipse(QPointF(12, y), 1.2, 1.2);
        break;
    case KitIcon::Search:
        p.addEllipse(QPointF(10, 10), 5.5, 5.5);
        p.moveTo(14, 14);
        p.lineTo(20, 20);
        break;
    case KitIcon::Add:
        p.moveTo(12, 5);
        p.lineTo(12, 19);
        p.moveTo(5, 12);
        p.lineTo(19, 12);
        break;
    case KitIcon::Forward:
        p.moveTo(4, 12);
        p.lineTo(19, 12);
        p.moveTo(13, 6);
        p.lineTo(19, 12);
        p.lineTo(13, 18);
        break;
    case KitIcon::Up:
        p.moveTo(12, 20);
        p.lineTo(12, 5);
        p.moveTo(6, 11);
        p.lineTo(12, 5);
        p.lineTo(18, 11);
        break;
    case KitIcon::NewFolder:
        p.moveTo(3, 6);
        p.lineTo(3, 19);
        p.lineTo(21, 19);
        p.lineTo(21, 8);
        p.lineTo(11.5, 8);
        p.lineTo(9.5, 5);
        p.lineTo(3, 5);
        p.closeSubpath();
        p.moveTo(12, 11);
        p.lineTo(12, 16);
        p.moveTo(9.5, 13.5);
        p.lineTo(14.5, 13.5);
        break;
    case KitIcon::ListView:
        for (int y : {7, 12, 17}) {
            for (int x : {4, 14}) {
                // A radius of 0.6 under a 2.0 stroke makes each bullet a round dot about 3.2 units
                // across, beside a 3-unit dash.
                p.addEllipse(QPointF(x, y), 0.6, 0.6);
                p.moveTo(x + 3, y);
                p.lineTo(x + 6, y);
            }
        }
        break;
    case KitIcon::DetailView:
        for (int y : {7, 12, 17}) {
            p.addEllipse(QPointF(4, y), 0.6, 0.6);
            p.moveTo(8, y);
            p.lineTo(20, y);
        }
        break;
    }
    return p;
}

QPixmap render(const QPainterPath& path, const QColor& color, qreal strokeWidth, bool filled, int size, qreal ratio)
{
    // The pixmap holds size times ratio device pixels, truncated. Size 24 at ratio 2 gives 48 x
    // 48, and at ratio 1.5 gives 36 x 36; both lay out as 24 x 24 once the ratio is set.
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto size logical units. The device pixel ratio set above supplies the
    // step to physical pixels, so the strokes stay sharp at any density.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An empty QBrush means no fill, so an unfilled path is only stroked.
    painter.setBrush(filled ? QBrush(color) : QBrush());
    painter.drawPath(path);
    return pixmap;
}

// Draws a line icon at the size and scale asked for, once each, in its colour or (disabled) faded.
class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(const QPainterPath& path, const QColor& color, qreal strokeWidth, bool filled)
        : m_path(path)
        , m_color(color)
        , m_strokeWidth(strokeWidth)
        , m_filled(filled)
    {
    }

    // The copy carries the pixmaps already drawn with it.
    QIconEngine* clone() const override { return new LineIconEngine(*this); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Asks at scale 1, so a caller of the plain pixmap gets logical-size pixels.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A non-square size is drawn as a square of its shorter side: 32 x 24 gives a 24 x 24
        // pixmap, which paint then centres.
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};
        // The state plays no part in the key, since On and Off are drawn alike. Only side, scale
        // and whether disabled tell the pixmaps apart.
        const QString key = QStringLiteral("%1-%2-%3").arg(side).arg(scale).arg(mode == QIcon::Disabled);
        if (const auto found = m_drawn.constFind(key); found != m_drawn.cend())
            return found.value();
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.38f);
        const QPixmap drawn = render(m_path, color, m_strokeWidth, m_filled, side, scale);
        m_drawn.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixel ratio comes from the painter's device, so the pixmap matches the screen's
        // density; without a device it falls back to 1.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size(), mode, state, scale);
        // Centres the pixmap in logical units inside rect: a 24-unit icon in a 32 x 24 rect starts
        // 4 units in from the left.
        const QSize shown = drawn.deviceIndependentSize().toSize();
        painter->drawPixmap(
            QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2, (rect.height() - shown.height()) / 2),
                  shown),
            drawn);
    }

private:
    QPainterPath m_path;
    QColor m_color;
    qreal m_strokeWidth;
    bool m_filled;
    // Pixmaps already drawn, keyed by side, scale and disabled state. Nothing removes entries, so
    // it gains one for each new combination asked for.
    QHash<QString, QPixmap> m_drawn;
};

// What makes one line icon differ from another: the path's points, the colour, the stroke, the fill.
QByteArray iconKey(const QPainterPath& path, const QColor& color, qreal strokeWidth, bool filled)
{
    QByteArray key;
    // Each element adds 4 bytes of type and two qreal coordinates, which fits under three qreals;
    // the 16 cover the colour, stroke and fill.
    key.reserve(int(sizeof(qreal) * 3) * path.elementCount() + 16);
    // Appends each value's raw bytes. Two paths share a key only when every element's type and
    // coordinates match bit for bit, along with the colour, stroke and fill.
    const auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    append(color.rgba());
    append(strokeWidth);
    append(filled);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        append(int(e.type));
        append(e.x);
        append(e.y);
    }
    return key;
}

} // namespace

QIcon lineIcon(const QPainterPath& path24, QColor color, qreal strokeWidth, bool filled)
{
    // Every card, header and bar asks for the same few icons: each is made once and then shared, and
    // draws only the sizes it is shown at.
    static QHash<QByteArray, QIcon> made;
    // When the cache reaches 512 entries it is emptied whole rather than trimmed. Icons already
    // returned keep working, because each QIcon holds its own engine.
    constexpr qsizetype kMaxMade = 512;
    const QByteArray key = iconKey(path24, color, strokeWidth, filled);
    if (const auto found = made.constFind(key); found != made.cend())
        return found.value();
    if (made.size() >= kMaxMade)
        made.clear();
    const QIcon icon(new LineIconEngine(path24, color, strokeWidth, filled));
    made.insert(key, icon);
    return icon;
}

QIcon kitIcon(KitIcon which, QColor color)
{
    // Every kit icon uses a 2.0 stroke, and only MoreVertical is filled. Repeated calls with the
    // same icon and colour therefore produce the same key and find the cached QIcon.
    return lineIcon(iconPath(which), color, 2.0, which == KitIcon::MoreVertical);
}
