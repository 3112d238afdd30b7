#include "presentation/list_order.h"

#include "support/run_task.h"
#include "support/store_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TaskList list(const char* id)
{
    TaskList row;
    row.id = QString::fromLatin1(id);
    row.title = QStringLiteral("List ") + row.id;
    row.type = QStringLiteral("todo");
    return row;
}

QStringList idsOf(const std::vector<TaskList>& lists)
{
    QStringList ids;
    for (const TaskList& row : lists)
        ids << row.id;
    return ids;
}

struct OrderCase {
    const char* name;
    std::vector<TaskList> lists;
    QStringList order;
    QStringList expected;
};

class InListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(InListOrder, PutsSavedIdsFirstThenTheRestAsGiven)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(idsOf(inListOrder(c.lists, c.order)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InListOrder,
    ::testing::Values(
        OrderCase{"SavedOrderThenNewList", {list("A"), list("B"), list("C")}, {"B", "A"}, {"B", "A", "C"}},
        OrderCase{"NoSavedOrderKeepsTheStoreOrder", {list("C"), list("A"), list("B")}, {}, {"C", "A", "B"}},
        OrderCase{"UnknownIdsAreIgnored", {list("A"), list("B")}, {"X", "B", "Y"}, {"B", "A"}},
        OrderCase{
            "AnIdGivenTwiceTakesItsLaterPosition", {list("A"), list("B"), list("C")}, {"A", "C", "A"}, {"C", "A", "B"}},
        OrderCase{"UnorderedListsKeepTheirRelativeOrder",
                  {list("D"), list("A"), list("C"), list("B")},
                  {"C"},
                  {"C", "D", "A", "B"}},
        OrderCase{"NoLists", {}, {"A"}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// --- managing lists ---------------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    QString text;
    bool canAdd;
    bool canRename; // the current title is "Groceries"
};

class ListTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ListTitles, AddNeedsATitleRenameNeedsANewOne)
{
    const TitleCase& c = GetParam();
    EXPECT_EQ(canAddList(c.text), c.canAdd);
    EXPECT_EQ(canRenameList(c.text, QStringLiteral("Groceries")), c.canRename);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListTitles,
                         ::testing::Values(TitleCase{"Empty", "", false, false},
                                           TitleCase{"SpacesOnly", "   \t", false, false},
                                           TitleCase{"Unchanged", "Groceries", true, false},
                                           TitleCase{"UnchangedWithSpacesAround", "  Groceries ", true, false},
                                           TitleCase{"OtherCase", "groceries", true, true},
                                           TitleCase{"New", " Shopping ", true, true}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST(MovedListIds, MovesOneIdToItsFinalIndex)
{
    const std::vector<TaskList> lists{list("A"), list("B"), list("C")};
    EXPECT_EQ(movedListIds(lists, 0, 2), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(movedListIds(lists, 2, 0), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(movedListIds(lists, 1, 1), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(movedListIds(lists, 5, 0), (QStringList{"A", "B", "C"})) << "an index outside the lists changes nothing";
}

TEST(ListLabel, TitleThenActiveSlashDone)
{
    EXPECT_EQ(listLabel(QStringLiteral("Chores"), ListCounts{3, 2}), QStringLiteral("Chores (3/2)"));
    EXPECT_EQ(listLabel(QStringLiteral("<b>x</b>"), ListCounts{}), QStringLiteral("<b>x</b> (0/0)"));
}

TEST(ListLabel, ATitleWithPlaceholdersStaysAsTyped)
{
    for (const QString title : {QStringLiteral("Budget %2 cut"), QStringLiteral("%1"), QStringLiteral("%3 %2 %1"),
                                QStringLiteral("100% %L1 %99")})
        EXPECT_EQ(listLabel(title, ListCounts{3, 2}), title + QStringLiteral(" (3/2)")) << title.toStdString();
}

class ListManagement : public StoreFixture {
protected:
    TaskList storedList(const QString& id) { return core().selectFirst<TaskList>("id = ?", {id}).value(); }
};

TEST_F(ListManagement, AddingStoresTheTrimmedTitleAndTypeUnsent)
{
    const QString id = runTask(addTaskList(db(), QStringLiteral("  Books to read "), QStringLiteral("bucket")));
    const TaskList stored = storedList(id);
    EXPECT_EQ(stored.title, QStringLiteral("Books to read"));
    EXPECT_EQ(stored.type, QStringLiteral("bucket"));
    EXPECT_TRUE(stored.dirty);
    EXPECT_FALSE(stored.deleted);
    EXPECT_THROW(runTask(addTaskList(db(), QStringLiteral("   "), QStringLiteral("todo"))), std::invalid_argument);
}

TEST_F(ListManagement, RenamingWritesOnlyTheTitleAndTheStamp)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Old"), QStringLiteral("todo"))));
    const TaskList before = storedList(id);
    // A sync changed the type since the dialog read the row; the rename must not undo that.
    core().execute("UPDATE task_lists SET type = 'memo', dirty = 0 WHERE id = ?", {id});
    setNow(utc("2025-06-01T10:00:00"));

    const std::optional<TaskList> renamed = runTask(renameTaskList(db(), before, QStringLiteral(" New ")));

    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->title, QStringLiteral("New"));
    const TaskList stored = storedList(id);
    EXPECT_EQ(stored.title, QStringLiteral("New"));
    EXPECT_EQ(stored.type, QStringLiteral("memo"));
    EXPECT_TRUE(stored.dirty);
    EXPECT_EQ(stored.modifiedAtUtc, utc("2025-06-01T10:00:00"));
}

TEST_F(ListManagement, RenamingToTheSameOrABlankTitleWritesNothing)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Same"))));
    const TaskList before = storedList(id);
    QSignalSpy updates(&db(), &AppDatabase::tableUpdates);
    EXPECT_FALSE(runTask(renameTaskList(db(), before, QStringLiteral(" Same  "))));
    EXPECT_FALSE(runTask(renameTaskList(db(), before, QStringLiteral("  "))));
    EXPECT_EQ(updates.size(), 0);
    EXPECT_EQ(storedList(id), before);
}

TEST_F(ListManagement, RenamingAListDeletedMeanwhileFailsAndKeepsItDeleted)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Gone soon"))));
    const TaskList before = storedList(id);
    runTask(db().deleteTaskList(id));
    try {
        runTask(renameTaskList(db(), before, QStringLiteral("Back?")));
        FAIL() << "no error";
    } catch (const ListGoneError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Could not rename \"Gone soon\": the list no longer exists (it was deleted, perhaps "
                                 "on another device)."));
    }
    const TaskList stored = storedList(id);
    EXPECT_TRUE(stored.deleted);
    EXPECT_EQ(stored.title, QStringLiteral("Gone soon"));
}

TEST_F(ListManagement, DeletingTheSelectedListPicksTheFirstRemainingInStoreOrder)
{
    const std::vector<TaskList> inStore = runTask(db().getAllTaskLists()); // the three first lists
    ASSERT_EQ(inStore.size(), 3u);

    const ListDeletion selected = runTask(deleteTaskListAndPickNext(db(), inStore[0].id, true));
    EXPECT_TRUE(selected.selectionChanges);
    ASSERT_TRUE(selected.nextSelection);
    EXPECT_EQ(selected.nextSelection->id, inStore[1].id);

    const ListDeletion notSelected = runTask(deleteTaskListAndPickNext(db(), inStore[2].id, false));
    EXPECT_FALSE(notSelected.selectionChanges);
    EXPECT_FALSE(notSelected.nextSelection);
    EXPECT_FALSE(runTask(db().getTaskListById(inStore[2].id)));
}

TEST_F(ListManagement, DeletingTheOnlyListLeavesNoSelection)
{
    for (const TaskList& existing : runTask(db().getAllTaskLists()))
        runTask(db().deleteTaskList(existing.id));
    const QString only = runTask(db().insertTaskList(newList(QStringLiteral("Only"))));
    const ListDeletion deletion = runTask(deleteTaskListAndPickNext(db(), only, true));
    EXPECT_TRUE(deletion.selectionChanges);
    EXPECT_FALSE(deletion.nextSelection);
}

TEST_F(ListManagement, CountsFollowEveryWriteToTheItems)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Chores"))));
    for (int i = 0; i < 3; ++i)
        runTask(db().insertTask(newTask(id)));
    for (int i = 0; i < 2; ++i) {
        TasksCompanion done = newTask(id);
        done.dateTimeCompleted = Clock::nowUtc().addSecs(-3600);
        runTask(db().insertTask(done));
    }
    const QString other = runTask(db().insertTaskList(newList(QStringLiteral("Empty"))));

    auto watch = watchListCounts(db(), {id, other});
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->hasRows(); }, 5000));
    EXPECT_EQ(watch->rows().value(id), (ListCounts{3, 2}));
    EXPECT_EQ(watch->rows().value(other), (ListCounts{0, 0}));

    runTask(db().insertTask(newTask(other)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->rows().value(other) == ListCounts{1, 0}; }, 5000));
    EXPECT_EQ(watch->rows().value(id), (ListCounts{3, 2}));
}

} // namespace
