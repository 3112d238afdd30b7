#pragma once

#include "domain/rows.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class StoreCore;
class WorkProgress;

// The reads of the completed export, a row at a time: what the export file holds is worded in
// presentation/completed_export.h. `core` must read one snapshot (a read transaction held around the
// call). progress (optional) is given the items' rowids read against the highest one, and the reads
// of the completed items on top of that. Both throw StoreError, and WorkProgress::Stopped once stopping
// was asked for.

// Whether any live item of the chosen lists has been completed.
bool hasCompletedIn(StoreCore& core, const QSet<QString>& chosenListIds);

// Every live task in the store's order (a table scan: rowid order).
void readLiveTasks(StoreCore& core, WorkProgress* progress, const std::function<void(const Task& task)>& eachTask);

// The completed live items of `lists` to eachItem(the list's place in `lists`, the item): list by list in
// the order given, each list's items oldest first, ties in the store's order. The item holds its title,
// note and completion time only.
void readCompletedItems(StoreCore& core, const std::vector<TaskList>& lists, WorkProgress* progress,
                        const std::function<void(int list, const Task& item)>& eachItem);
