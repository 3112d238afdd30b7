/*
 * Counts done work, runs an optional process-wide step hook, and signals a stop by throwing from
 * advance.
 */
#include "domain/work_progress.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<WorkProgress::StepHook>& installedHook()
{
    static std::shared_ptr<WorkProgress::StepHook> hook;
    return hook;
}

} // namespace

void WorkProgress::advance(qint64 units)
{
    m_done.fetch_add(units, std::memory_order_relaxed);
    // The hook is copied under the lock and called after release, so setStepHook may replace it
    // meanwhile while this copy stays alive.
    std::shared_ptr<StepHook> hook;
    {
        const std::lock_guard lock(hookMutex());
        hook = installedHook();
    }
    if (hook && *hook)
        (*hook)(*this);
    // The units are already counted, so done() includes them even when the work stops.
    if (m_stop.load())
        throw Stopped();
}

void WorkProgress::setStepHook(StepHook hook)
{
    const std::lock_guard lock(hookMutex());
    installedHook() = hook ? std::make_shared<StepHook>(std::move(hook)) : nullptr;
}
