/*
 * Exercises three series operations against a store fixture. applySeriesEdit rewrites a whole
 * series' rule and template. detachTaskFromSeriesAndSave takes one occurrence out as a stand-alone
 * task and excepts its day in the series. createSeriesFromTask turns a task with a deadline into a
 * new series and tombstones the task. Each test arranges rows through fixture helpers, runs one
 * operation on m_core, then checks the returned SeriesEditResult and the stored rows; refusal and
 * deletion cases compare snapshot() before and after to show that nothing was written. A
 * parameterised suite covers rows deleted between opening and saving, and IfDeleted::store cases
 * show the caller can save anyway.
 */
#include "support/edit_store_fixture.h"

#include "domain/ids.h"
#include "domain/store_error.h"
#include "operations/series_edits.h"

#include <functional>

namespace {

// Series id shared by the fixture and by the parameter lambdas, which sit outside the fixture and
// cannot reach a member.
const QString kSeries = QStringLiteral("S");

// A daily 09:00 series anchored ten days before now (Monday 16 June 2025, 12:00).
class TzSeriesEdits : public EditStoreFixture {
public:
    void SetUp() override
    {
        // The base SetUp must run first so the store exists before addSeries writes the series
        // row.
        EditStoreFixture::SetUp();
        // m_anchor already holds its default member initializer here, so the daily rule is
        // anchored on the 6th at 09:00.
        addSeries(kSeries, dailyRuleText(m_anchor), seriesTemplate());
    }

    // Builds, in memory only, the task the editor would show for the generated occurrence at
    // start; nothing is written, so tests use it as the row the editor opened.
    Task generatedRow(const QDateTime& start) { return syntheticTaskForOccurrence(occurrenceAt(kSeries, start)); }

