/*
 * Tests list titles and list writes. canAddList and canRenameList trim the text first. Adding
 * needs any non-blank title; renaming needs one that differs from the current title, with case
 * counting as a difference. The StoreFixture tests write through core() and read rows back with
 * storedList. Adding stores the trimmed title as dirty. Renaming changes only the title, dirty and
 * the stamp, and fails with ListGoneError on a deleted list. Deleting picks the next list to
 * select when the deleted one was selected.
 */
#include "operations/list_writes.h"

#include "support/run_task.h"
#include "support/store_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct TitleCase {
    const char* name;
    QString text;
    bool canAdd;
    // canRename is judged against the current title "Groceries", so an unchanged title passes
    // canAdd but fails canRename.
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

class ListManagement : public StoreFixture {
protected:
    // Reads the row by id straight from the store; deleted rows come back too. value() throws when
    // no row has that id.
    TaskList storedList(const QString& id) { return core().selectFirst<TaskList>("id = ?", {id}).value(); }
};

TEST_F(ListManagement, AddingStoresTheTrimmedTitleAndTypeUnsent)
{
    const QString id = addTaskList(core(), QStringLiteral("  Books to read "), QStringLiteral("bucket"));
    const TaskList stored = storedList(id);
    EXPECT_EQ(stored.title, QStringLiteral("Books to read"));
    EXPECT_EQ(stored.type, QStringLiteral("bucket"));
    // dirty marks the new row as not yet sent.
    EXPECT_TRUE(stored.dirty);
    EXPECT_FALSE(stored.deleted);
    // A blank title is refused with std::invalid_argument, not stored.
    EXPECT_THROW(addTaskList(core(), QStringLiteral("   "), QStringLiteral("todo")), std::invalid_argument);
}

TEST_F(ListManagement, RenamingWritesOnlyTheTitleAndTheStamp)
{
    setNow(utc("2025-06-01T09:00:00"));
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Old"), QStringLiteral("todo"))));
    const TaskList before = storedList(id);
    // A sync changed the type since the dialog read the row; the rename must not undo that.
    core().execute("UPDATE task_lists SET type = 'memo', dirty = 0 WHERE id = ?", {id});
    setNow(utc("2025-06-01T10:00:00"));

    const std::optional<TaskList> renamed = renameTaskList(core(), before, QStringLiteral(" New "));

    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->title, QStringLiteral("New"));
    const TaskList stored = storedList(id);
    EXPECT_EQ(stored.title, QStringLiteral("New"));
    EXPECT_EQ(stored.type, QStringLiteral("memo"));
    EXPECT_TRUE(stored.dirty);
    // The stamp is the clock's value at the time of the rename, not at insert.
    EXPECT_EQ(stored.modifiedAtUtc, utc("2025-06-01T10:00:00"));
}

TEST_F(ListManagement, RenamingToTheSameOrABlankTitleWritesNothing)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Same"))));
    const TaskList before = storedList(id);
    QSignalSpy updates(&db(), &AppDatabase::tableUpdates);
    // After trimming, " Same  " equals the current title, and a blank title is refused. Both
    // return an empty optional, raise no tableUpdates and leave the row as it was.
    EXPECT_FALSE(renameTaskList(core(), before, QStringLiteral(" Same  ")));
    EXPECT_FALSE(renameTaskList(core(), before, QStringLiteral("  ")));
    EXPECT_EQ(updates.size(), 0);
    EXPECT_EQ(storedList(id), before);
}

TEST_F(ListManagement, RenamingAListDeletedMeanwhileFailsAndKeepsItDeleted)
{
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Gone soon"))));
    const TaskList before = storedList(id);
    runTask(db().deleteTaskList(id));
    try {
        // The deleted row still exists as a tombstone. Renaming it throws ListGoneError, whose
        // message quotes the list's old title.
        renameTaskList(core(), before, QStringLiteral("Back?"));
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
    // The fixture's store starts with three lists.
    const std::vector<TaskList> inStore = runTask(db().getAllTaskLists()); // the three first lists
    ASSERT_EQ(inStore.size(), 3u);

    // The first list was selected, so its deletion moves the selection to the second in store
    // order.
    const ListDeletion selected = deleteTaskListAndPickNext(core(), inStore[0].id, true);
    EXPECT_TRUE(selected.selectionChanges);
    ASSERT_TRUE(selected.nextSelection);
    EXPECT_EQ(selected.nextSelection->id, inStore[1].id);

    // Deleting a list that is not selected leaves the selection alone. Afterwards getTaskListById
    // finds no list for its id.
    const ListDeletion notSelected = deleteTaskListAndPickNext(core(), inStore[2].id, false);
    EXPECT_FALSE(notSelected.selectionChanges);
    EXPECT_FALSE(notSelected.nextSelection);
    EXPECT_FALSE(runTask(db().getTaskListById(inStore[2].id)));
}

TEST_F(ListManagement, DeletingTheOnlyListLeavesNoSelection)
{
    // Every existing list is removed first, so once the new one is deleted there is no list left
    // to select.
    for (const TaskList& existing : runTask(db().getAllTaskLists()))
        runTask(db().deleteTaskList(existing.id));
    const QString only = runTask(db().insertTaskList(newList(QStringLiteral("Only"))));
    const ListDeletion deletion = deleteTaskListAndPickNext(core(), only, true);
    EXPECT_TRUE(deletion.selectionChanges);
    EXPECT_FALSE(deletion.nextSelection);
}

} // namespace
