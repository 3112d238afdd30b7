/*
 * Reads and writes of the three row tables on the synchronous core. Every read filters on deleted
 * = 0 except the diagnostic series dump, and every removal is a tombstone update: the deleted flag
 * set and the row stamped, not a DELETE. The one exception is deleteAllData, which erases rows
 * outright. Writes go through the core's typed insert and update, so they are validated and
 * reported through tablesChanged. Operations that touch several rows or tables run inside
 * core.transaction, so an exception part way through rolls back all of them.
 */
#include "database/store_queries.h"

#include "database/sync_merge.h"
#include "domain/clock.h"
#include "domain/local_time.h"
#include "domain/series_template.h"

#include <QHash>

#include <algorithm>

namespace {

// Binds a whole id set as one JSON array parameter: one cached statement for any number of ids.
constexpr const char* kIdInSet = "id IN (SELECT value FROM json_each(?))";

// Set order is arbitrary, which does not matter for IN. An empty set would give "[]" and match
// nothing, but the callers return before that.
QString idSetJson(const QSet<QString>& ids)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString& id : ids)
        array.push_back(id.toStdString());
    return QString::fromStdString(array.dump());
}

// The caller passes one `now` for the whole operation, so every row it changes carries the same
// modification time.
template <class Changes>
Changes stamp(Changes changes, const QDateTime& now)
{
    changes.modifiedAtUtc = now;
    changes.dirty = true;
    return changes;
}

// Only deleted, modifiedAtUtc and dirty are present, so the update writes just those three columns
// and leaves the rest of each row alone.
template <class Changes>
Changes tombstone(const QDateTime& now)
{
    Changes changes;
    changes.deleted = true;
    return stamp(std::move(changes), now);
}

template <class Row>
bool replaceRow(StoreCore& core, const Row& row)
{
    // Every column is present, so the update's validation is the insert's.
    auto changes = stamp(row.toCompanion(), Clock::nowUtc());
    // The id is cleared so that it is absent from the update's column mask; it travels as the
    // condition's parameter instead.
    changes.id = {};
    return core.update(changes, "id = ?", {row.id}) > 0;
}

// The day comes from the local date of the UTC time. Month and day are zero-padded, so month 3 and
// day 7 become "03" and "07" and the keys sort as text.
QString dayKey(const std::optional<QDateTime>& completed)
{
    if (!completed)
        return QStringLiteral("Unknown date");
    const QDate date = localDateOf(*completed);
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

std::vector<TaskList> getAllTaskLists(StoreCore& core)
{
    return core.select<TaskList>("deleted = 0");
}

std::vector<Task> getAllTasks(StoreCore& core)
{
    return core.select<Task>("deleted = 0");
}

std::vector<RepeatSeries> getAllSeriess(StoreCore& core)
{
    return core.select<RepeatSeries>("deleted = 0");
}

// "1 = 1" is there because selectRows puts WHERE before any non-empty condition; a bare ORDER BY
// would produce "WHERE ORDER BY".
std::vector<RepeatSeries> getAllSeriesRowsIncludingDeleted(StoreCore& core)
{
    return core.select<RepeatSeries>("1 = 1 ORDER BY id");
}

std::optional<TaskList> getTaskListById(StoreCore& core, const QString& id)
{
    return core.selectFirst<TaskList>("id = ? AND deleted = 0", {id});
}

std::optional<Task> getTaskById(StoreCore& core, const QString& id)
{
    return core.selectFirst<Task>("id = ? AND deleted = 0", {id});
}

std::vector<Task> getTasksForList(StoreCore& core, const QString& listId)
{
    return core.select<Task>("list_id = ? AND deleted = 0", {listId});
}

std::vector<Task> getCompletedTasksForList(StoreCore& core, const QString& listId)
{
    return core.select<Task>("list_id = ? AND deleted = 0 AND date_time_completed IS NOT NULL", {listId});
}

// MAX over no rows is NULL, which queryInt returns as nullopt, so an empty list gives 0.
qint64 getMaxSortOrderForList(StoreCore& core, const QString& listId)
{
    return core.queryInt("SELECT MAX(sort_order) FROM tasks WHERE list_id = ? AND deleted = 0", {listId}).value_or(0);
}

qint64 countCompletedOlderThan(StoreCore& core, const QDateTime& cutoff)
{
    return core
        .queryInt("SELECT COUNT(*) FROM tasks WHERE date_time_completed IS NOT NULL AND deleted = 0 "
                  "AND date_time_completed < ?",
                  {cutoff})
        .value_or(0);
}

// Tasks without a completion time count as 0 seconds and sort last. The stable sort keeps the
// input order among equal times. Groups are created in the order their key is first met, so the
// newest day comes first.
CompletedTasksByDay groupCompletedTasksByDate(std::vector<Task> tasks)
{
    auto completedSecs = [](const Task& task) {
        return task.dateTimeCompleted ? task.dateTimeCompleted->toSecsSinceEpoch() : 0;
    };
    std::stable_sort(tasks.begin(), tasks.end(),
                     [&](const Task& a, const Task& b) { return completedSecs(a) > completedSecs(b); });
    CompletedTasksByDay groups;
    QHash<QString, std::size_t> groupOfKey;
    for (Task& task : tasks) {
        const QString key = dayKey(task.dateTimeCompleted);
        auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            found = groupOfKey.insert(key, groups.size());
            groups.emplace_back(key, std::vector<Task>());
        }
        groups[*found].second.push_back(std::move(task));
    }
    return groups;
}

