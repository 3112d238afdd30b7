/*
 * Turns a list's tasks and repeat series into display rows and holds the list screen's view state.
 * buildListRows collapses series into entries and sorts them for the list type; for to-do lists it
 * also groups them by day, and ListRows maps between row indices and entries. ListPlace remembers
 * the day at the top of a scrolled list, so a rebuild or a switch to or from the calendar can jump
 * back to it. ListSelection tracks chosen entries, and memoOrderChanges turns a memo drag into
 * sort-order writes.
 */
#include "presentation/list_view_model.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "domain/clock.h"
#include "domain/local_time.h"
#include "domain/start_time.h"

namespace {

// entryCount counts the sorted entries, not the rows, which in the day-grouped layout can also
// hold day headers.
ListRows rowsOfEntries(const TaskList& list, std::vector<Occurrence> collapsed)
{
    std::vector<Occurrence> entries = sortOccurrencesForListType(list.type, std::move(collapsed));
    ListRows result;
    result.layout = layoutForListType(list.type);
    result.entryCount = int(entries.size());
    if (result.layout == ListLayout::DayGrouped) {
        result.rows = groupTodosByStartDate(std::move(entries));
    } else {
        result.rows.reserve(entries.size());
        for (Occurrence& entry : entries)
            result.rows.emplace_back(std::move(entry));
    }
    return result;
}

} // namespace

// No list type maps to Calendar here; every type other than memo and to-do is flat.
ListLayout layoutForListType(const ListKind& listType)
{
    if (listType == ListKind::Memo)
        return ListLayout::Memo;
    if (listType == ListKind::Todo)
        return ListLayout::DayGrouped;
    return ListLayout::Flat;
}

const Occurrence* ListRows::entryAt(int index) const
{
    // Both out-of-range indices and header rows give null.
    if (index < 0 || index >= int(rows.size()))
        return nullptr;
    return std::get_if<Occurrence>(&rows[size_t(index)]);
}

int ListRows::indexOfEntry(const QString& entryId) const
{
    // A linear scan over the rows; -1 when no entry row has that id.
    for (int i = 0; i < int(rows.size()); ++i) {
        const Occurrence* entry = std::get_if<Occurrence>(&rows[size_t(i)]);
        if (entry && entry->id == entryId)
            return i;
    }
    return -1;
}

ListRows buildListRows(const TaskList& list, const std::vector<RepeatSeries>& series, const std::vector<Task>& tasks)
{
    return buildListRows(list, series, std::make_shared<const std::vector<Task>>(tasks));
}

ListRows buildListRows(const TaskList& list, const std::vector<RepeatSeries>& series, const SharedRows<Task>& tasks)
{
    // Series occurrences are expanded only within the display window.
    const DisplayWindow window = displayWindow();
    return rowsOfEntries(list, collapsedOccurrencesForList(window.from, list.id, series, tasks, window.to));
}

ListRows buildListRows(const TaskList& list, GeneratedSeriesEntries& generated, const std::vector<RepeatSeries>& series,
                       const SharedRows<Task>& tasks)
{
    // The cache is brought up to date with the series before the list's entries are taken from it.
    generated.update(series);
    return rowsOfEntries(list, generated.collapsedListEntries(list.id, tasks));
}

CardKind cardKindFor(const ItemKind& entryType, const QString& filter)
{
    if (entryType == ItemKind::Task)
        return filter == QLatin1String("task") || filter == QLatin1String("all") ? CardKind::Todo : CardKind::None;
    if (entryType == ItemKind::Appointment)
        return filter == QLatin1String("appointment") || filter == QLatin1String("all") ? CardKind::Todo
                                                                                        : CardKind::None;
    if (entryType == ItemKind::Memo)
        return CardKind::Memo;
    if (entryType == ItemKind::Bucket)
        return CardKind::Bucket;
    return CardKind::None;
}

std::optional<QDateTime> headerDayFor(const Occurrence& entry, ListLayout layout)
{
    // Memo rows and entries without a deadline have no header day.
    if (layout == ListLayout::Memo || !entry.deadlineUtc)
        return std::nullopt;
    // The calendar heads an entry by its deadline, while other layouts use the start time computed
    // from the deadline, the time to complete and the all-day flag.
    if (layout == ListLayout::Calendar)
        return toLocal(*entry.deadlineUtc);
    return computeDateTimeToStart(entry.deadlineUtc, entry.timeToComplete(), entry.isAllDay());
}

