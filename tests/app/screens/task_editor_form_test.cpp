/*
 * Drives the task editor form inside a bottom sheet, checking which controls each list type shows,
 * when saving is allowed and what closing, completing and deleting ask and do. Tests build a
 * TaskEditorData with item(), open it with open() and work the title, buttons, combo boxes and row
 * texts by object name. Saving, completing and removing go through Actions callbacks;
 * recordingActions() stores each call in saved, completed, removed and fadingKeys, and answers
 * from saveCloses or operationCloses so a test decides whether the editor closes. Prompts take
 * queued button indices, and pickers are installed per test and cleared in TearDown.
 */
#include "app/screens/editor_gate.h"
#include "app/screens/editor_test_window.h"
#include "support/time_fixtures.h"

#include "screens/task_editor_form.h"
#include "screens/task_editor_form_buttons.h"
#include "screens/task_editor_pickers.h"
#include "widgets/dialog_prompter.h"
#include "widgets/note_edit_page.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using std::chrono::seconds;

// Builds editor data for list "L" with the given type and title; every other field keeps its
// default.
TaskEditorData item(const char* type, const char* title = "")
{
    TaskEditorData d;
    d.listId = "L";
    d.type = QString::fromLatin1(type);
    d.title = QString::fromLatin1(title);
    return d;
}

class TaskEditorFormTest : public EditorWindowTest {
protected:
    void TearDown() override
    {
        // Clears the installed pickers so the next test starts with none; the test for disabled
        // picker controls depends on this.
        TaskEditorPickers::install({});
        EditorWindowTest::TearDown();
    }

    // Opens the form in a sheet; a stored item unless isDraft.
    TaskEditorForm* open(const TaskEditorData& data, TaskEditorForm::Actions actions, bool isDraft = false,
                         bool initialHasChanges = false)
    {
        // A draft has no task id. A stored item gets "T1", which the completion test checks on the
        // completed row.
        std::optional<QString> taskId;
        if (!isDraft)
            taskId = QStringLiteral("T1");
        // "fade-T1" is the key the form passes on to complete and remove; fadingKeys records it.
        form = new TaskEditorForm(&editorKey, QStringLiteral("fade-T1"), taskId, data, std::move(actions), isDraft,
                                  initialHasChanges);
        // Waits for the form to become visible; a timeout is only recorded, so the form is still
        // returned.
        sheet = openInSheet(form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 3000));
        return form;
    }

    // A save rule that records what it was given.
    TaskEditorForm::Actions recordingActions()
    {
        TaskEditorForm::Actions a;
        // Records the data the form saved and answers saveCloses, which tells the form whether to
        // close.
        a.onSave = [this](TaskEditorData d) -> QCoro::Task<bool> {
            saved.push_back(d);
            co_return saveCloses;
        };
        // Complete and remove both record the row and its fade key, and answer operationCloses.
        a.complete = [this](QString key, Task row) -> QCoro::Task<bool> {
            completed.push_back(row);
            fadingKeys.push_back(key);
            co_return operationCloses;
        };
        a.remove = [this](QString key, Task row) -> QCoro::Task<bool> {
            removed.push_back(row);
            fadingKeys.push_back(key);
            co_return operationCloses;
        };
        return a;
    }

    // Dismisses the sheet and waits until its form is gone, so the next one is the only one.
    void closeAndWait()
    {
        // form is a QPointer, which turns null once the form is deleted, so waiting on isNull()
        // means the old form is really gone.
        sheet->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    }

    QToolButton* button(const char* name) const { return find<QToolButton>(name); }
    // Counts the sheet as closed once it is deleted or no longer open.
    bool sheetClosed() const { return sheet.isNull() || !sheet->isOpen(); }

    // Focuses the title and selects it all, so the typed text replaces the old title instead of
    // adding to it.
    void typeTitle(const QString& text)
    {
        auto* title = find<QLineEdit>("editorTitle");
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, text);
    }

    QPointer<TaskEditorForm> form;
    QPointer<BottomSheet> sheet;
    // What the recording actions answer: whether the editor closes afterwards.
    bool saveCloses = false;
    bool operationCloses = true;
    std::vector<TaskEditorData> saved;
    std::vector<Task> completed;
    std::vector<Task> removed;
    std::vector<QString> fadingKeys;
};

// --- fields per list type ---

struct FieldsCase {
    const char* name;
    const char* type;
    bool deadline;
    bool bold, when, deadlineRow, duration, alarmRepeat;
    const char* deadlineLabel;
};

class TaskEditorFormFields : public TaskEditorFormTest, public ::testing::WithParamInterface<FieldsCase> {};

