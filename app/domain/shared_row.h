#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional row held once and shared by every copy: entries of a long list pass through several
// stages (merge, collapse, sort, grouping), and each copy of an entry then costs a reference instead
// of a whole row. Compares by the row's value, as the optional row it stands for would; read-only.
template <class Row>
class SharedRow {
public:
    SharedRow() = default;
    SharedRow(std::nullopt_t) {}
    SharedRow(const Row& row)
        : m_row(std::make_shared<const Row>(row))
    {
    }
    SharedRow(Row&& row)
        : m_row(std::make_shared<const Row>(std::move(row)))
    {
    }

    bool has_value() const { return m_row != nullptr; }
    explicit operator bool() const { return has_value(); }
    const Row& operator*() const { return *m_row; }
    const Row* operator->() const { return m_row.get(); }
    void reset() { m_row.reset(); }

    operator std::optional<Row>() const { return m_row ? std::optional<Row>(*m_row) : std::nullopt; }

    bool operator==(const SharedRow& other) const
    {
        if (m_row == other.m_row)
            return true;
        return m_row && other.m_row && *m_row == *other.m_row;
    }
    bool operator==(const Row& row) const { return m_row && *m_row == row; }
    bool operator==(std::nullopt_t) const { return !m_row; }

private:
    std::shared_ptr<const Row> m_row;
};
