/*
 * Tests the repeat settings dialog that showRepeatSettingsDialog opens. It takes an optional rule
 * JSON, an optional deadline and an all-day flag, under the fixed clock and New York zone of
 * PickerWindowTest. open() keeps the dialog's answer Task and waits for the dialog to show.
 * pressOk clicks OK and runs that Task to get the rule JSON, or nullopt when the dialog was
 * dismissed. Parameterised cases act on the combos and fields and compare the exact JSON. Other
 * tests cover the end-date picker's bounds, the count field's validation, the layout fitting each
 * state, and how a change of frequency resets the chosen phrase.
 */
#include "picker_test_window.h"
#include "support/run_task.h"
#include "widgets/repeat_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {

// Finds a child by object name; the result is nullptr when no child of that type has the name.
template <class W>
W* child(QDialog* dialog, const char* name)
{
    return dialog->findChild<W*>(name);
}

QComboBox* combo(QDialog* dialog, const char* name)
{
    return child<QComboBox>(dialog, name);
}

QPushButton* ok(QDialog* dialog)
{
    return child<QPushButton>(dialog, "dialogOkButton");
}

// Today is Wednesday 14 May 2025; deadlines are New York wall times.
class RepeatDialogTest : public PickerWindowTest {
protected:
    // Emplacing replaces any earlier answer Task. pressOk and the tests move it out into runTask
    // to read what the dialog returned.
    RepeatSettingsDialog* open(std::optional<QString> existing, std::optional<QDateTime> deadline, bool allDay)
    {
        answer.emplace(showRepeatSettingsDialog(existing, deadline, allDay));
        return waitForDialog<RepeatSettingsDialog>();
    }

    std::optional<QString> pressOk(QDialog* dialog)
    {
        QTest::mouseClick(ok(dialog), Qt::LeftButton);
        // The answer is moved out, so answer holds a moved-from Task afterwards until the next
        // open().
        return runTask(std::move(*answer));
    }

    std::optional<QCoro::Task<std::optional<QString>>> answer;
};

// Builds a New York wall time and returns it in UTC. For example, ny(2025, 5, 20, 9) is 13:00 UTC,
// because New York is four hours behind UTC in May.
QDateTime ny(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("America/New_York")).toUTC();
}

