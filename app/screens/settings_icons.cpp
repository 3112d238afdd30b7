/*
 * Builds the settings page's line icons. iconPath traces each SettingsIcon as a painter path on a
 * 24 x 24 grid. settingsIcon hands that path, with a colour and a stroke width of 2.0, to the
 * kit's lineIcon.
 */
#include "screens/settings_icons.h"

#include "widgets/kit/kit_icons.h"

#include <QPainterPath>

namespace {

// Paths on a 24 x 24 grid.
QPainterPath iconPath(SettingsIcon which)
{
    QPainterPath p;
    // There is no default case, so a SettingsIcon value not handled here yields an empty path.
    switch (which) {
    case SettingsIcon::Play:
        p.moveTo(8, 5);
        p.lineTo(19, 12);
        p.lineTo(8, 19);
        p.closeSubpath();
        break;
    case SettingsIcon::Bug:
        // The body is 10 wide and 12 tall, and its corner radii of 5 round the top and bottom
        // across the full width.
        p.addRoundedRect(QRectF(7, 8, 10, 12), 5, 5);
        p.moveTo(12, 11);
        p.lineTo(12, 20);
        p.moveTo(9, 8);
        // The head is a curve over the body's top edge, from x 9 to x 15.
        p.cubicTo(9, 4.5, 15, 4.5, 15, 8);
        // These are three legs on each side, then two feelers from the head.
        p.moveTo(7, 12);
        p.lineTo(3.5, 11);
        p.moveTo(17, 12);
        p.lineTo(20.5, 11);
        p.moveTo(7, 16);
        p.lineTo(3.5, 17.5);
        p.moveTo(17, 16);
        p.lineTo(20.5, 17.5);
        p.moveTo(9.5, 5.5);
        p.lineTo(8, 3);
        p.moveTo(14.5, 5.5);
        p.lineTo(16, 3);
        break;
    case SettingsIcon::ExportCopy:
        // An arrow down into a tray.
        p.moveTo(12, 4);
        p.lineTo(12, 15);
        p.moveTo(7.5, 10.5);
        p.lineTo(12, 15);
        p.lineTo(16.5, 10.5);
        p.moveTo(4, 15);
        p.lineTo(4, 20);
        p.lineTo(20, 20);
        p.lineTo(20, 15);
        break;
    }
    return p;
}

} // namespace

QIcon settingsIcon(SettingsIcon which, QColor color)
{
    // The last argument of lineIcon is true only for Play, whose triangle is the one closed
    // subpath among the three paths.
    return lineIcon(iconPath(which), color, 2.0, which == SettingsIcon::Play);
}
