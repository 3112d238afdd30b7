#include "services/sync_wire.h"

#include "services/http_exchange.h"

using json = nlohmann::ordered_json;

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string u(const QString& text)
{
    return text.toStdString();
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

QString str(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_string())
        wrong(key, "a string");
    return q(value.get<std::string>());
}

std::optional<QString> strN(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrong(key, "a string");
    return q(value.get<std::string>());
}

qint64 integer(const json& object, const char* key)
{
    const std::optional<qint64> n = truncatedInteger(member(object, key));
    if (!n)
        wrong(key, "a number");
    return *n;
}

bool boolean(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_boolean())
        wrong(key, "true or false");
    return value.get<bool>();
}

json strOrNull(const std::optional<QString>& text)
{
    return text ? json(u(*text)) : json(nullptr);
}

} // namespace

namespace sync_wire {

qint64 secs(const QDateTime& instant)
{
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
    if (seconds > kLimit || seconds < -kLimit)
        wrong(key, "a time");
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::optional<QDateTime> dtN(const json& object, const char* key)
{
    if (member(object, key).is_null())
        return std::nullopt;
    return dt(object, key);
}

json listToJson(const TaskList& row)
{
    return json{{"id", u(row.id)},
                {"title", u(row.title)},
                {"type", u(row.type)},
                {"modifiedAtUtc", secs(row.modifiedAtUtc)},
                {"deleted", row.deleted}};
}

json taskToJson(const Task& row)
{
    return json{{"id", u(row.id)},
                {"seriesId", strOrNull(row.seriesId)},
                {"title", u(row.title)},
                {"importance", row.importance},
                {"titleBold", row.titleBold},
                {"listId", u(row.listId)},
                {"type", u(row.type)},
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
    requireObject(value, "list");
    TaskListsCompanion row;
    row.id = str(value, "id");
    row.title = str(value, "title");
    row.type = str(value, "type");
    row.modifiedAtUtc = dt(value, "modifiedAtUtc");
    row.deleted = boolean(value, "deleted");
    row.dirty = false;
    return row;
}

TasksCompanion taskFromJson(const json& value)
{
    requireObject(value, "task");
    TasksCompanion row;
    row.id = str(value, "id");
    row.seriesId = strN(value, "seriesId");
    row.title = str(value, "title");
    row.importance = integer(value, "importance");
    row.titleBold = boolean(value, "titleBold");
    row.listId = str(value, "listId");
    row.type = str(value, "type");
    row.timeToComplete = integer(value, "timeToComplete");
    row.note = str(value, "note");
    row.deadlineUtc = dtN(value, "deadlineUtc");
    row.isAllDay = boolean(value, "isAllDay");
    row.dateTimeCompleted = dtN(value, "dateTimeCompleted");
    row.sortOrder = integer(value, "sortOrder");
    row.alertOffsets = strN(value, "alertOffsets");
    row.modifiedAtUtc = dt(value, "modifiedAtUtc");
    row.deleted = boolean(value, "deleted");
    row.dirty = false;
    return row;
}

RepeatSeriessCompanion seriesFromJson(const json& value)
{
    requireObject(value, "series");
    RepeatSeriessCompanion row;
    row.id = str(value, "id");
    row.repeatRule = str(value, "repeatRule");
    row.timeZone = str(value, "timeZone");
    row.deadlineTODMinutesLocal = integer(value, "deadlineTodMinutesLocal");
    row.repeatExceptionsJson = str(value, "repeatExceptionsJson");
    row.templateJson = strN(value, "templateJson").value_or(QString());
    row.modifiedAtUtc = dt(value, "modifiedAtUtc");
    row.deleted = boolean(value, "deleted");
    row.dirty = false;
    return row;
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
