/*
 * Tests the user-facing text helpers. These cover friendly date and time strings relative to a
 * fixed clock in both time formats, and day words across daylight saving changes. They also cover
 * duration and alarm offset wording, the one-line note preview, type words, and alert offset
 * serialisation and comparison. The last group computes the start time from a deadline.
 * ClockGuard, ZoneGuard and TimeFormatGuard fix the clock, the zone and the time format these
 * helpers read. That keeps the expected strings independent of when and where the suite runs.
 */
#include "support/time_fixtures.h"

#include "domain/alert_offsets.h"
#include "domain/friendly_text.h"
#include "domain/rows.h"
#include "domain/start_time.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// One instant with its expected texts: the full text in 24-hour and 12-hour formats, the day
// alone, and the day with its date.
struct FriendlyCase {
    QDateTime t;
    const char* text24;
    const char* text12;
    const char* day;
    const char* dayWithDate;
};

class TzFriendlyDateTime : public ::testing::Test {
protected:
    // Tuesday 10 March 2026, noon, in whatever zone the suite runs under.
    ClockGuard m_clock{wall(2026, 3, 10, 12, 0)};
};

TEST_F(TzFriendlyDateTime, TextsInBothTimeFormats)
{
    // Within one calendar day of the clock, the text uses today, tomorrow or yesterday. Otherwise
    // it names the weekday and date, adding the year only when it differs from the clock's 2026.
    const FriendlyCase cases[] = {
        {wall(2026, 3, 10, 9, 5), "09:05 today", "9:05 AM today", "today", "today - Tue March 10"},
        {wall(2026, 3, 11, 18, 30), "18:30 tomorrow", "6:30 PM tomorrow", "tomorrow", "tomorrow - Wed March 11"},
        {wall(2026, 3, 9, 0, 0), "00:00 yesterday", "12:00 AM yesterday", "yesterday", "yesterday - Mon March 9"},
        {wall(2026, 3, 16, 9, 5), "Mon March 16 at 09:05", "Mon March 16 at 9:05 AM", "Mon March 16", "Mon March 16"},
        {wall(2027, 1, 6, 23, 59), "Wed January 6 2027 at 23:59", "Wed January 6 2027 at 11:59 PM",
         "Wed January 6 2027", "Wed January 6 2027"},
        {wall(2025, 12, 31, 12, 0), "Wed December 31 2025 at 12:00", "Wed December 31 2025 at 12:00 PM",
         "Wed December 31 2025", "Wed December 31 2025"},
    };
    for (const FriendlyCase& c : cases) {
        {
            TimeFormatGuard format(QStringLiteral("24HR"));
            EXPECT_EQ(formatFriendlyDateTime(c.t), QString::fromUtf8(c.text24));
            // In 24-hour format, the time alone equals Qt's HH:mm of the local time.
            EXPECT_EQ(formatFriendlyDateTimeTime(c.t), c.t.time().toString(QStringLiteral("HH:mm")));
        }
        {
            TimeFormatGuard format(QStringLiteral("12HR"));
            EXPECT_EQ(formatFriendlyDateTime(c.t), QString::fromUtf8(c.text12));
        }
        EXPECT_EQ(formatFriendlyDateTimeDay(c.t), QString::fromUtf8(c.day));
        EXPECT_EQ(formatFriendlyDateTimeDay(c.t, true), QString::fromUtf8(c.dayWithDate));
    }
}

TEST_F(TzFriendlyDateTime, TimeAloneFollowsTheFormat)
{
    TimeFormatGuard format(QStringLiteral("12HR"));
    EXPECT_EQ(formatFriendlyDateTimeTime(wall(2026, 3, 10, 0, 7)), QStringLiteral("12:07 AM"));
    EXPECT_EQ(formatFriendlyDateTimeTime(wall(2026, 3, 10, 13, 7)), QStringLiteral("1:07 PM"));
    // Switched while the guard is still in scope, so the next call must read the new format.
    TimeFormat::set(QStringLiteral("24HR"));
    EXPECT_EQ(formatFriendlyDateTimeTime(wall(2026, 3, 10, 13, 7)), QStringLiteral("13:07"));
}

