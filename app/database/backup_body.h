#pragma once

#include "database/byte_pieces.h"
#include "domain/rows.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

class AppDatabase;
class StoreCore;
class WorkProgress;

// The body of a backup: every live list, the live tasks of those lists and every live series, each in
// the order the store returns them.
struct DatabaseJson {
    std::vector<TaskList> taskLists;
    std::vector<Task> tasks;
    std::vector<RepeatSeries> seriess;

    // {"taskLists": [...], "tasks": [...], "seriess": [...]} of the rows' JSON.
    nlohmann::ordered_json toJson() const;
};

// Reads the three tables as one snapshot, so that the tasks always match the lists. Throws StoreError.
DatabaseJson databaseAsJSONFromDb(AppDatabase& database);

// The same body as compact UTF-8 JSON, byte for byte what DatabaseJson::toJson() dumps, written straight
// from the store's rows in pieces of about a megabyte: a store of a million items is never held in memory,
// neither as rows nor as text. `core` must read one snapshot (a read transaction held around the call), so
// that the tasks match the lists. progress (optional) counts the items' rowids read, against the highest
// one. Throws StoreError, and WorkProgress::Stopped once stopping was asked for.
void writeDatabaseJson(StoreCore& core, const ByteSink& out, WorkProgress* progress = nullptr);

// A JSON string of UTF-8 text as the JSON library writes it compactly (control characters escaped, the
// rest as it is), appended to out.
void appendJsonString(QByteArray& out, QByteArrayView utf8);
