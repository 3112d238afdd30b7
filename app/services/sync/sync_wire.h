#pragma once

#include "domain/rows.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

// The rows and replies of the sync protocol. Instants travel as whole seconds since 1970 (UTC); `dirty` is
// never sent, and every row read is clean. Readers throw SyncWireError naming what was wrong.

class SyncWireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace sync_wire {

nlohmann::ordered_json listToJson(const TaskList& row);
nlohmann::ordered_json taskToJson(const Task& row);
nlohmann::ordered_json seriesToJson(const RepeatSeries& row);

TaskListsCompanion listFromJson(const nlohmann::ordered_json& value);
TasksCompanion taskFromJson(const nlohmann::ordered_json& value);
RepeatSeriessCompanion seriesFromJson(const nlohmann::ordered_json& value);

// A JSON array of id strings as a set; null or absent gives none.
QSet<QString> idSet(const nlohmann::ordered_json& value, const char* what);

} // namespace sync_wire
