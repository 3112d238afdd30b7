#include "presentation/list_order.h"

#include "database/app_database.h"
#include "database/item_counts.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/occurrence.h"
#include "domain/table_info.h"

#include <QHash>

#include <algorithm>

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
    const QHash<QString, qint64> generated = generatedOpenCounts(allSeries);
    ListCountsById counts;
    counts.reserve(listIds.size());
    for (const QString& id : listIds) {
        const StoredItemCounts items = stored.value(id);
        counts.insert(id, ListCounts{items.openOutsideSeries + generated.value(id), items.done});
    }
    return counts;
}

std::unique_ptr<Watch<ListCountsById>> watchListCounts(AppDatabase& database, QStringList listIds)
{
    return std::make_unique<Watch<ListCountsById>>(
        database, QStringList{tasksTable().name(), repeatSeriessTable().name()},
        [ids = std::move(listIds), db = &database](StoreCore& core) {
            // The items' counts follow the rows written; the series are few and read whole. The watch
            // runs only while the database lives.
            return listCounts(db->storedItemCounts().counts(), getAllSeriess(core), ids);
        });
}

std::vector<TaskList> liveListsInUserOrder(StoreCore& core, const QStringList& listOrder)
{
    return inListOrder(getAllTaskLists(core), listOrder);
}
