/*
 * Tests how list entries are ordered and laid out by day, with the clock pinned by ClockGuard.
 * sortOccurrencesForListType orders a memo list by its hand-set sort order, a bucket list by
 * importance and a to-do list by start time, keeping only entries of the list's own type.
 * groupTodosByStartDate turns an ordered to-do list into day headers, entries and gap markers, and
 * lines renders that layout as strings so each case compares one list. Start time is the deadline
 * minus the time to complete, and stored values whose arithmetic would overflow count as absent.
 */
#include "support/time_fixtures.h"

#include "domain/list_ordering.h"
#include "domain/start_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// Time to complete is in seconds: a deadline of Friday 09:00 with 2 * 86400 starts on Wednesday
// 09:00.
Occurrence entry(const char* id, const char* type, std::optional<QDateTime> deadline = std::nullopt,
                 qint64 timeToComplete = 0)
{
    Occurrence o;
    o.id = QString::fromUtf8(id);
    o.editValues().type = QString::fromUtf8(type);
    o.deadlineUtc = deadline ? std::optional<QDateTime>(deadline->toUTC()) : std::nullopt;
    o.editValues().timeToComplete = timeToComplete;
    return o;
}

QStringList ids(const std::vector<Occurrence>& entries)
{
    QStringList result;
    for (const Occurrence& o : entries)
        result << o.id;
    return result;
}

// The layout as readable lines: "[Today - Wed May 20]", "(Thu 21, Fri 22)", "(8 clear days)", "id".
QStringList lines(const std::vector<TodoLayoutEntry>& layout)
{
    QStringList result;
    for (const TodoLayoutEntry& item : layout) {
        // A layout item is a DayHeader, a GapMarker or an Occurrence; the final branch takes
        // GapMarker.
        if (const auto* o = std::get_if<Occurrence>(&item)) {
            result << o->id;
        } else if (const auto* h = std::get_if<DayHeader>(&item)) {
            result << "[" + h->label + "]";
        } else {
            const GapMarker& g = std::get<GapMarker>(item);
            // A marker carries either a label or the clear days themselves. The cases below show
            // that six days come out as chips, while seven come out as a label.
            if (g.label) {
                result << "(" + *g.label + ")";
            } else {
                QStringList chips;
                for (const QDate& d : g.days)
                    chips << GapMarker::chipText(d);
                result << "(" + chips.join(", ") + ")";
            }
        }
    }
    return result;
}

// Pinning the clock fixes what Today, Tomorrow and Yesterday mean and how many clear days each
// case counts.
class TzListOrder : public ::testing::Test {
protected:
    // Wednesday 20 May 2026, noon.
    ClockGuard m_clock{wall(2026, 5, 20, 12, 0)};
};

TEST_F(TzListOrder, MemoByHandOrderBucketByImportanceTodoByStart)
{
    auto memo = [](const char* id, qint64 order) {
        Occurrence o = entry(id, "memo");
        o.editValues().sortOrder = order;
        return o;
    };
    Occurrence doneMemo = memo("done", 0);
    doneMemo.editValues().dateTimeCompleted = utc(2026, 5, 1);
    // The completed memo is left out. b1 and b2 share sort order 2 and keep their input order.
    EXPECT_EQ(
        ids(sortOccurrencesForListType("memo", {memo("c", 3), memo("a", 1), doneMemo, memo("b1", 2), memo("b2", 2)})),
        QStringList({"a", "b1", "b2", "c"}));

    auto bucket = [](const char* id, qint64 importance, const char* type = "bucket") {
        Occurrence o = entry(id, type);
        o.editValues().importance = importance;
        return o;
    };
    // The "task" entry is dropped despite its importance of 4, because only bucket entries stay in
    // a bucket list. mid1 and mid2 tie and keep their input order.
    EXPECT_EQ(ids(sortOccurrencesForListType("bucket", {bucket("low", 0), bucket("asap", 4), bucket("task", 4, "task"),
                                                        bucket("mid1", 2), bucket("mid2", 2)})),
              QStringList({"asap", "mid1", "mid2", "low"}));

    // To-do: by start (deadline minus time to complete), overdue first, undated last, other types left out.
    const std::vector<Occurrence> todo = {
        entry("undated", "task"),
        entry("friday", "task", wall(2026, 5, 22, 9, 0)),
        entry("long-job", "task", wall(2026, 5, 22, 9, 0), 2 * 86400), // starts Wednesday 09:00
        entry("memo", "memo", wall(2026, 5, 20, 9, 0)),
        entry("overdue", "appointment", wall(2026, 5, 18, 9, 0)),
        entry("tie-1", "task", wall(2026, 5, 21, 9, 0)),
        entry("tie-2", "appointment", wall(2026, 5, 21, 9, 0)),
        entry("undated-long", "task", std::nullopt, 3600),
        entry("bucket", "bucket", wall(2026, 5, 19, 9, 0)),
    };
    // Trace: overdue starts Monday the 18th, and long-job starts Wednesday 09:00, ahead of the
    // Thursday ties, which keep their input order. The memo and bucket entries are dropped. The
    // undated entry with a time to complete of 3600 comes before the one with none, although it is
    // later in the input.
    EXPECT_EQ(ids(sortOccurrencesForListType("todo", todo)),
              QStringList({"overdue", "long-job", "tie-1", "tie-2", "friday", "undated-long", "undated"}));
    // An all-day item counts as starting at 23:59:59 on its day.
    Occurrence allDay = entry("all-day", "task", wall(2026, 5, 21, 0, 0));
    allDay.editValues().isAllDay = true;
    // The all-day item starts at 23:59:59 on the 21st, so it comes after the 20:00 entry on the
    // same day.
    EXPECT_EQ(ids(sortOccurrencesForListType("todo", {allDay, entry("evening", "task", wall(2026, 5, 21, 20, 0))})),
              QStringList({"evening", "all-day"}));
}

