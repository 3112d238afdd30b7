/*
 * Pins down the rules behind the item editor form, each working on a TaskEditorData working copy.
 * They decide which blocks and flags a type shows, which buttons are shown and enabled, and when
 * Enter saves. They also produce the texts of the deadline, duration, alarm, repeat and completed
 * rows, and apply the pickers' answers back to the copy. Tests that depend on the clock or the
 * 12/24-hour setting use TzEditorRowTexts, so that their expected strings are fixed. The last
 * groups cover new-item defaults, the draft copy and the confirmation questions.
 */
#include "support/time_fixtures.h"

#include "domain/friendly_text.h"
#include "domain/recurrence_rule.h"
#include "domain/rows.h"
#include "presentation/editor_form_rules.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// Minimal editor data with only a list id and a type, so each test sets just the fields it
// examines.
TaskEditorData item(const char* type)
{
    TaskEditorData d;
    d.listId = "L";
    d.type = QString::fromLatin1(type);
    return d;
}

// A weekly rule with no anchor in its text; the picker tests check that applying a deadline or a
// rule gives it one.
const QString kWeekly = QStringLiteral(R"({"frequency":"weekly","weekday":2,"duration":"forever"})");

// --- what the form shows ---

struct SectionCase {
    const char* name;
    const char* type;
    bool done;
    bool deadline;
    // Expected visibility of each block of the form; in the cases below boldButton is true only
    // for the memo.
    bool boldButton, whenBlock, deadlineRow, timeToComplete, alarmAndRepeat;
};

class EditorSectionsTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(EditorSectionsTest, ShowsTheBlocksOfTheType)
{
    const SectionCase& c = GetParam();
    TaskEditorData d = item(c.type);
    d.isDone = c.done;
    if (c.deadline)
        d.deadlineUtc = utc(2026, 3, 5, 14);
    const EditorSections s = editorSections(d);
    EXPECT_EQ(s.boldButton, c.boldButton);
    EXPECT_EQ(s.whenBlock, c.whenBlock);
    EXPECT_EQ(s.deadlineRow, c.deadlineRow);
    EXPECT_EQ(s.timeToCompleteRow, c.timeToComplete);
    EXPECT_EQ(s.alarmAndRepeatRows, c.alarmAndRepeat);
}

