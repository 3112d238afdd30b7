#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// The images the cards draw: asset icons filled with a colour, and the icons of the swipe actions.

// The asset's shape filled with colour, at size x size logical pixels for the device pixel ratio.
// Cached: the cards draw the same few icons over and over.
QPixmap tintedIcon(const QString& asset, const QColor& color, int size, qreal devicePixelRatio);

// The icons of the to-do card's swipe actions, in white.
enum class PaneIcon {
    Delete, // a waste bin
    Complete, // a check mark
    Realive, // a restore arrow
};
QIcon paneIcon(PaneIcon which);

// The pulse of a throbbing icon: scale 1.0 -> 1.2 in one period and back in the next, eased in and out,
// read from one clock shared by every card so that a recycled card keeps its beat.
class ThrobbingImage {
public:
    static double scaleAt(qint64 elapsedMs, int periodMs);
    static double currentScale(int periodMs);
    // Draws the pixmap scaled about the centre of target.
    static void draw(QPainter& painter, const QRectF& target, const QPixmap& pixmap, double scale);
};
