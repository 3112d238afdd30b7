#include "services/sync/sync_wire.h"

#include "domain/iso_time.h"
#include "engine/utf8_text.h"
#include "services/net/http_exchange.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <type_traits>

using json = nlohmann::ordered_json;

namespace {

QString q(const std::string& text)
{
    return engine::utf8Text(text);
}

[[noreturn]] void wrong(const char* key, const char* expected)
{
    throw SyncWireError(std::string("\"") + key + "\" is not " + expected);
}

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
        if (field == "templateJson" && item.is_null()) {
            row[field] = "";
            continue;
        }
        if (!value.contains(key)) {
            if (!column.nullable)
                throw SyncWireError("\"" + key + "\" is missing");
            continue;
        }
        if (item.is_number_float() && (column.kind == ColumnKind::Int || column.kind == ColumnKind::DateTime)) {
            const std::optional<qint64> n = truncatedInteger(item);
            if (!n)
                wrong(key.c_str(), "a number");
            row[field] = *n;
        } else {
            row[field] = item;
        }
    }
    row["dirty"] = false;
    typename Row::Companion changes;
    try {
        changes = Row::fromJson(row, JsonTime::Seconds).toCompanion();
    } catch (const RowJsonError& e) {
        throw SyncWireError(e.what());
    }
    // An instant beyond four-digit years would be stored, shown and exported as no calendar can read it.
    changes.forEach([&](int index, const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, Field<QDateTime>>) {
            if (field.hasValue() && !withinFourDigitYears(field.value()))
                wrong(wireKey(Row::table().columns()[std::size_t(index)]).c_str(),
                      "an instant within the years 1 to 9999");
        }
    });
    return changes;
}

// A row as the wire carries it: the row JSON's values in seconds, under the wire keys, "id" first, the
// row's own columns in table order, then "modifiedAtUtc" and "deleted"; "dirty" is never sent.
template <class Row>
json rowToWire(const Row& row)
{
    static const std::set<std::string> kBookkeeping{"id", "modifiedAtUtc", "deleted", "dirty"};
    const json fields = row.toJson(JsonTime::Seconds);
    const auto& columns = Row::table().columns();
    json wire = json::object();
    const auto put = [&](const char* field) {
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const ColumnInfo& c) { return std::string_view(c.field) == field; });
        wire[wireKey(*column)] = fields.at(field);
    };
    put("id");
    for (const ColumnInfo& column : columns) {
        if (!kBookkeeping.count(column.field))
            put(column.field);
    }
    put("modifiedAtUtc");
    put("deleted");
    return wire;
}

} // namespace

namespace sync_wire {

json listToJson(const TaskList& row)
{
    return rowToWire(row);
}

json taskToJson(const Task& row)
{
    return rowToWire(row);
}

json seriesToJson(const RepeatSeries& row)
{
    return rowToWire(row);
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
    if (value.is_null())
        return ids;
    if (!value.is_array())
        wrong(what, "an array");
    for (const json& id : value) {
        if (!id.is_string())
            wrong(what, "an array of ids");
        ids.insert(q(id.get<std::string>()));
    }
    return ids;
}

} // namespace sync_wire
