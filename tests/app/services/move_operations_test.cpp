/*
 * Tests MoveOperations over the edit store: a single move with its list picker, the confirmation
 * when the item's kind changes, refusals for series items, and moving a selection. Answers are
 * queued by button label. Each test checks the outcome, the questions asked, the snack bars, the
 * alarm clears and, where nothing should change, a store snapshot taken before the call.
 */
#include "app/services/edit_operations_fixture.h"

#include "services/editing/move_operations.h"

namespace {

// Lists: "Chores" (todo), "Work" (todo2), "Notes" (memo), "Someday" (bucket).
class MoveOperationsTest : public EditOperationsFixture {
public:
    MoveOutcome move(const Task& row) { return runTask(m_moves.moveTask(row)); }
    MultiMoveOutcome moveSelected(const QString& currentListId, const QStringList& ids)
    {
        // The before-move hook records the set of ids about to be moved; the second callback
        // counts how often the selection is cleared.
        MoveOperations::BeforeMove before = [this](QSet<QString> movingIds) -> QCoro::Task<void> {
            m_beforeMove.push_back(movingIds);
            co_return;
        };
        return runTask(m_moves.moveMultipleTasks(currentListId, ids, before, [this] { ++m_selectionsCleared; }));
    }
    Task seriesMember(const QString& id)
    {
        // A stored row with seriesId S, unlike the generated occurrence used in the refusal test;
        // no series S is added for it.
        Task member = task(id, wall(2025, 6, 18, 9, 0));
        member.seriesId = QStringLiteral("S");
        return addTask(member);
    }

