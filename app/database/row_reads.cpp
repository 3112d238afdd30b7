#include "database/row_reads.h"

#include <sqlite3.h>

#include <cstring>

ColumnPositions::ColumnPositions(const Statement& statement, const TableInfo& table)
{
    const int count = sqlite3_column_count(statement.handle());
    m_positions.reserve(table.columns().size());
    int next = 0;
    for (const ColumnInfo& column : table.columns()) {
        // Mostly the columns stand in table order: look there first.
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            const int at = (next + i) % count;
            const char* name = sqlite3_column_name(statement.handle(), at);
            if (name && std::strcmp(name, column.name) == 0)
                found = at;
        }
        if (found < 0)
            throw StoreError(QStringLiteral("The result has no column ") + QString::fromLatin1(column.name)
                             + QStringLiteral(" of ") + table.name());
        m_positions.push_back(found);
        next = found + 1;
    }
}
