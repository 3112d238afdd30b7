/*
 * Exercises the sheet that adds many items at once: open() opens it for one of the state's first
 * lists, as the home page does, and waits until its titles field has focus, then tests type
 * titles, press keys and buttons, and compare the list's stored rows before and after. SetUp
 * routes the saver's snack bars to the window's host; TearDown resets both the snack bar and
 * picker hooks so no lambda outlives its fixture. Tests cover saving, a save held open, a partly
 * failing insert with retry, the close prompt, the 100-line limit, sizing, and the controls each
 * list type shows.
 */
#include "app/screens/editor_gate.h"
#include "app/widgets/list_widgets_fixture.h"
#include "support/queued_prompter.h"
#include "support/time_fixtures.h"

#include "screens/multi_task_add_widget.h"
#include "screens/task_editor_form.h"
#include "screens/task_editor_pickers.h"
#include "services/seams/app_snack_bar.h"
#include "widgets/kit/bottom_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds count numbered lines without a trailing newline; lines(3) is "item 1\nitem 2\nitem 3".
QString lines(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << QStringLiteral("item %1").arg(i + 1);
    return all.join(QLatin1Char('\n'));
}

// The sheet opened as the home page opens it, over the application state's store.
class MultiTaskAddTest : public ListWidgetsFixture {
protected:
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        // Snack bars of the saver reach the window's host, as in the app.
        AppSnackBar::install(
            [this](const QString& text, bool isError, int durationMs) { snackBars->show(text, isError, durationMs); });
    }
    void TearDown() override
    {
        AppSnackBar::install({});
        TaskEditorPickers::install({});
        ListWidgetsFixture::TearDown();
    }

    // The first lists: 0 memos, 1 bucket, 2 to-do.
    MultiTaskAddWidget* open(int listIndex)
    {
        // The chosen list is kept so storedTitles reads that list's rows.
        list = state->lists()[std::size_t(listIndex)];
        sheet = openMultiTaskAddSheet(*state, list);
        // Returns nullptr when the sheet does not open or the field does not get focus within 5 s;
        // tests assert on the result.
        if (!sheet)
            return nullptr;
        widget = qobject_cast<MultiTaskAddWidget*>(sheet->content());
        if (!QTest::qWaitFor([&] { return widget->isVisible() && widget->titlesField()->hasFocus(); }, 5000))
            return nullptr;
        return widget;
    }
    // Replaces the titles as typing would.
    void setTitles(const QString& text) { widget->titlesField()->setPlainText(text); }
    QToolButton* button(const char* name) const { return widget->findChild<QToolButton*>(QString::fromLatin1(name)); }
    template <class T>
    T* child(const char* name) const
    {
        return widget->findChild<T*>(QString::fromLatin1(name));
    }
    // The QPointer turns null once the sheet is destroyed, so a destroyed sheet and a merely shut
    // one both count as closed.
    bool sheetClosed() const { return sheet.isNull() || !sheet->isOpen(); }
    QStringList storedTitles()
    {
        QStringList titles;
        // Tombstoned rows are skipped and rowid order follows insertion, so a save can be checked
        // as before plus the new titles in order.
        for (const Task& row : db().core().select<Task>("list_id = ? AND deleted = 0 ORDER BY rowid", {list.id}))
            titles << row.title;
        return titles;
    }
    // Enter pressed while the sheet itself, not the titles field, has the focus.
    void pressEnterOutsideTheField(Qt::Key key = Qt::Key_Return)
    {
        // Focus is moved off the titles field first; inside the field Enter only starts a new
        // line.
        widget->setFocus();
        QTest::keyClick(widget, key);
    }

    QueuedPrompter prompter;
    TaskList list;
    QPointer<BottomSheet> sheet;
    MultiTaskAddWidget* widget = nullptr;
};

