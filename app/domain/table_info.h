#pragma once

#include "domain/store_error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Kinds of stored values: date-times are INTEGER whole seconds since 1970 (UTC), booleans INTEGER 0/1.
enum class ColumnKind { DateTime, Bool, Int, Text };

struct ColumnInfo {
    const char* name; // SQL column name
    const char* field; // row field name: its key in the row JSON and in validation failures
    ColumnKind kind;
    bool nullable;
    std::optional<std::string> sqlDefault; // SQL default expression
    bool required; // an insert must give it

    // A value may be left out of an insert or a row JSON: it then takes its SQL default or NULL.
    bool mayBeLeftOut() const { return sqlDefault.has_value() || nullable; }
};

// ---- Words of the column lists in rows.h: X(field, sqlName, Type, nullability, default, requirement)

inline constexpr bool kNotNull = false;
inline constexpr bool kNullable = true;
inline constexpr bool kRequired = true;
inline constexpr bool kNotRequired = false;
struct NoColumnDefault {};
inline constexpr NoColumnDefault kNoDefault{};

// A column's value type: its kind, and the type its row field holds (an optional where it is nullable).
template <class T>
struct ColumnType;
template <>
struct ColumnType<QDateTime> {
    static constexpr ColumnKind kind = ColumnKind::DateTime;
};
template <>
struct ColumnType<bool> {
    static constexpr ColumnKind kind = ColumnKind::Bool;
};
template <>
struct ColumnType<qint64> {
    static constexpr ColumnKind kind = ColumnKind::Int;
};
template <>
struct ColumnType<QString> {
    static constexpr ColumnKind kind = ColumnKind::Text;
};

template <class T, bool nullable>
using RowValue = std::conditional_t<nullable, std::optional<T>, T>;

// The row's initial value of a column: its default, or the type's empty value.
template <class T>
T initialValue(NoColumnDefault)
{
    return T{};
}
template <class T, class D>
T initialValue(const D& value)
{
    return T(value);
}

// The SQL text of a column default.
inline std::optional<std::string> sqlDefaultOf(NoColumnDefault)
{
    return std::nullopt;
}
inline std::optional<std::string> sqlDefaultOf(bool value)
{
    return value ? "1" : "0";
}
inline std::optional<std::string> sqlDefaultOf(int value)
{
    return std::to_string(value);
}
inline std::optional<std::string> sqlDefaultOf(qint64 value)
{
    return std::to_string(value);
}
inline std::optional<std::string> sqlDefaultOf(const QString& value)
{
    return "'" + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")).toStdString() + "'";
}

// ---- Table descriptions

// The description of one table: its name, columns in order and its primary key (always "id").
class TableInfo {
public:
    TableInfo(int index, const char* name, std::vector<ColumnInfo> columns);

    // 0, 1, 2 for task_lists, tasks, repeat_seriess.
    int index() const { return m_index; }
    const char* sqlName() const { return m_sqlName; }
    const QString& name() const { return m_name; }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    // The column names in order, joined by ", ": the select list of every typed read.
    const std::string& columnList() const { return m_columnList; }
    // "CREATE TABLE IF NOT EXISTS ..." with every column, default, CHECK and the primary key.
    std::string createStatement() const;

private:
    int m_index;
    const char* m_sqlName;
    QString m_name;
    std::vector<ColumnInfo> m_columns;
    std::string m_columnList;
};

// Defined with the rows (rows.cpp), from their column lists.
const TableInfo& taskListsTable();
const TableInfo& tasksTable();
const TableInfo& repeatSeriessTable();
// In creation order.
const std::vector<const TableInfo*>& allTables();

// The outcome of validating a change set: the failing fields with what is wrong with each.
struct VerificationResult {
    std::vector<std::pair<QString, QString>> failures;

    bool isValid() const { return failures.empty(); }
    // Throws InvalidDataError naming every failing field.
    void throwIfInvalid(const TableInfo& table) const;
};

// Checks a change set before a write: a present NULL only in a nullable column; on insert, every
// required column present. The three date-time columns are not checked here (SQLite's NOT NULL is).
template <class Changes>
VerificationResult validateIntegrity(const Changes& changes, bool isInserting)
{
    VerificationResult result;
    const auto& columns = Changes::table().columns();
    changes.forEach([&](int index, const auto& field) {
        const ColumnInfo& column = columns[index];
        if (column.kind == ColumnKind::DateTime)
            return;
        if (field.isPresent()) {
            if (field.isNull() && !column.nullable)
                result.failures.emplace_back(QString::fromLatin1(column.field), QStringLiteral("must not be null"));
        } else if (isInserting && column.required) {
            result.failures.emplace_back(QString::fromLatin1(column.field), QStringLiteral("is required"));
        }
    });
    return result;
}