TEST_F(TzFriendlyDateTime, InstantsAreShownInTheAppZone)
{
    // A UTC instant is read in the app zone, not by its own calendar fields.
    const QDateTime local = wall(2026, 3, 10, 23, 30);
    // 23:30 local may fall on the 11th in UTC. Still, the result must be today, since days are
    // judged in the app zone.
    EXPECT_EQ(formatFriendlyDateTimeDay(local.toUTC()), QStringLiteral("today"));
    EXPECT_TRUE(isSameDay(local.toUTC(), wall(2026, 3, 10, 0, 5)));
    EXPECT_FALSE(isSameDay(local, wall(2026, 3, 11, 0, 0)));
    // Converting a stored UTC value gives the same instant, expressed in the app zone. A missing
    // value stays missing.
    EXPECT_EQ(fromDbToLocal(local.toUTC())->timeZone(), TimeZoneUtils::appZone());
    EXPECT_EQ(*fromDbToLocal(local.toUTC()), local);
    EXPECT_FALSE(fromDbToLocal(std::nullopt).has_value());
}

TEST(FriendlyDayAcrossDaylightSaving, YesterdayIsACalendarDayNotTwentyFourHours)
{
    ZoneGuard zone("America/New_York");
    // 8 March 2026 has 23 hours in New York: 24 hours before 00:30 on the 9th is still the 7th.
    ClockGuard clock(wall(2026, 3, 9, 0, 30));
    TimeFormatGuard format(QStringLiteral("24HR"));
    // Now is 00:30 on the 9th. 00:10 on the 8th is only 23 hours 20 minutes earlier in real time,
    // and it is still yesterday by the calendar.
    EXPECT_EQ(formatFriendlyDateTime(wall(2026, 3, 8, 0, 10)), QStringLiteral("00:10 yesterday"));
    // 23:50 on the 7th is within 24 real hours of now, but two calendar days back, so it gets its
    // date rather than yesterday.
    EXPECT_EQ(formatFriendlyDateTimeDay(wall(2026, 3, 7, 23, 50)), QStringLiteral("Sat March 7"));
    // 1 November 2026 has 25 hours in New York when daylight saving ends.
    clock.set(wall(2026, 11, 1, 23, 30)); // a 25-hour day
    // 23:59 on 2 November is 24 hours 29 minutes after now, yet it is still tomorrow.
    EXPECT_EQ(formatFriendlyDateTimeDay(wall(2026, 11, 2, 23, 59)), QStringLiteral("tomorrow"));
    // 00:00 on 31 October is 48.5 real hours back because of the extra hour, yet it is still
    // yesterday by the calendar.
    EXPECT_EQ(formatFriendlyDateTimeDay(wall(2026, 10, 31, 0, 0)), QStringLiteral("yesterday"));
}

struct DurationCase {
    std::optional<qint64> secs;
    const char* duration;
    const char* alarm;
};

