#pragma once

#include "domain/work_progress.h"

#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

// Work that would hold the window's thread too long (a backup, a restore, an export of a large store)
// runs on a thread of its own; the coroutine that awaits it goes on on the window's thread with its
// result, or its exception. The work sees nothing of the window's thread: it opens its own store
// connection and files, and tells how far it has come through its WorkProgress.
class BackgroundWork {
public:
    // Runs work(progress) on a new thread. progress may be shared with a display of it; a new one is
    // made when none is given.
    template <class T>
    static QCoro::Task<T> run(std::function<T(WorkProgress&)> work, std::shared_ptr<WorkProgress> progress = {});

    // Asks every work under way to stop and waits until each has ended (the end of the run, before the
    // app's objects go); the coroutines awaiting them go on at once, most with WorkProgress::Stopped.
    static void stopAll();
    static int runningCount();

private:
    struct Job;
    struct Awaiter;
    static void start(const std::shared_ptr<Job>& job);
    static void finish(const std::shared_ptr<Job>& job, bool fromItsEnd);
};

struct BackgroundWork::Job {
    std::function<void()> body; // runs the work and stores its outcome
    std::shared_ptr<WorkProgress> progress;
    std::exception_ptr error;
    std::coroutine_handle<> waiting;
    QObject* receiver = nullptr; // on the window's thread: the job's end is delivered through it
    bool finished = false; // set on the window's thread
};

struct BackgroundWork::Awaiter {
    std::shared_ptr<Job> job;
    bool await_ready() const noexcept { return job->finished; }
    void await_suspend(std::coroutine_handle<> handle) { job->waiting = handle; }
    void await_resume() const
    {
        if (job->error)
            std::rethrow_exception(job->error);
    }
};

template <class T>
QCoro::Task<T> BackgroundWork::run(std::function<T(WorkProgress&)> work, std::shared_ptr<WorkProgress> progress)
{
    if (!progress)
        progress = std::make_shared<WorkProgress>();
    auto job = std::make_shared<Job>();
    job->progress = progress;
    auto result = std::make_shared<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>>();
    job->body = [work = std::move(work), progress, result, job = std::weak_ptr<Job>(job)] {
        try {
            if constexpr (std::is_void_v<T>) {
                work(*progress);
            } else {
                *result = work(*progress);
            }
        } catch (...) {
            if (const std::shared_ptr<Job> j = job.lock())
                j->error = std::current_exception();
        }
    };
    start(job);
    Awaiter awaiter{job};
    co_await awaiter;
    if constexpr (!std::is_void_v<T>)
        co_return std::move(**result);
}
