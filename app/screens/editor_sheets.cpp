#include "screens/editor_sheets.h"

#include "app_state.h"
#include "database/ids.h"
#include "detached_task.h"
#include "screens/task_edit_wrapper_db.h"
#include "screens/task_edit_wrapper_draft.h"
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
    // The new-item save rule is not available yet: Save stays disabled until it is.
    TaskEditorForm::DataAction save;
    auto* content = new TaskEditWrapperDraft(draft, &editorKey, restored, std::move(save));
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
