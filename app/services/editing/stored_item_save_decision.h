#pragma once

#include "domain/rows.h"
#include "operations/stored_item_save.h"
#include "presentation/task_editor_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

// What the save of an edited stored item decided once its questions were answered: the write, and what
// the editor and the user are told about it.
struct StoredItemSaveDecision {
    enum class Editor {
        close,
        stayOpen, // a question was closed without a button: the form stays as the user left it
        revertDeadline, // "Cancel": the form's deadline goes back to the stored one
    };

    StoredItemSavePlan plan;
    Editor editor = Editor::close;
    // Shown once the plan is written; empty for none.
    QString message;
    // Shown as an error when the plan found the item or its series gone; empty: the editor closes silently.
    QString goneMessage;
    // The item's alarms are cleared, then set again from the written row.
    bool refreshAlarms = false;

    bool operator==(const StoredItemSaveDecision&) const = default;
};

// Asks the series questions (through the prompter) that the edit of `stored` into `working` raises and
// decides the save, reading no store. `working` already holds the list the item is saved into;
// `listMissing`: the user answered "List deleted" and chose to keep the item. A new series' zone name is
// left for the caller to fill in just before it writes.
QCoro::Task<StoredItemSaveDecision> decideStoredItemSave(Task stored, TaskEditorData working, bool listMissing);
