#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "operations/task_actions.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;
class EntryFades;

// The answer to the completion scope question ("Complete repeat task").
enum class TaskCompleteAction {
    completeALl, // "Complete all": this one and every earlier one not yet done, and end the series
    detachFromSeries, // "Just this one"
    cancel, // "Cancel", or the question closed without an answer
};

// The answer to the deletion scope question ("Delete task(s)?").
enum class DeleteTaskScopeAction {
    detachFromSeries, // "Delete just this one"
    entireSeries, // "Delete all repeats"
    cancel, // "Cancel", or the question closed without an answer
};

QCoro::Task<TaskCompleteAction> askCompleteScope(ItemKind itemType);
QCoro::Task<DeleteTaskScopeAction> askDeleteScope(ItemKind itemType);

// How an operation ended.
enum class OperationResult {
    done, // written
    cancelled, // the scope question was cancelled or dismissed: nothing written
    gone, // the item or its series was deleted meanwhile: nothing written; the user was told
    busy, // an operation on the same entry is still running: this one did nothing
};

// Completing, deleting and reviving items, from the cards and from the editor. Owned by the application
// state, it outlives every view: once the user has confirmed an action, its animation, fade and write
// run to the end even when the view that started it is gone, and nothing here waits on a widget.
//
// Order of every completion and deletion: the scope question (series items only), the animation chosen
// in the settings, the entry's 800 ms fade (EntryFades, keyed by entry id), then the write, so the
// watched queries drop the card after it has faded. Writes read the item again first (see
// task_actions.h): an item deleted meanwhile is not brought back, the user is told it is gone (snack
// bar) and the result is `gone`.
//
// Every write waits for a restore under way (StoreWriteGate); one whose item was read before a restore
// replaced the store writes nothing and fails with RestoredMeanwhile.
//
// The operations let store errors propagate: the editor stays open on a failure. Callers that do not
// wait for the result (cards) start them with launch(), which reports a failure in a snack bar.
//
// Cards:
//   ops.launch(ops.completeOccurrence(entry));     // to-do card
//   ops.launch(ops.taskDelete(row));               // bucket and memo cards
// Editor (stays open on `cancelled`, closes otherwise):
//   const OperationResult r = co_await ops.completeFromEditor(openedRow, data.toDbTask(taskId));
class TaskOperations : public QObject {
    Q_OBJECT
public:
    TaskOperations(AppDatabase& database, EntryFades& fades, QObject* parent = nullptr);

    // A list entry, stored or generated.
    QCoro::Task<OperationResult> completeOccurrence(Occurrence entry);
    QCoro::Task<OperationResult> deleteOccurrence(Occurrence entry);
    // A stored row as a card shows it.
    QCoro::Task<OperationResult> taskComplete(Task row);
    // Clears the completion time of the stored row (nothing for no row); with `edited`, that row is
    // stored whole. No question, animation or fade.
    QCoro::Task<OperationResult> realiveTask(std::optional<Task> row, std::optional<Task> edited = std::nullopt);

    // From the editor. `opened` is the entry the editor was opened for: Occurrence::fromTask(stored row),
    // or the generated occurrence; `edited` is the working copy as a row (TaskEditorData::toDbTask).
    // The scope, the excepted day and the "Complete all" cutoff come from `opened`, never from an
    // unsaved change of the deadline; a stand-alone completion stores `edited` whole, "Just this one"
    // stores its fields with the opened deadline. The fade runs under the opened entry's id.
    QCoro::Task<OperationResult> completeFromEditor(Occurrence opened, Task edited);
    QCoro::Task<OperationResult> deleteFromEditor(Occurrence opened, Task edited);
    // The same, given the row the editor was opened with: the stored row, or the substitute row of a
    // generated occurrence (syntheticTaskForOccurrence), told apart by having a series id and no row
    // stored under its id.
    QCoro::Task<OperationResult> completeFromEditor(Task openedRow, Task edited);
    QCoro::Task<OperationResult> deleteFromEditor(Task openedRow, Task edited);

    // Fades the entry, then runs the write (the moves use fadeThenMove) with a pass of the store's write
    // gate. A write that throws shows the entry again and the error propagates; so does RestoredMeanwhile
    // when a restore replaced the store since restoresNoted (StoreWriteGate::restoresDone() when the
    // caller read what it writes), without writing.
    QCoro::Task<void> fadeThenDelete(std::function<void()> write, QString entryId, int restoresNoted);
    QCoro::Task<void> fadeThenMove(QString entryId, std::function<void()> write, int restoresNoted);

    // Culls every series after the current event, unless a restore is under way (the next culling tries
    // again): a single-member write does not wait for it.
    void startCulling();

    // Runs an operation to its end without the caller waiting; a failure is shown in a red snack bar.
    void launch(QCoro::Task<OperationResult> operation);

    // Whether an operation on the entry is running (between the question and the write).
    bool isRunning(const QString& entryId) const { return m_running.contains(entryId); }

private:
    struct Subject {
        Occurrence opened;
        std::optional<Task> edited;
    };

    QCoro::Task<OperationResult> complete(Subject subject);
    QCoro::Task<OperationResult> remove(Subject subject);
    Occurrence openedEntry(const Task& openedRow);
    // Fades the entry and runs the write; the entry is shown again unless the write removed it.
    QCoro::Task<WriteResult> fadeThenWrite(QString entryId, std::function<WriteResult()> write, int restoresNoted);
    // Tells the user that the item (or, for a series-wide write, its series) no longer exists.
    static OperationResult reportGone(bool seriesWrite);

    AppDatabase& m_database;
    EntryFades& m_fades;
    QSet<QString> m_running;
};
