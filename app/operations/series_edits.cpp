#include "operations/series_edits.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"

#include <QTimer>

namespace {

std::optional<Task> anyTaskRow(StoreCore& core, const QString& id)
{
    return core.selectFirst<Task>("id = ?", {id});
}

std::optional<RepeatSeries> anySeriesRow(StoreCore& core, const QString& id)
{
    return core.selectFirst<RepeatSeries>("id = ?", {id});
}

// The rule a new series stores: the given text, anchored at the deadline when it names no anchor.
QString anchoredRuleText(const QString& ruleText, const QDateTime& deadline)
{
    const RecurrenceRule rule = RecurrenceRule::fromJson(ruleText);
    if (rule.anchorLocal)
        return ruleText;
    RecurrenceRuleChanges changes;
    changes.anchorLocal = toLocal(deadline);
    return rule.copyWith(changes).toJson();
}

// Whether the generated occurrence the row stands for still exists: its series is live and its day has
// not been excepted (an occurrence completed or deleted elsewhere is excepted).
bool occurrenceStillGenerated(const std::optional<RepeatSeries>& series, const QDateTime& deadline)
{
    if (!series || series->deleted)
        return false;
    const qint64 day = epochDayFromLocalDate(localDateOf(deadline));
    return !decodeExceptionDaysOrNone(series->repeatExceptionsJson).contains(day);
}

} // namespace

SeriesEditResult createSeriesFromTask(StoreCore& core, const std::optional<QString>& ruleText, const Task& task,
                                      const QString& timeZoneName, IfDeleted ifDeleted)
{
    if (!ruleText || ruleText->isEmpty() || task.seriesId || !task.deadlineUtc)
        return SeriesEditResult::skipped;
    const QString rule = anchoredRuleText(*ruleText, *task.deadlineUtc);
    return core.transaction([&] {
        const std::optional<Task> stored = anyTaskRow(core, task.id);
        const bool live = stored && !stored->deleted;
        if (!live && ifDeleted == IfDeleted::skip)
            return SeriesEditResult::gone;
        RepeatSeriessCompanion series;
        series.repeatRule = rule;
        series.timeZone = timeZoneName;
        series.deadlineTODMinutesLocal = 0;
        series.templateJson = seriesTemplateFromTask(task).encode();
        insertSeries(core, series);
        if (live)
            deleteTask(core, task.id);
        return SeriesEditResult::written;
    });
}

QString insertNewItemSeries(StoreCore& core, const QString& ruleText, const QString& timeZoneName,
                            const SeriesTemplate& itemTemplate)
{
    RepeatSeriessCompanion series;
    series.repeatRule = ruleText;
    series.timeZone = timeZoneName;
    series.deadlineTODMinutesLocal = 0;
    series.templateJson = itemTemplate.encode();
    return insertSeries(core, series);
}

SeriesEditResult applySeriesEdit(StoreCore& core, const Task& oldRow, const Task& newRow)
{
    if (!newRow.seriesId)
        throw SeriesEditError("applySeriesEdit() series id: null not found.");
    const QString seriesId = *newRow.seriesId;
    return core.transaction([&] {
        RepeatSeries series = getSeriesById(core, seriesId);
        if (series.deleted)
            return SeriesEditResult::gone;
        // Read before anything is written: a rule that cannot be read leaves the series as it was.
        const std::optional<RecurrenceRule> rule = safeParseRecurrenceRule(series.repeatRule);
        if (!rule) {
            throw SeriesEditError(
                QStringLiteral("applySeriesEdit() rRule in series: %1 not found.").arg(seriesId).toStdString());
        }
        series.templateJson = seriesTemplateFromTask(newRow).encode();
        if (oldRow.deadlineUtc && newRow.deadlineUtc) {
            const qint64 moved = oldRow.deadlineUtc->secsTo(*newRow.deadlineUtc);
            if (moved != 0) {
                // Every occurrence takes the anchor's time of day. A rule without an anchor generates
                // nothing; the edited item's time becomes its anchor.
                RecurrenceRuleChanges changes;
                changes.anchorLocal =
                    rule->anchorLocal ? toLocal(rule->anchorLocal->addSecs(moved)) : toLocal(*newRow.deadlineUtc);
                series.repeatRule = rule->copyWith(changes).toJson();
            }
        }
        updateRepeatSeries(core, series);
        return SeriesEditResult::written;
    });
}

SeriesEditResult detachTaskFromSeriesAndSave(StoreCore& core, const Task& oldRow, const Task& newRow,
                                             IfDeleted ifDeleted)
{
    if (!oldRow.seriesId || !oldRow.deadlineUtc)
        return SeriesEditResult::skipped;
    return core.transaction([&] {
        const std::optional<Task> stored = anyTaskRow(core, newRow.id);
        const std::optional<RepeatSeries> series = anySeriesRow(core, *oldRow.seriesId);
        if (ifDeleted == IfDeleted::skip) {
            if (stored && stored->deleted)
                return SeriesEditResult::gone;
            if (!stored && !occurrenceStillGenerated(series, *oldRow.deadlineUtc))
                return SeriesEditResult::gone;
        }
        // Also into a tombstoned series: a device that still holds it must learn the day.
        if (series)
            addDayToSeriesExceptions(core, series->id, *oldRow.deadlineUtc);
        Task standalone = newRow;
        standalone.seriesId.reset();
        standalone.deleted = false;
        upsertTask(core, standalone);
        return SeriesEditResult::written;
    });
}

void startCullingSeriess(AppDatabase& database)
{
    // The database is the timer's context: nothing runs once it is gone.
    QTimer::singleShot(0, &database, [&database] {
        try {
            cullSeriess(database.core());
        } catch (const std::exception&) {
            // Housekeeping: the next culling tries again.
        }
    });
}

QCoro::Task<SeriesEditResult> createSeriesFromTask(AppDatabase& database, std::optional<QString> ruleText, Task task)
{
    const QString zone = co_await TimeZoneUtils::getLocalTimezone();
    co_return createSeriesFromTask(database.core(), ruleText, task, zone);
}

QCoro::Task<SeriesEditResult> applySeriesEdit(AppDatabase& database, Task oldRow, Task newRow)
{
    co_return applySeriesEdit(database.core(), oldRow, newRow);
}

QCoro::Task<SeriesEditResult> detachTaskFromSeriesAndSave(AppDatabase& database, Task oldRow, Task newRow)
{
    const SeriesEditResult result = detachTaskFromSeriesAndSave(database.core(), oldRow, newRow);
    if (result == SeriesEditResult::written)
        startCullingSeriess(database);
    co_return result;
}
