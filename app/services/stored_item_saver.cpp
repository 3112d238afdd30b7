/*
 * Writes an edited stored item back to the store and decides, asking the user where needed, how
 * the edit meets repeat series. save() blocks a second save of the same id with SavingMark and
 * resolves the list to save into. It then compares the stored row with the edited one and takes
 * the first matching branch, in a fixed order: a deleted list, a removed repeat, a removed or
 * changed deadline of a series member, a new repeat with a deadline, a plain write, or a question
 * about editing the series. Each branch returns an outcome that closes the editor, keeps it open,
 * or puts the stored deadline back. realive() clears the completion and hands the item to
 * TaskOperations.
 */
#include "services/stored_item_saver.h"

#include "database/app_database.h"
#include "services/app_snack_bar.h"
#include "services/list_to_save_into.h"
#include "services/notification_manager.h"
#include "services/series_questions.h"
#include "services/task_operations.h"
#include "domain/alert_offsets.h"
#include "domain/friendly_text.h"
#include "operations/series_edits.h"
#include "domain/timezone_utils.h"

namespace {

bool isTimed(const ItemKind& type)
{
    return type.isTimed();
}

// The words of the questions and messages, from the working copy's type.
struct Words {
    // Only Appointment gets "appointment time"; every other type is spoken of as having a
    // deadline.
    explicit Words(const ItemKind& type)
        : type(typeWord(type))
        , Type(typeWordCapitalised(type))
        , aType(typeWordWithArticle(type))
        , deadline(type == ItemKind::Appointment ? QStringLiteral("appointment time")
                                                         : QStringLiteral("deadline"))
        , Deadline(type == ItemKind::Appointment ? QStringLiteral("Appointment time")
                                                         : QStringLiteral("Deadline"))
    {
    }
    QString type;
    // Type is the capitalised word used at the start of titles and messages, and aType carries an
    // article for use in the middle of a sentence.
    QString Type;
    QString aType;
    QString deadline;
    QString Deadline;
};

// Marks an item as being saved for as long as the save runs.
class SavingMark {
public:
    // The id stays in the saver's set until save()'s coroutine frame ends, whichever co_return it
    // takes, so isSaving() reports it across every awaited question.
    SavingMark(QSet<QString>& saving, QString id)
        : m_saving(saving)
        , m_id(std::move(id))
    {
        m_saving.insert(m_id);
    }
    ~SavingMark() { m_saving.remove(m_id); }
    SavingMark(const SavingMark&) = delete;
    SavingMark& operator=(const SavingMark&) = delete;

private:
    // Refers to the saver's own set, so the mark must not outlive the StoredItemSaver.
    QSet<QString>& m_saving;
    QString m_id;
};

// With no message the editor closes silently; otherwise the message is shown at once and also
// returned in the outcome.
StoredItemSaveOutcome closeWith(const QString& message = QString(), bool isError = false)
{
    StoredItemSaveOutcome outcome;
    outcome.closeEditor = true;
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
    return {};
}

// The editor is told to put back the stored deadline, which may be empty; closeEditor is not set.
StoredItemSaveOutcome revertDeadline(const Task& stored)
{
    StoredItemSaveOutcome outcome;
    outcome.revertDeadline = true;
    outcome.deadline = stored.deadlineUtc;
    return outcome;
}

StoredItemSaveOutcome itemGone()
{
    return closeWith(QStringLiteral("This item no longer exists."), true);
}

// The whole row by id, in one transaction with the check that the item is still live; with
// IfDeleted::store it is inserted or replaced whatever became of it.
bool saveWholeRow(StoreCore& core, const Task& row, IfDeleted ifDeleted)
{
    // The upsert writes the row even when it was deleted meanwhile, so this path always reports
    // success.
    if (ifDeleted == IfDeleted::store) {
        upsertTask(core, row);
        return true;
    }
    // The existence check and the update share one transaction, so a delete cannot fall between
    // them; false means the row is gone, and callers turn that into itemGone().
    return core.transaction([&] {
        if (!getTaskById(core, row.id))
            return false;
        return updateTask(core, row);
    });
}

} // namespace

StoredItemSaver::StoredItemSaver(AppDatabase& database, TaskOperations& operations)
    : m_database(database)
    , m_operations(operations)
{
}

