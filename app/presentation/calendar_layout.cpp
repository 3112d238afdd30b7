/*
 * Builds the appointment calendar for a list: its occurrences over the display window are merged,
 * ordered for the list type, cut down to appointments, grouped by local deadline day and turned
 * into month and week rows. calendarDayRows then reads one day out of the result.
 */
#include "presentation/calendar_layout.h"

#include "domain/list_ordering.h"
#include "domain/local_time.h"

bool showsCalendar(const ListKind& listType, const QString& filter)
{
    return listType == ListKind::Todo && filter == QLatin1String("appointment");
}

CalendarLayout buildCalendarLayout(const TaskList& list, const std::vector<RepeatSeries>& series,
                                   const std::vector<Task>& tasks)
{
    // Copies the tasks into a shared vector so both overloads run the same code.
    return buildCalendarLayout(list, series, std::make_shared<const std::vector<Task>>(tasks));
}

CalendarLayout buildCalendarLayout(const TaskList& list, const std::vector<RepeatSeries>& series,
                                   const SharedRows<Task>& tasks)
{
    const DisplayWindow window = displayWindow();
    std::vector<Occurrence> entries =
        sortOccurrencesForListType(list.type, mergeOccurrencesForList(window.from, list.id, series, tasks, window.to));
    CalendarLayout layout;
    // Counted before the appointment filter, so a list holding only non-appointment entries is not
    // treated as empty.
    layout.entryCount = int(entries.size());
    std::erase_if(entries, [](const Occurrence& o) { return o.type() != ItemKind::Appointment; });
    layout.byDay = appointmentsByDay(entries);
    for (Occurrence& entry : entries) {
        if (!entry.deadlineUtc)
            layout.undated.push_back(std::move(entry));
    }
    const QDate today = todayLocal();
    // The calendar starts at this month unless an appointment falls earlier; with today in May and
    // one appointment on 3 March, it starts at March.
    QDate first = today;
    if (const std::optional<QDate> earliest = layout.byDay.earliestDay(); earliest && *earliest < first)
        first = *earliest;
    layout.rows = buildCalendarRows(first, localDateOf(window.to));
    return layout;
}

ListRows calendarDayRows(const CalendarLayout& calendar, const QDate& day)
{
    ListRows result;
    result.layout = ListLayout::Calendar;
    const std::vector<Occurrence>& onDay = calendar.byDay.on(day);
    result.rows.reserve(onDay.size() + calendar.undated.size() + 1);
    for (const Occurrence& entry : onDay)
        result.rows.emplace_back(entry);
    if (!calendar.undated.empty()) {
        result.rows.emplace_back(DayHeader{QStringLiteral("No date"), std::nullopt});
        for (const Occurrence& entry : calendar.undated)
            result.rows.emplace_back(entry);
    }
    result.entryCount = int(onDay.size() + calendar.undated.size());
    return result;
}
