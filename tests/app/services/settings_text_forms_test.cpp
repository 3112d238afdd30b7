/*
 * Checks the text forms SettingsManager writes and reads for stored values: window sizes as two
 * comma-separated decimals, and instants as UTC ISO text. Both parsers return std::nullopt for
 * text they do not accept rather than a default. Each table therefore pairs an input string with
 * either the value it must yield or nullopt. Instant reading accepts offsets, a comma before the
 * fraction, a missing seconds part, and text with no zone, which is read as local wall time
 * through localDateTime and then converted to UTC.
 */
#include "domain/local_time.h"
#include "services/settings/settings_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSizeText, ShortestRoundTripWithPointZero)
{
    // Whole numbers keep a ".0", so a size always reads as decimals and never as integers.
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(1200, 800)), QStringLiteral("1200.0,800.0"));
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(1200.5, 800.25)), QStringLiteral("1200.5,800.25"));
    // Each part is printed in the shortest form that reads back to the same double: 1.0/3 needs
    // sixteen digits to round-trip, so it is not cut to a six-digit form.
    EXPECT_EQ(SettingsManager::windowSizeText(QSizeF(0.1, 1.0 / 3)), QStringLiteral("0.1,0.3333333333333333"));
}

// One row of the parse table: the raw UTF-8 text, and the size it must give or nullopt when it
// must be rejected.
struct ParseCase {
    const char* text;
    std::optional<QSizeF> expected;
};

class ParseWindowSizeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseWindowSizeTest, AcceptsOnlyTwoFiniteDecimals)
{
    const ParseCase& c = GetParam();
    // The input text is streamed into the failure message so a failing row can be told apart from
    // the others in the table.
    EXPECT_EQ(SettingsManager::parseWindowSize(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Accepted: surrounding blanks and tabs, exponents in either case, a leading or trailing point,
// and a sign on either part; a negative height passes through unchanged. Rejected: a single part,
// a third part, another separator, words, inf, nan, hex, an empty part, a lone or doubled point,
// an exponent without digits, inner spaces, and non-ASCII digits.
INSTANTIATE_TEST_SUITE_P(Table, ParseWindowSizeTest,
                         ::testing::Values(ParseCase{"1200.0,800.0", QSizeF(1200, 800)},
                                           ParseCase{"1200,800", QSizeF(1200, 800)},
                                           ParseCase{"1200.5,800", QSizeF(1200.5, 800)},
                                           ParseCase{"1200", std::nullopt}, ParseCase{"1200,800,3", std::nullopt},
                                           ParseCase{"1200;800", std::nullopt}, ParseCase{"wide,800", std::nullopt},
                                           ParseCase{"inf,800", std::nullopt}, ParseCase{"nan,800", std::nullopt},
                                           ParseCase{"0x10,800", std::nullopt}, ParseCase{",800", std::nullopt},
                                           ParseCase{"", std::nullopt}, ParseCase{" 1200 , 800\t", QSizeF(1200, 800)},
                                           ParseCase{"1e3,8E+2", QSizeF(1000, 800)}, ParseCase{".5,1.", QSizeF(0.5, 1)},
                                           ParseCase{"+1200,-800", QSizeF(1200, -800)},
                                           ParseCase{"1e,800", std::nullopt}, ParseCase{"1.2.3,800", std::nullopt},
                                           ParseCase{".,800", std::nullopt}, ParseCase{"12 00,800", std::nullopt},
                                           ParseCase{"\u0661\u0662,800", std::nullopt}));

// The fixed millisecond count ends in 123, which must appear as the ".123" fraction before Z. The
// second check proves the written text parses back to the identical instant, milliseconds
// included.
TEST(IsoInstant, WritesMillisecondsAndZ)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1781000000123, Qt::UTC);
    EXPECT_EQ(SettingsManager::isoUtcText(instant), QStringLiteral("2026-06-09T10:13:20.123Z"));
    EXPECT_EQ(SettingsManager::parseIsoInstant(SettingsManager::isoUtcText(instant)), instant);
}

TEST(IsoInstant, ReadsOffsetsAndMicrosecondsAndRejectsGarbage)
{
    // 12:13:20 at +02:00 is 10:13:20 UTC, the same instant as the test above; the extra digits 456
    // below the millisecond do not reach the result.
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("2026-06-09T12:13:20.123456+02:00")),
              QDateTime::fromMSecsSinceEpoch(1781000000123, Qt::UTC));
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("yesterday")), std::nullopt);
    // Month 13 and day 40 fit the digit pattern but not the calendar, so text of the right shape
    // but with an impossible date is also rejected.
    EXPECT_EQ(SettingsManager::parseIsoInstant(QStringLiteral("2026-13-40T00:00:00Z")), std::nullopt);
}

TEST(IsoInstant, ReadsEveryStoredFormAndNothingElse)
{
    // utc builds each expected value on the test's fixed day directly in UTC, so only the time of
    // day varies between rows.
    const auto utc = [](int h, int m, int s, int ms) {
        return QDateTime(QDate(2026, 6, 9), QTime(h, m, s, ms), Qt::UTC);
    };
    // Worked rows: "+0200" without a colon moves 12:13:20 back to 10:13:20; "-01:30" moves
    // 08:43:20 forward to 10:13:20; ",5" reads as half a second, 500 ms; blanks are allowed around
    // the text and before Z. A time or bare date with no zone is expected as local wall time
    // converted to UTC, so that expectation depends on the host's zone.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2026-06-09T10:13:20Z", utc(10, 13, 20, 0)},
        {"2026-06-09 10:13Z", utc(10, 13, 0, 0)},
        {"2026-06-09T10:13:20,5Z", utc(10, 13, 20, 500)},
        {"2026-06-09T12:13:20+0200", utc(10, 13, 20, 0)},
        {"2026-06-09T08:43:20-01:30", utc(10, 13, 20, 0)},
        {" 2026-06-09T10:13:20.123 \t Z ", utc(10, 13, 20, 123)},
        {"2026-06-09T10:13:20", localDateTime(QDate(2026, 6, 9), QTime(10, 13, 20)).toUTC()},
        {"2026-06-09", localDateTime(QDate(2026, 6, 9), QTime(0, 0)).toUTC()},
        {"2026-06-09T10", std::nullopt},
        {"2026-06-09T10:13:", std::nullopt},
        {"2026-06-09T10:13:20.Z", std::nullopt},
        {"2026-06-09T10:13:20+02:0", std::nullopt},
        {"2026-06-09T10:13:20Z junk", std::nullopt},
        {"2026-6-09", std::nullopt},
        {"\uFF12\uFF10\uFF12\uFF16-06-09", std::nullopt}, // digits that are not ASCII
        {"", std::nullopt},
    };
    // Rejected rows: an hour with no minutes, a trailing colon, a point with no digits, a
    // one-digit offset minute, text after Z, a one-digit month, fullwidth digits, and empty text.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsManager::parseIsoInstant(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
