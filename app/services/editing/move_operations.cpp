/*
 * Carries out moves of tasks between lists, for the editor and for a selection. Both paths refuse
 * repeat-series items and note the store's restore count before any question. Both offer live
 * lists in the user's order through showMoveToListDialog, and confirm a move into another kind of
 * list. The single move writes through TaskOperations::fadeThenMove after the move animation. The
 * multiple move awaits beforeMove, then writes all items under one write pass. Fades of items that
 * stay in their list are cleared so their entries show again.
 */
#include "services/editing/move_operations.h"

#include "database/app_database.h"
#include "domain/friendly_text.h"
#include "operations/move_task.h"
#include "presentation/list_order.h"
#include "services/animation/entry_fades.h"
#include "services/animation/task_animations.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/list_picker.h"
#include "services/editing/task_operations.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/prompter.h"
#include "services/work/store_write_gate.h"

#include <algorithm>

namespace {

QString cannotMoveText(const Task& row)
{
    return QStringLiteral("This %1 is part of a repeat series and cannot be moved.").arg(typeWord(row.type));
}

enum Answer { kCancel = 0, kConfirm = 1 };

QCoro::Task<void> cannotMove(QString text)
{
    PromptRequest request;
    request.title = QStringLiteral("Cannot move");
    request.text = std::move(text);
    request.buttons = {{QStringLiteral("OK"), kCancel}};
    // OK and a dismissal give the same answer, and the answer is not looked at.
    request.dismissResult = kCancel;
    co_await Prompter::instance().ask(std::move(request));
}

// "Some details will be lost": true only for "Confirm".
QCoro::Task<bool> confirmCrossTypeMove(QString what, ListKind listType)
{
    PromptRequest request;
    request.title = QStringLiteral("Some details will be lost");
    request.text = crossTypeMoveText(what, listType);
    request.buttons = {{QStringLiteral("Cancel"), kCancel}, {QStringLiteral("Confirm"), kConfirm}};
    request.dismissResult = kCancel;
    co_return co_await Prompter::instance().ask(std::move(request)) == kConfirm;
}

bool dropsAlarms(const Task& row, const TaskList& target)
{
    return row.alertOffsets && (target.type == ListKind::Memo || target.type == ListKind::Bucket);
}

void reportListGone(const TaskList& target)
{
    AppSnackBar::show(QStringLiteral("\"%1\" was deleted meanwhile: nothing was moved.").arg(target.title), true);
}

} // namespace

