#pragma once

#include "domain/rows.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <vector>

class AppDatabase;

// The body of a backup: every live list, the live tasks of those lists and every live series, each in
// the order the store returns them. Kept as rows so that a large store is written straight to text.
struct DatabaseJson {
    std::vector<TaskList> taskLists;
    std::vector<Task> tasks;
    std::vector<RepeatSeries> seriess;

    // {"taskLists": [...], "tasks": [...], "seriess": [...]} of the rows' JSON.
    nlohmann::ordered_json toJson() const;
    // The same, as compact UTF-8 text, appended to out.
    void appendTo(QByteArray& out) const;
};

// Reads the three tables as one snapshot, so that the tasks always match the lists. Throws StoreError.
DatabaseJson databaseAsJSONFromDb(AppDatabase& database);
