/*
 * Tests how repeat series and stored tasks become a list's dated entries: virtual occurrences
 * generated from a rule and a template, merged with tasks, each series collapsed to its next
 * upcoming entry, and active and done items counted from the store. Data flows from RepeatSeries
 * rows, whose rule and template are JSON text, through mergeOccurrencesForList or allOccurrences
 * into collapseSeriesToNextOccurrence. The one-step collapsedOccurrencesForList and
 * collapsedAllOccurrences must match that path. Exception days are local day numbers kept as a
 * JSON array. Many tests pin the clock with ClockGuard, since the display window, what counts as
 * upcoming and the synthetic task's timestamp are all judged against now.
 */
#include "support/time_fixtures.h"

#include "database/database_opener.h"
#include "database/item_counts.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/occurrence.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "presentation/list_order.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every field gets a distinct, non-default value, so tests can see each one reach the occurrences.
SeriesTemplate templateFor(const QString& listId, const QString& title = QStringLiteral("Standup"))
{
    SeriesTemplate t;
    t.listId = listId;
    t.type = QStringLiteral("appointment");
    t.title = title;
    t.note = QStringLiteral("note");
    t.importance = 2;
    t.titleBold = true;
    t.timeToComplete = 600;
    t.alertOffsets = QStringLiteral("900");
    return t;
}

// A daily rule with no end, anchored at the given wall time; the simplest rule that generates
// entries.
RecurrenceRule dailyRule(const QDateTime& anchor)
{
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = anchor;
    return rule;
}

// Every row gets the same modifiedAtUtc and zone text, so rows differ only in what a test passes
// or sets; the default exceptions "[]" mean none.
RepeatSeries seriesRow(const QString& id, const QString& rule, const QString& templateJson,
                       const QString& exceptions = QStringLiteral("[]"))
{
    RepeatSeries s;
    s.modifiedAtUtc = utc(2025, 1, 1);
    s.id = id;
    s.repeatRule = rule;
    s.timeZone = QStringLiteral("America/New_York");
    s.repeatExceptionsJson = exceptions;
    s.templateJson = templateJson;
    return s;
}

// The title repeats the id, which keeps rows apart when values are printed.
Task taskRow(const QString& id, const QString& listId, std::optional<QDateTime> deadline = std::nullopt)
{
    Task t;
    t.modifiedAtUtc = utc(2025, 1, 1);
    t.id = id;
    t.title = id;
    t.listId = listId;
    t.type = QStringLiteral("task");
    t.deadlineUtc = deadline;
    return t;
}

QStringList ids(const std::vector<Occurrence>& entries)
{
    QStringList result;
    for (const Occurrence& o : entries)
        result << o.id;
    return result;
}

// An entry without a deadline becomes an invalid QDateTime, so whole lists can still be compared
// element by element.
std::vector<QDateTime> deadlines(const std::vector<Occurrence>& entries)
{
    std::vector<QDateTime> result;
    for (const Occurrence& o : entries)
        result.push_back(o.deadlineUtc.value_or(QDateTime()));
    return result;
}

class TzAssembly : public ::testing::Test {
protected:
    // m_now is declared before m_clock because members initialise in declaration order; swapping
    // them would build the ClockGuard from an unset time.
    QDateTime m_now = wall(2026, 5, 20, 12, 0);
    ClockGuard m_clock{m_now};
};

