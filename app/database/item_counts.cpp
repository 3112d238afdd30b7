#include "database/item_counts.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/occurrence.h"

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

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId)
{
    co_return activeItemCount(database.core(), listId);
}

QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId)
{
    co_return doneItemCount(database.core(), listId);
}
