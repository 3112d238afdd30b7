/*
 * Tests the repeat-rule editor helpers: RepeatSettings plus the first deadline turned into rule
 * JSON, the phrases offered for when an item repeats, stored JSON read back into settings, the
 * earliest end day allowed, and whether a rule may be accepted or ends too early.
 * syncMonthlyChoices fills week of month and weekday from the first date before phrases and JSON
 * are built, and the chosen phrase decides between the day-of-month and nth-weekday monthly
 * patterns. The zone cases hold a ZoneGuard for New York, so wall times and UTC "until" strings
 * follow its offsets.
 */
#include "presentation/repeat_rules.h"

#include "domain/recurrence_rule.h"
#include "support/time_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Times of these tests are wall times of New York.
class RepeatRulesTest : public ::testing::Test {
protected:
    ZoneGuard zone{"America/New_York"};
};

// Sets only the fields the cases vary; week of month and weekday keep the RepeatSettings defaults.
RepeatSettings settingsWith(const char* frequency, const char* endKind, qint64 count = 1,
                            std::optional<QDateTime> until = std::nullopt)
{
    RepeatSettings s;
    s.frequency = frequency;
    s.endKind = endKind;
    s.count = count;
    s.until = until;
    return s;
}

struct BuildCase {
    const char* name;
    RepeatSettings settings;
    // When absent, the JSON carries no anchorLocal and none of the fields taken from the date.
    std::optional<QDateTime> firstDate;
    bool allDay;
    int phrase; // index of the selected phrase; -1 for none
    const char* json;
};

void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class BuildRuleTest : public ::testing::TestWithParam<BuildCase> {
protected:
    ZoneGuard zone{"America/New_York"};
};

TEST_P(BuildRuleTest, ChoicesGiveTheRuleJson)
{
    const BuildCase& c = GetParam();
    RepeatSettings s = c.settings;
    syncMonthlyChoices(s, c.firstDate);
    const QStringList phrases = repeatAtPhrases(s, c.firstDate, c.allDay, "9:00 AM");
    // A negative index passes no selection; otherwise the phrase text itself, not its index, goes
    // to buildRepeatRuleJson.
    const std::optional<QString> selected = c.phrase < 0 ? std::nullopt : std::optional<QString>(phrases.at(c.phrase));
    EXPECT_EQ(buildRepeatRuleJson(s, c.firstDate, c.allDay, selected), QString(c.json));
}

QDateTime ny(int y, int mo, int d, int h = 0, int mi = 0)
{
    // Builds a New York wall time whatever the process zone is.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("America/New_York"));
}

RepeatSettings noDateMonthly()
{
    // Without a date the monthly week and weekday can only come from the settings, here week 4 and
    // weekday 5, Friday, counting Monday as 1.
    RepeatSettings s = settingsWith("monthly", "forever");
    s.weekOfMonth = 4;
    s.weekday = 5;
    return s;
}

// Tuesday gives weekday 2, counting Monday as 1. The 14th picked with phrase 1 is the second
// Wednesday, so week 2 and weekday 3. anchorLocal is the wall time without an offset, while
// "until" is UTC: New York midnight at minus four becomes 04:00Z. "until" appears only when a date
// is set, count only for the count end kind, and without a date no anchor or date-derived field is
// written.
INSTANTIATE_TEST_SUITE_P(
    Rules, BuildRuleTest,
    ::testing::Values(
        BuildCase{
            "weeklyForever", settingsWith("weekly", "forever"), ny(2025, 5, 13, 9), false, 0,
            R"({"frequency":"weekly","weekday":2,"duration":"forever","anchorLocal":"2025-05-13T09:00:00.000","allDay":false})"},
        BuildCase{
            "monthlyDayOfMonth", settingsWith("monthly", "count", 5), ny(2025, 5, 14, 9), false, 0,
            R"({"frequency":"monthly","pattern":"dayOfMonth","day":14,"duration":"count","count":5,"anchorLocal":"2025-05-14T09:00:00.000","allDay":false})"},
        BuildCase{
            "monthlyNthWeekday", settingsWith("monthly", "count", 2), ny(2025, 5, 14, 9), false, 1,
            R"({"frequency":"monthly","pattern":"nthWeekday","week":2,"weekday":3,"duration":"count","count":2,"anchorLocal":"2025-05-14T09:00:00.000","allDay":false})"},
        BuildCase{
            "annualAllDay", settingsWith("annual", "forever"), ny(2025, 5, 14), true, 0,
            R"({"frequency":"annual","day":14,"month":5,"duration":"forever","anchorLocal":"2025-05-14T00:00:00.000","allDay":true})"},
        BuildCase{
            "dailyUntil", settingsWith("daily", "until", 1, ny(2025, 6, 1)), ny(2025, 5, 14, 9), false, 0,
            R"({"frequency":"daily","duration":"until","until":"2025-06-01T04:00:00.000Z","anchorLocal":"2025-05-14T09:00:00.000","allDay":false})"},
        BuildCase{"untilKindWithoutDate", settingsWith("daily", "until"), ny(2025, 5, 14, 9), false, 0,
                  R"({"frequency":"daily","duration":"until","anchorLocal":"2025-05-14T09:00:00.000","allDay":false})"},
        BuildCase{
            "countKeptOnlyForCount", settingsWith("daily", "forever", 7, ny(2025, 6, 1)), ny(2025, 5, 14, 9), false, 0,
            R"({"frequency":"daily","duration":"forever","anchorLocal":"2025-05-14T09:00:00.000","allDay":false})"},
        BuildCase{
            "monthlyWithoutDate", noDateMonthly(), std::nullopt, false, 0,
            R"({"frequency":"monthly","pattern":"nthWeekday","week":4,"weekday":5,"duration":"forever","allDay":false})"},
        BuildCase{"annualWithoutDate", settingsWith("annual", "count", 3), std::nullopt, true, 0,
                  R"({"frequency":"annual","duration":"count","count":3,"allDay":true})"}));

