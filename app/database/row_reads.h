#pragma once

#include "database/sql_statement.h"
#include "domain/rows.h"

#include <QByteArray>

#include <optional>
#include <type_traits>
#include <vector>

// Where each of a table's columns stands in a statement's result, found by name once per statement.
// Throws StoreError when the result lacks one of them.
class ColumnPositions {
public:
    ColumnPositions(const Statement& statement, const TableInfo& table);

    int operator[](int column) const { return m_positions[std::size_t(column)]; }

private:
    std::vector<int> m_positions;
};

// One column of the current result row, by the row field's type.
inline void readColumn(const Statement& s, int c, QDateTime& value)
{
    value = s.dateTime(c);
}
inline void readColumn(const Statement& s, int c, bool& value)
{
    value = s.boolean(c);
}
inline void readColumn(const Statement& s, int c, qint64& value)
{
    value = s.int64(c);
}
inline void readColumn(const Statement& s, int c, QString& value)
{
    value = s.text(c);
}
inline void readColumn(const Statement& s, int c, ItemKind& value)
{
    value = ItemKind::fromText(s.text(c));
}
inline void readColumn(const Statement& s, int c, ListKind& value)
{
    value = ListKind::fromText(s.text(c));
}
inline void readColumn(const Statement& s, int c, std::optional<QDateTime>& value)
{
    value = s.optionalDateTime(c);
}
inline void readColumn(const Statement& s, int c, std::optional<qint64>& value)
{
    value = s.optionalInt64(c);
}
inline void readColumn(const Statement& s, int c, std::optional<QString>& value)
{
    value = s.optionalText(c);
}

// Texts of a column that repeat from one row to the next (a list id, a kind, an empty note) are decoded
// once and shared by the rows that follow, instead of each row holding its own copy.
class RepeatedTexts {
public:
    explicit RepeatedTexts(std::size_t columns)
        : m_last(columns)
    {
    }

    void read(const Statement& s, int position, int column, QString& value);
    void read(const Statement& s, int position, int column, std::optional<QString>& value);

private:
    struct Last {
        QByteArray utf8;
        QString text;
        bool set = false;
    };
    std::vector<Last> m_last;
};

// The current result row as a row of the table, each column read from its position and by its kind.
template <class Row>
Row readRow(const Statement& statement, const ColumnPositions& positions)
{
    Row row;
    row.forEachMutable([&](int column, auto& value) { readColumn(statement, positions[column], value); });
    return row;
}

// The same, sharing texts that repeat from the previous row read with `texts`.
template <class Row>
Row readRow(const Statement& statement, const ColumnPositions& positions, RepeatedTexts& texts)
{
    Row row;
    row.forEachMutable([&](int column, auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, QString> || std::is_same_v<Value, std::optional<QString>>)
            texts.read(statement, positions[column], column, value);
        else
            readColumn(statement, positions[column], value);
    });
    return row;
}
