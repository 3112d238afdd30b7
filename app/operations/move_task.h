#pragma once

#include "domain/rows.h"

#include <QString>
#include <QStringList>

#include <vector>

class StoreCore;

// Moving items between lists. The three list types hold different kinds of item: a move converts the
// item to the kind of its new list and drops what that kind cannot hold.
//
//   target list   at home there            item type after the move
//   "todo"        "task", "appointment"    kept for those two; anything else becomes "task"
//   "memo"        "memo"                   "memo"
//   "bucket"      "bucket"                 "bucket"
//
// A list of any other type is treated as a to-do list.

// The type the item takes in a list of that type.
ItemKind itemTypeForList(const ItemKind& itemType, const ListKind& listType);
// The move loses details (the item is not at home in the target list) and must be confirmed.
bool isCrossType(const ItemKind& itemType, const ListKind& listType);

// The row as it is once moved: the target's list id and item type; a memo or bucket target drops the
// deadline, time to complete and alarms; importance is kept except for a non-bucket item going to a
// bucket list and a memo going to a to-do list (0); a memo target puts the item after
// `targetMaxSortOrder`. Title, note, flags, completion and series id are unchanged.
Task movedTask(const Task& task, const TaskList& target, qint64 targetMaxSortOrder);

// What the confirmation of a cross-type move calls the item: "appointment", "task", "memo",
// "bucket item", or "item" for any other type.
QString moveItemWord(const ItemKind& itemType);
// "You can move <what> to a <list type> list, but some detail which is not supported by a <list type>
// list will be lost. Is this OK?"
QString crossTypeMoveText(const QString& what, const ListKind& listType);
// "<n> repeating item(s) was/were not moved."
QString seriesItemsNotMovedText(int count);

// What a move write did.
enum class MoveWriteResult {
    moved,
    itemGone, // the item is no longer live: nothing written
    itemInSeries, // the item now belongs to a repeat series, which never moves: nothing written
    listGone, // the target list is no longer live: nothing written
};

// Moves the live item with that id into the live list, reading both again first, in one transaction.
// A memo target's sort order is read at the moment of the write.
MoveWriteResult moveTaskToList(StoreCore& core, const QString& taskId, const QString& listId);

// Several items, one after another in the given order, in one transaction: items moved into a memo list
// take consecutive sort orders at its end. Items that are gone or in a series are skipped; nothing is
// moved when the list is gone.
struct MoveWrites {
    int moved = 0;
    int skipped = 0;
    bool listGone = false;
};
MoveWrites moveTasksToList(StoreCore& core, const QStringList& taskIds, const QString& listId);
