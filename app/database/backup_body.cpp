#include "database/backup_body.h"

#include "database/app_database.h"
#include "database/store_queries.h"

#include <QSet>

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

template <class Row>
void appendRows(QByteArray& out, const char* key, const std::vector<Row>& rows)
{
    out.append(key);
    out.append('[');
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(',');
        text.clear();
        rows[i].toJson().dump(-1, ' ', false, Json::error_handler_t::replace).swap(text);
        out.append(text.data(), qsizetype(text.size()));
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
