#include "util/local_time.h"

#include "util/clock.h"
#include "util/timezone_utils.h"

#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

const QDate kEpochDate(1970, 1, 1);

// Every UTC offset the zone uses within two days of the wall time, the earliest first.
std::vector<int> offsetsNear(const QTimeZone& zone, qint64 wallAsUtc)
{
    const QDateTime from = QDateTime::fromSecsSinceEpoch(wallAsUtc - 2 * 86400, Qt::UTC);
    const QDateTime to = QDateTime::fromSecsSinceEpoch(wallAsUtc + 2 * 86400, Qt::UTC);
    std::vector<int> offsets{zone.offsetFromUtc(from)};
    if (zone.hasTransitions()) {
        for (const auto& transition : zone.transitions(from, to))
            offsets.push_back(transition.offsetFromUtc);
    }
    offsets.push_back(zone.offsetFromUtc(to));
    return offsets;
}

} // namespace

QDateTime localDateTimeIn(const QTimeZone& zone, const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    const QTime wall = time.isValid() ? time : QTime(0, 0);
    if (!zone.isValid() || zone == QTimeZone::utc())
        return QDateTime(date, wall, Qt::UTC).toTimeZone(zone.isValid() ? zone : QTimeZone::utc());

    const qint64 wallAsUtc = QDateTime(date, wall, Qt::UTC).toMSecsSinceEpoch();
    const qint64 wallSecs = wallAsUtc / 1000;
    const qint64 extraMs = wallAsUtc % 1000;
    const std::vector<int> offsets = offsetsNear(zone, wallSecs);

    // The wall time exists at offset o when the zone really is at o at the instant wall - o.
    std::optional<qint64> earliest;
    for (int offset : offsets) {
        const qint64 candidate = wallSecs - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(candidate, Qt::UTC)) == offset)
            earliest = earliest ? std::min(*earliest, candidate) : candidate;
    }
    qint64 instant;
    if (earliest) {
        instant = *earliest;
    } else {
        // In a gap: read the wall time with the offset in force before the gap, which moves it
        // forward by the length of the gap.
        int before = offsets.front();
        for (int offset : offsets) {
            const qint64 candidate = wallSecs - offset;
            const int actual = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(candidate, Qt::UTC));
            if (actual > offset) {
                before = offset;
                break;
            }
        }
        instant = wallSecs - before;
    }
    return QDateTime::fromMSecsSinceEpoch(instant * 1000 + extraMs, Qt::UTC).toTimeZone(zone);
}

QDateTime localDateTime(const QDate& date, const QTime& time)
{
    return localDateTimeIn(TimeZoneUtils::appZone(), date, time);
}

QDateTime localMidnight(const QDate& date)
{
    return localDateTime(date, QTime(0, 0));
}

QDateTime toLocal(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    return instant.toTimeZone(TimeZoneUtils::appZone());
}

QDate localDateOf(const QDateTime& instant)
{
    return toLocal(instant).date();
}

QDateTime nowLocal()
{
    return toLocal(Clock::nowUtc());
}

QDate todayLocal()
{
    return nowLocal().date();
}

QDateTime fromEpochSecs(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

qint64 epochDayFromLocalDate(const QDate& date)
{
    return kEpochDate.daysTo(date);
}

QDate localDateFromEpochDay(qint64 day)
{
    return kEpochDate.addDays(day);
}
