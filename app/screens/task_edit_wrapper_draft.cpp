#include "screens/task_edit_wrapper_draft.h"

#include "domain/ids.h"
#include "presentation/editor_form_rules.h"

#include <QVBoxLayout>

TaskEditWrapperDraft::TaskEditWrapperDraft(const TaskEditorData& draft, EditorKey* editorKey, bool restored,
                                           TaskEditorForm::DataAction onSave, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("taskEditWrapperDraft"));
    TaskEditorForm::Actions actions;
    actions.onSave = std::move(onSave);
    // A fading key of its own: a new item has no card to fade.
    m_form = new TaskEditorForm(editorKey, newUuid(), std::nullopt, draftFormData(draft), std::move(actions),
                                /*isDraft=*/true, /*initialHasChanges=*/restored, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
}
