#pragma once

#include "domain/rows.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// What the database viewer shows, as data: texts of rows as stored, and the flat list of rows of its
// expandable groups.

// "2024-05-14 08:00:00.000Z" for a UTC value, without the "Z" for a local one; "null" without a value.
QString dbViewerDateTime(const std::optional<QDateTime>& value);

// "Groceries [list type: 'todo'] (id: 7f3…)".
QString dbViewerListTitle(const TaskList& list);

// A task: its title ("(Untitled)" when empty) and its twelve lines, from "Type: " to "Done: ".
QString dbViewerTaskTitle(const Task& task);
QStringList dbViewerTaskLines(const Task& task);

// A series: "Series #<id>  tz=<zone>"; then "rule: " and the rule JSON as stored, and on a new line
// "exceptions (epochDays): " and the days ascending ("19893, 19900", "[]" for none, "unreadable: " and
// the stored text when it is not a JSON array of numbers).
QString dbViewerSeriesTitle(const RepeatSeries& series);
QString dbViewerSeriesBody(const RepeatSeries& series);

// A read: its rows, or the failure's text; none while it runs.
template <class T>
using DbViewerRead = std::optional<std::variant<std::vector<T>, QString>>;

struct DbViewerData {
    std::vector<TaskList> lists;
    std::vector<DbViewerRead<Task>> tasks; // per list, in the lists' order
    DbViewerRead<RepeatSeries> series;
};

struct DbViewerRow {
    enum class Kind {
        listHeader, // a list's expandable row
        taskWaiting, // its tasks are being read
        noTasks, // "No tasks."
        taskFailure, // text: why its tasks could not be read
        task, // the list's task at `item`
        gap, // 16 points between the lists and the series
        seriesHeader, // "Repeat series (n)"
        seriesWaiting,
        noSeries, // "No repeat series."
        seriesFailure, // text: why
        series, // the series at `item`
    };
    Kind kind;
    int list = -1;
    int item = -1;
    QString text;

    bool operator==(const DbViewerRow&) const = default;
};

// The rows shown: each list's header, with its tasks below when it is expanded; the gap; the series' header
// ("Repeat series (" + count + ")"), with the series below while that group is expanded.
std::vector<DbViewerRow> dbViewerRows(const DbViewerData& data, const QSet<int>& expandedLists, bool seriesExpanded);
