/*
 * Builds the SQL text of a table description and turns validation failures into an exception. The
 * constructor joins the column names once. createStatement writes each column's type, nullability,
 * default and boolean CHECK, then the primary key on "id".
 */
#include "domain/table_info.h"

TableInfo::TableInfo(int index, const char* name, std::vector<ColumnInfo> columns)
    : m_index(index)
    , m_sqlName(name)
    , m_name(QString::fromLatin1(name))
    , m_columns(std::move(columns))
{
    for (const ColumnInfo& column : m_columns) {
        // The separator goes only between names: columns a and b give "a, b".
        if (!m_columnList.empty())
            m_columnList += ", ";
        m_columnList += column.name;
    }
}

std::string TableInfo::createStatement() const
{
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS \"") + m_sqlName + "\" (";
    for (const ColumnInfo& column : m_columns) {
        sql += '"';
        sql += column.name;
        sql += "\" ";
        // DateTime, Bool and Int are all stored as INTEGER; only Text is TEXT.
        sql += column.kind == ColumnKind::Text ? "TEXT" : "INTEGER";
        if (!column.nullable)
            sql += " NOT NULL";
        if (column.sqlDefault) {
            sql += " DEFAULT ";
            sql += *column.sqlDefault;
        }
        if (column.kind == ColumnKind::Bool)
            sql += std::string(" CHECK (\"") + column.name + "\" IN (0, 1))";
        sql += ", ";
    }
    // The last column's ", " leads straight into this clause, so no trailing comma is left.
    sql += "PRIMARY KEY (\"id\"))";
    return sql;
}

void VerificationResult::throwIfInvalid(const TableInfo& table) const
{
    if (isValid())
        return;
    QStringList fields;
    QStringList details;
    for (const auto& [field, problem] : failures) {
        fields << field;
        details << field + QLatin1Char(' ') + problem;
    }
    // Each failure adds its field and "field problem", joined by "; ", e.g. "title must not be
    // null; listId is required".
    throw InvalidDataError(table.name(), fields, details.join(QStringLiteral("; ")));
}
