#pragma once

#include "database/store_queries.h"
#include "domain/occurrence.h"

#include <QDate>
#include <QString>

#include <variant>
#include <vector>

// The heading of a group of completed items: for a day key "yyyy-MM-dd", the friendly day against today
// ("Today", "Yesterday", "Mon March 2", with the year when it is not this year); any other key ("Unknown
// date") as it is. The first letter is upper-cased.
QString doneGroupHeading(const QString& dayKey, const QDate& today);

// One row of the done page: a group's heading or a completed item.
using DonePageRow = std::variant<QString, Occurrence>;

// The rows of the done page in the groups' order: each group's heading, then its items as entries. A
// group without items has no heading.
std::vector<DonePageRow> donePageRows(const CompletedTasksByDay& groups, const QDate& today);