// act runs on the open dialog before OK is pressed. json is the exact rule text expected, so field
// order and every field count.
struct DialogCase {
    const char* name;
    std::optional<QString> existing;
    QDateTime deadline;
    bool allDay;
    std::function<void(RepeatSettingsDialog*)> act;
    QString json;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatDialogChoicesTest : public RepeatDialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(RepeatDialogChoicesTest, ChoicesGiveTheRuleJson)
{
    const DialogCase& c = GetParam();
    RepeatSettingsDialog* dialog = open(c.existing, c.deadline, c.allDay);
    ASSERT_NE(dialog, nullptr);
    c.act(dialog);
    EXPECT_EQ(pressOk(dialog), c.json);
}

// In the last case nothing is changed, yet a reopened nth-weekday rule is saved as day-of-month
// 20. The day comes from the deadline, not from the stored pattern.
INSTANTIATE_TEST_SUITE_P(
    Dialog, RepeatDialogChoicesTest,
    ::testing::Values(
        DialogCase{
            "monthlyNthWeekdayThreeTimes", std::nullopt, ny(2025, 5, 20, 9), false,
            [](RepeatSettingsDialog* d) {
                // A timed deadline of Tuesday 20 May 09:00 starts on Monthly. In May 2025 the
                // Tuesdays fall on 6, 13, 20 and 27, so the 20th is the third one, giving week 3
                // and weekday 2. The time is formatted with the current locale so the phrase
                // matches on any system.
                EXPECT_EQ(combo(d, "frequencyCombo")->currentText(), "Monthly");
                choose(combo(d, "repeatAtCombo"),
                       "third Tue of the month at " + QLocale().toString(QTime(9, 0), QLocale::ShortFormat));
                child<QLineEdit>(d, "countField")->setText("3");
            },
            R"({"frequency":"monthly","pattern":"nthWeekday","week":3,"weekday":2,"duration":"count","count":3,"anchorLocal":"2025-05-20T09:00:00.000","allDay":false})"},
        DialogCase{
            "weeklyForeverAllDay", std::nullopt, ny(2025, 5, 20), true,
            [](RepeatSettingsDialog* d) {
                // With an all-day deadline the weekly phrase has no time. Choosing to repeat until
                // cancelled hides the count field and writes duration forever with no count.
                choose(combo(d, "frequencyCombo"), "Weekly");
                EXPECT_EQ(combo(d, "repeatAtCombo")->currentText(), "Every Tue, all day");
                choose(combo(d, "endsCombo"), "Repeat until cancelled");
                EXPECT_FALSE(child<QLineEdit>(d, "countField")->isVisible());
            },
            R"({"frequency":"weekly","weekday":2,"duration":"forever","anchorLocal":"2025-05-20T00:00:00.000","allDay":true})"},
        DialogCase{
            "reopenedOnceRule", R"({"frequency":"annual","duration":"once","count":0})", ny(2025, 5, 20), true,
            [](RepeatSettingsDialog* d) {
                // A stored once rule with count 0 reopens as a count of 1 and is saved as count 1.
                // Its day and month, 20 and 5, are taken from the deadline.
                EXPECT_EQ(combo(d, "endsCombo")->currentText(), "Repeat a number of times");
                EXPECT_EQ(child<QLineEdit>(d, "countField")->text(), "1");
                EXPECT_EQ(combo(d, "repeatAtCombo")->currentText(), "Every 20th May, all day");
            },
            R"({"frequency":"annual","day":20,"month":5,"duration":"count","count":1,"anchorLocal":"2025-05-20T00:00:00.000","allDay":true})"},
        DialogCase{
            "reopenedNthWeekdayStartsOnTheDayOfMonth",
            R"({"frequency":"monthly","pattern":"nthWeekday","week":3,"weekday":2,"duration":"forever"})",
            ny(2025, 5, 20, 9), false, [](RepeatSettingsDialog*) {},
            R"({"frequency":"monthly","pattern":"dayOfMonth","day":20,"duration":"forever","anchorLocal":"2025-05-20T09:00:00.000","allDay":false})"}));

TEST_F(RepeatDialogTest, EndDateStartsAfterTheFirstOccurrence)
{
    RepeatSettingsDialog* dialog = open(std::nullopt, ny(2025, 5, 20, 9), false);
    ASSERT_NE(dialog, nullptr);
    choose(combo(dialog, "endsCombo"), "Repeat until date");
    auto* until = child<QPushButton>(dialog, "untilButton");
    EXPECT_EQ(until->text(), "Pick end date");
    EXPECT_FALSE(ok(dialog)->isEnabled()) << "no end date yet";

    QTest::mouseClick(until, Qt::LeftButton);
    auto* picker = waitForDialog<EndDatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    // A timed item due 20 May can end no earlier than 21 May, so the calendar opens there.
    // Selecting 19 May is refused and the selection stays on 21 May.
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2025, 5, 21)) << "a timed item: the next day";
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2025, 5, 21));
    picker->calendar()->setSelectedDate(QDate(2025, 5, 19));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2025, 5, 21)) << "earlier days cannot be picked";
    picker->calendar()->setSelectedDate(QDate(2025, 6, 1));
    QTest::mouseClick(child<QPushButton>(picker, "endDateOk"), Qt::LeftButton);

    EXPECT_EQ(until->text(), "Until: 2025-06-01");
    EXPECT_TRUE(ok(dialog)->isEnabled());
    // The until value is midnight of 1 June in New York, stored as 04:00 UTC; anchorLocal keeps
    // the deadline's wall time.
    EXPECT_EQ(
        pressOk(dialog),
        R"({"frequency":"monthly","pattern":"dayOfMonth","day":20,"duration":"until","until":"2025-06-01T04:00:00.000Z","anchorLocal":"2025-05-20T09:00:00.000","allDay":false})");
}

