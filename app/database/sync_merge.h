#pragma once

#include "database/store_core.h"
#include "domain/rows.h"
#include "domain/work_progress.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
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

// Each of the three tables, on or off.
struct SyncTables {
    bool lists = true;
    bool series = true;
    bool tasks = true;
};

// How the server answered a push: naming each row it applied, or as a whole (no ids: every row sent counts
// as kept, though the server may have kept only part of it).
enum class PushConfirmation { PerRow, Whole };

// Clears `dirty` on each row that still equals, column for column, the row as it was read and sent; returns
// the ids cleared. A row written again meanwhile stays unsent; when it still carries the sent second (or an
// earlier one), its modification time moves one second past the sent one, so that the sent version, coming
// back in a pull, cannot win the tie against it. Lists, then tasks, then series.
//
// A row cleared on a whole confirmation is remembered as unconfirmed, in the store, until a pull settles it
// (settleUnconfirmed); a row confirmed by id needs no such note and loses an earlier one.
SyncRowIds markPushed(StoreCore& core, const std::vector<TaskList>& lists, const std::vector<RepeatSeries>& series,
                      const std::vector<Task>& tasks, PushConfirmation confirmation = PushConfirmation::PerRow);

// Merges the server's rows (every column present): the later modification time wins, a tie goes to the
// server; a series' exception days are united on both sides. Returns the titles of unsent local changes that
// were replaced, lists first, then series, then tasks. Exception days that do not decode count as none, and
// a local series whose template does not decode is named "a repeat", so that one bad row never stops syncing.
QStringList applyRemoteRows(StoreCore& core, const std::vector<TaskListsCompanion>& lists,
                            const std::vector<RepeatSeriessCompanion>& series,
                            const std::vector<TasksCompanion>& tasks);

// Restores (as unsent) every tombstoned list that a live item still names; how many.
int reviveListsWithLiveTasks(StoreCore& core);

// What a pull brought, every row read and checked.
struct PulledRows {
    std::vector<TaskListsCompanion> lists;
    std::vector<RepeatSeriessCompanion> series;
    std::vector<TasksCompanion> tasks;
    // The tables whose array the reply held: a missing or null one counts as empty, and after a pull from
    // the start it removes nothing.
    SyncTables held;

    std::size_t size() const { return lists.size() + series.size() + tasks.size(); }
};

// Settles the unconfirmed rows after the merge of a pull that asked for every row changed on the server since
// before they were sent, so that it lists each one the server kept: one it lists at the row's own modification
// time or later is confirmed; one it does not list, or lists older, was not kept and is marked unsent again,
// without a table update (it goes with the next run, and a server that never keeps it must not cause a run
// every few seconds). Then none is unconfirmed. How many rows were marked unsent.
int settleUnconfirmed(StoreCore& core, const PulledRows& pulled);

// After a pull of everything: removes every clean local row whose id the server did not send (tasks, then
// lists, then series), in the tables the pull held; unsent and unconfirmed rows stay. How many were removed.
int dropRowsMissingFromFullPull(StoreCore& core, const SyncRowIds& received, SyncTables held = {});

struct PullApplied {
    QStringList overwritten; // as applyRemoteRows
    int removed = 0; // by dropRowsMissingFromFullPull
};

// A pull's rows into the store in one transaction: the merge, the lists revived, the unconfirmed rows settled
// and, after a pull from the start (`fullPull`), the clean rows the server does not have removed. Any
// connection to the file can do it. `progress`, when given, counts the rows merged, and stops the work (all of
// it rolled back) when asked to.
PullApplied applyPull(StoreCore& core, const PulledRows& pulled, bool fullPull, WorkProgress* progress = nullptr);

// The note of unconfirmed rows: a table of this store's own, never part of a backup, an export or the wire.
void createSyncBookkeeping(StoreCore& core);
// Forgets every unconfirmed row: the rows are gone, or all unsent again (a wipe, a restore, a new account).
void forgetUnconfirmedRows(StoreCore& core);
// The rows remembered as unconfirmed, as ("task_lists" | "tasks" | "repeat_seriess", id), ordered.
std::vector<std::pair<QString, QString>> unconfirmedRows(StoreCore& core);

namespace sync_merge_detail {
// The ids of the rows of `table` with dirty = 0, in table order.
QStringList cleanIds(StoreCore& core, const TableInfo& table);
// Deletes the clean ids not received, at most kDeleteChunk per call of deleteChunk; the sum of its results.
constexpr int kDeleteChunk = 200;
int deleteAbsent(const QStringList& cleanIds, const QSet<QString>& received,
                 const std::function<int(const QStringList& chunk)>& deleteChunk);
} // namespace sync_merge_detail
