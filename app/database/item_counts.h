#pragma once

#include "domain/rows.h"

#include <QHash>
#include <QString>

#include <vector>

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;

// The open entries of a list over the display window, series collapsed; and its completed items.
qint64 activeItemCount(StoreCore& core, const QString& listId);
// The same given every series of the store, for counting several lists over one read of the series.
qint64 activeItemCount(StoreCore& core, const QString& listId, const std::vector<RepeatSeries>& allSeries);
qint64 doneItemCount(StoreCore& core, const QString& listId);

// Every list's live stored items in one pass over the table, by list id: the open ones outside a series
// and the completed ones. A list without items has no entry.
struct StoredItemCounts {
    qint64 openOutsideSeries = 0;
    qint64 done = 0;
};
QHash<QString, StoredItemCounts> storedItemCountsByList(StoreCore& core);

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId);
QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId);
