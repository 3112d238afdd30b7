#pragma once

#include "domain/rows.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The tolerant reading of the rows of a backup, column by column from the row definitions: a value of
// the expected kind, or one wrapped as {"value": …}, is taken; anything else takes the column's backup
// default (empty, 0, false or null; a list's type "todo", an item's importance 3, bold title and type
// "task", a series' time of day 3; a new id for an item or series without one). Unlike the strict
// Row::fromJson, a wrong kind never refuses the row. Every row read is unsent and stamped with the
// import instant; the file's "modifiedAtUtc" and "dirty" are not read.
namespace BackupRows {

using Json = nlohmann::ordered_json;

// A JSON string, a whole JSON number within 64 bits, a JSON bool: the value itself or inside {"value": …}.
std::optional<QString> text(const Json& row, const char* key);
std::optional<qint64> integer(const Json& row, const char* key);
std::optional<bool> boolean(const Json& row, const char* key);
// An ISO-8601 text (without a zone: the app zone's local time), an integer of milliseconds since the
// epoch, or {"value": text}; in UTC.
std::optional<QDateTime> instant(const Json& row, const char* key);

TaskList list(const Json& row, const QDateTime& importInstant);
Task task(const Json& row, const QDateTime& importInstant);
RepeatSeries series(const Json& row, const QDateTime& importInstant);

} // namespace BackupRows
