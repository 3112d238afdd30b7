#pragma once

#include "domain/rows.h"

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// The list picker ("Move to list"): one choice per list other than currentListId, in the given order,
// and "Cancel". Without another list it shows the snack bar "No other lists to move to." (4 seconds)
// and picks nothing. "Cancel" or a dismissal pick nothing.
QCoro::Task<std::optional<TaskList>> showMoveToListDialog(std::vector<TaskList> lists, QString currentListId);
