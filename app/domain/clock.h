#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now". Tests replace it to fix the time.
class Clock {
public:
    static QDateTime nowUtc();
    static qint64 nowSecs();

    static void setNowFunction(std::function<QDateTime()> now);
    // Back to the system clock.
    static void reset();
};
