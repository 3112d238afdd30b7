#pragma once

#include "domain/store_error.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

// Kinds of stored values: date-times are INTEGER whole seconds since 1970 (UTC), booleans INTEGER 0/1.
enum class ColumnKind { DateTime, Bool, Int, Text };

struct ColumnInfo {
    const char* name;       // SQL column name
    const char* field;      // row field name, used in validation failures and the row JSON
    ColumnKind kind;
    bool nullable;
    const char* sqlDefault; // SQL default expression, or nullptr
    bool required;          // an insert must give it
};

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
