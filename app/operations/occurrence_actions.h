#pragma once

#include "domain/rows.h"
#include "operations/task_actions.h"

#include <QDateTime>
#include <QString>

#include <optional>

class StoreCore;
struct Occurrence;

// The store writes for generated occurrences of a repeat series and for ending a series, on the
// synchronous core. Materialising and excepting (completion), and excepting and purging (deletion),
// are one transaction each, so a sync or a list rebuild never sees the occurrence both generated and
// stored.

// Stores the occurrence as a stand-alone task completed at `completedUtc`: under its occurrence id when
// it has a series id and a start, otherwise under a new random id; inserted, or written over the row
// with that id, so the same occurrence completed on two devices ends as one row. The sort order is
// not written: a new row takes the column default, an existing one keeps its own. Returns the stored
// row.
Task materialiseOccurrence(StoreCore& core, const QDateTime& completedUtc, const Occurrence& occurrence);

// "Just this one" on a generated occurrence: materialised as completed now and its day excepted from
// the series, then the series is culled. With `edited` (the editor's working copy as a row), the stored
// item takes its texts, numbers and flags; its id, start and series stay the occurrence's.
// Gone when the series is no longer live or the day is already excepted (done or deleted elsewhere).
// An occurrence without a series id or a start writes nothing.
WriteResult completeVirtualOccurrence(StoreCore& core, const Occurrence& occurrence,
                                      const std::optional<Task>& edited = std::nullopt);
// "Delete just this one" on a generated occurrence: its day excepted and every stored task of the
// series at exactly that start removed, then the series is culled. Gone as above.
WriteResult deleteVirtualOccurrence(StoreCore& core, const Occurrence& occurrence);

// "Complete all": in one transaction, every occurrence from the series' start up to the cutoff (the
// deadline when it is later than now, else now) is stored as completed now, the open stored members up
// to the cutoff are completed and taken out of the series, later open ones are tombstoned, and the
// series is tombstoned. Gone when the series no longer exists or is already a tombstone. Throws
// SeriesTemplateError for a template that cannot be read (nothing written).
WriteResult completeSeriesToDateAndEnd(StoreCore& core, const QString& seriesId,
                                       const std::optional<QDateTime>& deadline);
