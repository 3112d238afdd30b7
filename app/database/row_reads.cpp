/*
 * Maps a table's columns to their places in a statement's result by name, and reads text columns
 * through a cache, kept per column, of the last stored bytes and their decoded text.
 */
#include "database/row_reads.h"
#include "engine/utf8_text.h"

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
        // The search wraps around, starting just past the previous match. For table columns a, b,
        // c in a result ordered b, c, a, it finds a at 2, then b at (3 + 0) % 3 = 0, then c at 1.
        // With no result columns the loop never runs and the constructor throws.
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

void RepeatedTexts::read(const Statement& s, int position, int column, QString& value)
{
    const QByteArrayView stored = s.bytes(position);
    if (stored.isNull()) {
        value = s.text(position); // fails on NULL as a plain read does
        return;
    }
    Last& last = m_last[std::size_t(column)];
    // A hit needs the same bytes in the same column, compared byte for byte before any decoding.
    if (last.set && last.utf8 == stored) {
        value = last.text;
        return;
    }
    last.utf8.resize(stored.size()); // keeps its buffer for the next miss
    std::memcpy(last.utf8.data(), stored.data(), std::size_t(stored.size()));
    last.text = engine::utf8Text(stored);
    last.set = true;
    value = last.text;
}

void RepeatedTexts::read(const Statement& s, int position, int column, std::optional<QString>& value)
{
    // NULL is settled here, so the cached read below only sees stored text.
    if (s.isNull(position)) {
        value = std::nullopt;
        return;
    }
    QString text;
    read(s, position, column, text);
    value = std::move(text);
}