QCoro::Task<StoredItemSaveOutcome> StoredItemSaver::save(Task stored, TaskEditorData working)
{
    // A second save of the same item, made while the first is still waiting on a question, leaves
    // the editor as it is.
    if (isSaving(stored.id))
        co_return stayOpen();
    const SavingMark mark(m_saving, stored.id);
    StoreCore& core = m_database.core();

    // The list: when it was deleted meanwhile, the user decides where the item goes (or discards it).
    const bool listMissing = !getTaskListById(core, working.listId);
    const std::optional<QString> target = co_await listToSaveInto(m_database, working.listId, working.type);
    // No target means the user discarded the item, so the editor closes without a message.
    if (!target)
        co_return closeWith();
    working.listId = *target;
    // The user chose to keep the item although its list was deleted (with the list's items and series).
    const IfDeleted ifDeleted = listMissing ? IfDeleted::store : IfDeleted::skip;

    // Built after the list is resolved, so the row carries the chosen list.
    const Task row = working.toDbTask(stored.id);
    const bool wasDone = stored.dateTimeCompleted.has_value();
    const bool timed = isTimed(working.type);
    const bool wasMember = stored.seriesId.has_value();
    // Only timed types count as series members; an untimed working copy is never still in a
    // series.
    const bool stillMember = timed && working.seriesId.has_value();
    const bool repeatRemoved = timed && wasMember && !working.seriesId;
    // A repeat counts as new only when the item was outside any series and the recurrence text is
    // non-empty.
    const bool newRepeat = timed && !wasMember && working.recurrenceJson && !working.recurrenceJson->isEmpty();
    const bool deadlineAdded = !stored.deadlineUtc && row.deadlineUtc;
    const bool deadlineRemoved = stored.deadlineUtc && !row.deadlineUtc;
    // Adding a deadline where there was none is neither a change nor a removal. For example, 09:00
    // Monday moved to 17:00 Monday gives sameDay; moved to 09:00 Tuesday it gives dayChanged.
    const bool deadlineChanged =
        !deadlineAdded && !deadlineRemoved && stored.deadlineUtc && *stored.deadlineUtc != *row.deadlineUtc;
    const bool sameDay = deadlineChanged && isSameDay(*stored.deadlineUtc, *row.deadlineUtc);
    const bool dayChanged = deadlineChanged && !sameDay;
    const Words words(working.type);

    // Out of the series, stored on its own; culling then ends a series this left without items.
    const auto detachAndSave = [&]() -> bool {
        SeriesEditResult result = detachTaskFromSeriesAndSave(core, stored, row, ifDeleted);
        if (result == SeriesEditResult::skipped) {
            // A member without a deadline has no day to except: it is still taken out, edits and all.
            Task standalone = row;
            standalone.seriesId.reset();
            result = saveWholeRow(core, standalone, ifDeleted) ? SeriesEditResult::written : SeriesEditResult::gone;
        }
        if (result == SeriesEditResult::gone)
            return false;
        // Runs only after a successful write, because detaching may leave a series with no items.
        startCullingSeriess(m_database);
        return true;
    };
    const auto detach = [&]() -> StoredItemSaveOutcome {
        if (!detachAndSave())
            return itemGone();
        return closeWith(words.Type + QStringLiteral(" detached from sequence"));
    };
    // Applies the row's edits to the whole series; a series deleted meanwhile is reported as an
    // error.
    const auto editSeries = [&](const QString& message) -> StoredItemSaveOutcome {
        if (applySeriesEdit(core, stored, row) == SeriesEditResult::gone)
            return closeWith(QStringLiteral("This repeat series no longer exists."), true);
        return closeWith(message);
    };

    if (listMissing && wasMember) {
        // The user has already answered "List deleted": no further question or message.
        detachAndSave();
        co_return closeWith();
    }

    // Tested before the deadline branch, so removing the repeat and changing the deadline together
    // asks only about the removal. A completed item (wasDone) skips every series question and is
    // written at the plain-save branch.
    if (!wasDone && repeatRemoved) {
        const std::optional<RepeatTaskDetachOrCancelAction> answer = co_await handleRepeatDetachOrCancel(
            QStringLiteral("Go ahead and save it"),
            QStringLiteral("You removed the repeat specification from this %1 which is part of a repeat sequence. If "
                           "you go ahead and save it, it will be removed from the sequence.")
                .arg(words.type),
            QStringLiteral("Recurrence removed"));
        // Any answer other than detach, including closing the question, keeps the editor open;
        // unlike the deadline branch, nothing is reverted.
        if (answer != RepeatTaskDetachOrCancelAction::detachFromSeries)
            co_return stayOpen();
        co_return detach();
    }

    if (!wasDone && stillMember && (deadlineChanged || deadlineRemoved)) {
        // A removed deadline, or one moved to another day, can apply only to this item, so the
        // only choices are to detach it or to cancel.
        if (deadlineRemoved || dayChanged) {
            const QString title = words.Deadline + (deadlineRemoved ? QStringLiteral(" removed") : QStringLiteral(" changed"));
            const QString message =
                deadlineRemoved
                    ? QStringLiteral("You've removed the %1 for this %2, but it's a member of a repeat series. You can "
                                     "remove it for this %2, but not the whole series.")
                          .arg(words.deadline, words.type)
                    : QStringLiteral("You can change the _time_ for a repeat series, but not the day as it would "
                                     "disrupt the other members of the series. You can change the day for just this "
                                     "%1, but not the whole series.")
                          .arg(words.type);
            const std::optional<RepeatTaskDetachOrCancelAction> answer =
                co_await handleRepeatDetachOrCancel(QStringLiteral("Just this ") + words.type, message, title);
            // "Cancel" puts the stored deadline back; closing the question without a button leaves the
            // form as the user left it.
            if (!answer)
                co_return stayOpen();
            if (*answer != RepeatTaskDetachOrCancelAction::detachFromSeries)
                co_return revertDeadline(stored);
            co_return detach();
        }
        // A time change on the same day may go to the whole series or to this item alone.
        const std::optional<RepeatTaskDetachOrAllOrCancelAction> answer = co_await handleRepeatDetachOrAllOrCancel(
            QStringLiteral("You've changed the %1: do you want it to apply to all the %2s in the repeat series or just "
                           "this one?")
                .arg(words.deadline, words.type),
            words.Deadline + QStringLiteral(" changed"));
        // Closing this question counts as Cancel and puts the stored deadline back.
        switch (answer.value_or(RepeatTaskDetachOrAllOrCancelAction::cancel)) {
        case RepeatTaskDetachOrAllOrCancelAction::detachFromSeries:
            co_return detach();
        case RepeatTaskDetachOrAllOrCancelAction::entireSeries:
            co_return editSeries(QStringLiteral("All %1s in series updated").arg(words.type));
        case RepeatTaskDetachOrAllOrCancelAction::cancel:
            break;
        }
        co_return revertDeadline(stored);
    }

    // Builds a series from this row in the local time zone; createSeriesFromTask gets the row and
    // ifDeleted, and nothing else here writes the row.
    if (!wasDone && newRepeat && row.deadlineUtc) {
        const QString zone = co_await TimeZoneUtils::getLocalTimezone();
        if (createSeriesFromTask(core, working.recurrenceJson, row, zone, ifDeleted) == SeriesEditResult::gone)
            co_return itemGone();
        co_return closeWith();
    }

    // Reached by completed items, and by unfinished non-members with no repeat to create.
    if (wasDone || !wasMember) {
        if (!saveWholeRow(core, row, ifDeleted))
            co_return itemGone();
        // Alarms are redone only for timed types when their alert data or the type changed. New
        // alarms are scheduled only when a deadline and offsets exist.
        if (timed && (alarmsDiffer(stored, row) || stored.type != row.type)) {
            co_await NotificationManager::clearTaskAlarmsIfReady();
            if (row.deadlineUtc && row.alertOffsets)
                co_await scheduleAlarmsForTask(row);
        }
        // Here newRepeat implies there is no deadline, because the branch above took every new
        // repeat that has one.
        if (!wasDone && newRepeat) {
            // A repeat needs a deadline to start from: the edits are kept, the repeat is not.
            co_return closeWith(QStringLiteral("%1 saved, but it does not repeat: a repeat needs %2.")
                                    .arg(words.Type, words.type == QLatin1String("appointment")
                                                         ? QStringLiteral("an appointment time")
                                                         : QStringLiteral("a deadline")));
        }
        co_return closeWith();
    }

    // Reached by an unfinished series member whose edit neither removed the repeat nor removed or
    // changed the deadline, for example a new title or an added deadline. An untimed member lands
    // here as well.
    const std::optional<RepeatTaskDetachOrAllOrCancelAction> answer = co_await handleRepeatDetachOrAllOrCancel(
        QStringLiteral("You made changes to %1 which is part of a repeat sequence. Do you want to apply this change to "
                       "the other occurrences too, or just this one? (If you just want to edit this one, it will be "
                       "removed from the sequence so subsequent changes to the sequence won't affect this %2.)")
            .arg(words.aType, words.type),
        QStringLiteral("Edit repeat ") + words.type);
    // Closing the question counts as Cancel.
    switch (answer.value_or(RepeatTaskDetachOrAllOrCancelAction::cancel)) {
    case RepeatTaskDetachOrAllOrCancelAction::detachFromSeries:
        co_return detach();
    case RepeatTaskDetachOrAllOrCancelAction::entireSeries:
        co_return editSeries(QStringLiteral("Series %1s updated").arg(words.type));
    case RepeatTaskDetachOrAllOrCancelAction::cancel:
        break;
    }
    co_return revertDeadline(stored);
}

QCoro::Task<StoredItemSaveOutcome> StoredItemSaver::realive(Task stored, TaskEditorData working)
{
    // The completion is cleared on the edited copy, so the form's edits go along with the
    // un-completing.
    Task edited = working.toDbTask(stored.id);
    edited.dateTimeCompleted.reset();
    // An item gone meanwhile is reported by the operation; either way there is nothing left to edit.
    co_await m_operations.realiveTask(stored, edited);
    co_return closeWith();
}
