#pragma once

#include "database/watch.h"
#include "domain/rows.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;
struct StoredItemCounts;

// The lists named in `ids` first, in the order of their (last) position there, then every other list in
// the order given. Ids that name no list are ignored.
std::vector<TaskList> inListOrder(const std::vector<TaskList>& lists, const QStringList& ids);

// ---- Managing lists: adding, renaming, deleting, reordering, counting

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
QCoro::Task<QString> addTaskList(AppDatabase& database, QString title, ListKind type);

// Writes the trimmed title (with the modification time and the unsent mark) to the live list, and
// nothing else of the row, so that a change a sync made meanwhile to the rest of the row is kept and a
// list deleted meanwhile stays deleted. Returns the renamed row; none when the title is blank or
// unchanged. Throws ListGoneError when the list is no longer live.
QCoro::Task<std::optional<TaskList>> renameTaskList(AppDatabase& database, TaskList list, QString title);

// Deletes the list (with its items and series). When it was the selected one, the selection moves to
// the first remaining list in the store's order (none when no list is left).
struct ListDeletion {
    bool selectionChanges = false;
    std::optional<TaskList> nextSelection;
};
QCoro::Task<ListDeletion> deleteTaskListAndPickNext(AppDatabase& database, QString listId, bool wasSelected);

// The ids of lists in their order, with the one at `from` moved so that it ends up at index `to`.
QStringList movedListIds(const std::vector<TaskList>& lists, int from, int to);

// What a list label counts: the open entries the list shows (series collapsed to their next
// occurrence) and the completed items.
struct ListCounts {
    qint64 active = 0;
    qint64 done = 0;
    bool operator==(const ListCounts&) const = default;
};
using ListCountsById = QHash<QString, ListCounts>;

// The title, a space, and "(active/done)".
QString listLabel(const QString& title, const ListCounts& counts);

// The counts of these lists from their stored item counts and every series of the store.
ListCountsById listCounts(const QHash<QString, StoredItemCounts>& stored, const std::vector<RepeatSeries>& allSeries,
                          const QStringList& listIds);
// The counts of these lists, delivered again after every write to the items or series.
std::unique_ptr<Watch<ListCountsById>> watchListCounts(AppDatabase& database, QStringList listIds);

// The live lists in the user's order (the setting listOrder), as the list pickers offer them.
std::vector<TaskList> liveListsInUserOrder(StoreCore& core, const QStringList& listOrder);
