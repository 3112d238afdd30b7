#pragma once

#include "domain/rows.h"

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
QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId);
QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId);
