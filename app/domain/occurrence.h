#pragma once

#include "domain/rows.h"
#include "domain/shared_row.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <limits>
#include <optional>
#include <vector>

struct RecurrenceRule;
struct SeriesTemplate;

// One showable entry of a list: a stored task, or a computed occurrence of a repeat series that has
// no row of its own. An entry holds where it stands (its id and deadline) and reads the item's values
// from the row it was made from: the stored row, or the values every occurrence of a series shares
// (the series' id among them). A long list costs a small entry per item, not a second copy of every row.
struct Occurrence {
    static constexpr qint64 kVirtualSortOrder = 1000000000;

    QString id; // the task's id, or the occurrence id of the series id and the start
    bool isVirtual = false;
    SharedRow<Task> task; // the stored row behind a real entry
    std::optional<QDateTime> deadlineUtc; // a generated occurrence's start

    // The row the item's values are read from. Its id and deadline are not the entry's: those are the
    // members above.
    const Task& values() const;
    // The values as this entry's own copy, to change: an entry made by hand, an edit shown before it is
    // stored. Entries that shared them keep theirs.
    Task& editValues();

    const std::optional<QString>& seriesId() const { return values().seriesId; }
    const QString& listId() const { return values().listId; }
    const ItemKind& type() const { return values().type; }
    const QString& title() const { return values().title; }
    const QString& note() const { return values().note; }
    qint64 importance() const { return values().importance; }
    bool titleBold() const { return values().titleBold; }
    qint64 timeToComplete() const { return values().timeToComplete; } // seconds
    bool isAllDay() const { return values().isAllDay; }
    const std::optional<QString>& alertOffsets() const { return values().alertOffsets; }
    // Never set for a generated occurrence.
    const std::optional<QDateTime>& dateTimeCompleted() const { return values().dateTimeCompleted; }
    qint64 sortOrder() const { return values().sortOrder; }

    static Occurrence fromTask(const Task& task);
    static Occurrence fromTask(SharedRow<Task> task);

    bool operator==(const Occurrence& other) const;

private:
    SharedRow<Task> m_values;
};

// The span the list view, the list counts and the search assemble: now - 90 days to now + 365 days,
// exact durations from the current local time.
struct DisplayWindow {
    QDateTime from;
    QDateTime to;
};
DisplayWindow displayWindow();
// The same around a given local "now".
DisplayWindow displayWindowAt(const QDateTime& now);

// The entries of the whole store: every task except open series members (the series generates those
// itself), then the generated occurrences of every live series with a template, in the given orders.
std::vector<Occurrence> allOccurrences(const QDateTime& from, const std::vector<RepeatSeries>& series,
                                       const std::vector<Task>& tasks, const QDateTime& to);
// The same for one list; `tasks` are that list's own rows, and only series whose template names the
// list take part.
std::vector<Occurrence> mergeOccurrencesForList(const QDateTime& from, const QString& listId,
                                                const std::vector<RepeatSeries>& series, const std::vector<Task>& tasks,
                                                const QDateTime& to);
// The same with entries that share the rows' hold instead of copying them.
std::vector<Occurrence> mergeOccurrencesForList(const QDateTime& from, const QString& listId,
                                                const std::vector<RepeatSeries>& series, const SharedRows<Task>& tasks,
                                                const QDateTime& to);
// The generated occurrences of one series within the window, from the anchor's date on. A rule that
// cannot be read, or has no anchor, gives none.
std::vector<Occurrence> occurrencesForSeries(const QDateTime& from, const RepeatSeries& series,
                                             const SeriesTemplate& seriesTemplate, const QDateTime& to);
// The occurrences of the rule strictly after `from` and not after `to`, except those whose local day
// is an exception day.
std::vector<Occurrence> generateOccurrences(const QSet<qint64>& exceptionDays, const QDateTime& from,
                                            const RecurrenceRule& rule, const QString& seriesId,
                                            const SeriesTemplate& seriesTemplate, const QDateTime& to);

// Keeps, of each series' open entries that are not yet past, only the soonest (the first seen on a
// tie); everything else keeps its place.
std::vector<Occurrence> collapseSeriesToNextOccurrence(std::vector<Occurrence> entries);

// mergeOccurrencesForList then collapseSeriesToNextOccurrence, as the list view and the counts use them,
// without first making the later occurrences the collapse drops: the same entries in the same order.
std::vector<Occurrence> collapsedOccurrencesForList(const QDateTime& from, const QString& listId,
                                                    const std::vector<RepeatSeries>& series,
                                                    const std::vector<Task>& tasks, const QDateTime& to);
std::vector<Occurrence> collapsedOccurrencesForList(const QDateTime& from, const QString& listId,
                                                    const std::vector<RepeatSeries>& series,
                                                    const SharedRows<Task>& tasks, const QDateTime& to);
// The same for the whole store (allOccurrences then the collapse).
std::vector<Occurrence> collapsedAllOccurrences(const QDateTime& from, const std::vector<RepeatSeries>& series,
                                                const std::vector<Task>& tasks, const QDateTime& to);

// Appends the entries of stored items as the list view and the counts take them: every task except open
// series members (the series generates those itself), in the given order.
void appendTaskEntries(std::vector<Occurrence>& entries, const SharedRows<Task>& tasks);

// One series' generated entries over the display window around the local `now`, up to its next (what a
// list shows of it once collapsed), and the instant from which the same call at a later now could give
// other entries: its next comes due, its first leaves the window, or a later one comes within it. A
// deleted series, or one whose template or rule cannot be read, generates nothing (no list).
struct CollapsedSeriesEntries {
    std::optional<QString> listId; // the template's list
    std::vector<Occurrence> entries;
    qint64 sameUntilMs = std::numeric_limits<qint64>::max(); // exclusive
};
CollapsedSeriesEntries collapsedSeriesEntries(const RepeatSeries& series, const QDateTime& now);

// How many open entries the series of a list generate over the display window, each series up to its
// next (what the list shows of them once collapsed).
qint64 generatedOpenCount(const QString& listId, const std::vector<RepeatSeries>& allSeries);
// The same for every list at once, by list id, each series' template read once.
QHash<QString, qint64> generatedOpenCounts(const std::vector<RepeatSeries>& allSeries);

// " (except tomorrow, Fri March 14, Sat March 15 and 2 more)": the series' exception days from today
// on; "" when there are none; "Bad Json" when the exception days cannot be read.
QString seriesExclusionsHR(const RepeatSeries& series);

// An unsaved row that lets the editor open any entry, generated ones included.
Task syntheticTaskForOccurrence(const Occurrence& occurrence);
