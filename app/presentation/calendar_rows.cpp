/*
 * Turns dates into fixed-height calendar rows and groups appointments by local day; a day's row is
 * found with calendarRowOfDay, and its scroll position is the sum of row heights from
 * calendarOffsetOfRow.
 */
#include "presentation/calendar_rows.h"

#include "domain/local_time.h"

#include <algorithm>

int calendarRowHeight(const CalendarRow& row)
{
    return std::holds_alternative<CalMonthHeader>(row) ? CalMonthHeader::kHeight : CalWeek::kHeight;
}

const std::vector<Occurrence>& AppointmentsByDay::on(const QDate& day) const
{
    // A function-static empty vector lets a missing day return a reference that stays valid after
    // the call.
    static const std::vector<Occurrence> none;
    const auto found = m_entries.constFind(day);
    return found == m_entries.cend() ? none : *found;
}

std::optional<QDate> AppointmentsByDay::earliestDay() const
{
    if (m_days.empty())
        return std::nullopt;
    // m_days is kept in first-met order, not sorted, so the minimum has to be searched.
    return *std::min_element(m_days.begin(), m_days.end());
}

AppointmentsByDay appointmentsByDay(const std::vector<Occurrence>& entries)
{
    AppointmentsByDay result;
    for (const Occurrence& entry : entries) {
        if (!entry.deadlineUtc)
            continue;
        const QDate day = localDateOf(*entry.deadlineUtc);
        auto found = result.m_entries.find(day);
        if (found == result.m_entries.end()) {
            result.m_days.push_back(day);
            found = result.m_entries.insert(day, {});
        }
        found->push_back(entry);
    }
    for (std::vector<Occurrence>& day : result.m_entries) {
        // Dereferencing is sound here because undated entries were skipped above; the stable sort
        // keeps list order among equal deadlines.
        std::stable_sort(day.begin(), day.end(),
                         [](const Occurrence& a, const Occurrence& b) { return *a.deadlineUtc < *b.deadlineUtc; });
    }
    return result;
}

std::vector<CalendarRow> buildCalendarRows(const QDate& first, const QDate& last)
{
    std::vector<CalendarRow> rows;
    if (!first.isValid() || !last.isValid())
        return rows;
    const QDate end(last.year(), last.month(), 1);
    // Starting at day 1 of first's month and stopping at day 1 of last's month makes both months
    // whole.
    for (QDate month(first.year(), first.month(), 1); month <= end; month = month.addMonths(1)) {
        rows.emplace_back(CalMonthHeader{month});
        CalWeek week;
        const int length = month.daysInMonth();
        for (int d = 1; d <= length; ++d) {
            const QDate date(month.year(), month.month(), d);
            week.days[size_t(date.dayOfWeek() - 1)] = date;
            // A row closes on Sunday or on the month's last day; a month whose 1st is a Saturday
            // opens with a row holding only slots 5 and 6.
            if (date.dayOfWeek() == Qt::Sunday || d == length) {
                rows.emplace_back(week);
                week = CalWeek();
            }
        }
    }
    return rows;
}

std::optional<int> calendarRowOfDay(const std::vector<CalendarRow>& rows, const QDate& day)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        const CalWeek* week = std::get_if<CalWeek>(&rows[size_t(i)]);
        if (week && std::find(week->days.begin(), week->days.end(), day) != week->days.end())
            return i;
    }
    return std::nullopt;
}

int calendarOffsetOfRow(const std::vector<CalendarRow>& rows, int index)
{
    int offset = 0;
    // Clamped, so an index past the end gives the total height; rows header, week, week with index
    // 2 give 24 + 72 = 96.
    const int end = std::clamp(index, 0, int(rows.size()));
    for (int i = 0; i < end; ++i)
        offset += calendarRowHeight(rows[size_t(i)]);
    return offset;
}
