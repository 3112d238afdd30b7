/*
 * Checks how calendar views are built. buildCalendarRows must lay out whole months, each as a
 * month header followed by Monday-to-Sunday week rows. Row lookups and offsets must find a day's
 * row. appointmentsByDay groups appointments by local date. buildCalendarLayout gives a to-do
 * list's span, per-day lists and series occurrences. describe turns rows into short strings so
 * that expected values read like a printed calendar. TzCalendarLayout pins the clock at noon on 10
 * March 2026, so every span it checks is fixed.
 */
#include "support/time_fixtures.h"

#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "presentation/calendar_layout.h"
#include "presentation/calendar_rows.h"

#include <gtest/gtest.h>

namespace {

// "2026-04" for a month header; "__ __ 01 02 03 04 05" for a week, Monday first.
std::vector<std::string> describe(const std::vector<CalendarRow>& rows)
{
    std::vector<std::string> out;
    for (const CalendarRow& row : rows) {
        // Rows are a variant. Anything that is not a month header is read as a CalWeek, and
        // std::get would throw std::bad_variant_access if a third kind ever appeared.
        if (const auto* header = std::get_if<CalMonthHeader>(&row)) {
            out.push_back(header->month.toString(QStringLiteral("yyyy-MM")).toStdString());
            continue;
        }
        QStringList cells;
        for (const std::optional<QDate>& day : std::get<CalWeek>(row).days)
            cells << (day ? day->toString(QStringLiteral("dd")) : QStringLiteral("__"));
        out.push_back(cells.join(QLatin1Char(' ')).toStdString());
    }
    return out;
}

// One parameterised case: the bounds passed to buildCalendarRows and the expected describe output.
struct RowsCase {
    const char* name;
    QDate first;
    QDate last;
    std::vector<std::string> expected;

