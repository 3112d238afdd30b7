/*
 * Carries a row's state between the store and the server: it reads the rows waiting to be sent,
 * clears their `dirty` flag once the server answers, merges the rows a pull brings, and removes
 * the rows a full pull no longer lists. Two kinds of state are shared: the `dirty` column of each
 * table, and the `sync_unconfirmed_rows` table, which holds the rows a whole-reply push cleared.
 * markPushed writes those notes. applyPull merges first, then revives lists, then settles the
 * notes against the pulled times, and last drops the absent clean rows. The note table must exist
 * (createSyncBookkeeping) before any statement here reads or writes it.
 */
#include "database/sync_merge.h"

#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/series_template.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace {

// Takes one parameter, a JSON array text built by idArray. json_each turns that array into rows,
// so a whole chunk of ids needs one statement with one bound value rather than one placeholder per
// id.
constexpr const char* kIdInSet = "id IN (SELECT value FROM json_each(?))";

template <class Row>
std::vector<Row> dirtyRows(StoreCore& core)
{
    // Selects the rows that hold local changes not yet sent.
    return core.select<Row>("dirty = 1");
}

constexpr const char* kUnconfirmed = "sync_unconfirmed_rows";

// "id = ? AND <every other column but dirty> IS ?": IS also matches NULL with NULL.
std::string unchangedCondition(const TableInfo& table)
{
    // For columns id, title, dirty, modified_at_utc this gives "id = ? AND title IS ? AND
    // modified_at_utc IS ?".
    std::string condition = "id = ?";
    for (const ColumnInfo& column : table.columns()) {
        const std::string name = column.name;
        if (name == "id" || name == "dirty")
            continue;
        // markRowsPushed binds its values in this same column order and skips the same two
        // columns. If the two lists fell out of step, a value would be compared with the wrong
        // column.
        condition.append(" AND ").append(name).append(" IS ?");
    }
    return condition;
}

// Rows written again after they were read stay unsent; those still at the sent second (or earlier) move
// past it, or the pull of the version sent would tie with them and win. The rows cleared are noted as
// unconfirmed, or their note dropped, as the server answered.
template <class Row>
QSet<QString> markRowsPushed(StoreCore& core, const std::vector<Row>& rows, PushConfirmation confirmation)
{
    QSet<QString> cleared;
    if (rows.empty())
        return cleared;
    // These statements are static, so each Row type builds its own set once, on its first call.
    const TableInfo& table = Row::table();
    // A raw statement, announced to nobody: the flag shows nowhere, and a table update would ask for another
    // run, which would send again whatever the server never keeps.
    static const std::string clear =
        std::string("UPDATE ") + table.sqlName() + " SET dirty = 0 WHERE " + unchangedCondition(table);
    static const std::string note =
        std::string("INSERT OR IGNORE INTO ") + kUnconfirmed + " (table_name, row_id) VALUES (?, ?)";
    static const std::string forget =
        std::string("DELETE FROM ") + kUnconfirmed + " WHERE table_name = ? AND row_id = ?";
    const QString tableName = QString::fromLatin1(table.sqlName());
    for (const Row& row : rows) {
        // The first value binds "id = ?". Each later value binds the next "IS ?", in column index
        // order, skipping id and dirty exactly as unchangedCondition does.
        SqlParams params{row.id};
        row.forEach([&](int index, const auto& value) {
            const std::string name = table.columns()[std::size_t(index)].name;
            if (name != "id" && name != "dirty")
                params.emplace_back(value);
        });
        // One changed row means the stored row still matches the sent one in every column, so
        // nothing was written to it since it was read.
        if (core.execute(clear, params) > 0) {
            cleared.insert(row.id);
            // Under Whole, INSERT OR IGNORE keeps a single note for a row already noted. Under
            // PerRow, an older note is deleted, because the server has now named the row.
            core.execute(confirmation == PushConfirmation::Whole ? note : forget, {tableName, row.id});
            continue;
        }
        // Example: the row was sent with time 1000 and edited again within that same second. Its
        // time becomes 1001, so mergeRow keeps it when the server's version at 1000 comes back. A
        // row re-edited at 1005 does not match `<= 1000` and keeps its time.
        const qint64 sent = SqlParam::toStoredSecs(row.modifiedAtUtc);
        // Only modifiedAtUtc is set on this companion.
        typename Row::Companion later;
        later.modifiedAtUtc = QDateTime::fromSecsSinceEpoch(sent + 1, Qt::UTC);
        core.update(later, "id = ? AND dirty = 1 AND modified_at_utc <= ?", {row.id, sent});
    }
    return cleared;
}

