// Line icons are made once per path, colour and stroke, then shared, and drawn at the sizes shown.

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

    // Drawn at the size asked for: red on a transparent ground, faded when disabled.
    const QImage image = first.pixmap(24, 24).toImage();
    EXPECT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image.pixelColor(12, 12).red(), 255);
    EXPECT_EQ(image.pixelColor(12, 12).alpha(), 255);
    EXPECT_EQ(image.pixelColor(12, 2).alpha(), 0);
    const QImage disabled = first.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    EXPECT_NEAR(disabled.pixelColor(12, 12).alpha(), 97, 2);
    EXPECT_EQ(first.pixmap(QSize(40, 40)).size(), QSize(40, 40));
}

} // namespace
