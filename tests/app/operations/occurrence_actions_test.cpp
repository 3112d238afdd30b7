/*
 * Tests writes on occurrences of repeating series. These are completing or deleting one generated
 * occurrence, completing a series up to a date and ending it, and storing an occurrence as a task.
 * SetUp puts two series and two stored members into the TaskStoreFixture's store. A table of named
 * cases pairs an action with the checks run after it. A stored occurrence gets the id
 * occurrenceId(series, start), so storing it again reuses the row, and its day becomes an
 * exception of the series. In the cases shown, a series left with a single occurrence becomes a
 * plain task and the series is tombstoned.
 */
#include "support/task_store_fixture.h"

#include "database/store_queries.h"
#include "domain/item_fields.h"
#include "operations/occurrence_actions.h"
#include "support/sample_rows.h"

#include <functional>

namespace {

// Now is 10 March 2025, 12:00 local. "daily" runs from 8 March, 09:00, with an open stored member on
// 11 March (its day excepted, as a stored item stands for it) and one on 20 March; "pair" has the two
// occurrences 11 and 12 March.
class TzOccurrenceWrites : public TaskStoreFixture {
public:
    void SetUp() override
    {
        TaskStoreFixture::SetUp();
        // The exception day keeps the series from generating 11 March itself, so "member" is the
        // only item for that day.
        addSeries("daily", dailyRuleText(wall(2025, 3, 8, 9, 0)), standupTemplate("L").encode(),
                  encodeExceptions({localDayOf(wall(2025, 3, 11))}));
        addTask("member", QStringLiteral("daily"), wall(2025, 3, 11, 9, 0));
        addTask("later", QStringLiteral("daily"), wall(2025, 3, 20, 9, 0));
        addSeries("pair", dailyRuleText(wall(2025, 3, 11, 9, 0), 2), standupTemplate("L").encode());
    }

    // The stored task of the occurrence of the series at that start.
    std::optional<Task> materialised(const QString& seriesId, const QDateTime& start)
    {
        // Finds the row by the id derived from the series and start, the id materialising gives
        // such a row.
        return anyTask(occurrenceId(seriesId, start));
    }

    // A completed occurrence row is detached from its series and completed at the fixture's now,
    // with its start as deadline. It takes every field from standupTemplate and gets sort order
    // 1000000000.
    void expectCompletedFromTemplate(const std::optional<Task>& row, const QDateTime& start)
    {
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->seriesId);
        EXPECT_FALSE(row->deleted);
        EXPECT_TRUE(row->dirty);
        EXPECT_EQ(row->dateTimeCompleted, m_now);
        EXPECT_EQ(row->deadlineUtc, start);
        EXPECT_EQ(row->title, "Standup");
        EXPECT_EQ(row->note, "room 4");
        EXPECT_EQ(row->type, "appointment");
        EXPECT_EQ(row->importance, 2);
        EXPECT_TRUE(row->titleBold);
        EXPECT_EQ(row->timeToComplete, 900);
        EXPECT_EQ(row->alertOffsets, "600");
        EXPECT_EQ(row->sortOrder, 1000000000);
    }
};

