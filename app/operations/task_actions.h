#pragma once

#include "domain/rows.h"

#include <QString>

#include <optional>

class StoreCore;

// The store writes behind completing, deleting and reviving stored items, on the synchronous core.
//
// Each one reads the item again by id before it writes, inside the same transaction as its writes: a
// row deleted meanwhile (by a sync) is not brought back, and the caller tells the user it is gone. A row
// changed meanwhile gets only the operation's own change, unless the caller hands in `edited` (the
// editor's working copy as a row), which is then written with the change.
//
// None of them starts culling of series; the callers that need it start it afterwards.

// What a write found.
enum class WriteResult {
    written,
    gone, // the item or its series no longer exists: nothing was written
};

// A stand-alone item: completed now. Without `edited`, only the completion time of the stored row
// changes; with it, `edited` is stored whole (the editor's unsaved changes go with the completion).
WriteResult completeStandaloneTask(StoreCore& core, const QString& id,
                                   const std::optional<Task>& edited = std::nullopt);
// A stand-alone item: tombstoned.
WriteResult deleteStandaloneTask(StoreCore& core, const QString& id);
// Clears the completion time, of the stored row or of `edited` stored whole. A revived former series
// item stays stand-alone; its day stays excepted from the series.
WriteResult realiveTask(StoreCore& core, const QString& id, const std::optional<Task>& edited = std::nullopt);

// A stored member of a series, "just this one". `member` is the row as the user chose the action on
// it: its series id and deadline decide which day is excepted, whatever the row holds now or the editor
// changed. Completing stores the member stand-alone and completed now (with `edited`'s other fields
// when given); deleting tombstones it. The day becomes an exception day of the series in the same
// transaction. Gone when no live row has the member's id.
WriteResult completeSingleMemberOfSeries(StoreCore& core, const Task& member,
                                         const std::optional<Task>& edited = std::nullopt);
WriteResult deleteSingleMemberOfSeries(StoreCore& core, const Task& member);

// "Delete all repeats": in one transaction, each live member's day is excepted and the member
// tombstoned, then the series is tombstoned; nothing can collapse the series into a new live item in
// between. Gone when the series no longer exists or is already a tombstone.
WriteResult deleteEntireSeries(StoreCore& core, const QString& seriesId);
