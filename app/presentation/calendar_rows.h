#pragma once

#include "domain/occurrence.h"

#include <QDate>
#include <QHash>

#include <array>
#include <optional>
#include <variant>
#include <vector>

// The appointment calendar as data: a header row per month, then the month's weeks from Monday to
// Sunday. Rows have fixed heights, so the scroll offset of any row is a sum, without laying out the rows
// before it. Days are calendar dates, never instants: a local midnight may not exist.

struct CalMonthHeader {
    static constexpr int kHeight = 24;
    QDate month; // the first day of the month

    bool operator==(const CalMonthHeader&) const = default;
};

struct CalWeek {
    static constexpr int kHeight = 72;
    // Slot 0 is Monday, slot 6 Sunday; a slot is empty for a day outside the row's month.
    std::array<std::optional<QDate>, 7> days;

    bool operator==(const CalWeek&) const = default;
};

using CalendarRow = std::variant<CalMonthHeader, CalWeek>;

int calendarRowHeight(const CalendarRow& row);

// Appointments by the local date of their deadline, each day's earliest first; the days in the order in
// which they were first met.
class AppointmentsByDay {
public:
    const std::vector<QDate>& days() const { return m_days; }
    // Empty for a day without appointments.
    const std::vector<Occurrence>& on(const QDate& day) const;
    std::optional<QDate> earliestDay() const;

private:
    friend AppointmentsByDay appointmentsByDay(const std::vector<Occurrence>& entries);

    std::vector<QDate> m_days;
    QHash<QDate, std::vector<Occurrence>> m_entries;
};

// Entries without a deadline are left out.
AppointmentsByDay appointmentsByDay(const std::vector<Occurrence>& entries);

// Every month from first's to last's, both whole: each month's header, then its weeks; no week row holds
// days of two months.
std::vector<CalendarRow> buildCalendarRows(const QDate& first, const QDate& last);

// The week row that holds the day; none when no row does.
std::optional<int> calendarRowOfDay(const std::vector<CalendarRow>& rows, const QDate& day);

// The scroll offset at which the row begins: the heights of the rows before it.
int calendarOffsetOfRow(const std::vector<CalendarRow>& rows, int index);