TEST_F(MultiTaskAddTest, BlankTitlesLeaveSaveDisabledAndEnterDoesNothing)
{
    ASSERT_TRUE(open(2));
    const QStringList before = storedTitles();
    // Whitespace-only lines count as no titles: no changes, Save off, and Enter neither closes nor
    // stores.
    setTitles(QStringLiteral("   \n\t\n "));
    EXPECT_FALSE(widget->hasChanges());
    EXPECT_FALSE(button("editorSave")->isEnabled());
    pressEnterOutsideTheField();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheetClosed());
    EXPECT_EQ(storedTitles(), before);

    // One non-blank title enables Save; Delete stays shown but disabled, and the editor's other
    // actions are hidden.
    setTitles(QStringLiteral("  a"));
    EXPECT_TRUE(button("editorSave")->isEnabled());
    EXPECT_TRUE(button("editorDelete")->isVisible());
    EXPECT_FALSE(button("editorDelete")->isEnabled());
    for (const char* hidden : {"editorComplete", "editorMove", "editorRealive"})
        EXPECT_FALSE(button(hidden)->isVisible()) << hidden;
}

TEST_F(MultiTaskAddTest, EnterInTheFieldStartsALineAndTwoEntersOutsideStoreTheTitlesOnce)
{
    ASSERT_TRUE(open(1));
    const QStringList before = storedTitles();
    // Both Return and keypad Enter start lines inside the field, giving "a\n\n b ", which is later
    // stored as "a" and "b": the blank line is dropped and spaces are trimmed.
    QTest::keyClicks(widget->titlesField(), QStringLiteral("a"));
    QTest::keyClick(widget->titlesField(), Qt::Key_Return);
    QTest::keyClick(widget->titlesField(), Qt::Key_Enter);
    QTest::keyClicks(widget->titlesField(), QStringLiteral(" b "));
    EXPECT_EQ(widget->titlesField()->toPlainText(), "a\n\n b ");
    EXPECT_EQ(storedTitles(), before);

    // One Enter of each kind pressed outside the field ends in a single save: each title appears
    // once.
    pressEnterOutsideTheField(Qt::Key_Enter);
    QTest::keyClick(widget, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 5000));
    EXPECT_EQ(storedTitles(), before + QStringList({"a", "b"}));
}

TEST_F(MultiTaskAddTest, WhileASaveRunsSaveEnterAndCloseDoNothing)
{
    ASSERT_TRUE(open(0));
    // A save held open by the test, standing for a slow store.
    Gate gate;
    int calls = 0;
    // This widget replaces the sheet's content with a saver that counts calls and waits on the
    // gate, so a save stays in progress until gate.open().
    auto* held = new MultiTaskAddWidget(
        list.id, list.type, [&](QString, MultiAddChoices, QStringList titles) -> QCoro::Task<MultiAddOutcome> {
            ++calls;
            co_await gate.wait();
            MultiAddOutcome outcome;
            outcome.stored = int(titles.size());
            co_return outcome;
        });
    sheet->setContent(held);
    widget = held;
    setTitles(QStringLiteral("x\ny"));
    QTest::mouseClick(button("editorSave"), Qt::LeftButton);
    EXPECT_TRUE(widget->isSaving());
    EXPECT_FALSE(button("editorSave")->isEnabled());
    EXPECT_FALSE(button("editorClose")->isEnabled());
    // Enter, a direct saveChanges and the Close button while saving must all be ignored: one call,
    // no prompt, sheet still open.
    pressEnterOutsideTheField();
    widget->saveChanges();
    QTest::mouseClick(button("editorClose"), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_FALSE(sheetClosed());

    // Releasing the gate lets the held save finish; it then closes the sheet, and no second call
    // appears.
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 5000)) << "the save closes its sheet";
    EXPECT_EQ(calls, 1);
}

