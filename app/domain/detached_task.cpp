/*
 * Runs a coroutine task to completion without an awaiter, swallowing any exception it throws.
 */
#include "domain/detached_task.h"

#include <exception>

void runDetached(QCoro::Task<void> task)
{
    [](QCoro::Task<void> work) -> QCoro::Task<void> {
        try {
            co_await std::move(work);
        } catch (const std::exception&) {
        } catch (...) {
        }
    }(std::move(task));
}
