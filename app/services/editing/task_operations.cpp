/*
 * Completes, deletes and revives list entries for both cards and the editor. Each public entry
 * point wraps its arguments in a Subject, which holds the opened entry and an optional edited row,
 * and passes it to complete or remove. Those refuse a second run on the same entry id, ask the
 * scope question for series members, play the animation, then fade the entry and write inside
 * fadeThenWrite under a pass of the store's write gate. The running-ids set and the entry fades
 * are the state shared across calls. The restore counter is noted before any question, so a
 * restore that replaced the store during the wait makes the write fail. After a write that is not
 * series-wide, alarms are cleared and, for stored series members, culling is queued.
 */
#include "services/editing/task_operations.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "domain/friendly_text.h"
#include "operations/occurrence_actions.h"
#include "services/animation/entry_fades.h"
#include "services/animation/task_animations.h"
#include "services/desktop/notification_manager.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/prompter.h"
#include "services/work/store_write_gate.h"

#include <QTimer>

#include <exception>

namespace {

// Marks an entry as being operated on for as long as the operation's coroutine runs.
class RunningMark {
public:
    // Adds the id on construction and removes it in the destructor, so every co_return or
    // exception of the owning coroutine frees the entry again.
    RunningMark(QSet<QString>& running, QString entryId)
        : m_running(running)
        , m_entryId(std::move(entryId))
    {
        m_running.insert(m_entryId);
    }
    ~RunningMark() { m_running.remove(m_entryId); }
    // Copying is deleted so that two marks never remove the same id.
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    // A reference to the operations' set: the mark must not outlive it.
    QSet<QString>& m_running;
    QString m_entryId;
};

// The stored row of a series member, or the row that stands for a generated one.
Task memberRow(const Occurrence& entry)
{
    // A generated occurrence has no stored row, so the substitute row built from the occurrence
    // stands in and the single-member writes always get a row.
    return entry.task ? *entry.task : syntheticTaskForOccurrence(entry);
}

ItemKind itemTypeOf(const Occurrence& opened, const std::optional<Task>& edited)
{
    // The working copy's kind wins, so a kind changed in the editor is the word the scope question
    // uses.
    return edited ? edited->type : opened.type();
}

} // namespace

// Any answer other than the two action buttons becomes cancel, including the dismiss result and
// any unexpected value.
QCoro::Task<TaskCompleteAction> askCompleteScope(ItemKind itemType)
{
    const QString word = typeWord(itemType);
    PromptRequest request;
    request.title = QStringLiteral("Complete repeat ") + word;
    request.text =
        QStringLiteral("This ") + word
        + QStringLiteral(" is one of a repeat sequence. Complete just this one, or complete all - this one and "
                         "any earlier ones not yet done - and stop the repeats?");
    request.buttons = {
        {QStringLiteral("Cancel"), int(TaskCompleteAction::cancel)},
        {QStringLiteral("Just this one"), int(TaskCompleteAction::detachFromSeries)},
        {QStringLiteral("Complete all"), int(TaskCompleteAction::completeALl)},
    };
    request.buttons.back().tonal = true;
    // Closing the question without a button yields the Cancel value, so it is read as a cancel.
    request.dismissResult = int(TaskCompleteAction::cancel);
    const int answer = co_await Prompter::instance().ask(std::move(request));
    switch (answer) {
    case int(TaskCompleteAction::completeALl):
        co_return TaskCompleteAction::completeALl;
    case int(TaskCompleteAction::detachFromSeries):
        co_return TaskCompleteAction::detachFromSeries;
    default:
        co_return TaskCompleteAction::cancel;
    }
}

