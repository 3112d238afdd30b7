#pragma once

#include "domain/rows.h"
#include "screens/task_editor_form.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppDatabase;
class EditorKey;
class QLabel;
class QVBoxLayout;

// The editor sheet's content for a stored item, or for a generated occurrence opened as a substitute
// row: it loads the item's repeat series (its rule and exception days fill the working copy) and then
// shows the item editor form for it. Until the series has loaded it shows a progress box; a failed
// load shows its error instead of the form.
class TaskEditWrapperDb : public QWidget {
    Q_OBJECT
public:
    // task: the row as the caller holds it (every later comparison is made against it). draft: a working
    // copy saved before a restart, which the form starts from instead of the row (its own repeat fields
    // kept; a series it still belongs to is loaded). actions: the wrapper's rules and the operations the
    // form runs; an empty one leaves its button disabled.
    TaskEditWrapperDb(AppDatabase& database, QString taskId, Task task, std::optional<TaskEditorData> draft,
                      QString fadingKey, EditorKey* editorKey, bool initialHasChanges, TaskEditorForm::Actions actions,
                      QWidget* parent = nullptr);

    const Task& task() const { return m_task; }
    // Null while the series loads and after a failed load.
    TaskEditorForm* form() const { return m_form; }
    // A cancelled series question puts the form's deadline back (nothing while there is no form).
    void revertDeadlineTo(std::optional<QDateTime> deadlineUtc);

Q_SIGNALS:
    // The form is shown (at once for an item without a series).
    void formReady(TaskEditorForm* form);

private:
    void showForm(const TaskEditorData& data);
    void showLoadFailure(const QString& error);

    QString m_taskId;
    Task m_task;
    QString m_fadingKey;
    EditorKey* m_editorKey;
    bool m_initialHasChanges;
    TaskEditorForm::Actions m_actions;
    QVBoxLayout* m_layout;
    QWidget* m_progress = nullptr;
    QPointer<TaskEditorForm> m_form;
};
