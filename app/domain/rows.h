#pragma once

#include "domain/field.h"
#include "domain/table_info.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>


struct TaskList;
struct Task;
struct RepeatSeries;

// Change sets: one Field per column, in column order, named as the row fields. forEach(f) calls
// f(columnIndex, field) for every column in order; table() describes the table.

struct TaskListsCompanion {
    using Row = TaskList;
    Field<QDateTime> modifiedAtUtc;
    Field<bool> deleted;
    Field<bool> dirty;
    Field<QString> id;
    Field<QString> title;
    Field<QString> type;

    static const TableInfo& table() { return taskListsTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, title), f(5, type);
    }
    QString toString() const;
    bool operator==(const TaskListsCompanion&) const = default;
};

struct TasksCompanion {
    using Row = Task;
    Field<QDateTime> modifiedAtUtc;
    Field<bool> deleted;
    Field<bool> dirty;
    Field<QString> id;
    Field<QString> seriesId;
    Field<QString> title;
    Field<qint64> importance;
    Field<bool> titleBold;
    Field<QString> listId;
    Field<QString> type;
    Field<qint64> timeToComplete;
    Field<QString> note;
    Field<QDateTime> deadlineUtc;
    Field<bool> isAllDay;
    Field<QDateTime> dateTimeCompleted;
    Field<qint64> sortOrder;
    Field<QString> alertOffsets;

    static const TableInfo& table() { return tasksTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, seriesId), f(5, title),
            f(6, importance), f(7, titleBold), f(8, listId), f(9, type), f(10, timeToComplete), f(11, note),
            f(12, deadlineUtc), f(13, isAllDay), f(14, dateTimeCompleted), f(15, sortOrder), f(16, alertOffsets);
    }
    QString toString() const;
    bool operator==(const TasksCompanion&) const = default;
};

struct RepeatSeriessCompanion {
    using Row = RepeatSeries;
    Field<QDateTime> modifiedAtUtc;
    Field<bool> deleted;
    Field<bool> dirty;
    Field<QString> id;
    Field<QString> repeatRule;
    Field<QString> timeZone;
    Field<qint64> deadlineTODMinutesLocal;
    Field<QString> repeatExceptionsJson;
    Field<QString> templateJson;

    static const TableInfo& table() { return repeatSeriessTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, repeatRule), f(5, timeZone),
            f(6, deadlineTODMinutesLocal), f(7, repeatExceptionsJson), f(8, templateJson);
    }
    QString toString() const;
    bool operator==(const RepeatSeriessCompanion&) const = default;
};

// Rows: plain values with one field per column in column order. Date-times are UTC instants (read
// back from whole seconds); nullable columns are optionals. Copy a row and change its fields to make
// a changed row.

struct TaskList {
    using Companion = TaskListsCompanion;
    QDateTime modifiedAtUtc;
    bool deleted = false;
    bool dirty = true;
    QString id;
    QString title;
    QString type;

    static const TableInfo& table() { return taskListsTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, title), f(5, type);
    }
    // Every column present, NULLs kept.
    TaskListsCompanion toCompanion() const;
    // The row JSON of backups: field names in column order, date-times as milliseconds.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const TaskList&) const = default;
};

struct Task {
    using Companion = TasksCompanion;
    QDateTime modifiedAtUtc;
    bool deleted = false;
    bool dirty = true;
    QString id;
    std::optional<QString> seriesId;
    QString title;
    qint64 importance = 0;
    bool titleBold = true;
    QString listId;
    QString type;
    qint64 timeToComplete = 0;
    QString note;
    std::optional<QDateTime> deadlineUtc;
    bool isAllDay = false;
    std::optional<QDateTime> dateTimeCompleted;
    qint64 sortOrder = 1000000000;
    std::optional<QString> alertOffsets;

    static const TableInfo& table() { return tasksTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, seriesId), f(5, title), f(6, importance),
            f(7, titleBold), f(8, listId), f(9, type), f(10, timeToComplete), f(11, note), f(12, deadlineUtc),
            f(13, isAllDay), f(14, dateTimeCompleted), f(15, sortOrder), f(16, alertOffsets);
    }
    TasksCompanion toCompanion() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const Task&) const = default;
};

struct RepeatSeries {
    using Companion = RepeatSeriessCompanion;
    QDateTime modifiedAtUtc;
    bool deleted = false;
    bool dirty = true;
    QString id;
    QString repeatRule;
    QString timeZone;
    qint64 deadlineTODMinutesLocal = 0;
    QString repeatExceptionsJson = QStringLiteral("[]");
    QString templateJson;

    static const TableInfo& table() { return repeatSeriessTable(); }
    template <class F>
    void forEach(F&& f) const
    {
        f(0, modifiedAtUtc), f(1, deleted), f(2, dirty), f(3, id), f(4, repeatRule), f(5, timeZone),
            f(6, deadlineTODMinutesLocal), f(7, repeatExceptionsJson), f(8, templateJson);
    }
    RepeatSeriessCompanion toCompanion() const;
    nlohmann::ordered_json toJson() const;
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