struct GroupCase {
    const char* name;
    std::vector<Occurrence> entries;
    QStringList expected;
};

TEST_F(TzListOrder, DayGroupingWithGapMarkers)
{
    // Clear days include today when it has no entry. The first case counts May 24 to 31 as 8, and
    // the next-year case counts May 20 to January 4 as 230. Past days without entries get no
    // marker.
    const GroupCase cases[] = {
        {"three and twelve days ahead",
         {entry("in3", "task", wall(2026, 5, 23, 10, 0)), entry("in12", "task", wall(2026, 6, 1, 10, 0))},
         {"(Wed 20, Thu 21, Fri 22)", "[Sat May 23]", "in3", "(8 clear days)", "[Mon June 1]", "in12"}},
        {"overdue then the day after tomorrow: past days are never clear",
         {entry("late", "task", wall(2026, 5, 17, 10, 0)), entry("soon", "task", wall(2026, 5, 22, 10, 0))},
         {"[Sun May 17]", "late", "(Wed 20, Thu 21)", "[Fri May 22]", "soon"}},
        {"today then tomorrow: no marker",
         {entry("a", "task", wall(2026, 5, 20, 18, 0)), entry("b", "appointment", wall(2026, 5, 21, 8, 0)),
          entry("c", "task", wall(2026, 5, 21, 9, 0))},
         {"[Today - Wed May 20]", "a", "[Tomorrow - Thu May 21]", "b", "c"}},
        {"yesterday's group, then undated last without a marker",
         {entry("y", "task", wall(2026, 5, 19, 7, 0)), entry("n1", "task"), entry("n2", "task")},
         {"[Yesterday - Tue May 19]", "y", "[No deadline]", "n1", "n2"}},
        {"six empty days give six chips",
         {entry("t", "task", wall(2026, 5, 20, 13, 0)), entry("w", "task", wall(2026, 5, 27, 9, 0))},
         {"[Today - Wed May 20]", "t", "(Thu 21, Fri 22, Sat 23, Sun 24, Mon 25, Tue 26)", "[Wed May 27]", "w"}},
        {"seven empty days give a label",
         {entry("t", "task", wall(2026, 5, 20, 13, 0)), entry("w", "task", wall(2026, 5, 28, 9, 0))},
         {"[Today - Wed May 20]", "t", "(7 clear days)", "[Thu May 28]", "w"}},
        {"the start day, not the deadline, groups",
         {entry("job", "task", wall(2026, 5, 22, 9, 0), 2 * 86400)},
         {"[Today - Wed May 20]", "job"}},
        {"next year shows the year",
         {entry("far", "task", wall(2027, 1, 5, 9, 0))},
         {"(230 clear days)", "[Tue January 5 2027]", "far"}},
    };
    for (const GroupCase& c : cases)
        EXPECT_EQ(lines(groupTodosByStartDate(c.entries)), c.expected) << c.name;
}

