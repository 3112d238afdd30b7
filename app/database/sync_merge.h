#pragma once

#include "database/store_core.h"
#include "domain/rows.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The store's side of syncing: what must be sent, what the server accepted, and merging the rows it sends
// back. Each write runs in one transaction (lists, then series or tasks, as below); a failure rolls it back.

std::vector<TaskList> getDirtyTaskLists(StoreCore& core);
std::vector<Task> getDirtyTasks(StoreCore& core);
std::vector<RepeatSeries> getDirtySeries(StoreCore& core);

// The ids of rows of each table.
struct SyncRowIds {
    QSet<QString> lists;
    QSet<QString> series;
    QSet<QString> tasks;
};

// Clears `dirty` on each row that still equals, column for column, the row as it was read and sent; returns
// the ids cleared. A row written again meanwhile stays unsent; when it still carries the sent second (or an
// earlier one), its modification time moves one second past the sent one, so that the sent version, coming
// back in a pull, cannot win the tie against it. Lists, then tasks, then series.
SyncRowIds markPushed(StoreCore& core, const std::vector<TaskList>& lists, const std::vector<RepeatSeries>& series,
                      const std::vector<Task>& tasks);

// Merges the server's rows (every column present): the later modification time wins, a tie goes to the
// server; a series' exception days are united on both sides. Returns the titles of unsent local changes that
// were replaced, lists first, then series, then tasks. Exception days that do not decode count as none, and
// a local series whose template does not decode is named "a repeat", so that one bad row never stops syncing.
QStringList applyRemoteRows(StoreCore& core, const std::vector<TaskListsCompanion>& lists,
                            const std::vector<RepeatSeriessCompanion>& series,
                            const std::vector<TasksCompanion>& tasks);

// Restores (as unsent) every tombstoned list that a live item still names; how many.
int reviveListsWithLiveTasks(StoreCore& core);

// After a pull of everything: removes every clean local row whose id the server did not send (tasks, then
// lists, then series); unsent rows stay. A row the same run pushed is never removed: one the server did not
// send back is marked unsent again, since the server did not keep it. How many rows were removed.
int dropRowsMissingFromFullPull(StoreCore& core, const SyncRowIds& received, const SyncRowIds& pushedThisRun);

namespace sync_merge_detail {
// The ids of the rows of `table` with dirty = 0, in table order.
QStringList cleanIds(StoreCore& core, const TableInfo& table);
// Deletes the clean ids not received, at most kDeleteChunk per call of deleteChunk; the sum of its results.
constexpr int kDeleteChunk = 200;
int deleteAbsent(const QStringList& cleanIds, const QSet<QString>& received,
                 const std::function<int(const QStringList& chunk)>& deleteChunk);
} // namespace sync_merge_detail
