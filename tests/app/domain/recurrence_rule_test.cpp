/*
 * Tests RecurrenceRule: reading and writing its JSON, generating occurrence times in a window, its
 * helper words and numbers, and its human-readable sentence. fromJson parses, normalises and
 * validates the text, throwing RecurrenceRuleError, while safeParseRecurrenceRule returns nullopt
 * instead. getRepeatDts yields times in the app zone, so each zone-sensitive test swaps the zone
 * first. The window's from bound is excluded and its to bound included, and each occurrence's wall
 * time is resolved through gaps and folds on its own. The sentence tests pin the clock because
 * "today", "tomorrow" and whether a year is shown are judged against now.
 */
#include "support/time_fixtures.h"

#include "domain/iso_time.h"
#include "domain/recurrence_rule.h"

#include <gtest/gtest.h>

namespace {

// ISO text keeps the offset in force, so the comparison shows which side of a gap or fold each
// occurrence fell on.
QStringList isoTexts(const QList<QDateTime>& times)
{
    QStringList texts;
    for (const QDateTime& t : times)
        texts << t.toString(Qt::ISODate);
    return texts;
}

// A bad text is reported as a non-fatal failure and an invalid QDateTime is returned, so the
// case's other checks still run.
QDateTime parseLocal(const char* text)
{
    const std::optional<QDateTime> t = parseIsoDateTime(QString::fromUtf8(text));
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(QDateTime());
}

// One rule over one window, in one zone. Times without a zone are local times of that zone; the
// expected occurrences are written with the offset in force, so gaps and folds show.
struct RuleCase {
    // Also used as the generated test name, so it may hold only letters, digits and underscores,
    // as gtest requires.
    const char* name;
    const char* zone;
    const char* rule;
    const char* from;
    const char* to;
    // Empty when the rule must give no occurrences in the window.
    std::vector<const char*> expected;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Named with the Tz prefix like the other zone-dependent suites in these files.
class TzRuleOccurrences : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TzRuleOccurrences, GetRepeatDts)
{
    const RuleCase& c = GetParam();
    // The zone is set before anything is parsed, because times without a zone are read in whatever
    // app zone is current.
    ZoneGuard zone(c.zone);
    // Every case must parse; an exception from fromJson fails the case.
    const RecurrenceRule rule = RecurrenceRule::fromJson(QString::fromUtf8(c.rule));
    // The from bound is excluded and the to bound included. The until limit is inclusive too:
    // until 14:00Z keeps 3 January 09:00 EST, and 13:59Z drops it. Seconds and milliseconds of the
    // anchor are dropped, so 09:00:42.500 repeats at 09:00:00, which falls before a from of
    // 09:00:42 on the first day. An anchor written with Z is converted: 14:00Z runs daily at 09:00
    // -05:00.
    const QList<QDateTime> times = rule.getRepeatDts(parseLocal(c.from), parseLocal(c.to));
    QStringList expected;
    for (const char* e : c.expected)
        expected << QString::fromUtf8(e);
    // Invalid content yields an empty list, not an error: a frequency in the wrong case ("Daily"),
    // no anchor, weekday 9, month 13, day 0, or week 6, which no month reaches. The pattern, by
    // contrast, is read in any case ("NTHWEEKDAY"), and count 0 reads as 1.
    EXPECT_EQ(isoTexts(times), expected);
    // Each occurrence carries the app zone itself, which is why isoTexts shows the offset changing
    // across a transition.
    for (const QDateTime& t : times)
        EXPECT_EQ(t.timeZone(), TimeZoneUtils::appZone());
}

// A wall time inside a gap moves forward by the gap for that day only: New York 02:30 becomes
// 03:30 -04:00 and Lord Howe 02:10 becomes 02:40 +11:00. A folded wall time takes the earlier
// offset. A skipped day's occurrence moves to the next day at the same time, so the daily Apia
// series has one entry on 31 December and the Friday series lands on Saturday 31 December.
INSTANTIATE_TEST_SUITE_P(
    TzRules, TzRuleOccurrences,
    ::testing::Values(
        RuleCase{"DailyForever",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-01-03T09:00:00",
                 {"2026-01-01T09:00:00-05:00", "2026-01-02T09:00:00-05:00", "2026-01-03T09:00:00-05:00"}},
        RuleCase{"DailyFromMidWindowExcludesFrom",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2026-01-02T09:00:00",
                 "2026-01-03T08:59:00",
                 {}},
        RuleCase{"DailyThroughNewYorkGap",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-03-06T02:30:00.000"})",
                 "2026-03-05T23:59:59",
                 "2026-03-09T12:00:00",
                 {"2026-03-06T02:30:00-05:00", "2026-03-07T02:30:00-05:00", "2026-03-08T03:30:00-04:00",
                  "2026-03-09T02:30:00-04:00"}},
        RuleCase{"DailyThroughNewYorkFold",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-10-31T01:30:00.000"})",
                 "2026-10-30T23:59:59",
                 "2026-11-02T12:00:00",
                 {"2026-10-31T01:30:00-04:00", "2026-11-01T01:30:00-04:00", "2026-11-02T01:30:00-05:00"}},
        RuleCase{"DailyThroughLondonFold",
                 "Europe/London",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-10-24T01:30:00.000"})",
                 "2026-10-23T23:59:59",
                 "2026-10-26T12:00:00",
                 {"2026-10-24T01:30:00+01:00", "2026-10-25T01:30:00+01:00", "2026-10-26T01:30:00+00:00"}},
        RuleCase{"WeeklyThroughLondonGap",
                 "Europe/London",
                 R"({"frequency":"weekly","weekday":7,"duration":"forever","anchorLocal":"2026-03-22T01:15:00.000"})",
                 "2026-03-21T23:59:59",
                 "2026-04-05T12:00:00",
                 {"2026-03-22T01:15:00+00:00", "2026-03-29T02:15:00+01:00", "2026-04-05T01:15:00+01:00"}},
        RuleCase{"WeeklyThroughLordHoweHalfHourGap",
                 "Australia/Lord_Howe",
                 R"({"frequency":"weekly","weekday":7,"duration":"forever","anchorLocal":"2026-09-27T02:10:00.000"})",
                 "2026-09-26T23:59:59",
                 "2026-10-11T12:00:00",
                 {"2026-09-27T02:10:00+10:30", "2026-10-04T02:40:00+11:00", "2026-10-11T02:10:00+11:00"}},
        RuleCase{"DailyThroughLordHoweHalfHourFold",
                 "Australia/Lord_Howe",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-04-04T01:45:00.000"})",
                 "2026-04-03T23:59:59",
                 "2026-04-06T12:00:00",
                 {"2026-04-04T01:45:00+11:00", "2026-04-05T01:45:00+11:00", "2026-04-06T01:45:00+10:30"}},
        RuleCase{"DailyAtMidnightSantiagoSkip",
                 "America/Santiago",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-09-05T00:00:00.000"})",
                 "2026-09-04T23:59:59",
                 "2026-09-07T12:00:00",
                 {"2026-09-05T00:00:00-04:00", "2026-09-06T01:00:00-03:00", "2026-09-07T00:00:00-03:00"}},
        RuleCase{"DailyApiaSkippedDayMergesIntoNextDay",
                 "Pacific/Apia",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2011-12-28T09:00:00.000"})",
                 "2011-12-27T23:59:59",
                 "2012-01-01T12:00:00",
                 {"2011-12-28T09:00:00-10:00", "2011-12-29T09:00:00-10:00", "2011-12-31T09:00:00+14:00",
                  "2012-01-01T09:00:00+14:00"}},
        RuleCase{"WeeklyFridayApiaSkippedFriday",
                 "Pacific/Apia",
                 R"({"frequency":"weekly","weekday":5,"duration":"forever","anchorLocal":"2011-12-23T09:00:00.000"})",
                 "2011-12-22T23:59:59",
                 "2012-01-07T12:00:00",
                 {"2011-12-23T09:00:00-10:00", "2011-12-31T09:00:00+14:00", "2012-01-06T09:00:00+14:00"}},
        RuleCase{"WeeklyOtherWeekdayStartsOnOrAfterAnchor",
                 "America/New_York",
                 R"({"frequency":"weekly","weekday":3,"duration":"forever","anchorLocal":"2026-01-05T09:00:00.000"})",
                 "2026-01-04T23:59:59",
                 "2026-01-21T12:00:00",
                 {"2026-01-07T09:00:00-05:00", "2026-01-14T09:00:00-05:00", "2026-01-21T09:00:00-05:00"}},
        RuleCase{
            "WeeklyCountCountsWeeksFromAnchor",
            "America/New_York",
            R"({"frequency":"weekly","weekday":7,"duration":"count","count":2,"anchorLocal":"2026-01-05T09:00:00.000"})",
            "2026-01-04T23:59:59",
            "2026-03-01T12:00:00",
            {"2026-01-11T09:00:00-05:00", "2026-01-18T09:00:00-05:00"}},
        RuleCase{
            "MonthlyDay31Clamps",
            "America/New_York",
            R"({"frequency":"monthly","pattern":"dayOfMonth","day":31,"duration":"forever","anchorLocal":"2026-01-31T10:00:00.000"})",
            "2026-01-30T23:59:59",
            "2026-05-31T10:00:00",
            {"2026-01-31T10:00:00-05:00", "2026-02-28T10:00:00-05:00", "2026-03-31T10:00:00-04:00",
             "2026-04-30T10:00:00-04:00", "2026-05-31T10:00:00-04:00"}},
        RuleCase{"MonthlyDefaultsToAnchorDay",
                 "America/New_York",
                 R"({"frequency":"monthly","duration":"forever","anchorLocal":"2024-01-30T08:00:00.000"})",
                 "2024-01-29T23:59:59",
                 "2024-03-30T08:00:00",
                 {"2024-01-30T08:00:00-05:00", "2024-02-29T08:00:00-05:00", "2024-03-30T08:00:00-04:00"}},
        RuleCase{
            "MonthlySecondTuesday",
            "America/New_York",
            R"({"frequency":"monthly","pattern":"nthWeekday","week":2,"weekday":2,"duration":"forever","anchorLocal":"2026-01-13T09:00:00.000"})",
            "2026-01-12T23:59:59",
            "2026-04-30T00:00:00",
            {"2026-01-13T09:00:00-05:00", "2026-02-10T09:00:00-05:00", "2026-03-10T09:00:00-04:00",
             "2026-04-14T09:00:00-04:00"}},
        RuleCase{
            "MonthlyFifthFridayCountUsesEmptyMonths",
            "America/New_York",
            R"({"frequency":"monthly","pattern":"nthWeekday","week":5,"weekday":5,"duration":"count","count":3,"anchorLocal":"2026-01-30T09:00:00.000"})",
            "2026-01-29T23:59:59",
            "2027-01-31T00:00:00",
            {"2026-01-30T09:00:00-05:00"}},
        RuleCase{
            "MonthlyFifthFridaySkipsMonthsWithoutOne",
            "America/New_York",
            R"({"frequency":"monthly","pattern":"NTHWEEKDAY","week":5,"weekday":5,"duration":"forever","anchorLocal":"2026-01-30T09:00:00.000"})",
            "2026-01-29T23:59:59",
            "2026-08-01T00:00:00",
            {"2026-01-30T09:00:00-05:00", "2026-05-29T09:00:00-04:00", "2026-07-31T09:00:00-04:00"}},
        RuleCase{
            "AnnualLeapDay",
            "America/New_York",
            R"({"frequency":"annual","month":2,"day":29,"duration":"forever","anchorLocal":"2024-02-29T07:00:00.000"})",
            "2024-02-28T23:59:59",
            "2028-03-01T00:00:00",
            {"2024-02-29T07:00:00-05:00", "2025-02-28T07:00:00-05:00", "2026-02-28T07:00:00-05:00",
             "2027-02-28T07:00:00-05:00", "2028-02-29T07:00:00-05:00"}},
        RuleCase{"AnnualCount",
                 "America/New_York",
                 R"({"frequency":"annual","duration":"count","count":2,"anchorLocal":"2026-07-04T12:00:00.000"})",
                 "2026-07-03T23:59:59",
                 "2030-01-01T00:00:00",
                 {"2026-07-04T12:00:00-04:00", "2027-07-04T12:00:00-04:00"}},
        RuleCase{"CountOne",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"count","count":1,"anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-02-01T00:00:00",
                 {"2026-01-01T09:00:00-05:00"}},
        RuleCase{"CountZeroReadsAsOne",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"count","count":0,"anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-02-01T00:00:00",
                 {"2026-01-01T09:00:00-05:00"}},
        RuleCase{
            "UntilExactlyAtOccurrenceKept",
            "America/New_York",
            R"({"frequency":"daily","duration":"until","until":"2026-01-03T14:00:00.000Z","anchorLocal":"2026-01-01T09:00:00.000"})",
            "2025-12-31T23:59:59",
            "2026-02-01T00:00:00",
            {"2026-01-01T09:00:00-05:00", "2026-01-02T09:00:00-05:00", "2026-01-03T09:00:00-05:00"}},
        RuleCase{
            "UntilAMinuteBeforeOccurrence",
            "America/New_York",
            R"({"frequency":"daily","duration":"until","until":"2026-01-03T13:59:00.000Z","anchorLocal":"2026-01-01T09:00:00.000"})",
            "2025-12-31T23:59:59",
            "2026-02-01T00:00:00",
            {"2026-01-01T09:00:00-05:00", "2026-01-02T09:00:00-05:00"}},
        RuleCase{"ToIsIncluded",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2026-01-01T09:00:00",
                 "2026-01-02T09:00:00",
                 {"2026-01-02T09:00:00-05:00"}},
        RuleCase{"AnchorWithOffsetIsConvertedToAppZone",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-01-01T14:00:00Z"})",
                 "2025-12-31T23:59:59",
                 "2026-01-02T12:00:00",
                 {"2026-01-01T09:00:00-05:00", "2026-01-02T09:00:00-05:00"}},
        RuleCase{"AnchorSecondsDropped",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-01-01T09:00:42.500"})",
                 "2026-01-01T09:00:42",
                 "2026-01-02T12:00:00",
                 {"2026-01-02T09:00:00-05:00"}},
        RuleCase{"UnknownFrequencyYieldsNothing",
                 "America/New_York",
                 R"({"frequency":"Daily","duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-02-01T00:00:00",
                 {}},
        RuleCase{"NoAnchorYieldsNothing",
                 "America/New_York",
                 R"({"frequency":"daily","duration":"forever"})",
                 "2025-12-31T23:59:59",
                 "2026-02-01T00:00:00",
                 {}},
        RuleCase{"WeekdayOutOfRangeYieldsNothing",
                 "America/New_York",
                 R"({"frequency":"weekly","weekday":9,"duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-02-01T00:00:00",
                 {}},
        RuleCase{
            "MonthOutOfRangeYieldsNothing",
            "America/New_York",
            R"({"frequency":"annual","month":13,"day":1,"duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
            "2025-12-31T23:59:59",
            "2030-02-01T00:00:00",
            {}},
        RuleCase{"DayZeroYieldsNothing",
                 "America/New_York",
                 R"({"frequency":"monthly","day":0,"duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
                 "2025-12-31T23:59:59",
                 "2026-04-01T00:00:00",
                 {}},
        RuleCase{
            "WeekSixNeverOccursInWindow",
            "America/New_York",
            R"({"frequency":"monthly","pattern":"nthWeekday","week":6,"weekday":1,"duration":"forever","anchorLocal":"2026-01-01T09:00:00.000"})",
            "2025-12-31T23:59:59",
            "2027-02-01T00:00:00",
            {}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Weekday numbers run 1 for Monday to 7 for Sunday, matching the anchors of the weekly cases
// above.
TEST(TzRuleArithmetic, NthInMonthCountsCalendarDaysAcrossDaylightSaving)
{
    ZoneGuard zone("America/New_York");
    // 8 March 2026 is the second Sunday and the day the clocks change.
    EXPECT_EQ(RecurrenceRule::nthInMonth(QDate(2026, 3, 8)), 2);
    // The position is counted from the calendar day alone: days 1 and 7 are the first, 8 the
    // second and 29 the fifth, whatever the clocks do that day.
    EXPECT_EQ(RecurrenceRule::nthInMonth(QDate(2026, 3, 1)), 1);
    EXPECT_EQ(RecurrenceRule::nthInMonth(QDate(2026, 3, 7)), 1);
    EXPECT_EQ(RecurrenceRule::nthInMonth(QDate(2026, 3, 29)), 5);
    // A nth-weekday rule without week or weekday takes both from its anchor.
    const RecurrenceRule rule = RecurrenceRule::fromJson(
        R"({"frequency":"monthly","pattern":"nthWeekday","duration":"forever","anchorLocal":"2026-03-08T10:00:00.000"})");
    // Week 2 and Sunday are taken from the 8 March anchor; from equals the anchor and is excluded,
    // leaving the second Sundays of April and May.
    EXPECT_EQ(isoTexts(rule.getRepeatDts(wall(2026, 3, 8, 10, 0), wall(2026, 5, 31))),
              QStringList({"2026-04-12T10:00:00-04:00", "2026-05-10T10:00:00-04:00"}));
}

TEST(RuleHelpers, WordsAndTimes)
{
    // The low counts shown are spelled out, while 7 and 0 fall back to digits plus "th".
    EXPECT_EQ(RecurrenceRule::nthWord(1), "first");
    EXPECT_EQ(RecurrenceRule::nthWord(5), "fifth");
    EXPECT_EQ(RecurrenceRule::nthWord(7), "7th");
    EXPECT_EQ(RecurrenceRule::nthWord(0), "0th");
    // Suffixes follow the last two digits: 11 to 13 take "th", even inside 111, while 21, 31 and
    // 102 take "st" or "nd".
    const std::pair<int, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},
                                                    {11, "11th"}, {12, "12th"}, {13, "13th"},   {21, "21st"},
                                                    {22, "22nd"}, {31, "31st"}, {111, "111th"}, {102, "102nd"}};
    for (const auto& [n, text] : ordinals)
        EXPECT_EQ(RecurrenceRule::ordinal(n), text);
    // Hours and minutes are zero-padded to two digits.
    EXPECT_EQ(RecurrenceRule::formatTime(9, 5), "09:05");
    EXPECT_EQ(RecurrenceRule::formatTime(23, 0), "23:00");
}

TEST(TzRuleJson, KeyOrderAndRoundTrip)
{
    ZoneGuard zone("Europe/London");
    // Already in toJson's key order and formats, so reading then writing must reproduce the text
    // exactly; absent fields are not written.
    const QString text =
        QStringLiteral(R"({"frequency":"monthly","pattern":"nthWeekday","week":2,"weekday":2,"duration":"until",)"
                       R"("until":"2025-03-01T00:00:00.000Z","anchorLocal":"2025-01-14T09:00:00.000","allDay":false})");
    const RecurrenceRule rule = RecurrenceRule::fromJson(text);
    EXPECT_EQ(rule.toJson(), text);
    // Equality also survives a second read of the written text.
    EXPECT_EQ(RecurrenceRule::fromJson(rule.toJson()), rule);
    // until is held in UTC after reading.
    EXPECT_EQ(rule.until->timeSpec(), Qt::UTC);

    // Every field set, to show the full key order.
    RecurrenceRule full;
    full.frequency = "annual";
    full.pattern = "dayOfMonth";
    full.week = 1;
    full.weekday = 3;
    full.day = 5;
    full.month = 3;
    full.duration = "count";
    full.count = 4;
    full.until = utc(2030, 1, 1);
    full.anchorLocal = wall(2025, 3, 5, 18, 30);
    full.isAllDay = true;
    // until is written in UTC with milliseconds and Z, and anchorLocal as a wall time with
    // milliseconds and no offset.
    EXPECT_EQ(full.toJson(),
              QStringLiteral(R"({"frequency":"annual","pattern":"dayOfMonth","week":1,"weekday":3,"day":5,"month":3,)"
                             R"("duration":"count","count":4,"until":"2030-01-01T00:00:00.000Z",)"
                             R"("anchorLocal":"2025-03-05T18:30:00.000","allDay":true})"));
    EXPECT_EQ(RecurrenceRule::fromJson(full.toJson()), full);
    // toString uses the same order, with unquoted "key: value" pairs.
    EXPECT_EQ(full.toString(), QStringLiteral("{frequency: annual, pattern: dayOfMonth, week: 1, weekday: 3, day: 5, "
                                              "month: 3, duration: count, count: 4, until: 2030-01-01T00:00:00.000Z, "
                                              "anchorLocal: 2025-03-05T18:30:00.000, allDay: true}"));
}

TEST(TzRuleJson, ReadingNormalises)
{
    // Null reads as absent, duration is lower-cased, and an anchor without milliseconds still
    // reads.
    const RecurrenceRule rule = RecurrenceRule::fromJson(
        R"({"frequency":"weekly","pattern":null,"week":null,"duration":"FOREVER","count":-3,"until":null,)"
        R"("anchorLocal":"2026-02-03T07:45:00","allDay":null})");
    EXPECT_EQ(rule.frequency, "weekly");
    EXPECT_EQ(rule.duration, "forever");
    // A negative count is raised to 1, as count 0 is in the occurrence cases.
    EXPECT_EQ(rule.count, 1);
    EXPECT_FALSE(rule.pattern || rule.week || rule.until || rule.isAllDay);
    EXPECT_EQ(*rule.anchorLocal, wall(2026, 2, 3, 7, 45));
    // An until text without a zone is a local time of the app zone.
    const RecurrenceRule local =
        RecurrenceRule::fromJson(R"({"frequency":"daily","duration":"until","until":"2026-02-03T07:45:00.000"})");
    EXPECT_EQ(*local.until, wall(2026, 2, 3, 7, 45));
}

TEST(RuleJson, MalformedInputFailsAndSafeParseGivesNothing)
{
    // Each text fails for one reason: it is not an object, lacks frequency or duration, has a
    // field of the wrong JSON type (string week or count, fractional day, numeric allDay or
    // until), has an anchor that is not a date or names 30 February, or has a weekday beyond
    // 32-bit range.
    const char* bad[] = {
        R"([1,2])",
        R"({"duration":"forever"})",
        R"({"frequency":1,"duration":"forever"})",
        R"({"frequency":"daily"})",
        R"({"frequency":"daily","duration":"forever","week":"2"})",
        R"({"frequency":"daily","duration":"forever","day":2.5})",
        R"({"frequency":"daily","duration":"forever","count":"3"})",
        R"({"frequency":"daily","duration":"forever","allDay":1})",
        R"({"frequency":"daily","duration":"forever","anchorLocal":"yesterday"})",
        R"({"frequency":"daily","duration":"forever","anchorLocal":"2026-02-30T09:00:00"})",
        R"({"frequency":"daily","duration":"forever","until":12})",
        R"({"frequency":"daily","duration":"forever","weekday":99999999999})",
        "not json",
    };
    for (const char* text : bad) {
        EXPECT_THROW(RecurrenceRule::fromJson(QString::fromUtf8(text)), RecurrenceRuleError) << text;
        // The same texts must make the non-throwing parser return nullopt.
        EXPECT_FALSE(safeParseRecurrenceRule(QString::fromUtf8(text)).has_value()) << text;
    }
    // Empty text gives nothing, while an object with only frequency and duration is accepted,
    // since the anchor is optional when reading.
    EXPECT_FALSE(safeParseRecurrenceRule(QString()).has_value());
    EXPECT_TRUE(safeParseRecurrenceRule(R"({"frequency":"daily","duration":"forever"})").has_value());

    // A rule arrives from other devices and from backups: read within the limits of outside JSON.
    const QString deep = QStringLiteral(R"({"frequency":"daily","duration":"forever","x":)") + QString(100, u'[')
                         + QString(100, u']') + u'}';
    // The depth limit applies even though "x" is a key the rule does not use.
    try {
        RecurrenceRule::fromJson(deep);
        // Reached only if fromJson returned; an exception of any other type escapes the catch and
        // fails the test.
        ADD_FAILURE() << "a rule nested 100 deep was read";
    } catch (const RecurrenceRuleError& e) {
        EXPECT_STREQ(e.what(), "Cannot read the repeat rule because it nests deeper than 64 levels");
    }
}

TEST(TzRuleJson, CopyWithReplacesOnlyGivenFields)
{
    const RecurrenceRule rule = RecurrenceRule::fromJson(
        R"({"frequency":"monthly","pattern":"dayOfMonth","day":5,"duration":"count","count":3,)"
        R"("until":"2030-01-01T00:00:00.000Z","anchorLocal":"2026-01-05T09:00:00.000"})");
    // Designated initialisers must follow the declaration order of copyWith's argument type, so
    // anchorLocal, week and weekday cannot be reordered here.
    const RecurrenceRule copy =
        rule.copyWith({.anchorLocal = wall(2026, 2, 7, 10, 0).toUTC(), .week = 1, .weekday = 6});
    // An anchor given in UTC is converted back into the app zone.
    EXPECT_EQ(copy.anchorLocal->timeZone(), TimeZoneUtils::appZone());
    EXPECT_EQ(*copy.anchorLocal, wall(2026, 2, 7, 10, 0));
    EXPECT_EQ(copy.week, 1);
    EXPECT_EQ(copy.weekday, 6);
    EXPECT_EQ(copy.day, 5);
    EXPECT_EQ(copy.pattern, "dayOfMonth");
    // Fields not named keep the original's values, including count and until.
    EXPECT_EQ(copy.frequency, rule.frequency);
    EXPECT_EQ(copy.count, rule.count);
    EXPECT_EQ(copy.until, rule.until);
    // An empty change set copies the rule unchanged.
    EXPECT_EQ(rule.copyWith({}), rule);
}

// One rule, the exceptions text passed with it, and the expected full and brief sentences.
struct TextCase {
    const char* rule;
    const char* exceptions;
    const char* full;
    const char* brief;
};

class TzRuleText : public ::testing::Test {
protected:
    // Tuesday 3 June 2025, 08:00.
    ClockGuard m_clock{wall(2025, 6, 3, 8, 0)};
};

// The start reads today, tomorrow or yesterday, and otherwise a weekday and date, with the year
// only outside 2025. The duration reads "N times", "1 time" for once, "until cancelled", or
// "until" with the until date, and it adds nothing for an unknown duration or a count with no
// number.
TEST_F(TzRuleText, Sentences)
{
    // Anchors are local times of whichever zone the suite runs under; "today" is 3 June 2025.
    const TextCase cases[] = {
        {R"({"frequency":"monthly","pattern":"nthWeekday","week":2,"weekday":2,"duration":"count","count":3,"anchorLocal":"2025-06-03T09:00:00.000"})",
         "[20200]", "Every month on the second Tue at 09:00, 3 times, starting today (with exceptions)",
         "Every month on the second Tue at 09:00 (with exceptions)"},
        {R"({"frequency":"daily","duration":"forever","anchorLocal":"2025-06-04T00:00:00.000","allDay":true})", "[]",
         "Every day all day, until cancelled, starting tomorrow", "Every day all day"},
        {R"({"frequency":"weekly","weekday":2,"duration":"until","until":"2025-06-03T21:00:00.000","anchorLocal":"2025-06-03T18:30:00.000"})",
         "", "Every Tue at 18:30, until 2025-06-03, starting today", "Every Tue at 18:30"},
        {R"({"frequency":"weekly","duration":"once","anchorLocal":"2025-06-02T07:05:00.000"})", "{}",
         "Every Mon at 07:05, 1 time, starting yesterday", "Every Mon at 07:05"},
        {R"({"frequency":"monthly","pattern":"dayOfMonth","day":31,"duration":"count","count":1,"anchorLocal":"2025-07-31T09:00:00.000"})",
         "not json", "Every month on the 31st at 09:00, 1 time, starting Thu July 31",
         "Every month on the 31st at 09:00"},
        {R"({"frequency":"monthly","day":31,"duration":"forever","anchorLocal":"2026-01-31T09:00:00.000"})", "[]",
         "Every month at 09:00, until cancelled, starting Sat January 31 2026", "Every month at 09:00"},
        {R"({"frequency":"annual","month":3,"day":5,"duration":"FOREVER","anchorLocal":"2026-03-05T23:59:00.000"})",
         "[1]", "Every Mar 5 at 23:59, until cancelled, starting Thu March 5 2026 (with exceptions)",
         "Every Mar 5 at 23:59 (with exceptions)"},
        {R"({"frequency":"annual","duration":"forever","anchorLocal":"2025-06-10T12:00:00.000"})", "[]",
         "Every year at 12:00, until cancelled, starting Tue June 10", "Every year at 12:00"},
        {R"({"frequency":"fortnightly","duration":"never","anchorLocal":"2025-06-10T12:00:00.000"})", "[]",
         "Repeats at 12:00, starting Tue June 10", "Repeats at 12:00"},
        {R"({"frequency":"daily","duration":"count","anchorLocal":"2025-06-10T12:00:00.000"})", "[]",
         "Every day at 12:00, starting Tue June 10", "Every day at 12:00"},
        {R"({"frequency":"daily","duration":"forever"})", "[1]", "Invalid rule: no anchor", "Invalid rule: no anchor"},
        {R"({"frequency":"weekly","weekday":8,"duration":"forever","anchorLocal":"2025-06-10T12:00:00.000"})", "[]", "",
         ""},
    };
    TimeFormatGuard format(QStringLiteral("12HR")); // the sentence is 24-hour whatever the setting
    // "(with exceptions)" appears for any non-empty array of days, even a long-past one, but not
    // for empty, object or unparsable text. A monthly rule without a pattern, or an annual one
    // without month and day, names no day. An unknown frequency reads "Repeats", a missing anchor
    // gives the same error text in both forms, and an out-of-range weekday gives empty text.
    for (const TextCase& c : cases) {
        const RecurrenceRule rule = RecurrenceRule::fromJson(QString::fromUtf8(c.rule));
        EXPECT_EQ(rule.taskRecurrenceRuleToHR(QString::fromUtf8(c.exceptions)), QString::fromUtf8(c.full)) << c.rule;
        // The brief form, with the second argument true, keeps only the frequency, the time and
        // the exceptions mark.
        EXPECT_EQ(rule.taskRecurrenceRuleToHR(QString::fromUtf8(c.exceptions), true), QString::fromUtf8(c.brief))
            << c.rule;
    }
}

} // namespace
