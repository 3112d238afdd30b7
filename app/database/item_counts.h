#pragma once

#include "database/store_core.h"
#include "domain/rows.h"
#include "domain/work_progress.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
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

// Runs `work` on a thread of its own, then `done` on the calling thread, also when the work failed or was
// stopped (its progress asks it to). The store starts no threads of the app's: the layer that may hands one
// in.
using OffThreadRunner = std::function<void(std::function<void(WorkProgress&)> work, std::function<void()> done)>;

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
    // The same, with a whole read of a large table run through `offThread` on a snapshot of the file: while
    // it runs, nullptr, and `whenRead` runs once it has ended (then ask again). The rows written meanwhile
    // are read at the next call, so nothing written is missed. A whole read that failed throws its error
    // at the next call, and the one after reads again. Without `offThread` a whole read runs here, and one
    // under way elsewhere is dropped (its `whenRead`s run).
    const QHash<QString, StoredItemCounts>* counts(const OffThreadRunner& offThread, std::function<void()> whenRead);

private:
    // What a live row that counts adds: its list's index, shifted left, and 1 when completed (else open).
    using Slot = quint32;
    // The live rows that count, by ascending rowid: two arrays, so that a row costs 12 bytes.
    struct Rows {
        std::vector<qint64> rowids;
        std::vector<Slot> tallies;
    };
    // What a whole read of the table gives.
    struct Scan {
        Rows rows;
        std::vector<QByteArray> listKeys; // the list ids as stored, by index
        std::vector<StoredItemCounts> byList;
    };
    struct WholeRead;
    static Scan scanTable(StoreCore& core, WorkProgress* progress);
    void install(Scan scan);
    void startWholeRead(const OffThreadRunner& offThread);
    void wholeReadEnded(const std::shared_ptr<WholeRead>& read);
    const QHash<QString, StoredItemCounts>& countsByListId();
    void readRow(qint64 rowid);
    void add(Slot slot, int sign);
    int listIndex(const QByteArray& listId);

    StoreCore& m_core;
    std::unique_ptr<StoreCore::RowLog> m_log;
    bool m_current = false;
    Rows m_rows;
    QHash<QByteArray, int> m_listIndex;
    QStringList m_listIds;
    std::vector<StoredItemCounts> m_byList;
    QHash<QString, StoredItemCounts> m_counts;
    // A whole read under way on another thread, those waiting for it, and how the last one failed.
    std::shared_ptr<WholeRead> m_wholeRead;
    std::vector<std::function<void()>> m_waiting;
    std::exception_ptr m_wholeReadFailure;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // a whole read's end finds the keeper through it
};

QCoro::Task<qint64> activeItemCount(AppDatabase& database, QString listId);
QCoro::Task<qint64> doneItemCount(AppDatabase& database, QString listId);