TEST_P(TaskEditorFormFields, ShowTheControlsOfTheListType)
{
    const FieldsCase& c = GetParam();
    TaskEditorData d = item(c.type, "x");
    if (c.deadline)
        d.deadlineUtc = Clock::nowUtc().addDays(2);
    open(d, recordingActions());
    EXPECT_TRUE(shown("editorTitle"));
    EXPECT_TRUE(shown("editorNote"));
    EXPECT_EQ(shown("editorBold"), c.bold);
    EXPECT_EQ(shown("editorWhen"), c.when);
    EXPECT_EQ(shown("editorDeadlineText"), c.deadlineRow);
    // The type toggle shows and hides together with the deadline row.
    EXPECT_EQ(shown("editorTypeToggle"), c.deadlineRow);
    EXPECT_EQ(shown("editorDurationText"), c.duration);
    EXPECT_EQ(shown("editorAlarmText"), c.alarmRepeat);
    EXPECT_EQ(shown("editorRepeatText"), c.alarmRepeat);
    if (c.deadlineRow) {
        EXPECT_EQ(find<QLabel>("editorDeadlineLabel")->text(), QString::fromLatin1(c.deadlineLabel));
    }
    const bool bold = find<QLineEdit>("editorTitle")->font().bold();
    // A memo's title is not bold here because its bold flag defaults to off; every other type
    // always shows its title bold.
    EXPECT_EQ(bold, std::string(c.type) != "memo") << "a memo's title follows its flag, off here";
}

// Reading a row: a task without a deadline shows the deadline row and duration but no alarm or
// repeat, adding a deadline brings alarm and repeat, and an appointment drops the duration and
// labels its row "Appointment at".
INSTANTIATE_TEST_SUITE_P(
    ListTypes, TaskEditorFormFields,
    ::testing::Values(FieldsCase{"memo", "memo", false, true, false, false, false, false, ""},
                      FieldsCase{"bucket", "bucket", false, false, true, false, false, false, ""},
                      FieldsCase{"task", "task", false, false, false, true, true, false, "Deadline"},
                      FieldsCase{"taskWithDeadline", "task", true, false, false, true, true, true, "Deadline"},
                      FieldsCase{"appointmentWithDeadline", "appointment", true, false, false, true, false, true,
                                 "Appointment at"}),
    [](const ::testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

TEST_F(TaskEditorFormTest, ADoneItemCannotBeEditedButItsMemoBoldStillWorks)
{
    TaskEditorData task = item("task", "done one");
    // A done task disables its title and type toggle, shows placeholder texts, hides the alarm row
    // and hides Complete.
    task.isDone = true;
    task.completedUtc = Clock::nowUtc();
    open(task, recordingActions());
    EXPECT_FALSE(find<QLineEdit>("editorTitle")->isEnabled());
    EXPECT_FALSE(find<QWidget>("editorTypeToggle")->isEnabled());
    EXPECT_EQ(find<QLabel>("editorDeadlineText")->text(), "Not specified");
    EXPECT_EQ(find<QLabel>("editorDurationText")->text(), "Not specified?");
    EXPECT_FALSE(shown("editorAlarmText"));
    EXPECT_FALSE(button("editorComplete")->isVisible());
    closeAndWait();

    TaskEditorData memo = item("memo", "m");
    memo.isDone = true;
    memo.completedUtc = Clock::nowUtc();
    open(memo, recordingActions());
    // Bold stays usable on a done memo and counts as a change, so Save becomes enabled.
    button("editorBold")->click();
    EXPECT_TRUE(form->workingCopy().titleBold);
    EXPECT_TRUE(button("editorSave")->isEnabled());
}

TEST_F(TaskEditorFormTest, ADoneBucketItemShowsOnlyItsCompletionLine)
{
    TaskEditorData d = item("bucket", "b");
    d.isDone = true;
    d.completedUtc = Clock::nowUtc();
    open(d, recordingActions());
    EXPECT_FALSE(shown("editorWhen"));
    ASSERT_TRUE(shown("editorCompleted"));
    EXPECT_TRUE(find<QLabel>("editorCompleted")->text().startsWith("Completed: "));
}

// --- enabling rules and Enter ---

TEST_F(TaskEditorFormTest, AStoredItemWithoutChangesCannotBeSavedUntilEdited)
{
    open(item("task", "Old"), recordingActions());
    EXPECT_FALSE(button("editorSave")->isEnabled());
    // Return on the form with nothing changed starts no save.
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_TRUE(saved.empty()) << "Enter does nothing without changes";

    typeTitle("New");
    EXPECT_TRUE(button("editorSave")->isEnabled());
    // A single Return in the title starts a single save. With saveCloses false the sheet stays
    // open.
    QTest::keyClick(find<QLineEdit>("editorTitle"), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u) << "one Enter in the title starts one save";
    EXPECT_EQ(saved[0].title, "New");
    EXPECT_FALSE(sheetClosed()) << "the save rule decides; this one keeps the editor open";

    saveCloses = true;
    typeTitle("Newer");
    button("editorSave")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 3000));
    // With saveCloses true the sheet closes, while the page under it stays on the navigator.
    EXPECT_EQ(navigator->depth(), 1) << "only the sheet closes, never the page below";
}

