/*
 * Holds one process-wide set of editor pickers, replaced whole by install.
 */
#include "screens/task_editor_pickers.h"

TaskEditorPickers& TaskEditorPickers::installed()
{
    static TaskEditorPickers pickers;
    return pickers;
}

void TaskEditorPickers::install(TaskEditorPickers pickers)
{
    installed() = std::move(pickers);
}
