/*
 * Tests moving items between lists. itemTypeForList gives the type an item takes in the target
 * list, and isCrossType says whether the move changes it and so needs confirming. Text helpers
 * word the confirmation and the count of repeating items left in place. The write tests, on an
 * EditStoreFixture, move stored tasks with moveTaskToList and moveTasksToList and read them back.
 * The type follows the target list and fields the new type lacks are cleared. A tombstoned target,
 * tombstoned items and series members are refused without writing.
 */
#include "support/edit_store_fixture.h"

#include "operations/move_task.h"

#include <functional>

namespace {

struct TypeCase {
    const char* itemType;
    const char* listType;
    const char* movedType;
    bool crossType;
};

class MoveTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MoveTypes, TypeAndConfirmationFollowTheTargetList)
{
    const TypeCase& c = GetParam();
    const ItemKind itemType = ItemKind::fromText(QString::fromLatin1(c.itemType));
    const ListKind listType = ListKind::fromText(QString::fromLatin1(c.listType));
    EXPECT_EQ(itemTypeForList(itemType, listType).text(), QString::fromLatin1(c.movedType));
    EXPECT_EQ(isCrossType(itemType, listType), c.crossType);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, MoveTypes,
    ::testing::Values(TypeCase{"task", "todo", "task", false}, TypeCase{"appointment", "todo", "appointment", false},
                      TypeCase{"memo", "todo", "task", true}, TypeCase{"bucket", "todo", "task", true},
                      TypeCase{"task", "memo", "memo", true}, TypeCase{"memo", "memo", "memo", false},
                      TypeCase{"appointment", "bucket", "bucket", true}, TypeCase{"bucket", "bucket", "bucket", false},
                      TypeCase{"memo", "bucket", "bucket", true}));

TEST(MoveTexts, ConfirmationAndNotMovedTexts)
{
    // An unknown type word falls back to "item", and the not-moved text picks singular or plural
    // from the count.
    EXPECT_EQ(
        crossTypeMoveText(QStringLiteral("this ") + moveItemWord(QStringLiteral("bucket")), QStringLiteral("todo")),
        QStringLiteral("You can move this bucket item to a todo list, but some detail which is not supported by "
                       "a todo list will be lost. Is this OK?"));
    EXPECT_EQ(moveItemWord(QStringLiteral("appointment")), QStringLiteral("appointment"));
    EXPECT_EQ(moveItemWord(QStringLiteral("odd")), QStringLiteral("item"));
    EXPECT_EQ(seriesItemsNotMovedText(1), QStringLiteral("1 repeating item was not moved."));
    EXPECT_EQ(seriesItemsNotMovedText(2), QStringLiteral("2 repeating items were not moved."));
}

class TzMoveWrites : public EditStoreFixture {
public:
    // Checks that the single move reports moved, then reads the row back by id.
    Task moveAndRead(const Task& stored, const QString& listId)
    {
        EXPECT_EQ(moveTaskToList(m_core, stored.id, listId), MoveWriteResult::moved);
        return *anyTask(stored.id);
    }
};

TEST_F(TzMoveWrites, AMemoMovedToAToDoListBecomesATaskWithoutImportance)
{
    const Task memo = addTask(task(QStringLiteral("M"), std::nullopt, QStringLiteral("memo"), QStringLiteral("memo")));

    const Task moved = moveAndRead(memo, QStringLiteral("todo"));

    EXPECT_EQ(moved.type, QStringLiteral("task"));
    EXPECT_EQ(moved.listId, QStringLiteral("todo"));
    EXPECT_EQ(moved.importance, 0);
    // The memo keeps its sort order and title. Type, list and importance change, and the row is
    // dirty and stamped with the clock's now.
    EXPECT_EQ(moved.sortOrder, memo.sortOrder);
    EXPECT_EQ(moved.title, memo.title);
    EXPECT_TRUE(moved.dirty);
    EXPECT_EQ(moved.modifiedAtUtc, Clock::nowUtc());
}

TEST_F(TzMoveWrites, AnAppointmentKeepsEverythingInAnotherToDoList)
{
    Task appointment = task(QStringLiteral("A"), wall(2025, 6, 20, 14, 0), QStringLiteral("appointment"));
    appointment.isAllDay = true;
    appointment = addTask(appointment);

    const Task moved = moveAndRead(appointment, QStringLiteral("todo2"));

    Task expected = appointment;
    expected.listId = QStringLiteral("todo2");
    expected.modifiedAtUtc = moved.modifiedAtUtc;
    expected.dirty = true;
    EXPECT_EQ(moved, expected);
}

