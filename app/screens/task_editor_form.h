#pragma once

#include "domain/rows.h"
#include "presentation/deadline_undo.h"
#include "presentation/editor_key.h"
#include "presentation/task_editor_data.h"
#include "services/seams/prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class BottomSheet;
class LinkTextEditingController;
class QComboBox;
class QPushButton;
class QToolButton;
class SheetContentScrollArea;
class TaskEditSaveCloseCancelDeleteRealiveButtons;
class TaskShowNote;

// The title field: one line, hint "Enter title...", size 20, bold or normal, read-only when done.
class TaskEditTitle : public QLineEdit {
    Q_OBJECT
public:
    explicit TaskEditTitle(QWidget* parent = nullptr);
    void setDone(bool done);
    void setBold(bool bold);
};

// A row's text that reacts to a click (and to Space when focused), unless inert.
class EditorRowText : public QLabel {
    Q_OBJECT
public:
    explicit EditorRowText(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_active = true;
};

// The one form in which the user edits a single item of any list type, new or stored: it keeps a working
// copy (TaskEditorData), shows the controls that suit the item's type, tracks whether anything was
// changed, and hands the working copy to the actions its wrapper gives. It writes nothing by itself.
//
// Every action runs outside the form: the form starts it and forgets it, except for a guarded callback
// that re-enables its buttons when the form still exists. While one runs, the action buttons and Enter
// are disabled, so one press starts one save. The form closes its sheet by reference (the sheet that
// held it when the action started), and only while that sheet is still open.
class TaskEditorForm : public QWidget, public EditorFormState {
    Q_OBJECT
public:
    // Every action completes with whether the editor closes now (true) or stays open with its edits
    // (false: a cancelled question, a discarded move). The form closes the sheet it was in when the
    // action started, and only while that sheet is still open.
    using DataAction = std::function<QCoro::Task<bool>(TaskEditorData data)>;
    using RowAction = std::function<QCoro::Task<bool>(QString fadingKey, Task row)>;
    using MoveAction = std::function<QCoro::Task<bool>()>;

    // What the wrapper supplies. An empty function is an action that cannot run (yet): its button is
    // shown as the rules say and disabled.
    struct Actions {
        // The wrapper's save rule, given the working copy with the typed title and note in it. Without one
        // Save and Enter do nothing, and Close closes without asking.
        DataAction onSave;
        // The wrapper has a re-alive rule (its button shows for done items) and can run it.
        bool realiveShown = false;
        DataAction onRealive;
        // The wrapper has a move (its button shows for open stored items) and can run it.
        bool moveShown = false;
        MoveAction onMove;
        // The task operations for stored items, given the fading key and the row from the working copy.
        RowAction complete;
        RowAction remove;
    };

    // editorKey: the app-wide key, to which the form attaches itself; the key forgets it when it is
    // destroyed (may be null).
    // taskId: the stored item's id; none for a new item.
    TaskEditorForm(EditorKey* editorKey, QString fadingKey, std::optional<QString> taskId, const TaskEditorData& data,
                   Actions actions, bool isDraft, bool initialHasChanges, QWidget* parent = nullptr);
    ~TaskEditorForm() override;

    // A copy of the working copy with the typed title and note in it; the working copy is left as is.
    // What a pause saves.
    TaskEditorData getCurrentTaskEditorData() const override;
    // Its sheet has started closing.
    bool isClosing() const override;
    // Puts a deadline back (after a cancelled series question) and undoes the rest of the deadline changes
    // made here: the all-day flag, the alarms and the rule's anchor they changed, and the changed state
    // they set.
    void revertDeadlineTo(std::optional<QDateTime> deadlineUtc);
    // A save that runs outside this form (one started from an earlier sheet) holds Save and Enter.
    void setSaveHeld(bool held);

    const TaskEditorData& workingCopy() const { return m_data; }
    bool hasChanges() const { return m_hasChanges; }
    bool isBusy() const { return m_busy; }
    bool isDraft() const { return m_isDraft; }
    const std::optional<QString>& taskId() const { return m_taskId; }

Q_SIGNALS:
    // After every change of the working copy or the form's state (for views that mirror it).
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFields(QWidget* fields);
    void refresh();
    void markChanged();
    // The working copy's deadline becomes changed (a pick or a clear), undoable by revertDeadlineTo.
    void changeDeadline(TaskEditorData changed);
    void copyTextsIntoWorkingCopy();
    bool canSave() const;
    BottomSheet* sheet() const;

    // Actions.
    void handleEnter();
    void handleSave();
    void handleClosePressed();
    void handleCompletePressed();
    void handleDeletePressed();
    void handleRealivePressed();
    void handleMovePressed();
    // A repeat chosen here that would end before its first occurrence: the user is told. Not for a
    // series member, whose rule is the series' own.
    bool repeatEndsTooEarlyFor(const TaskEditorData& data) const;
    // Asks through the prompter; onAnswer runs with the answer only while the form exists.
    void ask(PromptRequest request, void (TaskEditorForm::*onAnswer)(int));
    void completeAnswered(int answer);
    void deleteAnswered(int answer);
    // Runs op with the buttons disabled; closes the sheet afterwards when op asks for it. A failure is
    // reported and leaves the editor open.
    void runBusy(std::function<QCoro::Task<bool>()> op, QString failure);
    void operationFinished();
    void closeEditor();

    // Controls.
    void toggleBold();
    void setType(const ItemKind& type);
    void pickDeadline();
    void clearDeadlinePressed();
    void selectDuration(bool markAnyway);
    void durationIconPressed();
    void pickAlarms(bool sorted);
    void alarmIconPressed();
    void pickRecurrence();
    void repeatIconPressed();

    QString m_fadingKey;
    std::optional<QString> m_taskId;
    TaskEditorData m_data;
    Actions m_actions;
    bool m_isDraft;
    bool m_hasChanges;
    bool m_isSeriesMember;
    bool m_busy = false;
    bool m_saveHeld = false;
    bool m_refreshing = false;
    bool m_focusedOnce = false;
    DeadlineUndo m_deadlineUndo;

    TaskEditSaveCloseCancelDeleteRealiveButtons* m_buttons = nullptr;
    SheetContentScrollArea* m_scroll = nullptr;
    QWidget* m_fields = nullptr;
    TaskEditTitle* m_title = nullptr;
    QToolButton* m_boldButton = nullptr;
    LinkTextEditingController* m_note = nullptr;
    TaskShowNote* m_noteBlock = nullptr;
    QWidget* m_whenBlock = nullptr;
    QComboBox* m_whenCombo = nullptr;
    QLabel* m_completedLine = nullptr;
    QWidget* m_deadlineBlock = nullptr;
    QLabel* m_deadlineLabel = nullptr;
    EditorRowText* m_deadlineText = nullptr;
    QLabel* m_deadlineSymbol = nullptr;
    QToolButton* m_deadlineClear = nullptr;
    QWidget* m_typeToggle = nullptr;
    QPushButton* m_typeTask = nullptr;
    QPushButton* m_typeAppointment = nullptr;
    QWidget* m_durationBlock = nullptr;
    EditorRowText* m_durationText = nullptr;
    QToolButton* m_durationButton = nullptr;
    QLabel* m_durationSymbol = nullptr;
    QWidget* m_alarmBlock = nullptr;
    EditorRowText* m_alarmText = nullptr;
    QToolButton* m_alarmButton = nullptr;
    QWidget* m_repeatBlock = nullptr;
    EditorRowText* m_repeatText = nullptr;
    QToolButton* m_repeatButton = nullptr;
};
