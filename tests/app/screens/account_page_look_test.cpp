#include "screens/account_page.h"

#include "app/widgets/list_widgets_fixture.h"
#include "widgets/kit/app_theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

class AccountPageLook : public ListWidgetsFixture {};

TEST_F(AccountPageLook, TheDevicesHeadingIsASectionHeadingInPixels)
{
    AccountPage* account = openAccountPage(state.get());
    ASSERT_NE(account, nullptr);
    auto* heading = account->findChild<QLabel*>("accountDevicesHeader");
    ASSERT_NE(heading, nullptr);
    // A point size would grow with the screen's resolution, up to the page title's size.
    EXPECT_EQ(heading->font().pixelSize(), AppTextSizes::sectionHeading);
    EXPECT_EQ(QFontInfo(heading->font()).pixelSize(), AppTextSizes::sectionHeading);
    EXPECT_TRUE(heading->font().bold());
}

} // namespace
