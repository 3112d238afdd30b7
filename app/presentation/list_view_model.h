#pragma once

#include "domain/generated_series_entries.h"
#include "domain/list_ordering.h"
#include "domain/occurrence.h"
#include "domain/rows.h"
#include "operations/list_writes.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class AppDatabase;
class StoreCore;

// What the task list view shows, as data: the rows of a list rebuilt from the watched rows and the
// clock, the multi-selection, the place kept across filter changes and the memo order after a drag.
// Everything here is keyed by entry id, so rebuilding the rows keeps it.

// How a list's rows are laid out.
enum class ListLayout {
    Memo, // hand-ordered, reorderable by dragging
    DayGrouped, // to-do lists: day headers and gap markers between the entries
    Flat, // bucket lists and any other type
    Calendar, // a to-do list's appointments: the rows are the day list below the calendar
};
ListLayout layoutForListType(const ListKind& listType);

// The rows of one list, in the order they are drawn.
struct ListRows {
    ListLayout layout = ListLayout::Flat;
    std::vector<TodoLayoutEntry> rows;
    // Open entries among the rows (headers and markers not counted).
    int entryCount = 0;

    const Occurrence* entryAt(int index) const;
    // The row of an entry id; -1 when it is not shown.
    int indexOfEntry(const QString& entryId) const;
};

// The list's entries over the display window: assembled with each series collapsed to its next
// occurrence, completed ones dropped, sorted by the rule of the list's type and, for a to-do list,
// grouped under day headers.
ListRows buildListRows(const TaskList& list, const std::vector<RepeatSeries>& series, const std::vector<Task>& tasks);
// The same with entries that share the rows' hold instead of copying them.
ListRows buildListRows(const TaskList& list, const std::vector<RepeatSeries>& series, const SharedRows<Task>& tasks);
// The same with the series' entries kept in `generated` from one build to the next, brought up to date
// with `series` first: a write to an item expands no series again.
ListRows buildListRows(const TaskList& list, GeneratedSeriesEntries& generated, const std::vector<RepeatSeries>& series,
                       const SharedRows<Task>& tasks);

// Which card draws an entry under the filter ("all", "task" or "appointment").
enum class CardKind {
    None, // excluded by the filter: the row takes no room
    Todo,
    Bucket,
    Memo,
};
CardKind cardKindFor(const ItemKind& entryType, const QString& filter);

// The day of the header an entry stands under: its local start in the flat and day-grouped layouts, its
// local deadline in the calendar's day list; none without a deadline and in the memo layout.
std::optional<QDateTime> headerDayFor(const Occurrence& entry, ListLayout layout);

// The row of the first day header that has no day or whose date is on or after the day's date (without
// a day: the first header without one); the last row when no header qualifies; none for no rows.
std::optional<int> indexOfDay(const std::vector<TodoLayoutEntry>& rows, const std::optional<QDateTime>& day);

// The place of the day-grouped list, kept across a change of filter.
class ListPlace {
public:
    // Leaving a layout: when it was scrolled away from its top, remember the day of the header at (or
    // else after) the first visible row. At the very top nothing is remembered.
    void rememberTopDay(const std::vector<TodoLayoutEntry>& lastRows, int firstVisible, bool scrolledAway);
    // A list was built: the row to jump to, once, when a jump is due.
    std::optional<int> takeJump(const std::vector<TodoLayoutEntry>& rows);
    // Another list: no jump is due.
    void forget() { m_pendingJump = false; }
    // Leaving the calendar with a day other than today selected: the day-grouped list opens at that day.
    void leaveCalendar(const QDate& calendarDay, const QDate& today);
    // Entering the calendar: the day to select, the remembered one when a jump is due, else today. No
    // jump stays due.
    QDate enterCalendar(const QDate& today);

    bool pendingJump() const { return m_pendingJump; }
    const std::optional<QDateTime>& rememberedTopDay() const { return m_rememberedTopDay; }

private:
    bool m_pendingJump = false;
    std::optional<QDateTime> m_rememberedTopDay;
};

// The multi-selection: entry ids of stored items (series members cannot be selected).
class ListSelection {
public:
    bool isActive() const { return m_active; }
    const QSet<QString>& ids() const { return m_ids; }
    int count() const { return int(m_ids.size()); }
    bool contains(const QString& entryId) const { return m_ids.contains(entryId); }

    // A long press: selection mode with this entry alone (also when already selecting).
    void enter(const QString& entryId);
    // A card toggled its mark; the mode ends when the last entry is unselected.
    void setSelected(const QString& entryId, bool selected);
    void clear();

private:
    bool m_active = false;
    QSet<QString> m_ids;
};

// Whether a long press or a tap in selection mode may select the entry: a series member's card shows
// "Repeating item" instead. Bucket and memo cards do not ask.
bool isSelectableEntry(const Occurrence& entry, CardKind kind);

// The shown memos in their order, the dragged one moved from `from` to `to` (its index once moved);
// a memo at index i of the new order gets sort order i. Only the stored memos whose sort order changes
// are returned.
std::vector<SortOrderChange> memoOrderChanges(const std::vector<Occurrence>& shownMemos, int from, int to);
