/*
 * Builds a backup's JSON body in two ways. databaseAsJSONFromDb reads all live rows into a
 * DatabaseJson inside one transaction, for toJson. writeDatabaseJson streams the same document
 * straight from SQLite statements into a PieceBuffer, without building rows. RowWriter turns the
 * current statement row into the row's JSON by column kind, using key prefixes built once.
 * writeLiveRows drives a SELECT of live rows through a filter, and appendJsonString escapes text
 * as the JSON library's compact dump does. Both ways leave out tasks whose list is not live.
 */
#include "database/backup_body.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/work_progress.h"
#include "engine/utf8_text.h"

#include <QSet>

#include <sqlite3.h>

#include <charconv>
#include <string>
#include <unordered_set>

namespace {

using Json = nlohmann::ordered_json;

template <class Row>
Json rowsJson(const std::vector<Row>& rows)
{
    Json array = Json::array();
    for (const Row& row : rows)
        array.push_back(row.toJson());
    return array;
}

// Seconds whose milliseconds are exact and whose date is valid; any other value is read as the row does.
constexpr qint64 kPlainSecs = 100'000'000'000;

void appendNumber(QByteArray& out, qint64 value)
{
    char buffer[24];
    // 24 bytes hold any qint64: the longest, its minimum, is 20 characters, so to_chars cannot run
    // out of room.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

// Writes the rows of one table, a column at a time from the statement, as their row JSON.
class RowWriter {
public:
    RowWriter(sqlite3_stmt* statement, const TableInfo& table)
        : m_statement(statement)
        , m_table(table)
    {
        // Key prefixes are built once per table: for columns id and title they are `{"id":` and
        // `,"title":`.
        for (const ColumnInfo& column : table.columns())
            m_keys.push_back((m_keys.empty() ? "{\"" : ",\"") + QByteArray(column.field) + "\":");
    }

    void write(QByteArray& out)
    {
        const std::vector<ColumnInfo>& columns = m_table.columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out.append(m_keys[i]);
            writeValue(out, int(i), columns[i]);
        }
        out.append('}');
    }

private:
    void writeValue(QByteArray& out, int c, const ColumnInfo& column)
    {
        if (sqlite3_column_type(m_statement, c) == SQLITE_NULL) {
            if (!column.nullable)
                Statement(m_statement).int64(c); // fails on NULL as a row read does
            out.append("null");
            return;
        }
        switch (column.kind) {
        case ColumnKind::Text: {
            const QByteArrayView text = Statement(m_statement).bytes(c);
            if (text.isValidUtf8()) {
                appendJsonString(out, text);
            } else {
                // Replaced as the row's text would be.
                appendJsonString(out, engine::utf8Text(text).toUtf8());
            }
            return;
        }
        case ColumnKind::Bool:
            out.append(sqlite3_column_int64(m_statement, c) != 0 ? "true" : "false");
            return;
        case ColumnKind::Int:
            appendNumber(out, sqlite3_column_int64(m_statement, c));
            return;
        case ColumnKind::DateTime: {
            const qint64 secs = sqlite3_column_int64(m_statement, c);
            // Within ±1e11 seconds the milliseconds are just secs*1000 with no overflow:
            // 1700000000 gives 1700000000000. Other values go through QDateTime, and one it cannot
            // represent is written as null.
            if (secs > -kPlainSecs && secs < kPlainSecs) {
                appendNumber(out, secs * 1000);
                return;
            }
            const QDateTime instant = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
            if (instant.isValid())
                appendNumber(out, instant.toMSecsSinceEpoch());
            else
                out.append("null");
            return;
        }
        }
    }

    sqlite3_stmt* m_statement;
    const TableInfo& m_table;
    std::vector<QByteArray> m_keys;
};

std::string selectLive(const TableInfo& table)
{
    // rowid follows all the columns, so its index equals columns().size(), which writeDatabaseJson
    // relies on.
    return "SELECT " + table.columnList() + ", rowid FROM " + table.sqlName() + " WHERE deleted = 0";
}

int columnOf(const TableInfo& table, const char* field)
{
    const std::vector<ColumnInfo>& columns = table.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (std::string_view(columns[i].field) == field)
            return int(i);
    }
    // -1 when the table has no such field.
    return -1;
}

