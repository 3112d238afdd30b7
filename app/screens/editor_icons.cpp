/*
 * Draws the item editor's icons as vector paths on a 24 × 24 grid. lineIcon strokes each path in
 * the given colour, so every icon is an outline with no image file.
 */
#include "screens/editor_icons.h"

#include "widgets/kit/kit_icons.h"

#include <QPainterPath>

namespace {

// Paths on a 24 x 24 grid, stroked 2 wide.
QPainterPath iconPath(EditorIcon which)
{
    QPainterPath p;
    // The switch has no default case, so an enum value not handled here yields an empty path.
    switch (which) {
    case EditorIcon::Save:
        // The corner is cut from (16,4) to (20,8), and the outline is closed back to (4,4).
        p.moveTo(5, 4);
        p.lineTo(16, 4);
        p.lineTo(20, 8);
        p.lineTo(20, 20);
        p.lineTo(4, 20);
        p.lineTo(4, 4);
        p.closeSubpath();
        // addRect and addEllipse each start their own closed subpath, so no moveTo is needed
        // before them.
        p.addRect(8, 4, 7, 4.5);
        p.addEllipse(QPointF(12, 14.5), 2.5, 2.5);
        break;
    case EditorIcon::CheckCircle:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        p.moveTo(8, 12.5);
        p.lineTo(11, 15.5);
        p.lineTo(16.5, 9.5);
        break;
    case EditorIcon::Restore:
        // arcMoveTo moves to 160° without drawing. A sweep of −320° then ends at 200°, leaving a
        // 40° gap on the left for the arrowhead drawn next.
        p.arcMoveTo(QRectF(4, 4, 16, 16), 160);
        p.arcTo(QRectF(4, 4, 16, 16), 160, -320);
        p.moveTo(4.2, 7.5);
        p.lineTo(4.5, 11.5);
        p.lineTo(8.3, 10.4);
        p.moveTo(12, 8);
        p.lineTo(12, 12);
        p.lineTo(15, 14);
        break;
    case EditorIcon::MoveToFolder:
        p.moveTo(3, 6);
        p.lineTo(9, 6);
        p.lineTo(11, 8);
        p.lineTo(21, 8);
        p.lineTo(21, 19);
        p.lineTo(3, 19);
        p.closeSubpath();
        p.moveTo(9, 13.5);
        p.lineTo(15, 13.5);
        p.moveTo(12.5, 11);
        p.lineTo(15, 13.5);
        p.lineTo(12.5, 16);
        break;
    case EditorIcon::Delete:
        p.moveTo(4, 7);
        p.lineTo(20, 7);
        p.moveTo(9, 7);
        p.lineTo(9, 4);
        p.lineTo(15, 4);
        p.lineTo(15, 7);
        p.moveTo(6, 7);
        p.lineTo(7, 20);
        p.lineTo(17, 20);
        p.lineTo(18, 7);
        p.moveTo(10, 11);
        p.lineTo(10, 16);
        p.moveTo(14, 11);
        p.lineTo(14, 16);
        break;
    case EditorIcon::Calendar:
        p.addRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.moveTo(4, 10);
        p.lineTo(20, 10);
        p.moveTo(8, 3);
        p.lineTo(8, 7);
        p.moveTo(16, 3);
        p.lineTo(16, 7);
        break;
    case EditorIcon::Clock:
        p.addEllipse(QPointF(12, 12), 8.5, 8.5);
        p.moveTo(12, 7);
        p.lineTo(12, 12);
        p.lineTo(15.5, 14);
        break;
    case EditorIcon::Alarm:
        p.addEllipse(QPointF(12, 13), 7, 7);
        p.moveTo(12, 9.5);
        p.lineTo(12, 13);
        p.lineTo(14.5, 14.5);
        p.moveTo(3.5, 6.5);
        p.lineTo(6.5, 3.5);
        p.moveTo(20.5, 6.5);
        p.lineTo(17.5, 3.5);
        break;
    case EditorIcon::Repeat:
        p.moveTo(5, 11);
        p.lineTo(5, 8);
        p.lineTo(18, 8);
        p.moveTo(15, 5);
        p.lineTo(18, 8);
        p.lineTo(15, 11);
        p.moveTo(19, 13);
        p.lineTo(19, 16);
        p.lineTo(6, 16);
        p.moveTo(9, 13);
        p.lineTo(6, 16);
        p.lineTo(9, 19);
        break;
    case EditorIcon::Clear:
        p.moveTo(7, 7);
        p.lineTo(17, 17);
        p.moveTo(17, 7);
        p.lineTo(7, 17);
        break;
    case EditorIcon::FormatBold:
        p.moveTo(8, 5);
        p.lineTo(13, 5);
        // Two cubic curves make the bowls of the letter. The lower one reaches x = 19 and the
        // upper x = 17.5, so the lower bowl is wider.
        p.cubicTo(17.5, 5, 17.5, 11.5, 13, 11.5);
        p.lineTo(8, 11.5);
        p.moveTo(8, 11.5);
        p.lineTo(14, 11.5);
        p.cubicTo(19, 11.5, 19, 19, 14, 19);
        p.lineTo(8, 19);
        p.lineTo(8, 5);
        break;
    }
    return p;
}

} // namespace

QIcon editorIcon(EditorIcon which, QColor color)
{
    // FormatBold is stroked 2.6 wide instead of 2.0 so the letter reads heavier than the other
    // icons.
    return lineIcon(iconPath(which), color, which == EditorIcon::FormatBold ? 2.6 : 2.0);
}
