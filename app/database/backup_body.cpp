#include "database/backup_body.h"

#include "database/app_database.h"
#include "database/store_queries.h"

#include <QSet>
#include <QStringEncoder>

#include <charconv>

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

// Row JSON written straight from the rows, byte for byte what the rows' toJson() dumps compactly: a
// store of a hundred thousand items is not first built as a tree of JSON values.
void appendNumber(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

void appendValue(QByteArray& out, const QDateTime& value)
{
    if (value.isValid())
        appendNumber(out, value.toMSecsSinceEpoch());
    else
        out.append("null");
}
void appendValue(QByteArray& out, bool value)
{
    out.append(value ? "true" : "false");
}
void appendValue(QByteArray& out, qint64 value)
{
    appendNumber(out, value);
}
void appendValue(QByteArray& out, const QString& value)
{
    static const char hex[] = "0123456789abcdef";
    // One buffer for every text: no allocation per value.
    thread_local QByteArray utf8;
    if (utf8.size() < value.size() * 3)
        utf8.resize(value.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    const char* const data = utf8.constData();
    const qsizetype size = encoder.appendToBuffer(utf8.data(), value) - utf8.data();
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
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
    out.append(data + plainFrom, size - plainFrom);
    out.append('"');
}
void appendValue(QByteArray& out, const ItemKind& value)
{
    appendValue(out, value.text());
}
void appendValue(QByteArray& out, const ListKind& value)
{
    appendValue(out, value.text());
}
template <class T>
void appendValue(QByteArray& out, const std::optional<T>& value)
{
    if (value)
        appendValue(out, *value);
    else
        out.append("null");
}

// Each column's key as written: {"modifiedAtUtc": then ,"deleted": and so on.
template <class Row>
const std::vector<QByteArray>& keysOf()
{
    static const std::vector<QByteArray> keys = [] {
        std::vector<QByteArray> texts;
        for (const ColumnInfo& column : Row::table().columns())
            texts.push_back((texts.empty() ? "{\"" : ",\"") + QByteArray(column.field) + "\":");
        return texts;
    }();
    return keys;
}

template <class Row>
void appendRow(QByteArray& out, const Row& row)
{
    const std::vector<QByteArray>& keys = keysOf<Row>();
    row.forEach([&](int index, const auto& value) {
        out.append(keys[size_t(index)]);
        appendValue(out, value);
    });
    out.append('}');
}

template <class Row>
void appendRows(QByteArray& out, const char* key, const std::vector<Row>& rows)
{
    out.append(key);
    out.append('[');
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendRow(out, rows[i]);
    }
    out.append(']');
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

void DatabaseJson::appendTo(QByteArray& out) const
{
    // About what a row takes, so that the text is not copied as it grows.
    out.reserve(out.size() + qsizetype(taskLists.size() * 160 + tasks.size() * 480 + seriess.size() * 400));
    appendRows(out, "{\"taskLists\":", taskLists);
    appendRows(out, ",\"tasks\":", tasks);
    appendRows(out, ",\"seriess\":", seriess);
    out.append('}');
}

DatabaseJson databaseAsJSONFromDb(AppDatabase& database)
{
    StoreCore& core = database.core();
    DatabaseJson body;
    core.transaction([&] {
        body.taskLists = getAllTaskLists(core);
        body.tasks = getAllTasks(core);
        body.seriess = getAllSeriess(core);
    });
    QSet<QString> listIds;
    listIds.reserve(qsizetype(body.taskLists.size()));
    for (const TaskList& list : body.taskLists)
        listIds.insert(list.id);
    std::erase_if(body.tasks, [&](const Task& task) { return !listIds.contains(task.listId); });
    return body;
}
