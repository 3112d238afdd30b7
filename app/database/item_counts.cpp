#include "database/item_counts.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/occurrence.h"
#include "engine/utf8_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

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

namespace {

// What a live row adds to its list's counts: 2 completed, 1 open outside a series, 0 nothing.
const std::string kTallyOfRow =
    "CASE WHEN date_time_completed IS NOT NULL THEN 2 WHEN series_id IS NULL THEN 1 ELSE 0 END";
const std::string kScanRows = "SELECT rowid, list_id, " + kTallyOfRow + " FROM tasks WHERE deleted = 0";
const std::string kReadRow = "SELECT list_id, " + kTallyOfRow + " FROM tasks WHERE rowid = ? AND deleted = 0";

} // namespace

QHash<QString, StoredItemCounts> storedItemCountsByList(StoreCore& core)
{
    return StoredItemCountsKeeper(core).counts();
}

StoredItemCountsKeeper::StoredItemCountsKeeper(StoreCore& core)
    : m_core(core)
{
}

StoredItemCountsKeeper::~StoredItemCountsKeeper() = default;

const QHash<QString, StoredItemCounts>& StoredItemCountsKeeper::counts()
{
    try {
        // The log starts before the first read, so nothing written from then on is missed.
        if (!m_log)
            m_log = std::make_unique<StoreCore::RowLog>(m_core, tasksTable());
        const std::optional<std::vector<qint64>> changed = m_log->rowsToRead(m_slots.size());
        if (!m_current || !changed) {
            m_current = false;
            readAll();
        } else {
            for (const qint64 rowid : *changed)
                readRow(rowid);
        }
    } catch (...) {
        m_current = false;
        throw;
    }
    m_counts.clear();
    m_counts.reserve(m_listIds.size());
    for (qsizetype i = 0; i < m_listIds.size(); ++i) {
        const StoredItemCounts& c = m_byList[std::size_t(i)];
        if (c.openOutsideSeries || c.done)
            m_counts.insert(m_listIds[i], c);
    }
    return m_counts;
}

void StoredItemCountsKeeper::readAll()
{
    m_slots.clear();
    m_listIndex.clear();
    m_listIds.clear();
    m_byList.clear();
    // One plain scan: a GROUP BY on a column without an index would sort the whole table first. Items of
    // one list mostly stand together, so the list id is decoded once per run of them.
    QByteArray lastKey;
    int list = -1;
    m_core.query(kScanRows, {}, [&](const Statement& row) {
        sqlite3_stmt* s = row.handle();
        const qint64 tally = sqlite3_column_int64(s, 2);
        if (tally == 0)
            return;
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const int size = sqlite3_column_bytes(s, 1);
        if (list < 0 || lastKey.size() != size || std::memcmp(lastKey.constData(), data, size_t(size)) != 0) {
            lastKey = QByteArray(data ? data : "", size);
            list = listIndex(lastKey);
        }
        const Slot slot{list, tally == 2 ? Tally::Done : Tally::Open};
        m_slots.emplace_back(sqlite3_column_int64(s, 0), slot);
        add(slot, 1);
    });
    // A plain scan gives rowid order; should it not, the slots are put in order.
    const auto byRowid = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(m_slots.begin(), m_slots.end(), byRowid))
        std::sort(m_slots.begin(), m_slots.end(), byRowid);
    m_current = true;
}

void StoredItemCountsKeeper::readRow(qint64 rowid)
{
    auto at = std::lower_bound(m_slots.begin(), m_slots.end(), rowid,
                               [](const auto& slot, qint64 id) { return slot.first < id; });
    if (at != m_slots.end() && at->first == rowid) {
        add(at->second, -1);
        at = m_slots.erase(at);
    }
    m_core.query(kReadRow, {rowid}, [&](const Statement& row) {
        sqlite3_stmt* s = row.handle();
        const qint64 tally = sqlite3_column_int64(s, 1);
        if (tally == 0)
            return;
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const Slot slot{listIndex(QByteArray(data ? data : "", sqlite3_column_bytes(s, 0))),
                        tally == 2 ? Tally::Done : Tally::Open};
        m_slots.insert(at, {rowid, slot});
        add(slot, 1);
    });
}

void StoredItemCountsKeeper::add(const Slot& slot, int sign)
{
    StoredItemCounts& c = m_byList[std::size_t(slot.list)];
    (slot.tally == Tally::Done ? c.done : c.openOutsideSeries) += sign;
}

int StoredItemCountsKeeper::listIndex(const QByteArray& key)
{
    const auto found = m_listIndex.constFind(key);
    if (found != m_listIndex.cend())
        return found.value();
    const int index = int(m_listIds.size());
    m_listIds.append(engine::utf8Text(key));
    m_listIndex.insert(key, index);
    m_byList.push_back({});
    return index;
}

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId)
{
    co_return activeItemCount(database.core(), listId);
}

QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId)
{
    co_return doneItemCount(database.core(), listId);
}
