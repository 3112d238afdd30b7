/*
 * Opens the item editor form in a bottom sheet, sets its deadline, duration, alarms, repeat and
 * note through the pickers a user sees, and reads the result from the form's working copy. The
 * fixture installs the dialog pickers before any form opens and installs an empty set afterwards.
 * open() builds a new form and sheet on each call and records every save the form passes on, so a
 * test can tell a refused save from one that was made. The tests wait for each picked value to
 * reach the working copy before checking it.
 */
#include "picker_test_window.h"

#include "domain/recurrence_rule.h"
#include "screens/editor_pickers.h"
#include "screens/task_editor_form.h"
#include "screens/task_editor_pickers.h"
#include "services/settings/settings_manager.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/wheel_picker.h"
#include "widgets/note_edit_page.h"
#include "widgets/note_preview.h"
#include "widgets/pickers/alarm_picker_dialog.h"
#include "widgets/pickers/date_time_spinner_dialog.h"
#include "widgets/pickers/duration_spinner_dialog.h"
#include "widgets/repeat_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// The item editor form in a sheet with the app's own pickers; today is Wednesday 14 May 2025.
class EditorPickersTest : public PickerWindowTest {
protected:
    EditorPickersTest()
    {
        // Starts from default settings, so values stored by another test do not carry over.
        SettingsManager::reset();
        // The notice that alarms do nothing here would come before the alarm picker.
        host.settings().setStored("warnNoNotifications", false);
        // Makes the form's timed rows open the dialog pickers used below; the destructor installs
        // an empty set again.
        TaskEditorPickers::install(dialogTaskEditorPickers());
    }
    ~EditorPickersTest() override
    {
        TaskEditorPickers::install({});
        SettingsManager::reset();
    }

    TaskEditorForm* open(const TaskEditorData& data, bool isDraft = true)
    {
        TaskEditorForm::Actions actions;
        // Each save the form passes on is appended to saved, so an empty saved means the form
        // stopped the save before calling onSave.
        actions.onSave = [this](TaskEditorData d) -> QCoro::Task<bool> {
            saved.push_back(d);
            co_return false;
        };
        // A draft is opened with no id, and a stored item is opened with the id "T1".
        form = new TaskEditorForm(&editorKey, "fade", isDraft ? std::nullopt : std::optional<QString>("T1"), data,
                                  std::move(actions), isDraft, false);
        auto* sheet = new BottomSheet(window.get());
        sheet->setContent(form);
        navigator->openSheet(sheet);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 3000));
        return form;
    }

    void click(const char* name)
    {
        auto* w = form->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->isVisible()) << name;
        // Presses near the row's left edge at mid-height. The asserts above make a missing or
        // hidden row fail with its name instead of clicking nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    }

    // A task in list "L" with at most a deadline set; every other field keeps its default.
    static TaskEditorData task(std::optional<QDateTime> deadline = std::nullopt)
    {
        TaskEditorData d;
        d.listId = "L";
        d.type = "task";
        d.deadlineUtc = deadline;
        return d;
    }

    AppDialog* messageShown() { return waitForDialog<AppDialog>("appDialog"); }

    // A QPointer, so a form the sheet has destroyed reads as null instead of a dangling pointer.
    QPointer<TaskEditorForm> form;
    EditorKey editorKey;
    std::vector<TaskEditorData> saved;
};

TEST_F(EditorPickersTest, EveryTimedFieldIsSetWithItsPicker)
{
    open(task());

    click("editorDeadlineText");
    auto* deadline = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(deadline, nullptr);
    EXPECT_EQ(deadline->windowTitle(), "Deadline");
    auto* allDay = deadline->findChild<QCheckBox*>("allDayCheck");
    EXPECT_TRUE(allDay->isChecked()) << "a new task starts all day";
    // quickDay1 picks 15 May, the day after today, as the expected deadline below shows. Unticking
    // all day then lets an hour and a minute be chosen.
    QTest::mouseClick(deadline->findChild<QPushButton*>("quickDay1"), Qt::LeftButton);
    allDay->click();
    choose(deadline->findChild<QComboBox*>("hourSpinner"), "14");
    choose(deadline->findChild<QComboBox*>("minuteSpinner"), "5");
    QTest::mouseClick(deadline->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->workingCopy().deadlineUtc.has_value(); }, 3000));
    EXPECT_EQ(*form->workingCopy().deadlineUtc, localDateTime({2025, 5, 15}, {14, 5}).toUTC());
    EXPECT_FALSE(form->workingCopy().isAllDay);

    click("editorDurationText");
    auto* duration = waitForDialog<DurationSpinnerDialog>();
    ASSERT_NE(duration, nullptr);
    // One step down on hours and one on minutes turns 0:00 into 1:05, which is 3600 + 300 = 3900
    // seconds.
    QTest::keyClick(duration->findChild<WheelPicker*>("hoursWheel"), Qt::Key_Down);
    QTest::keyClick(duration->findChild<WheelPicker*>("minutesWheel"), Qt::Key_Down);
    QTest::mouseClick(duration->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->workingCopy().timeToComplete == 3900; }, 3000));

    click("editorAlarmText");
    auto* alarms = waitForDialog<AlarmPickerDialog>();
    ASSERT_NE(alarms, nullptr);
    // The choices are ticked out of order, yet the offsets come back ascending: 900, then 3600.
    alarms->findChild<QCheckBox*>("alarmChoice5")->click();
    alarms->findChild<QCheckBox*>("alarmChoice3")->click();
    QTest::mouseClick(alarms->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->workingCopy().alertOffsets.isEmpty(); }, 3000));
    EXPECT_EQ(form->workingCopy().alertOffsets, (QList<OptionalDuration>{Duration(900), Duration(3600)}))
        << "picked through the row's text: sorted";

    click("editorRepeatText");
    auto* repeat = waitForDialog<RepeatSettingsDialog>();
    ASSERT_NE(repeat, nullptr);
    // The rule's anchor and allDay come from the deadline set above, 15 May at 14:05 and not all
    // day, and weekday 4 matches that Thursday.
    choose(repeat->findChild<QComboBox*>("frequencyCombo"), "Weekly");
    choose(repeat->findChild<QComboBox*>("endsCombo"), "Repeat until cancelled");
    QTest::mouseClick(repeat->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->workingCopy().recurrenceJson.has_value(); }, 3000));
    EXPECT_EQ(
        *form->workingCopy().recurrenceJson,
        R"({"frequency":"weekly","weekday":4,"duration":"forever","anchorLocal":"2025-05-15T14:05:00.000","allDay":false})");
    EXPECT_TRUE(form->hasChanges());
}

