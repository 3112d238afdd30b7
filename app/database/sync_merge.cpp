#include "database/sync_merge.h"

#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/series_template.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kIdInSet = "id IN (SELECT value FROM json_each(?))";

template <class Row>
std::vector<Row> dirtyRows(StoreCore& core)
{
    return core.select<Row>("dirty = 1");
}

// "id = ? AND <every other column but dirty> IS ?": IS also matches NULL with NULL.
std::string unchangedCondition(const TableInfo& table)
{
    std::string condition = "id = ?";
    for (const ColumnInfo& column : table.columns()) {
        const std::string name = column.name;
        if (name == "id" || name == "dirty")
            continue;
        condition.append(" AND ").append(name).append(" IS ?");
    }
    return condition;
}

// Rows written again after they were read stay unsent; those still at the sent second (or earlier) move
// past it, or the pull of the version sent would tie with them and win.
template <class Row>
QSet<QString> markRowsPushed(StoreCore& core, const std::vector<Row>& rows)
{
    QSet<QString> cleared;
    if (rows.empty())
        return cleared;
    static const std::string condition = unchangedCondition(Row::table());
    typename Row::Companion clean;
    clean.dirty = false;
    for (const Row& row : rows) {
        SqlParams params{row.id};
        row.forEach([&](int index, const auto& value) {
            const std::string name = Row::table().columns()[index].name;
            if (name != "id" && name != "dirty")
                params.emplace_back(value);
        });
        if (core.update(clean, condition, params) > 0) {
            cleared.insert(row.id);
            continue;
        }
        const qint64 sent = SqlParam::toStoredSecs(row.modifiedAtUtc);
        typename Row::Companion later;
        later.modifiedAtUtc = QDateTime::fromSecsSinceEpoch(sent + 1, Qt::UTC);
        core.update(later, "id = ? AND dirty = 1 AND modified_at_utc <= ?", {row.id, sent});
    }
    return cleared;
}

qint64 secs(const Field<QDateTime>& field)
{
    return field.hasValue() ? SqlParam::toStoredSecs(field.value()) : 0;
}

template <class Changes>
Changes asClean(Changes changes)
{
    changes.dirty = false;
    return changes;
}

// List and task rows: the later modification time wins, a tie goes to the server.
template <class Changes>
void mergeRow(StoreCore& core, const Changes& received, QStringList& replaced)
{
    using Row = typename Changes::Row;
    const std::optional<Row> local = core.selectFirst<Row>("id = ?", {received.id.value()});
    if (local) {
        if (SqlParam::toStoredSecs(local->modifiedAtUtc) > secs(received.modifiedAtUtc))
            return;
        if (local->dirty)
            replaced.append(local->title);
    }
    core.insert(asClean(received), StoreCore::InsertMode::InsertOrUpdate);
}

std::set<qint64> daysOrNone(const QString& text)
{
    try {
        return decodeExceptions(text);
    } catch (const ExceptionDaysError&) {
        return {};
    }
}

QString seriesName(const RepeatSeries& series)
{
    if (series.templateJson.isEmpty())
        return QStringLiteral("a repeat");
    try {
        return SeriesTemplate::decode(series.templateJson).title;
    } catch (const SeriesTemplateError&) {
        return QStringLiteral("a repeat");
    }
}

void mergeSeries(StoreCore& core, const RepeatSeriessCompanion& received, QStringList& replaced)
{
    const std::optional<RepeatSeries> local = core.selectFirst<RepeatSeries>("id = ?", {received.id.value()});
    if (!local) {
        core.insert(asClean(received), StoreCore::InsertMode::InsertOrUpdate);
        return;
    }
    const std::set<qint64> localDays = daysOrNone(local->repeatExceptionsJson);
    const std::set<qint64> receivedDays =
        daysOrNone(received.repeatExceptionsJson.hasValue() ? received.repeatExceptionsJson.value() : QString());
    std::set<qint64> united = localDays;
    united.insert(receivedDays.begin(), receivedDays.end());

    if (SqlParam::toStoredSecs(local->modifiedAtUtc) <= secs(received.modifiedAtUtc)) {
        RepeatSeriessCompanion written = received;
        written.repeatExceptionsJson = encodeExceptions(united);
        written.dirty = united.size() > receivedDays.size();
        core.insert(written, StoreCore::InsertMode::InsertOrUpdate);
        if (local->dirty)
            replaced.append(seriesName(*local));
        return;
    }
    if (united.size() > localDays.size()) {
        RepeatSeriessCompanion changes;
        changes.repeatExceptionsJson = encodeExceptions(united);
        changes.dirty = true;
        core.update(changes, "id = ?", {local->id});
    }
}

