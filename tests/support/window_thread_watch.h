#pragma once

// A timer that fires at every turn of the window's thread, and a hold on work on another thread at each of
// its steps (WorkProgress::advance) until that timer has fired twice more. Work that leaves the window's
// thread free goes on; work that ran on the window's thread is caught at its first step.

#include "domain/work_progress.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class WindowThreadWatch {
public:
    WindowThreadWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const std::lock_guard lock(m_mutex);
            ++m_ticks;
            m_turned.notify_all();
        });
        m_timer.start(0);
        WorkProgress::setStepHook([this](const WorkProgress&) { onStep(); });
    }
    ~WindowThreadWatch() { WorkProgress::setStepHook({}); }
    WindowThreadWatch(const WindowThreadWatch&) = delete;
    WindowThreadWatch& operator=(const WindowThreadWatch&) = delete;

    int steps() const { return m_steps; }
    bool ranOnTheWindowsThread() const { return m_onWindowThread; }
    bool stalled() const { return m_stalled; }

private:
    void onStep()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_onWindowThread = true;
            return;
        }
        std::unique_lock lock(m_mutex);
        ++m_steps;
        const int until = m_ticks + 2;
        // Only a window's thread that stopped turning makes this wait long.
        if (!m_turned.wait_for(lock, std::chrono::seconds(60), [&] { return m_ticks >= until; }))
            m_stalled = true;
    }

    QTimer m_timer;
    std::mutex m_mutex;
    std::condition_variable m_turned;
    int m_ticks = 0;
    std::atomic<int> m_steps{0};
    std::atomic<bool> m_onWindowThread{false};
    std::atomic<bool> m_stalled{false};
};
