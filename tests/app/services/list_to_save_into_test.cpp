/*
 * Tests listToSaveInto for an item whose list was deleted while it was being edited. A live list
 * is returned without asking; otherwise a question offers discard, restore or another list, and
 * the answer decides whether an id or nullopt comes back. The prompter answers from a queue by
 * button index and records each question.
 */
#include "app/services/operations_fixture.h"

#include "services/editing/list_to_save_into.h"

namespace {

// Button indexes in the List deleted question, in the order its three buttons are shown.
constexpr int kDiscard = 0;
constexpr int kRestore = 1;
constexpr int kAnother = 2;

class ListToSaveIntoTest : public OperationsFixture {
public:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        // Home is a second to-do list to move into, and Ideas is a memo list that a to-do item
        // must not be offered; the fixture's list is then deleted, so it can still be restored.
        m_otherTodo = runTask(db().insertTaskList(newList(QStringLiteral("Home"))));
        runTask(db().insertTaskList(newList(QStringLiteral("Ideas"), QStringLiteral("memo"))));
        runTask(db().deleteTaskList(m_listId)); // "Work", deleted on another device
    }

    std::optional<QString> target(const QString& itemType = QStringLiteral("task"))
    {
        return runTask(listToSaveInto(db(), m_listId, itemType));
    }
    // A list counts as live only while getTaskListById finds it; the deleted list is not found
    // until it is restored.
    bool isLive(const QString& listId) { return runTask(db().getTaskListById(listId)).has_value(); }
    std::vector<QString> titlesAsked() const
    {
        std::vector<QString> titles;
        for (const PromptRequest& request : m_prompter.asked())
            titles.push_back(request.title);
        return titles;
    }

    QString m_otherTodo;
};

TEST_F(ListToSaveIntoTest, ALiveListIsUsedWithoutAQuestion)
{
    EXPECT_EQ(runTask(listToSaveInto(db(), m_otherTodo, QStringLiteral("appointment"))), m_otherTodo);
    EXPECT_TRUE(m_prompter.asked().empty());
}

TEST_F(ListToSaveIntoTest, TheQuestionNamesTheDeletedListAndCannotBeDismissed)
{
    m_prompter.queue(kDiscard);
    // Discard answers nullopt and leaves the list deleted.
    EXPECT_EQ(target(), std::nullopt);
    ASSERT_EQ(m_prompter.asked().size(), 1u);
    const PromptRequest& question = m_prompter.asked().front();
    EXPECT_EQ(question.title, "List deleted");
    EXPECT_EQ(question.text, "\"Work\" was deleted on another device while you were editing.");
    EXPECT_EQ(buttonLabels(question),
              (std::vector<QString>{"Discard changes", "Restore list", "Save to another list…"}));
    EXPECT_FALSE(question.dismissible);
    EXPECT_FALSE(isLive(m_listId));
}

TEST_F(ListToSaveIntoTest, AListRemovedForGoodCannotBeRestored)
{
    // With the row itself removed, the question cannot name the list and drops the restore button,
    // so kDiscard is the only index used here.
    core().execute("DELETE FROM task_lists WHERE id = ?", {m_listId});
    m_prompter.queue(kDiscard);
    EXPECT_EQ(target(), std::nullopt);
    const PromptRequest& question = m_prompter.asked().front();
    EXPECT_EQ(question.text, "This list was deleted on another device while you were editing.");
    EXPECT_EQ(buttonLabels(question), (std::vector<QString>{"Discard changes", "Save to another list…"}));
}

TEST_F(ListToSaveIntoTest, RestoreListBringsItBack)
{
    m_prompter.queue(kRestore);
    EXPECT_EQ(target(), m_listId);
    EXPECT_TRUE(isLive(m_listId));
}

TEST_F(ListToSaveIntoTest, AnotherListIsPickedAmongTheLiveListsOfTheItemsKind)
{
    // The picker answers with the position of "Home" among the live to-do lists, in the store's order.
    int home = 0;
    // home counts the to-do lists up to and including Home, so if Home is the first one it is 1.
    for (const TaskList& list : runTask(db().getAllTaskLists())) {
        if (list.type == ListKind::Todo)
            ++home;
        if (list.id == m_otherTodo)
            break;
    }
    m_prompter.queue(kAnother);
    m_prompter.queue(home);
    // An appointment is saved into a to-do list, so Home is offered and the memo list is not.
    EXPECT_EQ(target(QStringLiteral("appointment")), m_otherTodo);
    ASSERT_EQ(titlesAsked(), (std::vector<QString>{"List deleted", "Move to list"}));
    // The memo list and the deleted list itself are not offered.
    const std::vector<QString> offered = buttonLabels(m_prompter.asked()[1]);
    EXPECT_EQ(offered.back(), "Cancel");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Home"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Ideas"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Work"), offered.end());
}

TEST_F(ListToSaveIntoTest, NothingPickedAsksAgain)
{
    m_prompter.queue(kAnother);
    // Dismissing the picker leads back to the List deleted question, where discard ends it.
    m_prompter.queueDismissal(); // the picker
    m_prompter.queue(kDiscard);
    EXPECT_EQ(target(), std::nullopt);
    EXPECT_EQ(titlesAsked(), (std::vector<QString>{"List deleted", "Move to list", "List deleted"}));
}

TEST_F(ListToSaveIntoTest, WithoutAnotherListOfTheKindTheUserIsToldAndAskedAgain)
{
    // Marks every bucket list deleted, so a bucket item has no other list to go to; a snack says
    // so and the question comes back.
    core().execute("UPDATE task_lists SET deleted = 1 WHERE type = 'bucket'");
    m_prompter.queue(kAnother);
    m_prompter.queue(kDiscard);
    EXPECT_EQ(target(QStringLiteral("bucket")), std::nullopt);
    EXPECT_EQ(titlesAsked(), (std::vector<QString>{"List deleted", "List deleted"}));
    EXPECT_EQ(m_snacks, (std::vector<SnackMessage>{{"No other lists to move to.", false, 4000}}));
}

} // namespace
