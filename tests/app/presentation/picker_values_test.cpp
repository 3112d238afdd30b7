/*
 * Tests the editor's picker values: a picked local date and time turned into one UTC deadline
 * across daylight-saving gaps and repeated hours in several zones, and an untouched picker giving
 * the stored deadline back. It also covers the date-time spinner model's minute snapping, day
 * clamping, greying of past dates, year range and all-day toggle, the quick-day labels, durations
 * split into months, days, hours and minutes, and the alarm choices and selection. ZoneGuard sets
 * the process zone for each zone case, so wall times in the expectations mean that zone.
 */
#include "presentation/picker_values.h"

#include "presentation/editor_form_rules.h"
#include "presentation/task_editor_data.h"
#include "support/time_fixtures.h"

#include <gtest/gtest.h>

namespace {

// ---- Date and time to the stored deadline ----

struct StoreCase {
    const char* name;
    const char* zone;
    QDate date;
    QTime time;
    bool allDay;
    QDateTime storedUtc;
};

// Prints only the case name, so a failing parameterised case is named without dumping its
// QDateTime values.
void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class PickToStoredTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(PickToStoredTest, PickedLocalTimeBecomesOneUtcInstant)
{
    const StoreCase& c = GetParam();
    ZoneGuard zone(c.zone);
    // What the picker hands the form, and what the form stores of it.
    const QDateTime local = pickedLocalDateTime({c.date, c.time, c.allDay});
    TaskEditorData data;
    data.type = "task";
    // allDay is passed twice, as the chosen flag and as the picker's initial flag, so each case
    // starts from the state it ends in.
    applyPickedDeadline(data, local, c.allDay, c.allDay);
    ASSERT_TRUE(data.deadlineUtc);
    EXPECT_EQ(*data.deadlineUtc, c.storedUtc);
    EXPECT_EQ(data.deadlineUtc->timeSpec(), Qt::UTC);
    EXPECT_EQ(data.isAllDay, c.allDay);
}

// In a New York summer, at minus four, 09:05 becomes 13:05 UTC and an all-day midnight becomes
// 04:00. On the spring day 02:30 does not exist and moves on to 03:30 EDT, 07:30 UTC; the repeated
// 01:30 in autumn takes the earlier EDT reading, 05:30 UTC. Santiago skips midnight, so all day
// starts at 01:00 at minus three, 04:00 UTC. Lord Howe's half-hour gap turns 02:15 into 02:45 at
// plus eleven, 15:45 UTC the day before.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, PickToStoredTest,
    ::testing::Values(
        StoreCase{"summerTime", "America/New_York", {2025, 7, 4}, {9, 5}, false, utc(2025, 7, 4, 13, 5)},
        StoreCase{"allDayIgnoresTheTime", "America/New_York", {2025, 7, 4}, {9, 5}, true, utc(2025, 7, 4, 4, 0)},
        StoreCase{"gapMovesForward", "America/New_York", {2025, 3, 9}, {2, 30}, false, utc(2025, 3, 9, 7, 30)},
        StoreCase{"allDayOnSpringDay", "America/New_York", {2025, 3, 9}, {0, 0}, true, utc(2025, 3, 9, 5, 0)},
        StoreCase{
            "repeatedHourTakesTheEarlier", "America/New_York", {2025, 11, 2}, {1, 30}, false, utc(2025, 11, 2, 5, 30)},
        StoreCase{"skippedMidnightAllDay", "America/Santiago", {2025, 9, 7}, {0, 0}, true, utc(2025, 9, 7, 4, 0)},
        StoreCase{"halfHourGap", "Australia/Lord_Howe", {2025, 10, 5}, {2, 15}, false, utc(2025, 10, 4, 15, 45)}));