// The live rows of the table as the elements of a JSON array, each one `keep` takes (it sees the row
// before it is written).
template <class Keep>
void writeLiveRows(StoreCore& core, const TableInfo& table, PieceBuffer& buffer, Keep&& keep)
{
    StoreCore::Lease lease = core.prepare(selectLive(table));
    RowWriter writer(lease.handle(), table);
    bool first = true;
    while (lease.step()) {
        if (!keep(lease.handle()))
            continue;
        // Commas go only between kept rows, so a skipped row leaves no gap in the array.
        if (!first)
            buffer.text().append(',');
        first = false;
        writer.write(buffer.text());
        // Offered after each row, so the text held at once stays near the buffer's piece size.
        buffer.maybeFlush();
    }
}

} // namespace

Json DatabaseJson::toJson() const
{
    Json json = Json::object();
    json["taskLists"] = rowsJson(taskLists);
    json["tasks"] = rowsJson(tasks);
    json["seriess"] = rowsJson(seriess);
    return json;
}

DatabaseJson databaseAsJSONFromDb(AppDatabase& database)
{
    StoreCore& core = database.core();
    DatabaseJson body;
    // One transaction, so the tasks are read from the same snapshot as the lists.
    core.transaction([&] {
        body.taskLists = getAllTaskLists(core);
        body.tasks = getAllTasks(core);
        body.seriess = getAllSeriess(core);
    });
    QSet<QString> listIds;
    listIds.reserve(qsizetype(body.taskLists.size()));
    for (const TaskList& list : body.taskLists)
        listIds.insert(list.id);
    // Drops tasks whose list is not among the live lists read, e.g. items of a tombstoned list.
    std::erase_if(body.tasks, [&](const Task& task) { return !listIds.contains(task.listId); });
    return body;
}

void appendJsonString(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    const char* const data = utf8.data();
    const qsizetype size = utf8.size();
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        // Every byte of 0x20 or above except quote and backslash, multibyte UTF-8 included, is
        // copied in runs from plainFrom rather than byte by byte.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(data + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            out.append(escaped, 6);
        }
        }
    }
    // Copies the run after the last escaped byte.
    out.append(data + plainFrom, size - plainFrom);
    out.append('"');
}

void writeDatabaseJson(StoreCore& core, const ByteSink& out, WorkProgress* progress)
{
    PieceBuffer buffer(out);
    QByteArray& text = buffer.text();

    // The live lists; their ids decide which items are written. An id whose bytes are not UTF-8 is
    // compared as the rows' texts would be.
    std::unordered_set<std::string> listIdBytes;
    QSet<QString> listIds;
    bool anyIdRepaired = false;
    const TableInfo& lists = taskListsTable();
    const int listIdColumn = columnOf(lists, "id");
    text.append("{\"taskLists\":[");
    writeLiveRows(core, lists, buffer, [&](sqlite3_stmt* row) {
        const QByteArrayView id = Statement(row).bytes(listIdColumn);
        // A null view maps to the empty string, so the constructor never gets a null pointer.
        listIdBytes.emplace(id.isNull() ? "" : id.data(), std::size_t(id.size()));
        listIds.insert(engine::utf8Text(id));
        anyIdRepaired |= !id.isValidUtf8();
        return true;
    });

    const TableInfo& tasks = tasksTable();
    const int taskListColumn = columnOf(tasks, "listId");
    // The rowid that selectLive appends after the columns.
    const int taskRowid = int(tasks.columns().size());
    if (progress)
        progress->setTotal(core.queryInt("SELECT max(rowid) FROM tasks").value_or(0));
    text.append("],\"tasks\":[");
    ProgressSteps steps(progress);
    std::string listId;
    writeLiveRows(core, tasks, buffer, [&](sqlite3_stmt* row) {
        // Reported before the filter, so left-out items still move the progress.
        steps.rowAt(sqlite3_column_int64(row, taskRowid));
        const QByteArrayView id = Statement(row).bytes(taskListColumn);
        listId.assign(id.isNull() ? "" : id.data(), std::size_t(id.size()));
        // An exact byte match is the common case and skips any text conversion.
        if (listIdBytes.contains(listId))
            return true;
        // An item of a deleted list is left out.
        const QByteArrayView bytes(listId.data(), qsizetype(listId.size()));
        // Text is compared only when some list id or this id was not valid UTF-8. Otherwise
        // different bytes mean different texts, and the item is left out.
        const bool compareAsText = anyIdRepaired || !bytes.isValidUtf8();
        return compareAsText && listIds.contains(engine::utf8Text(bytes));
    });

    const TableInfo& series = repeatSeriessTable();
    text.append("],\"seriess\":[");
    writeLiveRows(core, series, buffer, [](sqlite3_stmt*) { return true; });
    text.append("]}");
    // Writes the rest of the text still held in the buffer.
    buffer.flush();
}
