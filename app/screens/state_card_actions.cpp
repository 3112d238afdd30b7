/*
 * Forwards each card action to the application state's task operations, or to the stored-item
 * editor for open. Each method checks the guarded state pointer first.
 */
#include "screens/state_card_actions.h"

#include "screens/editor_sheets.h"
#include "services/app_state.h"
#include "services/editing/task_operations.h"

StateCardActions::StateCardActions(AppState* state, EditorKey* editorKey)
    : m_state(state)
    , m_editorKey(editorKey)
{
}

void StateCardActions::complete(QWidget*, const Occurrence& entry)
{
    if (!m_state || entry.dateTimeCompleted())
        return;
    // A stored entry is completed through its row, a generated one as an occurrence of its series.
    TaskOperations& ops = m_state->taskOperations();
    // The built operation is handed to launch rather than awaited here.
    ops.launch(ops.completeOccurrence(entry));
}

void StateCardActions::remove(QWidget*, const Occurrence& entry)
{
    if (!m_state)
        return;
    TaskOperations& ops = m_state->taskOperations();
    ops.launch(ops.deleteOccurrence(entry));
}

void StateCardActions::realive(QWidget*, const Occurrence& entry)
{
    if (!m_state || entry.isVirtual)
        return;
    TaskOperations& ops = m_state->taskOperations();
    ops.launch(ops.realiveTask(entry.task));
}

void StateCardActions::open(QWidget*, const Occurrence& entry)
{
    // Both the state and the editor key are needed; only the state is guarded against deletion.
    if (m_state && m_editorKey)
        openStoredItemEditor(*m_state, *m_editorKey, entry);
}