TEST_F(TzAssembly, DailySeriesShowsPastDaysAndOnlyTheNextUpcomingOne)
{
    // Anchored ten days ago at 09:00, one exception day five days ago, seen today at 12:00.
    const RecurrenceRule rule = dailyRule(wall(2026, 5, 10, 9, 0));
    // The exception is a local calendar day number, not an instant.
    const qint64 excepted = epochDayFromLocalDate(QDate(2026, 5, 15));
    const RepeatSeries series = seriesRow("s1", rule.toJson(), templateFor("L").encode(), encodeExceptions({excepted}));
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> all =
        mergeOccurrencesForList(window.from, "L", {series}, std::vector<Task>{}, window.to);
    // 10 May .. 20 May (11 days, one excepted) and every day after, to the window's end.
    ASSERT_GT(all.size(), 300u);
    // Collapsing keeps every past entry but only the first upcoming one. 20 May at 09:00 is
    // already before now at 12:00, so the single upcoming entry kept is 21 May.
    const std::vector<Occurrence> shown = collapseSeriesToNextOccurrence(all);
    std::vector<QDateTime> expected;
    for (QDate d(2026, 5, 10); d <= QDate(2026, 5, 20); d = d.addDays(1)) {
        if (d != QDate(2026, 5, 15))
            expected.push_back(wall(d.year(), d.month(), d.day(), 9, 0));
    }
    expected.push_back(wall(2026, 5, 21, 9, 0));
    EXPECT_EQ(deadlines(shown), expected);
    for (const Occurrence& o : shown) {
        EXPECT_TRUE(o.isVirtual);
        EXPECT_EQ(o.seriesId(), "s1");
        // Deadlines are held in UTC even though they were generated from wall times.
        EXPECT_EQ(o.deadlineUtc->timeSpec(), Qt::UTC);
        EXPECT_FALSE(o.task.has_value());
        // Virtual entries sort at 1000000000, the same value the synthetic task test expects.
        EXPECT_EQ(o.sortOrder(), 1000000000);
        EXPECT_EQ(o.title(), "Standup");
        EXPECT_EQ(o.type(), "appointment");
        EXPECT_EQ(o.timeToComplete(), 600);
        EXPECT_EQ(o.alertOffsets(), "900");
        EXPECT_TRUE(o.titleBold());
    }
}

TEST_F(TzAssembly, TasksFirstThenSeriesOfThisListOnly)
{
    const QString rule = dailyRule(wall(2026, 5, 21, 8, 0)).toJson();
    const std::vector<RepeatSeries> series = {
        seriesRow("other", rule, templateFor("B").encode()),
        seriesRow("mine", rule, templateFor("A").encode()),
    };
    Task open = taskRow("open", "A", utc(2026, 5, 25));
    Task member = taskRow("member-open", "A", utc(2026, 5, 22));
    member.seriesId = QStringLiteral("mine");
    Task done = taskRow("member-done", "A", utc(2026, 5, 19));
    done.seriesId = QStringLiteral("mine");
    done.dateTimeCompleted = utc(2026, 5, 19, 12);

    const DisplayWindow window = displayWindow();
    // "member-open" is dropped: the soonest upcoming open entry of series "mine" is the virtual
    // one on 21 May at 08:00, a day earlier. "member-done" stays because completed entries are
    // kept.
    const std::vector<Occurrence> entries = collapseSeriesToNextOccurrence(
        mergeOccurrencesForList(window.from, "A", series, {open, member, done}, window.to));
    // Tasks come first in the order given, then series entries; series "other" belongs to list B
    // and adds nothing here.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, "open");
    EXPECT_FALSE(entries[0].isVirtual);
    ASSERT_TRUE(entries[0].task);
    EXPECT_EQ(*entries[0].task, open);
    EXPECT_EQ(entries[1].id, "member-done");
    EXPECT_EQ(entries[2].seriesId(), "mine");
    EXPECT_EQ(*entries[2].deadlineUtc, wall(2026, 5, 21, 8, 0));

    // The whole store: both series.
    const std::vector<Occurrence> everything =
        collapseSeriesToNextOccurrence(allOccurrences(window.from, series, {open}, window.to));
    EXPECT_EQ(ids(everything).size(), 3);
    EXPECT_EQ(everything[1].seriesId(), "other");
    EXPECT_EQ(everything[2].seriesId(), "mine");
}

