/*
 * Tests that local wall times become instants of the app zone across daylight-saving gaps, folds
 * and skipped days. It also checks that instant-to-day and day-number conversions agree with Qt's
 * own zone conversion. Each test swaps the app zone with a ZoneGuard, and the guard must stay
 * alive for the whole check because the functions under test read TimeZoneUtils::appZone when
 * called. The parameterised cases pin exact UTC results, while the loop tests compare against
 * QDateTime and QTimeZone for many instants, or for every day over two years.
 */
#include "domain/local_time.h"
#include "domain/timezone_utils.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Restores the app zone in its destructor, so an ASSERT that returns early still leaves the next
// test on the zone it started with.
class ZoneGuard {
public:
    // The saved zone is read in the initialiser list, before setAppZone replaces it.
    explicit ZoneGuard(const char* name)
        : m_saved(TimeZoneUtils::appZone())
    {
        TimeZoneUtils::setAppZone(QTimeZone(name));
    }
    ~ZoneGuard() { TimeZoneUtils::setAppZone(m_saved); }

private:
    QTimeZone m_saved;
};

// One wall time in one zone and the UTC instant it must resolve to; why is streamed with each
// failure to name the case.
struct LocalCase {
    const char* zone;
    QDate date;
    QTime time;
    const char* expectedUtc; // ISO, whole seconds
    const char* why;
};

class LocalDateTimeTest : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalDateTimeTest, NormalisesGapsAndFolds)
{
    const LocalCase& c = GetParam();
    ZoneGuard zone(c.zone);
    const QDateTime result = localDateTime(c.date, c.time);
    ASSERT_TRUE(result.isValid()) << c.why;
    // Worked gap: London on 29 March 2026 jumps from 01:00 GMT to 02:00 BST, so 01:30 resolves to
    // 01:30Z, which reads 02:30 BST. In the 25 October fold, 01:30 happens twice and the earlier
    // instant, 00:30Z, is the one expected.
    EXPECT_EQ(result.toUTC().toString(Qt::ISODate).toStdString(), c.expectedUtc) << c.why;
    // The result must carry the app zone itself, not only the right offset.
    EXPECT_EQ(result.timeZone(), TimeZoneUtils::appZone());
}

// Apia skipped all of 30 December 2011, so its midnight resolves to 10:00Z, the first instant
// after the gap, which reads 31 December 00:00 at +14:00.
INSTANTIATE_TEST_SUITE_P(
    Zones, LocalDateTimeTest,
    ::testing::Values(
        LocalCase{"Europe/London", QDate(2026, 7, 1), QTime(9, 0), "2026-07-01T08:00:00Z", "summer time"},
        LocalCase{"Europe/London", QDate(2026, 3, 29), QTime(1, 30), "2026-03-29T01:30:00Z", "gap: forward by an hour"},
        LocalCase{"Europe/London", QDate(2026, 10, 25), QTime(1, 30), "2026-10-25T00:30:00Z", "fold: earlier instant"},
        LocalCase{"America/New_York", QDate(2026, 3, 8), QTime(2, 15), "2026-03-08T07:15:00Z", "gap"},
        LocalCase{"America/New_York", QDate(2026, 11, 1), QTime(1, 15), "2026-11-01T05:15:00Z", "fold"},
        LocalCase{"Australia/Lord_Howe", QDate(2026, 10, 4), QTime(2, 10), "2026-10-03T15:40:00Z", "half-hour gap"},
        LocalCase{"Australia/Lord_Howe", QDate(2026, 4, 5), QTime(1, 45), "2026-04-04T14:45:00Z", "half-hour fold"},
        LocalCase{"America/Santiago", QDate(2026, 9, 6), QTime(0, 0), "2026-09-06T04:00:00Z", "midnight skipped"},
        LocalCase{"Pacific/Apia", QDate(2011, 12, 30), QTime(0, 0), "2011-12-30T10:00:00Z",
                  "skipped day: first instant"},
        LocalCase{"UTC", QDate(2026, 1, 1), QTime(0, 0), "2026-01-01T00:00:00Z", "UTC"}));

