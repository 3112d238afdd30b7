/*
 * Maintains repeat series and their member rows in the store. Culling tombstones a finite series
 * whose enumerated occurrences, after excluded days, come to none, or turns one with a single
 * occurrence left into a plain task. Series whose template names a deleted list are tombstoned,
 * imported members are split into detached completed tasks and exception days, and the rule and
 * exceptions are rendered as text. Changes that touch several rows run inside core.transaction,
 * one transaction per series. Each AppDatabase overload calls the StoreCore one on database.core()
 * and hands back its result.
 */
#include "database/series_maintenance.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/item_fields.h"
#include "domain/local_time.h"
#include "domain/series_template.h"
#include "domain/store_error.h"

#include <QHash>
#include <QSet>

namespace {

// A finite series whose rule has a count but no until date is enumerated this far past its anchor.
constexpr qint64 kCullingBoundSecs = 31654022400; // 366,366 days

// Only these four frequencies are enumerated for culling. Any other makes
// remainingSpanDeadlinesUtc give nothing, so the series is left alone.
bool isKnownFrequency(const QString& frequency)
{
    return frequency == QLatin1String("daily") || frequency == QLatin1String("weekly")
           || frequency == QLatin1String("monthly") || frequency == QLatin1String("annual");
}

// The UTC times of the series' occurrences that are not excluded, or nothing when the series is not to
// be culled: open-ended, or anything about it cannot be read (culling then would delete what the app
// does not understand).
std::optional<std::vector<QDateTime>> remainingSpanDeadlinesUtc(const RepeatSeries& series)
{
    const std::optional<RecurrenceRule> rule = safeParseRecurrenceRule(series.repeatRule);
    if (!rule || !rule->anchorLocal || !rule->anchorLocal->isValid() || rule->hasFieldOutOfRange()
        || !isKnownFrequency(rule->frequency))
        return std::nullopt;
    // With neither a count nor an until date the rule is open-ended, and enumerating it could not
    // end.
    if (!rule->count && !rule->until)
        return std::nullopt;
    std::set<qint64> exceptions;
    try {
        exceptions = decodeExceptions(series.repeatExceptionsJson);
    } catch (const ExceptionDaysError&) {
        return std::nullopt;
    }

    const QDateTime anchor = toLocal(*rule->anchorLocal);
    // One second before the local midnight of the anchor's day, so every occurrence on that day,
    // including one at midnight, lies strictly after start.
    const QDateTime start = localMidnight(anchor.date()).addSecs(-1);
    const QDateTime end = rule->until ? *rule->until : anchor.addSecs(kCullingBoundSecs);
    std::vector<QDateTime> remaining;
    for (const QDateTime& t : rule->getRepeatDts(start, end)) {
        // An occurrence is excluded by its local calendar day as an epoch day, checked before it
        // is turned into UTC.
        if (!exceptions.count(epochDayFromLocalDate(t.date())))
            remaining.push_back(t.toUTC());
    }
    return remaining;
}

// Turns the series into one plain task at that time: a member stored there leaves the series, or a task
// is written from the template under the occurrence's own id; the other members go and the series
// becomes a tombstone. False, with nothing written, when there is neither such a member nor a template.
bool collapseSeriesToSingleOccurrence(StoreCore& core, const RepeatSeries& series, const QDateTime& deadlineUtc)
{
    return core.transaction([&]() -> bool {
        const QDateTime now = Clock::nowUtc();
        TasksCompanion detach;
        detach.seriesId = std::nullopt;
        detach.modifiedAtUtc = now;
        detach.dirty = true;
        // A stored member on that exact deadline loses its series id here, so the deleteWhere
        // below, which matches on series_id, passes it by.
        const int detached = core.update(detach, "series_id = ? AND deadline_utc = ?", {series.id, deadlineUtc});
        if (detached == 0) {
            if (series.templateJson.isEmpty())
                return false;
            // This decode precedes every write in this branch, so a SeriesTemplateError leaves
            // nothing written. cullSeriesById catches it.
            const SeriesTemplate t = SeriesTemplate::decode(series.templateJson);
            TasksCompanion task;
            task.id = occurrenceId(series.id, deadlineUtc);
            task.deleted = false;
            task.dirty = true;
            task.modifiedAtUtc = now;
            task.seriesId = std::nullopt;
            copyItemFields(task, t);
            task.deadlineUtc = deadlineUtc;
            task.dateTimeCompleted = std::nullopt;
            // No sort order: a new row takes the default, an existing one keeps its own.
            core.insert(task, StoreCore::InsertMode::InsertOrUpdate);
        }
        // This deletes the remaining members whether or not they are already marked deleted. It
        // must run after the detach, or the kept member would go too.
        core.deleteWhere<Task>("series_id = ?", {series.id});
        deleteSeriesById(core, series.id);
        return true;
    });
}

const QString& requireSeriesId(const Task& task)
{
    if (!task.seriesId)
        throw StoreError(QStringLiteral("The item \"%1\" does not belong to a repeat series").arg(task.title));
    return *task.seriesId;
}

} // namespace