TEST(TzPickerRoundTripTest, UntouchedPickerGivesTheStoredDeadlineBack)
{
    // A deadline on a minute that the lists offer, timed and all day (also on a day whose midnight
    // may be skipped), comes back unchanged through the editor's start and apply.
    const std::vector<std::pair<QDateTime, bool>> deadlines{
        {localDateTime(QDate(2025, 3, 30), QTime(9, 15)).toUTC(), false},
        {localMidnight(QDate(2025, 10, 5)).toUTC(), true},
        {localMidnight(QDate(2025, 9, 7)).toUTC(), true},
    };
    // Each deadline goes through deadlinePickerStart, a spinner model built from that start, its
    // pick and applyPickedDeadline; any rounding or zone shift along the way would change the
    // stored instant.
    for (const auto& [stored, isAllDay] : deadlines) {
        TaskEditorData data;
        data.type = "appointment";
        data.deadlineUtc = stored;
        data.isAllDay = isAllDay;
        const DeadlinePickerStart start = deadlinePickerStart(data);
        const DateTimeSpinnerModel model(start.initialLocal.date(), start.initialLocal.time(), start.initialAllDay,
                                         start.firstDateLocal.date().year(), start.lastDateLocal.date().year());
        applyPickedDeadline(data, pickedLocalDateTime(model.pick()), model.isAllDay(), start.initialAllDay);
        EXPECT_EQ(data.deadlineUtc, stored);
    }
}

// ---- The date-time picker's working values ----

TEST(DateTimeSpinnerModelTest, MinuteStartsOnTheNearestEntryButNeverSixty)
{
    // Minutes snap to the nearest multiple of five: 7 to 5, 8 to 10, 12 to 10, 13 to 15. Minutes
    // 58 and 59 would round to 60, so they stay at 55 and nothing carries into the hour.
    const std::vector<std::pair<int, int>> cases{{0, 0},   {7, 5},   {8, 10},  {12, 10},
                                                 {13, 15}, {57, 55}, {58, 55}, {59, 55}};
    for (const auto& [minute, expected] : cases) {
        const DateTimeSpinnerModel model({2025, 5, 14}, QTime(9, minute), false, 2025, 2100);
        EXPECT_EQ(model.minute(), expected) << "minute " << minute;
        EXPECT_EQ(model.hour(), 9) << "09:58 stays in hour 9";
    }
}

TEST(DateTimeSpinnerModelTest, DayFollowsTheMonthLength)
{
    DateTimeSpinnerModel model({2025, 1, 31}, QTime(9, 0), false, 2025, 2100);
    // Moving from the 31st to February clamps the day to 28, or 29 in a leap year; setDay(31)
    // clamps as well, and changing year from a leap year to a common one clamps 29 back to 28.
    model.setMonth(2);
    EXPECT_EQ(model.date(), QDate(2025, 2, 28));
    model.setDay(31);
    EXPECT_EQ(model.day(), 28);

    DateTimeSpinnerModel leap({2028, 1, 31}, QTime(9, 0), false, 2025, 2100);
    leap.setMonth(2);
    EXPECT_EQ(leap.day(), 29);
    leap.setYear(2029);
    EXPECT_EQ(leap.date(), QDate(2029, 2, 28));
}

// Only dates before today are greyed: April is greyed, but May stays selectable though half of it
// is past, and the 14th is still selectable on the 14th. A whole past year greys every month and
// day; any later year greys none.
TEST(DateTimeSpinnerModelTest, GreysExactlyTheDatesBeforeToday)
{
    const QDate today(2025, 5, 14);
    DateTimeSpinnerModel model({2025, 5, 20}, QTime(9, 0), false, 2025, 2100);
    EXPECT_FALSE(model.isMonthSelectable(4, today));
    EXPECT_TRUE(model.isMonthSelectable(5, today));
    EXPECT_FALSE(model.isDaySelectable(13, today));
    EXPECT_TRUE(model.isDaySelectable(14, today));

    model.setYear(2024);
    EXPECT_FALSE(model.isMonthSelectable(12, today));
    EXPECT_FALSE(model.isDaySelectable(31, today));
    model.setYear(2026);
    model.setMonth(1);
    EXPECT_TRUE(model.isMonthSelectable(1, today));
    EXPECT_TRUE(model.isDaySelectable(1, today));
}