// Same shape as the completion question: only the two delete buttons lead to a write, and
// everything else is cancel.
QCoro::Task<DeleteTaskScopeAction> askDeleteScope(ItemKind itemType)
{
    const QString word = typeWord(itemType);
    PromptRequest request;
    request.title = QStringLiteral("Delete ") + word + QStringLiteral("(s)?");
    request.text =
        QStringLiteral("This ") + word
        + QStringLiteral(" is one of a repeat sequence; do you want to remove just this one, or all the repeats?");
    request.buttons = {
        {QStringLiteral("Cancel"), int(DeleteTaskScopeAction::cancel)},
        {QStringLiteral("Delete just this one"), int(DeleteTaskScopeAction::detachFromSeries)},
        {QStringLiteral("Delete all repeats"), int(DeleteTaskScopeAction::entireSeries)},
    };
    request.buttons.back().tonal = true;
    request.dismissResult = int(DeleteTaskScopeAction::cancel);
    const int answer = co_await Prompter::instance().ask(std::move(request));
    switch (answer) {
    case int(DeleteTaskScopeAction::detachFromSeries):
        co_return DeleteTaskScopeAction::detachFromSeries;
    case int(DeleteTaskScopeAction::entireSeries):
        co_return DeleteTaskScopeAction::entireSeries;
    default:
        co_return DeleteTaskScopeAction::cancel;
    }
}

