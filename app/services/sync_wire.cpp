/*
 * Converts task lists, tasks and repeat series between the store's row types and the sync
 * protocol's JSON. The writers build each object by hand with fixed keys, instants as whole
 * seconds through secs and unset optionals as null. The readers go through rowFromWire, which maps
 * the wire keys to the row JSON and leaves checking to Row::fromJson, rethrowing its errors as
 * SyncWireError. dt and dtN read checked seconds from a member, and idSet reads the applied ids of
 * a push reply.
 */
#include "services/sync_wire.h"

#include "engine/utf8_text.h"
#include "services/http_exchange.h"

using json = nlohmann::ordered_json;

namespace {

QString q(const std::string& text)
{
    return engine::utf8Text(text);
}

std::string u(const QString& text)
{
    return text.toStdString();
}

[[noreturn]] void wrong(const char* key, const char* expected)
{
    throw SyncWireError(std::string("\"") + key + "\" is not " + expected);
}

// An absent key yields a shared static null that lives as long as the program, so callers test
// is_null() instead of checking whether the key exists.
const json& member(const json& object, const char* key)
{
    static const json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}

void requireObject(const json& value, const char* what)
{
    if (!value.is_object())
        throw SyncWireError(std::string("a ") + what + " row is not an object");
}

// A value that truncatedInteger cannot read fails as "key is not a number".
qint64 integer(const json& object, const char* key)
{
    const std::optional<qint64> n = truncatedInteger(member(object, key));
    if (!n)
        wrong(key, "a number");
    return *n;
}

// The key of a field on the wire: the row JSON's, but for one spelled with "Tod".
std::string wireKey(const ColumnInfo& column)
{
    const std::string field = column.field;
    return field == "deadlineTODMinutesLocal" ? std::string("deadlineTodMinutesLocal") : field;
}

// A server row read by the row JSON reader: wire keys mapped to fields, any number truncated to an
// integer, every key but the nullable ones and "templateJson" (absent or null is no template) required,
// "dirty" never read: a received row is stored as sent.
template <class Row>
typename Row::Companion rowFromWire(const json& value, const char* what)
{
    requireObject(value, what);
    json row = json::object();
    for (const ColumnInfo& column : Row::table().columns()) {
        const std::string field = column.field;
        if (field == "dirty")
            continue;
        const std::string key = wireKey(column);
        const json& item = member(value, key.c_str());
        // Checked before the presence test: member returns null for an absent key, so a missing
        // templateJson is accepted too and becomes "".
        if (field == "templateJson" && item.is_null()) {
            row[field] = "";
            continue;
        }
        // A key that is present with an explicit null goes through as null; only a key that is
        // missing entirely is checked against nullable.
        if (!value.contains(key)) {
            if (!column.nullable)
                throw SyncWireError("\"" + key + "\" is missing");
            continue;
        }
        // Only floats in integer or date-time columns are converted (5.0 becomes 5); a float in
        // any other column goes through as it is.
        if (item.is_number_float() && (column.kind == ColumnKind::Int || column.kind == ColumnKind::DateTime)) {
            const std::optional<qint64> n = truncatedInteger(item);
            if (!n)
                wrong(key.c_str(), "a number");
            row[field] = *n;
        } else {
            row[field] = item;
        }
    }
    // Filled in because the loop skipped it, so fromJson gets every column.
    row["dirty"] = false;
    try {
        return Row::fromJson(row, JsonTime::Seconds).toCompanion();
    } catch (const RowJsonError& e) {
        throw SyncWireError(e.what());
    }
}

// Unset optional strings travel as JSON null rather than as "".
json strOrNull(const std::optional<QString>& text)
{
    return text ? json(u(*text)) : json(nullptr);
}

} // namespace

namespace sync_wire {

qint64 secs(const QDateTime& instant)
{
    // Integer division truncates toward zero, so an instant before 1970 with a fraction moves
    // later: -1500 ms gives -1 s.
    return instant.toMSecsSinceEpoch() / 1000;
}

json secsN(const std::optional<QDateTime>& instant)
{
    return instant ? json(secs(*instant)) : json(nullptr);
}

QDateTime dt(const json& object, const char* key)
{
    const qint64 seconds = integer(object, key);
    // Beyond this a date-time in milliseconds would not fit in 64 bits.
    constexpr qint64 kLimit = qint64(9) * 1000 * 1000 * 1000 * 1000 * 1000;
    // With the limit at 9000000000000000 seconds, that value passes and one more is rejected.
    if (seconds > kLimit || seconds < -kLimit)
        wrong(key, "a time");
    // Always read as UTC, whatever the local zone.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::optional<QDateTime> dtN(const json& object, const char* key)
{
    // Absent and null both give no instant; any other value must pass dt.
    if (member(object, key).is_null())
        return std::nullopt;
    return dt(object, key);
}

json listToJson(const TaskList& row)
{
    // ordered_json keeps the keys in the order written, and the type goes out as its text form.
    return json{{"id", u(row.id)},
                {"title", u(row.title)},
                {"type", u(row.type.text())},
                {"modifiedAtUtc", secs(row.modifiedAtUtc)},
                {"deleted", row.deleted}};
}

json taskToJson(const Task& row)
{
    // seriesId, deadlineUtc, dateTimeCompleted and alertOffsets are sent as null when unset.
    return json{{"id", u(row.id)},
                {"seriesId", strOrNull(row.seriesId)},
                {"title", u(row.title)},
                {"importance", row.importance},
                {"titleBold", row.titleBold},
                {"listId", u(row.listId)},
                {"type", u(row.type.text())},
                {"timeToComplete", row.timeToComplete},
                {"note", u(row.note)},
                {"deadlineUtc", secsN(row.deadlineUtc)},
                {"isAllDay", row.isAllDay},
                {"dateTimeCompleted", secsN(row.dateTimeCompleted)},
                {"sortOrder", row.sortOrder},
                {"alertOffsets", strOrNull(row.alertOffsets)},
                {"modifiedAtUtc", secs(row.modifiedAtUtc)},
                {"deleted", row.deleted}};
}

json seriesToJson(const RepeatSeries& row)
{
    return json{{"id", u(row.id)},
                {"repeatRule", u(row.repeatRule)},
                {"timeZone", u(row.timeZone)},
                {"deadlineTodMinutesLocal", row.deadlineTODMinutesLocal},
                {"repeatExceptionsJson", u(row.repeatExceptionsJson)},
                {"templateJson", u(row.templateJson)},
                {"modifiedAtUtc", secs(row.modifiedAtUtc)},
                {"deleted", row.deleted}};
}

TaskListsCompanion listFromJson(const json& value)
{
    return rowFromWire<TaskList>(value, "list");
}

TasksCompanion taskFromJson(const json& value)
{
    return rowFromWire<Task>(value, "task");
}

RepeatSeriessCompanion seriesFromJson(const json& value)
{
    return rowFromWire<RepeatSeries>(value, "series");
}

QSet<QString> idSet(const json& value, const char* what)
{
    QSet<QString> ids;
    // member gives null for an absent key, so absent and null both yield an empty set.
    if (value.is_null())
        return ids;
    if (!value.is_array())
        wrong(what, "an array");
    for (const json& id : value) {
        // A single non-string entry, as in ["a", 3], rejects the whole array.
        if (!id.is_string())
            wrong(what, "an array of ids");
        // Duplicate ids collapse into one entry.
        ids.insert(q(id.get<std::string>()));
    }
    return ids;
}

} // namespace sync_wire
