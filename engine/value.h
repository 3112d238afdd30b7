#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueList = std::vector<Value>;

// A map with text keys whose insertion order is part of the value. Lookup and insertion take constant
// time on average, also in maps of many thousands of keys (a settings file, a decoded message).
class ValueMap {
public:
    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);

    // Replaces an existing key in place, otherwise appends.
    void insert(const QString& key, Value value);
    // Appends key unless it is there already; false then, and the map is unchanged.
    bool insertNew(const QString& key, Value value);
    const Value* find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // The value under key, or null.
    Value value(QStringView key) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<std::pair<QString, Value>>& entries() const { return m_entries; }

    bool operator==(const ValueMap& other) const;

private:
    // One place of the open-addressing index: the entry's position + 1 (0: free) and its key's hash.
    struct Slot {
        std::uint32_t entry = 0;
        std::uint32_t hash = 0;
    };

    static std::uint32_t hashOf(QStringView key);
    std::uint32_t hashForLookup(QStringView key) const;
    // Position of key in m_entries, or -1; the hash is only read when the map has an index.
    std::ptrdiff_t indexOf(QStringView key, std::uint32_t hash) const;
    void append(const QString& key, Value value, std::uint32_t hash);
    // Makes the index room for `keys` keys, taking in every entry (or, when it grows, those it had).
    void rebuildIndex(std::size_t keys);
    void place(std::size_t position, std::uint32_t hash);

    std::vector<std::pair<QString, Value>> m_entries;
    // Empty while the map is small enough that a scan is as fast; then a power of two, at most half full.
    std::vector<Slot> m_slots;
};

// The value carried by channel messages: null, bool, int64, float64, text, bytes, list or ordered map.
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Bytes, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b)
        : m_data(b)
    {
    }
    Value(int i)
        : m_data(std::int64_t(i))
    {
    }
    Value(std::int64_t i)
        : m_data(i)
    {
    }
    Value(double d)
        : m_data(d)
    {
    }
    Value(const char* s)
        : m_data(QString::fromUtf8(s))
    {
    }
    Value(QString s)
        : m_data(std::move(s))
    {
    }
    Value(QByteArray b)
        : m_data(std::move(b))
    {
    }
    Value(ValueList l)
        : m_data(std::move(l))
    {
    }
    Value(ValueMap m)
        : m_data(std::move(m))
    {
    }

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed reads; a value of another type gives the fallback.
    bool toBool(bool fallback = false) const;
    std::int64_t toInt(std::int64_t fallback = 0) const;
    // Ints widen to double.
    double toDouble(double fallback = 0.0) const;
    QString toString(const QString& fallback = {}) const;
    QByteArray toBytes() const;
    const ValueList& toList() const;
    const ValueMap& toMap() const;

    // Map member access; null when this is not a map or the key is absent.
    Value operator[](QStringView key) const;
    Value operator[](const char* key) const { return (*this)[QStringView(QString::fromUtf8(key))]; }

    bool operator==(const Value& other) const { return m_data == other.m_data; }
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray, ValueList, ValueMap> m_data;
};

// For test failure messages and diagnostics.
QString debugString(const Value& value);

} // namespace engine