    // Wall-clock anchor of the daily rule; occurrence counts in the tests are taken from this day
    // onward.
    QDateTime m_anchor = wall(2025, 6, 6, 9, 0);
};

// Moving one occurrence from 09:00 to 09:30 with "entire series" changes the rule's time, so every
// occurrence moves, and the edited title and note become the series template.
TEST_F(TzSeriesEdits, EntireSeriesTimeChangeMovesEveryItemAndTakesTheTemplate)
{
    const Task old = generatedRow(wall(2025, 6, 17, 9, 0));
    Task edited = old;
    edited.deadlineUtc = wall(2025, 6, 17, 9, 30);
    edited.title = QStringLiteral("Standup, later");
    edited.note = QStringLiteral("room 5");

    // written means the series row was updated rather than skipped or found gone.
    EXPECT_EQ(applySeriesEdit(m_core, old, edited), SeriesEditResult::written);

    // Past (overdue) items move too.
    const std::vector<QDateTime> starts = startsOf(kSeries, wall(2025, 6, 1), wall(2025, 6, 20));
    ASSERT_EQ(starts.size(), 14u); // 6 to 19 June
    // Times are compared in local wall time, where the rule's 09:30 lives; the streamed string
    // names the failing start.
    for (const QDateTime& start : starts)
        EXPECT_EQ(toLocal(start).time(), QTime(9, 30)) << toLocal(start).toString().toStdString();
    const RepeatSeries series = *anySeries(kSeries);
    const SeriesTemplate stored = SeriesTemplate::decode(series.templateJson);
    EXPECT_EQ(stored.title, QStringLiteral("Standup, later"));
    EXPECT_EQ(stored.note, QStringLiteral("room 5"));
    // The series row is marked dirty and stamped with the clock's current time.
    EXPECT_TRUE(series.dirty);
    EXPECT_EQ(series.modifiedAtUtc, Clock::nowUtc());
}

// A title-only edit leaves the rule text unchanged and replaces only the template.
TEST_F(TzSeriesEdits, EntireSeriesWithTheDeadlineUnchangedKeepsTheRule)
{
    const QString ruleBefore = anySeries(kSeries)->repeatRule;
    const Task old = generatedRow(wall(2025, 6, 17, 9, 0));
    Task edited = old;
    edited.title = QStringLiteral("Retro");

    EXPECT_EQ(applySeriesEdit(m_core, old, edited), SeriesEditResult::written);

    EXPECT_EQ(anySeries(kSeries)->repeatRule, ruleBefore);
    // The whole template is rebuilt from the edited row, not just the title merged in.
    EXPECT_EQ(SeriesTemplate::decode(anySeries(kSeries)->templateJson), seriesTemplateFromTask(edited));
}

// Three refusals, each checked against a snapshot: an edited row without a series id and an
// unreadable stored rule both throw SeriesEditError, and an unknown series id throws StoreError.
TEST_F(TzSeriesEdits, EntireSeriesRefusalsWriteNothing)
{
    const Task old = generatedRow(wall(2025, 6, 17, 9, 0));
    Task edited = old;
    edited.deadlineUtc = wall(2025, 6, 17, 10, 0);

    Task noSeries = edited;
    // With the series id cleared, the error message reports the id as null.
    noSeries.seriesId.reset();
    const auto before = snapshot();
    try {
        applySeriesEdit(m_core, old, noSeries);
        FAIL() << "no error";
    } catch (const SeriesEditError& e) {
        EXPECT_STREQ(e.what(), "applySeriesEdit() series id: null not found.");
    }
    EXPECT_EQ(snapshot(), before);

    // Corrupts the stored rule straight through SQL; later checks compare against unreadable,
    // because this write itself changes the store.
    m_core.execute("UPDATE repeat_seriess SET repeat_rule = 'not a rule' WHERE id = ?", {kSeries});
    const auto unreadable = snapshot();
    try {
        applySeriesEdit(m_core, old, edited);
        FAIL() << "no error";
    } catch (const SeriesEditError& e) {
        EXPECT_STREQ(e.what(), "applySeriesEdit() rRule in series: S not found.");
    }
    EXPECT_EQ(snapshot(), unreadable) << "the template is not written either";

    Task unknown = edited;
    unknown.seriesId = QStringLiteral("nowhere");
    // An id the store does not hold surfaces as the store's own error, not as SeriesEditError.
    EXPECT_THROW(applySeriesEdit(m_core, old, unknown), StoreError);
    EXPECT_EQ(snapshot(), unreadable);
}

// A series tombstoned after the editor opened yields gone rather than an exception, and nothing is
// written.
TEST_F(TzSeriesEdits, EntireSeriesOfASeriesDeletedMeanwhileIsGone)
{
    const Task old = generatedRow(wall(2025, 6, 17, 9, 0));
    Task edited = old;
    edited.title = QStringLiteral("Retro");
    tombstoneSeries(kSeries);
    // Taken after the tombstone, so only the operation's own writes would make the comparison
    // fail.
    const auto before = snapshot();

    EXPECT_EQ(applySeriesEdit(m_core, old, edited), SeriesEditResult::gone);
    EXPECT_EQ(snapshot(), before);
}

// Detaching the generated occurrence on the 18th stores it live, dirty, without a series id and
// with the new 10:00 deadline; the series excepts the 18th, so it no longer generates that day.
TEST_F(TzSeriesEdits, DetachingAGeneratedOccurrenceStoresItAloneAndExceptsItsDay)
{
    const Task old = generatedRow(wall(2025, 6, 18, 9, 0));
    Task edited = old;
    edited.title = QStringLiteral("Just mine");
    edited.deadlineUtc = wall(2025, 6, 18, 10, 0);

    EXPECT_EQ(detachTaskFromSeriesAndSave(m_core, old, edited), SeriesEditResult::written);

    // The stored id is derived from the series and the original 09:00 start, not from the edited
    // 10:00 deadline.
    const std::optional<Task> stored = anyTask(occurrenceId(kSeries, wall(2025, 6, 18, 9, 0)));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->seriesId);
    EXPECT_FALSE(stored->deleted);
    EXPECT_TRUE(stored->dirty);
    EXPECT_EQ(stored->title, QStringLiteral("Just mine"));
    EXPECT_EQ(stored->deadlineUtc, wall(2025, 6, 18, 10, 0));
    // Exceptions are kept per day: exactly one entry, for the 18th.
    EXPECT_EQ(exceptionDays(kSeries), std::set<qint64>{dayOf(wall(2025, 6, 18))});
    // Ending at 23:00 on the 19th keeps that day's 09:00 start inside the window, so only the 17th
    // and the 19th remain.
    const std::vector<QDateTime> starts = startsOf(kSeries, wall(2025, 6, 17), wall(2025, 6, 19, 23, 0));
    EXPECT_EQ(starts, (std::vector<QDateTime>{wall(2025, 6, 17, 9, 0), wall(2025, 6, 19, 9, 0)}));
}

// A stored member due on the 12th is moved to the 20th; the exception is taken from the opened
// row, so the 12th is excepted and the 20th still generates.
TEST_F(TzSeriesEdits, DetachingAStoredMemberExceptsTheOpenedDayNotTheEditedOne)
{
    Task member = task(QStringLiteral("M"), wall(2025, 6, 12, 9, 0));
    member.seriesId = kSeries;
    // addTask returns the row as stored, which then serves as the row the editor opened.
    member = addTask(member);
    Task edited = member;
    edited.deadlineUtc = wall(2025, 6, 20, 9, 0);

    EXPECT_EQ(detachTaskFromSeriesAndSave(m_core, member, edited), SeriesEditResult::written);

    EXPECT_EQ(exceptionDays(kSeries), std::set<qint64>{dayOf(wall(2025, 6, 12))});
    EXPECT_FALSE(anyTask(QStringLiteral("M"))->seriesId);
    EXPECT_EQ(anyTask(QStringLiteral("M"))->deadlineUtc, wall(2025, 6, 20, 9, 0));
}