// Tombstoned series are found as well, since the query does not filter on deleted. A missing id
// throws StoreError.
RepeatSeries getSeriesById(StoreCore& core, const QString& id)
{
    std::optional<RepeatSeries> series = core.selectFirst<RepeatSeries>("id = ?", {id});
    if (!series)
        throw StoreError(QStringLiteral("There is no repeat series with the id %1").arg(id));
    return std::move(*series);
}

std::vector<Task> getAllTasksInSeries(StoreCore& core, const RepeatSeries& series)
{
    return core.select<Task>("series_id = ? AND deleted = 0", {series.id});
}

// The day is the local date of the instant. A day already listed returns before any write, so the
// series keeps its modification time and dirty flag.
void addDayToSeriesExceptions(StoreCore& core, const QString& seriesId, const QDateTime& instant)
{
    const RepeatSeries series = getSeriesById(core, seriesId);
    const qint64 day = epochDayFromLocalDate(localDateOf(instant));
    std::set<qint64> days = decodeExceptions(series.repeatExceptionsJson);
    if (!days.insert(day).second)
        return;
    RepeatSeriessCompanion changes;
    changes.repeatExceptionsJson = encodeExceptions(days);
    changes.modifiedAtUtc = Clock::nowUtc();
    changes.dirty = true;
    core.update(changes, "id = ?", {seriesId});
}

void addToTaskExceptions(StoreCore& core, const Task& task)
{
    // A task outside a series, or without a deadline, leaves every series unchanged.
    if (task.seriesId && task.deadlineUtc)
        addDayToSeriesExceptions(core, *task.seriesId, *task.deadlineUtc);
}

int cullSeriess(StoreCore& core)
{
    int ended = 0;
    // Each series is culled in its own transaction. The return counts the series that were
    // tombstoned or collapsed.
    for (const RepeatSeries& series : getAllSeriess(core)) {
        if (cullSeriesById(core, series.id))
            ++ended;
    }
    return ended;
}

bool cullSeriesById(StoreCore& core, const QString& id)
{
    const RepeatSeries series = getSeriesById(core, id);
    // A tombstone is never culled again.
    if (series.deleted)
        return false;
    const std::optional<std::vector<QDateTime>> remaining = remainingSpanDeadlinesUtc(series);
    if (!remaining)
        return false;
    // Nothing left to generate: the members and the series go together. Two or more remaining
    // occurrences keep the series as it is.
    if (remaining->empty()) {
        core.transaction([&] {
            core.deleteWhere<Task>("series_id = ?", {series.id});
            deleteSeriesById(core, series.id);
        });
        return true;
    }
    if (remaining->size() == 1) {
        try {
            return collapseSeriesToSingleOccurrence(core, series, remaining->front());
        } catch (const SeriesTemplateError&) {
            return false; // its template cannot be read: nothing was written, the series stays
        }
    }
    return false;
}

// Only the series row is marked. Its member rows are not touched here.
void deleteSeriesById(StoreCore& core, const QString& id)
{
    RepeatSeriessCompanion changes;
    changes.deleted = true;
    changes.dirty = true;
    changes.modifiedAtUtc = Clock::nowUtc();
    core.update(changes, "id = ?", {id});
}

// Returns the number of member rows deleted for that series and deadline.
int purgeSeriesMemberForDay(StoreCore& core, const QString& seriesId, const QDateTime& deadlineUtc)
{
    return core.deleteWhere<Task>("series_id = ? AND deadline_utc = ?", {seriesId, deadlineUtc});
}

