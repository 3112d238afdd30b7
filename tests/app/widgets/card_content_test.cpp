#include "widgets/card_content.h"

#include "support/time_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// ---- colour and throb period by urgency level

struct LevelCase {
    int level;
    QRgb colour;
    int periodMs; // 0: not started, no period of its own
};

TEST(UrgencyColour, FollowsTheLevelTable)
{
    // Negative levels are red and throb. Their period shortens from 2000 ms at -1 through 1000 ms
    // at -2 to 100 ms at -10. From level 0 up, the colour follows the table and the period is left
    // unchecked apart from being positive.
    const LevelCase cases[] = {
        {-10, CardColors::red, 100},    {-9, CardColors::red, 200}, {-8, CardColors::red, 300},
        {-7, CardColors::red, 400},     {-6, CardColors::red, 500}, {-5, CardColors::red, 600},
        {-4, CardColors::red, 700},     {-3, CardColors::red, 800}, {-2, CardColors::red, 1000},
        {-1, CardColors::red, 2000},    {0, CardColors::grey, 0},   {1, CardColors::lightBlue100, 0},
        {2, CardColors::lightBlue, 0},  {3, CardColors::teal, 0},   {4, CardColors::green, 0},
        {5, CardColors::lightGreen, 0}, {6, CardColors::amber, 0},  {7, CardColors::orange, 0},
        {8, CardColors::deepOrange, 0}, {9, CardColors::orange, 0}, // the same as level 7, not deep orange
        {10, CardColors::red, 0},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(urgencyColour(c.level).rgba(), c.colour) << "level " << c.level;
        // A periodMs of 0 means the row has no exact period to compare, so only the never-zero
        // rule is checked.
        if (c.periodMs > 0) {
            EXPECT_EQ(throbPeriodMs(c.level), c.periodMs) << "level " << c.level;
        } else {
            EXPECT_GT(throbPeriodMs(c.level), 0) << "a period is never zero, level " << c.level;
        }
    }
}

// Importance 1 to 4 picks a colour, and both 0 and the out-of-range 7 fall back to grey. The done
// flag overrides importance with greyShade600.
TEST(BucketColour, ByImportanceAndGreyWhenDone)
{
    EXPECT_EQ(bucketColour(4, false).rgba(), CardColors::red);
    EXPECT_EQ(bucketColour(3, false).rgba(), CardColors::orange);
    EXPECT_EQ(bucketColour(2, false).rgba(), CardColors::blue);
    EXPECT_EQ(bucketColour(1, false).rgba(), CardColors::green);
    EXPECT_EQ(bucketColour(0, false).rgba(), CardColors::grey);
    EXPECT_EQ(bucketColour(7, false).rgba(), CardColors::grey);
    EXPECT_EQ(bucketColour(4, true).rgba(), CardColors::greyShade600);
}

// ---- the to-do card against the clock

class TzTodoCard : public ::testing::Test {
protected:
    // The clock guard fixes the current time at now(), and the format guard selects 24-hour text.
    // Both are members, so they last for every test that uses the fixture.
    TzTodoCard()
        : m_clock(now())
        , m_format(QStringLiteral("24HR"))
    {
    }
    // now() is noon on the test day. today(h, m) gives other times on that same local day, such as
    // today(17) for 17:00.
    static QDateTime now() { return localDateTime(QDate(2026, 3, 10), QTime(12, 0)); }
    static QDateTime today(int h, int m = 0) { return localDateTime(QDate(2026, 3, 10), QTime(h, m)); }

    // The deadline is stored converted to UTC, and std::nullopt gives an undated item. The ttc
    // value is in seconds: 7200 shows as two hours in the subtitle test.
    static Occurrence task(std::optional<QDateTime> deadline, qint64 ttc = 0, const char* type = "task")
    {
        Occurrence o;
        o.id = QStringLiteral("t");
        o.editValues().type = QString::fromLatin1(type);
        o.editValues().title = QStringLiteral("Title");
        o.deadlineUtc = deadline ? std::optional<QDateTime>(deadline->toUTC()) : std::nullopt;
        o.editValues().timeToComplete = ttc;
        return o;
    }
    // The two empty strings are the rule texts; only TallShortIconsTitlesAndAdminLines passes real
    // ones.
    TodoCardContent content(const Occurrence& o, std::optional<QDateTime> header = std::nullopt, bool done = false,
                            bool admin = false) const
    {
        return todoCardContent(o, header, done, admin, QString(), QString());
    }

    ClockGuard m_clock;
    TimeFormatGuard m_format;
};