qint64 secs(const Field<QDateTime>& field)
{
    // A received row without a time counts as second 0, so any local row with a later time keeps
    // its place.
    return field.hasValue() ? SqlParam::toStoredSecs(field.value()) : 0;
}

template <class Changes>
Changes asClean(Changes changes)
{
    // A row taken from the server matches the server, so it is stored as sent.
    changes.dirty = false;
    return changes;
}

// List and task rows: the later modification time wins, a tie goes to the server.
template <class Changes>
void mergeRow(StoreCore& core, const Changes& received, QStringList& replaced)
{
    using Row = typename Changes::Row;
    // A row with no local match is inserted as received.
    const std::optional<Row> local = core.selectFirst<Row>("id = ?", {received.id.value()});
    if (local) {
        // Only a strictly later local time keeps the local row. With local 1000 and received 1000,
        // the server's row replaces it.
        if (SqlParam::toStoredSecs(local->modifiedAtUtc) > secs(received.modifiedAtUtc))
            return;
        // The title is reported only when the row being replaced held unsent changes.
        if (local->dirty)
            replaced.append(local->title);
    }
    core.insert(asClean(received), StoreCore::InsertMode::InsertOrUpdate);
}

std::set<qint64> daysOrNone(const QString& text)
{
    // Text that does not decode gives no days, so it adds nothing to the union and does not stop
    // the merge.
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
    // A series not held locally is stored as received, with no days to unite.
    if (!local) {
        core.insert(asClean(received), StoreCore::InsertMode::InsertOrUpdate);
        return;
    }
    const std::set<qint64> localDays = daysOrNone(local->repeatExceptionsJson);
    const std::set<qint64> receivedDays =
        daysOrNone(received.repeatExceptionsJson.hasValue() ? received.repeatExceptionsJson.value() : QString());
    std::set<qint64> united = localDays;
    united.insert(receivedDays.begin(), receivedDays.end());

    // The server wins ties here as well, but the stored row keeps the union of both sides' days.
    // With local {1,2} and received {2,3}, the union is {1,2,3}. That is larger than the received
    // set, so the row stays dirty and day 1 goes back to the server.
    if (SqlParam::toStoredSecs(local->modifiedAtUtc) <= secs(received.modifiedAtUtc)) {
        RepeatSeriessCompanion written = received;
        written.repeatExceptionsJson = encodeExceptions(united);
        written.dirty = united.size() > receivedDays.size();
        core.insert(written, StoreCore::InsertMode::InsertOrUpdate);
        if (local->dirty)
            replaced.append(seriesName(*local));
        return;
    }
    // The local row is newer, so it stays. It takes only the days it lacked, and is written and
    // marked unsent only when the received days add something. With local {1,2} and received {3},
    // it becomes {1,2,3}. With received {2}, nothing is written.
    if (united.size() > localDays.size()) {
        RepeatSeriessCompanion changes;
        changes.repeatExceptionsJson = encodeExceptions(united);
        changes.dirty = true;
        core.update(changes, "id = ?", {local->id});
    }
}

// Every row merged, lists, then series, then tasks; the progress counts them a thousand at a time.
QStringList mergeAll(StoreCore& core, const std::vector<TaskListsCompanion>& lists,
                     const std::vector<RepeatSeriessCompanion>& series, const std::vector<TasksCompanion>& tasks,
                     WorkProgress* progress)
{
    // `merged` advances only when a progress object was given. With 2500 rows, progress advances
    // by 1000 twice, and then by the remaining 500 at the end.
    constexpr int kStep = 1000;
    int merged = 0;
    const auto advance = [&] {
        if (progress && ++merged % kStep == 0)
            progress->advance(kStep);
    };
    QStringList replaced;
    // The loop order also sets the order of the returned titles: lists, then series, then tasks.
    for (const TaskListsCompanion& list : lists) {
        mergeRow(core, list, replaced);
        advance();
    }
    for (const RepeatSeriessCompanion& one : series) {
        mergeSeries(core, one, replaced);
        advance();
    }
    for (const TasksCompanion& task : tasks) {
        mergeRow(core, task, replaced);
        advance();
    }
    if (progress)
        progress->advance(merged % kStep);
    return replaced;
}

// The modification time of each row received, by id.
template <class Changes>
QHash<QString, qint64> timesOf(const std::vector<Changes>& rows)
{
    QHash<QString, qint64> times;
    times.reserve(qsizetype(rows.size()));
    // If an id appears twice, the later row's time replaces the earlier one.
    for (const Changes& row : rows)
        times.insert(row.id.value(), secs(row.modifiedAtUtc));
    return times;
}

