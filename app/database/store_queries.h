#pragma once

#include "database/store_core.h"
#include "domain/rows.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The plain reads and writes of the store on the synchronous core, named as AppDatabase names them.
// AppDatabase wraps each in an asynchronous operation; code that writes its own transaction on the core
// (series maintenance, merge, restore) calls these directly. Reads return live rows only.
//
// Sync bookkeeping: every update and delete stamps the rows it changes (modifiedAtUtc = now, dirty =
// true; one time value per operation); deletes make tombstones. An insert keeps a modifiedAtUtc or
// dirty its change set gives, and otherwise takes now and unsent.

// Completed items grouped by local completion day: ("yyyy-MM-dd" or "Unknown date", items), newest day
// first, each day's items newest first.
using CompletedTasksByDay = std::vector<std::pair<QString, std::vector<Task>>>;

struct UnsentChanges {
    qint64 deleted = 0; // dirty tombstones
    qint64 other = 0; // dirty live rows
    bool operator==(const UnsentChanges&) const = default;
};

// Reads
std::vector<TaskList> getAllTaskLists(StoreCore& core);
std::vector<Task> getAllTasks(StoreCore& core);
std::vector<RepeatSeries> getAllSeriess(StoreCore& core);
// Every series row as stored, tombstones included, ordered by id (for diagnosis).
std::vector<RepeatSeries> getAllSeriesRowsIncludingDeleted(StoreCore& core);
std::optional<TaskList> getTaskListById(StoreCore& core, const QString& id);
std::optional<Task> getTaskById(StoreCore& core, const QString& id);
std::vector<Task> getTasksForList(StoreCore& core, const QString& listId);
std::vector<Task> getCompletedTasksForList(StoreCore& core, const QString& listId);
qint64 getMaxSortOrderForList(StoreCore& core, const QString& listId);
qint64 countCompletedOlderThan(StoreCore& core, const QDateTime& cutoff);
CompletedTasksByDay groupCompletedTasksByDate(std::vector<Task> tasks);

// Inserts: the change set's id, or a new random one; returns the id.
QString insertTaskList(StoreCore& core, const TaskListsCompanion& changes);
QString insertTask(StoreCore& core, const TasksCompanion& changes);
QString insertSeries(StoreCore& core, const RepeatSeriessCompanion& changes);

// Whole-row updates by id, stamped; true when a row was replaced. `deleted` comes from the given row.
bool updateTaskList(StoreCore& core, const TaskList& row);
bool updateTask(StoreCore& core, const Task& row);
bool updateRepeatSeries(StoreCore& core, const RepeatSeries& row);
// Inserts the stamped task, or replaces every column of the row with its id.
void upsertTask(StoreCore& core, const Task& task);
void restoreTaskList(StoreCore& core, const QString& id);
void completeMultiSelected(StoreCore& core, const QSet<QString>& ids);

// Deletes (tombstones)
int deleteTask(StoreCore& core, const QString& id);
void deleteMultiSelected(StoreCore& core, const QSet<QString>& ids);
int deleteCompletedOlderThan(StoreCore& core, const QDateTime& cutoff);
// The list, all its items and the live series whose template names it, in one transaction. A series
// whose template does not decode is left alone. True when the list row existed.
bool deleteTaskList(StoreCore& core, const QString& id);

// Whole store
qint64 liveRowCount(StoreCore& core);
UnsentChanges countUnsentChanges(StoreCore& core);
// markAllLiveRowsUnsent runs three raw statements: no new modification time, no change report. Each of the
// three also forgets the rows the server left unconfirmed (sync_merge.h): every row is unsent now, or gone.
void markAllLiveRowsUnsent(StoreCore& core);
void tombstoneAllData(StoreCore& core);
void deleteAllData(StoreCore& core);