TEST_F(TaskEditorFormTest, PressingTheSelectedTypeButtonCountsAsAChange)
{
    open(item("task", "x"), recordingActions());
    // Clicking the type that is already selected still enables Save. Switching to appointment then
    // hides the duration row.
    find<QPushButton>("editorTypeTask")->click();
    EXPECT_TRUE(button("editorSave")->isEnabled());
    find<QPushButton>("editorTypeAppointment")->click();
    EXPECT_EQ(form->workingCopy().type, "appointment");
    EXPECT_FALSE(shown("editorDurationText"));
}

TEST_F(TaskEditorFormTest, ANewItemSavesAtOnceAndASecondPressWaitsForTheFirst)
{
    Gate gate;
    int saves = 0;
    TaskEditorForm::Actions actions;
    // The save waits on the gate, so it stays pending while the test presses again.
    actions.onSave = [&](TaskEditorData) -> QCoro::Task<bool> {
        ++saves;
        co_await gate.wait();
        co_return false;
    };
    open(item("memo"), std::move(actions), /*isDraft=*/true);
    EXPECT_TRUE(button("editorSave")->isEnabled()) << "a new item can be saved empty";
    EXPECT_FALSE(button("editorDelete")->isEnabled());
    EXPECT_FALSE(button("editorComplete")->isVisible());

    // Two Returns and a click while the first save is pending lead to one save; the form reports
    // busy and disables Save.
    QTest::keyClick(find<QLineEdit>("editorTitle"), Qt::Key_Return);
    QTest::keyClick(find<QLineEdit>("editorTitle"), Qt::Key_Return);
    button("editorSave")->click();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(form->isBusy());
    EXPECT_FALSE(button("editorSave")->isEnabled());

    // Opening the gate finishes the save, which clears busy and enables Save again.
    gate.open();
    EXPECT_FALSE(form->isBusy());
    EXPECT_TRUE(button("editorSave")->isEnabled());
}

TEST_F(TaskEditorFormTest, AFailedSaveIsReportedAndTheEditorStaysOpen)
{
    TaskEditorForm::Actions actions;
    actions.onSave = [](TaskEditorData) -> QCoro::Task<bool> {
        // Throwing before co_return makes the failed save's message reach the snack bar after
        // "Couldn't save: ". The co_return is what makes the lambda a coroutine at all.
        throw std::runtime_error("the disk is full");
        co_return true;
    };
    open(item("task"), std::move(actions), /*isDraft=*/true);
    button("editorSave")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBars->isShowing(); }, 3000));
    EXPECT_EQ(snackBars->currentText(), "Couldn't save: the disk is full");
    EXPECT_TRUE(snackBars->currentIsError());
    EXPECT_FALSE(sheetClosed());
    EXPECT_TRUE(button("editorSave")->isEnabled());
}

TEST_F(TaskEditorFormTest, ASheetClosedDuringASaveIsNotTouchedAgain)
{
    Gate gate;
    bool finished = false;
    TaskEditorForm::Actions actions;
    actions.onSave = [&](TaskEditorData) -> QCoro::Task<bool> {
        co_await gate.wait();
        finished = true;
        co_return true;
    };
    open(item("task"), std::move(actions), /*isDraft=*/true);
    button("editorSave")->click();
    // The sheet is dismissed while the save waits, and the form is deleted before the save
    // resumes.
    sheet->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    // The save completes after its form is gone, and the page below stays.
    gate.open();
    EXPECT_TRUE(finished);
    EXPECT_EQ(navigator->depth(), 1) << "the page below stays";
}

// --- the unsaved-change question ---

TEST_F(TaskEditorFormTest, CloseWithoutChangesClosesAtOnce)
{
    // A draft with no edits closes at once without a question.
    open(item("task"), recordingActions(), /*isDraft=*/true);
    button("editorClose")->click();
    EXPECT_TRUE(sheetClosed());
    EXPECT_TRUE(prompter.asked().empty());
}

struct UnsavedCase {
    const char* name;
    // Index of the button answered among "Cancel", "Don't save" and "Save"; no value means the
    // question was dismissed.
    std::optional<int> answer; // none: dismissed
    bool closes;
    bool saves;
};

