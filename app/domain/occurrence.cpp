/*
 * Builds the entries a list shows from stored task rows and from repeat series. assemble wraps
 * each stored row as an entry, leaving out open series members. Then, for each series with a
 * readable template in the wanted list, seriesInto parses its rule and picks a start, and
 * generateInto appends one entry per repeat instant that is not an exception day. All of a series'
 * generated entries share one copied values row. The collapsed variants stop each series after its
 * first occurrence at or after now, and collapseSeriesToNextOccurrence does the same to an
 * assembled list. An entry gets its own values row only when edited through editValues.
 */
#include "domain/occurrence.h"

#include "domain/clock.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/item_fields.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"

#include <QHash>

#include <algorithm>

namespace {

// The display window runs from 90 days before now to 365 days after; collapsedSeriesEntries uses
// the same spans to tell when its result changes.
constexpr qint64 kWindowBeforeSecs = 7776000; // 90 days
constexpr qint64 kWindowAfterSecs = 31536000; // 365 days

bool isOpenSeriesMember(const Task& task)
{
    return task.seriesId.has_value() && !task.dateTimeCompleted.has_value();
}

// The series' template, or nothing when it has none or it cannot be read: such a series shows nothing.
std::optional<SeriesTemplate> readableTemplate(const RepeatSeries& series)
{
    if (series.deleted || series.templateJson.isEmpty())
        return std::nullopt;
    try {
        return SeriesTemplate::decode(series.templateJson);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The generated occurrences of a rule, appended. With stopAtMs, the generation ends after the first
// occurrence at or after that instant: what collapsing to the next occurrence would keep.
void generateInto(std::vector<Occurrence>& entries, const QSet<qint64>& exceptionDays, const QDateTime& from,
                  const RecurrenceRule& rule, const QString& seriesId, const SeriesTemplate& seriesTemplate,
                  const QDateTime& to, std::optional<qint64> stopAtMs)
{
    if (!rule.anchorLocal)
        return;
    // Every occurrence of the series reads the template's values from one row.
    Occurrence shared;
    shared.isVirtual = true;
    // editValues gives this entry its own copy of the blank values, which the template's fields
    // then fill.
    Task& values = shared.editValues();
    copyItemFields(values, seriesTemplate);
    values.seriesId = seriesId;
    values.sortOrder = Occurrence::kVirtualSortOrder;
    // The callback's result steers the walk: true goes on to the next instant, false ends it.
    rule.forEachRepeatDt(from, to, [&](const QDateTime& t) {
        // Every occurrence is made in the app zone, so its own date is its local date.
        if (!exceptionDays.isEmpty() && exceptionDays.contains(epochDayFromLocalDate(t.date())))
            return true;
        Occurrence& o = entries.emplace_back(shared);
        // Each entry's id comes from the series id and its instant.
        o.id = occurrenceId(seriesId, t);
        o.deadlineUtc = t.toUTC();
        // Example with stopAtMs at now: occurrences yesterday, tomorrow and next week give
        // yesterday (earlier, go on) and tomorrow (at or after now, stop).
        return !stopAtMs || t.toMSecsSinceEpoch() < *stopAtMs;
    });
}

void seriesInto(std::vector<Occurrence>& entries, const QDateTime& from, const RepeatSeries& series,
                const SeriesTemplate& seriesTemplate, const QDateTime& to, std::optional<qint64> stopAtMs)
{
    const std::optional<RecurrenceRule> rule = safeParseRecurrenceRule(series.repeatRule);
    if (!rule || !rule->anchorLocal || !rule->anchorLocal->isValid())
        return;
    // From the anchor's own date on, or from the window's start when that is later.
    QDateTime start = localMidnight(localDateOf(*rule->anchorLocal)).addSecs(-1);
    // An invalid window start leaves the anchor's start in place.
    if (from.isValid() && from > start)
        start = from;
    if (start > to)
        return;
    generateInto(entries, decodeExceptionDaysOrNone(series.repeatExceptionsJson), start, *rule, series.id,
                 seriesTemplate, to, stopAtMs);
}

std::vector<Occurrence> assemble(const QDateTime& from, const std::vector<RepeatSeries>& series,
                                 const SharedRows<Task>& tasks, const std::optional<QString>& listId,
                                 const QDateTime& to, std::optional<qint64> stopAtMs)
{
    std::vector<Occurrence> entries;
    // Room for the stored rows; generated entries may grow the vector further.
    entries.reserve(tasks->size());
    appendTaskEntries(entries, tasks);
    for (const RepeatSeries& row : series) {
        const std::optional<SeriesTemplate> seriesTemplate = readableTemplate(row);
        // Without a list id, every readable series is taken.
        if (seriesTemplate && (!listId || seriesTemplate->listId == *listId))
            seriesInto(entries, from, row, *seriesTemplate, to, stopAtMs);
    }
    return entries;
}

// Rows handed over by reference are copied once, into one hold the entries share.
SharedRows<Task> held(const std::vector<Task>& tasks)
{
    return std::make_shared<const std::vector<Task>>(tasks);
}

} // namespace

Occurrence Occurrence::fromTask(const Task& task)
{
    return fromTask(SharedRow<Task>(task));
}

// The entry's values and its task are the same row, so reading values reads the stored task.
Occurrence Occurrence::fromTask(SharedRow<Task> task)
{
    Occurrence o;
    o.id = task->id;
    o.isVirtual = false;
    o.deadlineUtc = task->deadlineUtc;
    o.m_values = task;
    o.task = std::move(task);
    return o;
}

const Task& Occurrence::values() const
{
    // An entry made without a row: no values yet, and a plain title.
    static const Task blank = [] {
        Task t;
        t.titleBold = false;
        t.sortOrder = kVirtualSortOrder;
        return t;
    }();
    return m_values ? *m_values : blank;
}

Task& Occurrence::editValues()
{
    // Copy on write: the current values go into a new row held only by this entry, so entries that
    // shared the old row keep it unchanged.
    auto own = std::make_shared<Task>(values());
    Task& edited = *own;
    m_values = SharedRow<Task>(std::shared_ptr<const Task>(std::move(own)));
    return edited;
}

bool Occurrence::operator==(const Occurrence& other) const
{
    // Two entries sharing one values row match at once; only separate rows are compared field by
    // field.
    return id == other.id && isVirtual == other.isVirtual && task == other.task && deadlineUtc == other.deadlineUtc
           && (&values() == &other.values() || values() == other.values());
}

DisplayWindow displayWindow()
{
    return displayWindowAt(nowLocal());
}

DisplayWindow displayWindowAt(const QDateTime& now)
{
    return {now.addSecs(-kWindowBeforeSecs), now.addSecs(kWindowAfterSecs)};
}

void appendTaskEntries(std::vector<Occurrence>& entries, const SharedRows<Task>& tasks)
{
    for (std::size_t i = 0; i < tasks->size(); ++i) {
        // The series generates its open members itself.
        if (!isOpenSeriesMember((*tasks)[i]))
            entries.push_back(Occurrence::fromTask(sharedRowAt(tasks, i)));
    }
}

CollapsedSeriesEntries collapsedSeriesEntries(const RepeatSeries& series, const QDateTime& now)
{
    CollapsedSeriesEntries result;
    const std::optional<SeriesTemplate> seriesTemplate = readableTemplate(series);
    if (!seriesTemplate)
        return result;
    // The list id is known even when the rule cannot be read; in that case the entries stay empty.
    result.listId = seriesTemplate->listId;
    const std::optional<RecurrenceRule> rule = safeParseRecurrenceRule(series.repeatRule);
    if (!rule || !rule->anchorLocal || !rule->anchorLocal->isValid())
        return result;
    // As seriesInto, around one now: occurrences after `start`, not after the window's end, up to the first
    // one not yet past.
    const DisplayWindow window = displayWindowAt(now);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime anchorStart = localMidnight(localDateOf(*rule->anchorLocal)).addSecs(-1);
    const QDateTime start = window.from > anchorStart ? window.from : anchorStart;
    const QSet<qint64> exceptions = decodeExceptionDaysOrNone(series.repeatExceptionsJson);
    if (start <= window.to)
        generateInto(result.entries, exceptions, start, *rule, series.id, *seriesTemplate, window.to, nowMs);

    if (!result.entries.empty()) {
        // The first leaves once the window's start reaches it.
        result.sameUntilMs = result.entries.front().deadlineUtc->toMSecsSinceEpoch() + kWindowBeforeSecs * 1000;
        const qint64 last = result.entries.back().deadlineUtc->toMSecsSinceEpoch();
        // The next, once past, is followed by the one after it.
        if (last >= nowMs) {
            result.sameUntilMs = std::min(result.sameUntilMs, last + 1);
            return result;
        }
    }
    // No next within the window: the first occurrence after it joins once the window's end reaches it.
    const QDateTime beyond = start > window.to ? start : window.to;
    std::optional<qint64> following;
    // Searches up to 365 days past the later of the start and the window's end for the first
    // occurrence that is not an exception day.
    rule->forEachRepeatDt(beyond, beyond.addSecs(kWindowAfterSecs), [&](const QDateTime& t) {
        if (!exceptions.isEmpty() && exceptions.contains(epochDayFromLocalDate(t.date())))
            return true;
        following = t.toMSecsSinceEpoch();
        return false;
    });
    // Example: an occurrence 10 days past the window's end joins at its instant minus 365 days,
    // that is, once now has moved 10 days on. With none found, the limit is just after the
    // searched start, at least a window away.
    const qint64 joinsAt = following ? *following - kWindowAfterSecs * 1000 : beyond.toMSecsSinceEpoch() + 1;
    result.sameUntilMs = std::min(result.sameUntilMs, joinsAt);
    return result;
}

std::vector<Occurrence> allOccurrences(const QDateTime& from, const std::vector<RepeatSeries>& series,
                                       const std::vector<Task>& tasks, const QDateTime& to)
{
    // Every list and no stop at now, so every occurrence in the range is returned.
    return assemble(from, series, held(tasks), std::nullopt, to, std::nullopt);
}

std::vector<Occurrence> mergeOccurrencesForList(const QDateTime& from, const QString& listId,
                                                const std::vector<RepeatSeries>& series, const std::vector<Task>& tasks,
                                                const QDateTime& to)
{
    return mergeOccurrencesForList(from, listId, series, held(tasks), to);
}

std::vector<Occurrence> mergeOccurrencesForList(const QDateTime& from, const QString& listId,
                                                const std::vector<RepeatSeries>& series, const SharedRows<Task>& tasks,
                                                const QDateTime& to)
{
    return assemble(from, series, tasks, listId, to, std::nullopt);
}

std::vector<Occurrence> collapsedOccurrencesForList(const QDateTime& from, const QString& listId,
                                                    const std::vector<RepeatSeries>& series,
                                                    const std::vector<Task>& tasks, const QDateTime& to)
{
    return collapsedOccurrencesForList(from, listId, series, held(tasks), to);
}

std::vector<Occurrence> collapsedOccurrencesForList(const QDateTime& from, const QString& listId,
                                                    const std::vector<RepeatSeries>& series,
                                                    const SharedRows<Task>& tasks, const QDateTime& to)
{
    // Only generated entries can be a series' open upcoming ones: open stored members are left out.
    return assemble(from, series, tasks, listId, to, Clock::nowUtc().toMSecsSinceEpoch());
}

std::vector<Occurrence> collapsedAllOccurrences(const QDateTime& from, const std::vector<RepeatSeries>& series,
                                                const std::vector<Task>& tasks, const QDateTime& to)
{
    // Same as the list variant but over every list, with the stored rows copied once.
    return assemble(from, series, held(tasks), std::nullopt, to, Clock::nowUtc().toMSecsSinceEpoch());
}

std::vector<Occurrence> occurrencesForSeries(const QDateTime& from, const RepeatSeries& series,
                                             const SeriesTemplate& seriesTemplate, const QDateTime& to)
{
    std::vector<Occurrence> entries;
    // The caller's template is used as given; readableTemplate's checks are not applied here.
    seriesInto(entries, from, series, seriesTemplate, to, std::nullopt);
    return entries;
}

std::vector<Occurrence> generateOccurrences(const QSet<qint64>& exceptionDays, const QDateTime& from,
                                            const RecurrenceRule& rule, const QString& seriesId,
                                            const SeriesTemplate& seriesTemplate, const QDateTime& to)
{
    std::vector<Occurrence> entries;
    // The rule is walked straight from `from`, with no clamp to the anchor date.
    generateInto(entries, exceptionDays, from, rule, seriesId, seriesTemplate, to, std::nullopt);
    return entries;
}

std::vector<Occurrence> collapseSeriesToNextOccurrence(std::vector<Occurrence> entries)
{
    // One now for every entry, so the upcoming test cannot change during the call.
    const qint64 nowMs = Clock::nowUtc().toMSecsSinceEpoch();
    const auto isUpcomingOpenSeriesEntry = [nowMs](const Occurrence& o) {
        return o.seriesId() && o.deadlineUtc && !o.dateTimeCompleted() && o.deadlineUtc->toMSecsSinceEpoch() >= nowMs;
    };

    // The index of each series' soonest upcoming open entry; the first seen wins a tie.
    QHash<QString, std::size_t> next;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Occurrence& o = entries[i];
        if (!isUpcomingOpenSeriesEntry(o))
            continue;
        const auto it = next.find(*o.seriesId());
        if (it == next.end())
            next.insert(*o.seriesId(), i);
        else if (entries[*it].deadlineUtc->toMSecsSinceEpoch() > o.deadlineUtc->toMSecsSinceEpoch())
            *it = i;
    }

    std::vector<Occurrence> kept;
    kept.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only upcoming open series entries other than their series' chosen one are dropped. Past,
        // completed and series-less entries stay, and the kept order is the input order.
        if (isUpcomingOpenSeriesEntry(entries[i]) && next.value(*entries[i].seriesId()) != i)
            continue;
        kept.push_back(std::move(entries[i]));
    }
    return kept;
}

