/*
 * Tests applyStoredItemSavePlan, which carries out the write an editor planned for one row: the
 * plan's write kind (nothing, wholeRow, detach, newSeries or wholeSeries) chooses whether the
 * task, the series, or both change. A table of ApplyCase values builds a plan from fixture rows,
 * sometimes tombstoning a row after the plan is made, runs it, then checks the result and the
 * store. Snapshot pairs every task with every series row, so a before-and-after comparison covers
 * the whole store. A last test makes inserts fail to show that a detach is applied all at once or
 * not at all.
 */
#include "support/edit_store_fixture.h"

#include "operations/stored_item_save.h"

#include <functional>

namespace {

using Write = StoredItemSavePlan::Write;
using Snapshot = std::pair<std::vector<Task>, std::vector<RepeatSeries>>;

// Series id used by the fixture and by the case lambdas, which sit outside the fixture.
const QString kSeries = QStringLiteral("S");

// A daily 09:00 task series from 6 June and a stand-alone task "T" due 20 June 10:00; now is Monday
// 16 June 2025, 12:00.
class TzStoredItemSave : public EditStoreFixture {
public:
    void SetUp() override
    {
        EditStoreFixture::SetUp();
        // A daily series anchored on the 6th at 09:00.
        addSeries(kSeries, dailyRuleText(wall(2025, 6, 6, 9, 0)), seriesTemplate(QStringLiteral("task")));
        // The stand-alone task T used by the wholeRow and newSeries cases.
        addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 10, 0)));
    }

    // The plan for an edit of the row: the edited row stamped as the editor's would be.
    static StoredItemSavePlan plan(Write write, const Task& stored, const std::function<void(Task&)>& edit = {})
    {
        // stored keeps the row as read; row is the edited copy, carrying the note, dirty flag and
        // stamp that the checks look for.
        StoredItemSavePlan p;
        p.write = write;
        p.stored = stored;
        p.row = stored;
        p.row.note = QStringLiteral("Bring the slides");
        p.row.dirty = true;
        p.row.modifiedAtUtc = Clock::nowUtc();
        // An empty std::function tests false, so without an edit the row differs only by the note
        // and stamp; an edit runs last and can override those.
        if (edit)
            edit(p.row);
        return p;
    }
    Task storedT() { return *anyTask(QStringLiteral("T")); }
    // The generated, unstored occurrence on the 18th at 09:00, as the editor would show it.
    Task generatedMember() { return syntheticTaskForOccurrence(occurrenceAt(kSeries, wall(2025, 6, 18, 9, 0))); }
};

// plan builds the plan on the fixture, result is the expected return value, and check receives the
// plan and the snapshot taken before the run.
struct ApplyCase {
    const char* name;
    std::function<StoredItemSavePlan(TzStoredItemSave&)> plan;
    SeriesEditResult result;
    std::function<void(TzStoredItemSave&, const StoredItemSavePlan&, const Snapshot& before)> check;
};

class TzStoredItemSaveCases : public TzStoredItemSave, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(TzStoredItemSaveCases, AppliesThePlan)
{
    const ApplyCase& c = GetParam();
    const StoredItemSavePlan plan = c.plan(*this);
    // Taken after the plan lambda, so a tombstone written inside it is part of the starting state.
    const Snapshot before = snapshot();

    EXPECT_EQ(applyStoredItemSavePlan(m_core, plan), c.result);

    c.check(*this, plan, before);
}

void nothingWritten(TzStoredItemSave& f, const StoredItemSavePlan&, const Snapshot& before)
{
    EXPECT_EQ(f.snapshot(), before);
}