class TaskEditorFormUnsaved : public TaskEditorFormTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(TaskEditorFormUnsaved, CloseWithChangesAsks)
{
    const UnsavedCase& c = GetParam();
    open(item("task", "Old"), recordingActions());
    typeTitle("Typed");
    if (c.answer)
        prompter.queue(*c.answer);
    else
        prompter.queueDismissal();
    button("editorClose")->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    const PromptRequest& q = prompter.asked()[0];
    EXPECT_EQ(q.title, "Unsaved changes");
    EXPECT_EQ(q.text, "Do you want to save your changes?");
    ASSERT_EQ(q.buttons.size(), 3u);
    EXPECT_EQ(q.buttons[0].label, "Cancel");
    EXPECT_EQ(q.buttons[1].label, "Don't save");
    EXPECT_EQ(q.buttons[2].label, "Save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed() == c.closes; }, 3000));
    EXPECT_EQ(saved.size(), c.saves ? 1u : 0u);
    if (!c.closes) {
        EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "Typed") << "the edits stay";
        EXPECT_TRUE(form->hasChanges());
    }
}

// Worked case: "save" answers 2, so the typed title is saved, but saveCloses is false and the
// editor stays open with its edits.
INSTANTIATE_TEST_SUITE_P(
    Answers, TaskEditorFormUnsaved,
    ::testing::Values(UnsavedCase{"cancel", 0, false, false}, UnsavedCase{"dismissed", std::nullopt, false, false},
                      UnsavedCase{"dontSave", 1, true, false}, UnsavedCase{"save", 2, false, true}),
    [](const ::testing::TestParamInfo<UnsavedCase>& info) { return std::string(info.param.name); });

// Escape and a click on the dimmed background are the Close button, delivered as the window system does.
struct DismissalCase {
    const char* name;
    bool byEscape;
    bool withChanges;
};

class TaskEditorFormDismissal : public TaskEditorFormTest, public ::testing::WithParamInterface<DismissalCase> {};

TEST_P(TaskEditorFormDismissal, AsksLikeCloseWhenThereAreChanges)
{
    const DismissalCase& c = GetParam();
    open(item("task", "Old"), recordingActions());
    // When nothing is typed, the form takes focus itself so the Escape key has a receiver.
    if (c.withChanges)
        typeTitle("Typed");
    else
        form->setFocus();
    // "Cancel" is queued first; in the unchanged cases no question is asked and it is never used.
    prompter.queue(0); // "Cancel"

    if (c.byEscape)
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    else
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));

    if (!c.withChanges) {
        EXPECT_TRUE(sheetClosed()) << "nothing to lose: it closes at once";
        EXPECT_TRUE(prompter.asked().empty());
        return;
    }
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, "Unsaved changes");
    EXPECT_FALSE(sheetClosed());
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "Typed");

    prompter.queue(1); // "Don't save"
    if (c.byEscape)
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    else
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(sheetClosed());
    EXPECT_TRUE(saved.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, TaskEditorFormDismissal,
                         ::testing::Values(DismissalCase{"escapeWithChanges", true, true},
                                           DismissalCase{"escapeUnchanged", true, false},
                                           DismissalCase{"backgroundWithChanges", false, true},
                                           DismissalCase{"backgroundUnchanged", false, false}),
                         [](const ::testing::TestParamInfo<DismissalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TaskEditorFormTest, ARestoredDraftAsksBeforeItIsDiscarded)
{
    // A draft opened with changes already counts as changed, so Close asks; "Don't save" then
    // closes it.
    open(item("memo", "kept"), recordingActions(), /*isDraft=*/true, /*initialHasChanges=*/true);
    prompter.queue(1);
    button("editorClose")->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(sheetClosed());
}

// The editor's questions as the user meets them: no button answers Enter but the focused one, and the
// focus starts on "Cancel"; "Delete" is drawn in red.
TEST_F(TaskEditorFormTest, EnterOnTheEditorsQuestionsAnswersCancel)
{
    // Uses real dialogs, so focus, Return and button colours are checked as drawn; the test
    // prompter is put back at the end.
    DialogPrompter dialogs;
    Prompter::install(&dialogs);
    open(item("task", "Old"), recordingActions());
    typeTitle("Typed");
    // Delete, Complete and Close each ask a question. Return must answer the focused "Cancel",
    // which leaves everything undone.
    for (const char* pressed : {"editorDelete", "editorComplete", "editorClose"}) {
        button(pressed)->click();
        AppDialog* question = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (question = openDialog("promptDialog")) != nullptr; }, 3000));
        auto* focused = qobject_cast<QPushButton*>(question->focusWidget());
        ASSERT_NE(focused, nullptr) << pressed;
        EXPECT_EQ(focused->text(), "Cancel") << pressed;
        if (QString::fromLatin1(pressed) == "editorDelete") {
            auto* confirm = question->findChild<QPushButton*>("promptButton1");
            ASSERT_NE(confirm, nullptr);
            EXPECT_EQ(confirm->text(), "Delete");
            // A pixel counts as red when its red channel is above 140 and green and blue are both
            // below 90.
            const auto isRed = [](const QColor& c) { return c.red() > 140 && c.green() < 90 && c.blue() < 90; };
            const auto hasRed = [&](QPushButton* b) {
                const QImage image = b->grab().toImage();
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (isRed(image.pixelColor(x, y)))
                            return true;
                return false;
            };
            // Checks the rendered pixels of the buttons: the confirm button shows red and the
            // focused Cancel shows none.
            EXPECT_TRUE(hasRed(confirm)) << "the destructive choice is red";
            EXPECT_FALSE(hasRed(focused));
        }
        QTest::keyClick(question->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog("promptDialog") == nullptr; }, 3000)) << pressed;
    }
    Prompter::install(&prompter);
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(completed.empty());
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(sheetClosed());
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "Typed");
}