TEST_F(RepeatRulesTest, PhrasesFollowFrequencyDateAndAllDay)
{
    const QDateTime tuesday = ny(2025, 5, 13, 9, 5);
    // The wording follows the frequency: daily puts the time first, weekly names the weekday,
    // monthly offers day-of-month and then nth weekday, annual gives day and month; hourly gets no
    // phrase.
    EXPECT_EQ(repeatAtPhrases(settingsWith("daily", "count"), tuesday, false, "9:05 AM"),
              QStringList{"9:05 AM every day"});
    EXPECT_EQ(repeatAtPhrases(settingsWith("weekly", "count"), tuesday, false, "9:05 AM"),
              QStringList{"Every Tue at 9:05 AM"});
    EXPECT_EQ(repeatAtPhrases(settingsWith("monthly", "count"), tuesday, false, "9:05 AM"),
              (QStringList{"13th of each month at 9:05 AM", "second Tue of the month at 9:05 AM"}));
    EXPECT_EQ(repeatAtPhrases(settingsWith("annual", "count"), tuesday, false, "9:05 AM"),
              QStringList{"Every 13th May at 9:05 AM"});
    EXPECT_TRUE(repeatAtPhrases(settingsWith("hourly", "count"), tuesday, false, "9:05 AM").isEmpty());

    EXPECT_EQ(repeatAtPhrases(settingsWith("daily", "count"), tuesday, true, "9:05 AM"),
              QStringList{"Every day, all day"});
    // All day replaces the time with "all day"; the 31st is also the fifth Saturday of that month.
    EXPECT_EQ(repeatAtPhrases(settingsWith("monthly", "count"), ny(2025, 5, 31), true, "12:00 AM"),
              (QStringList{"31st of each month, all day", "fifth Sat of the month, all day"}));
    // 11, 12 and 13 take "th" rather than "st", "nd" or "rd".
    for (int day : {11, 12, 13})
        EXPECT_TRUE(repeatAtPhrases(settingsWith("monthly", "count"), ny(2025, 6, day), true, "")[0].startsWith(
            QString::number(day) + "th of"));
}

TEST_F(RepeatRulesTest, PhrasesWithoutADeadline)
{
    // Without a deadline the time shows as the dash-colon-dash placeholder and date parts turn
    // into generic words; the monthly case still names the fourth Friday from its settings.
    const QString none = QStringLiteral("\u2014:\u2014");
    EXPECT_EQ(repeatAtPhrases(settingsWith("daily", "count"), std::nullopt, false, "x"),
              QStringList{none + " every day"});
    EXPECT_EQ(repeatAtPhrases(settingsWith("weekly", "count"), std::nullopt, false, "x"),
              QStringList{"Every weekday at " + none});
    EXPECT_EQ(repeatAtPhrases(noDateMonthly(), std::nullopt, false, "x"),
              (QStringList{"Day N of each month at " + none, "fourth Fri of the month at " + none}));
    EXPECT_EQ(repeatAtPhrases(settingsWith("annual", "count"), std::nullopt, true, "x"),
              QStringList{"Every selected date, all day"});
}

