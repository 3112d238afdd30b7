#include "screens/editor_sheets.h"

#include "app_state.h"
#include "database/ids.h"
#include "detached_task.h"
#include "screens/task_edit_wrapper_db.h"
#include "screens/task_edit_wrapper_draft.h"
#include "services/new_item_saver.h"
#include "services/task_operations.h"
#include "util/editor_form_rules.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/navigator.h"

#include <QPointer>

namespace {

// The sheet, bracketed by the editor notices. The closing notice is bound to the state, which outlives
// the sheet: it follows every way the sheet can close.
BottomSheet* openBracketed(AppState& state, std::optional<QString> taskId, BottomSheet* sheet, QWidget* content)
{
    Navigator* navigator = AppKeys::navigator();
    state.editorIsOpenNotify(std::move(taskId));
    sheet->setObjectName(QStringLiteral("editorSheet"));
    sheet->setContent(content);
    QPointer<AppState> owner(&state);
    QObject::connect(sheet, &BottomSheet::closed, &state, [owner] {
        if (owner)
            runDetached(owner->editorIsClosedNotify());
    });
    navigator->openSheet(sheet);
    return sheet;
}

// The editor closes once the item is stored or discarded; a save still running from an earlier sheet
// stores nothing and leaves this one open.
QCoro::Task<bool> saveNewItem(QPointer<AppState> state, TaskEditorData working)
{
    if (!state)
        co_return false;
    const NewItemSaveOutcome outcome = co_await state->newItemSaver().save(std::move(working));
    co_return outcome.kind != NewItemSaveOutcome::Kind::busy;
}

using EditorOperation = QCoro::Task<OperationResult> (TaskOperations::*)(Occurrence opened, Task edited);

// Complete or delete from the editor: it stays open with its edits when the scope question was cancelled.
QCoro::Task<bool> runFromEditor(QPointer<AppState> state, EditorOperation operation, Occurrence opened, Task edited)
{
    if (!state)
        co_return false;
    const OperationResult result =
        co_await (state->taskOperations().*operation)(std::move(opened), std::move(edited));
    co_return result != OperationResult::cancelled;
}

} // namespace

BottomSheet* openNewItemEditor(AppState& state, EditorKey& editorKey, const TaskList& list,
                               const NewItemDefaults& defaults)
{
    return openDraftEditor(state, editorKey, newItemEditorData(list, defaults.allDayOn, defaults.type), false);
}

BottomSheet* openDraftEditor(AppState& state, EditorKey& editorKey, const TaskEditorData& draft, bool restored)
{
    Navigator* navigator = AppKeys::navigator();
    if (!navigator)
        return nullptr;
    auto* sheet = new BottomSheet(navigator->host());
    QPointer<AppState> guard(&state);
    TaskEditorForm::DataAction save = [guard](TaskEditorData working) { return saveNewItem(guard, std::move(working)); };
    auto* content = new TaskEditWrapperDraft(draft, &editorKey, restored, std::move(save));
    // A save still running (from a sheet closed meanwhile) holds this one's save actions too.
    NewItemSaver& saver = state.newItemSaver();
    content->form()->setSaveHeld(saver.isSaving());
    QObject::connect(&saver, &NewItemSaver::savingChanged, content->form(), &TaskEditorForm::setSaveHeld);
    return openBracketed(state, std::nullopt, sheet, content);
}

namespace {

// opened: the entry the editor is for; row: what the form starts from.
BottomSheet* openEntryEditor(AppState& state, EditorKey& editorKey, const Occurrence& opened, const Task& row,
                             bool initialHasChanges)
{
    Navigator* navigator = AppKeys::navigator();
    if (!navigator)
        return nullptr;
    auto* sheet = new BottomSheet(navigator->host());
    // Saving an edit of a stored item, re-alive and move come later: their buttons stay disabled.
    TaskEditorForm::Actions actions;
    actions.realiveShown = true;
    actions.moveShown = true;
    // Scope, excepted day and cutoff come from the entry as opened, never from an unsaved deadline.
    QPointer<AppState> guard(&state);
    const EditorOperation complete = &TaskOperations::completeFromEditor;
    const EditorOperation remove = &TaskOperations::deleteFromEditor;
    actions.complete = [guard, complete, opened](QString, Task edited) {
        return runFromEditor(guard, complete, opened, std::move(edited));
    };
    actions.remove = [guard, remove, opened](QString, Task edited) {
        return runFromEditor(guard, remove, opened, std::move(edited));
    };
    auto* content = new TaskEditWrapperDb(state.database(), row.id, row, opened.id, &editorKey, initialHasChanges,
                                          std::move(actions));
    return openBracketed(state, row.id, sheet, content);
}

} // namespace

BottomSheet* openStoredItemEditor(AppState& state, EditorKey& editorKey, const Occurrence& entry)
{
    const Task row = entry.task && !entry.isVirtual ? *entry.task : syntheticTaskForOccurrence(entry);
    return openEntryEditor(state, editorKey, entry, row, false);
}

BottomSheet* reopenStoredItemEditor(AppState& state, EditorKey& editorKey, const Task& stored,
                                    const TaskEditorData& saved)
{
    return openEntryEditor(state, editorKey, Occurrence::fromTask(stored), saved.toDbTask(stored.id), true);
}
