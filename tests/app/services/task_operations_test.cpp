/*
 * Drives TaskOperations against a database fixture with a scripted prompter, a list of snack
 * messages and an EntryFades shared with the test. Each operation is created first and then either
 * run to its end with runTask or handed to launch. The tests check that the answer to the scope
 * question decides what is written, that a cancel or a dismissal leaves both the store and the
 * fades untouched, that a write happens once its entry has faded, that rows deleted meanwhile are
 * reported rather than brought back, that a failed write restores the entry's opacity and reports
 * an error, and that a launched operation outlives the view that started it.
 */
#include "app/services/operations_fixture.h"

#include "services/animation/entry_fades.h"
#include "services/editing/task_operations.h"
#include "services/work/store_write_gate.h"

#include <gmock/gmock.h>

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

class TaskOperationsTest : public OperationsFixture {
public:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        // m_fades is declared before m_ops, so it is built before, and destroyed after, the
        // operations that were given it.
        m_ops = std::make_unique<TaskOperations>(db(), m_fades);
        // The series starts on 8 March at 9:00, so the occurrence on the 13th is its sixth,
        // generated rather than stored.
        m_daily = addDailySeries(QStringLiteral("daily"), localAt(2025, 3, 8, 9, 0));
    }

    bool faded(const QString& entryId) const { return m_fades.isFading(entryId); }

    EntryFades m_fades;
    std::unique_ptr<TaskOperations> m_ops;
    QString m_daily;
    const QDateTime m_13th = localAt(2025, 3, 13, 9, 0);
};

TEST_F(TaskOperationsTest, TheScopeQuestionsSpeakOfTheItemsType)
{
    // One dismissal for each of the two questions, in the order the operations ask them.
    m_prompter.queueDismissal();
    m_prompter.queueDismissal();
    EXPECT_EQ(runTask(m_ops->completeOccurrence(generated(m_daily, m_13th))), OperationResult::cancelled);
    // The last argument marks the items as tasks, so the delete question says "task" where the
    // question for "daily" says "appointment".
    addDailySeries(QStringLiteral("chores"), localAt(2025, 3, 8, 18, 0), std::nullopt, QStringLiteral("task"));
    // Taken after the second series is added, so the comparison below covers only the cancelled
    // operations.
    const auto afterSetUp = snapshot();
    EXPECT_EQ(runTask(m_ops->deleteOccurrence(generated("chores", localAt(2025, 3, 13, 18, 0)))),
              OperationResult::cancelled);

    ASSERT_EQ(m_prompter.asked().size(), 2u);
    const PromptRequest& complete = m_prompter.asked()[0];
    EXPECT_EQ(complete.title, "Complete repeat appointment");
    EXPECT_EQ(complete.text, "This appointment is one of a repeat sequence. Complete just this one, or complete all "
                             "- this one and any earlier ones not yet done - and stop the repeats?");
    EXPECT_EQ(buttonLabels(complete), (std::vector<QString>{"Cancel", "Just this one", "Complete all"}));
    const PromptRequest& remove = m_prompter.asked()[1];
    EXPECT_EQ(remove.title, "Delete task(s)?");
    EXPECT_EQ(remove.text,
              "This task is one of a repeat sequence; do you want to remove just this one, or all the repeats?");
    EXPECT_EQ(buttonLabels(remove), (std::vector<QString>{"Cancel", "Delete just this one", "Delete all repeats"}));

    // A dismissal is a Cancel: no fade, no write.
    EXPECT_EQ(snapshot(), afterSetUp);
    EXPECT_FALSE(faded(occurrenceId(m_daily, m_13th)));
    EXPECT_TRUE(m_snacks.empty());
}

// Each answer to the scope question of the generated occurrence of "daily" on 13 March.
struct ScopeAnswerCase {
    const char* name;
    bool deletes;
    std::optional<int> answer; // none: the question is dismissed
    OperationResult result;
    // Runs only for results other than cancelled; the cancel cases leave it empty.
    std::function<void(TaskOperationsTest&)> check;
};

