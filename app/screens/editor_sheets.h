#pragma once

// The openers of the item editor sheet, for every screen that edits an item (home page, cards, search).
//
// Each one:
// - tells the application state that an editor opens (editorIsOpenNotify: the stored item's id, none for
//   a new item) before the sheet shows, and that it has closed (editorIsClosedNotify, not awaited) however
//   it closes: Save, Close, Complete, Delete, a tap outside, Escape, or the navigator closing everything;
// - gives the form the app-wide editor key, so a pause saves the open form's working copy;
// - opens the sheet through the app-wide navigator, which owns it and deletes it once closed; the sheet
//   is closed by reference only, never "whatever is on top";
// - wires the form's buttons to operations owned by the application state: a sheet closed while one
//   runs is never touched again, and the operation's write still happens.
// They return the sheet (for tests and callers that watch its closed() signal), or null when no
// navigator is mounted (nothing is opened and nothing is notified then).

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "presentation/task_editor_data.h"

#include <QDate>
#include <QString>

#include <optional>

class AppState;
class BottomSheet;
class EditorKey;

// What the home page's add actions give a new item: a day (from the calendar, a day header or a day
// chip) makes it an all-day item at that day's local midnight; a type overrides the list's.
struct NewItemDefaults {
    std::optional<QDate> allDayOn;
    std::optional<ItemKind> type;
};

// The editor for a new item of list, with the new-item defaults (the list's type, "todo" as "task").
BottomSheet* openNewItemEditor(AppState& state, EditorKey& editorKey, const TaskList& list,
                               const NewItemDefaults& defaults = {});

// The editor for a new item from a prepared working copy; restored: a draft reopened after a restart,
// which starts as changed so that Close asks before discarding it.
BottomSheet* openDraftEditor(AppState& state, EditorKey& editorKey, const TaskEditorData& draft, bool restored);

// The editor for a list entry, as a card or a search result shows it: a stored item, or a generated
// occurrence of a repeat series (edited as its substitute row). The entry's id is the fading key: the
// complete and delete operations fade its card, and their scope comes from the entry as opened.
BottomSheet* openStoredItemEditor(AppState& state, EditorKey& editorKey, const Occurrence& entry);

// The editor for an item reopened after a restart: opened is the entry as it is now (the stored row read
// by id, or the generated occurrence found among its series' current ones), saved the working copy that
// was open when the app was paused. The form starts from the saved copy and counts as changed; every
// save compares against the entry as it is now, and the operations take their scope from it.
BottomSheet* reopenStoredItemEditor(AppState& state, EditorKey& editorKey, const Occurrence& opened,
                                    const TaskEditorData& saved);