int tombstoneOrphanedSeries(StoreCore& core)
{
    QSet<QString> deletedLists;
    for (const TaskList& list : core.select<TaskList>("deleted = 1"))
        deletedLists.insert(list.id);
    // With no deleted list no series can be orphaned, so no transaction is opened.
    if (deletedLists.isEmpty())
        return 0;
    const QDateTime now = Clock::nowUtc();
    return core.transaction([&] {
        int count = 0;
        for (const RepeatSeries& series : getAllSeriess(core)) {
            // A series without a template cannot name its list, so it is skipped.
            if (series.templateJson.isEmpty())
                continue;
            QString listId;
            try {
                listId = SeriesTemplate::decode(series.templateJson).listId;
            } catch (const SeriesTemplateError&) {
                continue; // cannot tell its list: leave it
            }
            if (!deletedLists.contains(listId))
                continue;
            RepeatSeriessCompanion changes;
            changes.deleted = true;
            changes.dirty = true;
            changes.modifiedAtUtc = now;
            core.update(changes, "id = ?", {series.id});
            ++count;
        }
        return count;
    });
}

void normaliseMaterialisedSeries(StoreCore& core)
{
    // Every member of every series in one ordered pass, each series' members together, earliest deadline
    // first: nothing indexes series_id, so reading the members of one series at a time scanned every item
    // once per series.
    const std::vector<Task> members =
        core.select<Task>("series_id IS NOT NULL AND deleted = 0 ORDER BY series_id, deadline_utc ASC, rowid ASC");
    if (members.empty())
        return;
    // The ORDER BY keeps each series' members contiguous. For members ordered A, A, B this maps A
    // to [0, 2) and B to [2, 3). SQLite sorts NULL deadlines first, so a member without a deadline
    // leads its group.
    QHash<QString, std::pair<std::size_t, std::size_t>> membersOf; // series id: [first, end) in members
    for (std::size_t i = 0; i < members.size();) {
        std::size_t end = i + 1;
        while (end < members.size() && members[end].seriesId == members[i].seriesId)
            ++end;
        membersOf.insert(*members[i].seriesId, {i, end});
        i = end;
    }
    // A series with no live members is not touched.
    for (const RepeatSeries& series : core.select<RepeatSeries>()) {
        const auto found = membersOf.constFind(series.id);
        if (found == membersOf.constEnd())
            continue;
        const auto [first, end] = *found;
        try {
            // An ExceptionDaysError aborts only this series' transaction. The series handled
            // before it stay written.
            core.transaction([&] {
                RepeatSeriessCompanion changes;
                if (series.templateJson.isEmpty()) {
                    // Filled from the earliest member; the modification time stays as it was.
                    changes.templateJson = seriesTemplateFromTask(members[first]).encode();
                    changes.dirty = true;
                }
                // Read only when a completed member has a day to add.
                std::optional<std::set<qint64>> days;
                bool daysAdded = false;
                for (std::size_t i = first; i < end; ++i) {
                    const Task& member = members[i];
                    // An open member is deleted, a completed one is detached and its local day
                    // becomes an exception, so the series neither regenerates it nor duplicates
                    // it.
                    if (!member.dateTimeCompleted) {
                        // Generated from the series from now on.
                        core.deleteWhere<Task>("id = ?", {member.id});
                        continue;
                    }
                    TasksCompanion detach;
                    detach.seriesId = std::nullopt;
                    detach.modifiedAtUtc = Clock::nowUtc();
                    detach.dirty = true;
                    core.update(detach, "id = ?", {member.id});
                    // Its day is no longer generated.
                    if (!member.deadlineUtc)
                        continue;
                    // The exceptions are decoded at most once per series, and only when a
                    // completed member has a deadline. Otherwise unreadable exceptions do not stop
                    // the other changes.
                    if (!days)
                        days = decodeExceptions(series.repeatExceptionsJson);
                    daysAdded |= days->insert(epochDayFromLocalDate(localDateOf(*member.deadlineUtc))).second;
                }
                if (daysAdded) {
                    changes.repeatExceptionsJson = encodeExceptions(*days);
                    changes.modifiedAtUtc = Clock::nowUtc();
                    changes.dirty = true;
                }
                core.update(changes, "id = ?", {series.id});
            });
        } catch (const ExceptionDaysError&) {
            // Its exception days cannot be read: this series stays as imported, the others go on.
        }
    }
}

