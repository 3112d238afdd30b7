#include "operations/task_actions.h"

#include "database/series_maintenance.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/clock.h"

namespace {

// The row to write: the editor's copy when given, otherwise the row as stored now.
Task rowToWrite(const Task& stored, const std::optional<Task>& edited)
{
    Task row = edited ? *edited : stored;
    row.id = stored.id;
    row.deleted = false;
    return row;
}

// Excepts the member's day from its series, also a tombstoned one: another device that still holds the
// series must learn the day. A series row that is missing is skipped, so completing never fails for it.
void exceptMemberDay(StoreCore& core, const Task& member)
{
    if (!member.seriesId || !member.deadlineUtc)
        return;
    if (!core.selectFirst<RepeatSeries>("id = ?", {*member.seriesId}))
        return;
    addDayToSeriesExceptions(core, *member.seriesId, *member.deadlineUtc);
}

} // namespace

WriteResult completeStandaloneTask(StoreCore& core, const QString& id, const std::optional<Task>& edited)
{
    return core.transaction([&] {
        const std::optional<Task> stored = getTaskById(core, id);
        if (!stored)
            return WriteResult::gone;
        Task row = rowToWrite(*stored, edited);
        row.dateTimeCompleted = Clock::nowUtc();
        updateTask(core, row);
        return WriteResult::written;
    });
}

WriteResult deleteStandaloneTask(StoreCore& core, const QString& id)
{
    return core.transaction([&] {
        if (!getTaskById(core, id))
            return WriteResult::gone;
        deleteTask(core, id);
        return WriteResult::written;
    });
}

WriteResult realiveTask(StoreCore& core, const QString& id, const std::optional<Task>& edited)
{
    return core.transaction([&] {
        const std::optional<Task> stored = getTaskById(core, id);
        if (!stored)
            return WriteResult::gone;
        Task row = rowToWrite(*stored, edited);
        row.dateTimeCompleted = std::nullopt;
        updateTask(core, row);
        return WriteResult::written;
    });
}

WriteResult completeSingleMemberOfSeries(StoreCore& core, const Task& member, const std::optional<Task>& edited)
{
    return core.transaction([&] {
        const std::optional<Task> stored = getTaskById(core, member.id);
        if (!stored)
            return WriteResult::gone;
        exceptMemberDay(core, member);
        Task row = rowToWrite(*stored, edited);
        row.seriesId = std::nullopt;
        // The day the user completed stays the item's day, whatever the editor changed.
        row.deadlineUtc = member.deadlineUtc;
        row.dateTimeCompleted = Clock::nowUtc();
        upsertTask(core, row);
        return WriteResult::written;
    });
}

WriteResult deleteSingleMemberOfSeries(StoreCore& core, const Task& member)
{
    return core.transaction([&] {
        if (!getTaskById(core, member.id))
            return WriteResult::gone;
        exceptMemberDay(core, member);
        deleteTask(core, member.id);
        return WriteResult::written;
    });
}

WriteResult deleteEntireSeries(StoreCore& core, const QString& seriesId)
{
    return core.transaction([&] {
        const std::optional<RepeatSeries> series = core.selectFirst<RepeatSeries>("id = ? AND deleted = 0", {seriesId});
        if (!series)
            return WriteResult::gone;
        for (const Task& member : getAllTasksInSeries(core, *series)) {
            if (member.deadlineUtc)
                addDayToSeriesExceptions(core, seriesId, *member.deadlineUtc);
            deleteTask(core, member.id);
        }
        deleteSeriesById(core, seriesId);
        return WriteResult::written;
    });
}