// Read together, the cases say: the when block is only for buckets, the duration row only for
// tasks, and the deadline row for tasks and appointments; the alarm and repeat rows need a
// deadline on an item that is not done.
INSTANTIATE_TEST_SUITE_P(
    Types, EditorSectionsTest,
    ::testing::Values(
        SectionCase{"memo", "memo", false, false, true, false, false, false, false},
        SectionCase{"bucket", "bucket", false, false, false, true, false, false, false},
        SectionCase{"taskWithoutDeadline", "task", false, false, false, false, true, true, false},
        SectionCase{"taskWithDeadline", "task", false, true, false, false, true, true, true},
        SectionCase{"doneTaskWithDeadline", "task", true, true, false, false, true, true, false},
        SectionCase{"appointmentWithDeadline", "appointment", false, true, false, false, true, false, true},
        SectionCase{"appointmentWithoutDeadline", "appointment", false, false, false, false, true, false, false}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

TEST(EditorSections, OnlyAMemoTitleFollowsItsBoldFlag)
{
    TaskEditorData memo = item("memo");
    memo.titleBold = false;
    EXPECT_FALSE(editorSections(memo).titleBold);
    memo.titleBold = true;
    EXPECT_TRUE(editorSections(memo).titleBold);
    // For any type but memo the stored titleBold is ignored and the form's title is bold.
    TaskEditorData bucket = item("bucket");
    bucket.titleBold = false;
    EXPECT_TRUE(editorSections(bucket).titleBold) << "every other type's title is always bold";
}

TEST(EditorFlags, DerivedFromTheWorkingCopy)
{
    TaskEditorData d = item("appointment");
    // A fresh appointment has no rule, and its empty alarm list reads as no alarms.
    EXPECT_FALSE(editorFlags(d).hasRepeat);
    EXPECT_TRUE(editorFlags(d).noAlarms);
    // hasRepeat only asks whether recurrenceJson holds a value, so an empty string set on the
    // optional counts as a rule.
    d.recurrenceJson = QString();
    EXPECT_TRUE(editorFlags(d).hasRepeat) << "an empty rule text still counts";
    d.recurrenceJson.reset();
    // locked is set for the appointment with a series id, and it clears once the type becomes memo
    // even though the series id stays.
    d.seriesId = QStringLiteral("S");
    EXPECT_TRUE(editorFlags(d).locked);
    d.type = "memo";
    EXPECT_FALSE(editorFlags(d).locked) << "only timed series members are locked";
    d.alertOffsets = {seconds(900)};
    EXPECT_FALSE(editorFlags(d).noAlarms);
    // A None (nullopt) entry marks cleared alarms, so noAlarms is true even next to a real offset.
    d.alertOffsets = {seconds(900), std::nullopt};
    EXPECT_TRUE(editorFlags(d).noAlarms) << "a None entry means no alarms";
}

// --- the button row ---

struct ButtonCase {
    const char* name;
    EditorButtonInputs in;
    bool saveEnabled;
    bool completeShown, completeEnabled;
    bool realiveShown, realiveEnabled;
    bool moveShown, moveEnabled;
    bool deleteEnabled;
};

// Baseline inputs: every action allowed and both optional buttons shown; canSaveUnchanged follows
// isDraft, so a new item can be saved before any edit. The expected rows imply that busy defaults
// to false, and canSave, canComplete and canDelete to true.
EditorButtonInputs inputs(bool isDraft, bool isDone, bool hasChanges)
{
    EditorButtonInputs in;
    in.isDraft = isDraft;
    in.isDone = isDone;
    in.hasChanges = hasChanges;
    in.canSaveUnchanged = isDraft;
    in.realiveShown = true;
    in.canRealive = true;
    in.moveShown = true;
    in.canMove = true;
    return in;
}

// Copies the inputs and applies one change; a captureless lambda converts to this function
// pointer, so each case can state its change inline.
EditorButtonInputs with(EditorButtonInputs in, void (*change)(EditorButtonInputs&))
{
    change(in);
    return in;
}

class EditorButtonsTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(EditorButtonsTest, FollowTheEnablingRules)
{
    const ButtonCase& c = GetParam();
    const EditorButtonStates b = editorButtonStates(c.in);
    // Save, delete and close are shown in every case; only their enabled state varies, and close
    // stays enabled even while busy.
    EXPECT_TRUE(b.save.shown);
    EXPECT_EQ(b.save.enabled, c.saveEnabled);
    EXPECT_EQ(b.complete.shown, c.completeShown);
    EXPECT_EQ(b.complete.enabled, c.completeEnabled);
    EXPECT_EQ(b.realive.shown, c.realiveShown);
    EXPECT_EQ(b.realive.enabled, c.realiveEnabled);
    EXPECT_EQ(b.move.shown, c.moveShown);
    EXPECT_EQ(b.move.enabled, c.moveEnabled);
    EXPECT_TRUE(b.del.shown);
    EXPECT_EQ(b.del.enabled, c.deleteEnabled);
    EXPECT_TRUE(b.close.shown);
    EXPECT_TRUE(b.close.enabled);
}

// From the rows: for a draft, complete, re-alive and move are hidden and delete is disabled;
// re-alive is shown only for a done item; move stays shown once done but is disabled; busy
// disables every action except close.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditorButtonsTest,
    ::testing::Values(
        ButtonCase{"newItemSavesUnchanged", inputs(true, false, false), true, false, true, false, true, false, true,
                   false},
        ButtonCase{"storedUnchanged", inputs(false, false, false), false, true, true, false, true, true, true, true},
        ButtonCase{"storedChanged", inputs(false, false, true), true, true, true, false, true, true, true, true},
        ButtonCase{"doneItem", inputs(false, true, false), false, false, true, true, true, false, true, true},
        ButtonCase{"busyDisablesEveryAction",
                   with(inputs(false, false, true), [](EditorButtonInputs& i) { i.busy = true; }), false, true, false,
                   false, false, true, false, false},
        ButtonCase{"saveRuleNotAvailable",
                   with(inputs(false, false, true), [](EditorButtonInputs& i) { i.canSave = false; }), false, true,
                   true, false, true, true, true, true},
        ButtonCase{"operationsNotAvailable",
                   with(inputs(false, false, true),
                        [](EditorButtonInputs& i) {
                            i.canComplete = false;
                            i.canDelete = false;
                            i.canMove = false;
                        }),
                   true, true, false, false, true, true, false, false},
        ButtonCase{"noReAliveOrMoveRule",
                   with(inputs(false, true, false),
                        [](EditorButtonInputs& i) {
                            i.realiveShown = false;
                            i.moveShown = false;
                        }),
                   false, false, true, false, true, false, true, true}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST(EditorEnterRule, SavesChangedOrNewItemsOnlyWhenNothingRuns)
{
    // Going by the messages, the arguments are: changes present, new item, save running, save rule
    // available. Enter saves a changed or new item only when no save runs and a save rule exists.
    EXPECT_FALSE(saveOnEnter(false, false, false, true)) << "a stored item without changes";
    EXPECT_TRUE(saveOnEnter(true, false, false, true));
    EXPECT_TRUE(saveOnEnter(false, true, false, true)) << "a new item, untouched";
    EXPECT_FALSE(saveOnEnter(true, true, true, true)) << "a save already running";
    EXPECT_FALSE(saveOnEnter(true, false, false, false)) << "no save rule";
}

// --- row texts ---

class TzEditorRowTexts : public ::testing::Test {
protected:
    // Freezes the wall clock at 10:17 and forces the 24-hour format, so words such as "today" and
    // "tomorrow" and hh:mm texts are fixed; as members, the guards hold for the whole test.
    TzEditorRowTexts()
        : clock(wall(2026, 3, 5, 10, 17))
        , format(QStringLiteral("24HR"))
    {
    }
    ClockGuard clock;
    TimeFormatGuard format;
};

TEST_F(TzEditorRowTexts, DeadlineRowReadsAsThePartSays)
{
    TaskEditorData task = item("task");
    // With no deadline the row is a placeholder, and its wording depends on the type.
    EXPECT_EQ(deadlineRowText(task).text, "Set deadline");
    EXPECT_TRUE(deadlineRowText(task).placeholder);
    TaskEditorData appointment = item("appointment");
    EXPECT_EQ(deadlineRowText(appointment).text, "Set time");

    task.deadlineUtc = wall(2026, 3, 6).toUTC();
    task.isAllDay = true;
    // An all-day deadline on the day after the frozen one reads "tomorrow" and carries the "(all
    // day)" mark.
    EXPECT_EQ(deadlineRowText(task).text, "tomorrow (all day)");
    EXPECT_FALSE(deadlineRowText(task).placeholder);

    task.isAllDay = false;
    task.deadlineUtc = wall(2026, 3, 5, 14, 30).toUTC();
    EXPECT_EQ(deadlineRowText(task).text, "14:30 today");

    task.isDone = true;
    task.isAllDay = true;
    // Once the item is done the all-day mark is dropped, and the text is formatFriendlyDateTime of
    // the local deadline.
    EXPECT_EQ(deadlineRowText(task).text, formatFriendlyDateTime(wall(2026, 3, 5, 14, 30)))
        << "a done item's all-day deadline is not marked";
    task.deadlineUtc.reset();
    // A done item with no deadline shows "Not specified".
    EXPECT_EQ(deadlineRowText(task).text, "Not specified");

    EXPECT_EQ(deadlineLabel("task"), "Deadline");
    EXPECT_EQ(deadlineLabel("appointment"), "Appointment at");
}

TEST_F(TzEditorRowTexts, DurationAlarmAndRepeatRows)
{
    TaskEditorData d = item("task");
    EXPECT_EQ(durationRowText(d).text, "How long will it take to do this?");
    // timeToComplete is in seconds: 3*3600 + 60 = 10860 reads as 3 hours and a singular 1 minute.
    d.timeToComplete = 3 * 3600 + 60;
    EXPECT_EQ(durationRowText(d).text, "3 hours, 1 minute");
    d.timeToComplete = 0;
    d.isDone = true;
    EXPECT_EQ(durationRowText(d).text, "Not specified?");
    d.isDone = false;

    EXPECT_EQ(alarmRowText(d).text, "Set an alarm");
    d.alertOffsets = {std::nullopt};
    EXPECT_EQ(alarmRowText(d).text, "Set an alarm") << "the cleared state holds only None";
    // Offsets are seconds before the due time, so 3600 reads "1 hour before" and -1800 reads "30
    // minutes after"; the text orders them from the largest offset down, whatever the stored
    // order.
    d.alertOffsets = {seconds(0), seconds(-1800), seconds(3600)};
    EXPECT_EQ(alarmRowText(d).text, "Alarms: 1 hour before, At due time, 30 minutes after.");

    d.deadlineUtc = wall(2026, 3, 10, 9).toUTC();
    // Without recurrenceJson the row reads "Does not repeat" even though a deadline is set.
    EXPECT_EQ(repeatRowText(d), "Does not repeat");
    d.recurrenceJson = kWeekly;
    d.recurrenceExceptionsHR = QStringLiteral(" (except tomorrow)");
    EXPECT_EQ(repeatRowText(d), "Repeats: " + d.ruleStrHr() + "  (except tomorrow).");
    d.recurrenceExceptionsHR.reset();
    EXPECT_EQ(repeatRowText(d), "Repeats: " + d.ruleStrHr() + ".") << "trailing space removed";
    // A rule text that does not parse becomes a "Repeats: unreadable rule" text rather than an
    // exception, so a bad stored rule still lets the form open.
    d.recurrenceJson = QStringLiteral("not json");
    EXPECT_TRUE(repeatRowText(d).startsWith("Repeats: unreadable rule")) << "an unreadable rule is shown, not thrown";
}

TEST_F(TzEditorRowTexts, CompletedLineOfADoneBucketItem)
{
    TaskEditorData d = item("bucket");
    d.isDone = true;
    // A done bucket without completedUtc gets an empty line.
    EXPECT_EQ(completedLine(d), "") << "done without a completion time";
    d.completedUtc = wall(2026, 3, 4, 8, 5).toUTC();
    // 08:05 on the day before the frozen day reads "Completed: 08:05 yesterday".
    EXPECT_EQ(completedLine(d), "Completed: 08:05 yesterday");
}

// --- the controls' changes ---

TEST_F(TzEditorRowTexts, DeadlinePickerStartsWhereThePartSays)
{
    TaskEditorData appointment = item("appointment");
    // An appointment without a deadline opens at the next whole hour after the frozen 10:17, which
    // is 11:00, with a timed value; its date range runs from the first day of the frozen year to
    // the start of 2100.
    DeadlinePickerStart start = deadlinePickerStart(appointment);
    EXPECT_EQ(start.title, "Appointment time");
    EXPECT_EQ(start.initialLocal, wall(2026, 3, 5, 11));
    EXPECT_FALSE(start.initialAllDay);
    EXPECT_EQ(start.firstDateLocal, wall(2026, 1, 1));
    EXPECT_EQ(start.lastDateLocal, wall(2100, 1, 1));

    clock.set(wall(2026, 3, 5, 23, 40));
    // Past 23:00 the next hour falls on the next day, so the picker opens at that day's midnight.
    EXPECT_EQ(deadlinePickerStart(appointment).initialLocal, wall(2026, 3, 6)) << "after 23:00: tomorrow's midnight";

    TaskEditorData task = item("task");
    // A task without a deadline opens all day, on today's midnight.
    start = deadlinePickerStart(task);
    EXPECT_EQ(start.title, "Deadline");
    EXPECT_EQ(start.initialLocal, wall(2026, 3, 5));
    EXPECT_TRUE(start.initialAllDay);

    // An existing timed deadline comes back in local time, together with its all-day flag.
    task.deadlineUtc = wall(2026, 4, 1, 9).toUTC();
    task.isAllDay = false;
    start = deadlinePickerStart(task);
    EXPECT_EQ(start.initialLocal, wall(2026, 4, 1, 9));
    EXPECT_FALSE(start.initialAllDay);
}

TEST_F(TzEditorRowTexts, PickedDeadlineEmptiesAlarmsOnlyWhenAllDayFlips)
{
    TaskEditorData d = item("task");
    d.alertOffsets = {seconds(900)};
    // When the all-day state matches the one the picker opened with, only the deadline changes,
    // stored as UTC.
    applyPickedDeadline(d, wall(2026, 3, 9, 15, 45), /*allDay=*/false, /*initialAllDay=*/false);
    EXPECT_EQ(d.deadlineUtc, wall(2026, 3, 9, 15, 45).toUTC());
    EXPECT_EQ(d.alertOffsets.size(), 1) << "same all-day state keeps the alarms";

    // Switching to all day stores the chosen date's local midnight, drops the 15:45, and empties
    // the alarms because the all-day state differs from the initial one.
    applyPickedDeadline(d, wall(2026, 3, 10, 15, 45), /*allDay=*/true, /*initialAllDay=*/false);
    EXPECT_EQ(d.deadlineUtc, wall(2026, 3, 10).toUTC()) << "all day: the date's local midnight";
    EXPECT_TRUE(d.isAllDay);
    EXPECT_TRUE(d.alertOffsets.isEmpty());
}

TEST_F(TzEditorRowTexts, PickedDeadlineReanchorsTheRuleEvenOnTheSameDay)
{
    TaskEditorData d = item("appointment");
    d.deadlineUtc = wall(2026, 3, 10, 9).toUTC();
    d.recurrenceJson = kWeekly;
    // Even with the same date and time, the rule's anchor is rewritten from the picked deadline,
    // and the rule's isAllDay follows it.
    applyPickedDeadline(d, wall(2026, 3, 10, 9), false, false);
    const RecurrenceRule rule = RecurrenceRule::fromJson(*d.recurrenceJson);
    ASSERT_TRUE(rule.anchorLocal.has_value());
    EXPECT_EQ(rule.anchorLocal->toUTC(), wall(2026, 3, 10, 9).toUTC());
    EXPECT_EQ(rule.isAllDay, false);
}

TEST_F(TzEditorRowTexts, ClearingTheDeadlineKeepsTheRule)
{
    TaskEditorData d = item("task");
    d.deadlineUtc = wall(2026, 3, 10, 9).toUTC();
    d.alertOffsets = {seconds(900)};
    d.recurrenceJson = kWeekly;
    // clearDeadline drops the deadline and the alarms but keeps recurrenceJson; with no deadline
    // the alarm and repeat rows are hidden, and the kept rule with them.
    clearDeadline(d);
    EXPECT_FALSE(d.deadlineUtc.has_value());
    EXPECT_TRUE(d.alertOffsets.isEmpty());
    EXPECT_EQ(d.recurrenceJson, kWeekly);
    EXPECT_FALSE(editorSections(d).alarmAndRepeatRows);
}

TEST(EditorAlarms, SameSetIsNoChangeAndTheRowTextSorts)
{
    TaskEditorData d = item("task");
    d.alertOffsets = {seconds(900), seconds(0)};
    // Alarms compare as a set: another order counts as no change, returns false, and leaves the
    // stored order untouched.
    EXPECT_FALSE(applyPickedAlarms(d, {seconds(0), seconds(900)}, true)) << "another order, same alarms";
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{seconds(900), seconds(0)}));

    // sort set to true orders the offsets ascending: -60, 0, 3600.
    EXPECT_TRUE(applyPickedAlarms(d, {seconds(3600), seconds(-60), seconds(0)}, /*sort=*/true));
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{seconds(-60), seconds(0), seconds(3600)}));

    // sort set to false keeps the picker's order as given.
    EXPECT_TRUE(applyPickedAlarms(d, {seconds(3600), seconds(-60)}, /*sort=*/false));
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{seconds(3600), seconds(-60)})) << "the picker's order";

    clearAlarms(d);
    // clearAlarms stores the single None marker rather than an empty list, and editorFlags reads
    // that marker as no alarms.
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{std::nullopt}));
}