// gtest prints a parameter through this, so failures show the case name instead of raw bytes.
void PrintTo(const ScopeAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScopeAnswers : public TaskOperationsTest, public ::testing::WithParamInterface<ScopeAnswerCase> {};

TEST_P(ScopeAnswers, DecideWhatIsWritten)
{
    const ScopeAnswerCase& c = GetParam();
    if (c.answer)
        m_prompter.queue(*c.answer);
    else
        m_prompter.queueDismissal();
    const Occurrence entry = generated(m_daily, m_13th);
    const auto before = snapshot();
    const OperationResult result =
        runTask(c.deletes ? m_ops->deleteOccurrence(entry) : m_ops->completeOccurrence(entry));
    EXPECT_EQ(result, c.result);
    if (c.result == OperationResult::cancelled) {
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(faded(entry.id));
        return;
    }
    // The fade is still in place after a done result, since the entry is gone from the list.
    EXPECT_TRUE(faded(entry.id)); // the write came after the fade
    c.check(*this);
}

const ScopeAnswerCase kScopeAnswers[] = {
    {"CompleteCancel", false, int(TaskCompleteAction::cancel), OperationResult::cancelled, {}},
    {"CompleteDismissed", false, std::nullopt, OperationResult::cancelled, {}},
    {"CompleteJustThisOne", false, int(TaskCompleteAction::detachFromSeries), OperationResult::done,
     [](TaskOperationsTest& s) {
         // Just this one: the occurrence becomes a stored row, completed at the fixture time, cut
         // from the series, and its day becomes an exception so the series no longer generates it;
         // the series itself stays.
         const std::optional<Task> row = s.anyTask(occurrenceId(s.m_daily, s.m_13th));
         ASSERT_TRUE(row);
         EXPECT_EQ(row->dateTimeCompleted, s.m_now);
         EXPECT_FALSE(row->seriesId);
         EXPECT_EQ(s.exceptionDays(s.m_daily), std::set<qint64>{s.dayOf(s.m_13th)});
         EXPECT_FALSE(s.anySeries(s.m_daily)->deleted);
     }},
    {"CompleteAll", false, int(TaskCompleteAction::completeALl), OperationResult::done,
     [](TaskOperationsTest& s) {
         // Complete all: every occurrence from the series start on the 8th through the opened 13th
         // is stored as completed, the 14th is never stored, and the series is deleted.
         for (int day = 8; day <= 13; ++day) {
             const std::optional<Task> row = s.anyTask(occurrenceId(s.m_daily, localAt(2025, 3, day, 9, 0)));
             ASSERT_TRUE(row) << day;
             EXPECT_EQ(row->dateTimeCompleted, s.m_now);
         }
         EXPECT_FALSE(s.anyTask(occurrenceId(s.m_daily, localAt(2025, 3, 14, 9, 0))));
         EXPECT_TRUE(s.anySeries(s.m_daily)->deleted);
     }},
    {"DeleteCancel", true, int(DeleteTaskScopeAction::cancel), OperationResult::cancelled, {}},
    {"DeleteDismissed", true, std::nullopt, OperationResult::cancelled, {}},
    {"DeleteJustThisOne", true, int(DeleteTaskScopeAction::detachFromSeries), OperationResult::done,
     [](TaskOperationsTest& s) {
         // The day becomes an exception and no row is stored for it, so the occurrence simply
         // vanishes while the series goes on.
         EXPECT_EQ(s.exceptionDays(s.m_daily), std::set<qint64>{s.dayOf(s.m_13th)});
         EXPECT_FALSE(s.anyTask(occurrenceId(s.m_daily, s.m_13th)));
         EXPECT_FALSE(s.anySeries(s.m_daily)->deleted);
     }},
    {"DeleteAllRepeats", true, int(DeleteTaskScopeAction::entireSeries), OperationResult::done,
     [](TaskOperationsTest& s) {
         EXPECT_TRUE(s.anySeries(s.m_daily)->deleted);
         EXPECT_FALSE(s.anyTask(occurrenceId(s.m_daily, s.m_13th)));
     }},
};

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(Cases, ScopeAnswers, ::testing::ValuesIn(kScopeAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskOperationsTest, FromTheEditorTheScopeComesFromTheOpenedItemAndTheEditsAreStored)
{
    // The editor holds an unsaved move of the 13th to the 16th (and of the 14th to the 20th).
    const Occurrence opened = generated(m_daily, m_13th);
    // The editor state: title and deadline both changed from the opened occurrence.
    Task edited = syntheticTaskForOccurrence(opened);
    edited.title = QStringLiteral("Standup, short");
    edited.deadlineUtc = localAt(2025, 3, 16, 9, 0);
    m_prompter.queue(int(TaskCompleteAction::detachFromSeries));
    // Given as the substitute row the editor was opened with.
    auto justThisOne = m_ops->completeFromEditor(syntheticTaskForOccurrence(opened), edited);

    // A separate series at 10:00, so its occurrence ids differ from those of "daily".
    addDailySeries(QStringLiteral("other"), localAt(2025, 3, 8, 10, 0));
    const Occurrence other = generated("other", localAt(2025, 3, 14, 10, 0));
    Task otherEdited = syntheticTaskForOccurrence(other);
    otherEdited.deadlineUtc = localAt(2025, 3, 20, 10, 0);
    m_prompter.queue(int(TaskCompleteAction::completeALl));
    auto completeAll = m_ops->completeFromEditor(other, otherEdited);

    EXPECT_EQ(runTask(std::move(justThisOne)), OperationResult::done);
    EXPECT_EQ(runTask(std::move(completeAll)), OperationResult::done);

    const std::optional<Task> row = anyTask(occurrenceId(m_daily, m_13th));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "Standup, short");
    // The edited title is stored but the deadline is not: the row stays at the slot that was
    // opened.
    EXPECT_EQ(row->deadlineUtc, m_13th);
    EXPECT_EQ(exceptionDays(m_daily), std::set<qint64>{dayOf(m_13th)});
    // "Complete all" stopped at the opened 14th, not at the edited 20th.
    EXPECT_TRUE(anyTask(occurrenceId("other", localAt(2025, 3, 14, 10, 0))));
    EXPECT_FALSE(anyTask(occurrenceId("other", localAt(2025, 3, 15, 10, 0))));
    EXPECT_TRUE(anySeries("other")->deleted);
}

TEST_F(TaskOperationsTest, AStandAloneItemGetsOnlyTheCompletionFromACardAndTheEditsFromTheEditor)
{
    const Task fromCard = addTask(QStringLiteral("Card item"));
    const Task fromEditor = addTask(QStringLiteral("Editor item"));
    // A sync renames the card's item after the card was drawn.
    Task renamed = fromCard;
    renamed.title = QStringLiteral("Renamed elsewhere");
    // The stored row now differs from the copy the card holds.
    updateTask(core(), renamed);
    Task edited = fromEditor;
    edited.title = QStringLiteral("Edited");
    edited.note = QStringLiteral("unsaved note");

    auto card = m_ops->taskComplete(fromCard);
    auto editor = m_ops->completeFromEditor(fromEditor, edited);
    EXPECT_EQ(runTask(std::move(card)), OperationResult::done);
    // Both operations are created before either runs, as with cards drawn earlier.
    EXPECT_EQ(runTask(std::move(editor)), OperationResult::done);

    // Completing from a card writes only the completion, so the rename done meanwhile survives.
    EXPECT_EQ(anyTask(fromCard.id)->title, "Renamed elsewhere");
    EXPECT_EQ(anyTask(fromCard.id)->dateTimeCompleted, m_now);
    // Completing from the editor writes the unsaved edits along with the completion.
    EXPECT_EQ(anyTask(fromEditor.id)->title, "Edited");
    EXPECT_EQ(anyTask(fromEditor.id)->note, "unsaved note");
    EXPECT_EQ(anyTask(fromEditor.id)->dateTimeCompleted, m_now);
    // Stand-alone items raise no scope question.
    EXPECT_TRUE(m_prompter.asked().empty());
}

TEST_F(TaskOperationsTest, AnItemDeletedMeanwhileIsNotBroughtBackAndTheUserIsTold)
{
    const Task task = addTask(QStringLiteral("Buy milk"));
    auto complete = m_ops->taskComplete(task);
    m_prompter.queue(int(DeleteTaskScopeAction::entireSeries));
    auto deleteAll = m_ops->deleteOccurrence(generated(m_daily, m_13th));
    // A sync deletes both while their cards fade.
    deleteTask(core(), task.id);
    // The sync is simulated by marking the series deleted straight in the table.
    core().execute("UPDATE repeat_seriess SET deleted = 1 WHERE id = ?", {m_daily});
    const auto afterSync = snapshot();

    EXPECT_EQ(runTask(std::move(complete)), OperationResult::gone);
    EXPECT_EQ(runTask(std::move(deleteAll)), OperationResult::gone);
    EXPECT_EQ(snapshot(), afterSync);
    // The two fades end on the same frame, in no particular order.
    EXPECT_THAT(m_snacks,
                ::testing::UnorderedElementsAre(SnackMessage{"This item no longer exists.", true, 2000},
                                                SnackMessage{"This repeat series no longer exists.", true, 2000}));
    // Nothing was removed, so nothing stays faded.
    EXPECT_EQ(m_fades.opacity(task.id), 1.0);
}

// A card launches the operation and is gone at once (the list switched); the write still happens.
class SwipingCard : public QWidget {
public:
    SwipingCard(TaskOperations& ops, Occurrence entry)
        : m_ops(ops)
        , m_entry(std::move(entry))
    {
    }
    // The operation is handed to launch and the card keeps no handle to it.
    void swipeDelete() { m_ops.launch(m_ops.deleteOccurrence(m_entry)); }

private:
    TaskOperations& m_ops;
    Occurrence m_entry;
};

TEST_F(TaskOperationsTest, AConfirmedWriteHappensAfterTheViewThatStartedItIsGone)
{
    const Occurrence entry = generated(m_daily, m_13th);
    m_prompter.queue(int(DeleteTaskScopeAction::detachFromSeries));
    // QPointer lets the card be deleted below, before the event loop runs, without a dangling
    // pointer.
    QPointer<SwipingCard> card = new SwipingCard(*m_ops, entry);
    card->swipeDelete();
    EXPECT_TRUE(m_ops->isRunning(entry.id));
    // A second swipe on the same entry while the first runs does nothing.
    card->swipeDelete();
    delete card;

    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_ops->isRunning(entry.id); }, 5000));
    EXPECT_EQ(exceptionDays(m_daily), std::set<qint64>{dayOf(m_13th)});
    // A single question shows the second swipe was ignored rather than queued.
    EXPECT_EQ(m_prompter.asked().size(), 1u);
    EXPECT_TRUE(m_snacks.empty());
}