// Callers below turn a RecurrenceRuleError from this into empty text.
RecurrenceRule getSeriesRecurrenceRule(const RepeatSeries& series)
{
    return RecurrenceRule::fromJson(series.repeatRule);
}

QString getTaskRecurrenceRuleHR(StoreCore& core, const Task& task)
{
    // A task outside a series, or a series id with no row, throws StoreError. An unreadable rule
    // gives empty text.
    const RepeatSeries series = getSeriesById(core, requireSeriesId(task));
    try {
        return getSeriesRecurrenceRule(series).taskRecurrenceRuleToHR(series.repeatExceptionsJson);
    } catch (const RecurrenceRuleError&) {
        return QString();
    }
}

QString getTaskRecurrenceRuleExceptionsHR(StoreCore& core, const Task& task)
{
    return exceptionDaysText(getSeriesById(core, requireSeriesId(task)).repeatExceptionsJson);
}

QString getTaskRecurrenceRuleWithExclusionsHR(StoreCore& core, const Task& task)
{
    // The series is read twice, once for each part.
    return getTaskRecurrenceRuleHR(core, task) + getTaskRecurrenceRuleExceptionsHR(core, task);
}

QString getSeriesRecurrenceRuleHRById(StoreCore& core, const QString& seriesId)
{
    // Unlike the task-based readers, a missing series gives empty text here instead of throwing.
    const std::optional<RepeatSeries> series = core.selectFirst<RepeatSeries>("id = ?", {seriesId});
    if (!series)
        return QString();
    try {
        return getSeriesRecurrenceRule(*series).taskRecurrenceRuleToHR(series->repeatExceptionsJson, true);
    } catch (const RecurrenceRuleError&) {
        return QString();
    }
}

QCoro::Task<RepeatSeries> getSeriesById(AppDatabase& database, QString id)
{
    co_return getSeriesById(database.core(), id);
}

QCoro::Task<std::vector<Task>> getAllTasksInSeries(AppDatabase& database, RepeatSeries series)
{
    co_return getAllTasksInSeries(database.core(), series);
}

QCoro::Task<void> addDayToSeriesExceptions(AppDatabase& database, QString seriesId, QDateTime instant)
{
    addDayToSeriesExceptions(database.core(), seriesId, instant);
    co_return;
}

QCoro::Task<void> addToTaskExceptions(AppDatabase& database, Task task)
{
    addToTaskExceptions(database.core(), task);
    co_return;
}

QCoro::Task<int> cullSeriess(AppDatabase& database)
{
    co_return cullSeriess(database.core());
}

QCoro::Task<bool> cullSeriesById(AppDatabase& database, QString id)
{
    co_return cullSeriesById(database.core(), id);
}

QCoro::Task<void> deleteSeriesById(AppDatabase& database, QString id)
{
    deleteSeriesById(database.core(), id);
    co_return;
}

QCoro::Task<int> purgeSeriesMemberForDay(AppDatabase& database, QString seriesId, QDateTime deadlineUtc)
{
    co_return purgeSeriesMemberForDay(database.core(), seriesId, deadlineUtc);
}

QCoro::Task<int> tombstoneOrphanedSeries(AppDatabase& database)
{
    co_return tombstoneOrphanedSeries(database.core());
}

QCoro::Task<void> normaliseMaterialisedSeries(AppDatabase& database)
{
    normaliseMaterialisedSeries(database.core());
    co_return;
}

QCoro::Task<QString> getTaskRecurrenceRuleHR(AppDatabase& database, Task task)
{
    co_return getTaskRecurrenceRuleHR(database.core(), task);
}

QCoro::Task<QString> getTaskRecurrenceRuleExceptionsHR(AppDatabase& database, Task task)
{
    co_return getTaskRecurrenceRuleExceptionsHR(database.core(), task);
}

// This overload is not a coroutine. It returns the text directly to the caller.
QString getTaskRecurrenceRuleWithExclusionsHR(AppDatabase& database, const Task& task)
{
    return getTaskRecurrenceRuleWithExclusionsHR(database.core(), task);
}

QCoro::Task<QString> getSeriesRecurrenceRuleHRById(AppDatabase& database, QString seriesId)
{
    co_return getSeriesRecurrenceRuleHRById(database.core(), seriesId);
}
