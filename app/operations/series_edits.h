#pragma once

#include "domain/rows.h"
#include "domain/series_template.h"

#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;

// The answer to the editor's two-button series question (the detach button's label is the asker's).
enum class RepeatTaskDetachOrCancelAction {
    detachFromSeries, // save this item on its own, out of the series
    cancel, // "Cancel", or the question closed without a button
};

// The answer to the editor's three-button series question.
enum class RepeatTaskDetachOrAllOrCancelAction {
    detachFromSeries, // "Just this one."
    entireSeries, // "Entire series."
    cancel, // "Cancel", or the question closed without a button
};

// A series edit asked of something that is not in the state it needs (no series id, no readable rule).
class SeriesEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a series edit did.
enum class SeriesEditResult {
    written,
    skipped, // its preconditions did not hold: nothing was written
    gone, // the item or its series was deleted meanwhile: nothing was written
};

// Whether an edit may store an item whose row (or, for a generated occurrence, whose series) was
// deleted meanwhile. Only a save the user confirmed knowing that (the "List deleted" question) may.
enum class IfDeleted { skip, store };

// The store edits behind the editor's series questions. Each one is one transaction on the core that
// reads the rows again before it writes, so an item or series deleted meanwhile (by a sync) is not
// brought back: the result is `gone` and nothing is written. `oldRow` is the item as the editor opened
// it (a stored row, or the unsaved row of a generated occurrence); `newRow` is the edited item under
// the same id.

// Turns a stand-alone task into a new repeat series: only with a rule text that is not empty, a task
// without series id and with a deadline (otherwise `skipped`). The series gets the rule (anchored at the
// deadline's local time when it has no anchor), the zone name and a template of the task; the task row
// is tombstoned, so the series' first occurrence takes its place. Throws RecurrenceRuleError for a rule
// text that cannot be read, before anything is written.
SeriesEditResult createSeriesFromTask(StoreCore& core, const std::optional<QString>& ruleText, const Task& task,
                                      const QString& timeZoneName, IfDeleted ifDeleted = IfDeleted::skip);

// The repeat series of a new item: the rule (as given), the zone name and the item's template, in one
// write (a series without its template would show nothing). Returns the series' id.
QString insertNewItemSeries(StoreCore& core, const QString& ruleText, const QString& timeZoneName,
                            const SeriesTemplate& itemTemplate);

// Applies the edited item to its whole series: the template is taken from newRow, and when both rows
// have a deadline and they differ, the rule's anchor moves by the difference (every item of the series
// moves to the new time of day). Throws SeriesEditError when newRow has no series id or the series' rule
// cannot be read, StoreError when the series does not exist; nothing is written then. A tombstoned
// series is `gone`.
SeriesEditResult applySeriesEdit(StoreCore& core, const Task& oldRow, const Task& newRow);

// Takes one item out of its series: oldRow's deadline day becomes an exception day of the series and
// newRow is stored stand-alone (no series id) under its id. Only when oldRow has a series id and a
// deadline (otherwise `skipped`). Gone when the stored row is a tombstone, or when there is no stored
// row and the generated occurrence no longer exists (its series deleted, its day excepted). Does not
// cull: the caller starts startCullingSeriess afterwards.
SeriesEditResult detachTaskFromSeriesAndSave(StoreCore& core, const Task& oldRow, const Task& newRow,
                                             IfDeleted ifDeleted = IfDeleted::skip);

// Culls every series once the current event has been handled, without the caller waiting; a failure is
// left for the next culling.
void startCullingSeriess(AppDatabase& database);

// The same edits over the one database object. createSeriesFromTask reads the local zone name from the
// host; detachTaskFromSeriesAndSave starts the culling of all series after a write.
QCoro::Task<SeriesEditResult> createSeriesFromTask(AppDatabase& database, std::optional<QString> ruleText, Task task);
QCoro::Task<SeriesEditResult> applySeriesEdit(AppDatabase& database, Task oldRow, Task newRow);
QCoro::Task<SeriesEditResult> detachTaskFromSeriesAndSave(AppDatabase& database, Task oldRow, Task newRow);