TEST(DateTimeSpinnerModelTest, YearsRunFromTheEarlierStartToTheLastYear)
{
    // The years run from the earlier of the initial year and the first year up to the last year,
    // extended to an initial year that lies past the range: 2015 through 2025 gives 11 entries.
    EXPECT_EQ(DateTimeSpinnerModel({2020, 6, 1}, {}, false, 2025, 2027).years(),
              (QList<int>{2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027}));
    EXPECT_EQ(DateTimeSpinnerModel({2025, 6, 1}, {}, false, 2015, 2017).years().size(), 11)
        << "a later initial year stays shown";
}

// A past date outside the offered years still comes back unchanged when nothing is touched.
TEST(DateTimeSpinnerModelTest, UntouchedPastDateAndTimeComeBackUnchanged)
{
    const DateTimeSpinnerModel model({2019, 3, 2}, QTime(17, 40), false, 2025, 2100);
    EXPECT_EQ(model.pick(), (DateTimePick{{2019, 3, 2}, {17, 40}, false}));
}

TEST(DateTimeSpinnerModelTest, UntickingAllDayRestoresTheEarlierTime)
{
    // Ticking all day zeroes the time but keeps 09:30 aside, so unticking restores it; a model
    // opened all day keeps its initial time.
    DateTimeSpinnerModel model({2025, 5, 14}, QTime(9, 30), false, 2025, 2100);
    model.setAllDay(true);
    EXPECT_EQ(model.pick(), (DateTimePick{{2025, 5, 14}, {0, 0}, true}));
    model.setAllDay(false);
    EXPECT_EQ(model.pick().time, QTime(9, 30));

    DateTimeSpinnerModel openedAllDay({2025, 5, 14}, QTime(11, 0), true, 2025, 2100);
    openedAllDay.setAllDay(false);
    EXPECT_EQ(openedAllDay.pick().time, QTime(11, 0)) << "nothing saved: the initial time stays";
}

TEST(QuickDaysTest, SevenDaysAcrossTheYearEnd)
{
    // Quick days are today and the six days after it, labelled Today, Tomorrow and then short
    // weekday names, here running over into January.
    const QDate today(2025, 12, 30);
    const QList<QDate> days = quickDays(today);
    ASSERT_EQ(days.size(), 7);
    EXPECT_EQ(days.last(), QDate(2026, 1, 5));
    QStringList labels;
    for (const QDate& d : days)
        labels << quickDayLabel(d, today);
    EXPECT_EQ(labels, (QStringList{"Today", "Tomorrow", "Thu", "Fri", "Sat", "Sun", "Mon"}));
    EXPECT_EQ(spinnerDayLabel({2025, 10, 14}), "Tue 14");
}

// ---- Time to complete ----

struct DurationCase {
    // back differs from stored where the parts drop seconds, or where a negative total reads as
    // zero.
    qint64 stored;
    DurationParts parts;
    qint64 back;
};

