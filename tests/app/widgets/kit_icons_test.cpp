// Line icons are drawn once per path, colour and stroke, and then shared.

#include "widgets/kit/kit_icons.h"

#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

TEST(KitIcons, AnIconAskedForAgainIsTheOneDrawnAndEveryDifferenceDrawsAnother)
{
    QPainterPath path;
    path.moveTo(4, 12);
    path.lineTo(20, 12);
    const QIcon first = lineIcon(path, Qt::red);
    EXPECT_EQ(lineIcon(path, Qt::red).cacheKey(), first.cacheKey());

    QPainterPath longer = path;
    longer.lineTo(20, 20);
    for (const QIcon& other : {lineIcon(longer, Qt::red), lineIcon(path, Qt::blue), lineIcon(path, Qt::red, 3.0),
                               lineIcon(path, Qt::red, 2.0, true)})
        EXPECT_NE(other.cacheKey(), first.cacheKey());

    // The shared icon is the drawn one: red on a transparent ground.
    const QImage image = first.pixmap(24, 24).toImage();
    EXPECT_EQ(image.pixelColor(12, 12).red(), 255);
    EXPECT_EQ(image.pixelColor(12, 2).alpha(), 0);
}

} // namespace
