#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "presentation/task_editor_data.h"

#include <QString>

#include <optional>

class AppDatabase;
class StoreCore;

// How an editor's working copy, saved when the app was paused, is opened again at the next start.
struct ReopenedDraft {
    enum class Kind {
        newItem, // a draft of a new item: the new-item editor opens on it
        storedItem, // the stored-item editor opens on `stored` with the draft as its working copy
        dropped, // the item is gone (deleted, or an occurrence no longer generated): nothing opens
    };
    Kind kind = Kind::dropped;
    // The row every save compares against: the live row read by id, or for a generated occurrence the
    // row that stands for it (never the draft itself, so "Just this one" excepts the stored day).
    std::optional<Task> stored;
    // The generated occurrence the draft belongs to, when it has no row of its own.
    std::optional<Occurrence> occurrence;
    TaskEditorData data;
};

// taskId: the saved editingTaskId (none for a new item). A stored item is found by id among the live
// rows; otherwise the id is taken for a generated occurrence and looked for among the current
// occurrences (the display window) of the live series. Only when neither finds it is the draft dropped.
ReopenedDraft resolveSavedDraft(StoreCore& core, const std::optional<QString>& taskId, const TaskEditorData& draft);
ReopenedDraft resolveSavedDraft(AppDatabase& database, const std::optional<QString>& taskId,
                                const TaskEditorData& draft);
