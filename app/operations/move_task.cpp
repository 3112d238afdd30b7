#include "operations/move_task.h"

#include "database/store_core.h"
#include "database/store_queries.h"

namespace {

const QString kTodo = QStringLiteral("todo");
const QString kMemo = QStringLiteral("memo");
const QString kBucket = QStringLiteral("bucket");
const QString kTask = QStringLiteral("task");
const QString kAppointment = QStringLiteral("appointment");

bool isTimedType(const QString& itemType)
{
    return itemType == kTask || itemType == kAppointment;
}

MoveWriteResult moveOne(StoreCore& core, const QString& taskId, const TaskList& target)
{
    const std::optional<Task> row = getTaskById(core, taskId);
    if (!row)
        return MoveWriteResult::itemGone;
    if (row->seriesId)
        return MoveWriteResult::itemInSeries;
    const qint64 maxSortOrder = target.type == kMemo ? getMaxSortOrderForList(core, target.id) : 0;
    updateTask(core, movedTask(*row, target, maxSortOrder));
    return MoveWriteResult::moved;
}

} // namespace

QString itemTypeForList(const QString& itemType, const QString& listType)
{
    if (listType == kMemo || listType == kBucket)
        return listType;
    return isTimedType(itemType) ? itemType : kTask;
}

bool isCrossType(const QString& itemType, const QString& listType)
{
    if (listType == kMemo || listType == kBucket)
        return itemType != listType;
    return !isTimedType(itemType);
}

Task movedTask(const Task& task, const TaskList& target, qint64 targetMaxSortOrder)
{
    Task moved = task;
    moved.listId = target.id;
    moved.type = itemTypeForList(task.type, target.type);
    if (target.type == kMemo || target.type == kBucket) {
        moved.deadlineUtc.reset();
        moved.timeToComplete = 0;
        moved.alertOffsets.reset();
    }
    if (target.type == kBucket && task.type != kBucket)
        moved.importance = 0;
    else if (target.type != kMemo && target.type != kBucket && task.type == kMemo)
        moved.importance = 0;
    if (target.type == kMemo)
        moved.sortOrder = targetMaxSortOrder + 1;
    return moved;
}

QString moveItemWord(const QString& itemType)
{
    if (itemType == kAppointment || itemType == kTask || itemType == kMemo)
        return itemType;
    if (itemType == kBucket)
        return QStringLiteral("bucket item");
    return QStringLiteral("item");
}

QString crossTypeMoveText(const QString& what, const QString& listType)
{
    return QStringLiteral("You can move %1 to a %2 list, but some detail which is not supported by a %2 list will "
                          "be lost. Is this OK?")
        .arg(what, listType);
}

QString seriesItemsNotMovedText(int count)
{
    return QStringLiteral("%1 repeating item%2 %3 not moved.")
        .arg(count)
        .arg(count > 1 ? QStringLiteral("s") : QString())
        .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

MoveWriteResult moveTaskToList(StoreCore& core, const QString& taskId, const QString& listId)
{
    return core.transaction([&] {
        const std::optional<TaskList> target = getTaskListById(core, listId);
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
            if (moveOne(core, id, *target) == MoveWriteResult::moved)
                ++writes.moved;
            else
                ++writes.skipped;
        }
        return writes;
    });
}
