/*
 * Keeps each repeat series' generated entries from one update to the next and reuses them while
 * nothing that shapes them has changed. update matches each series to its earlier entries, first
 * by position and then by id. The earlier entries are reused only when the zone, the row and the
 * current time window all still agree; otherwise the entries are generated again. It then rebuilds
 * the per-list counts, which collapsedListEntries uses to size its result.
 */
#include "domain/generated_series_entries.h"

#include "domain/local_time.h"
#include "domain/timezone_utils.h"

#include <utility>

bool GeneratedSeriesEntries::Kept::isMadeFrom(const RepeatSeries& row) const
{
    return row.id == id && row.deleted == deleted && row.repeatRule == repeatRule
           && row.repeatExceptionsJson == repeatExceptionsJson && row.templateJson == templateJson;
}

void GeneratedSeriesEntries::update(const std::vector<RepeatSeries>& series)
{
    const QDateTime now = nowLocal();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Every entry is made in the app zone.
    const QByteArray zone = TimeZoneUtils::appZone().id();
    // A change of zone drops every kept entry, since each one was made in the old zone.
    const bool sameZone = zone == m_zone;
    m_zone = zone;

    // The kept entries by series id, for a store whose order changed.
    QHash<QString, std::size_t> keptAt;
    // The hash is built only on the first mismatch, so an unchanged order costs no hashing; its
    // indexes stay valid because m_kept is not replaced until the loop ends.
    const auto findKept = [&](std::size_t i, const QString& id) -> Kept* {
        if (i < m_kept.size() && m_kept[i].id == id)
            return &m_kept[i];
        if (keptAt.isEmpty()) {
            for (std::size_t k = 0; k < m_kept.size(); ++k)
                keptAt.insert(m_kept[k].id, k);
        }
        const auto found = keptAt.constFind(id);
        return found == keptAt.cend() ? nullptr : &m_kept[found.value()];
    };

    std::vector<Kept> kept;
    kept.reserve(series.size());
    m_expanded = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const RepeatSeries& row = series[i];
        Kept* old = sameZone ? findKept(i, row.id) : nullptr;
        // A clock set back is another now as much as a later one.
        if (old && old->isMadeFrom(row) && nowMs >= old->madeAtMs && nowMs < old->made.sameUntilMs) {
            kept.push_back(std::move(*old));
            // The hash may still point here, but the empty id then fails isMadeFrom, so a second
            // series with the same id is expanded again.
            old->id.clear(); // moved from: found by nobody
            continue;
        }
        Kept made;
        made.id = row.id;
        made.deleted = row.deleted;
        made.repeatRule = row.repeatRule;
        made.repeatExceptionsJson = row.repeatExceptionsJson;
        made.templateJson = row.templateJson;
        made.madeAtMs = nowMs;
        made.made = collapsedSeriesEntries(row, now);
        kept.push_back(std::move(made));
        ++m_expanded;
    }
    m_kept = std::move(kept);

    m_counts.clear();
    for (const Kept& k : m_kept) {
        if (k.made.listId)
            m_counts[*k.made.listId] += qint64(k.made.entries.size());
    }
}

std::vector<Occurrence> GeneratedSeriesEntries::collapsedListEntries(const QString& listId,
                                                                     const SharedRows<Task>& tasks) const
{
    std::vector<Occurrence> entries;
    // value() gives 0 for a list with no series entries.
    entries.reserve(tasks->size() + std::size_t(m_counts.value(listId)));
    appendTaskEntries(entries, tasks);
    for (const Kept& k : m_kept) {
        if (k.made.listId == listId)
            entries.insert(entries.end(), k.made.entries.cbegin(), k.made.entries.cend());
    }
    return entries;
}