TEST_F(TzAssembly, UnreadableSeriesGiveNothingAndNeverHideTheOthers)
{
    const QString good = dailyRule(wall(2026, 5, 21, 8, 0)).toJson();
    const QString tpl = templateFor("A").encode();
    RepeatSeries tombstone = seriesRow("tombstone", good, tpl);
    tombstone.deleted = true;
    // Each row breaks one thing: a deleted row, a missing or non-object template, a template field
    // of the wrong type, an unparsable, empty or anchorless rule, or weekday 9. The last row,
    // whose exception days alone are unreadable, still shows.
    const std::vector<RepeatSeries> series = {
        tombstone,
        seriesRow("no-template", good, QString()),
        seriesRow("bad-template", good, QStringLiteral("[1,2]")),
        seriesRow("bad-template-type", good, QStringLiteral(R"({"listId":"A","title":5})")),
        seriesRow("bad-rule", QStringLiteral("{nope"), tpl),
        seriesRow("empty-rule", QString(), tpl),
        seriesRow("no-anchor", QStringLiteral(R"({"frequency":"daily","duration":"forever"})"), tpl),
        seriesRow("weekday-9",
                  QStringLiteral(R"({"frequency":"weekly","weekday":9,"duration":"forever",)"
                                 R"("anchorLocal":"2026-05-21T08:00:00"})"),
                  tpl),
        seriesRow("good", good, tpl, QStringLiteral("not json")),
    };
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> entries = collapseSeriesToNextOccurrence(
        mergeOccurrencesForList(window.from, "A", series, std::vector<Task>{}, window.to));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].seriesId(), "good"); // unreadable exception days count as none
}

TEST_F(TzAssembly, SeriesStartsAtItsAnchorDateAndEndsAtTheWindow)
{
    // A series anchored later than the window's start starts on its anchor's own date, midnight included.
    const QDateTime anchor = wall(2026, 5, 21, 0, 0);
    // The template is passed apart from the row, so the row's templateJson need not be readable,
    // as the second call shows.
    const std::vector<Occurrence> entries =
        occurrencesForSeries(wall(2026, 1, 1), seriesRow("s", dailyRule(anchor).toJson(), templateFor("A").encode()),
                             templateFor("A"), wall(2026, 5, 23, 0, 0));
    // The to bound is inclusive, so 23 May at midnight is the last entry.
    EXPECT_EQ(deadlines(entries), (std::vector<QDateTime>{anchor, wall(2026, 5, 22), wall(2026, 5, 23)}));
    // A window that ends before the anchor gives nothing.
    EXPECT_TRUE(occurrencesForSeries(wall(2026, 1, 1), seriesRow("s", dailyRule(anchor).toJson(), QString()),
                                     templateFor("A"), wall(2026, 5, 20))
                    .empty());
}

TEST_F(TzAssembly, DisplayWindowIsExactDurationsAroundNow)
{
    const DisplayWindow window = displayWindow();
    // 7776000 s is 90 days back and 31536000 s is 365 days ahead, measured as elapsed seconds, so
    // a clock change inside the window cannot move either end by an hour.
    EXPECT_EQ(window.from.secsTo(m_now), 7776000);
    EXPECT_EQ(m_now.secsTo(window.to), 31536000);
}

// Ids computed independently (Python: uuid.uuid5(UUID("41c80101-7035-495e-a487-d2ff3e63de85"),
// "<series id>|<UTC seconds>")).
TEST(TzOccurrenceIds, MatchIndependentlyComputedUuid5)
{
    // The zone is pinned because each expected id depends on the UTC instant the wall time
    // resolves to.
    ZoneGuard zone("America/New_York");
    struct Case {
        const char* seriesId;
        QDateTime anchor;
        const char* expectedId;
    } cases[] = {
        {"series-1", wall(2026, 1, 1, 9, 0), "8a93f5cc-0778-5734-b7fc-914e55c0e357"}, // 1767276000
        // 02:30 on the day the clocks go forward is 03:30 EDT, 07:30Z: 1772955000
        {"4a1f1c36-6f0e-4f63-9a55-2b8de2c1d0aa", wall(2026, 3, 8, 2, 30), "7038d671-6d49-5c09-afc0-422fc4811f8d"},
    };
    for (const Case& c : cases) {
        // A window from one second before the anchor to an hour after holds exactly the anchor's
        // own occurrence.
        const std::vector<Occurrence> entries = generateOccurrences(
            {}, c.anchor.addSecs(-1), dailyRule(c.anchor), c.seriesId, templateFor("A"), c.anchor.addSecs(3600));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].id, c.expectedId);
        // The same on every run, and independent of how the instant is written.
        const std::vector<Occurrence> again = generateOccurrences({}, c.anchor.addSecs(-1).toUTC(), dailyRule(c.anchor),
                                                                  c.seriesId, templateFor("A"), c.anchor.addSecs(3600));
        EXPECT_EQ(again[0].id, c.expectedId);
    }
}

