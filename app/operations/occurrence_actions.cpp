/*
 * Writes for generated occurrences of a repeat series. materialiseOccurrence turns an occurrence
 * into a stored, completed row with no series link. The complete and delete actions pair that
 * write, or the purge, with the day's exception, after seriesStillGenerating confirms the series
 * still produces that day. They cull the series only after the transaction has returned written.
 * completeSeriesToDateAndEnd reads the generated occurrences and the stored members up to a
 * cutoff, writes each of them and then tombstones the series.
 */
#include "operations/occurrence_actions.h"

#include "database/series_maintenance.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/item_fields.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/series_template.h"

namespace {

std::optional<RepeatSeries> liveSeries(StoreCore& core, const QString& id)
{
    // Live means not tombstoned, so a tombstoned series reads as none here and every caller
    // reports gone for it.
    return core.selectFirst<RepeatSeries>("id = ? AND deleted = 0", {id});
}

// The live series of a generated occurrence that still generates it: none when the series went or the
// day was excepted meanwhile (the occurrence was completed or deleted elsewhere).
std::optional<RepeatSeries> seriesStillGenerating(StoreCore& core, const Occurrence& o)
{
    std::optional<RepeatSeries> series = liveSeries(core, *o.seriesId());
    if (!series)
        return std::nullopt;
    // Exceptions are kept as local epoch days, so the UTC start becomes a local date before the
    // lookup; callers have already checked that the series id and start dereferenced here exist.
    const qint64 day = epochDayFromLocalDate(localDateOf(*o.deadlineUtc));
    if (decodeExceptions(series->repeatExceptionsJson).count(day))
        return std::nullopt;
    return series;
}

Occurrence withEditedFields(Occurrence o, const Task& edited)
{
    // Only the item fields are copied from the edited row; the occurrence's series id and start
    // stay, so the stored id is still derived from them.
    copyItemFields(o.editValues(), edited);
    return o;
}

} // namespace

Task materialiseOccurrence(StoreCore& core, const QDateTime& completedUtc, const Occurrence& o)
{
    // Without a series id or a start there is no occurrence id to derive, so each call stores a
    // separate row under a fresh id.
    const QString id = o.seriesId() && o.deadlineUtc ? occurrenceId(*o.seriesId(), *o.deadlineUtc) : newUuid();
    TasksCompanion row;
    row.modifiedAtUtc = Clock::nowUtc();
    row.deleted = false;
    row.dirty = true;
    row.id = id;
    row.seriesId = std::nullopt;
    copyItemFields(row, o.values());
    // The start and completion are set after copyItemFields, so values copied from the occurrence
    // cannot override them.
    row.deadlineUtc = o.deadlineUtc;
    row.dateTimeCompleted = completedUtc;
    core.insert(row, StoreCore::InsertMode::InsertOrUpdate);
    // Read back so the returned row carries what the insert left to the database, such as a new
    // row's default sort order.
    std::optional<Task> stored = core.selectFirst<Task>("id = ?", {id});
    if (!stored)
        throw StoreError(QStringLiteral("The completed item \"%1\" was not found after storing it").arg(o.title()));
    return std::move(*stored);
}

WriteResult completeVirtualOccurrence(StoreCore& core, const Occurrence& o, const std::optional<Task>& edited)
{
    if (!o.seriesId() || !o.deadlineUtc)
        return WriteResult::written;
    const WriteResult result = core.transaction([&] {
        // Returning gone here leaves nothing written and skips the cull below.
        if (!seriesStillGenerating(core, o))
            return WriteResult::gone;
        materialiseOccurrence(core, Clock::nowUtc(), edited ? withEditedFields(o, *edited) : o);
        addDayToSeriesExceptions(core, *o.seriesId(), *o.deadlineUtc);
        return WriteResult::written;
    });
    // The cull runs outside the transaction, only once the exception and the stored row are
    // written.
    if (result == WriteResult::written)
        cullSeriesById(core, *o.seriesId());
    return result;
}

WriteResult deleteVirtualOccurrence(StoreCore& core, const Occurrence& o)
{
    if (!o.seriesId() || !o.deadlineUtc)
        return WriteResult::written;
    const WriteResult result = core.transaction([&] {
        if (!seriesStillGenerating(core, o))
            return WriteResult::gone;
        addDayToSeriesExceptions(core, *o.seriesId(), *o.deadlineUtc);
        purgeSeriesMemberForDay(core, *o.seriesId(), *o.deadlineUtc);
        return WriteResult::written;
    });
    if (result == WriteResult::written)
        cullSeriesById(core, *o.seriesId());
    return result;
}

WriteResult completeSeriesToDateAndEnd(StoreCore& core, const QString& seriesId,
                                       const std::optional<QDateTime>& deadline)
{
    return core.transaction([&] {
        const std::optional<RepeatSeries> series = liveSeries(core, seriesId);
        if (!series)
            return WriteResult::gone;
        const QDateTime now = Clock::nowUtc();
        // Example: a deadline tomorrow 09:00 with now today 12:00 gives tomorrow 09:00; no
        // deadline or a past one gives now.
        const QDateTime cutoff = deadline && *deadline > now ? *deadline : now;

        std::vector<Occurrence> occurrences;
        // A series without a template generates nothing, so only its stored members are handled.
        if (!series->templateJson.isEmpty()) {
            const SeriesTemplate seriesTemplate = SeriesTemplate::decode(series->templateJson);
            // The window opens far back so every occurrence from the series' start is included, up
            // to the cutoff in local time.
            const QDateTime beginning = localDateTime(QDate(1900, 1, 1), QTime(0, 0));
            occurrences = occurrencesForSeries(beginning, *series, seriesTemplate, toLocal(cutoff));
        }
        const std::vector<Task> members = getAllTasksInSeries(core, *series);

        for (const Occurrence& o : occurrences)
            materialiseOccurrence(core, now, o);
        for (const Task& member : members) {
            // Members already completed are left as they are.
            if (member.dateTimeCompleted)
                continue;
            // A member without a start, or one after the cutoff, is tombstoned; one exactly at the
            // cutoff is completed.
            if (!member.deadlineUtc || *member.deadlineUtc > cutoff) {
                deleteTask(core, member.id);
                continue;
            }
            Task done = member;
            done.seriesId = std::nullopt;
            done.dateTimeCompleted = now;
            upsertTask(core, done);
        }
        deleteSeriesById(core, seriesId);
        return WriteResult::written;
    });
}
