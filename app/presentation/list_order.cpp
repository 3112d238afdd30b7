#include "presentation/list_order.h"

#include "database/app_database.h"
#include "database/item_counts.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/generated_series_entries.h"
#include "domain/occurrence.h"
#include "domain/table_info.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

namespace {

// What a watch of the counts keeps between its runs: the series, read again only after a write to one of
// them, and the entries they generate, expanded again only when a series or the time changes them.
class SeriesCounts {
public:
    const QHash<QString, qint64>& countsByList(StoreCore& core)
    {
        try {
            // The log starts before the first read, so nothing written from then on is missed.
            if (!m_log)
                m_log = std::make_unique<StoreCore::RowLog>(core, repeatSeriessTable());
            const std::optional<std::vector<qint64>> changed = m_log->rowsToRead(m_series.size());
            if (!m_current || !changed || !changed->empty()) {
                m_current = false;
                m_series = getAllSeriess(core);
                m_current = true;
            }
        } catch (...) {
            m_current = false;
            throw;
        }
        m_generated.update(m_series);
        return m_generated.countsByList();
    }

private:
    std::unique_ptr<StoreCore::RowLog> m_log;
    bool m_current = false;
    std::vector<RepeatSeries> m_series;
    GeneratedSeriesEntries m_generated;
};

} // namespace

std::vector<TaskList> inListOrder(const std::vector<TaskList>& lists, const QStringList& ids)
{
    // An id given twice takes its later position.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < ids.size(); ++i)
        position.insert(ids[i], i);

    std::vector<TaskList> ordered;
    std::vector<TaskList> rest;
    for (const TaskList& list : lists)
        (position.contains(list.id) ? ordered : rest).push_back(list);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const TaskList& a, const TaskList& b) { return position.value(a.id) < position.value(b.id); });
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    return ordered;
}

QStringList movedListIds(const std::vector<TaskList>& lists, int from, int to)
{
    QStringList ids;
    for (const TaskList& list : lists)
        ids.append(list.id);
    if (from < 0 || from >= ids.size() || to < 0 || to >= ids.size())
        return ids;
    ids.move(from, to);
    return ids;
}

QString listLabel(const QString& title, const ListCounts& counts)
{
    // The title is never part of the pattern: a title with "%1" in it stays as typed.
    return title + QStringLiteral(" (%1/%2)").arg(counts.active).arg(counts.done);
}

ListCountsById listCounts(const QHash<QString, StoredItemCounts>& stored, const std::vector<RepeatSeries>& allSeries,
                          const QStringList& listIds)
{
    return listCounts(stored, generatedOpenCounts(allSeries), listIds);
}

ListCountsById listCounts(const QHash<QString, StoredItemCounts>& stored, const QHash<QString, qint64>& generated,
                          const QStringList& listIds)
{
    ListCountsById counts;
    counts.reserve(listIds.size());
    for (const QString& id : listIds) {
        const StoredItemCounts items = stored.value(id);
        counts.insert(id, ListCounts{items.openOutsideSeries + generated.value(id), items.done});
    }
    return counts;
}

std::unique_ptr<Watch<ListCountsById>> watchListCounts(AppDatabase& database, QStringList listIds,
                                                       OffThreadRunner offThread)
{
    auto series = std::make_shared<SeriesCounts>();
    // The watch itself, run again once a whole read of the items has ended.
    auto self = std::make_shared<QPointer<WatchBase>>();
    auto watch = std::make_unique<Watch<ListCountsById>>(
        database, QStringList{tasksTable().name(), repeatSeriessTable().name()},
        Watch<ListCountsById>::SharedQuery([ids = std::move(listIds), db = &database, series,
                                            offThread = std::move(offThread),
                                            self](StoreCore& core) -> std::shared_ptr<const ListCountsById> {
            // The items' counts follow the rows written. The watch runs only while the database lives.
            const QHash<QString, StoredItemCounts>* stored = db->storedItemCounts().counts(offThread, [self] {
                if (*self)
                    (*self)->runAgain();
            });
            if (!stored)
                return nullptr;
            return std::make_shared<const ListCountsById>(listCounts(*stored, series->countsByList(core), ids));
        }));
    *self = watch.get();
    return watch;
}

std::vector<TaskList> liveListsInUserOrder(StoreCore& core, const QStringList& listOrder)
{
    return inListOrder(getAllTaskLists(core), listOrder);
}
