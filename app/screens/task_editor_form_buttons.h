#pragma once

#include "presentation/editor_form_rules.h"

#include <QWidget>

class QToolButton;

// The editor's button row, aligned to the end: Save, Complete, Re-alive, Move, Delete, Close. A plain
// view: the form decides what is shown and enabled (editorButtonStates) and handles the presses.
class TaskEditSaveCloseCancelDeleteRealiveButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit TaskEditSaveCloseCancelDeleteRealiveButtons(QWidget* parent = nullptr);

    void setStates(const EditorButtonStates& states);

    QToolButton* saveButton() const { return m_save; }

Q_SIGNALS:
    void savePressed();
    void completePressed();
    void realivePressed();
    void movePressed();
    void deletePressed();
    void closePressed();

private:
    QToolButton* m_save;
    QToolButton* m_complete;
    QToolButton* m_realive;
    QToolButton* m_move;
    QToolButton* m_delete;
    QToolButton* m_close;
};