QString insertTaskList(StoreCore& core, const TaskListsCompanion& changes)
{
    return core.insert(changes);
}

QString insertTask(StoreCore& core, const TasksCompanion& changes)
{
    return core.insert(changes);
}

QString insertSeries(StoreCore& core, const RepeatSeriessCompanion& changes)
{
    return core.insert(changes);
}

bool updateTaskList(StoreCore& core, const TaskList& row)
{
    return replaceRow(core, row);
}

bool updateTask(StoreCore& core, const Task& row)
{
    return replaceRow(core, row);
}

bool updateRepeatSeries(StoreCore& core, const RepeatSeries& row)
{
    return replaceRow(core, row);
}

void upsertTask(StoreCore& core, const Task& task)
{
    // Every column of the task is present, so on an existing id InsertOrUpdate overwrites the
    // whole row. The core still keeps the later of the two modification times.
    core.insert(stamp(task.toCompanion(), Clock::nowUtc()), StoreCore::InsertMode::InsertOrUpdate);
}

void restoreTaskList(StoreCore& core, const QString& id)
{
    TaskListsCompanion changes;
    changes.deleted = false;
    core.update(stamp(changes, Clock::nowUtc()), "id = ?", {id});
}

void completeMultiSelected(StoreCore& core, const QSet<QString>& ids)
{
    // Returns before building an empty JSON array and opening a transaction for nothing.
    if (ids.isEmpty())
        return;
    const QDateTime now = Clock::nowUtc();
    TasksCompanion changes;
    changes.dateTimeCompleted = now;
    const TasksCompanion stamped = stamp(changes, now);
    core.transaction([&] { core.update(stamped, kIdInSet, {idSetJson(ids)}); });
}

// This counts rows matched by id, including a row that was already a tombstone; that row is
// stamped again.
int deleteTask(StoreCore& core, const QString& id)
{
    return core.update(tombstone<TasksCompanion>(Clock::nowUtc()), "id = ?", {id});
}

void deleteMultiSelected(StoreCore& core, const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    const TasksCompanion changes = tombstone<TasksCompanion>(Clock::nowUtc());
    core.transaction([&] { core.update(changes, kIdInSet, {idSetJson(ids)}); });
}

int deleteCompletedOlderThan(StoreCore& core, const QDateTime& cutoff)
{
    return core.update(tombstone<TasksCompanion>(Clock::nowUtc()),
                       "date_time_completed IS NOT NULL AND deleted = 0 AND date_time_completed < ?", {cutoff});
}