TEST_F(TzTodoCard, ColourAndThrobFollowTheStart)
{
    struct Case {
        QDateTime deadline;
        QRgb colour;
        bool throbbing;
        int periodMs;
    };
    // Level comes from the time left to the start. 10 minutes ahead gives level 10 (red), 20
    // minutes gives 9 (orange), 45 minutes gives 8 (deep orange). Two minutes late gives -2 (1000
    // ms) and eight days late gives -10 (100 ms). A periodMs of -1 only skips the exact-period
    // check. At exactly its start the card already counts as started and throbs.
    const Case cases[] = {
        {now().addSecs(600), CardColors::red, false, 0}, // due in 10 minutes: level 10
        {now().addSecs(-120), CardColors::red, true, 1000}, // 2 minutes late: level -2
        {now().addSecs(-8 * 86400), CardColors::red, true, 100}, // eight days late: level -10
        {now().addSecs(20 * 60), CardColors::orange, false, 0}, // level 9
        {now().addSecs(45 * 60), CardColors::deepOrange, false, 0}, // level 8
        {now(), CardColors::red, true, -1}, // at its start: started, level 10
    };
    for (const Case& c : cases) {
        const TodoCardContent card = content(task(c.deadline));
        EXPECT_EQ(card.colour.rgba(), c.colour) << c.deadline.toString().toStdString();
        EXPECT_EQ(card.throbbing, c.throbbing) << c.deadline.toString().toStdString();
        if (c.periodMs > 0) {
            EXPECT_EQ(card.throbPeriodMs, c.periodMs);
        }
        EXPECT_GT(card.throbPeriodMs, 0);
    }
    // Being done wins over lateness: the card is two minutes late, yet it turns greyShade600 and
    // stays still.
    const TodoCardContent done = content(task(now().addSecs(-120)), std::nullopt, true);
    EXPECT_EQ(done.colour.rgba(), CardColors::greyShade600);
    EXPECT_FALSE(done.throbbing) << "done items do not throb";
}

// The header is midnight of the test day. With 7200 s to complete and a 17:00 deadline, the start
// is 15:00. A 01:00 deadline the next day starts at 23:00 on the header day, so only the end gets
// "tomorrow". Without a header the day is named against the clock ("today"). Appointments show
// only their time whatever ttc is, and an undated item has an empty subtitle.
TEST_F(TzTodoCard, SubtitleIsRelativeToTheHeaderDay)
{
    const QDateTime header = today(0);
    EXPECT_EQ(todoSubtitle(task(today(17), 7200), header), QStringLiteral("Start 15:00 to complete by 17:00."));
    EXPECT_EQ(todoSubtitle(task(localDateTime(QDate(2026, 3, 11), QTime(1, 0)), 7200), header),
              QStringLiteral("Start 23:00 to complete by 01:00 tomorrow."));
    EXPECT_EQ(todoSubtitle(task(today(17)), header), QStringLiteral("Complete by 17:00."));
    EXPECT_EQ(todoSubtitle(task(today(17)), std::nullopt), QStringLiteral("Complete by 17:00 today."));
    EXPECT_EQ(todoSubtitle(task(today(9), 0, "appointment"), header), QStringLiteral("09:00."));
    EXPECT_EQ(todoSubtitle(task(today(9), 3600, "appointment"), header), QStringLiteral("09:00."));
    EXPECT_EQ(todoSubtitle(task(std::nullopt), header), QString());

    // An all-day item dated at midnight is on the header's day even when the header is 23:59, so
    // no day word is added.
    Occurrence allDay = task(today(0));
    allDay.editValues().isAllDay = true;
    EXPECT_EQ(todoSubtitle(allDay, today(23, 59)), QStringLiteral("All day."));
    EXPECT_EQ(todoSubtitle(allDay, std::nullopt), QStringLiteral("All day today.")) << "the done page has no header";
}

