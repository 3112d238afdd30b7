#pragma once

#include "presentation/task_editor_data.h"

#include <QObject>
#include <QPointer>

// What a pause needs of the open item editor form: its working copy. (Which item it edits is known to
// the application state from the editor's opening.)
class EditorFormState {
public:
    virtual ~EditorFormState() = default;
    virtual TaskEditorData getCurrentTaskEditorData() const = 0;
    // The editor is on its way out (its sheet started closing): what it holds is stored or discarded.
    virtual bool isClosing() const { return false; }
};

// The one key of the open item editor form. Whichever form is open attaches itself; the key forgets it
// when the form is destroyed, and no longer reports it once it is closing.
class EditorKey {
public:
    void attach(QObject* form, EditorFormState* state)
    {
        m_form = form;
        m_state = state;
    }
    void detach(QObject* form)
    {
        if (m_form == form)
            m_form = nullptr;
    }
    EditorFormState* currentState() const { return m_form && !m_state->isClosing() ? m_state : nullptr; }

private:
    QPointer<QObject> m_form;
    EditorFormState* m_state = nullptr;
};