// The unconfirmed rows of one table that the pull did not show kept, marked unsent again; how many.
template <class Changes>
int settleTable(StoreCore& core, const std::vector<Changes>& received)
{
    const TableInfo& table = Changes::table();
    QStringList ids;
    // These are the rows of this table that a whole-reply push cleared without naming them.
    core.query(std::string("SELECT row_id FROM ") + kUnconfirmed + " WHERE table_name = ?",
               {QString::fromLatin1(table.sqlName())}, [&](const Statement& row) { ids.append(row.text(0)); });
    if (ids.isEmpty())
        return 0;
    const QHash<QString, qint64> listed = timesOf(received);
    const std::string timeOf = std::string("SELECT modified_at_utc FROM ") + table.sqlName() + " WHERE id = ?";
    const std::string unsent = std::string("UPDATE ") + table.sqlName() + " SET dirty = 1 WHERE id = ? AND dirty = 0";
    int marked = 0;
    for (const QString& id : ids) {
        const auto found = listed.constFind(id);
        // A row missing from the local table reads as time 0, so if it is listed it counts as
        // confirmed. Example: a row noted at 1000 and listed at 1000 or later is confirmed. A row
        // listed at 990 still has 1000 locally after the merge, so it is marked unsent again.
        if (found != listed.constEnd() && core.queryInt(timeOf, {id}).value_or(0) <= found.value())
            continue; // the server holds this version, or a later one that the merge took
        // `dirty = 0` ensures that a row already unsent again is neither written nor counted. A
        // row no longer in the table changes nothing.
        marked += core.execute(unsent, {id});
    }
    return marked;
}

QString idArray(const QStringList& ids)
{
    // Gives text such as ["a","b"] for the single parameter of kIdInSet.
    nlohmann::json array = nlohmann::json::array();
    for (const QString& id : ids)
        array.push_back(id.toStdString());
    return QString::fromStdString(array.dump());
}

template <class Changes>
QSet<QString> idsOf(const std::vector<Changes>& rows)
{
    QSet<QString> ids;
    ids.reserve(qsizetype(rows.size()));
    for (const Changes& row : rows)
        ids.insert(row.id.value());
    return ids;
}

template <class Row>
int deleteAbsentRows(StoreCore& core, const QSet<QString>& received)
{
    // Only clean, un-noted ids are candidates for deletion; they are deleted in chunks, each one
    // statement bound to one JSON array.
    return sync_merge_detail::deleteAbsent(
        sync_merge_detail::cleanIds(core, Row::table()), received,
        [&](const QStringList& chunk) { return core.deleteWhere<Row>(kIdInSet, {idArray(chunk)}); });
}

} // namespace

std::vector<TaskList> getDirtyTaskLists(StoreCore& core)
{
    // Returns full rows; markRowsPushed later compares every column of these rows with the store.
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
                      const std::vector<Task>& tasks, PushConfirmation confirmation)
{
    // The three tables share one transaction, so a failure leaves every flag and note as it was.
    return core.transaction([&] {
        SyncRowIds cleared;
        cleared.lists = markRowsPushed(core, lists, confirmation);
        cleared.tasks = markRowsPushed(core, tasks, confirmation);
        cleared.series = markRowsPushed(core, series, confirmation);
        return cleared;
    });
}

QStringList applyRemoteRows(StoreCore& core, const std::vector<TaskListsCompanion>& lists,
                            const std::vector<RepeatSeriessCompanion>& series, const std::vector<TasksCompanion>& tasks)
{
    // No progress object is passed, so this merge counts nothing.
    return core.transaction([&] { return mergeAll(core, lists, series, tasks, nullptr); });
}

int reviveListsWithLiveTasks(StoreCore& core)
{
    return core.transaction([&] {
        // Read by the store, not item by item: a pull can meet a store of a hundred thousand items.
        QStringList toRestore;
        // One statement finds every deleted list that still has a live task. DISTINCT gives each
        // such list once.
        core.query("SELECT DISTINCT list_id FROM tasks WHERE deleted = 0 AND list_id IN "
                   "(SELECT id FROM task_lists WHERE deleted = 1)",
                   {}, [&](const Statement& row) { toRestore.append(row.text(0)); });
        for (const QString& id : toRestore)
            restoreTaskList(core, id);
        // The count is the number of lists found, not the number of rows restoreTaskList changed.
        return int(toRestore.size());
    });
}