// A member without a deadline has no day to except, so the detach is skipped and the store is
// unchanged.
TEST_F(TzSeriesEdits, DetachingWithoutADeadlineWritesNothing)
{
    Task member = task(QStringLiteral("M"));
    member.seriesId = kSeries;
    member = addTask(member);
    const auto before = snapshot();

    EXPECT_EQ(detachTaskFromSeriesAndSave(m_core, member, member), SeriesEditResult::skipped);
    EXPECT_EQ(snapshot(), before);
}

// name becomes the test-name suffix; arrange builds the deleted state through the fixture.
struct GoneCase {
    const char* name;
    std::function<Task(TzSeriesEdits&)> arrange; // returns the row the editor opened
};

// Combines the series fixture with a parameter so each arrange lambda can call its helpers.
class TzSeriesEditsGone : public TzSeriesEdits, public ::testing::WithParamInterface<GoneCase> {};

// In every case the detach reports gone and the snapshot stays as it was.
TEST_P(TzSeriesEditsGone, DetachBringsNothingBack)
{
    const Task old = GetParam().arrange(*this);
    Task edited = old;
    edited.title = QStringLiteral("Edited");
    const auto before = snapshot();

    EXPECT_EQ(detachTaskFromSeriesAndSave(m_core, old, edited), SeriesEditResult::gone);
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    DeletedElsewhere, TzSeriesEditsGone,
    ::testing::Values(GoneCase{"StoredMemberTombstoned",
                               [](TzSeriesEdits& f) {
                                   // A stored member on the 12th, tombstoned after it is added.
                                   Task member = f.task(QStringLiteral("M"), wall(2025, 6, 12, 9, 0));
                                   member.seriesId = kSeries;
                                   member = f.addTask(member);
                                   f.tombstoneTask(member.id);
                                   return member;
                               }},
                      GoneCase{"SeriesTombstoned",
                               [](TzSeriesEdits& f) {
                                   // The row is built before the tombstone, so it still carries
                                   // the series id the editor would have seen.
                                   const Task row = f.generatedRow(wall(2025, 6, 18, 9, 0));
                                   f.tombstoneSeries(kSeries);
                                   return row;
                               }},
                      GoneCase{"OccurrenceDeletedOnAnotherDevice",
                               [](TzSeriesEdits& f) {
                                   const Task row = f.generatedRow(wall(2025, 6, 18, 9, 0));
                                   // Writes an exception list holding only the 18th, so the
                                   // occurrence the editor opened no longer exists although the
                                   // series is live.
                                   f.m_core.execute("UPDATE repeat_seriess SET repeat_exceptions_json = ? WHERE id = ?",
                                                    {encodeExceptions({f.dayOf(wall(2025, 6, 18))}), kSeries});
                                   return row;
                               }}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

TEST_F(TzSeriesEdits, DetachConfirmedAfterTheListWasDeletedStoresTheItem)
{
    // Deleting a list tombstones its series; the user chose to save the item elsewhere all the same.
    const Task old = generatedRow(wall(2025, 6, 18, 9, 0));
    // The series is tombstoned before the edit is saved.
    tombstoneSeries(kSeries);
    Task edited = old;
    edited.listId = QStringLiteral("todo2");
    // IfDeleted::store overrides the gone result: the item is saved even though its series is
    // deleted.
    EXPECT_EQ(detachTaskFromSeriesAndSave(m_core, old, edited, IfDeleted::store), SeriesEditResult::written);

    const std::optional<Task> stored = anyTask(old.id);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->deleted);
    EXPECT_EQ(stored->listId, QStringLiteral("todo2"));
    const RepeatSeries series = *anySeries(kSeries);
    // The day is excepted although the series stays deleted.
    EXPECT_TRUE(decodeExceptions(series.repeatExceptionsJson).count(dayOf(wall(2025, 6, 18))))
        << "a device that still holds the series must learn the day";
    EXPECT_TRUE(series.deleted);
    EXPECT_TRUE(series.dirty);
}

// Starts from the bare store fixture with no series, so any series row a test sees was created by
// the operation.
class TzCreateSeries : public EditStoreFixture {};

// Creating a series tombstones and stamps the task and writes one series with the given rule,
// zone, an empty exception list and a template taken from the task.
TEST_F(TzCreateSeries, ATaskWithADeadlineBecomesASeries)
{
    const QDateTime deadline = wall(2025, 6, 18, 8, 0);
    const Task stored = addTask(task(QStringLiteral("T"), deadline));
    // Anchoring the daily rule at the deadline makes the first occurrence fall exactly on it.
    const QString rule = dailyRuleText(deadline);

    EXPECT_EQ(createSeriesFromTask(m_core, rule, stored, QStringLiteral("Europe/Paris")), SeriesEditResult::written);

    EXPECT_TRUE(anyTask(QStringLiteral("T"))->deleted);
    EXPECT_TRUE(anyTask(QStringLiteral("T"))->dirty);
    const std::vector<RepeatSeries> series = m_core.select<RepeatSeries>();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].repeatRule, rule);
    EXPECT_EQ(series[0].timeZone, QStringLiteral("Europe/Paris"));
    EXPECT_EQ(series[0].repeatExceptionsJson, QStringLiteral("[]"));
    EXPECT_EQ(SeriesTemplate::decode(series[0].templateJson), seriesTemplateFromTask(stored));
    // The window opens well before the deadline, so any earlier start would come first and fail
    // the check.
    EXPECT_EQ(startsOf(series[0].id, wall(2025, 6, 1), wall(2025, 6, 19)).front(), deadline)
        << "the series' first occurrence takes the task's place";
}

