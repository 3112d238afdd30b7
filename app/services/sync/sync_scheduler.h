#pragma once

#include "services/platform/timer_source.h"
#include "services/sync/sync_outcome.h"

#include <QMetaObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class AppDatabase;

// Decides when background syncs run: once at start, every period while started, and a debounce interval
// after the last write to the store. Never two at once: requests during a run cause exactly one more run
// after it. Results and errors go to the two callbacks; a failure never stops the scheduler.
class SyncScheduler {
public:
    // fromLocalChange: the run was caused by a write to the store.
    using OnResult = std::function<void(const SyncOutcome& outcome, bool fromLocalChange)>;
    using OnError = std::function<void(std::exception_ptr error)>;
    // What one run does (the sync client's background run by default; tests give their own).
    using Runner = std::function<QCoro::Task<void>(AppDatabase& database,
                                                   std::function<void(const SyncOutcome&)> onResult, OnError onError)>;

    static constexpr std::chrono::milliseconds kPeriod{30000};
    static constexpr std::chrono::milliseconds kDebounce{2000};

    SyncScheduler(AppDatabase& database, OnResult onResult, OnError onError, std::chrono::milliseconds period = kPeriod,
                  std::chrono::milliseconds debounce = kDebounce, Runner runner = {},
                  TimerSource& timers = TimerSource::qt());
    ~SyncScheduler();
    SyncScheduler(const SyncScheduler&) = delete;
    SyncScheduler& operator=(const SyncScheduler&) = delete;

    // Listens to store writes and starts the period (once), then requests a run without waiting for it.
    void start();
    // Stops listening and both timers; a run under way finishes.
    void stop();
    bool isStarted() const { return m_started; }
    bool isRunning() const { return m_running; }

private:
    void scheduleDebouncedSync();
    QCoro::Task<void> runSync(bool fromLocalChange);

    AppDatabase& m_database;
    OnResult m_onResult;
    OnError m_onError;
    Runner m_runner;
    QMetaObject::Connection m_sub;
    std::unique_ptr<TimerSource::Timer> m_debounce;
    std::unique_ptr<TimerSource::Timer> m_periodic;
    bool m_running = false;
    bool m_rerunRequested = false;
    bool m_started = false;
    // Cleared when the scheduler goes, so that a run still in flight touches nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