struct OccurrenceWriteCase {
    const char* name;
    // act returns the WriteResult; check runs only after act has reported written.
    std::function<WriteResult(TzOccurrenceWrites&)> act;
    std::function<void(TzOccurrenceWrites&)> check;
};
// Lets gtest print a case by its name instead of the raw bytes of its std::function members.
void PrintTo(const OccurrenceWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each table case runs on a fresh store built by SetUp, so cases do not see one another's writes.
class TzOccurrenceWriteTable : public TzOccurrenceWrites, public ::testing::WithParamInterface<OccurrenceWriteCase> {};

TEST_P(TzOccurrenceWriteTable, WritesTheOccurrenceAndItsSeries)
{
    ASSERT_EQ(GetParam().act(*this), WriteResult::written);
    GetParam().check(*this);
}

const OccurrenceWriteCase kOccurrenceWrites[] = {
    {"CompleteJustThisOne",
     [](TzOccurrenceWrites& s) {
         // Completing the 13 March occurrence stores it as a completed row and adds its day to the
         // series' exceptions. The series itself stays.
         return completeVirtualOccurrence(s.m_core, generatedOccurrence(s, "daily", wall(2025, 3, 13, 9, 0)));
     },
     [](TzOccurrenceWrites& s) {
         s.expectCompletedFromTemplate(s.materialised("daily", wall(2025, 3, 13, 9, 0)), wall(2025, 3, 13, 9, 0));
         EXPECT_TRUE(s.exceptionDays("daily").count(localDayOf(wall(2025, 3, 13))));
         EXPECT_FALSE(s.anySeries("daily")->deleted);
         // The next day is the series' next occurrence now.
         const RepeatSeries daily = *s.anySeries("daily");
         const auto next =
             occurrencesForSeries(wall(2025, 3, 12, 12, 0), daily, standupTemplate("L"), wall(2025, 3, 15));
         ASSERT_FALSE(next.empty());
         // Generating from noon on 12 March skips the excepted 13th, so the first occurrence is
         // the 14th at 09:00.
         EXPECT_EQ(next.front().deadlineUtc, wall(2025, 3, 14, 9, 0));
     }},
    {"CompleteJustThisOneFromTheEditorStoresItsFields",
     [](TzOccurrenceWrites& s) {
         const Occurrence o = generatedOccurrence(s, "daily", wall(2025, 3, 13, 9, 0));
         Task edited = syntheticTaskForOccurrence(o);
         edited.title = QStringLiteral("Standup, short");
         edited.deadlineUtc = wall(2025, 3, 16, 9, 0); // an unsaved change of the start
         // The stored title is the edited one, but the deadline stays the occurrence's own start.
         // Only that start's day is excepted, not the edited one.
         return completeVirtualOccurrence(s.m_core, o, edited);
     },
     [](TzOccurrenceWrites& s) {
         const std::optional<Task> row = s.materialised("daily", wall(2025, 3, 13, 9, 0));
         ASSERT_TRUE(row);
         EXPECT_EQ(row->title, "Standup, short");
         EXPECT_EQ(row->deadlineUtc, wall(2025, 3, 13, 9, 0));
         EXPECT_TRUE(s.exceptionDays("daily").count(localDayOf(wall(2025, 3, 13))));
         EXPECT_FALSE(s.exceptionDays("daily").count(localDayOf(wall(2025, 3, 16))));
     }},
    {"CompletingTheFirstOfTwoLeavesOnePlainTask",
     [](TzOccurrenceWrites& s) {
         return completeVirtualOccurrence(s.m_core, generatedOccurrence(s, "pair", wall(2025, 3, 11, 9, 0)));
     },
     [](TzOccurrenceWrites& s) {
         // The pair had two occurrences, and completing the first leaves one. That one is stored
         // open under its own occurrence id with no series, and the series is tombstoned.
         s.expectCompletedFromTemplate(s.materialised("pair", wall(2025, 3, 11, 9, 0)), wall(2025, 3, 11, 9, 0));
         // Culling turned the last occurrence into an open plain task and ended the series.
         const std::optional<Task> last = s.materialised("pair", wall(2025, 3, 12, 9, 0));
         ASSERT_TRUE(last);
         EXPECT_FALSE(last->seriesId);
         EXPECT_FALSE(last->dateTimeCompleted);
         EXPECT_FALSE(last->deleted);
         EXPECT_TRUE(s.anySeries("pair")->deleted);
     }},
    {"DeleteJustThisOne",
     [](TzOccurrenceWrites& s) {
         // A row of the series stored at that start (say a tombstone from an older version) goes too.
         s.addTask("stale", QStringLiteral("daily"), wall(2025, 3, 13, 9, 0), std::nullopt, true);
         // The old tombstone at that start is removed outright, since anyTask no longer finds it.
         // No row is stored for the deleted occurrence. The series and its other member are
         // untouched.
         return deleteVirtualOccurrence(s.m_core, generatedOccurrence(s, "daily", wall(2025, 3, 13, 9, 0)));
     },
     [](TzOccurrenceWrites& s) {
         EXPECT_TRUE(s.exceptionDays("daily").count(localDayOf(wall(2025, 3, 13))));
         EXPECT_FALSE(s.anyTask("stale"));
         EXPECT_FALSE(s.materialised("daily", wall(2025, 3, 13, 9, 0)));
         EXPECT_FALSE(s.anySeries("daily")->deleted);
         EXPECT_FALSE(s.anyTask("member")->deleted);
     }},
    {"DeletingTheFirstOfTwoLeavesOnePlainTask",
     [](TzOccurrenceWrites& s) {
         return deleteVirtualOccurrence(s.m_core, generatedOccurrence(s, "pair", wall(2025, 3, 11, 9, 0)));
     },
     [](TzOccurrenceWrites& s) {
         // Deleting, unlike completing, stores no row for the first occurrence, yet the pair still
         // ends in a plain task and a tombstoned series.
         EXPECT_FALSE(s.materialised("pair", wall(2025, 3, 11, 9, 0)));
         const std::optional<Task> last = s.materialised("pair", wall(2025, 3, 12, 9, 0));
         ASSERT_TRUE(last);
         EXPECT_FALSE(last->seriesId);
         EXPECT_FALSE(last->dateTimeCompleted);
         EXPECT_TRUE(s.anySeries("pair")->deleted);
     }},
    {"CompleteAllUpToAFutureOccurrence",
     [](TzOccurrenceWrites& s) { return completeSeriesToDateAndEnd(s.m_core, "daily", wall(2025, 3, 13, 9, 0)); },
     [](TzOccurrenceWrites& s) {
         // Target 13 March, with now at 10 March noon. The 8th, 9th, 10th, 12th and 13th are
         // stored completed. The 11th is an exception day, so its stored member is detached and
         // completed instead. Nothing is stored for the 14th, the member on the 20th is
         // tombstoned, and the series ends.
         for (int day : {8, 9, 10, 12, 13})
             s.expectCompletedFromTemplate(s.materialised("daily", wall(2025, 3, day, 9, 0)), wall(2025, 3, day, 9, 0));
         EXPECT_FALSE(s.materialised("daily", wall(2025, 3, 11, 9, 0))); // an exception day
         EXPECT_FALSE(s.materialised("daily", wall(2025, 3, 14, 9, 0)));
         const Task member = *s.anyTask("member");
         EXPECT_FALSE(member.seriesId);
         EXPECT_EQ(member.dateTimeCompleted, s.m_now);
         EXPECT_TRUE(s.anyTask("later")->deleted);
         EXPECT_TRUE(s.anySeries("daily")->deleted);
     }},
    {"CompleteAllOnAnOverdueOccurrenceStopsAtNow",
     [](TzOccurrenceWrites& s) { return completeSeriesToDateAndEnd(s.m_core, "daily", wall(2025, 3, 9, 9, 0)); },
     [](TzOccurrenceWrites& s) {
         // The target, 9 March, is before now, yet completion runs on to now: the 8th, 9th and
         // 10th at 09:00 are completed. The members on the 11th and 20th are both after now, so
         // they are tombstoned rather than completed.
         for (int day : {8, 9, 10})
             s.expectCompletedFromTemplate(s.materialised("daily", wall(2025, 3, day, 9, 0)), wall(2025, 3, day, 9, 0));
         EXPECT_FALSE(s.materialised("daily", wall(2025, 3, 12, 9, 0)));
         EXPECT_TRUE(s.anyTask("member")->deleted);
         EXPECT_TRUE(s.anyTask("later")->deleted);
         EXPECT_TRUE(s.anySeries("daily")->deleted);
     }},
};

INSTANTIATE_TEST_SUITE_P(Tz, TzOccurrenceWriteTable, ::testing::ValuesIn(kOccurrenceWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TzOccurrenceWrites, TheSameOccurrenceCompletedTwiceIsOneRowThatKeepsItsOrder)
{
    const Occurrence o = generatedOccurrence(*this, "daily", wall(2025, 3, 13, 9, 0));
    const Task first = materialiseOccurrence(m_core, m_now, o);
    // The sort order is changed by hand and the clock moved on an hour before storing the same
    // occurrence again. The second call reuses the row, keeps sort order 42, takes the new
    // completion time and adds no second row.
    m_core.execute("UPDATE tasks SET sort_order = 42 WHERE id = ?", {first.id});
    m_clock.set(m_now.addSecs(3600));
    const Task second = materialiseOccurrence(m_core, m_now.addSecs(3600), o);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.id, occurrenceId("daily", wall(2025, 3, 13, 9, 0)));
    EXPECT_EQ(second.sortOrder, 42);
    EXPECT_EQ(second.dateTimeCompleted, m_now.addSecs(3600));
    EXPECT_EQ(m_core.queryInt("SELECT COUNT(*) FROM tasks WHERE id = ?", {first.id}), 1);

    // Without a series or a start the row gets a new id of its own.
    Occurrence loose = o;
    // With no series the id cannot be derived, so the row gets a new id.
    loose.editValues().seriesId.reset();
    const Task other = materialiseOccurrence(m_core, m_now, loose);
    EXPECT_NE(other.id, first.id);
}

TEST_F(TzOccurrenceWrites, CompletingWithEditsStoresEveryEditedItemField)
{
    int day = 13;
    // Each sample item's fields go into the edit for a different day (13, 14, …), so the rows do
    // not collide. The stored row must equal the sample apart from the fields the write sets
    // itself.
    for (const Task& item : sampleItems()) {
        const QDateTime start = wall(2025, 3, day++, 9, 0);
        const Occurrence o = generatedOccurrence(*this, "daily", start);
        Task edited = syntheticTaskForOccurrence(o);
        copyItemFields(edited, item);
        ASSERT_EQ(completeVirtualOccurrence(m_core, o, edited), WriteResult::written);
        const std::optional<Task> row = materialised("daily", start);
        ASSERT_TRUE(row);
        Task expected = item;
        expected.modifiedAtUtc = row->modifiedAtUtc;
        expected.deleted = false;
        expected.dirty = true;
        expected.id = occurrenceId("daily", start);
        expected.seriesId = std::nullopt;
        expected.deadlineUtc = start;
        expected.dateTimeCompleted = m_now;
        expected.sortOrder = 1000000000;
        EXPECT_EQ(*row, expected);
    }
}

TEST_F(TzOccurrenceWrites, AnOccurrenceWithoutSeriesOrStartWritesNothing)
{
    Occurrence noSeries = generatedOccurrence(*this, "daily", wall(2025, 3, 13, 9, 0));
    noSeries.editValues().seriesId.reset();
    Occurrence noStart = generatedOccurrence(*this, "daily", wall(2025, 3, 13, 9, 0));
    noStart.deadlineUtc.reset();
    const auto before = snapshot();
    // With no series or no start, both actions still report written, yet the snapshot shows
    // nothing stored, deleted or excepted.
    for (const Occurrence& o : {noSeries, noStart}) {
        EXPECT_EQ(completeVirtualOccurrence(m_core, o), WriteResult::written);
        EXPECT_EQ(deleteVirtualOccurrence(m_core, o), WriteResult::written);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TzOccurrenceWrites, CompleteAllWithAnUnreadableTemplateWritesNothing)
{
    // A JSON array is not an object, so the template cannot be decoded. The call throws
    // SeriesTemplateError and leaves the store as it was.
    m_core.execute("UPDATE repeat_seriess SET template_json = '[1]' WHERE id = 'daily'");
    const auto before = snapshot();
    EXPECT_THROW(completeSeriesToDateAndEnd(m_core, "daily", wall(2025, 3, 13, 9, 0)), SeriesTemplateError);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