    QStringList m_order;
    // Declared after m_order, m_operations and m_fades, so all of them exist when it is built; the
    // order lambda reads m_order at each call, so a test can set it afterwards.
    MoveOperations m_moves{m_database, m_operations, m_fades, [this] { return m_order; }};
    std::vector<QSet<QString>> m_beforeMove;
    int m_selectionsCleared = 0;
};

TEST_F(MoveOperationsTest, ASeriesItemIsRefused)
{
    addSeries(QStringLiteral("S"), dailyRuleText(wall(2025, 6, 6, 9, 0)), seriesTemplate());
    // The row is generated from the series occurrence, not read from the store.
    const Task row = syntheticTaskForOccurrence(occurrenceAt(QStringLiteral("S"), wall(2025, 6, 18, 9, 0)));
    const auto before = snapshot();

    EXPECT_EQ(move(row), MoveOutcome::refused);

    ASSERT_EQ(m_prompter.asked().size(), 1u);
    EXPECT_EQ(m_prompter.asked()[0].title, QStringLiteral("Cannot move"));
    EXPECT_EQ(m_prompter.asked()[0].text,
              QStringLiteral("This appointment is part of a repeat series and cannot be moved."));
    EXPECT_EQ(buttonLabels(m_prompter.asked()[0]), std::vector<QString>{QStringLiteral("OK")});
    // The refusal is a single OK notice and the store is untouched.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveOperationsTest, ThePickerOffersTheOtherListsInTheUsersOrder)
{
    // Ids of the other three lists in the wanted order; the buttons follow it by list name, with
    // Cancel last.
    m_order = {QStringLiteral("memo"), QStringLiteral("bucket"), QStringLiteral("todo2")};
    const Task row = addTask(task(QStringLiteral("T")));
    const auto before = snapshot();
    m_prompter.queue(QStringLiteral("Cancel"));

    EXPECT_EQ(move(row), MoveOutcome::notMoved);

    ASSERT_EQ(m_prompter.asked().size(), 1u);
    EXPECT_EQ(m_prompter.asked()[0].title, QStringLiteral("Move to list"));
    EXPECT_EQ(buttonLabels(m_prompter.asked()[0]),
              (std::vector<QString>{QStringLiteral("Notes"), QStringLiteral("Someday"), QStringLiteral("Work"),
                                    QStringLiteral("Cancel")}));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveOperationsTest, AMemoMovesToAToDoListOnceTheLossIsConfirmed)
{
    // A memo in the memo list going into Chores, a to-do list: the kind changes, so a confirmation
    // follows the pick.
    const Task memo = addTask(task(QStringLiteral("M"), std::nullopt, QStringLiteral("memo"), QStringLiteral("memo")));
    m_prompter.queue(QStringLiteral("Chores"));
    m_prompter.queue(QStringLiteral("Confirm"));

    EXPECT_EQ(move(memo), MoveOutcome::moved);

    EXPECT_EQ(titlesAsked(),
              (std::vector<QString>{QStringLiteral("Move to list"), QStringLiteral("Some details will be lost")}));
    EXPECT_EQ(m_prompter.asked()[1].text,
              QStringLiteral("You can move this memo to a todo list, but some detail which is not supported by a todo "
                             "list will be lost. Is this OK?"));
    EXPECT_EQ(buttonLabels(m_prompter.asked()[1]),
              (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Confirm")}));
    const Task moved = *anyTask(memo.id);
    // After the move the row is a plain task in Chores with importance 0.
    EXPECT_EQ(moved.listId, QStringLiteral("todo"));
    EXPECT_EQ(moved.type, QStringLiteral("task"));
    EXPECT_EQ(moved.importance, 0);
}

TEST_F(MoveOperationsTest, ACancelledConfirmationMovesNothing)
{
    const Task row = addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 9, 0)));
    const auto before = snapshot();
    m_prompter.queue(QStringLiteral("Someday"));
    // Someday is a bucket list, so the move asks for confirmation; dismissing it moves nothing and
    // clears no alarms.
    m_prompter.queueDismissal();

    EXPECT_EQ(move(row), MoveOutcome::notMoved);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(m_alarmsCleared, 0);
}

TEST_F(MoveOperationsTest, AnAppointmentMovesToAnotherToDoListWithoutAConfirmation)
{
    const Task row = addTask(task(QStringLiteral("A"), wall(2025, 6, 20, 9, 0), QStringLiteral("appointment")));
    m_prompter.queue(QStringLiteral("Work"));

    EXPECT_EQ(move(row), MoveOutcome::moved);

    EXPECT_EQ(titlesAsked(), std::vector<QString>{QStringLiteral("Move to list")});
    EXPECT_EQ(anyTask(row.id)->listId, QStringLiteral("todo2"));
    EXPECT_EQ(anyTask(row.id)->alertOffsets, row.alertOffsets);
    EXPECT_EQ(m_alarmsCleared, 0) << "a to-do list keeps the alarms";
}

TEST_F(MoveOperationsTest, AListDeletedWhileChoosingTakesNothing)
{
    const Task row = addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 9, 0)));
    // The callback runs as the picker answers, deleting Work between the choice and the write.
    m_prompter.queue(QStringLiteral("Work"), [this] { deleteTaskList(m_core, QStringLiteral("todo2")); });
    const auto before = snapshot();

    EXPECT_EQ(move(row), MoveOutcome::listGone);

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(m_snacks,
              (std::vector<ShownSnack>{{QStringLiteral("\"Work\" was deleted meanwhile: nothing was moved."), true}}));
    // The outcome is listGone, the snack is an error, the card's fade is undone and the editor
    // stays open.
    EXPECT_DOUBLE_EQ(m_fades.opacity(row.id), 1.0) << "the card is shown again";
    EXPECT_FALSE(moveClosesEditor(MoveOutcome::listGone));
}

TEST_F(MoveOperationsTest, WithOnlyOneListThereIsNothingToPick)
{
    // Tombstoning the other three lists leaves Chores alone, so no picker is shown and a snack
    // explains why.
    for (const char* id : {"todo2", "memo", "bucket"})
        tombstoneList(QString::fromLatin1(id));
    const Task row = addTask(task(QStringLiteral("T")));

    EXPECT_EQ(move(row), MoveOutcome::notMoved);

    EXPECT_TRUE(m_prompter.asked().empty());
    ASSERT_EQ(m_snacks.size(), 1u);
    EXPECT_EQ(m_snacks[0].text, QStringLiteral("No other lists to move to."));
}