// Only references are kept: the database and the fades must outlive this object.
TaskOperations::TaskOperations(AppDatabase& database, EntryFades& fades, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_fades(fades)
{
}

QCoro::Task<OperationResult> TaskOperations::completeOccurrence(Occurrence entry)
{
    // No working copy is passed, so the write works from the entry as stored.
    Subject subject{std::move(entry), std::nullopt};
    co_return co_await complete(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::deleteOccurrence(Occurrence entry)
{
    Subject subject{std::move(entry), std::nullopt};
    co_return co_await remove(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::taskComplete(Task row)
{
    Subject subject{Occurrence::fromTask(row), std::nullopt};
    co_return co_await complete(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::completeFromEditor(Occurrence opened, Task edited)
{
    Subject subject{std::move(opened), std::move(edited)};
    co_return co_await complete(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::deleteFromEditor(Occurrence opened, Task edited)
{
    Subject subject{std::move(opened), std::move(edited)};
    co_return co_await remove(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::completeFromEditor(Task openedRow, Task edited)
{
    // openedEntry decides whether the row is a stored item or stands for a generated occurrence.
    Subject subject{openedEntry(openedRow), std::move(edited)};
    co_return co_await complete(std::move(subject));
}

QCoro::Task<OperationResult> TaskOperations::deleteFromEditor(Task openedRow, Task edited)
{
    Subject subject{openedEntry(openedRow), std::move(edited)};
    co_return co_await remove(std::move(subject));
}

// A row with a series id and no stored row under its id becomes a virtual entry without a row,
// which sends the write down the generated-occurrence path. A row without a series id always stays
// a stored item.
Occurrence TaskOperations::openedEntry(const Task& openedRow)
{
    Occurrence entry = Occurrence::fromTask(openedRow);
    // A stored row, even a tombstone, makes it a stored item: the write then finds it gone.
    if (openedRow.seriesId && !m_database.core().selectFirst<Task>("id = ?", {openedRow.id})) {
        entry.isVirtual = true;
        entry.task.reset();
    }
    return entry;
}

QCoro::Task<OperationResult> TaskOperations::realiveTask(std::optional<Task> row, std::optional<Task> edited)
{
    // With no row there is nothing to revive; it counts as done and writes nothing.
    if (!row)
        co_return OperationResult::done;
    // Noted before waiting for the gate, so a restore that finishes during the wait makes
    // requireNoRestoreSince fail instead of writing into the new store.
    const int restoresNoted = StoreWriteGate::restoresDone();
    WriteResult result = WriteResult::gone;
    {
        // The pass is held only inside this block, so the gate is released before the fade is
        // cleared and the user is told.
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        StoreWriteGate::requireNoRestoreSince(restoresNoted);
        // The leading :: selects the free store function rather than this member of the same name.
        result = ::realiveTask(m_database.core(), row->id, edited);
    }
    // The entry faded out when it was completed; it is shown again now.
    m_fades.clear(row->id);
    if (result == WriteResult::gone) {
        AppSnackBar::show(QStringLiteral("This item no longer exists."), true);
        co_return OperationResult::gone;
    }
    co_return OperationResult::done;
}

QCoro::Task<OperationResult> TaskOperations::complete(Subject s)
{
    // A second call while one runs on the same id returns busy at once; the mark then holds the id
    // across the question, animation, fade and write.
    if (isRunning(s.opened.id))
        co_return OperationResult::busy;
    const RunningMark mark(m_running, s.opened.id);
    // Noted before the question, so even a restore completed while the question is open prevents
    // the write.
    const int restoresNoted = StoreWriteGate::restoresDone();

    // Items without a series are asked nothing; this default never decides anything, because
    // seriesWide also needs a series id.
    TaskCompleteAction action = TaskCompleteAction::detachFromSeries;
    if (s.opened.seriesId()) {
        action = co_await askCompleteScope(itemTypeOf(s.opened, s.edited));
        if (action == TaskCompleteAction::cancel)
            co_return OperationResult::cancelled;
    }
    // The animation plays before the fade, so the card stays visible under it.
    co_await showTaskAnimationCompleted(this);

    const bool seriesWide = s.opened.seriesId() && action == TaskCompleteAction::completeALl;
    // The store operation is chosen when the gate lets the write run: a stand-alone item is
    // completed with its working copy, Complete all completes the series up to the opened deadline
    // and ends it, and a generated or stored member is completed alone. s is captured by reference
    // and lives in this coroutine's frame across the awaited write.
    std::function<WriteResult()> write = [this, &s, seriesWide]() {
        StoreCore& core = m_database.core();
        if (!s.opened.seriesId())
            return completeStandaloneTask(core, s.opened.id, s.edited);
        if (seriesWide)
            return completeSeriesToDateAndEnd(core, *s.opened.seriesId(), s.opened.deadlineUtc);
        if (s.opened.isVirtual)
            return completeVirtualOccurrence(core, s.opened, s.edited);
        return completeSingleMemberOfSeries(core, memberRow(s.opened), s.edited);
    };
    const WriteResult result = co_await fadeThenWrite(s.opened.id, std::move(write), restoresNoted);
    // The series-wide flag picks whether the user hears that the series or the item is gone.
    if (result == WriteResult::gone)
        co_return reportGone(seriesWide);

    // Only single-member completions of series items clear alarms. Generated occurrences clear
    // occurrence alarms, and stored members clear task alarms and queue culling without waiting
    // for it.
    if (s.opened.seriesId() && !seriesWide) {
        if (s.opened.isVirtual) {
            co_await NotificationManager::clearOccurrenceAlarmsIfReady();
        } else {
            co_await NotificationManager::clearTaskAlarmsIfReady();
            startCulling();
        }
    }
    co_return OperationResult::done;
}

QCoro::Task<OperationResult> TaskOperations::remove(Subject s)
{
    if (isRunning(s.opened.id))
        co_return OperationResult::busy;
    const RunningMark mark(m_running, s.opened.id);
    const int restoresNoted = StoreWriteGate::restoresDone();

    DeleteTaskScopeAction action = DeleteTaskScopeAction::detachFromSeries;
    if (s.opened.seriesId()) {
        action = co_await askDeleteScope(itemTypeOf(s.opened, s.edited));
        if (action == DeleteTaskScopeAction::cancel)
            co_return OperationResult::cancelled;
    }
    co_await showTaskAnimationDeleted(this);

    const bool seriesWide = s.opened.seriesId() && action == DeleteTaskScopeAction::entireSeries;
    std::function<WriteResult()> write = [this, &s, seriesWide]() {
        StoreCore& core = m_database.core();
        if (!s.opened.seriesId())
            return deleteStandaloneTask(core, s.opened.id);
        if (seriesWide)
            return deleteEntireSeries(core, *s.opened.seriesId());
        if (s.opened.isVirtual)
            return deleteVirtualOccurrence(core, s.opened);
        return deleteSingleMemberOfSeries(core, memberRow(s.opened));
    };
    const WriteResult result = co_await fadeThenWrite(s.opened.id, std::move(write), restoresNoted);
    if (result == WriteResult::gone)
        co_return reportGone(seriesWide);

    // Unlike completion, stand-alone deletions also clear task alarms here, while culling is
    // queued only for stored series members.
    if (!seriesWide) {
        if (s.opened.isVirtual) {
            co_await NotificationManager::clearOccurrenceAlarmsIfReady();
        } else {
            co_await NotificationManager::clearTaskAlarmsIfReady();
            if (s.opened.seriesId())
                startCulling();
        }
    }
    co_return OperationResult::done;
}

// The void write is reported as always written, so after success the entry stays faded until the
// queries drop it; a throw still goes through fadeThenWrite's recovery.
QCoro::Task<void> TaskOperations::fadeThenDelete(std::function<void()> write, QString entryId, int restoresNoted)
{
    std::function<WriteResult()> run = [write = std::move(write)]() {
        write();
        return WriteResult::written;
    };
    co_await fadeThenWrite(std::move(entryId), std::move(run), restoresNoted);
}

// Takes the same path as a deletion, with the id first.
QCoro::Task<void> TaskOperations::fadeThenMove(QString entryId, std::function<void()> write, int restoresNoted)
{
    co_await fadeThenDelete(std::move(write), std::move(entryId), restoresNoted);
}

QCoro::Task<WriteResult> TaskOperations::fadeThenWrite(QString entryId, std::function<WriteResult()> write,
                                                       int restoresNoted)
{
    // The fade runs to its end before the gate is asked, so the card has disappeared before any
    // write happens.
    co_await m_fades.fadeOut(entryId);
    WriteResult result = WriteResult::gone;
    try {
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        // Throws without writing when a restore has replaced the store since restoresNoted, and
        // the catch below then shows the entry again.
        StoreWriteGate::requireNoRestoreSince(restoresNoted);
        result = write();
    } catch (...) {
        // Nothing was written: the entry must not stay invisible.
        m_fades.clear(entryId);
        throw;
    }
    // Any result other than written, such as gone, makes the entry visible again. After a write
    // the fade stays so the card is not seen again before the queries drop it.
    if (result != WriteResult::written)
        m_fades.clear(entryId);
    co_return result;
}

void TaskOperations::launch(QCoro::Task<OperationResult> operation)
{
    // The lambda takes the operation by value and owns it, so failures are reported without the
    // caller awaiting. std::exception messages are shown as they are, and anything else gets a
    // fixed text.
    [](QCoro::Task<OperationResult> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            AppSnackBar::show(QString::fromUtf8(error.what()), true);
        } catch (...) {
            AppSnackBar::show(QStringLiteral("The item could not be changed."), true);
        }
    }(std::move(operation));
}

void TaskOperations::startCulling()
{
    // A zero delay runs the culling after the current event, so the caller's write and alarm
    // clearing finish first.
    QTimer::singleShot(0, this, [this] {
        // While a restore is under way nothing is culled and no retry is scheduled here; a later
        // culling covers it.
        if (StoreWriteGate::restoring())
            return;
        try {
            cullSeriess(m_database.core());
        } catch (const std::exception&) {
            // Culling is housekeeping: the next one tries again.
        }
    });
}

// Static, and it returns gone, so callers can co_return its result directly.
OperationResult TaskOperations::reportGone(bool seriesWrite)
{
    AppSnackBar::show(seriesWrite ? QStringLiteral("This repeat series no longer exists.")
                                  : QStringLiteral("This item no longer exists."),
                      true);
    return OperationResult::gone;
}
