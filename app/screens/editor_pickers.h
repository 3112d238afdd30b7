#pragma once

#include "screens/task_editor_pickers.h"

// The item editor form's pickers as the app's dialogs: the date-time picker for the deadline, the
// duration wheels, the alarm check boxes and the repeat settings dialog. The root view installs them.
TaskEditorPickers dialogTaskEditorPickers();