TEST_F(RepeatRulesTest, TimeTextIsTheLocaleShortFormat)
{
    const QString text = repeatTimeText(QTime(9, 5), QLocale(QLocale::English, QLocale::UnitedStates));
    // The short format may put a narrow no-break space before AM; replacing it with a plain space
    // lets one expected string match either way.
    EXPECT_EQ(QString(text).replace(QChar(0x202F), ' '), "9:05 AM");
}

struct ReadCase {
    const char* name;
    std::optional<QString> json;
    RepeatSettings expected;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadSettingsTest : public ::testing::TestWithParam<ReadCase> {
protected:
    ZoneGuard zone{"America/New_York"};
};

TEST_P(ReadSettingsTest, ExistingRuleIsReadUntilAValueCannotBeUsed)
{
    EXPECT_EQ(readRepeatSettings(GetParam().json, std::nullopt), GetParam().expected);
}

RepeatSettings expected(const char* frequency, const char* endKind, qint64 count,
                        std::optional<QDateTime> until = std::nullopt, int week = 1, int weekday = 1)
{
    RepeatSettings s = settingsWith(frequency, endKind, count, until);
    s.weekOfMonth = week;
    s.weekday = weekday;
    return s;
}

// Reading lowercases values and turns "once" into the count kind, here with count 1. An unparsable
// until is skipped and reading goes on to weekday. A value of the wrong type stops reading, so
// later keys such as count and weekday keep their defaults. A null keeps the default for that key
// only.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReadSettingsTest,
    ::testing::Values(
        ReadCase{"none", std::nullopt, expected("monthly", "count", 1)},
        ReadCase{"empty", "", expected("monthly", "count", 1)},
        ReadCase{"notJson", "{frequency", expected("monthly", "count", 1)},
        ReadCase{"notAnObject", "[1,2]", expected("monthly", "count", 1)},
        ReadCase{"onceBecomesCount", R"({"frequency":"Weekly","duration":"ONCE","count":0})",
                 expected("weekly", "count", 1)},
        ReadCase{"until",
                 R"({"frequency":"daily","duration":"until","until":"2025-06-01T04:00:00.000Z","week":3,"weekday":6})",
                 expected("daily", "until", 1, utc(2025, 6, 1, 4), 3, 6)},
        ReadCase{"unparsableUntilReadsOn", R"({"frequency":"daily","until":"soon","weekday":4})",
                 expected("daily", "count", 1, std::nullopt, 1, 4)},
        ReadCase{"wrongTypeStops", R"({"frequency":"annual","duration":5,"count":3,"weekday":4})",
                 expected("annual", "count", 1)},
        ReadCase{"nullKeepsTheDefault", R"({"frequency":null,"duration":"forever","count":null})",
                 expected("monthly", "forever", 1)}));

TEST_F(RepeatRulesTest, DeadlineGivesWeekdayAndWeekOfMonth)
{
    // A deadline overrides the stored week and weekday: the 22nd is a Thursday, weekday 4, and
    // falls in days 22 to 28, the fourth week.
    const RepeatSettings s = readRepeatSettings(
        R"({"frequency":"monthly","duration":"count","count":4,"week":1,"weekday":1})", ny(2025, 5, 22, 9));
    EXPECT_EQ(s.weekday, 4);
    EXPECT_EQ(s.weekOfMonth, 4);
    EXPECT_EQ(s.count, 4);
}

TEST_F(RepeatRulesTest, ReopenedRuleKeepsItsValuesButStartsOnTheFirstPhrase)
{
    const QDateTime first = ny(2025, 5, 14, 9);
    RepeatSettings s = settingsWith("monthly", "until", 1, ny(2025, 9, 1));
    syncMonthlyChoices(s, first);
    // Saved with phrase 1, the nth-weekday pattern.
    const QString nth = buildRepeatRuleJson(s, first, false, repeatAtPhrases(s, first, false, "9:00 AM")[1]);

    // Read back, the settings compare equal, since the pattern lives only in the JSON; rebuilt
    // with phrase 0 the rule becomes dayOfMonth, while until survives the round trip.
    const RepeatSettings reopened = readRepeatSettings(nth, first);
    EXPECT_EQ(reopened, s);
    const RecurrenceRule again = RecurrenceRule::fromJson(
        buildRepeatRuleJson(reopened, first, false, repeatAtPhrases(reopened, first, false, "9:00 AM")[0]));
    EXPECT_EQ(again.pattern, "dayOfMonth");
    EXPECT_EQ(again.until, ny(2025, 9, 1).toUTC());
}

// ---- The earliest end day ----