TEST(FriendlyDuration, Table)
{
    // Seconds split into weeks, days, hours, minutes and seconds, with zero units dropped and
    // commas between the rest. The duration text drops the sign. The alarm text says before for
    // positive values and after for negative ones, and At due time for zero. For example, 8 *
    // 86400 = 691200 s gives 1 week, 1 day.
    const DurationCase cases[] = {
        {std::nullopt, "None", "None"},
        {0, "0 seconds", "At due time"},
        {1, "1 second", "1 second before"},
        {61, "1 minute, 1 second", "1 minute, 1 second before"},
        {900, "15 minutes", "15 minutes before"},
        {-1800, "30 minutes", "30 minutes after"},
        {-8 * 3600, "8 hours", "8 hours after"},
        {8 * 86400, "1 week, 1 day", "1 week, 1 day before"},
        {14 * 86400, "2 weeks", "2 weeks before"},
        {7 * 86400 + 2 * 86400 + 3 * 3600, "1 week, 2 days, 3 hours", "1 week, 2 days, 3 hours before"},
        {86400 + 3600 + 60 + 1, "1 day, 1 hour, 1 minute, 1 second", "1 day, 1 hour, 1 minute, 1 second before"},
    };
    for (const DurationCase& c : cases) {
        // A missing value maps to nullopt, and both texts render it as None.
        const OptionalDuration d = c.secs ? OptionalDuration(seconds(*c.secs)) : std::nullopt;
        EXPECT_EQ(formatFriendlyDuration(d), QString::fromUtf8(c.duration)) << c.duration;
        EXPECT_EQ(formatFriendlyAlarmTimeDuration(d), QString::fromUtf8(c.alarm)) << c.alarm;
    }
}

TEST(NotePreview, CollapsesCutsAndKeepsOnOneLine)
{
    const QString nbsp(QChar(0x00A0));
    const QString ellipsis(QChar(0x2026));
    // Runs of whitespace collapse to one no-break space and both ends are trimmed, so the preview
    // stays on one line.
    EXPECT_EQ(notePreview(QStringLiteral("  a  b\n\nc \t")), "a" + nbsp + "b" + nbsp + "c");
    EXPECT_EQ(notePreview(QString()), QString());
    // Exactly 30 units: kept whole.
    const QString thirty = QStringLiteral("abcdefghij abcdefghij abcdefgh");
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(notePreview(thirty), QString(thirty).replace(' ', nbsp));
    // 40 units, last space within the first 30 at index 20: cut there.
    const QString forty = QStringLiteral("abcdefghij abcdefgh abcdefghijklmnopqrst");
    ASSERT_EQ(forty.size(), 40);
    ASSERT_EQ(forty.left(30).lastIndexOf(' '), 19);
    EXPECT_EQ(notePreview(forty), "abcdefghij" + nbsp + "abcdefgh" + ellipsis);
    // No space after index 15 within the first 30: cut at 30.
    const QString longWord = QStringLiteral("abc defghijklmnopqrstuvwxyz0123456789");
    // The only space, at index 3, is too early to cut at. So the text is cut hard at 30 units: abc
    // plus the space makes 4, and 26 more letters make 30.
    EXPECT_EQ(notePreview(longWord), "abc" + nbsp + "defghijklmnopqrstuvwxyz012" + ellipsis);
}

