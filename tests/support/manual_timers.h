#pragma once

// Timers that fire only when the test moves their clock: what waits for time is tested without waiting.
//
//   ManualTimers timers;
//   SyncScheduler scheduler(db, onResult, onError, 30s, 2s, runner, timers);
//   timers.advance(2s); // fires what fell due, in time order

#include "services/platform/timer_source.h"

#include <algorithm>
#include <memory>
#include <vector>

class ManualTimers : public TimerSource {
public:
    std::unique_ptr<Timer> timer(std::chrono::milliseconds interval, bool repeats, std::function<void()> fire) override
    {
        auto made = std::make_unique<ManualTimer>(*this, interval, repeats, std::move(fire));
        m_timers.push_back(made.get());
        return made;
    }

    // Moves the clock on, firing each timer as it falls due (a repeating one as often as it does).
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds until = m_now + by;
        for (;;) {
            ManualTimer* next = nullptr;
            for (ManualTimer* timer : m_timers) {
                if (timer->m_active && timer->m_due <= until && (!next || timer->m_due < next->m_due))
                    next = timer;
            }
            if (!next)
                break;
            m_now = next->m_due;
            if (next->m_repeats)
                next->m_due += next->m_interval;
            else
                next->m_active = false;
            next->m_fire();
        }
        m_now = until;
    }

private:
    class ManualTimer : public Timer {
    public:
        ManualTimer(ManualTimers& owner, std::chrono::milliseconds interval, bool repeats, std::function<void()> fire)
            : m_owner(owner)
            , m_interval(interval)
            , m_repeats(repeats)
            , m_fire(std::move(fire))
        {
        }
        ~ManualTimer() override
        {
            auto& all = m_owner.m_timers;
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
        }
        void start() override
        {
            m_active = true;
            m_due = m_owner.m_now + m_interval;
        }
        void stop() override { m_active = false; }

        ManualTimers& m_owner;
        std::chrono::milliseconds m_interval;
        bool m_repeats;
        std::function<void()> m_fire;
        bool m_active = false;
        std::chrono::milliseconds m_due{0};
    };

    std::chrono::milliseconds m_now{0};
    std::vector<ManualTimer*> m_timers;
};
