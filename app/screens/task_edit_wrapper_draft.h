#pragma once

#include "presentation/task_editor_data.h"
#include "screens/task_editor_form.h"

#include <QWidget>

class EditorKey;

// The editor sheet's content for an item that does not exist yet: the item editor form as a new item,
// opened with the draft's fields (never done, in no series), and the save rule it is given.
class TaskEditWrapperDraft : public QWidget {
    Q_OBJECT
public:
    // restored: the draft was reopened after a restart, so the form starts as changed and Close asks
    // before discarding it. onSave: the new-item save rule (completing with true once the item is stored
    // or discarded, which closes the sheet); none while it cannot run.
    TaskEditWrapperDraft(const TaskEditorData& draft, EditorKey* editorKey, bool restored,
                         TaskEditorForm::DataAction onSave, QWidget* parent = nullptr);

    TaskEditorForm* form() const { return m_form; }

private:
    TaskEditorForm* m_form;
};