// A rule given without an anchor is anchored at the task's deadline, here 08:15 local time.
TEST_F(TzCreateSeries, ARuleWithoutAnchorIsAnchoredAtTheDeadline)
{
    const QDateTime deadline = wall(2025, 6, 18, 8, 15);
    const Task stored = addTask(task(QStringLiteral("T"), deadline));

    createSeriesFromTask(m_core, QStringLiteral(R"({"frequency":"weekly","duration":"forever"})"), stored,
                         QStringLiteral("UTC"));

    const RepeatSeries series = m_core.select<RepeatSeries>().at(0);
    // anchorLocal is a local time, so the deadline is converted before comparing.
    EXPECT_EQ(RecurrenceRule::fromJson(series.repeatRule).anchorLocal, toLocal(deadline));
}

// Four skips: no rule, an empty rule string, a task without a deadline, and a task already in a
// series.
TEST_F(TzCreateSeries, NothingHappensWithoutRuleOrDeadlineOrForASeriesMember)
{
    const QDateTime deadline = wall(2025, 6, 18, 8, 0);
    Task withDeadline = addTask(task(QStringLiteral("T"), deadline));
    Task withoutDeadline = addTask(task(QStringLiteral("N")));
    Task member = withDeadline;
    // The series id is set only on the in-memory copy, so the operation decides from the row it is
    // given.
    member.seriesId = QStringLiteral("other");
    const auto before = snapshot();

    EXPECT_EQ(createSeriesFromTask(m_core, std::nullopt, withDeadline, QStringLiteral("UTC")),
              SeriesEditResult::skipped);
    // An empty string is treated like no rule at all.
    EXPECT_EQ(createSeriesFromTask(m_core, QString(), withDeadline, QStringLiteral("UTC")), SeriesEditResult::skipped);
    EXPECT_EQ(createSeriesFromTask(m_core, dailyRuleText(deadline), withoutDeadline, QStringLiteral("UTC")),
              SeriesEditResult::skipped);
    EXPECT_EQ(createSeriesFromTask(m_core, dailyRuleText(deadline), member, QStringLiteral("UTC")),
              SeriesEditResult::skipped);
    EXPECT_EQ(snapshot(), before);
}

// A tombstoned task is reported gone; the same call with IfDeleted::store then writes the series.
TEST_F(TzCreateSeries, ATaskDeletedMeanwhileIsNotTurnedIntoASeries)
{
    const QDateTime deadline = wall(2025, 6, 18, 8, 0);
    const Task stored = addTask(task(QStringLiteral("T"), deadline));
    tombstoneTask(stored.id);
    const auto before = snapshot();

    EXPECT_EQ(createSeriesFromTask(m_core, dailyRuleText(deadline), stored, QStringLiteral("UTC")),
              SeriesEditResult::gone);
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(createSeriesFromTask(m_core, dailyRuleText(deadline), stored, QStringLiteral("UTC"), IfDeleted::store),
              SeriesEditResult::written);
    // Exactly one series, because the first call wrote nothing.
    EXPECT_EQ(m_core.select<RepeatSeries>().size(), 1u);
}

// Malformed rule text throws RecurrenceRuleError before anything is written.
TEST_F(TzCreateSeries, AnUnreadableRuleFailsBeforeWriting)
{
    const Task stored = addTask(task(QStringLiteral("T"), wall(2025, 6, 18, 8, 0)));
    const auto before = snapshot();

    EXPECT_THROW(createSeriesFromTask(m_core, QStringLiteral("[1,2"), stored, QStringLiteral("UTC")),
                 RecurrenceRuleError);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