// --- complete and delete ---

TEST_F(TaskEditorFormTest, CompleteQuotesTheOpenedTitleAndStoresTheTypedOne)
{
    open(item("task", "Old"), recordingActions());
    typeTitle("New");
    // "Don't complete" is answer 1 and "Complete" is answer 2. The question quotes the title as
    // opened, while the completed row carries the typed title.
    prompter.queue(1); // "Don't complete"
    button("editorComplete")->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, "Complete task?");
    EXPECT_EQ(prompter.asked()[0].text, "Mark \"Old\" as complete?");
    EXPECT_TRUE(completed.empty());
    EXPECT_FALSE(sheetClosed());

    prompter.queue(2); // "Complete"
    button("editorComplete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 3000));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].id, "T1");
    EXPECT_EQ(completed[0].title, "New") << "unsaved edits go with a completion";
    EXPECT_EQ(fadingKeys[0], "fade-T1");
}

TEST_F(TaskEditorFormTest, ACancelledScopeQuestionLeavesTheEditorOpenWithItsEdits)
{
    // operationCloses false stands for an operation whose own scope question was cancelled; the
    // editor stays open and Complete is usable again.
    operationCloses = false;
    TaskEditorData d = item("task", "Series member");
    d.seriesId = QStringLiteral("S");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    open(d, recordingActions());
    typeTitle("edited");
    prompter.queue(2); // "Complete"; the operation's own scope question is then cancelled
    button("editorComplete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.size() == 1; }, 3000));
    EXPECT_FALSE(sheetClosed());
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "edited");
    EXPECT_TRUE(button("editorComplete")->isEnabled());
}

TEST_F(TaskEditorFormTest, DeleteAsksAndDeletesTheRowAsOpened)
{
    // The bucket opens with an empty title, and the removed row keeps it even after "typed" is
    // entered.
    open(item("bucket", ""), recordingActions());
    typeTitle("typed");
    prompter.queue(1); // "Delete"
    button("editorDelete")->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, "Delete bucket?");
    EXPECT_EQ(prompter.asked()[0].text, "Are you sure you want to delete this bucket?");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 3000));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].title, "") << "typed text is not part of a deletion";
}

TEST_F(TaskEditorFormTest, DeletingATimedSeriesMemberLeavesTheQuestionToTheOperation)
{
    // A series member with a deadline is removed without a question from the form; the removed row
    // keeps its series id.
    TaskEditorData d = item("appointment", "weekly");
    d.seriesId = QStringLiteral("S");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    open(d, recordingActions());
    button("editorDelete")->click();
    EXPECT_TRUE(prompter.asked().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 3000));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].seriesId, QStringLiteral("S"));
}

TEST_F(TaskEditorFormTest, OperationsNotAvailableLeaveTheirButtonsDisabled)
{
    // Only moveShown is set and no callbacks, so every operation button stays disabled even after
    // an edit, and Close does not ask.
    TaskEditorForm::Actions actions;
    actions.moveShown = true;
    open(item("task", "x"), std::move(actions));
    typeTitle("changed");
    EXPECT_TRUE(button("editorMove")->isVisible());
    EXPECT_FALSE(button("editorMove")->isEnabled());
    EXPECT_FALSE(button("editorComplete")->isEnabled());
    EXPECT_FALSE(button("editorDelete")->isEnabled());
    EXPECT_FALSE(button("editorSave")->isEnabled());
    button("editorClose")->click();
    EXPECT_TRUE(prompter.asked().empty()) << "nothing could be saved, so Close does not offer it";
    EXPECT_TRUE(sheetClosed());
}

