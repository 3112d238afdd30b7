#include "screens/editor_sheets.h"

#include "domain/detached_task.h"
#include "domain/ids.h"
#include "presentation/editor_form_rules.h"
#include "screens/task_edit_wrapper_db.h"
#include "screens/task_edit_wrapper_draft.h"
#include "services/app_state.h"
#include "services/editing/move_operations.h"
#include "services/editing/new_item_saver.h"
#include "services/editing/stored_item_saver.h"
#include "services/editing/task_operations.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/navigator.h"

#include <QPointer>

#include <memory>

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
    const OperationResult result = co_await (state->taskOperations().*operation)(std::move(opened), std::move(edited));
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
    TaskEditorForm::DataAction save = [guard](TaskEditorData working) {
        return saveNewItem(guard, std::move(working));
    };
    auto* content = new TaskEditWrapperDraft(draft, &editorKey, restored, std::move(save));
    // A save still running (from a sheet closed meanwhile) holds this one's save actions too.
    NewItemSaver& saver = state.newItemSaver();
    content->form()->setSaveHeld(saver.isSaving());
    QObject::connect(&saver, &NewItemSaver::savingChanged, content->form(), &TaskEditorForm::setSaveHeld);
    return openBracketed(state, std::nullopt, sheet, content);
}

namespace {

using WrapperHolder = std::shared_ptr<QPointer<TaskEditWrapperDb>>;

// A cancelled series question leaves the editor open with the stored deadline put back.
QCoro::Task<bool> saveStoredItem(QPointer<AppState> state, Task stored, TaskEditorData working, WrapperHolder wrapper)
{
    if (!state)
        co_return false;
    const StoredItemSaveOutcome outcome = co_await state->storedItemSaver().save(std::move(stored), std::move(working));
    if (outcome.revertDeadline && *wrapper)
        (*wrapper)->revertDeadlineTo(outcome.deadline);
    co_return outcome.closeEditor;
}

QCoro::Task<bool> realiveStoredItem(QPointer<AppState> state, Task stored, TaskEditorData working)
{
    if (!state)
        co_return false;
    const StoredItemSaveOutcome outcome =
        co_await state->storedItemSaver().realive(std::move(stored), std::move(working));
    co_return outcome.closeEditor;
}

QCoro::Task<bool> moveStoredItem(QPointer<AppState> state, Task stored)
{
    if (!state)
        co_return false;
    const MoveOutcome outcome = co_await state->moveOperations().moveTask(std::move(stored));
    co_return moveClosesEditor(outcome);
}

// opened: the entry the editor is for; stored: the row every save compares against (the stored row, or
// the occurrence's substitute row); draft: a working copy saved before a restart, which the form starts
// from. Every operation runs in objects the application state owns; the sheet's content is reached only
// through a guarded pointer.
BottomSheet* openEntryEditor(AppState& state, EditorKey& editorKey, const Occurrence& opened, const Task& stored,
                             std::optional<TaskEditorData> draft)
{
    Navigator* navigator = AppKeys::navigator();
    if (!navigator)
        return nullptr;
    auto* sheet = new BottomSheet(navigator->host());
    const bool initialHasChanges = draft.has_value();
    QPointer<AppState> guard(&state);
    auto wrapper = std::make_shared<QPointer<TaskEditWrapperDb>>();
    TaskEditorForm::Actions actions;
    actions.onSave = [guard, stored, wrapper](TaskEditorData working) {
        return saveStoredItem(guard, stored, std::move(working), wrapper);
    };
    actions.realiveShown = true;
    actions.onRealive = [guard, stored](TaskEditorData working) {
        return realiveStoredItem(guard, stored, std::move(working));
    };
    // The item as it is stored moves, not the unsaved edits.
    actions.moveShown = true;
    actions.onMove = [guard, stored] { return moveStoredItem(guard, stored); };
    // Scope, excepted day and cutoff come from the entry as opened, never from an unsaved deadline.
    const EditorOperation complete = &TaskOperations::completeFromEditor;
    const EditorOperation remove = &TaskOperations::deleteFromEditor;
    actions.complete = [guard, complete, opened](QString, Task edited) {
        return runFromEditor(guard, complete, opened, std::move(edited));
    };
    actions.remove = [guard, remove, opened](QString, Task edited) {
        return runFromEditor(guard, remove, opened, std::move(edited));
    };
    auto* content = new TaskEditWrapperDb(state.database(), stored.id, stored, std::move(draft), opened.id, &editorKey,
                                          initialHasChanges, std::move(actions));
    *wrapper = content;
    return openBracketed(state, stored.id, sheet, content);
}

Task rowOf(const Occurrence& entry)
{
    return entry.task && !entry.isVirtual ? *entry.task : syntheticTaskForOccurrence(entry);
}

} // namespace

BottomSheet* openStoredItemEditor(AppState& state, EditorKey& editorKey, const Occurrence& entry)
{
    return openEntryEditor(state, editorKey, entry, rowOf(entry), std::nullopt);
}

BottomSheet* reopenStoredItemEditor(AppState& state, EditorKey& editorKey, const Occurrence& opened,
                                    const TaskEditorData& saved)
{
    return openEntryEditor(state, editorKey, opened, rowOf(opened), saved);
}