TEST_F(EditorPickersTest, ADeadlineAfterTheRepeatsEndIsToldAndNotTaken)
{
    // The deadline is 20 May at 9:00, and the rule repeats daily until local midnight at the start
    // of 22 May.
    TaskEditorData d = task(localDateTime({2025, 5, 20}, {9, 0}).toUTC());
    RecurrenceRule rule;
    rule.frequency = "daily";
    rule.duration = "until";
    rule.until = localMidnight({2025, 5, 22}).toUTC();
    rule.anchorLocal = localDateTime({2025, 5, 20}, {9, 0});
    d.recurrenceJson = rule.toJson();
    open(d, false);

    click("editorDeadlineText");
    auto* deadline = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(deadline, nullptr);
    // Moving the deadline to 22 May keeps 9:00, which is after the repeats end at midnight that
    // day. The pick is refused, and the message names 2025-05-23.
    choose(deadline->findChild<QComboBox*>("daySpinner"), "Thu 22");
    QTest::mouseClick(deadline->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    AppDialog* told = messageShown();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->windowTitle(), "Repeat ends too early");
    EXPECT_TRUE(told->findChild<QLabel*>("dialogText")->text().contains("2025-05-23"));
    // A refused pick leaves both the working copy and the changed state as they were.
    EXPECT_EQ(form->workingCopy().deadlineUtc, d.deadlineUtc) << "nothing is stored";
    EXPECT_FALSE(form->hasChanges());
    told->accept();
}

TEST_F(EditorPickersTest, ASaveWithARepeatEndingTooEarlyIsToldAndNothingIsSaved)
{
    // A draft kept across a restart: its repeat ended before its deadline came.
    TaskEditorData d = task(localDateTime({2025, 5, 20}, {9, 0}).toUTC());
    // The repeats end on 12 May, before the 20 May deadline, so this draft cannot be saved as it
    // stands.
    d.recurrenceJson = R"({"frequency":"daily","duration":"until","until":"2025-05-12T04:00:00.000Z","allDay":false})";
    open(d, true);
    QTest::mouseClick(form->findChild<QToolButton*>("editorSave"), Qt::LeftButton);
    AppDialog* told = messageShown();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->windowTitle(), "Repeat ends too early");
    // The refusal comes before onSave, so nothing is recorded.
    EXPECT_TRUE(saved.empty());
    told->accept();

    // An end on 21 May comes after the deadline, so the same save goes through. open() builds a
    // fresh form and sheet for this second attempt.
    d.recurrenceJson = R"({"frequency":"daily","duration":"until","until":"2025-05-21T04:00:00.000Z","allDay":false})";
    open(d, true);
    QTest::mouseClick(form->findChild<QToolButton*>("editorSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 1; }, 3000));
}

TEST_F(EditorPickersTest, TheNoteKeepsItsExactTextUntilTheUserChangesIt)
{
    TaskEditorData d = task();
    // The note holds a no-break space and CRLF line ends; a real edit does not keep the CRLFs.
    d.note = QString::fromUtf8("Gate code\u00a04711\r\nsee www.example.com\r\n");
    open(d, false);
    auto* preview = form->findChild<NotePreviewView*>("notePreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->links(), QStringList{"www.example.com"});

    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(3, 3));
    auto* page = window->findChild<FullScreenNoteEditor*>("noteEditPage");
    ASSERT_NE(page, nullptr);
    // Typing a character and deleting it leaves the text as it was. Done then counts no change,
    // and the note is still the original bytes, CRLFs and no-break space included.
    QTest::keyClick(page->field(), Qt::Key_X);
    QTest::keyClick(page->field(), Qt::Key_Backspace);
    QTest::mouseClick(page->findChild<QToolButton*>("noteDoneButton"), Qt::LeftButton);
    EXPECT_FALSE(form->hasChanges());
    EXPECT_EQ(form->getCurrentTaskEditorData().note.toUtf8(), d.note.toUtf8()) << "byte for byte";

    // Waits for the first page to close, so the findChild below finds the newly opened page and
    // not the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<FullScreenNoteEditor*>("noteEditPage"); }, 5000));
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(3, 3));
    page = window->findChild<FullScreenNoteEditor*>("noteEditPage");
    ASSERT_NE(page, nullptr);
    QTest::keyClicks(page->field(), "!");
    // A real edit is kept even when the page is left with Escape. The note now has LF line ends,
    // still has the no-break space, and ends with the "!" typed at its end.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(form->hasChanges());
    EXPECT_EQ(form->getCurrentTaskEditorData().note, QString::fromUtf8("Gate code\u00a04711\nsee www.example.com\n!"));
}

} // namespace
