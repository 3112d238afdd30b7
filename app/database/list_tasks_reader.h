#pragma once

#include "database/store_core.h"
#include "domain/rows.h"

#include <QString>

#include <memory>
#include <vector>

// The live items of one list, the same rows in the same order as getTasksForList reads them, kept
// current from the rows written since the last read: a write to one item reads that item again instead
// of the whole list. It reads the list whole when the store cannot name the rows written (every row
// deleted, a large write, another connection's commit) and after a failed read.
class ListTasksReader {
public:
    explicit ListTasksReader(QString listId);
    ~ListTasksReader();
    ListTasksReader(const ListTasksReader&) = delete;
    ListTasksReader& operator=(const ListTasksReader&) = delete;

    // A new result when anything changed; the previous one stays as it was. Throws the store's error.
    std::shared_ptr<const std::vector<Task>> read(StoreCore& core);

private:
    void readAll(StoreCore& core);
    void readChanged(StoreCore& core, std::vector<qint64> changed);

    QString m_listId;
    std::unique_ptr<StoreCore::RowLog> m_log;
    bool m_current = false;
    std::vector<qint64> m_rowids; // ascending, one per row of m_rows
    std::shared_ptr<const std::vector<Task>> m_rows;
};
