/*
 * Supplies the current time from a replaceable function, falling back to the system clock when
 * none is set.
 */
#include "domain/clock.h"

namespace {

std::function<QDateTime()>& nowFunction()
{
    static std::function<QDateTime()> now;
    return now;
}

} // namespace

QDateTime Clock::nowUtc()
{
    // An installed function's result is converted to UTC, so that function may return a time in
    // any zone.
    if (const auto& now = nowFunction())
        return now().toUTC();
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::nowSecs()
{
    return nowUtc().toSecsSinceEpoch();
}

void Clock::setNowFunction(std::function<QDateTime()> now)
{
    nowFunction() = std::move(now);
}

void Clock::reset()
{
    nowFunction() = nullptr;
}
