#pragma once

// A gate an operation awaits, so a test can hold it open ("a save in progress") and release it.
//
//   Gate gate;
//   actions.onSave = [&](TaskEditorData) -> QCoro::Task<void> { co_await gate.wait(); };
//   ... press Save, check the form meanwhile ...
//   gate.open();

#include <coroutine>
#include <vector>

class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiters.push_back(handle); }
        void await_resume() const {}
    };

    Awaiter wait() { return Awaiter{this}; }
    int waiting() const { return int(m_waiters.size()); }

    void open()
    {
        m_open = true;
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> handle : waiters)
            handle.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};