std::optional<int> indexOfDay(const std::vector<TodoLayoutEntry>& rows, const std::optional<QDateTime>& day)
{
    if (rows.empty())
        return std::nullopt;
    const std::optional<QDate> date = day ? std::optional<QDate>(localDateOf(*day)) : std::nullopt;
    for (int i = 0; i < int(rows.size()); ++i) {
        const DayHeader* header = std::get_if<DayHeader>(&rows[size_t(i)]);
        if (!header)
            continue;
        // A wanted date matches the first header on or after it, or a header with no day; no
        // wanted date matches only a header with no day.
        if (date ? (!header->day || localDateOf(*header->day) >= *date) : !header->day)
            return i;
    }
    // Nothing matched: the last row, which need not be a header.
    return int(rows.size()) - 1;
}

void ListPlace::rememberTopDay(const std::vector<TodoLayoutEntry>& lastRows, int firstVisible, bool scrolledAway)
{
    // Remembers only when the user had scrolled away and the index lies within lastRows.
    if (!scrolledAway || firstVisible < 0 || firstVisible >= int(lastRows.size()))
        return;
    const auto headerAt = [&](int i) { return std::get_if<DayHeader>(&lastRows[size_t(i)]); };
    const DayHeader* found = nullptr;
    // Looks for the nearest header at or above the first visible row, and below it only when none
    // lies above.
    for (int i = firstVisible; i >= 0 && !found; --i)
        found = headerAt(i);
    for (int i = firstVisible + 1; i < int(lastRows.size()) && !found; ++i)
        found = headerAt(i);
    if (!found)
        return;
    // The day may be empty (a header with no day); indexOfDay then looks for a header with no day.
    m_rememberedTopDay = found->day;
    m_pendingJump = true;
}

std::optional<int> ListPlace::takeJump(const std::vector<TodoLayoutEntry>& rows)
{
    if (!m_pendingJump)
        return std::nullopt;
    // Each remembered day serves one jump only.
    m_pendingJump = false;
    return indexOfDay(rows, m_rememberedTopDay);
}

void ListPlace::leaveCalendar(const QDate& calendarDay, const QDate& today)
{
    // Leaving on today sets nothing and keeps any earlier pending jump.
    if (calendarDay == today)
        return;
    m_rememberedTopDay = localMidnight(calendarDay);
    m_pendingJump = true;
}

QDate ListPlace::enterCalendar(const QDate& today)
{
    // A pending jump with no day counts as none; either way the pending jump is used up.
    const bool remembered = m_pendingJump && m_rememberedTopDay;
    m_pendingJump = false;
    return remembered ? localDateOf(*m_rememberedTopDay) : today;
}

void ListSelection::enter(const QString& entryId)
{
    m_active = true;
    m_ids = {entryId};
}

void ListSelection::setSelected(const QString& entryId, bool selected)
{
    if (selected) {
        m_ids.insert(entryId);
        m_active = true;
    } else if (m_ids.remove(entryId) && m_ids.isEmpty()) {
        m_active = false;
    }
}

void ListSelection::clear()
{
    m_ids.clear();
    m_active = false;
}

bool isSelectableEntry(const Occurrence& entry, CardKind kind)
{
    return kind != CardKind::Todo || !entry.seriesId();
}

std::vector<SortOrderChange> memoOrderChanges(const std::vector<Occurrence>& shownMemos, int from, int to)
{
    const int n = int(shownMemos.size());
    // Out-of-range indices and a move onto itself give no changes.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return {};
    std::vector<const Occurrence*> order;
    order.reserve(shownMemos.size());
    for (const Occurrence& memo : shownMemos)
        order.push_back(&memo);
    // Reorders the pointers as the drag would: moving from 1 to 3 turns [A,B,C,D] into [A,C,D,B].
    const Occurrence* moved = order[size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, moved);
    std::vector<SortOrderChange> changes;
    // Each memo's new order is its index. With old orders 0 to 3, the move above writes C as 1, D
    // as 2 and B as 3.
    for (int i = 0; i < n; ++i) {
        const Occurrence* memo = order[size_t(i)];
        // Generated entries have no row to write.
        if (memo->task && memo->task->sortOrder != i)
            changes.push_back({memo->task->id, i});
    }
    return changes;
}
