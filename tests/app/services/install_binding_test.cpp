/*
 * Table test of installCheckFor over a device key and a bound key: a missing or empty device key
 * skips, no bound key binds, equal keys are same and different keys mean copied.
 */
#include "services/desktop/install_binding.h"

#include <gtest/gtest.h>

namespace {

struct BindingCase {
    std::optional<QString> deviceKey;
    std::optional<QString> boundKey;
    InstallCheck expected;
};

class InstallCheckForTest : public ::testing::TestWithParam<BindingCase> {};

TEST_P(InstallCheckForTest, Decides)
{
    const BindingCase& c = GetParam();
    // Compared through installCheckText, so a failing row prints value names.
    EXPECT_EQ(installCheckText(installCheckFor(c.deviceKey, c.boundKey)), installCheckText(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, InstallCheckForTest,
                         ::testing::Values(BindingCase{std::nullopt, QStringLiteral("k"), InstallCheck::skip},
                                           BindingCase{QString(), std::nullopt, InstallCheck::skip},
                                           BindingCase{QString(), QStringLiteral("k"), InstallCheck::skip},
                                           BindingCase{QStringLiteral("k"), std::nullopt, InstallCheck::bind},
                                           BindingCase{QStringLiteral("k"), QStringLiteral("k"), InstallCheck::same},
                                           BindingCase{QStringLiteral("k"), QStringLiteral("other"),
                                                       InstallCheck::copied}));

TEST(InstallCheckText, NamesTheValue)
{
    // The text is the type name, a dot and the value name.
    EXPECT_EQ(installCheckText(InstallCheck::copied), QStringLiteral("InstallCheck.copied"));
}

} // namespace