TEST_F(TzMoveWrites, ATaskWithAlarmsMovedToABucketLosesItsSchedule)
{
    const Task stored = addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 14, 0)));

    // A bucket item carries no schedule, so deadline, time to complete and alerts are cleared.
    const Task moved = moveAndRead(stored, QStringLiteral("bucket"));

    EXPECT_EQ(moved.type, QStringLiteral("bucket"));
    EXPECT_FALSE(moved.deadlineUtc);
    EXPECT_EQ(moved.timeToComplete, 0);
    EXPECT_FALSE(moved.alertOffsets);
    EXPECT_EQ(moved.importance, 0);
    EXPECT_EQ(moved.sortOrder, stored.sortOrder);
}

TEST_F(TzMoveWrites, ABucketItemKeepsImportanceAndSortOrderInAnotherBucketList)
{
    // The fixture does not hold a second bucket list, so one is added to move into.
    addList(QStringLiteral("bucket2"), QStringLiteral("bucket"), QStringLiteral("Later"));
    Task item = task(QStringLiteral("B"), std::nullopt, QStringLiteral("bucket"), QStringLiteral("bucket"));
    item.importance = 3;
    item.sortOrder = 42;
    item = addTask(item);

    const Task moved = moveAndRead(item, QStringLiteral("bucket2"));

    EXPECT_EQ(moved.importance, 3);
    EXPECT_EQ(moved.sortOrder, 42);
}

TEST_F(TzMoveWrites, ItemsMovedIntoAMemoListTakeConsecutiveSortOrdersAtItsEnd)
{
    Task existing = task(QStringLiteral("old memo"), std::nullopt, QStringLiteral("memo"), QStringLiteral("memo"));
    existing.sortOrder = 7;
    addTask(existing);
    for (const char* id : {"a", "b", "c"})
        addTask(task(QString::fromLatin1(id), wall(2025, 6, 20, 9, 0)));

    // The ids are passed as c, a, b. The memo list's existing item has sortOrder 7, so they get 8,
    // 9 and 10 in the order given, each turned into an undated memo.
    const MoveWrites writes = moveTasksToList(m_core, {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")},
                                              QStringLiteral("memo"));

    EXPECT_EQ(writes.moved, 3);
    EXPECT_EQ(anyTask(QStringLiteral("c"))->sortOrder, 8);
    EXPECT_EQ(anyTask(QStringLiteral("a"))->sortOrder, 9);
    EXPECT_EQ(anyTask(QStringLiteral("b"))->sortOrder, 10);
    EXPECT_EQ(anyTask(QStringLiteral("a"))->type, QStringLiteral("memo"));
    EXPECT_FALSE(anyTask(QStringLiteral("a"))->deadlineUtc);
}

TEST_F(TzMoveWrites, ATargetListDeletedMeanwhileTakesNothing)
{
    const Task a = addTask(task(QStringLiteral("a")));
    const Task b = addTask(task(QStringLiteral("b")));
    tombstoneList(QStringLiteral("todo2"));
    // The snapshot of the whole store is taken after the target is tombstoned, so any write by the
    // moves would show up in the comparison.
    const auto before = snapshot();

    EXPECT_EQ(moveTaskToList(m_core, a.id, QStringLiteral("todo2")), MoveWriteResult::listGone);
    // The batch reports listGone with no item moved and leaves the store unchanged, so nothing is
    // half moved.
    const MoveWrites writes = moveTasksToList(m_core, {a.id, b.id}, QStringLiteral("todo2"));
    EXPECT_TRUE(writes.listGone);
    EXPECT_EQ(writes.moved, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TzMoveWrites, ItemsGoneOrInASeriesAreSkipped)
{
    const Task gone = addTask(task(QStringLiteral("gone")));
    tombstoneTask(gone.id);
    Task member = task(QStringLiteral("member"), wall(2025, 6, 20, 9, 0));
    member.seriesId = QStringLiteral("S");
    addTask(member);
    addTask(task(QStringLiteral("plain")));

    // A tombstoned item gives itemGone and a series member gives itemInSeries. The batch moves
    // only "plain" and counts the other two as skipped.
    EXPECT_EQ(moveTaskToList(m_core, gone.id, QStringLiteral("todo2")), MoveWriteResult::itemGone);
    EXPECT_EQ(moveTaskToList(m_core, QStringLiteral("member"), QStringLiteral("todo2")), MoveWriteResult::itemInSeries);
    const MoveWrites writes = moveTasksToList(
        m_core, {QStringLiteral("gone"), QStringLiteral("member"), QStringLiteral("plain")}, QStringLiteral("todo2"));
    EXPECT_EQ(writes.moved, 1);
    EXPECT_EQ(writes.skipped, 2);
    EXPECT_TRUE(anyTask(QStringLiteral("gone"))->deleted) << "a tombstone is not brought back";
    EXPECT_EQ(anyTask(QStringLiteral("member"))->listId, QStringLiteral("todo"));
    EXPECT_EQ(anyTask(QStringLiteral("plain"))->listId, QStringLiteral("todo2"));
}

} // namespace
