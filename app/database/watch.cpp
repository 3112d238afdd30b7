/*
 * Runs a watched query on the GUI thread and runs it again whenever the database reports a change
 * to one of the tables it reads. Table changes and runAgain() go through schedule(), which posts
 * at most one queued refresh until that refresh starts. A failed run keeps its message, arms a
 * single one-shot retry timer and emits failed(). A successful run clears the message, records
 * whether rows are held and emits changed().
 */
#include "database/watch.h"

#include "database/app_database.h"

#include <QTimer>

#include <optional>

namespace {

// The store's busy timeout for a scope.
class BusyTimeoutScope {
public:
    // Saves the store's current busy timeout before replacing it, and the destructor restores it,
    // so the override ends with the scope even when run() throws.
    BusyTimeoutScope(StoreCore& core, std::chrono::milliseconds timeout)
        : m_core(core)
        , m_saved(core.busyTimeout())
    {
        core.setBusyTimeout(timeout);
    }
    ~BusyTimeoutScope() { m_core.setBusyTimeout(m_saved); }
    BusyTimeoutScope(const BusyTimeoutScope&) = delete;
    BusyTimeoutScope& operator=(const BusyTimeoutScope&) = delete;

private:
    StoreCore& m_core;
    std::chrono::milliseconds m_saved;
};

} // namespace

WatchBase::WatchBase(AppDatabase& database, QStringList tables)
    : m_database(&database)
    , m_tables(std::move(tables))
{
    connect(&database, &AppDatabase::tableUpdates, this, &WatchBase::onTablesChanged);
    schedule();
}

WatchBase::~WatchBase() = default;

void WatchBase::onTablesChanged(const QStringList& tables)
{
    for (const QString& table : tables) {
        if (m_tables.contains(table)) {
            schedule();
            return;
        }
    }
}

void WatchBase::schedule()
{
    // Changes that arrive before the queued refresh runs are folded into that one run.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &WatchBase::refresh, Qt::QueuedConnection);
}

void WatchBase::refresh()
{
    // Cleared before the run, so a change reported during or after it queues a fresh run.
    m_scheduled = false;
    runQuery(true);
}

void WatchBase::retryAfterFailure()
{
    m_retryArmed = false;
    // A table change may have run it again meanwhile, or is about to.
    if (m_errorMessage.isEmpty() || m_scheduled)
        return;
    runQuery(false);
}

void WatchBase::runQuery(bool waitForLocks)
{
    if (!m_database)
        return;
    QString failure;
    bool ready = false;
    try {
        StoreCore& core = m_database->core();
        // A timed retry only looks whether the lock is gone: it never blocks the GUI thread again.
        std::optional<BusyTimeoutScope> noWait;
        if (!waitForLocks)
            noWait.emplace(core, std::chrono::milliseconds(0));
        ready = run(core);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        // Nothing may escape into the event loop.
        failure = QStringLiteral("The watched query failed");
    }
    if (!failure.isEmpty()) {
        m_errorMessage = failure;
        // At most one retry timer is pending; further failures before it fires reuse it.
        if (!m_retryArmed) {
            m_retryArmed = true;
            QTimer::singleShot(m_database->watchRetryInterval(), this, &WatchBase::retryAfterFailure);
        }
        emit failed(m_errorMessage);
        return;
    }
    m_errorMessage.clear();
    m_hasRows = ready;
    emit changed();
}