TEST_F(MultiTaskAddTest, AFailingInsertKeepsTheRestOpenAndARetryStoresEachTitleOnce)
{
    ASSERT_TRUE(open(2));
    const QStringList before = storedTitles();
    // The temporary trigger refuses only a row titled "c"; with "a\n\nb\n c\nd", "a" and "b" are
    // stored, the trimmed " c" fails, and the field keeps the untrimmed " c\nd".
    db().core().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.title = 'c' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    setTitles(QStringLiteral("a\n\nb\n c\nd"));
    QTest::mouseClick(button("editorSave"), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5000));
    EXPECT_TRUE(shown.back().isError);
    EXPECT_TRUE(shown.back().text.startsWith("Adding items failed: ")) << shown.back().text.toStdString();
    EXPECT_TRUE(shown.back().text.contains("disk full"));
    EXPECT_FALSE(sheetClosed());
    EXPECT_EQ(widget->titlesField()->toPlainText(), " c\nd") << "the stored titles left the field";
    EXPECT_EQ(storedTitles(), before + QStringList({"a", "b"}));
    EXPECT_TRUE(button("editorSave")->isEnabled());

    // Once the trigger is gone, the retry stores only "c" and "d", so no title is stored twice.
    db().core().execute("DROP TRIGGER refuse");
    QTest::mouseClick(button("editorSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 5000));
    EXPECT_EQ(storedTitles(), before + QStringList({"a", "b", "c", "d"}));
}

TEST_F(MultiTaskAddTest, CloseAsksOnlyWhenTitlesWereTyped)
{
    ASSERT_TRUE(open(0));
    // With no titles typed, Close shuts the sheet without a prompt.
    QTest::mouseClick(button("editorClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 5000)) << "blank: closes at once";
    EXPECT_TRUE(prompter.asked().empty());

    struct Step {
        int answer;
        bool closes;
        QStringList stored;
    };
    const QStringList before = storedTitles();
    // Prompt answers are button indices: 0 Cancel keeps the sheet and stores nothing, 1 Don't save
    // closes it storing nothing, 2 Save closes it storing "kept".
    for (const Step& step :
         {Step{0 /*Cancel*/, false, {}}, Step{1 /*Don't save*/, true, {}}, Step{2 /*Save*/, true, {"kept"}}}) {
        SCOPED_TRACE(step.answer);
        ASSERT_TRUE(open(0));
        setTitles(QStringLiteral("kept"));
        prompter.queue(step.answer);
        QTest::mouseClick(button("editorClose"), Qt::LeftButton);
        ASSERT_FALSE(prompter.asked().empty());
        const PromptRequest& asked = prompter.asked().back();
        EXPECT_EQ(asked.title, "Unsaved changes");
        EXPECT_EQ(asked.text, "Do you want to save your changes?");
        ASSERT_EQ(asked.buttons.size(), 3u);
        EXPECT_EQ(asked.buttons[2].label, "Save");
        if (step.closes)
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheetClosed(); }, 5000));
        else
            EXPECT_FALSE(sheetClosed());
        EXPECT_EQ(storedTitles(), before + step.stored);
        if (!step.closes)
            Navigator::closeSheet(sheet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    }
}

TEST_F(MultiTaskAddTest, EscapeAndATapBesideTheSheetAskLikeClose)
{
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "tap beside");
        ASSERT_TRUE(open(1));
        setTitles(QStringLiteral("typed"));
        // Escape goes to the window, and the tap lands at (20, 20) in the window, beside the
        // sheet.
        const auto dismiss = [&] {
            if (byEscape)
                QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        };
        const std::size_t asked = prompter.asked().size();
        // The answer is queued before dismissing, as the prompt is asked during the dismissal;
        // Cancel must keep the typed text.
        prompter.queue(0); // "Cancel"
        dismiss();
        ASSERT_EQ(prompter.asked().size(), asked + 1);
        EXPECT_EQ(prompter.asked().back().title, "Unsaved changes");
        EXPECT_FALSE(sheetClosed());
        EXPECT_EQ(widget->titlesField()->toPlainText(), "typed");

        prompter.queue(1); // "Don't save"
        dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    }
}

// --- the titles field takes at most 100 lines ---

struct OverflowCase {
    const char* name;
    std::function<void(QPlainTextEdit*)> edit;
};

