/*
 * Drives the duration dialog as a user would and checks the answer it gives. Each test shows the
 * dialog, waits for it to appear, reads or turns its months, days, hours and minutes wheels, and
 * then closes it with OK or Cancel. The answer is read with runTask after the dialog has closed:
 * OK gives a duration and Cancel gives std::nullopt.
 */
#include "picker_test_window.h"
#include "support/run_task.h"
#include "widgets/kit/wheel_picker.h"
#include "widgets/pickers/duration_spinner_dialog.h"

#include <QPushButton>

namespace {

using DurationSpinnerDialogTest = PickerWindowTest;

constexpr qint64 kDay = 86400;

// Reads the four wheels in the order months, days, hours, minutes, which is the order of every
// expected list below.
QStringList wheelTexts(QDialog* dialog)
{
    QStringList texts;
    for (const char* name : {"monthsWheel", "daysWheel", "hoursWheel", "minutesWheel"})
        texts << dialog->findChild<WheelPicker*>(name)->currentText();
    return texts;
}

TEST_F(DurationSpinnerDialogTest, UntouchedWheelsGiveTheStoredDurationBack)
{
    struct Case {
        qint64 stored;
        QStringList shown;
    };
    // The expected readings count a month as 30 days: 45 days show as 1 and 15, and 390 days show
    // as 13 and 0. Seven minutes show as 5 on the minutes wheel, yet OK still gives back the
    // stored 7 minutes, because no wheel was moved.
    const std::vector<Case> cases{
        {45 * kDay, {"1", "15", "0", "0"}},
        {7 * 60, {"0", "0", "0", "5"}},
        {390 * kDay, {"13", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        auto answer = showDurationSpinnerDialog(Duration(c.stored));
        auto* dialog = waitForDialog<DurationSpinnerDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Time to complete task");
        EXPECT_EQ(wheelTexts(dialog), c.shown) << c.stored;
        QTest::mouseClick(dialog->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(answer)), Duration(c.stored)) << "7 minutes stay 7, 13 months stay 13";
    }
}

TEST_F(DurationSpinnerDialogTest, TurningTheWheelsSetsTheDuration)
{
    auto answer = showDurationSpinnerDialog(Duration(7 * 60));
    auto* dialog = waitForDialog<DurationSpinnerDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* minutes = dialog->findChild<WheelPicker*>("minutesWheel");
    // There are twelve minute choices, and one step down from the 5 shown moves to 10.
    EXPECT_EQ(minutes->items().size(), 12);
    QTest::keyClick(minutes, Qt::Key_Down);
    QTest::keyClick(dialog->findChild<WheelPicker*>("hoursWheel"), Qt::Key_End);
    QTest::keyClick(dialog->findChild<WheelPicker*>("daysWheel"), Qt::Key_End);
    QTest::keyClick(dialog->findChild<WheelPicker*>("monthsWheel"), Qt::Key_End);
    // End on each of the other wheels picks 12 months, 30 days and 23 hours. 12 × 30 + 30 = 390
    // days, which with 23 hours and 10 minutes is the duration expected on OK.
    EXPECT_EQ(wheelTexts(dialog), (QStringList{"12", "30", "23", "10"}));
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialogOkButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(answer)), Duration(390 * kDay + 23 * 3600 + 10 * 60));

    // Cancel gives no duration, whatever the wheels show.
    auto cancelled = showDurationSpinnerDialog(Duration(60));
    auto* again = waitForDialog<DurationSpinnerDialog>();
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again->findChild<QPushButton*>("dialogCancelButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);
}

} // namespace
