#include "database/log_copier.h"

#include "database/store_core.h"

#include <algorithm>
#include <optional>

namespace {

// The longest pause between tries of a copy that readers keep from finishing (a backup's snapshot).
constexpr std::chrono::milliseconds kLongestRetry{2000};

} // namespace

LogCopier::LogCopier(const QString& databasePath, std::chrono::milliseconds delay)
    : m_path(databasePath)
    , m_delay(delay)
    , m_thread([this] { run(); })
{
}

LogCopier::~LogCopier()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LogCopier::committed()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_asked)
            return;
        m_asked = true;
    }
    m_wake.notify_one();
}

void LogCopier::run()
{
    std::optional<StoreCore> core; // opened at the first copy, again after a failure
    std::chrono::milliseconds retry = m_delay;
    bool unfinished = false;
    std::unique_lock lock(m_mutex);
    while (true) {
        const auto wanted = [this] { return m_asked || m_stopping; };
        if (unfinished)
            m_wake.wait_for(lock, retry, wanted);
        else
            m_wake.wait(lock, wanted);
        if (m_stopping && !m_asked && !unfinished)
            return;
        if (m_asked) {
            // The commits that come meanwhile are copied with this one.
            retry = m_delay;
            m_wake.wait_for(lock, m_delay, [this] { return m_stopping; });
        }
        m_asked = false;
        const bool last = m_stopping;
        lock.unlock();
        try {
            if (!core) {
                core.emplace();
                core->open(m_path);
                // The first read finds the log.
                core->queryInt("SELECT count(*) FROM sqlite_schema");
            }
            unfinished = !core->copyLogIntoFile();
        } catch (const std::exception&) {
            // The file cannot be read now (a lock held while a crashed writer's log is recovered): later.
            core.reset();
            unfinished = true;
        }
        lock.lock();
        if (last)
            return;
        retry = unfinished ? std::min(retry * 2, kLongestRetry) : m_delay;
    }
}
