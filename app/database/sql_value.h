#pragma once

#include "domain/field.h"
#include "domain/kinds.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// A value bound to a statement parameter. Date-times are bound as whole seconds since 1970 (UTC); an
// invalid date-time binds NULL.
class SqlParam {
public:
    using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    SqlParam(std::nullptr_t) {}
    SqlParam(std::nullopt_t) {}
    SqlParam(int value)
        : m_value(qint64(value))
    {
    }
    SqlParam(long value)
        : m_value(qint64(value))
    {
    }
    SqlParam(long long value)
        : m_value(qint64(value))
    {
    }
    SqlParam(bool value)
        : m_value(qint64(value ? 1 : 0))
    {
    }
    SqlParam(double value)
        : m_value(value)
    {
    }
    SqlParam(const QString& value)
        : m_value(value)
    {
    }
    SqlParam(const char* value)
        : m_value(QString::fromUtf8(value))
    {
    }
    SqlParam(const QByteArray& value)
        : m_value(value)
    {
    }
    // A kind as its stored text.
    template <class Derived, class Value, std::size_t count>
    SqlParam(const TextKind<Derived, Value, count>& kind)
        : m_value(kind.text())
    {
    }
    SqlParam(const QDateTime& value)
    {
        if (value.isValid())
            m_value = toStoredSecs(value);
    }
    template <class T>
    SqlParam(const std::optional<T>& value)
    {
        if (value)
            *this = SqlParam(*value);
    }
    template <class T>
    SqlParam(const Field<T>& value)
    {
        if (value.hasValue())
            *this = SqlParam(value.value());
    }

    const Value& value() const { return m_value; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    // Whole seconds since the epoch, the sub-second part dropped (towards zero).
    static qint64 toStoredSecs(const QDateTime& value) { return value.toMSecsSinceEpoch() / 1000; }

private:
    Value m_value;
};

using SqlParams = std::vector<SqlParam>;