QString idArray(const QStringList& ids)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString& id : ids)
        array.push_back(id.toStdString());
    return QString::fromStdString(array.dump());
}

template <class Row>
int deleteAbsentRows(StoreCore& core, const QSet<QString>& received, const QSet<QString>& pushedThisRun)
{
    QStringList clean = sync_merge_detail::cleanIds(core, Row::table());
    QStringList notKept;
    clean.removeIf([&](const QString& id) {
        if (!pushedThisRun.contains(id))
            return false;
        if (!received.contains(id))
            notKept.append(id);
        return true;
    });
    if (!notKept.isEmpty()) {
        typename Row::Companion unsent;
        unsent.dirty = true;
        core.update(unsent, kIdInSet, {idArray(notKept)});
    }
    return sync_merge_detail::deleteAbsent(
        clean, received, [&](const QStringList& chunk) { return core.deleteWhere<Row>(kIdInSet, {idArray(chunk)}); });
}

} // namespace

std::vector<TaskList> getDirtyTaskLists(StoreCore& core)
{
    return dirtyRows<TaskList>(core);
}

std::vector<Task> getDirtyTasks(StoreCore& core)
{
    return dirtyRows<Task>(core);
}

std::vector<RepeatSeries> getDirtySeries(StoreCore& core)
{
    return dirtyRows<RepeatSeries>(core);
}

SyncRowIds markPushed(StoreCore& core, const std::vector<TaskList>& lists, const std::vector<RepeatSeries>& series,
                      const std::vector<Task>& tasks)
{
    return core.transaction([&] {
        SyncRowIds cleared;
        cleared.lists = markRowsPushed(core, lists);
        cleared.tasks = markRowsPushed(core, tasks);
        cleared.series = markRowsPushed(core, series);
        return cleared;
    });
}

QStringList applyRemoteRows(StoreCore& core, const std::vector<TaskListsCompanion>& lists,
                            const std::vector<RepeatSeriessCompanion>& series, const std::vector<TasksCompanion>& tasks)
{
    return core.transaction([&] {
        QStringList replaced;
        for (const TaskListsCompanion& list : lists)
            mergeRow(core, list, replaced);
        for (const RepeatSeriessCompanion& one : series)
            mergeSeries(core, one, replaced);
        for (const TasksCompanion& task : tasks)
            mergeRow(core, task, replaced);
        return replaced;
    });
}

int reviveListsWithLiveTasks(StoreCore& core)
{
    return core.transaction([&] {
        QSet<QString> tombstoned;
        core.query("SELECT id FROM task_lists WHERE deleted = 1", {},
                   [&](const Statement& row) { tombstoned.insert(row.text(0)); });
        if (tombstoned.isEmpty())
            return 0;
        QStringList toRestore;
        for (const Task& task : getAllTasks(core)) {
            if (tombstoned.contains(task.listId) && !toRestore.contains(task.listId))
                toRestore.append(task.listId);
        }
        for (const QString& id : toRestore)
            restoreTaskList(core, id);
        return int(toRestore.size());
    });
}

int dropRowsMissingFromFullPull(StoreCore& core, const SyncRowIds& received, const SyncRowIds& pushedThisRun)
{
    return core.transaction([&] {
        int removed = deleteAbsentRows<Task>(core, received.tasks, pushedThisRun.tasks);
        removed += deleteAbsentRows<TaskList>(core, received.lists, pushedThisRun.lists);
        removed += deleteAbsentRows<RepeatSeries>(core, received.series, pushedThisRun.series);
        return removed;
    });
}

QStringList sync_merge_detail::cleanIds(StoreCore& core, const TableInfo& table)
{
    QStringList ids;
    core.query(std::string("SELECT id FROM ") + table.sqlName() + " WHERE dirty = 0", {},
               [&](const Statement& row) { ids.append(row.text(0)); });
    return ids;
}

int sync_merge_detail::deleteAbsent(const QStringList& cleanIds, const QSet<QString>& received,
                                    const std::function<int(const QStringList& chunk)>& deleteChunk)
{
    QStringList absent;
    for (const QString& id : cleanIds) {
        if (!received.contains(id))
            absent.append(id);
    }
    int removed = 0;
    for (qsizetype start = 0; start < absent.size(); start += kDeleteChunk)
        removed += deleteChunk(absent.mid(start, kDeleteChunk));
    return removed;
}
