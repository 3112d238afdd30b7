#include "services/settings_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSizeText, ShortestRoundTripWithPointZero)
{
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(1200, 800)), QStringLiteral("1200.0,800.0"));
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(1200.5, 800.25)), QStringLiteral("1200.5,800.25"));
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(0.1, 1.0 / 3)), QStringLiteral("0.1,0.3333333333333333"));
}

struct ParseCase {
    const char* text;
    std::optional<QSizeF> expected;
};

class ParseWindowSizeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseWindowSizeTest, AcceptsOnlyTwoFiniteDecimals)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(SettingsManager::parseWindowSize(QString::fromUtf8(c.text)), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ParseWindowSizeTest,
                         ::testing::Values(ParseCase{"1200.0,800.0", QSizeF(1200, 800)},
                                           ParseCase{"1200,800", QSizeF(1200, 800)},
                                           ParseCase{"1200.5,800", QSizeF(1200.5, 800)},
                                           ParseCase{"1200", std::nullopt}, ParseCase{"1200,800,3", std::nullopt},
                                           ParseCase{"1200;800", std::nullopt}, ParseCase{"wide,800", std::nullopt},
                                           ParseCase{"inf,800", std::nullopt}, ParseCase{"nan,800", std::nullopt},
                                           ParseCase{"0x10,800", std::nullopt}, ParseCase{",800", std::nullopt},
                                           ParseCase{"", std::nullopt}));

TEST(IsoInstant, WritesMillisecondsAndZ)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1781000000123, Qt::UTC);
    EXPECT_EQ(SettingsManager::isoUtcText(instant), QStringLiteral("2026-06-09T10:13:20.123Z"));
    EXPECT_EQ(SettingsManager::parseIsoInstant(SettingsManager::isoUtcText(instant)), instant);
}

TEST(IsoInstant, ReadsOffsetsAndMicrosecondsAndRejectsGarbage)
{
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("2026-06-09T12:13:20.123456+02:00")),
              QDateTime::fromMSecsSinceEpoch(1781000000123, Qt::UTC));
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("yesterday")), std::nullopt);
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("2026-13-40T00:00:00Z")), std::nullopt);
}

} // namespace