TEST(TzExceptionDays, LeaveOutTheirLocalDays)
{
    // Lord Howe's clocks go forward early on 4 October 2026, one of the excluded days, so the
    // exclusion must follow the local date across that change.
    ZoneGuard zone("Australia/Lord_Howe");
    const QDateTime anchor = wall(2026, 10, 1, 23, 30); // late evening: its UTC date is the day before
    // Both exclusions are local calendar days, turned into day numbers by epochDayFromLocalDate.
    const QSet<qint64> days{epochDayFromLocalDate(QDate(2026, 10, 2)), epochDayFromLocalDate(QDate(2026, 10, 4))};
    const std::vector<Occurrence> entries = generateOccurrences(days, anchor.addSecs(-1), dailyRule(anchor), "s",
                                                                templateFor("A"), wall(2026, 10, 5, 23, 30));
    // The 2nd and 4th drop out, leaving the 1st, 3rd and 5th; the to bound set at the 5th's own
    // time is included.
    EXPECT_EQ(deadlines(entries), (std::vector<QDateTime>{wall(2026, 10, 1, 23, 30), wall(2026, 10, 3, 23, 30),
                                                          wall(2026, 10, 5, 23, 30)}));
}

TEST(ExceptionDaysText, EncodeDecode)
{
    // Encoding writes the days in ascending order.
    EXPECT_EQ(encodeExceptions({19730, 19723}), "[19723,19730]");
    EXPECT_EQ(encodeExceptions({}), "[]");
    EXPECT_EQ(decodeExceptions(QString()), (std::set<qint64>{}));
    // Decoding drops duplicates and truncates numbers toward zero: 2.0 is 2 and -1.5 is -1.
    EXPECT_EQ(decodeExceptions("[3,1,3]"), (std::set<qint64>{1, 3}));
    EXPECT_EQ(decodeExceptions("[2.0, -1.5]"), (std::set<qint64>{2, -1}));
    // The strict decoder throws on an object, on unparsable text, on a string or null element, and
    // on a bare number.
    for (const char* bad : {"{}", "not json", "[1,\"2\"]", "[null]", "5"})
        EXPECT_THROW(decodeExceptions(QString::fromUtf8(bad)), ExceptionDaysError) << bad;
    // The lenient decoder skips bad elements, truncates 2.9 to 2, and returns an empty set for
    // anything that is not an array.
    EXPECT_EQ(decodeExceptionDaysOrNone("[1,\"x\",2.9]"), (QSet<qint64>{1, 2}));
    EXPECT_TRUE(decodeExceptionDaysOrNone("{\"a\":1}").isEmpty());
    EXPECT_TRUE(decodeExceptionDaysOrNone("garbage").isEmpty());
}

TEST(TzSeriesExclusions, NamesThreeFutureDaysAndCountsTheRest)
{
    ClockGuard clock(wall(2025, 3, 12, 12, 0)); // Wednesday
    const auto row = [](const std::vector<QDate>& dates) {
        std::set<qint64> days;
        for (const QDate& d : dates)
            days.insert(epochDayFromLocalDate(d));
        return seriesRow("s", QString(), QString(), encodeExceptions(days));
    };
    // Both days are before 12 March, so nothing is named.
    EXPECT_EQ(seriesExclusionsHR(row({QDate(2025, 3, 1), QDate(2025, 3, 11)})), "");
    // 10 March is past. Of the five future days, the first three are named, 13 March as
    // "tomorrow", and the other two are counted.
    EXPECT_EQ(seriesExclusionsHR(row({QDate(2025, 3, 10), QDate(2025, 3, 13), QDate(2025, 3, 14), QDate(2025, 3, 15),
                                      QDate(2025, 3, 16), QDate(2025, 3, 17)})),
              " (except tomorrow, Fri March 14, Sat March 15 and 2 more)");
    // Today counts as a remaining day, and a day outside the current year is shown with its year.
    EXPECT_EQ(seriesExclusionsHR(row({QDate(2025, 3, 12), QDate(2026, 1, 2)})), " (except today, Fri January 2 2026)");
    // Empty text or an empty array gives no text, while text that is not a JSON array gives "Bad
    // Json".
    EXPECT_EQ(seriesExclusionsHR(seriesRow("s", QString(), QString(), QString())), "");
    EXPECT_EQ(seriesExclusionsHR(seriesRow("s", QString(), QString(), "[]")), "");
    EXPECT_EQ(seriesExclusionsHR(seriesRow("s", QString(), QString(), "{}")), "Bad Json");
    EXPECT_EQ(seriesExclusionsHR(seriesRow("s", QString(), QString(), "[oops")), "Bad Json");
}

