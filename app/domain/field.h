#pragma once

#include <optional>
#include <type_traits>
#include <utility>

// One column slot of a change set: absent (the write leaves the column alone, or an insert takes its
// default), present with a value, or present with NULL.
//
//   TasksCompanion changes;
//   changes.title = QStringLiteral("Buy milk");  // present value
//   changes.seriesId = std::nullopt;             // present NULL
//   changes.note = Field<QString>();             // absent again
template <class T>
class Field {
public:
    Field() = default;
    Field(std::nullopt_t)
        : m_state(State::Null)
    {
    }
    template <
        class U,
        std::enable_if_t<
            std::is_constructible_v<
                T,
                U&&> && !std::is_same_v<std::remove_cvref_t<U>, Field> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>,
            int> = 0>
    Field(U&& value)
        : m_state(State::Value)
        , m_value(std::forward<U>(value))
    {
    }
    // A present value, or a present NULL for an empty optional.
    Field(const std::optional<T>& value)
        : m_state(value ? State::Value : State::Null)
        , m_value(value ? *value : T())
    {
    }

    static Field absent() { return Field(); }
    static Field null() { return Field(std::nullopt); }

    bool isPresent() const { return m_state != State::Absent; }
    bool isAbsent() const { return m_state == State::Absent; }
    bool isNull() const { return m_state == State::Null; }
    bool hasValue() const { return m_state == State::Value; }
    // Only meaningful when hasValue().
    const T& value() const { return m_value; }
    std::optional<T> toOptional() const { return hasValue() ? std::optional<T>(m_value) : std::nullopt; }

    bool operator==(const Field& other) const
    {
        return m_state == other.m_state && (m_state != State::Value || m_value == other.m_value);
    }

private:
    enum class State { Absent, Null, Value };
    State m_state = State::Absent;
    T m_value{};
};