TEST_F(TaskOperationsTest, AFailedWriteShowsTheEntryAgainAndIsReported)
{
    const Occurrence entry = generated(m_daily, m_13th);
    // Replacing the series template with a JSON array makes the complete-all write fail.
    core().execute("UPDATE repeat_seriess SET template_json = '[1]' WHERE id = ?", {m_daily});
    const auto before = snapshot();
    m_prompter.queue(int(TaskCompleteAction::completeALl));
    m_ops->launch(m_ops->completeOccurrence(entry));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_snacks.empty(); }, 5000));
    EXPECT_TRUE(m_snacks.front().isError);
    EXPECT_FALSE(m_snacks.front().text.isEmpty());
    // The fade is undone, so the entry shows again at full opacity.
    EXPECT_EQ(m_fades.opacity(entry.id), 1.0);
    EXPECT_EQ(snapshot(), before);
    // The entry is free again for a new operation.
    EXPECT_FALSE(m_ops->isRunning(entry.id));
}

TEST_F(TaskOperationsTest, DeletingAStoredMemberStartsCullingAfterItsWrite)
{
    // A two-occurrence series starting on the 11th, whose first occurrence is stored below as its
    // own row.
    const QString pair = addDailySeries(QStringLiteral("pair"), localAt(2025, 3, 11, 9, 0), 2);
    const Task member = addTask(QStringLiteral("Member"), localAt(2025, 3, 11, 9, 0), pair);
    m_prompter.queue(int(DeleteTaskScopeAction::detachFromSeries));
    EXPECT_EQ(runTask(m_ops->deleteOccurrence(Occurrence::fromTask(member))), OperationResult::done);
    EXPECT_TRUE(anyTask(member.id)->deleted);
    // One occurrence is left: culling turns it into a plain task once the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anySeries(pair)->deleted; }, 5000));
    const std::optional<Task> last = anyTask(occurrenceId(pair, localAt(2025, 3, 12, 9, 0)));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->deleted);
    EXPECT_FALSE(last->seriesId);
}