TEST_F(TzEditorRowTexts, PickedRuleTakesTheDeadlineAsAnchorAndIgnoresAnIdenticalText)
{
    TaskEditorData d = item("task");
    d.deadlineUtc = wall(2026, 3, 10, 9).toUTC();
    // The answer is parsed with ordered_json so the picker's key order is kept when it becomes
    // rule text.
    const auto answer = nlohmann::ordered_json::parse(kWeekly.toStdString());
    EXPECT_TRUE(applyPickedRule(d, answer));
    const RecurrenceRule rule = RecurrenceRule::fromJson(*d.recurrenceJson);
    ASSERT_TRUE(rule.anchorLocal.has_value());
    EXPECT_EQ(rule.anchorLocal->toUTC(), wall(2026, 3, 10, 9).toUTC());
    // Applying the same answer again yields identical text, so it returns false.
    EXPECT_FALSE(applyPickedRule(d, answer)) << "the same rule again";

    clearRepeat(d);
    EXPECT_FALSE(d.recurrenceJson.has_value());
    EXPECT_FALSE(editorFlags(d).hasRepeat);
    // An array is not a rule object, so applyPickedRule throws RecurrenceRuleError instead of
    // storing it.
    EXPECT_THROW(applyPickedRule(d, nlohmann::ordered_json::array()), RecurrenceRuleError);
}

