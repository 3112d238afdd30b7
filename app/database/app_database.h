#pragma once

#include "database/database_connection.h"
#include "database/database_opener.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "database/sync_merge.h"
#include "database/watch.h"
#include "domain/rows.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

// The store of lists, items and repeat series: one object for the whole run, never closed.
//
// Opening: the file is opened at the first operation (creating it at schema version 6 with the default
// lists, upgrading an older file, importing the previous version's file once). A failure to open is
// kept: that operation and every later one fail with the same StoreError, naming the file and cause.
// If the previous version's file could not be imported, the database was created without it and
// importProblem() says which file and why.
//
// Every operation is a coroutine that runs synchronously to its end on the GUI thread (SQLite is
// called directly), so awaiting it never lets another operation in between. Code that needs several
// statements as one unit writes a transaction on core(): core().transaction([&] { ... }).
class StoredItemCountsKeeper;

class AppDatabase : public QObject {
    Q_OBJECT

public:
    static constexpr int schemaVersion = kSchemaVersion;

    explicit AppDatabase(DatabaseConnection connection, QObject* parent = nullptr);
    ~AppDatabase() override;

    // The open synchronous store; opens the file on the first call. Throws the (kept) opening error.
    StoreCore& core();
    // After opening: the import failure the user should be told about, if any.
    std::optional<QString> importProblem() const { return m_outcome.importProblem; }
    // After opening: what to tell the user when the disk was too full for the write-ahead log.
    std::optional<QString> diskFullAtOpen() const { return m_outcome.diskFull; }
    // Every list's stored item counts, kept current from the rows written (opens the file like core()).
    StoredItemCountsKeeper& storedItemCounts();
    // The database file's full path (its folder is created when missing).
    QCoro::Task<QString> getDatabaseFileNameStr();
    // How soon a watched query that failed runs again by itself.
    std::chrono::milliseconds watchRetryInterval() const { return m_connection.watchRetryInterval; }

    // Reads (live rows only)
    QCoro::Task<std::vector<TaskList>> getAllTaskLists();
    QCoro::Task<std::vector<Task>> getAllTasks();
    QCoro::Task<std::vector<RepeatSeries>> getAllSeriess();
    // Tombstones included, ordered by id.
    QCoro::Task<std::vector<RepeatSeries>> getAllSeriesRowsIncludingDeleted();
    QCoro::Task<std::optional<TaskList>> getTaskListById(QString id);
    QCoro::Task<std::optional<Task>> getTaskById(QString id);
    QCoro::Task<std::vector<Task>> getTasksForList(QString listId);
    QCoro::Task<qint64> getMaxSortOrderForList(QString listId);
    QCoro::Task<qint64> countCompletedOlderThan(QDateTime cutoff);

    // Watched queries (see Watch)
    std::unique_ptr<Watch<std::vector<TaskList>>> watchAllTaskLists();
    std::unique_ptr<Watch<std::vector<RepeatSeries>>> watchAllSeriess();
    std::unique_ptr<Watch<std::vector<Task>>> watchTasksForList(QString listId);
    std::unique_ptr<Watch<std::optional<TaskList>>> watchTaskListById(QString id);
    std::unique_ptr<Watch<CompletedTasksByDay>> watchCompletedTasksGroupedByDate(QString listId);

    // Inserts: return the row's id (the change set's, or a new one)
    QCoro::Task<QString> insertTaskList(TaskListsCompanion changes);
    QCoro::Task<QString> insertTask(TasksCompanion changes);
    QCoro::Task<QString> insertSeries(RepeatSeriessCompanion changes);

    // Updates (stamped)
    QCoro::Task<bool> updateTaskList(TaskList row);
    QCoro::Task<bool> updateTask(Task row);
    QCoro::Task<bool> updateRepeatSeries(RepeatSeries row);
    QCoro::Task<void> upsertTask(Task task);
    QCoro::Task<void> restoreTaskList(QString id);
    QCoro::Task<void> completeMultiSelected(QSet<QString> ids);

    // Deletes (tombstones, stamped)
    QCoro::Task<int> deleteTask(QString id);
    QCoro::Task<void> deleteMultiSelected(QSet<QString> ids);
    QCoro::Task<int> deleteCompletedOlderThan(QDateTime cutoff);
    QCoro::Task<bool> deleteTaskList(QString id);

    // Sync bookkeeping (see sync_merge.h)
    QCoro::Task<std::vector<TaskList>> getDirtyTaskLists();
    QCoro::Task<std::vector<Task>> getDirtyTasks();
    QCoro::Task<std::vector<RepeatSeries>> getDirtySeries();
    QCoro::Task<SyncRowIds> markPushed(std::vector<TaskList> lists, std::vector<RepeatSeries> series,
                                       std::vector<Task> tasks,
                                       PushConfirmation confirmation = PushConfirmation::PerRow);
    QCoro::Task<QStringList> applyRemoteRows(std::vector<TaskListsCompanion> lists,
                                             std::vector<RepeatSeriessCompanion> series,
                                             std::vector<TasksCompanion> tasks);
    QCoro::Task<int> reviveListsWithLiveTasks();
    QCoro::Task<int> dropRowsMissingFromFullPull(SyncRowIds received, SyncTables held = {});
    QCoro::Task<PullApplied> applyPull(std::shared_ptr<const PulledRows> pulled, bool fullPull);

    // Whole store
    QCoro::Task<qint64> liveRowCount();
    QCoro::Task<UnsentChanges> countUnsentChanges();
    QCoro::Task<void> markAllLiveRowsUnsent();
    QCoro::Task<void> tombstoneAllData();
    QCoro::Task<void> deleteAllData();

    // The urgency level (-10 to 10) of an item from the seconds until its work should start.
    static int getUrgencyLevel(const std::optional<QDateTime>& deadlineUtc, qint64 timeToComplete, bool isAllDay);

signals:
    // Every table update: the names of the tables a typed write changed (a transaction's at its
    // commit). Raw statements are not reported.
    void tableUpdates(const QStringList& tables);

private:
    DatabaseConnection m_connection;
    StoreCore* m_core;
    std::unique_ptr<StoredItemCountsKeeper> m_storedCounts;
    bool m_opened = false;
    std::exception_ptr m_openError;
    OpenOutcome m_outcome;
};