TEST(TzCollapse, KeepsOrderAndOnlyEachSeriesSoonestUpcomingOpenEntry)
{
    ClockGuard clock(utc(2026, 6, 1, 12));
    // Builds an entry with an optional series and, when done, a completion time equal to its
    // deadline.
    const auto entry = [](const char* id, const char* series, QDateTime deadline, bool done = false) {
        Occurrence o;
        o.id = QString::fromUtf8(id);
        if (series)
            o.editValues().seriesId = QString::fromUtf8(series);
        o.deadlineUtc = deadline;
        if (done)
            o.editValues().dateTimeCompleted = deadline;
        return o;
    };
    // With now at 1 June 12:00, plain entries stay. Each series keeps its overdue and completed
    // entries but only one upcoming open entry: the soonest, and the first in input order on a
    // tie. A deadline equal to now counts as upcoming.
    const std::vector<Occurrence> entries = {
        entry("a-later", "A", utc(2026, 6, 3)),
        entry("plain", nullptr, utc(2026, 6, 2)),
        entry("a-overdue", "A", utc(2026, 5, 30)),
        entry("a-soonest", "A", utc(2026, 6, 2)),
        entry("a-tie", "A", utc(2026, 6, 2)),
        entry("b-now", "B", utc(2026, 6, 1, 12)), // not before now: upcoming
        entry("b-done", "B", utc(2026, 6, 5), true),
        entry("b-later", "B", utc(2026, 6, 8)),
    };
    // Kept entries stay in input order, which is why "plain" comes before "a-overdue".
    EXPECT_EQ(ids(collapseSeriesToNextOccurrence(entries)),
              QStringList({"plain", "a-overdue", "a-soonest", "b-now", "b-done"}));
}

TEST(TzSyntheticTask, CarriesTheEntryAndIsUnsent)
{
    ClockGuard clock(utc(2026, 6, 1, 12));
    Occurrence o;
    o.id = "occ";
    o.editValues().seriesId = QStringLiteral("s");
    o.isVirtual = true;
    o.editValues().listId = "L";
    o.editValues().type = "appointment";
    o.editValues().title = "T";
    o.editValues().note = "N";
    o.editValues().importance = 3;
    o.editValues().titleBold = true;
    o.editValues().timeToComplete = 60;
    o.editValues().isAllDay = true;
    o.editValues().alertOffsets = QStringLiteral("0");
    o.deadlineUtc = utc(2026, 6, 2);
    // The virtual occurrence becomes an unsent task: template values and the deadline are copied,
    // it is not completed, it sorts at 1000000000, it is stamped with the clock's time and it is
    // marked dirty.
    const Task t = syntheticTaskForOccurrence(o);
    EXPECT_EQ(t.id, "occ");
    EXPECT_EQ(t.seriesId, "s");
    EXPECT_EQ(t.listId, "L");
    EXPECT_EQ(t.type, "appointment");
    EXPECT_EQ(t.title, "T");
    EXPECT_EQ(t.note, "N");
    EXPECT_EQ(t.importance, 3);
    EXPECT_TRUE(t.titleBold);
    EXPECT_EQ(t.timeToComplete, 60);
    EXPECT_TRUE(t.isAllDay);
    EXPECT_EQ(t.alertOffsets, "0");
    EXPECT_EQ(t.deadlineUtc, utc(2026, 6, 2));
    EXPECT_FALSE(t.dateTimeCompleted);
    EXPECT_EQ(t.sortOrder, 1000000000);
    EXPECT_EQ(t.modifiedAtUtc, utc(2026, 6, 1, 12));
    EXPECT_TRUE(t.dirty);
    EXPECT_FALSE(t.deleted);
    // A stored entry round-trips to its row's values.
    Task stored = taskRow("stored", "L", utc(2026, 6, 3));
    // Giving the stored row the clock's time keeps the expected row equal even if the conversion
    // stamps the current time.
    stored.modifiedAtUtc = utc(2026, 6, 1, 12);
    EXPECT_EQ(syntheticTaskForOccurrence(Occurrence::fromTask(stored)), stored);
}

