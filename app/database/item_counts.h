#pragma once

#include "database/store_core.h"
#include "domain/rows.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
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

// The same counts kept current from the rows written since the last call, so that a write costs a read
// of the rows it touched instead of a pass over the whole table. It reads the table again when the
// store cannot name the rows (every row deleted, a large write, another connection's commit).
class StoredItemCountsKeeper {
public:
    explicit StoredItemCountsKeeper(StoreCore& core);
    ~StoredItemCountsKeeper();
    StoredItemCountsKeeper(const StoredItemCountsKeeper&) = delete;
    StoredItemCountsKeeper& operator=(const StoredItemCountsKeeper&) = delete;

    // Brought up to date first. Throws the store's error; the next call then reads the table again.
    const QHash<QString, StoredItemCounts>& counts();

private:
    enum class Tally : quint8 { Open, Done };
    struct Slot {
        int list;
        Tally tally;
    };
    void readAll();
    void readRow(qint64 rowid);
    void add(const Slot& slot, int sign);
    int listIndex(const QByteArray& listId);

    StoreCore& m_core;
    std::unique_ptr<StoreCore::RowLog> m_log;
    bool m_current = false;
    std::vector<std::pair<qint64, Slot>> m_slots; // live rows that count, by ascending rowid
    QHash<QByteArray, int> m_listIndex;
    QStringList m_listIds;
    std::vector<StoredItemCounts> m_byList;
    QHash<QString, StoredItemCounts> m_counts;
};

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId);
QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId);