// --- the rows and their pickers ---

TEST_F(TaskEditorFormTest, WithoutPickersTheirControlsAreDisabled)
{
    // No pickers are installed, so every row that needs one is inactive, while clearing the
    // deadline still works.
    TaskEditorData d = item("task");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    open(d, recordingActions());
    EXPECT_FALSE(find<EditorRowText>("editorDeadlineText")->isActive());
    EXPECT_FALSE(button("editorDurationButton")->isEnabled());
    EXPECT_FALSE(button("editorAlarmButton")->isEnabled());
    EXPECT_FALSE(button("editorRepeatButton")->isEnabled());
    EXPECT_TRUE(button("editorDeadlineClear")->isEnabled()) << "clearing needs no picker";
}

TEST_F(TaskEditorFormTest, DurationIconCountsACancelledDialogAsAChangeButTheTextDoesNot)
{
    int asked = 0;
    std::optional<Duration> answer;
    TaskEditorPickers pickers;
    // Answers the current value of answer, which starts empty as a cancel.
    pickers.pickDuration = [&](Duration) -> QCoro::Task<std::optional<Duration>> {
        ++asked;
        co_return answer;
    };
    TaskEditorPickers::install(pickers);
    open(item("task"), recordingActions());

    // A cancelled picker opened from the text changes nothing, but opened from the icon it counts
    // as a change.
    emit find<EditorRowText>("editorDurationText")->clicked();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form->hasChanges());
    button("editorDurationButton")->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(form->hasChanges());

    // 5400 seconds is 1 hour 30 minutes, which the text shows; the icon then clears the duration
    // back to 0.
    answer = Duration(5400);
    emit find<EditorRowText>("editorDurationText")->clicked();
    EXPECT_EQ(form->workingCopy().timeToComplete, 5400);
    EXPECT_EQ(find<QLabel>("editorDurationText")->text(), "1 hour, 30 minutes");
    EXPECT_EQ(button("editorDurationButton")->toolTip(), "Clear duration");
    button("editorDurationButton")->click();
    EXPECT_EQ(form->workingCopy().timeToComplete, 0);
}

TEST_F(TaskEditorFormTest, AlarmsPickedThroughTheTextAreSortedAndClearedToNone)
{
    // With the notifications warning off, the picker opens directly, without the notice the last
    // test waits for.
    host.settings().setStored("warnNoNotifications", false);
    TaskEditorPickers pickers;
    pickers.pickAlarms = [](QList<OptionalDuration>, bool) -> QCoro::Task<std::optional<QList<OptionalDuration>>> {
        // The picker answers at due time and one hour before; the text lists the hour-before alarm
        // first.
        co_return QList<OptionalDuration>{seconds(0), seconds(3600)};
    };
    TaskEditorPickers::install(pickers);
    TaskEditorData d = item("appointment");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    open(d, recordingActions());

    emit find<EditorRowText>("editorAlarmText")->clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->hasChanges(); }, 3000));
    EXPECT_EQ(form->workingCopy().alertOffsets, (QList<OptionalDuration>{seconds(0), seconds(3600)}));
    EXPECT_EQ(find<QLabel>("editorAlarmText")->text(), "Alarms: 1 hour before, At due time.");
    button("editorAlarmButton")->click();
    // Clearing leaves a list with one empty offset, which the text shows as "Set an alarm".
    EXPECT_EQ(form->workingCopy().alertOffsets, (QList<OptionalDuration>{std::nullopt}));
    EXPECT_EQ(find<QLabel>("editorAlarmText")->text(), "Set an alarm");
}

TEST_F(TaskEditorFormTest, APickedDeadlineShowsTheRowsAndClearingItHidesThem)
{
    TaskEditorPickers pickers;
    DeadlinePickerStart seen;
    // Records what the picker was started with and answers 9:30 three days from today, not all
    // day.
    pickers.pickDeadline = [&](DeadlinePickerStart start) -> QCoro::Task<std::optional<DeadlinePick>> {
        seen = start;
        co_return DeadlinePick{localDateTime(todayLocal().addDays(3), QTime(9, 30)), false};
    };
    TaskEditorPickers::install(pickers);
    open(item("appointment"), recordingActions(), /*isDraft=*/true);
    EXPECT_FALSE(shown("editorAlarmText"));

    emit find<EditorRowText>("editorDeadlineText")->clicked();
    // An appointment's picker is titled "Appointment time" and starts without all day. Picking a
    // deadline shows the alarm and repeat rows.
    EXPECT_EQ(seen.title, "Appointment time");
    EXPECT_FALSE(seen.initialAllDay);
    EXPECT_EQ(form->workingCopy().deadlineUtc, localDateTime(todayLocal().addDays(3), QTime(9, 30)).toUTC());
    EXPECT_TRUE(shown("editorAlarmText"));
    EXPECT_TRUE(shown("editorRepeatText"));

    button("editorDeadlineClear")->click();
    EXPECT_FALSE(form->workingCopy().deadlineUtc.has_value());
    EXPECT_FALSE(shown("editorAlarmText"));
    EXPECT_EQ(find<QLabel>("editorDeadlineText")->text(), "Set time");
}