// --- new items ---

TEST_F(TzEditorRowTexts, NewItemDefaultsFollowTheList)
{
    TaskList todo;
    todo.id = "T";
    todo.type = "todo";
    TaskEditorData d = newItemEditorData(todo);
    EXPECT_EQ(d.listId, "T");
    EXPECT_EQ(d.type, "task");
    EXPECT_EQ(d.sortOrder, 1000000000);
    EXPECT_FALSE(d.deadlineUtc.has_value());
    EXPECT_FALSE(d.isAllDay);
    EXPECT_FALSE(d.titleBold);
    EXPECT_TRUE(d.alertOffsets.isEmpty());

    TaskList bucket;
    bucket.id = "B";
    bucket.type = "bucket";
    EXPECT_EQ(newItemEditorData(bucket).type, "bucket");
    TaskList memo;
    memo.type = "memo";
    EXPECT_EQ(newItemEditorData(memo).type, "memo");

    // Given a date and a type, the new item's deadline is that date's local midnight, marked all
    // day.
    d = newItemEditorData(todo, QDate(2026, 3, 20), QStringLiteral("appointment"));
    EXPECT_EQ(d.type, "appointment");
    EXPECT_EQ(d.deadlineUtc, wall(2026, 3, 20).toUTC());
    EXPECT_TRUE(d.isAllDay);
}

