#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// Every failure of the store: a database error, a failed opening, or a refused write.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message, bool diskFull = false)
        : std::runtime_error(message.toStdString())
        , m_diskFull(diskFull)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    // The disk had no room for what the store had to write (the message says so too).
    bool isDiskFull() const { return m_diskFull; }

private:
    bool m_diskFull;
};

// A write refused before it reached SQLite: required columns missing or nulls where none are allowed.
class InvalidDataError : public StoreError {
public:
    InvalidDataError(const QString& table, const QStringList& fields, const QString& details)
        : StoreError(QStringLiteral("Invalid data for %1: %2").arg(table, details))
        , m_fields(fields)
    {
    }
    // The row field names that failed, in column order.
    const QStringList& fields() const { return m_fields; }

private:
    QStringList m_fields;
};