TEST_F(RepeatDialogTest, AnEndBeforeTheFirstOccurrenceIsToldAndCannotBeGiven)
{
    // The stored end, 04:00 UTC on 20 May, is midnight of that day in New York and comes before
    // the 09:00 first occurrence. So the error names 21 May, OK is disabled, and Return cannot
    // accept either.
    const QString existing = R"({"frequency":"daily","duration":"until","until":"2025-05-20T04:00:00.000Z"})";
    RepeatSettingsDialog* dialog = open(existing, ny(2025, 5, 20, 9), false);
    ASSERT_NE(dialog, nullptr);
    auto* error = child<QLabel>(dialog, "untilError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains("2025-05-21")) << error->text().toStdString();
    EXPECT_FALSE(ok(dialog)->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Enter does not accept it either";

    QTest::mouseClick(child<QPushButton>(dialog, "untilButton"), Qt::LeftButton);
    auto* picker = waitForDialog<EndDatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    // Pressing OK in the picker at its first day, 21 May, clears the error and enables OK.
    // Cancelling the dialog then yields nullopt.
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2025, 5, 21)) << "opens at the earliest day";
    QTest::mouseClick(child<QPushButton>(picker, "endDateOk"), Qt::LeftButton);
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(ok(dialog)->isEnabled());
    QTest::mouseClick(child<QPushButton>(dialog, "dialogCancelButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(*answer)), std::nullopt);

    // An all-day item may end on its own day, but never before today.
    RepeatSettingsDialog* allDay = open(std::nullopt, ny(2025, 5, 20), true);
    ASSERT_NE(allDay, nullptr);
    // An all-day item due 20 May may end that same day, with no day added as for a timed item.
    EXPECT_EQ(allDay->earliestEndDate(), QDate(2025, 5, 20));
    allDay->reject();
    RepeatSettingsDialog* past = open(std::nullopt, ny(2025, 5, 2), true);
    ASSERT_NE(past, nullptr);
    // An all-day deadline of 2 May lies in the past, so the earliest end is clamped to today, 14
    // May, from the fixture clock.
    EXPECT_EQ(past->earliestEndDate(), QDate(2025, 5, 14));
    past->reject();
}

TEST_F(RepeatDialogTest, CountFieldTakesOneToThreeDigits)
{
    RepeatSettingsDialog* dialog = open(std::nullopt, ny(2025, 5, 20, 9), false);
    ASSERT_NE(dialog, nullptr);
    auto* field = child<QLineEdit>(dialog, "countField");
    auto* error = child<QLabel>(dialog, "countError");
    EXPECT_EQ(field->text(), "1");
    EXPECT_FALSE(error->isVisible());

    // Emptying the field shows "At least 1" and disables OK, and typing 0 keeps it disabled.
    // Typing "x12-345" keeps only digits and stops at three, leaving 123, which is valid.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(error->text(), "At least 1");
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(ok(dialog)->isEnabled());
    QTest::keyClicks(field, "0");
    EXPECT_FALSE(ok(dialog)->isEnabled());
    field->clear();
    QTest::keyClicks(field, "x12-345");
    EXPECT_EQ(field->text(), "123") << "digits only, three at most";
    EXPECT_TRUE(ok(dialog)->isEnabled());

    // The count rule only matters while ending after a number of times. Choosing an end date with
    // none picked disables OK, and choosing until cancelled enables it again.
    choose(combo(dialog, "endsCombo"), "Repeat until date");
    EXPECT_FALSE(ok(dialog)->isEnabled());
    choose(combo(dialog, "endsCombo"), "Repeat until cancelled");
    EXPECT_TRUE(ok(dialog)->isEnabled());
    dialog->reject();
}

TEST_F(RepeatDialogTest, TheDialogFollowsItsContentInEveryState)
{
    RepeatSettingsDialog* dialog = open(std::nullopt, ny(2025, 5, 20, 9), false);
    ASSERT_NE(dialog, nullptr);
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto* field = child<QLineEdit>(dialog, "countField");
    QComboBox* ends = combo(dialog, "endsCombo");
    // Everything shown lies in view, no scroll bar, and no block drifts away from the one above it.
    const auto expectFitted = [&](QWidget* last) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return last->isVisible(); }, 2000));
        QTest::qWait(0); // the layout requests of the change
        QApplication::processEvents();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << "bottom " << inView.bottom() << " of " << scroll->viewport()->height();
        // Distance from the bottom of the ends combo to the top of the last block. Under 60 pixels
        // means leftover space did not push the block down.
        const int belowEnds = last->mapTo(scroll->widget(), QPoint(0, 0)).y()
                              - ends->mapTo(scroll->widget(), QPoint(0, ends->height())).y();
        EXPECT_LT(belowEnds, 60) << "the last block stays under Ends";
    };

    // Each step changes which block is last. The error label appears under an emptied count, the
    // end-date button appears for an end date, and only the ends combo is left when repeating
    // forever.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    {
        SCOPED_TRACE("count emptied");
        expectFitted(child<QLabel>(dialog, "countError"));
    }
    choose(ends, "Repeat until date");
    {
        SCOPED_TRACE("until");
        expectFitted(child<QPushButton>(dialog, "untilButton"));
    }
    choose(ends, "Repeat until cancelled");
    {
        SCOPED_TRACE("forever");
        expectFitted(ends);
        // With nothing below the ends combo, the dialog's height stays within one pixel of its
        // size hint.
        EXPECT_LT(dialog->height(), dialog->sizeHint().height() + 2) << "no room left over to float in";
    }
    dialog->reject();
}