TEST_F(MoveOperationsTest, ASelectionMovesItsPlainItemsAndCountsTheSeriesItems)
{
    seriesMember(QStringLiteral("s1"));
    seriesMember(QStringLiteral("s2"));
    addTask(task(QStringLiteral("plain")));
    m_prompter.queue(QStringLiteral("Work"));

    // Of four ids, plain moves, s1 and s2 are counted as series items, and gone, which is not
    // stored, falls into neither count.
    const MultiMoveOutcome outcome =
        moveSelected(QStringLiteral("todo"),
                     {QStringLiteral("s1"), QStringLiteral("plain"), QStringLiteral("s2"), QStringLiteral("gone")});

    EXPECT_EQ(outcome.moved, 1);
    EXPECT_EQ(outcome.seriesItems, 2);
    // The hook sees only the item that moves, and the selection is cleared once.
    EXPECT_EQ(m_beforeMove, std::vector<QSet<QString>>{QSet<QString>{QStringLiteral("plain")}});
    EXPECT_EQ(m_selectionsCleared, 1);
    EXPECT_EQ(anyTask(QStringLiteral("plain"))->listId, QStringLiteral("todo2"));
    EXPECT_EQ(anyTask(QStringLiteral("s1"))->listId, QStringLiteral("todo"));
    // The series items are reported in a plain snack, not an error.
    EXPECT_EQ(m_snacks, (std::vector<ShownSnack>{{QStringLiteral("2 repeating items were not moved."), false}}));
}

TEST_F(MoveOperationsTest, ASelectionDeletedMeanwhileIsReportedGoneNotAsSeriesItems)
{
    const MultiMoveOutcome outcome =
        moveSelected(QStringLiteral("todo"), {QStringLiteral("gone1"), QStringLiteral("gone2")});

    EXPECT_EQ(outcome.moved, 0);
    // When no id is found, neither the picker nor the series notice is shown; an error snack
    // appears and the selection is still cleared.
    EXPECT_TRUE(titlesAsked().empty()) << "no picker and no series notice";
    EXPECT_EQ(m_snacks, (std::vector<ShownSnack>{{QStringLiteral("The selected items no longer exist."), true}}));
    EXPECT_EQ(m_selectionsCleared, 1);
}

TEST_F(MoveOperationsTest, ASelectionOfSeriesItemsOnlyIsRefused)
{
    seriesMember(QStringLiteral("s1"));
    const auto before = snapshot();

    const MultiMoveOutcome outcome = moveSelected(QStringLiteral("todo"), {QStringLiteral("s1")});

    EXPECT_EQ(outcome.moved, 0);
    EXPECT_EQ(titlesAsked(), std::vector<QString>{QStringLiteral("Cannot move")});
    EXPECT_EQ(m_prompter.asked()[0].text,
              QStringLiteral("All selected items are part of repeat series and cannot be moved."));
    // A selection of series items only is refused before the hook runs and leaves the selection as
    // it was.
    EXPECT_TRUE(m_beforeMove.empty());
    EXPECT_EQ(m_selectionsCleared, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveOperationsTest, ASelectionMovedIntoAnotherKindOfListIsConfirmedOnce)
{
    for (const char* id : {"a", "b", "c"})
        addTask(task(QString::fromLatin1(id), wall(2025, 6, 20, 9, 0)));
    m_prompter.queue(QStringLiteral("Notes"));
    m_prompter.queue(QStringLiteral("Confirm"));

    const MultiMoveOutcome outcome =
        moveSelected(QStringLiteral("todo"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});

    EXPECT_EQ(outcome.moved, 3);
    ASSERT_EQ(m_prompter.asked().size(), 2u);
    // One confirmation covers the whole selection and names its count.
    EXPECT_EQ(m_prompter.asked()[1].text,
              QStringLiteral("You can move these 3 items to a memo list, but some detail which is not supported by a "
                             "memo list will be lost. Is this OK?"));
    // Each of the three items has its alarms cleared on entering a memo list, and no snack is
    // shown.
    EXPECT_EQ(m_alarmsCleared, 3) << "memos hold no alarms";
    EXPECT_TRUE(m_snacks.empty());
}

} // namespace