bool deleteTaskList(StoreCore& core, const QString& id)
{
    const QDateTime now = Clock::nowUtc();
    // The result is whether the list row itself was tombstoned. A false result still commits the
    // tombstones written for its items and series.
    return core.transaction([&] {
        core.update(tombstone<TasksCompanion>(now), "list_id = ?", {id});
        const auto seriesTombstone = tombstone<RepeatSeriessCompanion>(now);
        // Only live series are read, so series that are already tombstones are not stamped again.
        for (const RepeatSeries& series : getAllSeriess(core)) {
            if (series.templateJson.isEmpty())
                continue;
            QString templateListId;
            try {
                templateListId = SeriesTemplate::decode(series.templateJson).listId;
            } catch (const SeriesTemplateError&) {
                // A template that does not decode must not block deleting the list.
                continue;
            }
            if (templateListId == id)
                core.update(seriesTombstone, "id = ?", {series.id});
        }
        return core.update(tombstone<TaskListsCompanion>(now), "id = ?", {id}) > 0;
    });
}

// One statement sums the three subqueries, so the count comes from a single read.
qint64 liveRowCount(StoreCore& core)
{
    return core
        .queryInt("SELECT (SELECT COUNT(*) FROM task_lists WHERE deleted = 0)"
                  " + (SELECT COUNT(*) FROM tasks WHERE deleted = 0)"
                  " + (SELECT COUNT(*) FROM repeat_seriess WHERE deleted = 0) AS n")
        .value_or(0);
}

UnsentChanges countUnsentChanges(StoreCore& core)
{
    UnsentChanges result;
    // The query yields exactly one row; the callback copies both sums out of it.
    core.query("SELECT"
               " (SELECT COUNT(*) FROM task_lists WHERE dirty = 1 AND deleted = 1)"
               " + (SELECT COUNT(*) FROM tasks WHERE dirty = 1 AND deleted = 1)"
               " + (SELECT COUNT(*) FROM repeat_seriess WHERE dirty = 1 AND deleted = 1) AS deleted,"
               " (SELECT COUNT(*) FROM task_lists WHERE dirty = 1 AND deleted = 0)"
               " + (SELECT COUNT(*) FROM tasks WHERE dirty = 1 AND deleted = 0)"
               " + (SELECT COUNT(*) FROM repeat_seriess WHERE dirty = 1 AND deleted = 0) AS other",
               {}, [&](const Statement& row) {
                   result.deleted = row.int64(0);
                   result.other = row.int64(1);
               });
    return result;
}

void markAllLiveRowsUnsent(StoreCore& core)
{
    // These raw statements do not touch modifiedAtUtc, so the rows' sync order is kept. They also
    // give no tablesChanged report.
    core.execute("UPDATE task_lists SET dirty = 1 WHERE deleted = 0");
    core.execute("UPDATE tasks SET dirty = 1 WHERE deleted = 0");
    core.execute("UPDATE repeat_seriess SET dirty = 1 WHERE deleted = 0");
    // Everything is to be sent again (to the next account): no row still waits for the last one's word.
    forgetUnconfirmedRows(core);
}

void tombstoneAllData(StoreCore& core)
{
    const QDateTime now = Clock::nowUtc();
    core.transaction([&] {
        // An empty condition matches every row, tombstones included, so all of them are stamped
        // with the same `now` and marked dirty.
        core.update(tombstone<TasksCompanion>(now), {});
        core.update(tombstone<TaskListsCompanion>(now), {});
        core.update(tombstone<RepeatSeriessCompanion>(now), {});
        forgetUnconfirmedRows(core);
    });
}

void deleteAllData(StoreCore& core)
{
    core.transaction([&] {
        // With an empty condition the row logs are marked all-changed, because SQLite does not
        // name the rows it empties. No tombstones remain, so nothing of these rows is left to
        // send.
        core.deleteWhere<Task>({});
        core.deleteWhere<TaskList>({});
        core.deleteWhere<RepeatSeries>({});
        forgetUnconfirmedRows(core);
    });
}