TEST_F(TaskEditorFormTest, TheSheetKeepsItsTopEdgeAndItsButtonsWhileRowsComeAndGo)
{
    TaskEditorPickers pickers;
    pickers.pickDeadline = [&](DeadlinePickerStart) -> QCoro::Task<std::optional<DeadlinePick>> {
        co_return DeadlinePick{localDateTime(todayLocal().addDays(3), QTime(9, 30)), false};
    };
    TaskEditorPickers::install(pickers);
    // Waits for the sheet's slide to finish, flushes the posted layout events, then returns the
    // panel's top edge and the Close button's position in the window.
    const auto settled = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->progress() >= 1.0; }, 3000));
        // The layout requests of the change are posted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return std::pair(sheet->panel()->geometry().top(), button("editorClose")->mapTo(window.get(), QPoint()));
    };

    TaskEditorData stored = item("task", "Pay rent");
    stored.deadlineUtc = Clock::nowUtc().addDays(1);
    open(stored, recordingActions());
    const auto opened = settled();
    // Each change below hides or shows rows, yet the panel's top and the Close button must not
    // move.
    button("editorDeadlineClear")->click(); // the alarm and repeat rows go
    EXPECT_EQ(settled(), opened);
    find<QPushButton>("editorTypeAppointment")->click(); // and "Time to Complete"
    EXPECT_EQ(settled(), opened);
    emit find<EditorRowText>("editorDeadlineText")->clicked(); // the rows come back
    find<QPushButton>("editorTypeTask")->click();
    EXPECT_EQ(settled(), opened);
    closeAndWait();

    // A new task without a deadline has room for the rows a deadline brings.
    open(item("task"), recordingActions(), /*isDraft=*/true);
    // A fresh draft starts tall enough that the rows a deadline adds change neither position.
    const auto fresh = settled();
    emit find<EditorRowText>("editorDeadlineText")->clicked();
    ASSERT_TRUE(shown("editorRepeatText"));
    EXPECT_EQ(settled(), fresh);
}

TEST_F(TaskEditorFormTest, AStoredItemOpensWithItsTitleFocusedAndShownFromItsStart)
{
    const auto titleFocused = [&] { return find<QLineEdit>("editorTitle")->hasFocus(); };
    open(item("task", "Pay rent"), recordingActions());
    ASSERT_TRUE(QTest::qWaitFor(titleFocused, 3000));
    // The cursor sits at 8, the end of "Pay rent", when the title fits its field.
    EXPECT_EQ(find<QLineEdit>("editorTitle")->cursorPosition(), 8) << "ready to add to it";
    closeAndWait();

    const QString longTitle =
        QStringLiteral("Ask the landlord about the heating, the window in the back room and the rent");
    open(item("task", longTitle.toUtf8().constData()), recordingActions());
    ASSERT_TRUE(QTest::qWaitFor(titleFocused, 3000));
    // A title too long for the field puts the cursor at 0, so its start is what shows.
    EXPECT_EQ(find<QLineEdit>("editorTitle")->cursorPosition(), 0) << "too long for its field: read from its start";
    closeAndWait();

    TaskEditorData done = item("task", "Paid");
    done.isDone = true;
    done.completedUtc = Clock::nowUtc();
    open(done, recordingActions());
    // A done item's title is disabled, so focus goes to the form itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->hasFocus(); }, 3000)) << "a done item's title cannot be edited";
}

