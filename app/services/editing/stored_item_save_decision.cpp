/*
 * Turns the difference between the stored row and the edited working copy into a write plan. Where
 * the edit touches a repeat series member, it asks the series questions first. The flags computed
 * at the top drive an ordered chain of checks, and the first one that matches returns. Three
 * lambdas fill the shared decision and return a copy of it: `nothing` for an editor outcome
 * without a write, `detach`, and `editSeries`.
 */
#include "services/editing/stored_item_save_decision.h"

#include "domain/alert_offsets.h"
#include "domain/friendly_text.h"
#include "services/editing/series_questions.h"

namespace {

// The words of the questions and messages, from the working copy's type.
struct Words {
    // Built once from the working type; the deadline words switch to "appointment time" only for
    // `ItemKind::Appointment`.
    explicit Words(const ItemKind& type)
        : type(typeWord(type))
        , typeCapitalised(typeWordCapitalised(type))
        , aType(typeWordWithArticle(type))
        , deadline(type == ItemKind::Appointment ? QStringLiteral("appointment time") : QStringLiteral("deadline"))
        , deadlineCapitalised(type == ItemKind::Appointment ? QStringLiteral("Appointment time")
                                                            : QStringLiteral("Deadline"))
    {
    }
    QString type;
    QString typeCapitalised;
    QString aType;
    QString deadline;
    QString deadlineCapitalised;
};

const QString kItemGone = QStringLiteral("This item no longer exists.");

} // namespace