TEST(TzItemCounts, ActiveCountsCollapsedOpenEntriesDoneCountsCompletedRows)
{
    ClockGuard clock(wall(2026, 5, 20, 12, 0));
    QTemporaryDir dir;
    StoreCore core;
    // A fresh database file in a temporary directory that QTemporaryDir removes when it goes out
    // of scope; tables are created before any insert.
    core.open(dir.filePath("counts.sqlite"));
    createTables(core);
    insertTask(core, taskRow("open", "L", utc(2026, 5, 25)).toCompanion());
    Task done = taskRow("done", "L");
    done.dateTimeCompleted = utc(2026, 5, 1);
    insertTask(core, done.toCompanion());
    insertTask(core, taskRow("elsewhere", "M").toCompanion());
    // Deleted rows count nowhere.
    Task deleted = taskRow("deleted", "L", utc(2026, 5, 26));
    deleted.deleted = true;
    insertTask(core, deleted.toCompanion());
    RepeatSeries series = seriesRow("s", dailyRule(wall(2026, 5, 18, 9, 0)).toJson(), templateFor("L").encode());
    insertSeries(core, series.toCompanion());
    // A stored open member counts through its series only; a completed one is done.
    Task member = taskRow("member", "L", utc(2026, 5, 19, 13));
    member.seriesId = "s";
    insertTask(core, member.toCompanion());
    Task doneMember = taskRow("doneMember", "L", utc(2026, 5, 17, 13));
    doneMember.seriesId = "s";
    doneMember.dateTimeCompleted = utc(2026, 5, 17, 14);
    insertTask(core, doneMember.toCompanion());
    // open + 3 past daily occurrences (18th, 19th, 20th at 09:00) + the next one.
    EXPECT_EQ(activeItemCount(core, "L"), 5);
    // Done counts the completed rows of L, "done" and "doneMember"; the deleted row counts as
    // neither active nor done.
    EXPECT_EQ(doneItemCount(core, "L"), 2);
    EXPECT_EQ(activeItemCount(core, "nothing"), 0);
    // Several lists counted over one read of the series give each list its own counts.
    const ListCountsById counts = listCounts(storedItemCountsByList(core), getAllSeriess(core), {"L", "M", "nothing"});
    EXPECT_EQ(counts.value("L"), (ListCounts{5, 2}));
    EXPECT_EQ(counts.value("M"), (ListCounts{1, 0}));
    EXPECT_EQ(counts.value("nothing"), (ListCounts{0, 0}));
}

} // namespace

#include "bench/assembly_dataset.h"

namespace {

TEST(TzCollapsedAssembly, EqualsMergingThenCollapsing)
{
    const QDateTime now = wall(2026, 5, 20, 12, 0);
    ClockGuard clock(now);
    AssemblyDataset data = makeAssemblyDataset(now, 20, 20, 10, 300);
    // A series of another list and an unreadable one take part too.
    data.series.push_back(data.series.front());
    // Moving the copy's template to another list keeps it in the data but outside data.listId.
    data.series.back().id = "elsewhere";
    data.series.back().templateJson = templateFor("other list").encode();
    data.series.push_back(data.series.front());
    data.series.back().id = "unreadable";
    data.series.back().repeatRule = "{";
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> expected = collapseSeriesToNextOccurrence(
        mergeOccurrencesForList(window.from, data.listId, data.series, data.tasks, window.to));
    EXPECT_GT(expected.size(), 500u);
    // The one-pass collapsed versions must give exactly the entries of merging everything and then
    // collapsing, for one list and for the whole store.
    EXPECT_EQ(collapsedOccurrencesForList(window.from, data.listId, data.series, data.tasks, window.to), expected);
    EXPECT_EQ(collapsedAllOccurrences(window.from, data.series, data.tasks, window.to),
              collapseSeriesToNextOccurrence(allOccurrences(window.from, data.series, data.tasks, window.to)));
}

} // namespace
