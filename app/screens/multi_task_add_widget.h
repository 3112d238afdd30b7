#pragma once

#include "presentation/multi_add.h"
#include "services/editing/multi_task_add_saver.h"

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class AppState;
class BottomSheet;
class EditorRowText;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TaskEditSaveCloseCancelDeleteRealiveButtons;
struct TaskList;

// A plain-text field that takes at most the formatter's lines. An edit that would go over (Return or
// Enter, a paste, a drop, an undo) is refused as a whole: the text and the cursor stay as they were.
class MaxLinesTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MaxLinesTextEdit(MaxLineInputFormatter formatter, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The text with the selection replaced by inserted.
    QString withSelectionReplacedBy(const QString& inserted) const;
    void onTextChanged();
    void restoreAccepted();
    void onCursorMoved();
    int heightForLines(int lines) const;

    MaxLineInputFormatter m_formatter;
    QString m_accepted;
    int m_acceptedAnchor = 0;
    int m_acceptedPosition = 0;
};

// The bottom sheet in which the user types many titles, one per line, and adds them all to one list
// with the same settings: for a to-do list the item type and one deadline, for a bucket list one
// importance, for a memo list bold or not. Above them the editor's button row as for a new item: Save
// while a title is typed, Delete disabled, Close (and Escape, and a tap beside the sheet) asking before it
// drops typed titles. Enter outside the titles field saves; inside it starts a new line.
//
// The save runs outside the sheet (the application state's saver); while it runs Save, Enter and Close
// do nothing. When it has stored every title the sheet closes; when an insert fails the sheet stays open
// with the titles not yet stored.
class MultiTaskAddWidget : public QWidget {
    Q_OBJECT
public:
    // Stores the titles; completes with how it went.
    using SaveAction =
        std::function<QCoro::Task<MultiAddOutcome>(QString listId, MultiAddChoices choices, QStringList titles)>;

    // type: the list's type ("todo" is taken as "task").
    MultiTaskAddWidget(QString listId, const ListKind& type, SaveAction save, QWidget* parent = nullptr);

    const QString& listId() const { return m_listId; }
    const MultiAddChoices& choices() const { return m_choices; }
    bool hasChanges() const { return m_hasChanges; }
    bool isSaving() const { return m_busy; }
    QPlainTextEdit* titlesField() const { return m_titles; }

    // A save that runs outside this sheet (one from an earlier sheet) holds Save and Enter.
    void setSaveHeld(bool held);

    // Keeps the has-changes flag true exactly while the titles hold a non-blank character.
    void markChanged();
    // The shared deadline question.
    void pickDeadline();
    // Stores the titles and closes the sheet.
    void saveChanges();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTodoControls(QWidget* parent);
    QWidget* buildBucketControls(QWidget* parent);
    QWidget* buildMemoControls(QWidget* parent);
    void refresh();
    void handleClosePressed();
    void saveFinished(const MultiAddOutcome& outcome, const QString& submitted);
    void closeSheet();

    QString m_listId;
    MultiAddChoices m_choices;
    SaveAction m_save;
    bool m_hasChanges = false;
    bool m_busy = false;
    bool m_saved = false;
    bool m_saveHeld = false;
    bool m_focusedOnce = false;

    TaskEditSaveCloseCancelDeleteRealiveButtons* m_buttons = nullptr;
    MaxLinesTextEdit* m_titles = nullptr;
    // Why no further line is taken, while the titles are at their limit.
    QLabel* m_limitNotice = nullptr;
    // To-do lists.
    QPushButton* m_typeTask = nullptr;
    QPushButton* m_typeAppointment = nullptr;
    QLabel* m_deadlineHeading = nullptr;
    EditorRowText* m_deadlineText = nullptr;
    QToolButton* m_deadlineClear = nullptr;
    // Bucket lists.
    QComboBox* m_importance = nullptr;
    // Memo lists.
    QToolButton* m_boldButton = nullptr;
    QLabel* m_boldText = nullptr;
};

// Opens the sheet for list through the app-wide navigator (which owns it); its saves run in the
// application state's saver. No editor notices: nothing of it is kept across a restart. Returns the
// sheet, or null without a navigator.
BottomSheet* openMultiTaskAddSheet(AppState& state, const TaskList& list);
