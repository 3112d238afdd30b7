#include "domain/table_info.h"

namespace {

constexpr const char* kNoDefault = nullptr;

std::vector<ColumnInfo> withSyncColumns(std::vector<ColumnInfo> own)
{
    std::vector<ColumnInfo> columns{
        {"modified_at_utc", "modifiedAtUtc", ColumnKind::DateTime, false, kNoDefault, false},
        {"deleted", "deleted", ColumnKind::Bool, false, "0", false},
        {"dirty", "dirty", ColumnKind::Bool, false, "1", false},
        {"id", "id", ColumnKind::Text, false, kNoDefault, false},
    };
    columns.insert(columns.end(), own.begin(), own.end());
    return columns;
}

} // namespace

TableInfo::TableInfo(int index, const char* name, std::vector<ColumnInfo> columns)
    : m_index(index)
    , m_sqlName(name)
    , m_name(QString::fromLatin1(name))
    , m_columns(std::move(columns))
{
    for (const ColumnInfo& column : m_columns) {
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
        sql += column.kind == ColumnKind::Text ? "TEXT" : "INTEGER";
        if (!column.nullable)
            sql += " NOT NULL";
        if (column.sqlDefault) {
            sql += " DEFAULT ";
            sql += column.sqlDefault;
        }
        if (column.kind == ColumnKind::Bool)
            sql += std::string(" CHECK (\"") + column.name + "\" IN (0, 1))";
        sql += ", ";
    }
    sql += "PRIMARY KEY (\"id\"))";
    return sql;
}

const TableInfo& taskListsTable()
{
    static const TableInfo table(0, "task_lists",
        withSyncColumns({
            {"title", "title", ColumnKind::Text, false, kNoDefault, true},
            {"type", "type", ColumnKind::Text, false, kNoDefault, true},
        }));
    return table;
}

const TableInfo& tasksTable()
{
    static const TableInfo table(1, "tasks",
        withSyncColumns({
            {"series_id", "seriesId", ColumnKind::Text, true, kNoDefault, false},
            {"title", "title", ColumnKind::Text, false, kNoDefault, true},
            {"importance", "importance", ColumnKind::Int, false, kNoDefault, true},
            {"title_bold", "titleBold", ColumnKind::Bool, false, "1", false},
            {"list_id", "listId", ColumnKind::Text, false, kNoDefault, true},
            {"type", "type", ColumnKind::Text, false, kNoDefault, true},
            {"time_to_complete", "timeToComplete", ColumnKind::Int, false, kNoDefault, true},
            {"note", "note", ColumnKind::Text, false, "''", false},
            {"deadline_utc", "deadlineUtc", ColumnKind::DateTime, true, kNoDefault, false},
            {"is_all_day", "isAllDay", ColumnKind::Bool, false, "0", false},
            {"date_time_completed", "dateTimeCompleted", ColumnKind::DateTime, true, kNoDefault, false},
            {"sort_order", "sortOrder", ColumnKind::Int, false, "1000000000", false},
            {"alert_offsets", "alertOffsets", ColumnKind::Text, true, kNoDefault, false},
        }));
    return table;
}

const TableInfo& repeatSeriessTable()
{
    static const TableInfo table(2, "repeat_seriess",
        withSyncColumns({
            {"repeat_rule", "repeatRule", ColumnKind::Text, false, kNoDefault, true},
            {"time_zone", "timeZone", ColumnKind::Text, false, kNoDefault, true},
            {"deadline_t_o_d_minutes_local", "deadlineTODMinutesLocal", ColumnKind::Int, false, kNoDefault, true},
            {"repeat_exceptions_json", "repeatExceptionsJson", ColumnKind::Text, false, "'[]'", false},
            {"template_json", "templateJson", ColumnKind::Text, false, "''", false},
        }));
    return table;
}

const std::vector<const TableInfo*>& allTables()
{
    static const std::vector<const TableInfo*> tables{&taskListsTable(), &tasksTable(), &repeatSeriessTable()};
    return tables;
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
    throw InvalidDataError(table.name(), fields, details.join(QStringLiteral("; ")));
}
