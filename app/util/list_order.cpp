/*
 * Splits the lists into those whose id appears in ids and the rest, stable-sorts the first group
 * by position and appends the rest unchanged. Example: ids [b, a, b] give a→1, b→2, so [a, c, b]
 * becomes [a, b, c].
 */
#include "util/list_order.h"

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
    // Stable, so lists sharing an id keep their given order.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const TaskList& a, const TaskList& b) {
        return position.value(a.id) < position.value(b.id);
    });
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    return ordered;
}