// Lets gtest print a case by its name, since the std::function member cannot be printed.
void PrintTo(const OverflowCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitlesOverflow : public MultiTaskAddTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(TitlesOverflow, IsRefusedAsAWholeWithTheCursorKept)
{
    ASSERT_TRUE(open(1));
    QPlainTextEdit* field = widget->titlesField();
    // 99 lines plus Return at the end make the 100th line, the most the field accepts.
    setTitles(lines(99));
    QTextCursor cursor = field->textCursor();
    cursor.movePosition(QTextCursor::End);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(field->toPlainText(), lines(99) + "\n") << "the 100th line is taken";
    const int position = field->textCursor().position();

    // Every case would add at least one line; the whole edit is refused, so text and cursor
    // position stay as they were and the kept titles still count as changes.
    GetParam().edit(field);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->toPlainText(), lines(99) + "\n");
    EXPECT_EQ(field->textCursor().position(), position);
    EXPECT_TRUE(widget->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitlesOverflow,
    ::testing::Values(
        OverflowCase{"Return", [](QPlainTextEdit* f) { QTest::keyClick(f, Qt::Key_Return); }},
        OverflowCase{"KeypadEnter", [](QPlainTextEdit* f) { QTest::keyClick(f, Qt::Key_Enter); }},
        OverflowCase{"ShiftReturn", [](QPlainTextEdit* f) { QTest::keyClick(f, Qt::Key_Return, Qt::ShiftModifier); }},
        OverflowCase{"PasteOfTwoLines",
                     [](QPlainTextEdit* f) {
                         // A two-line paste is refused whole, not cut to the one line that would
                         // fit.
                         QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
                         f->paste();
                     }},
        OverflowCase{"InsertedText", [](QPlainTextEdit* f) { f->insertPlainText(QStringLiteral("\n")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiTaskAddTest, AtItsLimitTheFieldSaysWhyUnderIt)
{
    ASSERT_TRUE(open(1));
    QPlainTextEdit* field = widget->titlesField();
    auto* notice = child<QLabel>("multiAddLimitNotice");
    ASSERT_NE(notice, nullptr);
    setTitles(lines(99));
    EXPECT_FALSE(notice->isVisible());

    QTextCursor cursor = field->textCursor();
    cursor.movePosition(QTextCursor::End);
    field->setTextCursor(cursor);
    // Taking the 100th line shows the notice below the field; a refused Return keeps it, and
    // Backspace back to 99 lines hides it.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "100 lines is the most at once: save these, then add the rest.");
    EXPECT_GT(notice->geometry().top(), field->geometry().bottom()) << "under the field";
    QTest::keyClick(field, Qt::Key_Return); // refused
    EXPECT_TRUE(notice->isVisible());

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(MultiTaskAddTest, ATallFieldScrollsInsideAndTheContentKeepsToTheWindow)
{
    ASSERT_TRUE(open(2));
    setTitles(lines(100));
    QCoreApplication::processEvents();
    QPlainTextEdit* field = widget->titlesField();
    // With 100 lines the field stays at most 240 px tall and scrolls inside, and the sheet's
    // scroll content is kept within sheetContentHeightLimit of the window height.
    EXPECT_LE(field->height(), 240);
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0) << "it scrolls inside";
    const QWidget* content = child<QWidget>("multiAddScroll");
    EXPECT_LE(content->height(), sheetContentHeightLimit(window->height()));
}

// --- the controls of each list type ---

TEST_F(MultiTaskAddTest, AToDoListChoosesTheTypeAndOneDeadline)
{
    // A fixed clock and 24-hour format keep the picker start and the deadline text stable.
    ClockGuard clock(wall(2026, 3, 5, 10, 17));
    TimeFormatGuard format(QStringLiteral("24HR"));
    std::vector<DeadlinePickerStart> asked;
    std::optional<DeadlinePick> answer = DeadlinePick{wall(2026, 3, 6, 14, 30), false};
    TaskEditorPickers pickers;
    // The fake picker records each start and returns answer; resetting answer later makes it
    // answer as a cancelled picker does.
    pickers.pickDeadline = [&](DeadlinePickerStart start) -> QCoro::Task<std::optional<DeadlinePick>> {
        asked.push_back(start);
        co_return answer;
    };
    TaskEditorPickers::install(pickers);

    ASSERT_TRUE(open(2));
    auto* heading = child<QLabel>("multiAddDeadlineHeading");
    auto* text = child<EditorRowText>("multiAddDeadlineText");
    EXPECT_TRUE(child<QPushButton>("multiAddTypeTask")->isChecked());
    EXPECT_EQ(heading->text(), "Deadline for the new tasks");
    EXPECT_EQ(text->text(), "No deadline - tap to set one");
    EXPECT_FALSE(button("multiAddDeadlineClear")->isVisible());

    QTest::mouseClick(child<QPushButton>("multiAddTypeAppointment"), Qt::LeftButton);
    EXPECT_EQ(widget->choices().itemType, "appointment");
    EXPECT_FALSE(child<QPushButton>("multiAddTypeTask")->isChecked());
    EXPECT_EQ(heading->text(), "Deadline for the new appointments");

    QTest::mouseClick(text, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->choices().deadlineUtc.has_value(); }, 5000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Deadline");
    // With the clock at 10:17 the picker starts at 11:00 the same day, not a deadline.
    EXPECT_EQ(asked[0].initialLocal, wall(2026, 3, 5, 11));
    EXPECT_FALSE(asked[0].initialAllDay);
    EXPECT_EQ(text->text(), "14:30 tomorrow");
    QToolButton* clear = button("multiAddDeadlineClear");
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->toolTip(), "No deadline");
    // Choosing a deadline is not a change, so closing would not prompt.
    EXPECT_FALSE(widget->hasChanges()) << "only typed titles count as changes";

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(widget->choices().deadlineUtc);
    EXPECT_FALSE(widget->choices().allDay);
    EXPECT_EQ(text->text(), "No deadline - tap to set one");

    answer.reset();
    // A cancelled pick must leave the cleared deadline unset; the wait and event processing let
    // the coroutine finish first.
    QTest::mouseClick(text, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget->choices().deadlineUtc) << "a cancelled question changes nothing";
}

TEST_F(MultiTaskAddTest, ABucketListChoosesOneImportance)
{
    ASSERT_TRUE(open(1));
    auto* importance = child<QComboBox>("multiAddImportance");
    ASSERT_NE(importance, nullptr);
    EXPECT_EQ(importance->currentText(), "ASAP");
    QStringList entries;
    for (int i = 0; i < importance->count(); ++i)
        entries << importance->itemText(i);
    EXPECT_EQ(entries, (QStringList{"ASAP", "Soon", "Soon-ish", "No hurry", "Any old time"}));
    EXPECT_EQ(importance->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(0xFFDA1C3F));
    // Picking the fourth entry, "No hurry", is expected to store importance 1.
    importance->activated(3);
    EXPECT_EQ(widget->choices().importance, 1);
    EXPECT_EQ(child<QPushButton>("multiAddTypeTask"), nullptr) << "no to-do controls";
}

TEST_F(MultiTaskAddTest, AMemoListChoosesBoldOrNot)
{
    ASSERT_TRUE(open(0));
    QToolButton* bold = button("multiAddBold");
    auto* text = child<QLabel>("multiAddBoldText");
    EXPECT_EQ(bold->toolTip(), "Bold titles");
    EXPECT_EQ(text->text(), "Not bold");
    EXPECT_FALSE(text->font().bold());
    // Toggling bold updates the choice, the tooltip, the label text and the label's font together.
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_TRUE(widget->choices().bold);
    EXPECT_EQ(bold->toolTip(), "Unbold titles");
    EXPECT_EQ(text->text(), "Bold");
    EXPECT_TRUE(text->font().bold());
    EXPECT_EQ(child<QComboBox>("multiAddImportance"), nullptr) << "no bucket controls";
}

} // namespace
