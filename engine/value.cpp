/*
 * ValueMap keeps its entries in insertion order in one vector. Once it holds more than kScanLimit
 * keys, it adds an open-addressing index of slots, each holding an entry's position and its key's
 * hash, probed linearly from hash & mask. Lookups scan the vector while there is no index and
 * probe the index afterwards. Every new key goes through append, which builds or grows the index.
 * Value wraps a variant whose typed reads return a fallback for any other type, and debugString
 * renders a value as text.
 */
#include "value.h"

#include <QHashFunctions>
#include <QStringList>

namespace engine {

namespace {

// Up to this many keys a scan is as fast as the index, and small maps (most messages) keep none.
constexpr std::size_t kScanLimit = 16;

} // namespace

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries)
{
    for (const auto& [key, value] : entries)
        insert(key, value);
}

std::uint32_t ValueMap::hashOf(QStringView key)
{
    // The process's random seed: keys from outside cannot be chosen to collide.
    return std::uint32_t(qHash(key, QHashSeed::globalSeed()));
}

std::ptrdiff_t ValueMap::indexOf(QStringView key, std::uint32_t hash) const
{
    if (m_slots.empty()) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key)
                return std::ptrdiff_t(i);
        }
        return -1;
    }
    const std::size_t mask = m_slots.size() - 1;
    // The loop ends at a free slot at the latest: the table is never more than half full, so one
    // exists. The stored hash is compared first, so most non-matching keys are passed over without
    // a string comparison.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.entry == 0)
            return -1;
        if (slot.hash == hash && m_entries[slot.entry - 1].first == key)
            return std::ptrdiff_t(slot.entry - 1);
    }
}

void ValueMap::place(std::size_t position, std::uint32_t hash)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].entry != 0)
        i = (i + 1) & mask;
    m_slots[i] = {std::uint32_t(position + 1), hash};
}

void ValueMap::rebuildIndex(std::size_t keys)
{
    // The size is the smallest power of two, starting at 64, that is at least twice the key count:
    // 17 keys give 64, and 33 give 128. A table no larger than the current one is kept as it is.
    std::size_t size = 64;
    while (size < 2 * keys)
        size *= 2;
    if (size <= m_slots.size())
        return;
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    // A first index hashes every key; a grown one reuses the positions and hashes stored in the
    // old slots.
    if (old.empty()) {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            place(i, hashOf(m_entries[i].first));
        return;
    }
    for (const Slot& slot : old) {
        if (slot.entry != 0)
            place(slot.entry - 1, slot.hash);
    }
}

void ValueMap::append(const QString& key, Value value, std::uint32_t hash)
{
    m_entries.emplace_back(key, std::move(value));
    const std::size_t count = m_entries.size();
    if (m_slots.empty()) {
        // The hash argument goes unused on this path, because rebuildIndex hashes each key itself.
        // The 17th key is the first to build the index.
        if (count > kScanLimit)
            rebuildIndex(count); // takes in every key, this one too
        return;
    }
    // At most half full: probes stay short.
    if (2 * count > m_slots.size())
        rebuildIndex(count);
    place(count - 1, hash);
}

std::uint32_t ValueMap::hashForLookup(QStringView key) const
{
    // Without an index (and none coming with the next key) the hash is not needed.
    return m_slots.empty() && m_entries.size() < kScanLimit ? 0 : hashOf(key);
}

void ValueMap::insert(const QString& key, Value value)
{
    const std::uint32_t hash = hashForLookup(key);
    const std::ptrdiff_t at = indexOf(key, hash);
    if (at >= 0)
        m_entries[std::size_t(at)].second = std::move(value);
    else
        append(key, std::move(value), hash);
}

bool ValueMap::insertNew(const QString& key, Value value)
{
    const std::uint32_t hash = hashForLookup(key);
    if (indexOf(key, hash) >= 0)
        return false;
    append(key, std::move(value), hash);
    return true;
}

const Value* ValueMap::find(QStringView key) const
{
    const std::ptrdiff_t at = indexOf(key, hashForLookup(key));
    return at >= 0 ? &m_entries[std::size_t(at)].second : nullptr;
}

Value ValueMap::value(QStringView key) const
{
    const Value* found = find(key);
    return found ? *found : Value();
}

bool ValueMap::operator==(const ValueMap& other) const
{
    // Entries are compared in order, so the same keys in a different order are unequal; the index
    // takes no part.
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
    // A static empty list lets a non-list return a reference that stays valid.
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
        // Seventeen significant digits round-trip a double, and the d suffix tells 1.0 ("1d")
        // apart from the int 1.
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
