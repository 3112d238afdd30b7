#pragma once

#include "domain/rows.h"
#include "presentation/calendar_rows.h"
#include "presentation/list_view_model.h"

#include <QDate>
#include <QString>

#include <vector>

// The calendar layout of the list view: a to-do list under the filter "appointment" shows a month
// calendar of its appointments above the list of the selected day's appointments.

bool showsCalendar(const ListKind& listType, const QString& filter);

struct CalendarLayout {
    std::vector<CalendarRow> rows;
    AppointmentsByDay byDay;
    std::vector<Occurrence> undated; // appointments without a deadline, in list order
    // The list's open entries of every type its order keeps: none shows the empty-list text.
    int entryCount = 0;
};

// The list's entries over the display window, every occurrence of a series kept. The calendar runs from
// this month (or the month of an earlier appointment) to the month a year ahead, both whole.
CalendarLayout buildCalendarLayout(const TaskList& list, const std::vector<RepeatSeries>& series,
                                   const std::vector<Task>& tasks);
// The same with entries that share the rows' hold instead of copying them.
CalendarLayout buildCalendarLayout(const TaskList& list, const std::vector<RepeatSeries>& series,
                                   const SharedRows<Task>& tasks);

// The day list: the day's appointments, earliest first; then, when some appointments have no deadline,
// a "No date" header without a day and those appointments, whatever the day.
ListRows calendarDayRows(const CalendarLayout& calendar, const QDate& day);