TEST_F(TaskEditorFormTest, ASeriesMembersRepeatCannotBeEditedButCanBeCleared)
{
    TaskEditorData d = item("task", "weekly");
    d.seriesId = QStringLiteral("S");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    // A daily, endless repeat on a series member; rejecting the repeat dialog leaves no change.
    d.recurrenceJson = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    open(d, recordingActions());
    emit find<EditorRowText>("editorRepeatText")->clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog("repeatSpecDialog") != nullptr; }, 3000));
    openDialog("repeatSpecDialog")->reject();
    EXPECT_FALSE(form->hasChanges());

    // The clear button removes both the series id and the repeat rule, and counts as a change.
    button("editorRepeatButton")->click();
    EXPECT_FALSE(form->workingCopy().seriesId.has_value());
    EXPECT_FALSE(form->workingCopy().recurrenceJson.has_value());
    EXPECT_EQ(find<QLabel>("editorRepeatText")->text(), "Does not repeat");
    EXPECT_TRUE(form->hasChanges());
}

TEST_F(TaskEditorFormTest, BucketImportanceAndMemoBoldMarkChanges)
{
    open(item("bucket"), recordingActions());
    auto* when = find<QComboBox>("editorWhen");
    // A bucket offers five choices and starts on "Any old time"; the first entry sets importance 4
    // and marks a change.
    ASSERT_EQ(when->count(), 5);
    EXPECT_EQ(when->currentText(), "Any old time");
    when->setCurrentIndex(0);
    emit when->activated(0);
    EXPECT_EQ(form->workingCopy().importance, 4);
    EXPECT_TRUE(form->hasChanges());
    closeAndWait();

    open(item("memo", "plain"), recordingActions());
    EXPECT_EQ(button("editorBold")->toolTip(), "Bold title");
    button("editorBold")->click();
    EXPECT_TRUE(form->workingCopy().titleBold);
    EXPECT_TRUE(find<QLineEdit>("editorTitle")->font().bold());
    EXPECT_EQ(button("editorBold")->toolTip(), "Unbold title");
    // Toggling bold turns the title font bold and keeps the cursor at 5, the end of "plain".
    EXPECT_EQ(find<QLineEdit>("editorTitle")->cursorPosition(), 5);
}

TEST_F(TaskEditorFormTest, RevertingTheDeadlineMarksNoChange)
{
    TaskEditorData d = item("task");
    const QDateTime stored = Clock::nowUtc().addDays(1);
    d.deadlineUtc = stored;
    open(d, recordingActions());
    // revertDeadlineTo sets the deadline without counting it as a change, even to a value other
    // than the one opened.
    form->revertDeadlineTo(std::nullopt);
    EXPECT_FALSE(form->workingCopy().deadlineUtc.has_value());
    EXPECT_FALSE(form->hasChanges());
}

// --- the editor key ---

TEST_F(TaskEditorFormTest, TheEditorKeyGivesAPauseTheWorkingCopyWithTheTypedTexts)
{
    open(item("memo", "before"), recordingActions(), /*isDraft=*/true);
    typeTitle("typed title");
    // What the note page types goes straight into the form's note.
    form->findChild<LinkTextEditingController*>()->setText("a note");
    ASSERT_NE(editorKey.currentState(), nullptr);
    // The key's current state is a snapshot with the typed title and note, while workingCopy still
    // holds the opened title.
    const TaskEditorData current = editorKey.currentState()->getCurrentTaskEditorData();
    EXPECT_EQ(current.title, "typed title");
    EXPECT_EQ(current.note, "a note");
    EXPECT_EQ(current.type, "memo");
    EXPECT_EQ(form->workingCopy().title, "before") << "the working copy itself is left as it is";

    sheet->dismiss();
    ASSERT_FALSE(form.isNull()) << "still sliding away";
    // The key is cleared as soon as dismissal starts, while the form is still sliding away.
    EXPECT_EQ(editorKey.currentState(), nullptr) << "a closing editor is no draft any more";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    EXPECT_EQ(editorKey.currentState(), nullptr);
}

} // namespace

namespace {

TEST_F(TaskEditorFormTest, TheAlarmPickerOpensAfterTheNotificationsNotice)
{
    // warnNoNotifications is left at its default here, so a notice comes before the picker.
    int asked = 0;
    TaskEditorPickers pickers;
    pickers.pickAlarms = [&](QList<OptionalDuration>, bool) -> QCoro::Task<std::optional<QList<OptionalDuration>>> {
        ++asked;
        co_return std::nullopt;
    };
    TaskEditorPickers::install(pickers);
    TaskEditorData d = item("task");
    d.deadlineUtc = Clock::nowUtc().addDays(1);
    open(d, recordingActions());

    button("editorAlarmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog("noNotificationsDialog") != nullptr; }, 3000));
    // The picker is not asked while the notice is open; rejecting the notice opens it.
    EXPECT_EQ(asked, 0);
    openDialog("noNotificationsDialog")->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 3000));
    // The picker answers nothing, so the alarms and the change state stay as they were.
    EXPECT_FALSE(form->hasChanges()) << "a cancelled picker changes nothing";
}

} // namespace
