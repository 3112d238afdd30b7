#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What a pause needs of the open item editor form: its working copy and the id of the item it edits.
class EditorFormState {
public:
    virtual ~EditorFormState() = default;
    virtual nlohmann::ordered_json currentTaskEditorData() const = 0;
    virtual std::optional<QString> editedTaskId() const = 0;
};

// The one key of the open item editor form. Whichever form is open attaches itself; the key forgets it
// when the form is destroyed.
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
    EditorFormState* currentState() const { return m_form ? m_state : nullptr; }

private:
    QPointer<QObject> m_form;
    EditorFormState* m_state = nullptr;
};
