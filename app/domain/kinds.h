#pragma once

#include <QString>

#include <array>

// A kind stored and sent as a text: one of the known values, or Unknown holding any other text as it
// came (a newer version's kind), so that it is written back byte for byte.
template <class Derived, class Value, std::size_t count>
class TextKind {
public:
    TextKind() = default;
    TextKind(Value value)
        : m_value(value)
    {
    }
    // A stored or sent text: read as its kind, an unknown one kept as it is.
    TextKind(const QString& text)
        : TextKind(fromText(text))
    {
    }
    template <std::size_t n>
    TextKind(const char (&text)[n])
        : TextKind(fromText(QString::fromLatin1(text, qsizetype(n - 1))))
    {
    }

    static Derived fromText(const QString& text)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (text == QLatin1String(Derived::kTexts[i]))
                return Derived(Value(i));
        }
        Derived unknown;
        unknown.m_unknownText = text;
        return unknown;
    }

    Value value() const { return m_value; }
    bool isKnown() const { return m_value != Value::Unknown; }
    // The stored text: the known value's, or the unknown one as it came.
    QString text() const
    {
        return isKnown() ? QString::fromLatin1(Derived::kTexts[std::size_t(m_value)]) : m_unknownText;
    }

    bool operator==(const TextKind& other) const
    {
        return m_value == other.m_value && (isKnown() || m_unknownText == other.m_unknownText);
    }
    bool operator==(Value value) const { return m_value == value; }

private:
    Value m_value = Value::Unknown;
    QString m_unknownText;
};

enum class ItemKindValue { Task, Appointment, Bucket, Memo, Unknown };

// What an item is: "task", "appointment", "bucket", "memo". A new item's kind before one is chosen is
// the empty unknown text.
class ItemKind : public TextKind<ItemKind, ItemKindValue, 4> {
public:
    using Value = ItemKindValue;
    using enum ItemKindValue;
    using TextKind::TextKind;
    static constexpr std::array<const char*, 4> kTexts{"task", "appointment", "bucket", "memo"};

    // Tasks and appointments: the kinds of a to-do list, with a deadline.
    bool isTimed() const { return value() == Task || value() == Appointment; }
};

enum class ListKindValue { Todo, Bucket, Memo, Unknown };

// What a list is: "todo", "bucket", "memo".
class ListKind : public TextKind<ListKind, ListKindValue, 3> {
public:
    using Value = ListKindValue;
    using enum ListKindValue;
    using TextKind::TextKind;
    static constexpr std::array<const char*, 3> kTexts{"todo", "bucket", "memo"};
};

// The kind a new item of a list takes: "task" in a to-do list, else the list's own text ("memo",
// "bucket", or an unknown text as it is).
inline ItemKind newItemKindIn(const ListKind& list)
{
    return list == ListKind::Todo ? ItemKind(ItemKind::Task) : ItemKind::fromText(list.text());
}
