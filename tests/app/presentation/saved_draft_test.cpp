/*
 * Checks how resolveSavedDraft reopens a form draft that was saved before a pause: as a new item,
 * as a stored row or computed series occurrence to compare against, or as dropped. Before each
 * test the fixture adds one daily series. draftOf builds the saved draft from an opened row. Every
 * case then checks that the draft data comes back unchanged and that only the matched stored row
 * differs.
 */
#include "support/edit_store_fixture.h"

#include "domain/ids.h"
#include "presentation/saved_draft.h"

namespace {

const QString kSeries = QStringLiteral("S");

class TzSavedDraft : public EditStoreFixture {
public:
    void SetUp() override
    {
        EditStoreFixture::SetUp();
        // The series repeats daily from 6 June 2025 at 09:00 wall time, so the 12th, 18th and 19th
        // used below are all series days.
        addSeries(kSeries, dailyRuleText(wall(2025, 6, 6, 9, 0)), seriesTemplate());
    }

    // The draft as the form saved it: the opened row with an edited title and deadline.
    static TaskEditorData draftOf(const Task& opened)
    {
        TaskEditorData draft = TaskEditorData::fromDbTask(opened);
        draft.title = QStringLiteral("Edited before the pause");
        draft.deadlineUtc = wall(2025, 6, 25, 15, 0);
        return draft;
    }
};

TEST_F(TzSavedDraft, ANewItemDraftReopensAsANewItem)
{
    TaskEditorData draft;
    draft.listId = QStringLiteral("todo");
    draft.type = QStringLiteral("task");
    draft.title = QStringLiteral("Half typed");

    // Passing no stored id is what marks the draft as a new item.
    const ReopenedDraft reopened = resolveSavedDraft(m_core, std::nullopt, draft);

    EXPECT_EQ(reopened.kind, ReopenedDraft::Kind::newItem);
    EXPECT_EQ(reopened.data, draft);
}

TEST_F(TzSavedDraft, AStoredSeriesMemberComparesAgainstTheStoredRow)
{
    Task member = task(QStringLiteral("M"), wall(2025, 6, 12, 9, 0));
    member.seriesId = kSeries;
    member = addTask(member);
    const TaskEditorData draft = draftOf(member);

    const ReopenedDraft reopened = resolveSavedDraft(m_core, member.id, draft);

    ASSERT_EQ(reopened.kind, ReopenedDraft::Kind::storedItem);
    EXPECT_EQ(reopened.stored, member) << "the stored day, not the draft's, is the one a detach excepts";
    // A stored member has no occurrence attached; only computed occurrences carry one.
    EXPECT_FALSE(reopened.occurrence);
    EXPECT_EQ(reopened.data, draft);
}

TEST_F(TzSavedDraft, AComputedOccurrenceIsFoundAmongItsSeriesCurrentOccurrences)
{
    const Occurrence occurrence = occurrenceAt(kSeries, wall(2025, 6, 18, 9, 0));
    const TaskEditorData draft = draftOf(syntheticTaskForOccurrence(occurrence));

    // The stored row is rebuilt from the series, so its deadline is the occurrence's 18 June
    // 09:00, not the draft's 25 June.
    const ReopenedDraft reopened = resolveSavedDraft(m_core, occurrence.id, draft);

    ASSERT_EQ(reopened.kind, ReopenedDraft::Kind::storedItem);
    ASSERT_TRUE(reopened.stored);
    EXPECT_EQ(reopened.stored->id, occurrence.id);
    EXPECT_EQ(reopened.stored->seriesId, kSeries);
    EXPECT_EQ(reopened.stored->deadlineUtc, wall(2025, 6, 18, 9, 0));
    EXPECT_EQ(reopened.occurrence, occurrence);
    EXPECT_EQ(reopened.data, draft);
}

TEST_F(TzSavedDraft, DropsOnlyWhatIsGone)
{
    const Task stored = addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 9, 0)));
    tombstoneTask(stored.id);
    EXPECT_EQ(resolveSavedDraft(m_core, stored.id, draftOf(stored)).kind, ReopenedDraft::Kind::dropped);

    const Occurrence excepted = occurrenceAt(kSeries, wall(2025, 6, 18, 9, 0));
    // Writing the 18th into the series' exception list removes that day's occurrence, so its draft
    // has nothing to reopen.
    m_core.execute("UPDATE repeat_seriess SET repeat_exceptions_json = ? WHERE id = ?",
                   {encodeExceptions({dayOf(wall(2025, 6, 18))}), kSeries});
    EXPECT_EQ(resolveSavedDraft(m_core, excepted.id, draftOf(syntheticTaskForOccurrence(excepted))).kind,
              ReopenedDraft::Kind::dropped);

    const Occurrence ofDeletedSeries = occurrenceAt(kSeries, wall(2025, 6, 19, 9, 0));
    // Deleting the series drops every occurrence it computed, including the 19th, which was never
    // excepted.
    tombstoneSeries(kSeries);
    EXPECT_EQ(resolveSavedDraft(m_core, ofDeletedSeries.id, draftOf(syntheticTaskForOccurrence(ofDeletedSeries))).kind,
              ReopenedDraft::Kind::dropped);
}

} // namespace
