#pragma once

// runTask(task): runs a coroutine to completion in a nested event loop and returns its result, or
// rethrows what it threw. Use it in tests instead of QCoro::waitFor, which in QCoro 0.8 never returns
// when the task throws (the test then hangs until ctest kills it). A task still running after
// timeoutMs fails with std::runtime_error; it is left to finish on its own.
//
//   const engine::Value all = runTask(engine::ChannelClient::invoke("settings", "getAll"));
//   EXPECT_THROW(runTask(store.open()), DatabaseError);

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace testsupport {

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    QPointer<QEventLoop> loop;
};

// The outcome is shared so that a task that outlives runTask (timeout) writes into live memory.
template <typename T>
QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

} // namespace testsupport

template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto outcome = std::make_shared<testsupport::TaskOutcome<T>>();
    QEventLoop loop;
    outcome->loop = &loop;
    auto runner = testsupport::captureOutcome(std::move(task), outcome);
    if (!outcome->done) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
        loop.exec();
    }
    outcome->loop = nullptr;
    if (!outcome->done)
        throw std::runtime_error("runTask: the task did not finish within " + std::to_string(timeoutMs) + " ms");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}
