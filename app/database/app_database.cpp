/*
 * Implements AppDatabase as a thin layer that hands every read, write and sync step to free
 * functions over the StoreCore, each wrapped in a coroutine that finishes synchronously. core() is
 * the single gate: it opens the file lazily on the first call and remembers either success or the
 * thrown error. Every other member goes through it, so the first operation of any kind does the
 * opening. Watch objects get this database, the table names they depend on and a query closure
 * over StoreCore. StoreCore's tablesChanged is re-emitted as tableUpdates.
 */
#include "database/app_database.h"

#include "database/item_counts.h"
#include "database/list_tasks_reader.h"
#include "database/sync_merge.h"
#include "domain/start_time.h"
#include "domain/urgency.h"

AppDatabase::AppDatabase(DatabaseConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_core(new StoreCore(this))
{
    // Connected at construction, before the file is opened, so every change the core reports from
    // then on reaches listeners of tableUpdates.
    connect(m_core, &StoreCore::tablesChanged, this, &AppDatabase::tableUpdates);
}

// Defined here, where item_counts.h makes StoredItemCountsKeeper complete, because destroying the
// unique_ptr needs the full type.
AppDatabase::~AppDatabase() = default;

StoreCore& AppDatabase::core()
{
    // A kept opening error is rethrown before any retry. The open is attempted at most once, and
    // every later caller sees the same exception.
    if (m_openError)
        std::rethrow_exception(m_openError);
    if (!m_opened) {
        try {
            // If openDatabase throws, m_opened stays false and the failure is captured, then
            // rethrown to this first caller.
            m_outcome = openDatabase(*m_core, m_connection);
        } catch (...) {
            m_openError = std::current_exception();
            throw;
        }
        // Set only after openDatabase returned, so m_outcome is filled whenever m_opened is true.
        m_opened = true;
    }
    return *m_core;
}

StoredItemCountsKeeper& AppDatabase::storedItemCounts()
{
    StoreCore& store = core();
    // Built on the first call, only after core() has opened the store; if opening threw, no keeper
    // is made and each call throws the kept error.
    if (!m_storedCounts)
        m_storedCounts = std::make_unique<StoredItemCountsKeeper>(store);
    return *m_storedCounts;
}

QCoro::Task<QString> AppDatabase::getDatabaseFileNameStr()
{
    // Does not go through core(), so the path can be read even when opening failed.
    co_return m_connection.databaseFilePath();
}

QCoro::Task<std::vector<TaskList>> AppDatabase::getAllTaskLists()
{
    co_return ::getAllTaskLists(core());
}

QCoro::Task<std::vector<Task>> AppDatabase::getAllTasks()
{
    co_return ::getAllTasks(core());
}

QCoro::Task<std::vector<RepeatSeries>> AppDatabase::getAllSeriess()
{
    co_return ::getAllSeriess(core());
}

QCoro::Task<std::vector<RepeatSeries>> AppDatabase::getAllSeriesRowsIncludingDeleted()
{
    co_return ::getAllSeriesRowsIncludingDeleted(core());
}

QCoro::Task<std::optional<TaskList>> AppDatabase::getTaskListById(QString id)
{
    co_return ::getTaskListById(core(), id);
}

QCoro::Task<std::optional<Task>> AppDatabase::getTaskById(QString id)
{
    co_return ::getTaskById(core(), id);
}

QCoro::Task<std::vector<Task>> AppDatabase::getTasksForList(QString listId)
{
    co_return ::getTasksForList(core(), listId);
}

QCoro::Task<qint64> AppDatabase::getMaxSortOrderForList(QString listId)
{
    co_return ::getMaxSortOrderForList(core(), listId);
}

QCoro::Task<qint64> AppDatabase::countCompletedOlderThan(QDateTime cutoff)
{
    co_return ::countCompletedOlderThan(core(), cutoff);
}

std::unique_ptr<Watch<std::vector<TaskList>>> AppDatabase::watchAllTaskLists()
{
    // The watch re-runs its query only when one of the named tables changes; here a write to the
    // lists table reads all lists again.
    return std::make_unique<Watch<std::vector<TaskList>>>(*this, QStringList{taskListsTable().name()},
                                                          [](StoreCore& core) { return ::getAllTaskLists(core); });
}

std::unique_ptr<Watch<std::vector<RepeatSeries>>> AppDatabase::watchAllSeriess()
{
    return std::make_unique<Watch<std::vector<RepeatSeries>>>(*this, QStringList{repeatSeriessTable().name()},
                                                              [](StoreCore& core) { return ::getAllSeriess(core); });
}

std::unique_ptr<Watch<std::vector<Task>>> AppDatabase::watchTasksForList(QString listId)
{
    // A write to one item reads that item again, not the whole list.
    auto reader = std::make_shared<ListTasksReader>(listId);
    // The reader is shared by the lambda's copies, so its state lasts between runs for as long as
    // the watch keeps the query.
    return std::make_unique<Watch<std::vector<Task>>>(
        *this, QStringList{tasksTable().name()},
        typename Watch<std::vector<Task>>::SharedQuery([reader](StoreCore& core) { return reader->read(core); }));
}

std::unique_ptr<Watch<std::optional<TaskList>>> AppDatabase::watchTaskListById(QString id)
{
    // The id is captured by value, so the query stays valid after this call returns.
    return std::make_unique<Watch<std::optional<TaskList>>>(
        *this, QStringList{taskListsTable().name()}, [id](StoreCore& core) { return ::getTaskListById(core, id); });
}

std::unique_ptr<Watch<CompletedTasksByDay>> AppDatabase::watchCompletedTasksGroupedByDate(QString listId)
{
    // Grouping by day runs inside each re-run, so the watch delivers grouped results. Only the
    // tasks table is named, so a change to a list alone does not re-run it.
    return std::make_unique<Watch<CompletedTasksByDay>>(
        *this, QStringList{tasksTable().name()},
        [listId](StoreCore& core) { return groupCompletedTasksByDate(::getCompletedTasksForList(core, listId)); });
}

QCoro::Task<QString> AppDatabase::insertTaskList(TaskListsCompanion changes)
{
    co_return ::insertTaskList(core(), changes);
}

QCoro::Task<QString> AppDatabase::insertTask(TasksCompanion changes)
{
    co_return ::insertTask(core(), changes);
}

QCoro::Task<QString> AppDatabase::insertSeries(RepeatSeriessCompanion changes)
{
    co_return ::insertSeries(core(), changes);
}

QCoro::Task<bool> AppDatabase::updateTaskList(TaskList row)
{
    co_return ::updateTaskList(core(), row);
}

QCoro::Task<bool> AppDatabase::updateTask(Task row)
{
    co_return ::updateTask(core(), row);
}

QCoro::Task<bool> AppDatabase::updateRepeatSeries(RepeatSeries row)
{
    co_return ::updateRepeatSeries(core(), row);
}

QCoro::Task<void> AppDatabase::upsertTask(Task task)
{
    ::upsertTask(core(), task);
    // The store call runs to its end before co_return, so an exception it throws reaches whoever
    // awaits the task.
    co_return;
}

QCoro::Task<void> AppDatabase::restoreTaskList(QString id)
{
    ::restoreTaskList(core(), id);
    co_return;
}

QCoro::Task<void> AppDatabase::completeMultiSelected(QSet<QString> ids)
{
    ::completeMultiSelected(core(), ids);
    co_return;
}

QCoro::Task<int> AppDatabase::deleteTask(QString id)
{
    co_return ::deleteTask(core(), id);
}

QCoro::Task<void> AppDatabase::deleteMultiSelected(QSet<QString> ids)
{
    ::deleteMultiSelected(core(), ids);
    co_return;
}

QCoro::Task<int> AppDatabase::deleteCompletedOlderThan(QDateTime cutoff)
{
    co_return ::deleteCompletedOlderThan(core(), cutoff);
}

QCoro::Task<bool> AppDatabase::deleteTaskList(QString id)
{
    co_return ::deleteTaskList(core(), id);
}

QCoro::Task<std::vector<TaskList>> AppDatabase::getDirtyTaskLists()
{
    co_return ::getDirtyTaskLists(core());
}

QCoro::Task<std::vector<Task>> AppDatabase::getDirtyTasks()
{
    co_return ::getDirtyTasks(core());
}

QCoro::Task<std::vector<RepeatSeries>> AppDatabase::getDirtySeries()
{
    co_return ::getDirtySeries(core());
}

QCoro::Task<SyncRowIds> AppDatabase::markPushed(std::vector<TaskList> lists, std::vector<RepeatSeries> series,
                                                std::vector<Task> tasks, PushConfirmation confirmation)
{
    co_return ::markPushed(core(), lists, series, tasks, confirmation);
}

QCoro::Task<QStringList> AppDatabase::applyRemoteRows(std::vector<TaskListsCompanion> lists,
                                                      std::vector<RepeatSeriessCompanion> series,
                                                      std::vector<TasksCompanion> tasks)
{
    co_return ::applyRemoteRows(core(), lists, series, tasks);
}

QCoro::Task<int> AppDatabase::reviveListsWithLiveTasks()
{
    co_return ::reviveListsWithLiveTasks(core());
}

QCoro::Task<int> AppDatabase::dropRowsMissingFromFullPull(SyncRowIds received, SyncTables held)
{
    co_return ::dropRowsMissingFromFullPull(core(), received, held);
}

QCoro::Task<PullApplied> AppDatabase::applyPull(std::shared_ptr<const PulledRows> pulled, bool fullPull)
{
    // The rows are shared and const, so one pulled set can be held by the caller while it is
    // applied here.
    co_return ::applyPull(core(), *pulled, fullPull);
}

QCoro::Task<qint64> AppDatabase::liveRowCount()
{
    co_return ::liveRowCount(core());
}

QCoro::Task<UnsentChanges> AppDatabase::countUnsentChanges()
{
    co_return ::countUnsentChanges(core());
}

QCoro::Task<void> AppDatabase::markAllLiveRowsUnsent()
{
    ::markAllLiveRowsUnsent(core());
    co_return;
}

QCoro::Task<void> AppDatabase::tombstoneAllData()
{
    ::tombstoneAllData(core());
    co_return;
}

QCoro::Task<void> AppDatabase::deleteAllData()
{
    ::deleteAllData(core());
    co_return;
}

int AppDatabase::getUrgencyLevel(const std::optional<QDateTime>& deadlineUtc, qint64 timeToComplete, bool isAllDay)
{
    // Static and needs no open store; the level comes from the seconds to start, worked out from
    // the deadline, duration and all-day flag.
    return urgencyLevelForSecsToStart(computeSecsToStart(deadlineUtc, timeToComplete, isAllDay));
}
