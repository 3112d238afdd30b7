/*
 * Carries out a StoredItemSavePlan inside one transaction: applyStoredItemSavePlan switches on
 * plan.write and hands the series cases to the series edits, which call core.transaction again
 * within this one. Plain saves go through saveWholeRow, which either updates a row still found or,
 * with IfDeleted::store, upserts it whatever became of it.
 */
#include "operations/stored_item_save.h"

#include "database/store_core.h"
#include "database/store_queries.h"

namespace {

// The whole row by id, once the item is found still live; with IfDeleted::store it is inserted or
// replaced whatever became of it.
SeriesEditResult saveWholeRow(StoreCore& core, const Task& row, IfDeleted ifDeleted)
{
    // With store the row is written whatever its stored state, which brings a tombstoned item
    // back.
    if (ifDeleted == IfDeleted::store) {
        upsertTask(core, row);
        return SeriesEditResult::written;
    }
    // Otherwise a row no longer found, or an update that returns false, counts as gone.
    if (!getTaskById(core, row.id) || !updateTask(core, row))
        return SeriesEditResult::gone;
    return SeriesEditResult::written;
}

SeriesEditResult detach(StoreCore& core, const StoredItemSavePlan& plan)
{
    const SeriesEditResult result = detachTaskFromSeriesAndSave(core, plan.stored, plan.row, plan.ifDeleted);
    // Skipped means the opened row had no series id or no deadline; the edits are then saved
    // stand-alone with the series id cleared.
    if (result != SeriesEditResult::skipped)
        return result;
    Task standalone = plan.row;
    standalone.seriesId.reset();
    return saveWholeRow(core, standalone, plan.ifDeleted);
}

} // namespace

SeriesEditResult applyStoredItemSavePlan(StoreCore& core, const StoredItemSavePlan& plan)
{
    return core.transaction([&] {
        switch (plan.write) {
        case StoredItemSavePlan::Write::nothing:
            break;
        case StoredItemSavePlan::Write::wholeRow:
            return saveWholeRow(core, plan.row, plan.ifDeleted);
        case StoredItemSavePlan::Write::newSeries:
            return createSeriesFromTask(core, plan.ruleText, plan.row, plan.timeZoneName, plan.ifDeleted);
        case StoredItemSavePlan::Write::detach:
            return detach(core, plan);
        case StoredItemSavePlan::Write::wholeSeries:
            return applySeriesEdit(core, plan.stored, plan.row);
        }
        // Reached for Write::nothing and for any value outside the enum; both report skipped.
        return SeriesEditResult::skipped;
    });
}
