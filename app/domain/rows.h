#pragma once

#include "domain/field.h"
#include "domain/kinds.h"
#include "domain/table_info.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <stdexcept>

// ---- The columns of each table, written once.
//
// X(field, sqlName, Type, nullability, default, requirement), in column order. The field names the row
// and change-set members and is the key of the row JSON; Type gives the column's kind; a nullable
// column's row field is an optional; the default is the row's initial value and, unless kNoDefault,
// the column's SQL default. Everything below (rows, change sets, table descriptions, the row JSON, the
// typed reads of the store) is derived from these lists.

#define BRAMBLEWORX_SYNC_COLUMNS(X)                                                                                    \
    X(modifiedAtUtc, "modified_at_utc", QDateTime, kNotNull, kNoDefault, kNotRequired)                                 \
    X(deleted, "deleted", bool, kNotNull, false, kNotRequired)                                                         \
    X(dirty, "dirty", bool, kNotNull, true, kNotRequired)                                                              \
    X(id, "id", QString, kNotNull, kNoDefault, kNotRequired)

#define BRAMBLEWORX_TASK_LIST_COLUMNS(X)                                                                               \
    BRAMBLEWORX_SYNC_COLUMNS(X)                                                                                        \
    X(title, "title", QString, kNotNull, kNoDefault, kRequired)                                                        \
    X(type, "type", ListKind, kNotNull, kNoDefault, kRequired)

#define BRAMBLEWORX_TASK_COLUMNS(X)                                                                                    \
    BRAMBLEWORX_SYNC_COLUMNS(X)                                                                                        \
    X(seriesId, "series_id", QString, kNullable, kNoDefault, kNotRequired)                                             \
    X(title, "title", QString, kNotNull, kNoDefault, kRequired)                                                        \
    X(importance, "importance", qint64, kNotNull, kNoDefault, kRequired)                                               \
    X(titleBold, "title_bold", bool, kNotNull, true, kNotRequired)                                                     \
    X(listId, "list_id", QString, kNotNull, kNoDefault, kRequired)                                                     \
    X(type, "type", ItemKind, kNotNull, kNoDefault, kRequired)                                                         \
    X(timeToComplete, "time_to_complete", qint64, kNotNull, kNoDefault, kRequired)                                     \
    X(note, "note", QString, kNotNull, QString(), kNotRequired)                                                        \
    X(deadlineUtc, "deadline_utc", QDateTime, kNullable, kNoDefault, kNotRequired)                                     \
    X(isAllDay, "is_all_day", bool, kNotNull, false, kNotRequired)                                                     \
    X(dateTimeCompleted, "date_time_completed", QDateTime, kNullable, kNoDefault, kNotRequired)                        \
    X(sortOrder, "sort_order", qint64, kNotNull, 1000000000, kNotRequired)                                             \
    X(alertOffsets, "alert_offsets", QString, kNullable, kNoDefault, kNotRequired)

#define BRAMBLEWORX_REPEAT_SERIES_COLUMNS(X)                                                                           \
    BRAMBLEWORX_SYNC_COLUMNS(X)                                                                                        \
    X(repeatRule, "repeat_rule", QString, kNotNull, kNoDefault, kRequired)                                             \
    X(timeZone, "time_zone", QString, kNotNull, kNoDefault, kRequired)                                                 \
    X(deadlineTODMinutesLocal, "deadline_t_o_d_minutes_local", qint64, kNotNull, kNoDefault, kRequired)                \
    X(repeatExceptionsJson, "repeat_exceptions_json", QString, kNotNull, QStringLiteral("[]"), kNotRequired)           \
    X(templateJson, "template_json", QString, kNotNull, QString(), kNotRequired)

// Members and visitors made from a column list.
#define BRAMBLEWORX_ROW_MEMBER(field, sqlName, Type, nullable, value, required)                                        \
    RowValue<Type, nullable> field = initialValue<RowValue<Type, nullable>>(value);
#define BRAMBLEWORX_CHANGE_MEMBER(field, sqlName, Type, nullable, value, required) Field<Type> field = {};
#define BRAMBLEWORX_VISIT_MEMBER(field, ...) f(index++, self.field);
// f(columnIndex, member) for every column in order, on a const or a mutable row or change set.
#define BRAMBLEWORX_VISITORS(COLUMNS)                                                                                  \
    template <class Self, class F>                                                                                     \
    static void visitColumns(Self& self, F&& f)                                                                        \
    {                                                                                                                  \
        int index = 0;                                                                                                 \
        COLUMNS(BRAMBLEWORX_VISIT_MEMBER)                                                                              \
    }                                                                                                                  \
    template <class F>                                                                                                 \
    void forEach(F&& f) const                                                                                          \
    {                                                                                                                  \
        visitColumns(*this, f);                                                                                        \
    }                                                                                                                  \
    template <class F>                                                                                                 \
    void forEachMutable(F&& f)                                                                                         \
    {                                                                                                                  \
        visitColumns(*this, f);                                                                                        \
    }