TEST(DurationPartsTest, SplitsIntoThirtyDayMonthsAndJoinsBack)
{
    constexpr qint64 day = 86400;
    // Parts are months of 30 days, days, hours and minutes: 45 days is 1 month and 15 days, 390
    // days is 13 months, and 3661 seconds is 1 hour and 1 minute, with the odd second lost on
    // joining. A negative total splits to all zeros.
    const std::vector<DurationCase> cases{
        {0, {0, 0, 0, 0}, 0},
        {45 * day, {1, 15, 0, 0}, 45 * day},
        {7 * 60, {0, 0, 0, 7}, 7 * 60},
        {3661, {0, 0, 1, 1}, 3660},
        {390 * day, {13, 0, 0, 0}, 390 * day},
        {390 * day + 23 * 3600 + 55 * 60, {13, 0, 23, 55}, 390 * day + 23 * 3600 + 55 * 60},
        {-500, {0, 0, 0, 0}, 0},
    };
    for (const DurationCase& c : cases) {
        const DurationParts parts = splitDuration(c.stored);
        EXPECT_EQ(parts, c.parts) << c.stored;
        EXPECT_EQ(joinDuration(parts), c.back) << c.stored;
    }
    // 12 months and 30 days join to the same total as 13 months, so joining accepts 30 in the days
    // part.
    EXPECT_EQ(joinDuration({12, 30, 23, 55}), 390 * day + 23 * 3600 + 55 * 60);
}

// ---- Alarms ----

TEST(AlarmSelectionTest, NoneNeverStandsWithAnAlarm)
{
    // None is the empty offset. Ticking a real alarm unticks None, and ticking None clears every
    // real alarm; otherwise alarms stay in the order they were ticked.
    AlarmSelection timed({std::nullopt}, false);
    EXPECT_TRUE(timed.isTicked(std::nullopt));
    timed.setTicked(Duration(900), true);
    EXPECT_EQ(timed.selected(), (QList<OptionalDuration>{Duration(900)}));
    timed.setTicked(Duration(0), true);
    timed.setTicked(Duration(3600), true);
    timed.setTicked(Duration(0), false);
    EXPECT_EQ(timed.selected(), (QList<OptionalDuration>{Duration(900), Duration(3600)})) << "in ticking order";
    timed.setTicked(std::nullopt, true);
    EXPECT_EQ(timed.selected(), (QList<OptionalDuration>{std::nullopt}));
    timed.setTicked(std::nullopt, false);
    EXPECT_TRUE(timed.selected().isEmpty());
}

TEST(AlarmSelectionTest, StartsEmptyWhenAnOffsetIsNotOffered)
{
    // When an initial offset is not among the choices for that all-day flag, the selection starts
    // empty rather than partly filled, as the pair containing 600 shows.
    EXPECT_TRUE(AlarmSelection({std::nullopt}, true).selected().isEmpty()) << "all-day has no None";
    EXPECT_TRUE(AlarmSelection({Duration(900)}, true).selected().isEmpty()) << "a timed choice";
    EXPECT_TRUE(AlarmSelection({Duration(900), Duration(600)}, false).selected().isEmpty()) << "10 minutes";
    EXPECT_EQ(AlarmSelection({Duration(-28800), Duration(54000)}, true).selected(),
              (QList<OptionalDuration>{Duration(-28800), Duration(54000)}));

    AlarmSelection allDay({Duration(54000)}, true);
    allDay.setTicked(Duration(54000), false);
    EXPECT_TRUE(allDay.selected().isEmpty()) << "unticking everything means no alarms";
}

TEST(AlarmChoicesTest, OffsetsAreSecondsBeforeTheDeadline)
{
    QStringList allDay;
    // For all-day items the offsets count back from the local midnight that starts the day: 54000
    // seconds is 15 hours earlier, 9am the day before, and negative offsets fall after midnight,
    // so -28800 is 8am on the day.
    for (const AlarmChoice& c : alarmChoices(true))
        allDay << c.label + "=" + QString::number(c.offset->count());
    EXPECT_EQ(allDay, (QStringList{"9am the previous day=54000", "Mid-day the previous day=43200",
                                   "3pm the previous day=32400", "6pm the day before=21600", "8am on the day=-28800",
                                   "9am on the day=-32400", "Mid day on the day=-43200"}));
    ASSERT_EQ(alarmChoices(false).size(), 6);
    EXPECT_EQ(alarmChoices(false).first().offset, std::nullopt);
    EXPECT_EQ(alarmChoices(false).last().offset, Duration(3600));
}

} // namespace
