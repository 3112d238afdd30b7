#pragma once

#include "domain/rows.h"
#include "presentation/task_editor_data.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;
class TaskOperations;

// What a save of an edited stored item asks of the editor.
struct StoredItemSaveOutcome {
    // The editor closes (saved, discarded, or nothing left to save); otherwise it stays open with its
    // edits.
    bool closeEditor = false;
    // A series question was cancelled: the form's deadline goes back to `deadline` (the stored one,
    // possibly none) without marking a change.
    bool revertDeadline = false;
    std::optional<QDateTime> deadline;
    // The message the user was shown (a snack bar), empty for none.
    QString message;
    bool messageIsError = false;
};

// The save rule of the editor for an item that is already stored, or for a generated occurrence of a
// repeat series edited as its substitute row. Owned by the application state, so a save the user has
// confirmed runs to its end whatever happens to the sheet.
//
// From the row the editor opened (`stored`: the stored row read by id, or the occurrence's substitute
// row; never an unsaved working copy) and the working copy it decides: a plain update, a new repeat
// series, taking the item out of its series or changing the whole series, asking the user where a series
// member is concerned (every question closed without a button counts as its Cancel). The answers decide
// a plan (decideStoredItemSave), which one store operation writes (applyStoredItemSavePlan). Every write reads
// the item (and its series) again first: an item deleted meanwhile is not brought back, and the user is
// told. Only after the "List deleted" question, where the user chose to keep the item, is it stored even
// if it was deleted along with its list.
//
// The write waits for a restore under way; once a restore has replaced the store since the save began,
// nothing is written and RestoredMeanwhile propagates. Store errors propagate: the editor stays open and
// reports them.
class StoredItemSaver {
public:
    StoredItemSaver(AppDatabase& database, TaskOperations& operations);

    // `working`: the form's working copy with the typed title and note in it.
    QCoro::Task<StoredItemSaveOutcome> save(Task stored, TaskEditorData working);
    // Re-alive: the working copy stored whole without its completion time (alarms untouched). Closes the
    // editor, also when the item was gone (the user is told).
    QCoro::Task<StoredItemSaveOutcome> realive(Task stored, TaskEditorData working);

    // A save of the item is waiting for a question or the store; a second one does nothing meanwhile.
    bool isSaving(const QString& taskId) const { return m_saving.contains(taskId); }

private:
    AppDatabase& m_database;
    TaskOperations& m_operations;
    QSet<QString> m_saving;
};