TEST_F(RepeatRulesTest, EndDayKeepsTheFirstOccurrenceAndIsNeverBeforeToday)
{
    const QDate today(2025, 5, 1);
    // An all-day item starts at midnight, so it may end on its own day; a timed start needs the
    // next day, so its first occurrence still falls before the end.
    EXPECT_EQ(earliestRepeatEndDate(ny(2025, 5, 14), today), QDate(2025, 5, 14)) << "all day: its own day";
    EXPECT_EQ(earliestRepeatEndDate(ny(2025, 5, 14, 9), today), QDate(2025, 5, 15)) << "timed: the next day";
    EXPECT_EQ(earliestRepeatEndDate(ny(2025, 4, 2, 9), today), today) << "never before today";
    EXPECT_EQ(earliestRepeatEndDate(std::nullopt, today), today);
}

TEST(TzRepeatEndTest, EndDayOnADaylightSavingDay)
{
    // All-day items start at the local midnight, or at the first instant of a day whose midnight was
    // skipped; an end on that day keeps them.
    for (const QDate& day : {QDate(2025, 3, 9), QDate(2025, 9, 7), QDate(2025, 10, 5), QDate(2025, 4, 6)}) {
        const QDateTime allDay = localMidnight(day);
        EXPECT_EQ(earliestRepeatEndDate(allDay, QDate(2025, 1, 1)), day);
        EXPECT_EQ(earliestRepeatEndDate(localDateTime(day, QTime(12, 0)), QDate(2025, 1, 1)), day.addDays(1));
    }
}

TEST_F(RepeatRulesTest, AcceptingNeedsACountAnEndThatKeepsTheFirstOccurrenceOrNoEnd)
{
    const QDate today(2025, 5, 1);
    const QDateTime timed = ny(2025, 5, 14, 9);
    // count must be at least 1. until needs a picked date no earlier than earliestRepeatEndDate: a
    // timed start on the 14th needs the 15th, while an all-day start accepts the 14th. forever is
    // accepted; once is not.
    EXPECT_TRUE(canAcceptRepeat(settingsWith("daily", "count", 1), timed, today));
    EXPECT_FALSE(canAcceptRepeat(settingsWith("daily", "count", 0), timed, today));
    EXPECT_FALSE(canAcceptRepeat(settingsWith("daily", "until"), timed, today)) << "no date picked";
    EXPECT_FALSE(canAcceptRepeat(settingsWith("daily", "until", 1, ny(2025, 5, 14)), timed, today));
    EXPECT_TRUE(canAcceptRepeat(settingsWith("daily", "until", 1, ny(2025, 5, 15)), timed, today));
    EXPECT_TRUE(canAcceptRepeat(settingsWith("daily", "until", 1, ny(2025, 5, 14)), ny(2025, 5, 14), today));
    EXPECT_FALSE(canAcceptRepeat(settingsWith("daily", "until", 1, ny(2025, 4, 30)), ny(2025, 4, 20), today))
        << "an end before today";
    EXPECT_TRUE(canAcceptRepeat(settingsWith("daily", "forever"), timed, today));
    EXPECT_FALSE(canAcceptRepeat(settingsWith("daily", "once"), timed, today));
}

TEST_F(RepeatRulesTest, StoredRuleEndingTooEarlyIsReported)
{
    const QDate today(2025, 5, 1);
    // A stored all-day rule whose until is New York midnight of the 14th, built with no phrase
    // selected.
    const QString until14 =
        buildRepeatRuleJson(settingsWith("daily", "until", 1, ny(2025, 5, 14)), ny(2025, 5, 14), true, std::nullopt);
    // Gives the earliest acceptable end day when the stored end falls before it, else nullopt; a
    // missing deadline, a missing rule or unreadable JSON reports nothing.
    EXPECT_EQ(repeatEndsTooEarly(until14, ny(2025, 5, 14), today), std::nullopt);
    EXPECT_EQ(repeatEndsTooEarly(until14, ny(2025, 5, 14, 9), today), QDate(2025, 5, 15));
    EXPECT_EQ(repeatEndsTooEarly(until14, ny(2025, 5, 14), QDate(2025, 5, 15)), QDate(2025, 5, 15))
        << "ended before today";
    EXPECT_EQ(repeatEndsTooEarly(until14, std::nullopt, today), std::nullopt);
    EXPECT_EQ(repeatEndsTooEarly(std::nullopt, ny(2025, 5, 14), today), std::nullopt);
    EXPECT_EQ(repeatEndsTooEarly("garbage", ny(2025, 5, 14), today), std::nullopt);
    // The message carries the day in ISO form.
    EXPECT_TRUE(repeatEndsTooEarlyText(QDate(2025, 5, 15)).contains("2025-05-15"));
}

} // namespace
