#include "database/item_counts.h"

#include "database/app_database.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "database/store_snapshot.h"
#include "domain/occurrence.h"
#include "engine/utf8_text.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <numeric>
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

// A table read whole in less than a few milliseconds is read where it is asked for: no thread, and its
// counts are there at once.
constexpr qint64 kReadElsewhereFrom = 16384;

// Rows are soft-deleted rather than removed, so the highest rowid is about how many there are, known at once.
qint64 rowsAbout(StoreCore& core)
{
    return core.queryInt("SELECT max(rowid) FROM tasks").value_or(0);
}

// A row's slot from its list's index and its tally (2 completed, 1 open).
quint32 slotOf(int list, qint64 tally)
{
    return quint32(list) << 1 | (tally == 2 ? 1u : 0u);
}

} // namespace

QHash<QString, StoredItemCounts> storedItemCountsByList(StoreCore& core)
{
    return StoredItemCountsKeeper(core).counts();
}

struct StoredItemCountsKeeper::WholeRead {
    // Set on the reading thread, read on the keeper's once the read has ended.
    std::optional<Scan> scan;
    std::exception_ptr failure;
};

StoredItemCountsKeeper::StoredItemCountsKeeper(StoreCore& core)
    : m_core(core)
{
}

StoredItemCountsKeeper::~StoredItemCountsKeeper() = default;

const QHash<QString, StoredItemCounts>& StoredItemCountsKeeper::counts()
{
    return *counts(OffThreadRunner(), {});
}

const QHash<QString, StoredItemCounts>* StoredItemCountsKeeper::counts(const OffThreadRunner& offThread,
                                                                       std::function<void()> whenRead)
{
    std::vector<std::function<void()>> abandoned;
    if (m_wholeRead && offThread) {
        if (whenRead)
            m_waiting.push_back(std::move(whenRead));
        return nullptr;
    }
    if (m_wholeRead) {
        // Asked to read here and now: the read under way is dropped, and those waiting for it ask again.
        m_wholeRead.reset();
        abandoned = std::exchange(m_waiting, {});
    }
    const auto askAgain = qScopeGuard([&] {
        for (const std::function<void()>& waiting : abandoned)
            waiting();
    });
    if (const std::exception_ptr failure = std::exchange(m_wholeReadFailure, {}))
        std::rethrow_exception(failure);
    try {
        // The log starts before the first read, so nothing written from then on is missed.
        if (!m_log)
            m_log = std::make_unique<StoreCore::RowLog>(m_core, tasksTable());
        const std::optional<std::vector<qint64>> changed = m_log->rowsToRead(m_rows.rowids.size());
        if (!m_current || !changed) {
            m_current = false;
            if (offThread && rowsAbout(m_core) >= kReadElsewhereFrom) {
                startWholeRead(offThread);
                if (whenRead)
                    m_waiting.push_back(std::move(whenRead));
                return nullptr;
            }
            install(scanTable(m_core, nullptr));
        } else {
            for (const qint64 rowid : *changed)
                readRow(rowid);
        }
    } catch (...) {
        m_current = false;
        throw;
    }
    return &countsByListId();
}

const QHash<QString, StoredItemCounts>& StoredItemCountsKeeper::countsByListId()
{
    m_counts.clear();
    m_counts.reserve(m_listIds.size());
    for (qsizetype i = 0; i < m_listIds.size(); ++i) {
        const StoredItemCounts& c = m_byList[std::size_t(i)];
        if (c.openOutsideSeries || c.done)
            m_counts.insert(m_listIds[i], c);
    }
    return m_counts;
}

void StoredItemCountsKeeper::startWholeRead(const OffThreadRunner& offThread)
{
    auto read = std::make_shared<WholeRead>();
    m_wholeRead = read;
    // What was held is read anew: it goes now, not once the new rows are in.
    m_rows = Rows();
    const QString path = m_core.path();
    offThread(
        [read, path](WorkProgress& progress) {
            try {
                // A snapshot: the rows written from now on are read again from the log at the next call.
                StoreSnapshot snapshot(path);
                read->scan = scanTable(snapshot.core(), &progress);
            } catch (...) {
                read->failure = std::current_exception();
            }
        },
        [this, alive = std::weak_ptr<int>(m_alive), read] {
            if (alive.lock())
                wholeReadEnded(read);
        });
}

