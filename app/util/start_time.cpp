/*
 * Picks a base instant from the deadline, then subtracts the time to complete.
 */
#include "util/start_time.h"

#include "util/clock.h"
#include "util/local_time.h"
#include "util/timezone_utils.h"

namespace {

QDateTime startBase(const std::optional<QDateTime>& deadline, bool isAllDay)
{
    if (!deadline || !deadline->isValid())
        return localDateTime(QDate(2100, 1, 1), QTime(0, 0));
    if (isAllDay)
        return localDateTime(localDateOf(*deadline), QTime(23, 59, 59));
    return *deadline;
}

} // namespace

QDateTime computeDateTimeToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    // Works in milliseconds so any sub-second part of the base survives; computeSecsToStartAt
    // truncates to whole seconds.
    const qint64 ms = startBase(deadline, isAllDay).toMSecsSinceEpoch() - timeToCompleteSecs * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, TimeZoneUtils::appZone());
}

qint64 computeSecsToStartAt(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay,
                            qint64 nowSecs)
{
    // Example: base 10,000 s, 1,000 s to complete, now 8,500 s gives 500; now 9,500 s gives -500.
    return startBase(deadline, isAllDay).toSecsSinceEpoch() - timeToCompleteSecs - nowSecs;
}

qint64 computeSecsToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    return computeSecsToStartAt(deadline, timeToCompleteSecs, isAllDay, Clock::nowSecs());
}
