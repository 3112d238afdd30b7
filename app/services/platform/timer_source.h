#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Where a service's timers come from: Qt's own, or a clock that a test moves by hand, so that what waits
// for time is tested without waiting.
class TimerSource {
public:
    class Timer {
    public:
        virtual ~Timer() = default;
        // Starts the interval anew from now.
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    virtual ~TimerSource() = default;
    // A stopped timer that calls fire once the interval has passed, and again after each further interval
    // when it repeats.
    virtual std::unique_ptr<Timer> timer(std::chrono::milliseconds interval, bool repeats,
                                         std::function<void()> fire) = 0;

    // Qt's timers, on the thread that starts them.
    static TimerSource& qt();
};