void StoredItemCountsKeeper::wholeReadEnded(const std::shared_ptr<WholeRead>& read)
{
    if (read != m_wholeRead)
        return;
    m_wholeRead.reset();
    if (read->scan)
        install(std::move(*read->scan));
    else
        m_wholeReadFailure = read->failure ? read->failure : std::make_exception_ptr(WorkProgress::Stopped());
    for (const std::function<void()>& waiting : std::exchange(m_waiting, {}))
        waiting();
}

StoredItemCountsKeeper::Scan StoredItemCountsKeeper::scanTable(StoreCore& core, WorkProgress* progress)
{
    Scan scan;
    // Room made once instead of arrays grown by doubling (and up to half empty).
    const auto room = std::size_t(std::clamp<qint64>(rowsAbout(core), 0, qint64(1) << 24));
    scan.rows.rowids.reserve(room);
    scan.rows.tallies.reserve(room);
    QHash<QByteArray, int> listIndex;
    // One plain scan: a GROUP BY on a column without an index would sort the whole table first. Items of
    // one list mostly stand together, so the list id is looked up once per run of them.
    QByteArray lastKey;
    int list = -1;
    // A stop asked for ends the read at the next step.
    ProgressSteps steps(progress);
    core.query(kScanRows, {}, [&](const Statement& row) {
        steps.row();
        sqlite3_stmt* s = row.handle();
        const qint64 tally = sqlite3_column_int64(s, 2);
        if (tally == 0)
            return;
        const QByteArrayView key = row.bytes(1);
        if (list < 0 || lastKey != key) {
            lastKey = key.toByteArray();
            const auto found = listIndex.constFind(lastKey);
            if (found != listIndex.cend()) {
                list = found.value();
            } else {
                list = int(scan.listKeys.size());
                listIndex.insert(lastKey, list);
                scan.listKeys.push_back(lastKey);
                scan.byList.push_back({});
            }
        }
        scan.rows.rowids.push_back(sqlite3_column_int64(s, 0));
        scan.rows.tallies.push_back(slotOf(list, tally));
        StoredItemCounts& c = scan.byList[std::size_t(list)];
        ++(tally == 2 ? c.done : c.openOutsideSeries);
    });
    // A plain scan gives rowid order; should it not, the rows are put in order.
    if (!std::is_sorted(scan.rows.rowids.begin(), scan.rows.rowids.end())) {
        std::vector<std::size_t> order(scan.rows.rowids.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return scan.rows.rowids[a] < scan.rows.rowids[b]; });
        Rows sorted;
        sorted.rowids.reserve(order.size());
        sorted.tallies.reserve(order.size());
        for (const std::size_t i : order) {
            sorted.rowids.push_back(scan.rows.rowids[i]);
            sorted.tallies.push_back(scan.rows.tallies[i]);
        }
        scan.rows = std::move(sorted);
    }
    return scan;
}

void StoredItemCountsKeeper::install(Scan scan)
{
    m_rows = std::move(scan.rows);
    m_byList = std::move(scan.byList);
    m_listIndex.clear();
    m_listIds.clear();
    for (std::size_t i = 0; i < scan.listKeys.size(); ++i) {
        m_listIndex.insert(scan.listKeys[i], int(i));
        m_listIds.append(engine::utf8Text(scan.listKeys[i]));
    }
    m_current = true;
}

void StoredItemCountsKeeper::readRow(qint64 rowid)
{
    std::vector<qint64>& rowids = m_rows.rowids;
    auto at = std::lower_bound(rowids.begin(), rowids.end(), rowid);
    auto slotAt = m_rows.tallies.begin() + (at - rowids.begin());
    if (at != rowids.end() && *at == rowid) {
        add(*slotAt, -1);
        at = rowids.erase(at);
        slotAt = m_rows.tallies.erase(slotAt);
    }
    m_core.query(kReadRow, {rowid}, [&](const Statement& row) {
        sqlite3_stmt* s = row.handle();
        const qint64 tally = sqlite3_column_int64(s, 1);
        if (tally == 0)
            return;
        const Slot slot = slotOf(listIndex(row.bytes(0).toByteArray()), tally);
        rowids.insert(at, rowid);
        m_rows.tallies.insert(slotAt, slot);
        add(slot, 1);
    });
}

void StoredItemCountsKeeper::add(Slot slot, int sign)
{
    StoredItemCounts& c = m_byList[std::size_t(slot >> 1)];
    (slot & 1 ? c.done : c.openOutsideSeries) += sign;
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
