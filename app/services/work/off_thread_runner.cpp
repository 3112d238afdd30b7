#include "services/work/off_thread_runner.h"

#include "domain/detached_task.h"
#include "services/work/background_work.h"

#include <utility>

namespace {

QCoro::Task<void> runThenHandBack(std::function<void(WorkProgress&)> work, std::function<void()> done)
{
    try {
        co_await BackgroundWork::run<void>(std::move(work));
    } catch (...) {
        // The work keeps its own outcome; only its end is handed back.
    }
    done();
}

} // namespace

OffThreadRunner backgroundRunner()
{
    return [](std::function<void(WorkProgress&)> work, std::function<void()> done) {
        runDetached(runThenHandBack(std::move(work), std::move(done)));
    };
}
