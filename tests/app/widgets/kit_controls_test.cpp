#include "widgets/kit/button_spinner.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(KitButtonSpinner, InPlaceOfTheIconTheTextStays)
{
    QPushButton button(QIcon(QPixmap(20, 20)), "Sync now");
    button.setIconSize(QSize(20, 20));
    button.show();
    const qint64 before = button.icon().cacheKey();
    ButtonSpinner::setIconBusy(&button, true);
    EXPECT_TRUE(ButtonSpinner::isBusy(&button));
    EXPECT_EQ(button.text(), "Sync now");
    EXPECT_NE(button.icon().cacheKey(), before) << "the spinner turns where the icon was";
    const qint64 turning = button.icon().cacheKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.icon().cacheKey() != turning; }, 2000)) << "it turns";

    ButtonSpinner::setIconBusy(&button, false);
    EXPECT_FALSE(ButtonSpinner::isBusy(&button));
    EXPECT_EQ(button.icon().cacheKey(), before);
    EXPECT_EQ(button.text(), "Sync now");
}

} // namespace