TEST_F(TzListOrder, HeadersKnowTheirColourAndWhetherTheyOfferAdd)
{
    // This gives four headers: Monday the 18th (past), today, tomorrow and No deadline.
    const std::vector<TodoLayoutEntry> layout = groupTodosByStartDate(
        {entry("late", "task", wall(2026, 5, 18, 10, 0)), entry("now", "task", wall(2026, 5, 20, 15, 0)),
         entry("later", "task", wall(2026, 5, 21, 15, 0)), entry("undated", "task")});
    std::vector<DayHeader> headers;
    for (const TodoLayoutEntry& item : layout) {
        if (const auto* h = std::get_if<DayHeader>(&item))
            headers.push_back(*h);
    }
    ASSERT_EQ(headers.size(), 4u);
    const QDate today = todayLocal();
    EXPECT_FALSE(headers[0].isToday());
    // Adding is offered on today's header and on later dated headers, but not on past days or on
    // the undated group.
    EXPECT_FALSE(headers[0].offersAdd(today));
    EXPECT_TRUE(headers[1].isToday());
    EXPECT_TRUE(headers[1].offersAdd(today));
    // The header's day is the start instant of its first entry, 15:00, not midnight.
    EXPECT_EQ(*headers[1].day, wall(2026, 5, 20, 15, 0));
    EXPECT_FALSE(headers[2].isToday());
    EXPECT_TRUE(headers[2].offersAdd(today));
    EXPECT_EQ(headers[3].label, "No deadline");
    EXPECT_FALSE(headers[3].day.has_value());
    EXPECT_FALSE(headers[3].offersAdd(today));

    GapMarker marker;
    marker.label = QStringLiteral("9 clear days");
    // The label is shown between middle dots, with two spaces on each side.
    EXPECT_EQ(marker.labelText(), QString::fromUtf8("·  9 clear days  ·"));
    EXPECT_EQ(GapMarker::chipText(QDate(2026, 5, 5)), "Tue 5");
}

// Stored values (from sync, backups, damaged files) whose start-time arithmetic would overflow count as
// absent when entries are ordered and grouped: such an entry stands where it would stand without them.
TEST_F(TzListOrder, ValuesOutOfRangeCountAsAbsent)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const QDateTime friday = wall(2026, 5, 22, 9, 0);
    struct Case {
        const char* name;
        std::optional<QDateTime> deadline;
        qint64 timeToComplete;
        bool isAllDay;
        std::optional<QDateTime> countsAsDeadline;
        qint64 countsAsTimeToComplete;
    };
    // Each case pairs stored values with the values they should act like. A time to complete whose
    // start would overflow counts as 0, and a deadline outside the range a date holds counts as no
    // deadline, while its time to complete is kept.
    const Case cases[] = {
        {"largest time to complete", friday, kMax, false, friday, 0},
        {"smallest time to complete", friday, kMin, false, friday, 0},
        {"time to complete past what milliseconds hold", friday, kMax / 1000 + 1, false, friday, 0},
        {"negative one likewise", friday, kMin / 1000 - 1, false, friday, 0},
        {"start 285 million years back", friday, qint64(1) << 53, false, friday, 0},
        {"all-day, largest time to complete", friday, kMax, true, friday, 0},
        {"all-day, smallest time to complete", friday, kMin, true, friday, 0},
        {"no deadline, largest time to complete", std::nullopt, kMax, false, std::nullopt, 0},
        {"deadline 285 million years ahead", fromEpochSecs(9000000000000000), 3600, false, std::nullopt, 3600},
        {"all-day deadline 285 million years back", fromEpochSecs(-9000000000000000), 0, true, std::nullopt, 0},
        {"deadline past what a date holds", fromEpochSecs(kMax), 60, false, std::nullopt, 60},
        {"deadline before what a date holds", fromEpochSecs(kMin), 0, true, std::nullopt, 0},
    };
    const qint64 now = Clock::nowSecs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeSecsToStartAt(c.deadline, c.timeToComplete, c.isAllDay, now),
                  computeSecsToStartAt(c.countsAsDeadline, c.countsAsTimeToComplete, c.isAllDay, now));
        EXPECT_EQ(computeDateTimeToStart(c.deadline, c.timeToComplete, c.isAllDay),
                  computeDateTimeToStart(c.countsAsDeadline, c.countsAsTimeToComplete, c.isAllDay));
        EXPECT_EQ(usableDeadline(c.deadline).has_value(), c.countsAsDeadline.has_value());
    }

    // Far, but within range: kept.
    constexpr qint64 kThirtyMillionYears = 1000000000000000;
    // A start thirty million years back is still computed exactly, with no clamping.
    EXPECT_EQ(computeSecsToStartAt(friday, kThirtyMillionYears, false, now),
              friday.toSecsSinceEpoch() - kThirtyMillionYears - now);
    EXPECT_EQ(computeSecsToStartAt(fromEpochSecs(kThirtyMillionYears), 0, false, now), kThirtyMillionYears - now);

    Occurrence longJob = entry("long-job", "task", friday, kMax);
    Occurrence far = entry("far", "task", fromEpochSecs(9000000000000000));
    // Trace: long-job's kMax time to complete is ignored, so it groups on its Friday deadline,
    // after chips for Wednesday and Thursday. far's deadline is out of range, so it joins No
    // deadline ahead of undated, in input order.
    EXPECT_EQ(
        lines(groupTodosByStartDate(sortOccurrencesForListType("todo", {far, longJob, entry("undated", "task")}))),
        QStringList({"(Wed 20, Thu 21)", "[Fri May 22]", "long-job", "[No deadline]", "far", "undated"}));

    auto bucket = [](const char* id, qint64 importance) {
        Occurrence o = entry(id, "bucket");
        o.editValues().importance = importance;
        return o;
    };
    // The extreme importances sort without overflow: kMax comes first and kMin comes last.
    EXPECT_EQ(ids(sortOccurrencesForListType(
                  "bucket", {bucket("lowest", kMin), bucket("four", 4), bucket("highest", kMax), bucket("zero", 0)})),
              QStringList({"highest", "four", "zero", "lowest"}));
}