// The per-entry date of long lists must name the day the zone's own conversion names, on both sides
// of every transition (half-hour, skipped day, before 1970) and outside the cached span.
TEST(LocalDateOfMSecs, NamesTheDayTheZoneConversionNames)
{
    for (const char* name : {"Europe/London", "America/New_York", "Australia/Lord_Howe", "America/Santiago",
                             "Pacific/Apia", "Asia/Kathmandu", "UTC"}) {
        // One guard per zone, destroyed at the end of each iteration, so zone changes never stack.
        ZoneGuard zone(name);
        const QTimeZone& appZone = TimeZoneUtils::appZone();
        // Fixed probes far before 1970, one millisecond before the epoch, a day and a millisecond
        // before it, the epoch itself, and two probes far past the 1969–2031 span scanned below,
        // one with a part second.
        std::vector<qint64> instants{-2208988801LL * 1000,       -86400001, -1, 0, 7258118400LL * 1000,
                                     7258118400LL * 1000 + 12345};
        // Around every transition in the span, the probes fall a day before, one second before, a
        // millisecond either side, exactly on it, 999 ms after and an hour after, so days that
        // change off the hour are caught.
        for (const auto& t : appZone.transitions(QDateTime(QDate(1969, 1, 1), QTime(0, 0), Qt::UTC),
                                                 QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC))) {
            const qint64 at = t.atUtc.toMSecsSinceEpoch();
            for (qint64 delta : {-86400000LL, -1000LL, -1LL, 0LL, 1LL, 999LL, 3600000LL})
                instants.push_back(at + delta);
        }
        for (qint64 ms : instants)
            EXPECT_EQ(localDateOfMSecs(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toTimeZone(appZone).date())
                << name << " at " << ms;
    }
}

TEST(EpochDay, RoundTripsAroundTheEpoch)
{
    EXPECT_EQ(epochDayFromLocalDate(QDate(1970, 1, 1)), 0);
    // The day before the epoch is -1, not 0.
    EXPECT_EQ(epochDayFromLocalDate(QDate(1969, 12, 31)), -1);
    EXPECT_EQ(epochDayFromLocalDate(QDate(2026, 12, 16)), 20803);
    EXPECT_EQ(localDateFromEpochDay(20803), QDate(2026, 12, 16));
}

} // namespace

namespace {

// Wall times away from any transition convert exactly and keep their wall-clock fields; only
// wall times next to a transition may move.
TEST(TzLocalDateTimeSweep, EveryDayOfTheYearKeepsItsWallTime)
{
    for (const char* name : {"America/New_York", "Europe/London", "Australia/Lord_Howe", "America/Santiago",
                             "Pacific/Apia", "Pacific/Chatham"}) {
        ZoneGuard zone(name);
        const QTimeZone& tz = TimeZoneUtils::appZone();
        // Two years in every zone at midnight, 01:30, 02:30 and noon; 01:30 and 02:30 fall inside
        // the gaps or folds of several of these zones.
        for (QDate d(2011, 1, 1); d <= QDate(2012, 12, 31); d = d.addDays(1)) {
            for (const QTime& t : {QTime(0, 0), QTime(1, 30), QTime(2, 30), QTime(12, 0)}) {
                const QDateTime r = localDateTime(d, t);
                const QDateTime back = r.toTimeZone(tz);
                // A wall time that comes back unchanged passes, and one that moved is accepted
                // only if the zone has a transition within two days of the resolved instant.
                if (back.date() == d && back.time() == t)
                    continue;
                EXPECT_FALSE(tz.transitions(r.addSecs(-86400 * 2), r.addSecs(86400 * 2)).isEmpty())
                    << name << " " << d.toString(Qt::ISODate).toStdString() << " " << t.toString().toStdString();
            }
        }
    }
}

} // namespace
