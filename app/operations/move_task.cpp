/*
 * Moves items between lists and adapts each one to the target list's kind. movedTask derives the
 * new row: memo and bucket lists hold only their own kind and drop the deadline, time to complete
 * and alerts, while a to-do list keeps timed kinds and turns any other into a task. The move
 * functions check the target list and each item in one transaction, skip items that are gone or
 * belong to a repeating series, and write the adapted row. The text helpers build the wording of
 * the move confirmations and reports.
 */
#include "operations/move_task.h"

#include "database/store_core.h"
#include "database/store_queries.h"

namespace {

MoveWriteResult moveOne(StoreCore& core, const QString& taskId, const TaskList& target)
{
    const std::optional<Task> row = getTaskById(core, taskId);
    if (!row)
        return MoveWriteResult::itemGone;
    if (row->seriesId)
        return MoveWriteResult::itemInSeries;
    // Only memo lists use the sort order; other targets pass 0, which movedTask ignores.
    const qint64 maxSortOrder = target.type == ListKind::Memo ? getMaxSortOrderForList(core, target.id) : 0;
    updateTask(core, movedTask(*row, target, maxSortOrder));
    return MoveWriteResult::moved;
}

} // namespace

namespace {

// The item kind a memo or bucket list holds; none for a to-do list (or one of any other type).
std::optional<ItemKind> onlyKindOf(const ListKind& listType)
{
    if (listType == ListKind::Memo)
        return ItemKind(ItemKind::Memo);
    if (listType == ListKind::Bucket)
        return ItemKind(ItemKind::Bucket);
    return std::nullopt;
}

} // namespace

ItemKind itemTypeForList(const ItemKind& itemType, const ListKind& listType)
{
    if (const std::optional<ItemKind> only = onlyKindOf(listType))
        return *only;
    // An appointment moved to a to-do list stays an appointment if its kind isTimed; a memo or
    // bucket item becomes a task.
    return itemType.isTimed() ? itemType : ItemKind(ItemKind::Task);
}

bool isCrossType(const ItemKind& itemType, const ListKind& listType)
{
    if (const std::optional<ItemKind> only = onlyKindOf(listType))
        return itemType != *only;
    // A bucket item going into a memo list, or a memo going into a to-do list, is cross-type and
    // asks for confirmation first.
    return !itemType.isTimed();
}

Task movedTask(const Task& task, const TaskList& target, qint64 targetMaxSortOrder)
{
    Task moved = task;
    moved.listId = target.id;
    moved.type = itemTypeForList(task.type, target.type);
    const bool memoTarget = target.type == ListKind::Memo;
    const bool bucketTarget = target.type == ListKind::Bucket;
    if (memoTarget || bucketTarget) {
        moved.deadlineUtc.reset();
        moved.timeToComplete = 0;
        moved.alertOffsets.reset();
    }
    // A task moved to a bucket list loses its importance, and so does a memo moved to a to-do
    // list; a bucket item moved to a to-do list keeps it.
    if (bucketTarget && task.type != ItemKind::Bucket)
        moved.importance = 0;
    else if (!memoTarget && !bucketTarget && task.type == ItemKind::Memo)
        moved.importance = 0;
    if (memoTarget)
        moved.sortOrder = targetMaxSortOrder + 1;
    return moved;
}

QString moveItemWord(const ItemKind& itemType)
{
    // These three kinds use their own text; a bucket item gets a longer phrase and any other kind
    // the plain word "item".
    if (itemType == ItemKind::Appointment || itemType == ItemKind::Task || itemType == ItemKind::Memo)
        return itemType.text();
    if (itemType == ItemKind::Bucket)
        return QStringLiteral("bucket item");
    return QStringLiteral("item");
}

QString crossTypeMoveText(const QString& what, const ListKind& listType)
{
    return QStringLiteral("You can move %1 to a %2 list, but some detail which is not supported by a %2 list will "
                          "be lost. Is this OK?")
        .arg(what, listType.text());
}

QString seriesItemsNotMovedText(int count)
{
    // A count of 1 gives "1 repeating item was not moved."; a count of 3 gives "3 repeating items
    // were not moved.".
    return QStringLiteral("%1 repeating item%2 %3 not moved.")
        .arg(count)
        .arg(count > 1 ? QStringLiteral("s") : QString())
        .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

MoveWriteResult moveTaskToList(StoreCore& core, const QString& taskId, const QString& listId)
{
    // The list check and the write run in one transaction, so they see the same state of the
    // store.
    return core.transaction([&] {
        const std::optional<TaskList> target = getTaskListById(core, listId);
        // Nothing is written when the target list no longer exists.
        if (!target)
            return MoveWriteResult::listGone;
        return moveOne(core, taskId, *target);
    });
}

MoveWrites moveTasksToList(StoreCore& core, const QStringList& taskIds, const QString& listId)
{
    return core.transaction([&] {
        MoveWrites writes;
        const std::optional<TaskList> target = getTaskListById(core, listId);
        if (!target) {
            writes.listGone = true;
            return writes;
        }
        for (const QString& id : taskIds) {
            // Items that are gone and items in a series are both counted as skipped; the two
            // causes are not told apart.
            if (moveOne(core, id, *target) == MoveWriteResult::moved)
                ++writes.moved;
            else
                ++writes.skipped;
        }
        return writes;
    });
}