int settleUnconfirmed(StoreCore& core, const PulledRows& pulled)
{
    return core.transaction([&] {
        int marked = settleTable(core, pulled.lists);
        marked += settleTable(core, pulled.tasks);
        marked += settleTable(core, pulled.series);
        // Every note is dropped once all three tables are settled. A row not confirmed has already
        // been marked dirty again, so it is still sent.
        forgetUnconfirmedRows(core);
        return marked;
    });
}

int dropRowsMissingFromFullPull(StoreCore& core, const SyncRowIds& received, SyncTables held)
{
    return core.transaction([&] {
        // A table whose array the reply lacked removes nothing, so a missing array cannot empty
        // it.
        int removed = held.tasks ? deleteAbsentRows<Task>(core, received.tasks) : 0;
        removed += held.lists ? deleteAbsentRows<TaskList>(core, received.lists) : 0;
        removed += held.series ? deleteAbsentRows<RepeatSeries>(core, received.series) : 0;
        return removed;
    });
}

PullApplied applyPull(StoreCore& core, const PulledRows& pulled, bool fullPull, WorkProgress* progress)
{
    // The total is the number of rows received; mergeAll then counts rows against it.
    if (progress)
        progress->setTotal(qint64(pulled.size()));
    return core.transaction([&] {
        PullApplied applied;
        // The merge comes first, so settleUnconfirmed compares the times the store now holds with
        // the times received.
        applied.overwritten = mergeAll(core, pulled.lists, pulled.series, pulled.tasks, progress);
        reviveListsWithLiveTasks(core);
        // Settling runs before the drop: it marks the unconfirmed rows dirty, and cleanIds skips
        // dirty rows. A row the server did not keep therefore survives the drop even after its
        // note is gone.
        settleUnconfirmed(core, pulled);
        if (fullPull) {
            // Aggregate order follows SyncRowIds: lists, series, tasks.
            const SyncRowIds received{idsOf(pulled.lists), idsOf(pulled.series), idsOf(pulled.tasks)};
            applied.removed = dropRowsMissingFromFullPull(core, received, pulled.held);
        }
        return applied;
    });
}

void createSyncBookkeeping(StoreCore& core)
{
    // The primary key on (table_name, row_id) allows one note per row, which INSERT OR IGNORE in
    // markRowsPushed depends on. IF NOT EXISTS makes repeated calls harmless.
    core.execute(std::string("CREATE TABLE IF NOT EXISTS ") + kUnconfirmed
                 + " (table_name TEXT NOT NULL, row_id TEXT NOT NULL, PRIMARY KEY (table_name, row_id)) WITHOUT ROWID");
}

void forgetUnconfirmedRows(StoreCore& core)
{
    core.execute(std::string("DELETE FROM ") + kUnconfirmed);
}

std::vector<std::pair<QString, QString>> unconfirmedRows(StoreCore& core)
{
    std::vector<std::pair<QString, QString>> rows;
    // Rows are ordered by table name and then id, so the list is the same on each read.
    core.query(std::string("SELECT table_name, row_id FROM ") + kUnconfirmed + " ORDER BY table_name, row_id", {},
               [&](const Statement& row) { rows.emplace_back(row.text(0), row.text(1)); });
    return rows;
}

QStringList sync_merge_detail::cleanIds(StoreCore& core, const TableInfo& table)
{
    QStringList ids;
    // A row that is unsent, or cleared but not yet confirmed, is never a candidate for deletion.
    core.query(std::string("SELECT id FROM ") + table.sqlName() + " WHERE dirty = 0 AND id NOT IN (SELECT row_id FROM "
                   + kUnconfirmed + " WHERE table_name = ?)",
               {QString::fromLatin1(table.sqlName())}, [&](const Statement& row) { ids.append(row.text(0)); });
    return ids;
}

int sync_merge_detail::deleteAbsent(const QStringList& cleanIds, const QSet<QString>& received,
                                    const std::function<int(const QStringList& chunk)>& deleteChunk)
{
    // Every clean id the pull did not contain is kept. With no clean ids, nothing is deleted and
    // the result is 0.
    QStringList absent;
    for (const QString& id : cleanIds) {
        if (!received.contains(id))
            absent.append(id);
    }
    int removed = 0;
    // With 450 absent ids, deleteChunk is called with 200, 200 and then 50 ids.
    for (qsizetype start = 0; start < absent.size(); start += kDeleteChunk)
        removed += deleteChunk(absent.mid(start, kDeleteChunk));
    return removed;
}
