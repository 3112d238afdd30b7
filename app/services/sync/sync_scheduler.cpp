/*
 * Runs syncs in the background when start() is called, on every period of a repeating timer, and
 * when a one-shot debounce timer fires; each store table update starts that timer. runSync() lets
 * only one run go at a time. A request that arrives during a run sets a flag, and the loop then
 * runs once more. The runner defaults to SyncService::syncInBackground.
 */
#include "services/sync/sync_scheduler.h"

#include "database/app_database.h"
#include "services/sync/sync_service.h"

SyncScheduler::SyncScheduler(AppDatabase& database, OnResult onResult, OnError onError,
                             std::chrono::milliseconds period, std::chrono::milliseconds debounce, Runner runner,
                             TimerSource& timers)
    : m_database(database)
    , m_onResult(std::move(onResult))
    , m_onError(std::move(onError))
    , m_runner(std::move(runner))
    , m_debounce(timers.timer(debounce, false, [this] { runSync(true); }))
    , m_periodic(timers.timer(period, true, [this] { runSync(false); }))
{
    // Used when the caller supplies no runner.
    if (!m_runner) {
        m_runner = [](AppDatabase& db, std::function<void(const SyncOutcome&)> result, OnError error) {
            return SyncService::syncInBackground(db, std::move(result), std::move(error));
        };
    }
}

// Cleared first, so a run that resumes after destruction sees it and leaves m_running alone.
SyncScheduler::~SyncScheduler()
{
    *m_alive = false;
    stop();
}

void SyncScheduler::start()
{
    // Only the first start connects to store writes and starts the period, so a repeated call adds
    // no second connection. Every call still requests a run.
    if (!m_started) {
        m_started = true;
        m_sub = QObject::connect(&m_database, &AppDatabase::tableUpdates, [this] { scheduleDebouncedSync(); });
        m_periodic->start();
    }
    runSync(false);
}

void SyncScheduler::stop()
{
    m_started = false;
    QObject::disconnect(m_sub);
    m_sub = {};
    m_debounce->stop();
    m_periodic->stop();
}

void SyncScheduler::scheduleDebouncedSync()
{
    m_debounce->start();
}

QCoro::Task<void> SyncScheduler::runSync(bool fromLocalChange)
{
    // The flag is a bool, so any number of requests made during one run cause a single extra run.
    if (m_running) {
        m_rerunRequested = true;
        co_return;
    }
    m_running = true;
    // A copy held in the coroutine frame stays readable after the scheduler itself is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // A rerun keeps the first call's fromLocalChange, even when a different trigger asked for
        // it.
        do {
            m_rerunRequested = false;
            // The callback is built outside the co_await: g++ 12 destroys a lambda temporary inside one twice.
            const OnResult onResult = m_onResult;
            std::function<void(const SyncOutcome&)> handOn = [onResult, fromLocalChange](const SyncOutcome& outcome) {
                if (onResult)
                    onResult(outcome, fromLocalChange);
            };
            co_await m_runner(m_database, std::move(handOn), m_onError);
        } while (*alive && m_rerunRequested);
    } catch (...) {
        // A run lets nothing escape; should one, the loop ends without a further run.
    }
    // After destruction the member must not be touched, so only a live scheduler is marked idle.
    if (*alive)
        m_running = false;
}
