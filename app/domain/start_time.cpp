#include "domain/start_time.h"

#include "domain/clock.h"
#include "domain/local_time.h"
#include "domain/timezone_utils.h"

#include <QtNumeric>

namespace {

// 2^62 ms: half of what a 64-bit count of milliseconds holds.
constexpr qint64 kUsableMSecs = qint64(1) << 62;

bool isUsableMSecs(qint64 msecsSinceEpoch)
{
    return msecsSinceEpoch > -kUsableMSecs && msecsSinceEpoch < kUsableMSecs;
}

bool isUsableInstant(const QDateTime& t)
{
    return t.isValid() && isUsableMSecs(t.toMSecsSinceEpoch());
}

// The base of every item without a deadline, worked out once per app zone: long lists hold many.
const QDateTime& noDeadlineBase()
{
    static QByteArray zoneId;
    static QDateTime base;
    const QTimeZone& zone = TimeZoneUtils::appZone();
    if (!base.isValid() || zone.id() != zoneId) {
        base = localDateTime(QDate(2100, 1, 1), QTime(0, 0));
        zoneId = zone.id();
    }
    return base;
}

QDateTime startBase(const std::optional<QDateTime>& deadline, bool isAllDay)
{
    if (const std::optional<QDateTime> usable = usableDeadline(deadline)) {
        if (!isAllDay)
            return *usable;
        const QDateTime endOfDay = localDateTime(localDateOfMSecs(usable->toMSecsSinceEpoch()), QTime(23, 59, 59));
        if (isUsableInstant(endOfDay))
            return endOfDay;
    }
    return noDeadlineBase();
}

// The time to complete that counts: none when the start, base minus it, would be out of range.
qint64 countedTimeToComplete(const QDateTime& base, qint64 timeToCompleteSecs)
{
    qint64 ttcMs = 0;
    qint64 startMs = 0;
    if (qMulOverflow(timeToCompleteSecs, qint64(1000), &ttcMs)
        || qSubOverflow(base.toMSecsSinceEpoch(), ttcMs, &startMs) || !isUsableMSecs(startMs))
        return 0;
    return timeToCompleteSecs;
}

} // namespace

std::optional<QDateTime> usableDeadline(const std::optional<QDateTime>& deadline)
{
    if (!deadline || !isUsableInstant(*deadline))
        return std::nullopt;
    return deadline;
}

qint64 usableTimeToComplete(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    return countedTimeToComplete(startBase(deadline, isAllDay), timeToCompleteSecs);
}

qint64 computeStartMSecs(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    const QDateTime base = startBase(deadline, isAllDay);
    return base.toMSecsSinceEpoch() - countedTimeToComplete(base, timeToCompleteSecs) * 1000;
}

QDateTime computeDateTimeToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    return QDateTime::fromMSecsSinceEpoch(computeStartMSecs(deadline, timeToCompleteSecs, isAllDay),
                                          TimeZoneUtils::appZone());
}

qint64 computeSecsToStartAt(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay,
                            qint64 nowSecs)
{
    // The base and the start both lie within 2^52 seconds of 1970: nothing here can overflow.
    const QDateTime base = startBase(deadline, isAllDay);
    return base.toSecsSinceEpoch() - countedTimeToComplete(base, timeToCompleteSecs) - nowSecs;
}

qint64 computeSecsToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay)
{
    return computeSecsToStartAt(deadline, timeToCompleteSecs, isAllDay, Clock::nowSecs());
}
