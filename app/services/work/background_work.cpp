#include "services/work/background_work.h"

#include <QMetaObject>
#include <QObject>

#include <thread>
#include <vector>

namespace {

struct Running {
    std::shared_ptr<void> job;
    std::thread thread;
};

// Touched on the window's thread only.
std::vector<Running>& running()
{
    static std::vector<Running> jobs;
    return jobs;
}

} // namespace

void BackgroundWork::finish(const std::shared_ptr<Job>& job, bool fromItsEnd)
{
    std::vector<Running>& jobs = running();
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
        if (it->job == job) {
            if (it->thread.joinable())
                it->thread.join(); // it has ended, or is about to: its last act was to queue this
            jobs.erase(it);
            break;
        }
    }
    // Deleting it drops the end still queued when stopAll() finishes the job first.
    QObject* receiver = std::exchange(job->receiver, nullptr);
    if (fromItsEnd)
        receiver->deleteLater(); // its end is being delivered through it
    else
        delete receiver;
    job->finished = true;
    if (const std::coroutine_handle<> waiting = std::exchange(job->waiting, {}))
        waiting.resume();
}

void BackgroundWork::start(const std::shared_ptr<Job>& job)
{
    // The job's end is delivered through this object, on the window's thread.
    auto* receiver = new QObject;
    job->receiver = receiver;
    std::thread thread([job, receiver] {
        job->body();
        QMetaObject::invokeMethod(
            receiver, [job] { finish(job, true); }, Qt::QueuedConnection);
    });
    running().push_back(Running{job, std::move(thread)});
}

void BackgroundWork::stopAll()
{
    std::vector<std::shared_ptr<Job>> jobs;
    for (Running& entry : running()) {
        auto job = std::static_pointer_cast<Job>(entry.job);
        job->progress->requestStop();
        jobs.push_back(std::move(job));
    }
    for (const std::shared_ptr<Job>& job : jobs) {
        if (!job->finished)
            finish(job, false);
    }
}

int BackgroundWork::runningCount()
{
    return int(running().size());
}
