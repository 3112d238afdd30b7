#include "value.h"

#include <QStringList>

namespace engine {

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries)
{
    for (const auto& [key, value] : entries)
        insert(key, value);
}

void ValueMap::insert(const QString& key, Value value)
{
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

const Value* ValueMap::find(QStringView key) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

Value ValueMap::value(QStringView key) const
{
    const Value* found = find(key);
    return found ? *found : Value();
}

bool ValueMap::operator==(const ValueMap& other) const
{
    return m_entries == other.m_entries;
}

bool Value::toBool(bool fallback) const
{
    if (const auto* b = std::get_if<bool>(&m_data))
        return *b;
    return fallback;
}

std::int64_t Value::toInt(std::int64_t fallback) const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_data))
        return *i;
    return fallback;
}

double Value::toDouble(double fallback) const
{
    if (const auto* d = std::get_if<double>(&m_data))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&m_data))
        return double(*i);
    return fallback;
}

QString Value::toString(const QString& fallback) const
{
    if (const auto* s = std::get_if<QString>(&m_data))
        return *s;
    return fallback;
}

QByteArray Value::toBytes() const
{
    if (const auto* b = std::get_if<QByteArray>(&m_data))
        return *b;
    return {};
}

const ValueList& Value::toList() const
{
    static const ValueList empty;
    if (const auto* l = std::get_if<ValueList>(&m_data))
        return *l;
    return empty;
}

const ValueMap& Value::toMap() const
{
    static const ValueMap empty;
    if (const auto* m = std::get_if<ValueMap>(&m_data))
        return *m;
    return empty;
}

Value Value::operator[](QStringView key) const
{
    return toMap().value(key);
}

QString debugString(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Type::Int:
        return QString::number(value.toInt());
    case Value::Type::Double:
        return QString::number(value.toDouble(), 'g', 17) + QStringLiteral("d");
    case Value::Type::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case Value::Type::Bytes:
        return QStringLiteral("bytes(") + QString::fromLatin1(value.toBytes().toHex()) + QLatin1Char(')');
    case Value::Type::List: {
        QStringList parts;
        for (const auto& item : value.toList())
            parts << debugString(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Value::Type::Map: {
        QStringList parts;
        for (const auto& [key, item] : value.toMap().entries())
            parts << QLatin1Char('"') + key + QStringLiteral("\": ") + debugString(item);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return {};
}

} // namespace engine