// The row stands alone under the plan's id, live, with the plan's edits.
void storedAlone(TzStoredItemSave& f, const StoredItemSavePlan& plan)
{
    // Looks the row up by the plan's id; for a generated member that is the occurrence id.
    const std::optional<Task> row = f.anyTask(plan.row.id);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->deleted);
    EXPECT_FALSE(row->seriesId);
    EXPECT_EQ(row->note, QStringLiteral("Bring the slides"));
    EXPECT_TRUE(row->dirty);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TzStoredItemSaveCases,
    ::testing::Values(
        ApplyCase{"NothingWritesNothing", [](TzStoredItemSave& f) { return f.plan(Write::nothing, f.storedT()); },
                  SeriesEditResult::skipped, nothingWritten},
        ApplyCase{"WholeRowReplacesTheStoredRow",
                  [](TzStoredItemSave& f) { return f.plan(Write::wholeRow, f.storedT()); }, SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan& plan, const Snapshot&) {
                      // Compares every field, including the dirty flag and stamp set by plan().
                      EXPECT_EQ(*f.anyTask(QStringLiteral("T")), plan.row);
                  }},
        ApplyCase{"WholeRowOfAnItemDeletedMeanwhileIsGone",
                  [](TzStoredItemSave& f) {
                      // The plan is built while T is live, then T is tombstoned, as if it were
                      // deleted while the editor was open.
                      StoredItemSavePlan p = f.plan(Write::wholeRow, f.storedT());
                      f.tombstoneTask(QStringLiteral("T"));
                      return p;
                  },
                  SeriesEditResult::gone, nothingWritten},
        ApplyCase{"WholeRowTheUserChoseToKeepIsStoredAgain",
                  [](TzStoredItemSave& f) {
                      StoredItemSavePlan p = f.plan(Write::wholeRow, f.storedT());
                      // IfDeleted::store makes the tombstoned row be stored live again with the
                      // edits.
                      p.ifDeleted = IfDeleted::store;
                      f.tombstoneTask(QStringLiteral("T"));
                      return p;
                  },
                  SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan& plan, const Snapshot&) { storedAlone(f, plan); }},
        ApplyCase{"DetachExceptsTheDayAndStoresTheItemAlone",
                  [](TzStoredItemSave& f) { return f.plan(Write::detach, f.generatedMember()); },
                  SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan& plan, const Snapshot&) {
                      storedAlone(f, plan);
                      // One exception, for the 18th, the day of the generated member.
                      EXPECT_EQ(f.exceptionDays(kSeries), std::set<qint64>{f.dayOf(wall(2025, 6, 18, 9, 0))});
                  }},
        ApplyCase{"DetachOfAMemberWithoutDeadlineTakesItOutAlone",
                  [](TzStoredItemSave& f) {
                      // M has no deadline; the detach still writes it alone but adds no exception
                      // day, whereas detachTaskFromSeriesAndSave skips such a member.
                      Task stored = f.task(QStringLiteral("M"));
                      stored.seriesId = kSeries;
                      return f.plan(Write::detach, f.addTask(stored));
                  },
                  SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan& plan, const Snapshot&) {
                      storedAlone(f, plan);
                      EXPECT_TRUE(f.exceptionDays(kSeries).empty()) << "no day to except";
                  }},
        ApplyCase{"DetachFromASeriesDeletedMeanwhileIsGone",
                  [](TzStoredItemSave& f) {
                      // Tombstoning the series after planning makes the detach report gone and
                      // write nothing.
                      StoredItemSavePlan p = f.plan(Write::detach, f.generatedMember());
                      f.tombstoneSeries(kSeries);
                      return p;
                  },
                  SeriesEditResult::gone, nothingWritten},
        ApplyCase{"NewSeriesTakesTheItemsPlace",
                  [](TzStoredItemSave& f) {
                      // A newSeries plan takes its rule text and time zone from the plan; the new
                      // series replaces T.
                      StoredItemSavePlan p = f.plan(Write::newSeries, f.storedT());
                      p.ruleText = dailyRuleText(wall(2025, 6, 20, 10, 0));
                      p.timeZoneName = QStringLiteral("Europe/Oslo");
                      return p;
                  },
                  SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan&, const Snapshot&) {
                      EXPECT_TRUE(f.anyTask(QStringLiteral("T"))->deleted);
                      // Excluding the fixture's series leaves only the one the plan created.
                      const std::vector<RepeatSeries> created = f.m_core.select<RepeatSeries>("id != ?", {kSeries});
                      ASSERT_EQ(created.size(), 1u);
                      EXPECT_EQ(created[0].timeZone, QStringLiteral("Europe/Oslo"));
                      EXPECT_EQ(SeriesTemplate::decode(created[0].templateJson).note,
                                QStringLiteral("Bring the slides"));
                  }},
        ApplyCase{"WholeSeriesTakesTheTemplateAndTheNewTime",
                  [](TzStoredItemSave& f) {
                      // Moves the 18th from 09:00 to 10:00; the rule keeps its anchor day and
                      // takes the new time, so the anchor becomes the 6th at 10:00.
                      return f.plan(Write::wholeSeries, f.generatedMember(),
                                    [](Task& row) { row.deadlineUtc = wall(2025, 6, 18, 10, 0); });
                  },
                  SeriesEditResult::written,
                  [](TzStoredItemSave& f, const StoredItemSavePlan&, const Snapshot&) {
                      const RepeatSeries series = *f.anySeries(kSeries);
                      EXPECT_EQ(SeriesTemplate::decode(series.templateJson).note, QStringLiteral("Bring the slides"));
                      EXPECT_EQ(RecurrenceRule::fromJson(series.repeatRule).anchorLocal, wall(2025, 6, 6, 10, 0));
                  }},
        ApplyCase{"WholeSeriesDeletedMeanwhileIsGone",
                  [](TzStoredItemSave& f) {
                      // The series is tombstoned after planning, so the wholeSeries write reports
                      // gone.
                      StoredItemSavePlan p = f.plan(Write::wholeSeries, f.generatedMember());
                      f.tombstoneSeries(kSeries);
                      return p;
                  },
                  SeriesEditResult::gone, nothingWritten}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// The plan is one transaction: a write refused halfway leaves the series as it was.
TEST_F(TzStoredItemSave, AFailedWriteLeavesEverythingAsItWas)
{
    // Storing the detached row needs an insert into tasks, which the trigger refuses; any earlier
    // write of the same plan, such as the series exception, must be rolled back for the snapshot
    // to match.
    const StoredItemSavePlan p = plan(Write::detach, generatedMember());
    // A TEMP trigger belongs to this connection only and aborts every insert on tasks with an
    // error.
    m_core.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const Snapshot before = snapshot();

    // Any exception type is accepted; only the rollback is checked.
    EXPECT_ANY_THROW(applyStoredItemSavePlan(m_core, p));

    EXPECT_EQ(snapshot(), before);
}

} // namespace