// Counts every generated entry of the list's series from the window's start up to each series'
// first one at or after now; stored rows are not counted.
qint64 generatedOpenCount(const QString& listId, const std::vector<RepeatSeries>& allSeries)
{
    const DisplayWindow window = displayWindow();
    const qint64 stopAtMs = Clock::nowUtc().toMSecsSinceEpoch();
    qint64 count = 0;
    // One buffer is reused across series; only its size is read.
    std::vector<Occurrence> generated;
    for (const RepeatSeries& row : allSeries) {
        const std::optional<SeriesTemplate> seriesTemplate = readableTemplate(row);
        if (!seriesTemplate || seriesTemplate->listId != listId)
            continue;
        generated.clear();
        seriesInto(generated, window.from, row, *seriesTemplate, window.to, stopAtMs);
        count += qint64(generated.size());
    }
    return count;
}

QHash<QString, qint64> generatedOpenCounts(const std::vector<RepeatSeries>& allSeries)
{
    const DisplayWindow window = displayWindow();
    const qint64 stopAtMs = Clock::nowUtc().toMSecsSinceEpoch();
    QHash<QString, qint64> counts;
    std::vector<Occurrence> generated;
    for (const RepeatSeries& row : allSeries) {
        const std::optional<SeriesTemplate> seriesTemplate = readableTemplate(row);
        if (!seriesTemplate)
            continue;
        generated.clear();
        seriesInto(generated, window.from, row, *seriesTemplate, window.to, stopAtMs);
        // Counts are keyed by the template's list id; operator[] starts a missing list at zero.
        counts[seriesTemplate->listId] += qint64(generated.size());
    }
    return counts;
}

QString seriesExclusionsHR(const RepeatSeries& series)
{
    return exceptionDaysText(series.repeatExceptionsJson, epochDayFromLocalDate(todayLocal()), 3);
}

Task syntheticTaskForOccurrence(const Occurrence& o)
{
    Task task;
    // Marked as a changed live row: dirty, not deleted, modified now.
    task.modifiedAtUtc = Clock::nowUtc();
    task.deleted = false;
    task.dirty = true;
    copyEntryFields(task, o.values());
    // Where the entry stands is its own, not its values row's.
    task.id = o.id;
    task.deadlineUtc = o.deadlineUtc;
    return task;
}
