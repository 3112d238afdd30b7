/*
 * Provides the Qt-backed TimerSource. qt() returns one function-static factory whose timers each
 * own a QTimer, with fire connected to its timeout. A timer that does not repeat is single-shot.
 * Destroying a timer destroys its QTimer and the connection with it.
 */
#include "services/platform/timer_source.h"

#include <QTimer>

namespace {

class QtTimer : public TimerSource::Timer {
public:
    QtTimer(std::chrono::milliseconds interval, bool repeats, std::function<void()> fire)
    {
        m_timer.setInterval(interval);
        m_timer.setSingleShot(!repeats);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class QtTimers : public TimerSource {
public:
    std::unique_ptr<Timer> timer(std::chrono::milliseconds interval, bool repeats, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(interval, repeats, std::move(fire));
    }
};

} // namespace

TimerSource& TimerSource::qt()
{
    static QtTimers timers;
    return timers;
}