TEST(EditorDraft, FormDataIsNeverDoneNorInASeries)
{
    TaskEditorData draft = item("task");
    draft.title = "t";
    draft.note = "n";
    draft.importance = 2;
    draft.sortOrder = 5;
    draft.seriesId = QStringLiteral("S");
    draft.isDone = true;
    draft.completedUtc = utc(2026, 1, 1);
    draft.dateTimeCompleted = utc(2026, 1, 1);
    draft.recurrenceJson = kWeekly;
    draft.recurrenceExceptionsHR = QStringLiteral(" (except today)");
    draft.alertOffsets = {seconds(60)};
    // draftFormData keeps the content, the rule and the alarms, resets sortOrder to the new-item
    // default, and drops the done state, the completion times, the series link and the exception
    // text.
    const TaskEditorData d = draftFormData(draft);
    EXPECT_EQ(d.title, "t");
    EXPECT_EQ(d.note, "n");
    EXPECT_EQ(d.importance, 2);
    EXPECT_EQ(d.sortOrder, 1000000000);
    EXPECT_EQ(d.recurrenceJson, kWeekly);
    EXPECT_EQ(d.alertOffsets, draft.alertOffsets);
    EXPECT_FALSE(d.isDone);
    EXPECT_FALSE(d.seriesId.has_value());
    EXPECT_FALSE(d.completedUtc.has_value());
    EXPECT_FALSE(d.dateTimeCompleted.has_value());
    EXPECT_FALSE(d.recurrenceExceptionsHR.has_value());
}

// --- questions ---

TEST(EditorQuestions, QuoteTheTitleOrNameTheType)
{
    EXPECT_EQ(completeQuestion("task", "Pay rent").title, "Complete task?");
    EXPECT_EQ(completeQuestion("task", "Pay rent").text, "Mark \"Pay rent\" as complete?");
    EXPECT_EQ(completeQuestion("bucket", "").text, "Mark this bucket as complete?");
    EXPECT_EQ(deleteQuestion("memo", "").title, "Delete memo?");
    EXPECT_EQ(deleteQuestion("memo", "").text, "Are you sure you want to delete this memo?");
    // The title is quoted literally; "%" and "%1" inside it are not replaced like placeholders.
    EXPECT_EQ(deleteQuestion("appointment", "50% %1 off").text, "Are you sure you want to delete \"50% %1 off\"?");
    EXPECT_EQ(unsavedChangesQuestion().title, "Unsaved changes");
    EXPECT_EQ(unsavedChangesQuestion().text, "Do you want to save your changes?");
}

} // namespace