    // Lets GoogleTest print a failing case by its name instead of as raw bytes.
    friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class CalendarRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(CalendarRows, EachMonthHasItsHeaderAndWeeksFromMondayToSunday)
{
    // The bounds fall mid-month, yet the expectations list every day of each month they touch.
    EXPECT_EQ(describe(buildCalendarRows(GetParam().first, GetParam().last)), GetParam().expected);
}

// The lambda makes each case name the test's suffix, so names must stay valid GoogleTest
// identifiers (letters, digits, underscores).
INSTANTIATE_TEST_SUITE_P(
    Months, CalendarRows,
    ::testing::Values(
        // April 2026 begins on a Wednesday; May 2026 ends on a Sunday. Mid-month bounds still give whole months.
        RowsCase{"WednesdayStartThenSundayEnd",
                 QDate(2026, 4, 15),
                 QDate(2026, 5, 3),
                 {"2026-04", "__ __ 01 02 03 04 05", "06 07 08 09 10 11 12", "13 14 15 16 17 18 19",
                  "20 21 22 23 24 25 26", "27 28 29 30 __ __ __", "2026-05", "__ __ __ __ 01 02 03",
                  "04 05 06 07 08 09 10", "11 12 13 14 15 16 17", "18 19 20 21 22 23 24", "25 26 27 28 29 30 31"}},
        RowsCase{"LeapFebruary",
                 QDate(2028, 2, 10),
                 QDate(2028, 2, 29),
                 {"2028-02", "__ 01 02 03 04 05 06", "07 08 09 10 11 12 13", "14 15 16 17 18 19 20",
                  "21 22 23 24 25 26 27", "28 29 __ __ __ __ __"}},
        RowsCase{"AcrossTheYear",
                 QDate(2026, 12, 31),
                 QDate(2027, 1, 1),
                 {"2026-12", "__ 01 02 03 04 05 06", "07 08 09 10 11 12 13", "14 15 16 17 18 19 20",
                  "21 22 23 24 25 26 27", "28 29 30 31 __ __ __", "2027-01", "__ __ __ __ 01 02 03",
                  "04 05 06 07 08 09 10", "11 12 13 14 15 16 17", "18 19 20 21 22 23 24", "25 26 27 28 29 30 31"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks a whole year of rows and checks that dates appear once each, in order, in the right
// weekday slot, and only under their own month's header.
TEST(CalendarRows, EveryDayOfAYearStandsOnceInItsOwnMonthsWeek)
{
    const std::vector<CalendarRow> rows = buildCalendarRows(QDate(2027, 10, 5), QDate(2028, 10, 5));
    // The first bound is 5 October, but the rows start from the first of that month.
    QDate expected(2027, 10, 1);
    QDate month;
    for (const CalendarRow& row : rows) {
        if (const auto* header = std::get_if<CalMonthHeader>(&row)) {
            // The header's month must equal the next expected day, which is always the first of a
            // month here. So a header may only come after the previous month's last day.
            ASSERT_EQ(header->month, expected) << "a header begins each month, after its last day";
            month = header->month;
            continue;
        }
        for (int slot = 0; slot < 7; ++slot) {
            const std::optional<QDate>& day = std::get<CalWeek>(row).days[size_t(slot)];
            if (!day)
                continue;
            ASSERT_EQ(*day, expected);
            // QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday, so Monday sits in slot 0
            // and Sunday in slot 6.
            EXPECT_EQ(day->dayOfWeek() - 1, slot);
            EXPECT_EQ(day->month(), month.month()) << "no week row holds days of two months";
            expected = expected.addDays(1);
        }
    }
    // The last bound, 5 October 2028, pulls in all of October, so counting ends on 1 November. A
    // missing 29 February 2028 would already have failed the ASSERT on the running date.
    EXPECT_EQ(expected, QDate(2028, 11, 1)) << "the last month whole, February 2028 with its 29th";
}

TEST(CalendarRows, RowsAndOffsetsOfDays)
{
    // April and May 2026 have five week rows each; June 2026 begins on a Monday.
    const std::vector<CalendarRow> rows = buildCalendarRows(QDate(2026, 4, 1), QDate(2026, 6, 30));
    // Rows: the April header is 0 and its weeks 1–5; the May header is 6 and its weeks 7–11; the
    // June header is 12, week 1–7 June is 13, and 8–14 June is 14.
    const std::optional<int> second = calendarRowOfDay(rows, QDate(2026, 6, 8));
    ASSERT_EQ(second, 14);
    // Three month headers and eleven weeks before it.
    EXPECT_EQ(calendarOffsetOfRow(rows, *second), 864);
    // 14 June 2026 is the Sunday of the same week as Monday 8 June.
    EXPECT_EQ(calendarRowOfDay(rows, QDate(2026, 6, 14)), 14) << "Sunday ends the same row";
    // The first day of the range sits in the row right after the first header.
    EXPECT_EQ(calendarRowOfDay(rows, QDate(2026, 4, 1)), 1);
    EXPECT_EQ(calendarOffsetOfRow(rows, 0), 0);
    // Days outside the months the rows cover have no row.
    EXPECT_EQ(calendarRowOfDay(rows, QDate(2026, 7, 1)), std::nullopt) << "beyond the last month";
    EXPECT_EQ(calendarRowOfDay(rows, QDate(2026, 3, 31)), std::nullopt) << "before the first month";
}

// ---- appointments by day

Occurrence appointment(const char* id, std::optional<QDateTime> deadline)
{
    // A minimal appointment whose title is its id. A given deadline is stored in UTC; without one
    // the occurrence stays undated.
    Occurrence o;
    o.id = QString::fromLatin1(id);
    o.editValues().type = QStringLiteral("appointment");
    o.editValues().title = o.id;
    if (deadline)
        o.deadlineUtc = deadline->toUTC();
    return o;
}

std::vector<QString> idsOf(const std::vector<Occurrence>& entries)
{
    std::vector<QString> ids;
    for (const Occurrence& o : entries)
        ids.push_back(o.id);
    return ids;
}

TEST(TzAppointmentsByDay, GroupsByLocalDateEarliestFirstInTheOrderDaysWereMet)
{
    // Expected: the 12th comes first because its first appointment was met first, and its three
    // entries are sorted by time. The undated entry belongs to no day. earliestDay is the smallest
    // date, not the first one met.
    const AppointmentsByDay byDay = appointmentsByDay({
        appointment("late", wall(2026, 3, 12, 23, 30)),
        appointment("undated", std::nullopt),
        appointment("monday", wall(2026, 3, 9, 8, 0)),
        appointment("early", wall(2026, 3, 12, 0, 30)),
        appointment("noon", wall(2026, 3, 12, 12, 0)),
    });
    EXPECT_EQ(byDay.days(), (std::vector<QDate>{QDate(2026, 3, 12), QDate(2026, 3, 9)}));
    EXPECT_EQ(idsOf(byDay.on(QDate(2026, 3, 12))), (std::vector<QString>{"early", "noon", "late"}));
    EXPECT_EQ(idsOf(byDay.on(QDate(2026, 3, 9))), std::vector<QString>{"monday"});
    EXPECT_TRUE(byDay.on(QDate(2026, 3, 10)).empty());
    EXPECT_EQ(byDay.earliestDay(), QDate(2026, 3, 9));
}

// In Santiago, 6 September 2026 begins at 01:00: its midnight does not exist.
TEST(AppointmentsByDay, ADayWithoutAMidnightKeepsItsDate)
{
    // The guard is held for the whole test, so both the grouping and ListPlace work in that zone.
    ZoneGuard zone("America/Santiago");
    const QDate day(2026, 9, 6);
    const AppointmentsByDay byDay = appointmentsByDay({appointment("first", wall(2026, 9, 6, 1, 0))});
    EXPECT_EQ(byDay.days(), std::vector<QDate>{day});

    ListPlace place;
    place.leaveCalendar(day, QDate(2026, 9, 1));
    // The day left from the calendar is returned intact on entering it again, even though that
    // date has no midnight.
    EXPECT_EQ(place.enterCalendar(QDate(2026, 9, 1)), day) << "the remembered day comes back whole";
}

// ---- the calendar layout of a to-do list

class TzCalendarLayout : public ::testing::Test {
protected:
    // Every task built by row() belongs to this list.
    TzCalendarLayout()
    {
        list.id = QStringLiteral("L");
        list.type = QStringLiteral("todo");
    }

    // Builds a task of the given type in the fixture's list, with its deadline converted to UTC
    // when given.
    Task row(const char* id, const char* type, std::optional<QDateTime> deadline)
    {
        Task t;
        t.id = QString::fromLatin1(id);
        t.title = t.id;
        t.listId = list.id;
        t.type = QString::fromLatin1(type);
        if (deadline)
            t.deadlineUtc = deadline->toUTC();
        return t;
    }
    // Keeps only the month headers. A header string such as "2026-03" is 7 characters, while a
    // week string such as "__ __ 01 02 03 04 05" is 20.
    std::vector<std::string> headers(const std::vector<CalendarRow>& rows) const
    {
        std::vector<std::string> out;
        for (const std::string& row : describe(rows)) {
            if (row.size() == 7)
                out.push_back(row);
        }
        return out;
    }

    // With the clock at 10 March 2026, the span starts in March 2026 and ends in March 2027.
    ClockGuard clock{wall(2026, 3, 10, 12, 0)};
    TaskList list;
};

TEST_F(TzCalendarLayout, RunsFromThisMonthOrAnEarlierAppointmentsToTheMonthAYearAhead)
{
    CalendarLayout layout = buildCalendarLayout(list, {}, {row("soon", "appointment", wall(2026, 3, 20, 9, 0))});
    std::vector<std::string> months = headers(layout.rows);
    // March 2026 through March 2027 inclusive is 13 month headers.
    ASSERT_EQ(months.size(), 13u);
    EXPECT_EQ(months.front(), "2026-03");
    EXPECT_EQ(months.back(), "2027-03");
    // March 2027 starts on a Monday, so the 31st falls on Wednesday and the row ends in four
    // blanks.
    EXPECT_EQ(describe(layout.rows).back(), "29 30 31 __ __ __ __") << "that month whole, after the day a year ahead";

    // An open appointment 40 days ago moves the first month back; an older task does not.
    layout = buildCalendarLayout(
        list, {},
        {row("past", "appointment", wall(2026, 1, 29, 9, 0)), row("older task", "task", wall(2025, 12, 20, 9, 0))});
    months = headers(layout.rows);
    EXPECT_EQ(months.front(), "2026-01");
    EXPECT_EQ(months.back(), "2027-03");
    // The older task does not widen the span, but it still counts as an entry.
    EXPECT_EQ(layout.entryCount, 2);
}

TEST_F(TzCalendarLayout, TheDayListHoldsTheDaysAppointmentsThenTheUndatedOnes)
{
    Task done = row("done", "appointment", wall(2026, 3, 12, 8, 0));
    // Completing the appointment removes it from the layout even though it has a deadline on the
    // 12th.
    done.dateTimeCompleted = wall(2026, 3, 10, 9, 0).toUTC();
    const CalendarLayout layout = buildCalendarLayout(
        list, {},
        {row("b", "appointment", wall(2026, 3, 12, 15, 0)), row("task", "task", wall(2026, 3, 12, 9, 0)),
         row("undated", "appointment", std::nullopt), row("a", "appointment", wall(2026, 3, 12, 10, 0)), done});
    // Counted: b, task, undated and a.
    EXPECT_EQ(layout.entryCount, 4) << "completed entries are dropped; the task counts";
    EXPECT_EQ(idsOf(layout.undated), std::vector<QString>{"undated"});

    const ListRows day = calendarDayRows(layout, QDate(2026, 3, 12));
    EXPECT_EQ(day.layout, ListLayout::Calendar);
    // The day list holds the day's appointments in time order (a at 10:00, b at 15:00), then a "No
    // date" header and the undated appointment. The task dated that day is left out.
    ASSERT_EQ(day.rows.size(), 4u);
    EXPECT_EQ(day.entryAt(0)->id, "a");
    EXPECT_EQ(day.entryAt(1)->id, "b");
    EXPECT_EQ(std::get<DayHeader>(day.rows[2]), (DayHeader{QStringLiteral("No date"), std::nullopt}));
    EXPECT_EQ(day.entryAt(3)->id, "undated");
    EXPECT_EQ(headerDayFor(*day.entryAt(1), ListLayout::Calendar), wall(2026, 3, 12, 15, 0))
        << "a card's header day is its own deadline";

    const ListRows empty = calendarDayRows(layout, QDate(2026, 3, 13));
    // A day with no appointments still gets the "No date" header and the undated entry.
    ASSERT_EQ(empty.rows.size(), 2u) << "the undated ones whatever the day";
    EXPECT_EQ(empty.entryAt(1)->id, "undated");
}

TEST_F(TzCalendarLayout, EveryOccurrenceOfASeriesStays)
{
    // A daily series with no end, anchored at 09:00 on 11 March 2026 in New York. It is the
    // layout's only source, since the task vector is empty.
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = wall(2026, 3, 11, 9, 0);
    SeriesTemplate templ;
    templ.listId = list.id;
    templ.type = QStringLiteral("appointment");
    templ.title = QStringLiteral("Standup");
    RepeatSeries series;
    series.id = QStringLiteral("S");
    series.repeatRule = rule.toJson();
    series.timeZone = QStringLiteral("America/New_York");
    series.repeatExceptionsJson = QStringLiteral("[]");
    series.templateJson = templ.encode();

    const CalendarLayout layout = buildCalendarLayout(list, {series}, std::vector<Task>{});
    EXPECT_EQ(layout.byDay.on(QDate(2026, 3, 11)).size(), 1u);
    // An occurrence months after the anchor shows that the layout expands the series across the
    // span.
    EXPECT_EQ(layout.byDay.on(QDate(2026, 6, 30)).size(), 1u) << "not only the next one";
}

} // namespace
