/*
 * Holds the store writes behind managing lists and reordering memos, with the checks the dialogs
 * make before allowing them. Titles are trimmed before every check and write, so the checks and
 * the writes agree on what counts as blank or unchanged. Renames and sort orders update only live
 * rows (deleted = 0) and only their own columns, and writes that touch several rows run in one
 * transaction.
 */
#include "operations/list_writes.h"

#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/clock.h"

bool canAddList(const QString& title)
{
    return !title.trimmed().isEmpty();
}

bool canRenameList(const QString& title, const QString& currentTitle)
{
    const QString trimmed = title.trimmed();
    // Only the new title is trimmed: a current title of "Home" and a new one of " Home " count as
    // unchanged and give false.
    return !trimmed.isEmpty() && trimmed != currentTitle;
}

QString addTaskList(StoreCore& core, const QString& title, ListKind type)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        throw std::invalid_argument("A list needs a title.");
    TaskListsCompanion changes;
    changes.title = trimmed;
    changes.type = type;
    return insertTaskList(core, changes);
}

std::optional<TaskList> renameTaskList(StoreCore& core, TaskList list, const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || trimmed == list.title)
        return std::nullopt;
    TaskListsCompanion changes;
    changes.title = trimmed;
    changes.modifiedAtUtc = Clock::nowUtc();
    changes.dirty = true;
    // Zero rows changed means the list is missing or deleted, so this throws rather than returning
    // a renamed row.
    if (core.update(changes, "id = ? AND deleted = 0", {list.id}) == 0) {
        throw ListGoneError(QStringLiteral("Could not rename \"%1\": the list no longer exists (it was deleted, "
                                           "perhaps on another device).")
                                .arg(list.title)
                                .toStdString());
    }
    // The returned row is the caller's copy with the same changes applied, not a fresh read from
    // the store.
    list.title = trimmed;
    list.modifiedAtUtc = changes.modifiedAtUtc.value();
    list.dirty = true;
    return list;
}

ListDeletion deleteTaskListAndPickNext(StoreCore& core, const QString& listId, bool wasSelected)
{
    return core.transaction([&] {
        deleteTaskList(core, listId);
        ListDeletion result;
        // For a list that was not selected, selectionChanges stays false and nextSelection stays
        // empty.
        if (!wasSelected)
            return result;
        result.selectionChanges = true;
        const std::vector<TaskList> remaining = getAllTaskLists(core);
        // When no list is left, selectionChanges is true and nextSelection is empty, so nothing is
        // selected.
        if (!remaining.empty())
            result.nextSelection = remaining.front();
        return result;
    });
}

void writeSortOrders(StoreCore& core, const std::vector<SortOrderChange>& changes)
{
    if (changes.empty())
        return;
    // One timestamp is used for the whole batch, so every moved memo carries the same modification
    // time.
    const QDateTime now = Clock::nowUtc();
    core.transaction([&] {
        for (const SortOrderChange& change : changes) {
            TasksCompanion columns;
            columns.sortOrder = change.sortOrder;
            columns.modifiedAtUtc = now;
            columns.dirty = true;
            // A memo deleted elsewhere meanwhile stays deleted.
            core.update(columns, "id = ? AND deleted = 0", {change.taskId});
        }
    });
}