TEST(TzDayGroupingAcrossDaylightSaving, ClearDaysCountCalendarDates)
{
    // The clocks go forward in the early hours of Sunday 29 March, so one day in each range is 23
    // hours long. Dates are counted, not 24-hour spans: 28 March to 3 April is 7 dates, even
    // though the later entry sits just after midnight.
    ZoneGuard zone("Europe/London");
    ClockGuard clock(wall(2026, 3, 27, 12, 0)); // Friday before the clocks go forward
    EXPECT_EQ(lines(groupTodosByStartDate(
                  {entry("a", "task", wall(2026, 3, 27, 13, 0)), entry("b", "task", wall(2026, 4, 4, 0, 30))})),
              QStringList({"[Today - Fri March 27]", "a", "(7 clear days)", "[Sat April 4]", "b"}));
    EXPECT_EQ(lines(groupTodosByStartDate(
                  {entry("a", "task", wall(2026, 3, 27, 13, 0)), entry("b", "task", wall(2026, 3, 30, 0, 30))})),
              QStringList({"[Today - Fri March 27]", "a", "(Sat 28, Sun 29)", "[Mon March 30]", "b"}));
}

TEST(ListOrderSort, LongListsMatchAStableSortWithManyTies)
{
    // Enough entries, in a scrambled order with few distinct keys, to take every path of the reordering.
    for (int size : {0, 1, 2, 7, 500}) {
        std::vector<Occurrence> entries;
        for (int i = 0; i < size; ++i) {
            Occurrence o = entry(QByteArray::number(i).constData(), "memo");
            // With only 13 sort orders and 5 importances, each size of 7 or more has ties.
            o.editValues().sortOrder = (i * 7919) % 13;
            o.editValues().importance = (i * 31) % 5;
            entries.push_back(o);
        }
        for (const char* type : {"memo", "bucket"}) {
            std::vector<Occurrence> input = entries;
            for (Occurrence& o : input)
                o.editValues().type = QString::fromUtf8(type);
            std::vector<Occurrence> expected = input;
            // The expected order comes from std::stable_sort on the same key, ascending sort order
            // for memo and descending importance for bucket, so tied entries must keep their input
            // order. Sizes 0 and 1 cover the empty and single-entry lists.
            if (QByteArray(type) == "memo")
                std::stable_sort(expected.begin(), expected.end(), [](const Occurrence& a, const Occurrence& b) {
                    return a.sortOrder() < b.sortOrder();
                });
            else
                std::stable_sort(expected.begin(), expected.end(), [](const Occurrence& a, const Occurrence& b) {
                    return a.importance() > b.importance();
                });
            EXPECT_EQ(ids(sortOccurrencesForListType(QString::fromUtf8(type), input)), ids(expected))
                << type << " " << size;
        }
    }
}

} // namespace