TEST_F(TzTodoCard, TallShortIconsTitlesAndAdminLines)
{
    // An undated card outside admin mode is short and uses the 28 px to-do icon.
    TodoCardContent undated = content(task(std::nullopt));
    EXPECT_FALSE(undated.tall);
    EXPECT_EQ(undated.iconSize, 28);
    EXPECT_EQ(undated.iconAsset, QStringLiteral(":/assets/icon/list-icon-todo.png"));

    Occurrence untitled = task(today(17), 0, "appointment");
    untitled.editValues().title.clear();
    untitled.editValues().seriesId = QStringLiteral("S");
    untitled.isVirtual = true;
    // Leading and trailing spaces are trimmed, and each inner run of spaces or line breaks becomes
    // one no-break space. The result is bracketed after two spaces.
    untitled.editValues().note = QStringLiteral("  a  b\n\nc ");
    // Arguments after the header: done false, admin true, the virtual member's rule text "Daily",
    // and an empty stored rule. A virtual series member gets the sequence-member icon and
    // "(virtual)" in its series line, with no rule part because the stored rule is empty.
    const TodoCardContent member = todoCardContent(untitled, today(0), false, true, QStringLiteral("Daily"), QString());
    EXPECT_TRUE(member.tall);
    EXPECT_EQ(member.iconSize, 48);
    EXPECT_EQ(member.title, QStringLiteral("(Untitled appointment)"));
    EXPECT_EQ(member.noteSuffix, QStringLiteral("  [a\u00A0b\u00A0c]"));
    EXPECT_EQ(member.iconAsset, QStringLiteral(":/assets/icon/list-icon-appointment-sequence-member.png"));
    EXPECT_EQ(member.ruleLine, QStringLiteral("Daily"));
    EXPECT_EQ(member.adminSeriesLine, QStringLiteral("Series (virtual): id: S."));
    // Admin mode adds lines, and only the last three are pinned here.
    ASSERT_EQ(member.lines.size(), 4);
    EXPECT_EQ(member.lines[1], QStringLiteral("Deadline: 17:00 today"));
    EXPECT_EQ(member.lines[2], QStringLiteral("Time to complete: 0 seconds"));
    EXPECT_EQ(member.lines[3], QStringLiteral("Alerts: "));

    Occurrence stored = task(std::nullopt);
    stored.editValues().title.clear();
    stored.editValues().seriesId = QStringLiteral("S");
    // Offsets are in seconds and are listed in their stored order: 900 reads as 15 minutes and 0
    // as 0 seconds.
    stored.editValues().alertOffsets = QStringLiteral("900,0");
    const TodoCardContent admin =
        todoCardContent(stored, std::nullopt, false, true, QString(), QStringLiteral("Daily"));
    EXPECT_TRUE(admin.tall) << "admin mode makes every card tall";
    EXPECT_EQ(admin.title, QStringLiteral("(Untitled task)"));
    EXPECT_EQ(admin.lines,
              QStringList({QStringLiteral("Deadline: No deadline"), QStringLiteral("Time to complete: 0 seconds"),
                           QStringLiteral("Alerts: 15 minutes, 0 seconds")}));
    // Here the rule comes from the sixth argument, the stored rule, and it appears after the id.
    EXPECT_EQ(admin.adminSeriesLine, QStringLiteral("Series: id: S rule: Daily."));
}

TEST_F(TzTodoCard, BellIsPaleOnceEveryAlarmHasPassed)
{
    // Alarm times are the start minus each offset. With no time to complete, the start is the
    // 13:00 deadline, so 7200 puts the alarm at 11:00, before the noon clock.
    Occurrence o = task(today(13));
    o.editValues().alertOffsets = QStringLiteral("7200"); // 11:00: passed
    TodoCardContent card = content(o);
    ASSERT_TRUE(card.hasBell);
    EXPECT_EQ(card.bellColour.rgba(), CardColors::greyShade400);

    o.editValues().alertOffsets = QStringLiteral("7200,0"); // 13:00 still to come
    card = content(o);
    EXPECT_EQ(card.bellColour, card.colour);
    EXPECT_EQ(content(o, std::nullopt, true).bellColour.rgba(), CardColors::greyShade400) << "done";

    // Without a deadline no alarm has a time, so none can have passed, and the bell keeps the card
    // colour. An item with no offsets has no bell at all.
    o.deadlineUtc.reset(); // without a deadline the alarms do not count as past
    card = content(o);
    EXPECT_EQ(card.bellColour, card.colour);
    EXPECT_FALSE(content(task(today(13))).hasBell);
}