// listOrder is kept as a function so the order is read each time the picker opens.
MoveOperations::MoveOperations(AppDatabase& database, TaskOperations& operations, EntryFades& fades,
                               std::function<QStringList()> listOrder, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_operations(operations)
    , m_fades(fades)
    , m_listOrder(std::move(listOrder))
{
}

QCoro::Task<MoveOutcome> MoveOperations::moveTask(Task row)
{
    if (row.seriesId) {
        QString text = cannotMoveText(row);
        co_await cannotMove(std::move(text));
        co_return MoveOutcome::refused;
    }
    // Taken before any dialog opens, and handed to fadeThenMove together with the write.
    const int restoresNoted = StoreWriteGate::restoresDone();
    std::vector<TaskList> lists = liveListsInUserOrder(m_database.core(), m_listOrder());
    const std::optional<TaskList> target = co_await showMoveToListDialog(std::move(lists), row.listId);
    if (!target)
        co_return MoveOutcome::notMoved;
    if (isCrossType(row.type, target->type)) {
        QString what = QStringLiteral("this ") + moveItemWord(row.type);
        const bool confirmed = co_await confirmCrossTypeMove(std::move(what), target->type);
        if (!confirmed)
            co_return MoveOutcome::notMoved;
    }

    co_await showTaskAnimationMoved(this);
    if (dropsAlarms(row, *target))
        co_await NotificationManager::clearTaskAlarmsIfReady();
    // Only the write lambda assigns result; if it does not run, the item is reported gone.
    MoveWriteResult result = MoveWriteResult::itemGone;
    const QString listId = target->id;
    std::function<void()> write = [this, &result, id = row.id, listId] {
        result = moveTaskToList(m_database.core(), id, listId);
    };
    co_await m_operations.fadeThenMove(row.id, std::move(write), restoresNoted);
    if (result != MoveWriteResult::moved)
        m_fades.clear(row.id); // still in its list: shown again

    switch (result) {
    case MoveWriteResult::moved:
        co_return MoveOutcome::moved;
    case MoveWriteResult::listGone:
        reportListGone(*target);
        co_return MoveOutcome::listGone;
    // The write found the item in a series when it reread it, even though the editor's copy had
    // none.
    case MoveWriteResult::itemInSeries: {
        QString text = cannotMoveText(row);
        co_await cannotMove(std::move(text));
        co_return MoveOutcome::refused;
    }
    // itemGone leaves the switch and reaches the common message below.
    case MoveWriteResult::itemGone:
        break;
    }
    AppSnackBar::show(QStringLiteral("This item no longer exists."), true);
    co_return MoveOutcome::itemGone;
}

QCoro::Task<MultiMoveOutcome> MoveOperations::moveMultipleTasks(QString currentListId, QStringList selectedIds,
                                                                BeforeMove beforeMove,
                                                                std::function<void()> clearSelection)
{
    MultiMoveOutcome outcome;
    const int restoresNoted = StoreWriteGate::restoresDone();
    StoreCore& core = m_database.core();
    std::vector<Task> movable;
    // Ids whose rows are gone are skipped without a count. Example: three ids, with one deleted,
    // one in a series and one plain, give one movable item and seriesItems 1.
    for (const QString& id : selectedIds) {
        std::optional<Task> row = getTaskById(core, id);
        if (!row)
            continue;
        if (row->seriesId)
            ++outcome.seriesItems;
        else
            movable.push_back(std::move(*row));
    }
    // Set up front so every early return below reports a cancel; it is cleared only once a list is
    // picked and confirmed.
    outcome.cancelled = true;
    if (movable.empty() && outcome.seriesItems == 0) {
        // Deleted meanwhile (a sync): nothing is left to move, and no series is to blame.
        AppSnackBar::show(QStringLiteral("The selected items no longer exist."), true);
        if (clearSelection)
            clearSelection();
        co_return outcome;
    }
    // Only series items remain, and the selection is left as it is.
    if (movable.empty()) {
        QString text = QStringLiteral("All selected items are part of repeat series and cannot be moved.");
        co_await cannotMove(std::move(text));
        co_return outcome;
    }

    std::vector<TaskList> lists = liveListsInUserOrder(core, m_listOrder());
    const std::optional<TaskList> target = co_await showMoveToListDialog(std::move(lists), currentListId);
    if (!target)
        co_return outcome;
    // A single item needing conversion is enough to ask once for the whole group.
    const bool crossType = std::any_of(movable.cbegin(), movable.cend(),
                                       [&](const Task& row) { return isCrossType(row.type, target->type); });
    if (crossType) {
        // Counts only the movable items: five selected with two series items reads "these 3
        // items".
        QString what =
            movable.size() == 1 ? QStringLiteral("this item") : QStringLiteral("these %1 items").arg(movable.size());
        const bool confirmed = co_await confirmCrossTypeMove(std::move(what), target->type);
        if (!confirmed)
            co_return outcome;
    }
    outcome.cancelled = false;

    // ids is what beforeMove receives; order keeps the selection's order for the writes.
    QSet<QString> ids;
    QStringList order;
    for (const Task& row : movable) {
        ids.insert(row.id);
        order.append(row.id);
    }
    if (beforeMove)
        co_await beforeMove(ids);
    for (const Task& row : movable) {
        // The clearing call takes no id, so it runs once for each item that would lose its alarms.
        if (dropsAlarms(row, *target))
            co_await NotificationManager::clearTaskAlarmsIfReady();
    }
    MoveWrites writes;
    {
        // The pass is held only for this block. requireNoRestoreSince throws if a restore came
        // after the ids were read, which ends the coroutine with that exception before any write.
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        StoreWriteGate::requireNoRestoreSince(restoresNoted);
        writes = moveTasksToList(core, order, target->id);
    }
    outcome.moved = writes.moved;
    if (clearSelection)
        clearSelection();

    // A vanished list outranks the series notice, so only one snack bar is shown.
    if (writes.listGone) {
        for (const QString& id : order)
            m_fades.clear(id); // still in their list: shown again
        reportListGone(*target);
    } else if (outcome.seriesItems > 0)
        AppSnackBar::show(seriesItemsNotMovedText(outcome.seriesItems), false, AppSnackBar::kScreenDurationMs);
    co_return outcome;
}