template <>
struct ColumnType<ItemKind> {
    static constexpr ColumnKind kind = ColumnKind::Text;
};
template <>
struct ColumnType<ListKind> {
    static constexpr ColumnKind kind = ColumnKind::Text;
};

struct TaskList;
struct Task;
struct RepeatSeries;

// Date-times in the row JSON: milliseconds since 1970 (backups) or whole seconds (the sync wire).
enum class JsonTime { Milliseconds, Seconds };

// A row JSON that cannot be read: not an object, a key missing that has no default, a value of the
// wrong kind, or null where the column allows none. The message names the table and the key.
class RowJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Change sets: one Field per column, in column order, named as the row fields. forEach(f) calls
// f(columnIndex, field) for every column in order; table() describes the table.

struct TaskListsCompanion {
    using Row = TaskList;
    BRAMBLEWORX_TASK_LIST_COLUMNS(BRAMBLEWORX_CHANGE_MEMBER)

    static const TableInfo& table() { return taskListsTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_TASK_LIST_COLUMNS)
    QString toString() const;
    bool operator==(const TaskListsCompanion&) const = default;
};

struct TasksCompanion {
    using Row = Task;
    BRAMBLEWORX_TASK_COLUMNS(BRAMBLEWORX_CHANGE_MEMBER)

    static const TableInfo& table() { return tasksTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_TASK_COLUMNS)
    QString toString() const;
    bool operator==(const TasksCompanion&) const = default;
};

struct RepeatSeriessCompanion {
    using Row = RepeatSeries;
    BRAMBLEWORX_REPEAT_SERIES_COLUMNS(BRAMBLEWORX_CHANGE_MEMBER)

    static const TableInfo& table() { return repeatSeriessTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_REPEAT_SERIES_COLUMNS)
    QString toString() const;
    bool operator==(const RepeatSeriessCompanion&) const = default;
};

// Rows: plain values with one field per column in column order. Date-times are UTC instants (read
// back from whole seconds); nullable columns are optionals. Copy a row and change its fields to make
// a changed row.
//
// toCompanion: every column present, NULLs kept as present NULLs.
// toJson: the row JSON of backups: every field under its name in column order, nulls as null,
// date-times as milliseconds (or seconds).
// fromJson: the reverse. Refuses (RowJsonError) a value of the wrong kind, a null in a NOT NULL column
// and a missing key whose column has no default; a missing key of a column with one takes it; keys
// that are not columns are ignored.

struct TaskList {
    using Companion = TaskListsCompanion;
    BRAMBLEWORX_TASK_LIST_COLUMNS(BRAMBLEWORX_ROW_MEMBER)

    static const TableInfo& table() { return taskListsTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_TASK_LIST_COLUMNS)
    TaskListsCompanion toCompanion() const;
    nlohmann::ordered_json toJson(JsonTime time = JsonTime::Milliseconds) const;
    static TaskList fromJson(const nlohmann::ordered_json& json, JsonTime time = JsonTime::Milliseconds);
    QString toString() const;
    bool operator==(const TaskList&) const = default;
};

struct Task {
    using Companion = TasksCompanion;
    BRAMBLEWORX_TASK_COLUMNS(BRAMBLEWORX_ROW_MEMBER)

    static const TableInfo& table() { return tasksTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_TASK_COLUMNS)
    TasksCompanion toCompanion() const;
    nlohmann::ordered_json toJson(JsonTime time = JsonTime::Milliseconds) const;
    static Task fromJson(const nlohmann::ordered_json& json, JsonTime time = JsonTime::Milliseconds);
    QString toString() const;
    bool operator==(const Task&) const = default;
};

struct RepeatSeries {
    using Companion = RepeatSeriessCompanion;
    BRAMBLEWORX_REPEAT_SERIES_COLUMNS(BRAMBLEWORX_ROW_MEMBER)

    static const TableInfo& table() { return repeatSeriessTable(); }
    BRAMBLEWORX_VISITORS(BRAMBLEWORX_REPEAT_SERIES_COLUMNS)
    RepeatSeriessCompanion toCompanion() const;
    nlohmann::ordered_json toJson(JsonTime time = JsonTime::Milliseconds) const;
    static RepeatSeries fromJson(const nlohmann::ordered_json& json, JsonTime time = JsonTime::Milliseconds);
    QString toString() const;
    bool operator==(const RepeatSeries&) const = default;
};

// Readable test failures and debug output.
std::ostream& operator<<(std::ostream& out, const TaskList& row);
std::ostream& operator<<(std::ostream& out, const Task& row);
std::ostream& operator<<(std::ostream& out, const RepeatSeries& row);
std::ostream& operator<<(std::ostream& out, const TaskListsCompanion& changes);
std::ostream& operator<<(std::ostream& out, const TasksCompanion& changes);
std::ostream& operator<<(std::ostream& out, const RepeatSeriessCompanion& changes);
