#include "widgets/kit/kit_icons.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paths on a 24 x 24 grid.
QPainterPath iconPath(KitIcon which)
{
    QPainterPath p;
    switch (which) {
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
    }
    return p;
}

QPixmap render(const QPainterPath& path, const QColor& color, qreal strokeWidth, bool filled, int size, qreal ratio)
{
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(color) : QBrush());
    painter.drawPath(path);
    return pixmap;
}

// What makes one line icon differ from another: the path's points, the colour, the stroke, the fill.
QByteArray iconKey(const QPainterPath& path, const QColor& color, qreal strokeWidth, bool filled)
{
    QByteArray key;
    key.reserve(int(sizeof(qreal) * 3) * path.elementCount() + 16);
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
    // Every card, header and bar asks for the same few icons: each is drawn once and then shared.
    static QHash<QByteArray, QIcon> drawn;
    constexpr qsizetype kMaxDrawn = 512;
    const QByteArray key = iconKey(path24, color, strokeWidth, filled);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return found.value();
    if (drawn.size() >= kMaxDrawn)
        drawn.clear();

    QIcon icon;
    QColor disabled = color;
    disabled.setAlphaF(0.38f);
    for (int size : {16, 24, 32}) {
        for (qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(render(path24, color, strokeWidth, filled, size, ratio), QIcon::Normal);
            icon.addPixmap(render(path24, disabled, strokeWidth, filled, size, ratio), QIcon::Disabled);
        }
    }
    drawn.insert(key, icon);
    return icon;
}

QIcon kitIcon(KitIcon which, QColor color)
{
    return lineIcon(iconPath(which), color, 2.0, which == KitIcon::MoreVertical);
}
