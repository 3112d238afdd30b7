/*
 * Forwards each list write to operations/list_writes on the database's core store, after checking
 * the restore gate.
 */
#include "services/editing/list_operations.h"

#include "database/app_database.h"
#include "services/work/store_write_gate.h"

ListOperations::ListOperations(AppDatabase& database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

QString ListOperations::addList(const QString& title, ListKind type)
{
    // The gate is checked before the store is touched, so a throw here means this call wrote
    // nothing.
    StoreWriteGate::requireNoRestore();
    return addTaskList(m_database.core(), title, type);
}

std::optional<TaskList> ListOperations::renameList(const TaskList& list, const QString& title)
{
    StoreWriteGate::requireNoRestore();
    return renameTaskList(m_database.core(), list, title);
}

ListDeletion ListOperations::deleteList(const QString& listId, bool wasSelected)
{
    StoreWriteGate::requireNoRestore();
    // wasSelected is passed through unchanged; the ListDeletion returned comes from the store
    // function that also picks the next list.
    return deleteTaskListAndPickNext(m_database.core(), listId, wasSelected);
}

void ListOperations::reorderMemos(const std::vector<SortOrderChange>& changes)
{
    StoreWriteGate::requireNoRestore();
    writeSortOrders(m_database.core(), changes);
}
