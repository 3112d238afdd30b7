#pragma once

#include "services/sync_outcome.h"

#include <exception>
#include <functional>

class AppDatabase;

// Decides when background syncs run and hands their results and errors to the two callbacks. Until the
// sync client is in the build there is nothing to run: start() and stop() only keep the state.
class SyncScheduler {
public:
    // fromLocalChange: the run was caused by a write to the store.
    using OnResult = std::function<void(const SyncOutcome& outcome, bool fromLocalChange)>;
    using OnError = std::function<void(std::exception_ptr error)>;

    SyncScheduler(AppDatabase& database, OnResult onResult, OnError onError);

    void start();
    void stop();
    bool isStarted() const { return m_started; }

private:
    AppDatabase& m_database;
    OnResult m_onResult;
    OnError m_onError;
    bool m_started = false;
};
