/*
 * Saves an edit of a stored item. It marks the id in `m_saving`, settles the list, gets a
 * decision, writes the plan under a write pass, then follows up with culling, alarms and a snack
 * bar. `closeWith`, `stayOpen` and `revertDeadline` build the outcomes that tell the editor what
 * to do. `realive` stores the edited item as not completed through `TaskOperations`.
 */
#include "services/editing/stored_item_saver.h"

#include "database/app_database.h"
#include "domain/timezone_utils.h"
#include "operations/stored_item_save.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/list_to_save_into.h"
#include "services/editing/stored_item_save_decision.h"
#include "services/editing/task_operations.h"
#include "services/seams/app_snack_bar.h"
#include "services/work/store_write_gate.h"

namespace {

// Marks an item as being saved for as long as the save runs.
class SavingMark {
public:
    SavingMark(QSet<QString>& saving, QString id)
        : m_saving(saving)
        , m_id(std::move(id))
    {
        // Inserted here and removed in the destructor, so the id leaves the set on every exit from
        // `save`.
        m_saving.insert(m_id);
    }
    ~SavingMark() { m_saving.remove(m_id); }
    // Copying is deleted: a copy's destructor would remove the id while the original mark still
    // stands.
    SavingMark(const SavingMark&) = delete;
    SavingMark& operator=(const SavingMark&) = delete;

private:
    QSet<QString>& m_saving;
    QString m_id;
};

StoredItemSaveOutcome closeWith(const QString& message = QString(), bool isError = false)
{
    StoredItemSaveOutcome outcome;
    outcome.closeEditor = true;
    // With an empty message the outcome only closes the editor and no snack bar is shown.
    if (!message.isEmpty()) {
        outcome.message = message;
        outcome.messageIsError = isError;
        // The toolkit's default duration: these are the editor's own messages, not app-wide ones.
        AppSnackBar::show(message, isError, AppSnackBar::kScreenDurationMs);
    }
    return outcome;
}

StoredItemSaveOutcome stayOpen()
{
    // A default-constructed outcome. `save` also returns it when the same id is already being
    // saved.
    return {};
}

StoredItemSaveOutcome revertDeadline(const Task& stored)
{
    StoredItemSaveOutcome outcome;
    outcome.revertDeadline = true;
    // The stored deadline can be empty, in which case the form goes back to having none.
    outcome.deadline = stored.deadlineUtc;
    return outcome;
}

} // namespace

StoredItemSaver::StoredItemSaver(AppDatabase& database, TaskOperations& operations)
    : m_database(database)
    , m_operations(operations)
{
}

QCoro::Task<StoredItemSaveOutcome> StoredItemSaver::save(Task stored, TaskEditorData working)
{
    // The guard is per item: different items may save at the same time, but a second save of the
    // same id does nothing.
    if (isSaving(stored.id))
        co_return stayOpen();
    const SavingMark mark(m_saving, stored.id);
    // Taken before any await, so a restore finishing during the questions makes
    // `requireNoRestoreSince` throw.
    const int restoresNoted = StoreWriteGate::restoresDone();

    // The list: when it was deleted meanwhile, the user decides where the item goes (or discards it).
    const bool listMissing = !getTaskListById(m_database.core(), working.listId);
    const std::optional<QString> target = co_await listToSaveInto(m_database, working.listId, working.type);
    // A discarded item closes the editor with no message and no write.
    if (!target)
        co_return closeWith();
    working.listId = *target;

    StoredItemSaveDecision decision = co_await decideStoredItemSave(stored, std::move(working), listMissing);
    switch (decision.editor) {
    case StoredItemSaveDecision::Editor::close:
        break;
    case StoredItemSaveDecision::Editor::stayOpen:
        co_return stayOpen();
    case StoredItemSaveDecision::Editor::revertDeadline:
        co_return revertDeadline(stored);
    }

    StoredItemSavePlan& plan = decision.plan;
    if (plan.write == StoredItemSavePlan::Write::newSeries)
        plan.timeZoneName = co_await TimeZoneUtils::getLocalTimezone();
    SeriesEditResult written = SeriesEditResult::skipped;
    {
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        StoreWriteGate::requireNoRestoreSince(restoresNoted);
        // Not awaited: the plan is applied while the pass is held, and the braces release the pass
        // right after.
        written = applyStoredItemSavePlan(m_database.core(), plan);
    }
    // The gone message is shown as an error; if it is empty, `closeWith` shows nothing and just
    // closes.
    if (written == SeriesEditResult::gone)
        co_return closeWith(decision.goneMessage, true);
    // Culling starts only after a detach that was written; a gone result has already returned
    // above.
    if (plan.write == StoredItemSavePlan::Write::detach)
        m_operations.startCulling();
    if (decision.refreshAlarms) {
        // Alarms are cleared even when the new row has no deadline. They are set again only when
        // it has both a deadline and offsets.
        co_await NotificationManager::clearTaskAlarmsIfReady();
        if (plan.row.deadlineUtc && plan.row.alertOffsets)
            co_await scheduleAlarmsForTask(plan.row);
    }
    co_return closeWith(decision.message);
}

QCoro::Task<StoredItemSaveOutcome> StoredItemSaver::realive(Task stored, TaskEditorData working)
{
    // The edited row keeps the stored id, and its completion time is cleared so the item comes
    // back as not completed.
    Task edited = working.toDbTask(stored.id);
    edited.dateTimeCompleted.reset();
    // An item gone meanwhile is reported by the operation; either way there is nothing left to edit.
    co_await m_operations.realiveTask(stored, edited);
    co_return closeWith();
}
