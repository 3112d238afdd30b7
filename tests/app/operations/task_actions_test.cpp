/*
 * Tests the item and series actions that complete, delete or revive tasks and occurrences.
 * Stand-alone tasks are completed, deleted or revived in place; a stored series member handled
 * alone loses its series id and its day is excepted in the series; deleteEntireSeries tombstones
 * the series and its stored members. One table runs each action expecting written and checks the
 * rows; a second table first deletes the target, as a sync would, then expects gone with the store
 * unchanged even after the clock moves on. Two further tests follow a revived former member and
 * members of tombstoned or missing series.
 */
#include "support/task_store_fixture.h"

#include "database/store_queries.h"
#include "operations/occurrence_actions.h"
#include "operations/task_actions.h"

#include <algorithm>
#include <functional>

namespace {

// The rows every case starts from (now is 10 March 2025, 12:00 local):
// "plain" (due 12 March), "done" (completed), the open stored member "member" of the daily series
// "daily" (from 8 March, 09:00) on 11 March, and the series "pair" with the two occurrences 11 and
// 12 March.
class TzItemWrites : public TaskStoreFixture {
public:
    void SetUp() override
    {
        // The base SetUp must run first so the rows below have a store to go into.
        TaskStoreFixture::SetUp();
        addTask("plain", std::nullopt, wall(2025, 3, 12, 9, 0));
        addTask("done", std::nullopt, wall(2025, 3, 5, 9, 0), kOldStamp);
        addSeries("daily", dailyRuleText(wall(2025, 3, 8, 9, 0)), standupTemplate("L").encode());
        addTask("member", QStringLiteral("daily"), wall(2025, 3, 11, 9, 0));
        // The count of 2 limits pair to two occurrences, on the 11th and 12th.
        addSeries("pair", dailyRuleText(wall(2025, 3, 11, 9, 0), 2), standupTemplate("L").encode());
    }

