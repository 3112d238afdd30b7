/*
 * Drives the date-time spinner dialog as a user would. Each test calls showDateTimeSpinnerDialog,
 * which returns a task, then finds the dialog with waitForDialog. It works the dialog's named
 * combo boxes, chips and buttons with clicks and keys, then resolves the task with runTask. The
 * result is a DateTimePick on OK and std::nullopt on cancel or Escape. The fixture's fixed clock
 * decides the quick-day labels and which months and days are greyed as past. editorOptions gives
 * the full editor setup, and the last test builds a date-only question by hand.
 */
#include "picker_test_window.h"
#include "support/run_task.h"
#include "widgets/pickers/date_time_spinner_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Today is Wednesday 14 May 2025 (the fixture's clock).
class DateTimeSpinnerDialogTest : public PickerWindowTest {
protected:
    DateTimeSpinnerOptions editorOptions(QDate date, QTime time, bool allDay)
    {
        // Positional fields: earliest and latest dates, initial date and time, the all-day flag,
        // two flags, title and message. The date-only test sets those two flags false, and there
        // the hour list and the chips are absent.
        return {QDate(2025, 1, 1), QDate(2100, 1, 1), date, time, allDay, true, true, "Deadline", {}};
    }

    // Finds a child by object name and returns null when no such list exists, which the date-only
    // test checks for.
    QComboBox* combo(QDialog* dialog, const char* name) { return dialog->findChild<QComboBox*>(name); }
    void press(QDialog* dialog, const char* name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(name), Qt::LeftButton);
    }
};

TEST_F(DateTimeSpinnerDialogTest, ShowsTheInitialValueAndReturnsThePick)
{
    auto answer = showDateTimeSpinnerDialog(editorOptions({2025, 5, 20}, {9, 58}, false));
    auto* dialog = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Deadline");
    EXPECT_EQ(combo(dialog, "yearSpinner")->currentText(), "2025");
    EXPECT_EQ(combo(dialog, "monthSpinner")->currentText(), "May");
    EXPECT_EQ(combo(dialog, "daySpinner")->currentText(), "Tue 20");
    EXPECT_EQ(combo(dialog, "hourSpinner")->currentText(), "9");
    // The minute list has 12 entries, so 58 is placed on the last entry, 55, without rolling into
    // the next hour.
    EXPECT_EQ(combo(dialog, "minuteSpinner")->currentText(), "55") << "09:58 starts at 55, never 60";
    EXPECT_EQ(combo(dialog, "minuteSpinner")->count(), 12);

    QStringList chips;
    for (int i = 0; i < 7; ++i)
        chips << dialog->findChild<QPushButton*>(QStringLiteral("quickDay%1").arg(i))->text();
    // Seven chips starting today, Wednesday 14: Today and Tomorrow, then weekday names through
    // Tuesday 20.
    EXPECT_EQ(chips, (QStringList{"Today", "Tomorrow", "Fri", "Sat", "Sun", "Mon", "Tue"}));

    // quickDay1 moves the day to tomorrow, Thursday 15, and keeps the month and year.
    press(dialog, "quickDay1");
    EXPECT_EQ(combo(dialog, "daySpinner")->currentText(), "Thu 15");
    choose(combo(dialog, "hourSpinner"), "14");
    choose(combo(dialog, "minuteSpinner"), "5");
    press(dialog, "dialogOkButton");
    EXPECT_EQ(runTask(std::move(answer)), (DateTimePick{{2025, 5, 15}, {14, 5}, false}));
}

