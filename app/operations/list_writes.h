#pragma once

#include "domain/rows.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

class StoreCore;

// The writes of managing lists (adding, renaming, deleting) and of the order of the memos in a list.

// A list that was to be changed is no longer there (deleted here or by a sync meanwhile).
class ListGoneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new list needs a title that is not blank.
bool canAddList(const QString& title);
// A rename needs a title that is not blank and differs from the current one (surrounding spaces aside).
bool canRenameList(const QString& title, const QString& currentTitle);

// Inserts a list with the trimmed title and the type ("todo", "bucket" or "memo"); returns its id.
// Throws std::invalid_argument for a blank title, and the store's error when the write fails.
QString addTaskList(StoreCore& core, const QString& title, ListKind type);

// Writes the trimmed title (with the modification time and the unsent mark) to the live list, and
// nothing else of the row, so that a change a sync made meanwhile to the rest of the row is kept and a
// list deleted meanwhile stays deleted. Returns the renamed row; none when the title is blank or
// unchanged. Throws ListGoneError when the list is no longer live.
std::optional<TaskList> renameTaskList(StoreCore& core, TaskList list, const QString& title);

// Deletes the list (with its items and series). When it was the selected one, the selection moves to
// the first remaining list in the store's order (none when no list is left). One transaction.
struct ListDeletion {
    bool selectionChanges = false;
    std::optional<TaskList> nextSelection;
};
ListDeletion deleteTaskListAndPickNext(StoreCore& core, const QString& listId, bool wasSelected);

// One memo's new place after a drag.
struct SortOrderChange {
    QString taskId;
    qint64 sortOrder = 0;
    bool operator==(const SortOrderChange&) const = default;
};
// Writes the sort orders, stamped and unsent, in one transaction; only live rows are touched, and no
// other column.
void writeSortOrders(StoreCore& core, const std::vector<SortOrderChange>& changes);
