/*
 * Tests the rename dialog that showRenameListDialog opens for the first list in the fixture state.
 * The fixture starts the rename as a detached coroutine, which records its result and a finished
 * flag, and then waits for the dialog to appear. Tests drive the field and buttons and wait on
 * finished. Saving needs a trimmed title that is not blank and differs from the current one, and
 * the trimmed title is what gets stored. Cancelling yields no result, and a list deleted meanwhile
 * stays deleted while an error message is shown.
 */
#include "list_widgets_fixture.h"

#include "services/editing/list_operations.h"
#include "widgets/rename_list_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The rename dialog of the first list, opened through showRenameListDialog; its answer lands in result.
class RenameListDialogTest : public ListWidgetsFixture {
protected:
    // Resets result and finished before each start so nothing left from an earlier run can satisfy
    // the waits. dialog is assigned inside the wait's predicate.
    void open()
    {
        list = state->lists().front();
        result.reset();
        finished = false;
        runDetachedRename();
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog<RenameListDialog>()) != nullptr; }, 5000));
    }

    void runDetachedRename()
    {
        running = true;
        // The coroutine lambda takes its captures as parameters, so they live in the coroutine
        // frame rather than in a closure destroyed at the end of this statement. QCoro tasks start
        // eagerly, so the dialog opens even though the Task is never awaited.
        [](RenameListDialogTest* self, ListOperations* lists, TaskList target) -> QCoro::Task<void> {
            self->result = co_await showRenameListDialog(lists, target);
            self->finished = true;
        }(this, &state->listOperations(), list);
    }

    // The rename writes into this fixture when it ends: a dialog a test leaves open is cancelled, and the
    // rename ends, while the fixture is still there.
    void TearDown() override
    {
        if (running && !finished) {
            if (RenameListDialog* left = openDialog<RenameListDialog>())
                left->reject();
            EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
        }
        ListWidgetsFixture::TearDown();
    }

    // Reads the list back from the database; value() requires the row to exist.
    TaskList stored() { return runTask(db().getTaskListById(list.id)).value(); }

    TaskList list;
    RenameListDialog* dialog = nullptr;
    std::optional<TaskList> result;
    bool running = false;
    bool finished = false;
};

// One row of the save rule. name becomes the test's suffix, text is filled with the current title
// through arg(), and canSave is the expected state of saving and of the accept button.
struct SaveCase {
    const char* name;
    QString text; // %1: the current title
    bool canSave;
};

class RenameSaveRule : public RenameListDialogTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(RenameSaveRule, SaveAndEnterOnlyWhileTheTitleIsNewAndNotBlank)
{
    open();
    EXPECT_FALSE(dialog->canSave()) << "the unchanged title at the start";
    EXPECT_EQ(dialog->focusWidget(), dialog->field()) << "the field takes the focus at once";
    dialog->field()->setText(GetParam().text.arg(list.title));
    EXPECT_EQ(dialog->canSave(), GetParam().canSave);
    EXPECT_EQ(dialog->acceptButton()->isEnabled(), GetParam().canSave);

    // Return is pressed in every case. A saveable title ends the rename with its trimmed form, for
    // example "  Errands " gives "Errands", and that title is stored. Otherwise the dialog stays
    // up after a short wait and the stored title is unchanged.
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    if (GetParam().canSave) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, GetParam().text.arg(list.title).trimmed());
        EXPECT_EQ(stored().title, result->title);
    } else {
        QTest::qWait(20);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(stored().title, list.title);
    }
}

// The spaced rows show the comparison uses trimmed text. "  %1  " equals the current title once
// trimmed, so it cannot save, while "  Errands " saves.
INSTANTIATE_TEST_SUITE_P(Cases, RenameSaveRule,
                         ::testing::Values(SaveCase{"Unchanged", "%1", false},
                                           SaveCase{"SpacesAroundTheSameTitle", "  %1  ", false},
                                           SaveCase{"Blank", "   ", false}, SaveCase{"NewTitle", "Errands", true},
                                           SaveCase{"NewTitleWithSpaces", "  Errands ", true}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(RenameListDialogTest, CancelRenamesNothing)
{
    open();
    dialog->field()->setText(QStringLiteral("Errands"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialogCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_FALSE(result);
    EXPECT_EQ(stored().title, list.title);
}

TEST_F(RenameListDialogTest, AListDeletedMeanwhileIsNotBroughtBackAndTheUserIsTold)
{
    open();
    // The list is deleted after the dialog is already open, so saving finds no row. The result is
    // empty, the row stays absent, and exactly one error message names the list's title.
    runTask(db().deleteTaskList(list.id));
    dialog->field()->setText(QStringLiteral("Errands"));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_FALSE(result);
    EXPECT_FALSE(runTask(db().getTaskListById(list.id))) << "still deleted";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].isError);
    EXPECT_EQ(shown[0].text, QStringLiteral("Could not rename \"My memos\": the list no longer exists (it was deleted, "
                                            "perhaps on another device)."));
}

TEST_F(RenameListDialogTest, TheTitleIsPlainText)
{
    // The title is changed to markup in the database first. The wait lets the state pick up the
    // change before the dialog reads it, and the field then shows the tags as typed.
    runTask(db().updateTaskList([&] {
        TaskList row = state->lists().front();
        row.title = QStringLiteral("<b>Bold</b>");
        return row;
    }()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().front().title == QStringLiteral("<b>Bold</b>"); }, 5000));
    open();
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("<b>Bold</b>"));
}

} // namespace
