#pragma once

#include "database/sql_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct sqlite3_stmt;

// A prepared statement positioned on a result row: typed column readers (columns counted from 0).
// Readers of the required kinds fail on NULL; the optional ones give nullopt for NULL.
class Statement {
public:
    explicit Statement(sqlite3_stmt* handle)
        : m_handle(handle)
    {
    }

    sqlite3_stmt* handle() const { return m_handle; }

    QString columnName(int column) const;
    bool isNull(int column) const;

    qint64 int64(int column) const;
    // 0 is false, any other value true.
    bool boolean(int column) const;
    QString text(int column) const;
    // A text as stored (UTF-8, unchecked), valid until the statement moves on; a null view for NULL.
    QByteArrayView bytes(int column) const;
    // A UTC instant from whole seconds since 1970.
    QDateTime dateTime(int column) const;

    std::optional<qint64> optionalInt64(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<QDateTime> optionalDateTime(int column) const;

    // The column's value in its storage class, for generic viewers.
    SqlParam::Value value(int column) const;

private:
    [[noreturn]] void failNull(int column) const;

    sqlite3_stmt* m_handle;
};
