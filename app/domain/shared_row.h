#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    // A row that something else already holds, such as one of a watched query's result.
    explicit SharedRow(std::shared_ptr<const Row> row)
        : m_row(std::move(row))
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

// Rows read once and held by everything made from them: an entry made from one of them keeps the whole
// read alive instead of copying its row.
template <class Row>
using SharedRows = std::shared_ptr<const std::vector<Row>>;

// The row at `index` of `rows`, sharing their hold.
template <class Row>
SharedRow<Row> sharedRowAt(const SharedRows<Row>& rows, std::size_t index)
{
    return SharedRow<Row>(std::shared_ptr<const Row>(rows, &(*rows)[index]));
}
