/*
 * Reads typed values out of the current result row of a SQLite statement. Required readers turn a
 * NULL column into a StoreError, and optional readers turn it into nullopt. Texts pass through
 * bytes(), which hands out SQLite's own UTF-8 buffer, and are decoded by engine::utf8Text.
 * Date-times are whole seconds since 1970, read as UTC.
 */
#include "database/sql_statement.h"

#include "domain/store_error.h"
#include "engine/utf8_text.h"

#include <sqlite3.h>

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_handle, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_handle, column) == SQLITE_NULL;
}

void Statement::failNull(int column) const
{
    throw StoreError(QStringLiteral("Column %1 of a %2 row is NULL where a value is required")
                         .arg(columnName(column), QString::fromUtf8(sqlite3_column_table_name(m_handle, column))));
}

qint64 Statement::int64(int column) const
{
    // NULL reads as 0: only then is the storage class worth asking for.
    const qint64 value = sqlite3_column_int64(m_handle, column);
    if (value == 0 && sqlite3_column_type(m_handle, column) == SQLITE_NULL)
        failNull(column);
    return value;
}

bool Statement::boolean(int column) const
{
    return int64(column) != 0;
}

QString Statement::text(int column) const
{
    const QByteArrayView stored = bytes(column);
    if (stored.isNull())
        failNull(column);
    return engine::utf8Text(stored);
}

QByteArrayView Statement::bytes(int column) const
{
    // The text first: it sets the size of the bytes it converts to.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_handle, column));
    // A NULL column gives a null pointer here and so a null view, which text() fails on and
    // optionalText() maps to nullopt.
    if (!data)
        return {};
    return QByteArrayView(data, sqlite3_column_bytes(m_handle, column));
}

QDateTime Statement::dateTime(int column) const
{
    return QDateTime::fromSecsSinceEpoch(int64(column), Qt::UTC);
}

// Unlike int64(), this asks for the storage class first, because a stored 0 must still come back
// as a value.
std::optional<qint64> Statement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_int64(m_handle, column);
}

std::optional<QString> Statement::optionalText(int column) const
{
    const QByteArrayView stored = bytes(column);
    if (stored.isNull())
        return std::nullopt;
    return engine::utf8Text(stored);
}

std::optional<QDateTime> Statement::optionalDateTime(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(m_handle, column), Qt::UTC);
}

// The storage class picks the variant alternative, and SQLITE_NULL falls to the default as
// monostate. Text goes through text(), which cannot fail here because the column is known not to
// be NULL.
SqlParam::Value Statement::value(int column) const
{
    switch (sqlite3_column_type(m_handle, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_handle, column);
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_handle, column);
    case SQLITE_TEXT:
        return text(column);
    // The blob bytes are copied into a QByteArray because SQLite's buffer lasts only until the
    // statement steps or resets.
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_handle, column));
        return QByteArray(data, sqlite3_column_bytes(m_handle, column));
    }
    default:
        return std::monostate();
    }
}