TEST_F(TaskOperationsTest, ReAliveClearsTheCompletionWithoutAQuestion)
{
    Task done = addTask(QStringLiteral("Done"));
    done.dateTimeCompleted = m_now.addDays(-1);
    updateTask(core(), done);
    const Task gone = addTask(QStringLiteral("Gone"));
    deleteTask(core(), gone.id);

    // Given no task at all, it still reports done.
    EXPECT_EQ(runTask(m_ops->realiveTask(std::nullopt)), OperationResult::done);
    EXPECT_EQ(runTask(m_ops->realiveTask(done)), OperationResult::done);
    EXPECT_FALSE(anyTask(done.id)->dateTimeCompleted);
    EXPECT_EQ(runTask(m_ops->realiveTask(gone)), OperationResult::gone);
    // The deleted row stays deleted; the operation does not undelete it.
    EXPECT_TRUE(anyTask(gone.id)->deleted);
    EXPECT_TRUE(m_prompter.asked().empty());
    // Only the deleted task produced a message; the two others wrote nothing to report.
    EXPECT_EQ(m_snacks, (std::vector<SnackMessage>{{"This item no longer exists.", true, 2000}}));
}

TEST_F(TaskOperationsTest, FadeThenWriteRunsTheWriteOnceTheEntryHasFaded)
{
    double opacityAtWrite = -1;
    // Both operations are built with the same restore count, read before either runs.
    const int restores = StoreWriteGate::restoresDone();
    auto move = m_ops->fadeThenMove(
        QStringLiteral("entry-1"), [&] { opacityAtWrite = m_fades.opacity("entry-1"); }, restores);
    auto failing = m_ops->fadeThenDelete([] { throw StoreError(QStringLiteral("disk full")); },
                                         QStringLiteral("entry-2"), restores);
    // Creating the operation neither fades the entry nor writes.
    EXPECT_EQ(opacityAtWrite, -1);
    runTask(std::move(move));
    // The write ran only once the entry had faded to zero opacity.
    EXPECT_EQ(opacityAtWrite, 0.0);
    // A store error thrown by the write leaves runTask, and the entry is restored to full opacity.
    EXPECT_THROW(runTask(std::move(failing)), StoreError);
    EXPECT_EQ(m_fades.opacity("entry-2"), 1.0);
}

} // namespace
