#include "database/list_tasks_reader.h"

#include <algorithm>

namespace {

// The list's condition, and the same for one row: a table scan gives rows in rowid order, which the
// rows read again keep.
constexpr std::string_view kListRows = "list_id = ? AND deleted = 0";
constexpr std::string_view kListRow = "rowid = ? AND list_id = ? AND deleted = 0";

} // namespace

ListTasksReader::ListTasksReader(QString listId)
    : m_listId(std::move(listId))
{
}

ListTasksReader::~ListTasksReader() = default;

std::shared_ptr<const std::vector<Task>> ListTasksReader::read(StoreCore& core)
{
    try {
        // The log starts before the first read, so nothing written from then on is missed.
        if (!m_log)
            m_log = std::make_unique<StoreCore::RowLog>(core, tasksTable());
        std::optional<std::vector<qint64>> changed = m_log->rowsToRead(m_rowids.size());
        if (!m_current || !changed) {
            m_current = false;
            readAll(core);
        } else if (!changed->empty()) {
            readChanged(core, std::move(*changed));
        }
    } catch (...) {
        m_current = false;
        throw;
    }
    return m_rows;
}

void ListTasksReader::readAll(StoreCore& core)
{
    std::vector<qint64> rowids;
    m_rows = std::make_shared<const std::vector<Task>>(core.select<Task>(kListRows, {m_listId}, rowids));
    m_rowids = std::move(rowids);
    m_current = true;
}

void ListTasksReader::readChanged(StoreCore& core, std::vector<qint64> changed)
{
    // The changed rows as they are now (none for a row gone or moved out of the list), in rowid order.
    std::vector<qint64> readIds;
    std::vector<Task> readRows;
    for (const qint64 rowid : changed) {
        std::vector<Task> rows = core.select<Task>(kListRow, {rowid, m_listId}, readIds);
        for (Task& row : rows)
            readRows.push_back(std::move(row));
    }

    // The previous rows without the changed ones, merged with what was read, both in rowid order.
    const std::vector<Task>& previous = *m_rows;
    auto rows = std::make_shared<std::vector<Task>>();
    std::vector<qint64> rowids;
    rows->reserve(previous.size() + readRows.size());
    rowids.reserve(previous.size() + readRows.size());
    std::size_t next = 0;
    auto changedAt = changed.cbegin();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        const qint64 rowid = m_rowids[i];
        for (; next < readIds.size() && readIds[next] < rowid; ++next) {
            rowids.push_back(readIds[next]);
            rows->push_back(std::move(readRows[next]));
        }
        changedAt = std::lower_bound(changedAt, changed.cend(), rowid);
        if (changedAt != changed.cend() && *changedAt == rowid)
            continue;
        rowids.push_back(rowid);
        rows->push_back(previous[i]);
    }
    for (; next < readIds.size(); ++next) {
        rowids.push_back(readIds[next]);
        rows->push_back(std::move(readRows[next]));
    }
    m_rowids = std::move(rowids);
    m_rows = std::move(rows);
}
