/*
 * Opens the alarm picker over a test window, ticks its checkboxes by object name and checks the
 * list of alarm offsets that OK hands back. "None" excludes the other boxes in both directions.
 * The all-day variant offers seven choices without "None" and ticks nothing for a saved offset it
 * does not offer.
 */
#include "picker_test_window.h"
#include "support/run_task.h"
#include "widgets/pickers/alarm_picker_dialog.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using AlarmPickerDialogTest = PickerWindowTest;

TEST_F(AlarmPickerDialogTest, TickingAnAlarmClearsNoneAndOkReturnsTheTicks)
{
    // A saved list holding only the empty offset starts with "None" ticked.
    auto answer = showAlarmPickerDialog({std::nullopt}, false);
    auto* dialog = waitForDialog<AlarmPickerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select alarm time(s)");
    const auto box = [&](int i) { return dialog->findChild<QCheckBox*>(QStringLiteral("alarmChoice%1").arg(i)); };
    EXPECT_EQ(box(0)->text(), "None");
    EXPECT_TRUE(box(0)->isChecked());
    box(3)->click(); // 15 minutes before
    EXPECT_FALSE(box(0)->isChecked());
    // After "at due time" is ticked, ticking "None" below clears both timed boxes, and clicking
    // "None" again unticks it.
    box(1)->click(); // at due time
    box(0)->click();
    EXPECT_FALSE(box(1)->isChecked());
    EXPECT_FALSE(box(3)->isChecked());
    box(0)->click();
    box(5)->click();
    box(2)->click();
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    // Only the last two ticks remain: box 5 gives 3600 seconds and box 2 gives 300 seconds, in the
    // order listed.
    EXPECT_EQ(runTask(std::move(answer)), (QList<OptionalDuration>{Duration(3600), Duration(300)}));
}

TEST_F(AlarmPickerDialogTest, AllDayChoicesWithoutNone)
{
    // The saved 900-second offset is not among the all-day choices, so no box starts ticked and OK
    // returns an empty list.
    auto answer = showAlarmPickerDialog({Duration(900)}, true);
    auto* dialog = waitForDialog<AlarmPickerDialog>();
    ASSERT_NE(dialog, nullptr);
    const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 7);
    for (QCheckBox* box : boxes)
        EXPECT_FALSE(box->isChecked()) << "a timed offset is not offered here";
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(answer)), QList<OptionalDuration>{}) << "no alarms";
}

} // namespace
