#include "database/item_counts.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/occurrence.h"

#include <sqlite3.h>

#include <cstring>

qint64 activeItemCount(StoreCore& core, const QString& listId)
{
    return activeItemCount(core, listId, getAllSeriess(core));
}

qint64 activeItemCount(StoreCore& core, const QString& listId, const std::vector<RepeatSeries>& allSeries)
{
    // What the list shows open, counted without building its entries: every stored open item outside a
    // series (the series generate their open members), and each series' generated entries up to its next.
    const qint64 stored = core.queryInt("SELECT COUNT(*) FROM tasks WHERE list_id = ? AND deleted = 0 "
                                        "AND date_time_completed IS NULL AND series_id IS NULL",
                                        {listId})
                              .value_or(0);
    return stored + generatedOpenCount(listId, allSeries);
}

qint64 doneItemCount(StoreCore& core, const QString& listId)
{
    return core
        .queryInt("SELECT COUNT(*) FROM tasks WHERE list_id = ? AND deleted = 0 AND date_time_completed IS NOT NULL",
                  {listId})
        .value_or(0);
}

QHash<QString, StoredItemCounts> storedItemCountsByList(StoreCore& core)
{
    // One plain scan tallied here: a GROUP BY on a column without an index would sort the whole table
    // first. Items of one list mostly stand together, so the last list's tally is kept at hand.
    QHash<QByteArray, StoredItemCounts> byKey;
    QByteArray lastKey;
    StoredItemCounts* last = nullptr;
    core.query("SELECT list_id, CASE WHEN date_time_completed IS NOT NULL THEN 2 WHEN series_id IS NULL THEN 1"
               " ELSE 0 END FROM tasks WHERE deleted = 0",
               {}, [&](const Statement& row) {
                   sqlite3_stmt* s = row.handle();
                   const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                   const int size = sqlite3_column_bytes(s, 0);
                   if (!last || lastKey.size() != size || std::memcmp(lastKey.constData(), data, size_t(size)) != 0) {
                       lastKey = QByteArray(data ? data : "", size);
                       last = &byKey[lastKey];
                   }
                   const qint64 state = sqlite3_column_int64(s, 1);
                   if (state == 2)
                       ++last->done;
                   else if (state == 1)
                       ++last->openOutsideSeries;
               });
    QHash<QString, StoredItemCounts> counts;
    counts.reserve(byKey.size());
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        counts.insert(QString::fromUtf8(it.key()), it.value());
    return counts;
}

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId)
{
    co_return activeItemCount(database.core(), listId);
}

QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId)
{
    co_return doneItemCount(database.core(), listId);
}