    // Works for both Task and RepeatSeries, which each carry dirty and modifiedAtUtc; m_now is the
    // fixture's current time.
    template <class Row>
    void expectStamped(const Row& row) const
    {
        EXPECT_TRUE(row.dirty);
        EXPECT_EQ(row.modifiedAtUtc, m_now);
    }
};

// name labels the case, act runs one action, check inspects the store afterwards.
struct ItemWriteCase {
    const char* name;
    std::function<WriteResult(TzItemWrites&)> act;
    std::function<void(TzItemWrites&)> check;
};
// googletest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const ItemWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class TzItemWriteTable : public TzItemWrites, public ::testing::WithParamInterface<ItemWriteCase> {};

TEST_P(TzItemWriteTable, WritesTheItemAndItsSeries)
{
    // ASSERT stops the case before check runs on rows the action did not write.
    ASSERT_EQ(GetParam().act(*this), WriteResult::written);
    GetParam().check(*this);
}

const ItemWriteCase kItemWrites[] = {
    {"CompletePlain", [](TzItemWrites& s) { return completeStandaloneTask(s.m_core, "plain"); },
     [](TzItemWrites& s) {
         const Task row = *s.anyTask("plain");
         // The completion is stamped with the current time and the title is left as stored.
         EXPECT_EQ(row.dateTimeCompleted, s.m_now);
         EXPECT_EQ(row.title, "plain");
         EXPECT_FALSE(row.deleted);
         s.expectStamped(row);
     }},
    {"CompletePlainFromTheEditorStoresItsEdits",
     [](TzItemWrites& s) {
         // An editor copy with unsaved changes; passing it makes the completion store those edits
         // as well.
         Task edited = *s.anyTask("plain");
         edited.title = QStringLiteral("Edited");
         edited.deadlineUtc = wall(2025, 3, 14, 9, 0);
         return completeStandaloneTask(s.m_core, "plain", edited);
     },
     [](TzItemWrites& s) {
         const Task row = *s.anyTask("plain");
         EXPECT_EQ(row.title, "Edited");
         EXPECT_EQ(row.deadlineUtc, wall(2025, 3, 14, 9, 0));
         EXPECT_EQ(row.dateTimeCompleted, s.m_now);
     }},
    {"DeletePlain", [](TzItemWrites& s) { return deleteStandaloneTask(s.m_core, "plain"); },
     [](TzItemWrites& s) {
         const Task row = *s.anyTask("plain");
         // Deleting tombstones the row and leaves the completion empty.
         EXPECT_TRUE(row.deleted);
         EXPECT_FALSE(row.dateTimeCompleted);
         s.expectStamped(row);
     }},
    {"ReAliveClearsTheCompletion", [](TzItemWrites& s) { return realiveTask(s.m_core, "done"); },
     [](TzItemWrites& s) {
         // Reviving the completed task clears its completion and keeps it live.
         const Task row = *s.anyTask("done");
         EXPECT_FALSE(row.dateTimeCompleted);
         EXPECT_FALSE(row.deleted);
         s.expectStamped(row);
     }},
    {"CompleteStoredMemberJustThisOne",
     [](TzItemWrites& s) { return completeSingleMemberOfSeries(s.m_core, *s.anyTask("member")); },
     [](TzItemWrites& s) {
         // Completing the member alone clears its series id, keeps its own deadline on the 11th,
         // excepts that day, and leaves the series live.
         const Task row = *s.anyTask("member");
         EXPECT_FALSE(row.seriesId);
         EXPECT_EQ(row.dateTimeCompleted, s.m_now);
         EXPECT_EQ(row.deadlineUtc, wall(2025, 3, 11, 9, 0));
         s.expectStamped(row);
         EXPECT_EQ(s.exceptionDays("daily"), std::set<qint64>{localDayOf(wall(2025, 3, 11))});
         EXPECT_FALSE(s.anySeries("daily")->deleted);
     }},
    {"CompleteStoredMemberFromTheEditorExceptsTheStoredDay",
     [](TzItemWrites& s) {
         Task edited = *s.anyTask("member");
         edited.title = QStringLiteral("Moved");
         edited.deadlineUtc = wall(2025, 3, 14, 9, 0); // an unsaved change of the deadline
         // The stored row is passed as well as the edited one, so the excepted day comes from the
         // stored deadline.
         return completeSingleMemberOfSeries(s.m_core, *s.anyTask("member"), edited);
     },
     [](TzItemWrites& s) {
         const Task row = *s.anyTask("member");
         EXPECT_EQ(row.title, "Moved");
         // The title edit is kept but the unsaved deadline change is not: the stored deadline
         // stays on the 11th.
         EXPECT_EQ(row.deadlineUtc, wall(2025, 3, 11, 9, 0));
         EXPECT_EQ(s.exceptionDays("daily"), std::set<qint64>{localDayOf(wall(2025, 3, 11))});
     }},
    {"DeleteStoredMemberJustThisOne",
     [](TzItemWrites& s) { return deleteSingleMemberOfSeries(s.m_core, *s.anyTask("member")); },
     [](TzItemWrites& s) {
         const Task row = *s.anyTask("member");
         // The deleted member is tombstoned and its day excepted, as for completion.
         EXPECT_TRUE(row.deleted);
         s.expectStamped(row);
         EXPECT_EQ(s.exceptionDays("daily"), std::set<qint64>{localDayOf(wall(2025, 3, 11))});
     }},
    {"DeleteAllRepeatsLeavesNoLiveItemOfTheSeries",
     [](TzItemWrites& s) { return deleteEntireSeries(s.m_core, "daily"); },
     [](TzItemWrites& s) {
         // The stored member is tombstoned with the series, and its day is still excepted.
         EXPECT_TRUE(s.anyTask("member")->deleted);
         EXPECT_TRUE(s.anySeries("daily")->deleted);
         EXPECT_TRUE(s.exceptionDays("daily").count(localDayOf(wall(2025, 3, 11))));
         std::vector<QString> live;
         // getAllTasks lists only live rows here; ids are sorted before comparing so the check
         // does not depend on its order.
         for (const Task& t : getAllTasks(s.m_core))
             live.push_back(t.id);
         std::sort(live.begin(), live.end());
         EXPECT_EQ(live, (std::vector<QString>{"done", "plain"}));
         // Deleting one series leaves the other series untouched.
         EXPECT_FALSE(s.anySeries("pair")->deleted);
     }},
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Tz, TzItemWriteTable, ::testing::ValuesIn(kItemWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A write on an item (or series) that a sync deleted meanwhile writes nothing and says so.
// The generated occurrence of "daily" on 13 March as a card holds it.
Occurrence daily13th()
{
    // A card for the generated occurrence on the 13th: the id is derived from the series and
    // start, isVirtual marks it as not stored, and the deadline is held in UTC.
    Occurrence o;
    o.id = occurrenceId("daily", wall(2025, 3, 13, 9, 0));
    o.editValues().seriesId = QStringLiteral("daily");
    o.isVirtual = true;
    o.deadlineUtc = wall(2025, 3, 13, 9, 0).toUTC();
    return o;
}

// deleteMeanwhile removes the target first; act then runs the action on the now-stale view.
struct GoneCase {
    const char* name;
    std::function<void(TzItemWrites&)> deleteMeanwhile;
    std::function<WriteResult(TzItemWrites&)> act;
};
void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class TzItemWritesOnGoneItems : public TzItemWrites, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(TzItemWritesOnGoneItems, WriteNothingAndReportGone)
{
    GetParam().deleteMeanwhile(*this);
    // Taken after the deletion, so only the action's own writes could change it.
    const auto before = snapshot();
    // Moving the clock a minute means any stamp the action wrote would differ from the snapshot.
    m_clock.set(m_now.addSecs(60));
    EXPECT_EQ(GetParam().act(*this), WriteResult::gone);
    EXPECT_EQ(snapshot(), before);
}

const GoneCase kGoneCases[] = {
    {"CompletePlain", [](TzItemWrites& s) { s.tombstoneTask("plain"); },
     [](TzItemWrites& s) { return completeStandaloneTask(s.m_core, "plain"); }},
    {"CompletePlainFromTheEditor", [](TzItemWrites& s) { s.tombstoneTask("plain"); },
     [](TzItemWrites& s) {
         // The copy's deleted flag is cleared as if opened before the tombstone; the result is
         // still gone, so the stored row decides.
         Task edited = *s.anyTask("plain");
         edited.deleted = false;
         return completeStandaloneTask(s.m_core, "plain", edited);
     }},
    {"DeletePlain", [](TzItemWrites& s) { s.tombstoneTask("plain"); },
     [](TzItemWrites& s) { return deleteStandaloneTask(s.m_core, "plain"); }},
    {"ReAlive", [](TzItemWrites& s) { s.tombstoneTask("done"); },
     [](TzItemWrites& s) { return realiveTask(s.m_core, "done"); }},
    {"CompleteMember", [](TzItemWrites& s) { s.tombstoneTask("member"); },
     [](TzItemWrites& s) {
         Task member = *s.anyTask("member");
         member.deleted = false;
         return completeSingleMemberOfSeries(s.m_core, member);
     }},
    {"DeleteMember", [](TzItemWrites& s) { s.m_core.execute("DELETE FROM tasks WHERE id = 'member'"); },
     [](TzItemWrites& s) {
         // The member row was removed outright rather than tombstoned, so the row is rebuilt in
         // memory with its id, series and deadline.
         Task member;
         member.id = QStringLiteral("member");
         member.seriesId = QStringLiteral("daily");
         member.deadlineUtc = wall(2025, 3, 11, 9, 0);
         return deleteSingleMemberOfSeries(s.m_core, member);
     }},
    {"CompleteGeneratedOfADeletedSeries", [](TzItemWrites& s) { s.tombstoneSeries("daily"); },
     [](TzItemWrites& s) { return completeVirtualOccurrence(s.m_core, daily13th()); }},
    {"CompleteGeneratedDoneElsewhere",
     [](TzItemWrites& s) {
         // Excepting the 13th makes the occurrence count as already handled elsewhere.
         s.m_core.execute("UPDATE repeat_seriess SET repeat_exceptions_json = ? WHERE id = 'daily'",
                          {encodeExceptions({localDayOf(wall(2025, 3, 13))})});
     },
     [](TzItemWrites& s) { return completeVirtualOccurrence(s.m_core, daily13th()); }},
    {"DeleteGeneratedOfADeletedSeries", [](TzItemWrites& s) { s.tombstoneSeries("daily"); },
     [](TzItemWrites& s) { return deleteVirtualOccurrence(s.m_core, daily13th()); }},
    {"DeleteAllRepeats", [](TzItemWrites& s) { s.tombstoneSeries("daily"); },
     [](TzItemWrites& s) { return deleteEntireSeries(s.m_core, "daily"); }},
    {"CompleteAll", [](TzItemWrites& s) { s.tombstoneSeries("daily"); },
     [](TzItemWrites& s) { return completeSeriesToDateAndEnd(s.m_core, "daily", wall(2025, 3, 13, 9, 0)); }},
    {"CompleteAllOfASeriesRemovedForGood", [](TzItemWrites& s) { s.m_core.execute("DELETE FROM repeat_seriess"); },
     [](TzItemWrites& s) { return completeSeriesToDateAndEnd(s.m_core, "daily", std::nullopt); }},
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Tz, TzItemWritesOnGoneItems, ::testing::ValuesIn(kGoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TzItemWrites, ARevivedFormerMemberStaysStandAloneAndItsDayStaysExcepted)
{
    // Completing the member alone detaches it and excepts the 11th before it is revived.
    ASSERT_EQ(completeSingleMemberOfSeries(m_core, *anyTask("member")), WriteResult::written);
    ASSERT_EQ(realiveTask(m_core, "member"), WriteResult::written);
    const Task row = *anyTask("member");
    EXPECT_FALSE(row.dateTimeCompleted);
    EXPECT_FALSE(row.seriesId);
    EXPECT_TRUE(exceptionDays("daily").count(localDayOf(wall(2025, 3, 11))));
    // The series does not generate that day again.
    const RepeatSeries daily = *anySeries("daily");
    // The window covers the 1st to the 20th, so a regenerated 11th would appear in it.
    for (const Occurrence& o : occurrencesForSeries(wall(2025, 3, 1), daily, standupTemplate("L"), wall(2025, 3, 20)))
        EXPECT_NE(localDateOf(*o.deadlineUtc), QDate(2025, 3, 11));
}

// A member of a tombstoned series is still written and excepts its day; a member whose series does
// not exist is still written.
TEST_F(TzItemWrites, AMemberOfATombstonedSeriesStillExceptsItsDayAndAMissingSeriesIsSkipped)
{
    // A device that still holds the series must learn the day.
    for (bool complete : {true, false}) {
        // Labels failures with the branch being run.
        SCOPED_TRACE(complete ? "complete" : "delete");
        // Each iteration uses its own series id so the second does not see the first's rows.
        const QString series = complete ? QStringLiteral("gone-c") : QStringLiteral("gone-d");
        // The trailing true creates the series already tombstoned, with an empty exception list.
        addSeries(series, dailyRuleText(wall(2025, 3, 8, 9, 0)), standupTemplate("L").encode(), QStringLiteral("[]"),
                  true);
        const Task member = addTask(series + QStringLiteral("-member"), series, wall(2025, 3, 11, 9, 0));
        ASSERT_EQ(complete ? completeSingleMemberOfSeries(m_core, member) : deleteSingleMemberOfSeries(m_core, member),
                  WriteResult::written);
        const RepeatSeries row = *anySeries(series);
        EXPECT_TRUE(exceptionDays(series).count(localDayOf(wall(2025, 3, 11))));
        // The series stays deleted but is stamped and dirty, because its exception list changed.
        EXPECT_TRUE(row.deleted);
        expectStamped(row);
    }
    // The orphan's series id names no stored series; completing it still returns written.
    addTask("orphan", QStringLiteral("no-such-series"), wall(2025, 3, 11, 9, 0));
    EXPECT_EQ(completeSingleMemberOfSeries(m_core, *anyTask("orphan")), WriteResult::written);
}

} // namespace