TEST_F(DateTimeSpinnerDialogTest, PastDatesAreGreyedButAPastInitialDateComesBack)
{
    auto answer = showDateTimeSpinnerDialog(editorOptions({2025, 3, 31}, {8, 0}, false));
    auto* dialog = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(dialog, nullptr);
    QComboBox* month = combo(dialog, "monthSpinner");
    const auto enabled = [](QComboBox* c, int row) {
        return bool(c->model()->flags(c->model()->index(row, 0)) & Qt::ItemIsEnabled);
    };
    // Combo rows count from zero: row 2 is March, row 4 is May, and day row 30 is day 31.
    EXPECT_FALSE(enabled(month, 2)) << "March is before this month";
    EXPECT_TRUE(enabled(month, 4)) << "May";
    EXPECT_FALSE(enabled(combo(dialog, "daySpinner"), 30));

    // The keyboard skips greyed entries: from March, Up finds no earlier month that can be chosen.
    month->setFocus();
    // Up from March finds no enabled earlier month and stays put. Down skips April, which is also
    // before May, and lands on May. Day 31 carries over because May has 31 days.
    QTest::keyClick(month, Qt::Key_Up);
    EXPECT_EQ(month->currentText(), "Mar");
    QTest::keyClick(month, Qt::Key_Down);
    EXPECT_EQ(month->currentText(), "May");
    EXPECT_EQ(combo(dialog, "daySpinner")->currentText(), "Sat 31");
    choose(month, "Jun");
    // June has 30 days, so the day is clamped to 30 and the list shrinks to 30 entries.
    EXPECT_EQ(combo(dialog, "daySpinner")->currentText(), "Mon 30") << "31 May becomes 30 June";
    EXPECT_EQ(combo(dialog, "daySpinner")->count(), 30);
    press(dialog, "dialogCancelButton");
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);

    auto untouched = showDateTimeSpinnerDialog(editorOptions({2025, 3, 31}, {8, 0}, false));
    auto* again = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(again, nullptr);
    // Pressing OK without touching anything returns the past initial date exactly, even though its
    // month row is greyed.
    press(again, "dialogOkButton");
    EXPECT_EQ(runTask(std::move(untouched)), (DateTimePick{{2025, 3, 31}, {8, 0}, false}));
}

TEST_F(DateTimeSpinnerDialogTest, AllDayHidesTheTimeAndRestoresItWhenUnticked)
{
    auto answer = showDateTimeSpinnerDialog(editorOptions({2025, 5, 20}, {9, 30}, false));
    auto* dialog = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* allDay = dialog->findChild<QCheckBox*>("allDayCheck");
    QComboBox* hour = combo(dialog, "hourSpinner");
    // The height is taken before ticking, so unticking must bring back this exact height along
    // with the earlier 9:30.
    const int withTime = dialog->height();
    allDay->click();
    EXPECT_LT(dialog->height(), withTime) << "the dialog sheds the time's room";
    EXPECT_FALSE(hour->isVisible());
    allDay->click();
    EXPECT_TRUE(hour->isVisible());
    EXPECT_EQ(dialog->height(), withTime);
    EXPECT_EQ(hour->currentText(), "9");
    EXPECT_EQ(combo(dialog, "minuteSpinner")->currentText(), "30");
    allDay->click();
    // Escape dismisses even with all-day ticked, and the answer is std::nullopt rather than a
    // pick.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt) << "dismissed";
}

TEST_F(DateTimeSpinnerDialogTest, DateOnlyQuestionHasNoTimeListsNorChips)
{
    const QString message = "Remove tasks which were completed before this date.";
    DateTimeSpinnerOptions options{QDate(2015, 1, 1),
                                   QDate(2025, 1, 1),
                                   {2024, 11, 3},
                                   {16, 42},
                                   false,
                                   false,
                                   false,
                                   "Remove old tasks",
                                   message};
    auto answer = showDateTimeSpinnerDialog(options);
    auto* dialog = waitForDialog<DateTimeSpinnerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(combo(dialog, "hourSpinner"), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>("quickDay0"), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dateTimeMessage")->text(), message);
    // The year list spans 2015 to 2025 inclusive, which gives 11 entries.
    EXPECT_EQ(combo(dialog, "yearSpinner")->count(), 11);
    choose(combo(dialog, "yearSpinner"), "2022");
    press(dialog, "dialogOkButton");
    // The pick still carries a time: 16:42 comes back as 16:40, the minute entry chosen when the
    // dialog opened, and the year changes to 2022.
    EXPECT_EQ(runTask(std::move(answer)), (DateTimePick{{2022, 11, 3}, {16, 40}, false}))
        << "the minute starts on the list's nearest entry";
}

} // namespace