TEST(NotePreview, NeverCutsASurrogatePair)
{
    // 29 letters and then an emoji (two UTF-16 units) straddling the cut at 30.
    const QString note = QString(29, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("yyyy");
    const QString preview = notePreview(note);
    // A cut at 30 would split the emoji, so both of its halves are dropped, leaving the 29
    // letters.
    EXPECT_EQ(preview, QString(29, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_FALSE(preview.at(preview.size() - 2).isHighSurrogate());
}

TEST(TypeWords, AppointmentOrTask)
{
    // Any type other than appointment reads as task.
    EXPECT_EQ(typeWord("appointment"), "appointment");
    EXPECT_EQ(typeWord("bucket"), "task");
    EXPECT_EQ(typeWordWithArticle("appointment"), "an appointment");
    EXPECT_EQ(typeWordWithArticle("task"), "a task");
    EXPECT_EQ(typeWordCapitalised("appointment"), "Appointment");
    EXPECT_EQ(typeWordCapitalised("memo"), "Task");
}

TEST(AlertOffsetsText, SerialiseAndRead)
{
    // An empty list, or any missing entry, gives no string at all rather than a partial one.
    EXPECT_FALSE(serializeOffsets({}).has_value());
    EXPECT_FALSE(serializeOffsets({std::nullopt}).has_value());
    EXPECT_FALSE(serializeOffsets({seconds(900), std::nullopt}).has_value());
    EXPECT_EQ(serializeOffsets({seconds(900), seconds(0), seconds(-3600)}), QStringLiteral("900,0,-3600"));

    const QList<OptionalDuration> read = deserializeOffsets(QStringLiteral("900,0,-3600"));
    EXPECT_EQ(read, (QList<OptionalDuration>{seconds(900), seconds(0), seconds(-3600)}));
    // A missing value and a whitespace-only string both read as no offsets.
    EXPECT_TRUE(deserializeOffsets(std::nullopt).isEmpty());
    EXPECT_TRUE(deserializeOffsets(QStringLiteral("  ")).isEmpty());
    // A piece that is not a number is left out; the others survive.
    EXPECT_EQ(deserializeOffsets(QStringLiteral("60,abc,120")), (QList<OptionalDuration>{seconds(60), seconds(120)}));
}

TEST(AlertOffsetsText, AlarmsDifferOnDeadlineTimeToCompleteOrOffsets)
{
    Task a;
    a.title = "a";
    a.deadlineUtc = utc(2026, 3, 5, 10);
    a.timeToComplete = 60;
    a.alertOffsets = QStringLiteral("900");
    Task b = a;
    b.title = "renamed";
    b.note = "other note";
    // Title and note are not part of the comparison.
    EXPECT_FALSE(alarmsDiffer(a, b));
    // The same instant in another zone does not count as a change, so deadlines are compared as
    // instants.
    b.deadlineUtc = a.deadlineUtc->toTimeZone(TimeZoneUtils::appZone());
    EXPECT_FALSE(alarmsDiffer(a, b));
    b = a;
    b.deadlineUtc.reset();
    EXPECT_TRUE(alarmsDiffer(a, b));
    b = a;
    b.deadlineUtc = a.deadlineUtc->addSecs(1);
    EXPECT_TRUE(alarmsDiffer(a, b));
    b = a;
    b.timeToComplete = 0;
    EXPECT_TRUE(alarmsDiffer(a, b));
    b = a;
    b.alertOffsets.reset();
    EXPECT_TRUE(alarmsDiffer(a, b));
}

TEST(TzStartTime, DeadlineMinusTimeToComplete)
{
    ClockGuard clock(wall(2026, 3, 1, 12, 0));
    const QDateTime allDay = wall(2026, 3, 5, 10, 0);
    // For an all-day task, the 10:00 is ignored. The end of the deadline day, 23:59:59, minus 2
    // hours gives 21:59:59, whether the input is local or UTC.
    EXPECT_EQ(computeDateTimeToStart(allDay, 2 * 3600, true), wall(2026, 3, 5, 21, 59, 59));
    EXPECT_EQ(computeDateTimeToStart(allDay.toUTC(), 2 * 3600, true), wall(2026, 3, 5, 21, 59, 59));
    // For a timed task, 10:00 minus one hour gives 09:00.
    EXPECT_EQ(computeDateTimeToStart(allDay, 3600, false), wall(2026, 3, 5, 9, 0));
    // With no deadline, a far-off 1 January 2100 stands in for it, so 60 seconds before that is
    // the start.
    EXPECT_EQ(computeDateTimeToStart(std::nullopt, 60), wall(2100, 1, 1).addSecs(-60));
    EXPECT_EQ(computeDateTimeToStart(allDay, 0).timeZone(), TimeZoneUtils::appZone());

    // The clock reads 12:00. 13:00 minus 600 s is 12:50, which is 3000 s from now.
    EXPECT_EQ(computeSecsToStart(wall(2026, 3, 1, 13, 0), 600, false), 3000);
    // A start already past gives a negative count: 11:00 is 3600 s before now.
    EXPECT_EQ(computeSecsToStart(wall(2026, 3, 1, 11, 0), 0, false), -3600);
}

} // namespace