TEST_F(RepeatDialogTest, FrequencyChangeReturnsToTheFirstPhrase)
{
    // Saturday 31 May at 09:05 offers the 31st and the fifth Saturday, since the Saturdays of May
    // 2025 are 3, 10, 17, 24 and 31. After the fifth Saturday is chosen, switching to Weekly and
    // back to Monthly returns to the first phrase.
    RepeatSettingsDialog* dialog = open(std::nullopt, ny(2025, 5, 31, 9, 5), false);
    ASSERT_NE(dialog, nullptr);
    QComboBox* repeatAt = combo(dialog, "repeatAtCombo");
    const QString at = " at " + QLocale().toString(QTime(9, 5), QLocale::ShortFormat);
    EXPECT_EQ(dialog->repeatAtOptions(), (QStringList{"31st of each month" + at, "fifth Sat of the month" + at}));
    choose(repeatAt, "fifth Sat of the month" + at);
    choose(combo(dialog, "frequencyCombo"), "Weekly");
    choose(combo(dialog, "frequencyCombo"), "Monthly");
    EXPECT_EQ(repeatAt->currentText(), "31st of each month" + at);
    EXPECT_FALSE(child<QComboBox>(dialog, "weekOfMonthCombo")->isVisible()) << "only without a deadline";
    dialog->reject();
    EXPECT_EQ(runTask(std::move(*answer)), std::nullopt);

    // Without a deadline, week-of-month and weekday combos are shown. Choosing second and Fri
    // gives week 2 and weekday 5, and the JSON carries no anchorLocal.
    RepeatSettingsDialog* noDeadline = open(std::nullopt, std::nullopt, false);
    ASSERT_NE(noDeadline, nullptr);
    EXPECT_TRUE(child<QComboBox>(noDeadline, "weekOfMonthCombo")->isVisible());
    choose(combo(noDeadline, "weekOfMonthCombo"), "second");
    choose(combo(noDeadline, "weekdayCombo"), "Fri");
    EXPECT_EQ(
        pressOk(noDeadline),
        R"({"frequency":"monthly","pattern":"nthWeekday","week":2,"weekday":5,"duration":"count","count":1,"allDay":false})");
}

} // namespace
