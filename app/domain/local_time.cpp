#include "domain/local_time.h"

#include "domain/clock.h"
#include "domain/timezone_utils.h"

#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <optional>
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

// The zone's transitions over a wide span, read once per zone, so that a wall time far from any
// transition (nearly all of them) is converted without asking the zone database again. Near a
// transition, and outside the span, the full rule below decides.
class TransitionTable {
public:
    explicit TransitionTable(const QTimeZone& zone)
        : m_id(zone.id())
    {
        const QDateTime from = QDateTime::fromSecsSinceEpoch(m_fromSecs, Qt::UTC);
        const QDateTime to = QDateTime::fromSecsSinceEpoch(m_toSecs, Qt::UTC);
        m_offsetBefore = zone.offsetFromUtc(from);
        if (zone.hasTransitions()) {
            for (const auto& transition : zone.transitions(from, to)) {
                m_at.push_back(transition.atUtc.toSecsSinceEpoch());
                m_offsetAfter.push_back(transition.offsetFromUtc);
            }
        }
    }

    const QByteArray& id() const { return m_id; }

    // The one offset of a wall time (as UTC seconds) with no transition within two days of it.
    std::optional<int> quietOffset(qint64 wallAsUtc) const
    {
        constexpr qint64 margin = 3 * 86400;
        if (wallAsUtc - margin < m_fromSecs || wallAsUtc + margin > m_toSecs)
            return std::nullopt;
        const auto next = std::upper_bound(m_at.begin(), m_at.end(), wallAsUtc - margin);
        if (next != m_at.end() && *next <= wallAsUtc + margin)
            return std::nullopt;
        if (next == m_at.begin())
            return m_offsetBefore;
        return m_offsetAfter[std::size_t(next - m_at.begin() - 1)];
    }

    // The zone's offset at an instant inside the table's span: the last transition at or before it.
    std::optional<int> offsetAt(qint64 utcSecs) const
    {
        if (utcSecs < m_fromSecs || utcSecs >= m_toSecs)
            return std::nullopt;
        const auto next = std::upper_bound(m_at.begin(), m_at.end(), utcSecs);
        if (next == m_at.begin())
            return m_offsetBefore;
        return m_offsetAfter[std::size_t(next - m_at.begin() - 1)];
    }

private:
    static constexpr qint64 m_fromSecs = -2208988800; // 1900-01-01
    static constexpr qint64 m_toSecs = 7258118400; // 2200-01-01
    QByteArray m_id;
    int m_offsetBefore = 0;
    std::vector<qint64> m_at;
    std::vector<int> m_offsetAfter;
};

const TransitionTable& transitionTable(const QTimeZone& zone)
{
    // A handful of zones at most (the app zone, and others in tests).
    static std::vector<std::unique_ptr<TransitionTable>> tables;
    const QByteArray id = zone.id();
    for (const auto& table : tables) {
        if (table->id() == id)
            return *table;
    }
    tables.push_back(std::make_unique<TransitionTable>(zone));
    return *tables.back();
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
    if (const std::optional<int> offset = transitionTable(zone).quietOffset(wallSecs))
        return QDateTime::fromMSecsSinceEpoch((wallSecs - *offset) * 1000 + extraMs, zone);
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

QDate localDateOfMSecs(qint64 msecsSinceEpoch)
{
    // Floor division: instants before 1970 belong to the day that holds them.
    const auto floorDiv = [](qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); };
    const qint64 secs = floorDiv(msecsSinceEpoch, 1000);
    if (const std::optional<int> offset = transitionTable(TimeZoneUtils::appZone()).offsetAt(secs))
        return kEpochDate.addDays(floorDiv(secs + *offset, 86400));
    return localDateOf(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC));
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
