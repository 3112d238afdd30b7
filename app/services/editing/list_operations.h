#pragma once

#include "operations/list_writes.h"

#include <QObject>

#include <vector>

class AppDatabase;

// The list writes the screens ask for: adding, renaming and deleting lists, and the order of a list's
// memos. Owned by the application state; each write is one store operation and throws what it throws.
// They do not wait: while a restore is under way they write nothing and throw RestoreUnderway (the
// window takes no input then, so only a caller that does not come from the user meets it).
class ListOperations : public QObject {
    Q_OBJECT
public:
    explicit ListOperations(AppDatabase& database, QObject* parent = nullptr);

    QString addList(const QString& title, ListKind type);
    std::optional<TaskList> renameList(const TaskList& list, const QString& title);
    ListDeletion deleteList(const QString& listId, bool wasSelected);
    void reorderMemos(const std::vector<SortOrderChange>& changes);

private:
    AppDatabase& m_database;
};