QCoro::Task<StoredItemSaveDecision> decideStoredItemSave(Task stored, TaskEditorData working, bool listMissing)
{
    using Write = StoredItemSavePlan::Write;
    using Editor = StoredItemSaveDecision::Editor;

    // The deadline comparisons below use this converted row, not the working copy's own field.
    const Task row = working.toDbTask(stored.id);
    const bool wasDone = stored.dateTimeCompleted.has_value();
    const bool timed = working.type.isTimed();
    const bool wasMember = stored.seriesId.has_value();
    // Both membership flags require a timed type. A member edited into an untimed type is neither
    // `stillMember` nor `repeatRemoved`, so it reaches the final question.
    const bool stillMember = timed && working.seriesId.has_value();
    const bool repeatRemoved = timed && wasMember && !working.seriesId;
    const bool newRepeat = timed && !wasMember && working.recurrenceJson && !working.recurrenceJson->isEmpty();
    const bool deadlineAdded = !stored.deadlineUtc && row.deadlineUtc;
    const bool deadlineRemoved = stored.deadlineUtc && !row.deadlineUtc;
    // Only a deadline present on both sides and different counts as changed. Adding or removing
    // one never sets this flag.
    const bool deadlineChanged =
        !deadlineAdded && !deadlineRemoved && stored.deadlineUtc && *stored.deadlineUtc != *row.deadlineUtc;
    const bool sameDay = deadlineChanged && isSameDay(*stored.deadlineUtc, *row.deadlineUtc);
    // A changed deadline is either `sameDay` or `dayChanged`, never both. `isSameDay` decides
    // which.
    const bool dayChanged = deadlineChanged && !sameDay;
    const Words words(working.type);

    StoredItemSaveDecision decision;
    decision.plan.stored = stored;
    decision.plan.row = row;
    // The user chose to keep the item although its list was deleted (with the list's items and series).
    decision.plan.ifDeleted = listMissing ? IfDeleted::store : IfDeleted::skip;

    // The lambdas capture `decision` by reference and return it by value, so each return carries
    // everything set on it up to that point.
    const auto nothing = [&](Editor editor) {
        decision.editor = editor;
        return decision;
    };
    // Out of the series, stored on its own; culling then ends a series this left without items.
    const auto detach = [&] {
        decision.plan.write = Write::detach;
        decision.message = words.typeCapitalised + QStringLiteral(" detached from sequence");
        decision.goneMessage = kItemGone;
        return decision;
    };
    const auto editSeries = [&](const QString& message) {
        decision.plan.write = Write::wholeSeries;
        decision.message = message;
        decision.goneMessage = QStringLiteral("This repeat series no longer exists.");
        return decision;
    };

    // Checked first, so a member whose list was deleted is detached without any of the questions
    // below.
    if (listMissing && wasMember) {
        // The user has already answered "List deleted": no further question or message.
        decision.plan.write = Write::detach;
        co_return decision;
    }

    // Completed items never get a series question; every branch asking one requires `!wasDone`.
    if (!wasDone && repeatRemoved) {
        const std::optional<RepeatTaskDetachOrCancelAction> answer = co_await handleRepeatDetachOrCancel(
            QStringLiteral("Go ahead and save it"),
            QStringLiteral("You removed the repeat specification from this %1 which is part of a repeat sequence. If "
                           "you go ahead and save it, it will be removed from the sequence.")
                .arg(words.type),
            QStringLiteral("Recurrence removed"));
        // Both a dismissal and Cancel keep the editor open here; neither reverts the deadline.
        if (answer != RepeatTaskDetachOrCancelAction::detachFromSeries)
            co_return nothing(Editor::stayOpen);
        co_return detach();
    }

    if (!wasDone && stillMember && (deadlineChanged || deadlineRemoved)) {
        // A removed deadline or a different day offers only "just this one". A time change on the
        // same day reaches the three-way question below.
        if (deadlineRemoved || dayChanged) {
            const QString title =
                words.deadlineCapitalised + (deadlineRemoved ? QStringLiteral(" removed") : QStringLiteral(" changed"));
            const QString message =
                deadlineRemoved
                    ? QStringLiteral("You've removed the %1 for this %2, but it's a member of a repeat series. You can "
                                     "remove it for this %2, but not the whole series.")
                          .arg(words.deadline, words.type)
                    : QStringLiteral("You can change the time for a repeat series, but not the day as it would "
                                     "disrupt the other members of the series. You can change the day for just this "
                                     "%1, but not the whole series.")
                          .arg(words.type);
            const std::optional<RepeatTaskDetachOrCancelAction> answer =
                co_await handleRepeatDetachOrCancel(QStringLiteral("Just this ") + words.type, message, title);
            // "Cancel" puts the stored deadline back; closing the question without a button leaves the
            // form as the user left it.
            if (!answer)
                co_return nothing(Editor::stayOpen);
            if (*answer != RepeatTaskDetachOrCancelAction::detachFromSeries)
                co_return nothing(Editor::revertDeadline);
            co_return detach();
        }
        const std::optional<RepeatTaskDetachOrAllOrCancelAction> answer = co_await handleRepeatDetachOrAllOrCancel(
            QStringLiteral("You've changed the %1: do you want it to apply to all the %2s in the repeat series or just "
                           "this one?")
                .arg(words.deadline, words.type),
            words.deadlineCapitalised + QStringLiteral(" changed"));
        // Here a dismissal counts as cancel and reverts the deadline, unlike the two-button
        // question above.
        switch (answer.value_or(RepeatTaskDetachOrAllOrCancelAction::cancel)) {
        case RepeatTaskDetachOrAllOrCancelAction::detachFromSeries:
            co_return detach();
        case RepeatTaskDetachOrAllOrCancelAction::entireSeries:
            co_return editSeries(QStringLiteral("All %1s in series updated").arg(words.type));
        case RepeatTaskDetachOrAllOrCancelAction::cancel:
            break;
        }
        co_return nothing(Editor::revertDeadline);
    }

    // A new repeat without a deadline falls through to the whole-row branch, which stores the
    // edits and explains why there is no repeat.
    if (!wasDone && newRepeat && row.deadlineUtc) {
        decision.plan.write = Write::newSeries;
        decision.plan.ruleText = working.recurrenceJson;
        decision.goneMessage = kItemGone;
        co_return decision;
    }

    // Reached by completed items and by non-members; undone members go on to the last question.
    if (wasDone || !wasMember) {
        decision.plan.write = Write::wholeRow;
        decision.goneMessage = kItemGone;
        // Alarms are refreshed only for timed types, and only when the alarms differ or the type
        // changed.
        decision.refreshAlarms = timed && (alarmsDiffer(stored, row) || stored.type != row.type);
        if (!wasDone && newRepeat) {
            // A repeat needs a deadline to start from: the edits are kept, the repeat is not.
            decision.message = QStringLiteral("%1 saved, but it does not repeat: a repeat needs %2.")
                                   .arg(words.typeCapitalised, words.type == QLatin1String("appointment")
                                                                   ? QStringLiteral("an appointment time")
                                                                   : QStringLiteral("a deadline"));
        }
        co_return decision;
    }

    // Reached by an undone member whose edit neither removed the repeat nor changed or removed the
    // deadline, and by a member edited into an untimed type.
    const std::optional<RepeatTaskDetachOrAllOrCancelAction> answer = co_await handleRepeatDetachOrAllOrCancel(
        QStringLiteral("You made changes to %1 which is part of a repeat sequence. Do you want to apply this change to "
                       "the other occurrences too, or just this one? (If you just want to edit this one, it will be "
                       "removed from the sequence so subsequent changes to the sequence won't affect this %2.)")
            .arg(words.aType, words.type),
        QStringLiteral("Edit repeat ") + words.type);
    switch (answer.value_or(RepeatTaskDetachOrAllOrCancelAction::cancel)) {
    case RepeatTaskDetachOrAllOrCancelAction::detachFromSeries:
        co_return detach();
    case RepeatTaskDetachOrAllOrCancelAction::entireSeries:
        co_return editSeries(QStringLiteral("Series %1s updated").arg(words.type));
    case RepeatTaskDetachOrAllOrCancelAction::cancel:
        break;
    }
    // Cancel and a dismissed question both revert the deadline.
    co_return nothing(Editor::revertDeadline);
}
