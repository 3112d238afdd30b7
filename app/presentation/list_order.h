#pragma once

#include "database/item_counts.h"
#include "database/watch.h"
#include "domain/rows.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;

// The lists named in `ids` first, in the order of their (last) position there, then every other list in
// the order given. Ids that name no list are ignored.
std::vector<TaskList> inListOrder(const std::vector<TaskList>& lists, const QStringList& ids);

// ---- Managing lists: reordering, counting

// The ids of lists in their order, with the one at `from` moved so that it ends up at index `to`.
QStringList movedListIds(const std::vector<TaskList>& lists, int from, int to);

// What a list label counts: the open entries the list shows (series collapsed to their next
// occurrence) and the completed items.
struct ListCounts {
    qint64 active = 0;
    qint64 done = 0;
    bool operator==(const ListCounts&) const = default;
};
using ListCountsById = QHash<QString, ListCounts>;

// The title, a space, and "(active/done)".
QString listLabel(const QString& title, const ListCounts& counts);

// The counts of these lists from their stored item counts and every series of the store.
ListCountsById listCounts(const QHash<QString, StoredItemCounts>& stored, const std::vector<RepeatSeries>& allSeries,
                          const QStringList& listIds);
// The same given the entries the series generate, by list id (GeneratedSeriesEntries::countsByList).
ListCountsById listCounts(const QHash<QString, StoredItemCounts>& stored, const QHash<QString, qint64>& generated,
                          const QStringList& listIds);
// The counts of these lists, delivered again after every write to the items or series. With `offThread`,
// a whole read of the items (the first, and after a write the store cannot name row by row) runs on another
// thread: until it has ended the watch has no rows, and its first delivery comes after it.
std::unique_ptr<Watch<ListCountsById>> watchListCounts(AppDatabase& database, QStringList listIds,
                                                       OffThreadRunner offThread = {});

// The live lists in the user's order (the setting listOrder), as the list pickers offer them.
std::vector<TaskList> liveListsInUserOrder(StoreCore& core, const QStringList& listOrder);