// Stored values whose arithmetic would overflow count as absent on the card; the others are shown as they are.
TEST_F(TzTodoCard, ValuesOutOfRangeCountAsAbsent)
{
    // maxText is the week-to-second breakdown of kMax seconds. minText is one second longer
    // because kMin's magnitude exceeds kMax by one.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const QString maxText = "15250284452471 weeks, 3 days, 15 hours, 30 minutes, 7 seconds";
    const QString minText = "15250284452471 weeks, 3 days, 15 hours, 30 minutes, 8 seconds";
    struct Case {
        const char* name;
        Occurrence entry;
        Occurrence colouredAs; // the same card without the value out of range
        QString subtitle;
        QStringList adminLines;
    };
    // Takes the Occurrence by value, so each call returns a changed copy and the original task
    // stays as it was.
    auto withOffsets = [](Occurrence o, const char* offsets) {
        o.editValues().alertOffsets = QString::fromLatin1(offsets);
        return o;
    };
    // Each entry must colour like colouredAs, the same card without the extreme value. An extreme
    // time to complete drops the start time from the subtitle, yet the admin line still prints it.
    // kMax / 1000 + 1 is the smallest second count whose milliseconds exceed qint64. A far
    // deadline counts as no deadline, so the subtitle is empty.
    const Case cases[] = {
        {"largest time to complete",
         task(today(13), kMax),
         task(today(13)),
         "Complete by 13:00.",
         {"Deadline: 13:00 today", "Time to complete: " + maxText, "Alerts: "}},
        {"smallest time to complete",
         task(today(13), kMin),
         task(today(13)),
         "Complete by 13:00.",
         {"Deadline: 13:00 today", "Time to complete: " + minText, "Alerts: "}},
        {"time to complete past what milliseconds hold",
         task(today(13), kMax / 1000 + 1),
         task(today(13)),
         "Complete by 13:00.",
         {"Deadline: 13:00 today", "Time to complete: 15250284452 weeks, 3 days, 7 hours, 12 minutes, 56 seconds",
          "Alerts: "}},
        {"offsets at both ends",
         withOffsets(task(today(13)), "9223372036854775807,-9223372036854775808"),
         task(today(13)),
         "Complete by 13:00.",
         {"Deadline: 13:00 today", "Time to complete: 0 seconds", "Alerts: " + maxText + ", " + minText}},
        {"deadline 285 million years ahead",
         withOffsets(task(fromEpochSecs(9000000000000000), 3600), "0"),
         task(std::nullopt, 3600),
         "",
         {"Deadline: No deadline", "Time to complete: 1 hour", "Alerts: 0 seconds"}},
        {"deadline past what a date holds",
         withOffsets(task(fromEpochSecs(kMax), 3600), "0"),
         task(std::nullopt, 3600),
         "",
         {"Deadline: No deadline", "Time to complete: 1 hour", "Alerts: 0 seconds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(todoSubtitle(c.entry, today(0)), c.subtitle);
        const TodoCardContent admin = content(c.entry, today(0), false, true);
        // mid(size - 3) keeps the last three lines: deadline, time to complete and alerts.
        EXPECT_EQ(admin.lines.mid(admin.lines.size() - 3), c.adminLines);
        EXPECT_EQ(admin.colour, content(c.colouredAs).colour);
    }

    // An alarm out of range never sounds: it neither keeps the bell bright nor counts as passed.
    const Occurrence started = task(today(13), 3600); // starts now, at 12:00
    EXPECT_EQ(content(withOffsets(started, "-9223372036854775808,3600")).bellColour.rgba(), CardColors::greyShade400)
        << "the alarm at 11:00 has passed";
    // With only the out-of-range offset, no alarm remains, so the bell matches the card colour as
    // if there were no alarms.
    const TodoCardContent onlyOutOfRange = content(withOffsets(started, "-9223372036854775808"));
    EXPECT_EQ(onlyOutOfRange.bellColour, onlyOutOfRange.colour) << "as a card without alarms";
}

TEST_F(TzTodoCard, BucketAndMemoContent)
{
    Occurrence bucket;
    bucket.editValues().type = QStringLiteral("bucket");
    bucket.editValues().importance = 4;
    bucket.editValues().dateTimeCompleted = today(9).toUTC();
    // The second argument controls the completed line: true shows the completion time relative to
    // today, and false leaves it empty. Importance 4 makes the icon red.
    EXPECT_EQ(bucketCardContent(bucket, true).title, QStringLiteral("(Untitled bucket)"));
    EXPECT_EQ(bucketCardContent(bucket, true).completedLine, QStringLiteral("Completed: 09:00 today"));
    EXPECT_EQ(bucketCardContent(bucket, false).completedLine, QString());
    EXPECT_EQ(bucketCardContent(bucket, false).iconColour.rgba(), CardColors::red);

    Occurrence memo;
    memo.editValues().type = QStringLiteral("memo");
    memo.editValues().titleBold = true;
    memo.editValues().note = QStringLiteral("   ");
    // The memo placeholder capitalises "Memo", unlike the task, appointment and bucket
    // placeholders. A note of only spaces trims to nothing, so no suffix is shown.
    EXPECT_EQ(memoCardContent(memo).title, QStringLiteral("(Untitled Memo)"));
    EXPECT_TRUE(memoCardContent(memo).bold);
    EXPECT_EQ(memoCardContent(memo).noteSuffix, QString()) << "a blank note shows nothing";
}

} // namespace
