/*
 * Holds the database and two callbacks; start() and stop() only set the started flag and run
 * nothing.
 */
#include "services/sync_scheduler.h"

SyncScheduler::SyncScheduler(AppDatabase& database, OnResult onResult, OnError onError)
    : m_database(database)
    , m_onResult(std::move(onResult))
    , m_onError(std::move(onError))
{
}

void SyncScheduler::start()
{
    m_started = true;
}

void SyncScheduler::stop()
{
    m_started = false;
}
