#pragma once

#include "domain/kinds.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;

// The list an editor's save goes into. While the list with listId is live: listId. When it was deleted
// (on another device, while the editor was open) the user is asked "List deleted", a question closed
// only by its buttons:
// - "Restore list" (offered while the deleted list's row still exists) un-deletes it: listId;
// - "Save to another list…" picks a live list of the item's kind ("todo" for tasks and appointments,
//   otherwise the item type itself): its id; nothing picked asks "List deleted" again;
// - "Discard changes": nothing (the editor closes without saving).
// The un-deletion waits for a restore under way, and is not made once one has replaced the store since
// the question was asked (RestoredMeanwhile).
QCoro::Task<std::optional<QString>> listToSaveInto(AppDatabase& database, QString listId, ItemKind itemType);
