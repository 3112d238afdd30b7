/*
 * Checks decideStoredItemSave, which compares the row the editor opened with the edited working
 * copy and returns a plan without writing anything. When the edit touches a repeat series, it
 * first asks the user through the prompter. Each table row gives the opened row, an edit, the
 * answers to queue, and the expected question titles, plan kind, editor action, messages and alarm
 * flag. The prompter hands out queued answers in order, and an empty label stands for closing a
 * question without a button. The test also checks fields that every plan carries whatever it
 * writes, and that no question text holds underscore or asterisk emphasis.
 */
#include "support/label_prompter.h"
#include "support/run_task.h"
#include "support/time_fixtures.h"

#include "services/editing/stored_item_save_decision.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Write = StoredItemSavePlan::Write;
using Editor = StoredItemSaveDecision::Editor;

// Cases that write the whole series expect the series wording; most single-row writes expect the
// item wording; cases that write nothing expect no text.
const QString kItemGone = QStringLiteral("This item no longer exists.");
const QString kSeriesGone = QStringLiteral("This repeat series no longer exists.");
// A daily rule in the JSON text form the working copy keeps. It serves both as a member's series
// rule and as a repeat added to the stand-alone task.
const QString kDailyRule = QStringLiteral(R"({"frequency":"daily"})");

// Rows as the editor opens them, without any store: a stand-alone task due Friday 20 June 2025 10:00
// with an alarm, and a generated member of a task series due Wednesday 18 June 09:00.
Task standalone()
{
    Task t;
    t.id = QStringLiteral("T");
    t.title = QStringLiteral("Title of T");
    t.listId = QStringLiteral("todo");
    t.type = QStringLiteral("task");
    t.deadlineUtc = wall(2025, 6, 20, 10, 0);
    t.timeToComplete = 1800;
    t.alertOffsets = QStringLiteral("600");
    return t;
}
Task member()
{
    // member copies everything from standalone, so the two differ only in id, series and deadline.
    Task t = standalone();
    t.id = QStringLiteral("M");
    t.seriesId = QStringLiteral("S");
    t.deadlineUtc = wall(2025, 6, 18, 9, 0);
    return t;
}
Task done()
{
    Task t = member();
    // Setting a completion time makes the member count as done; the table expects a plain
    // whole-row save for it, with no question.
    t.dateTimeCompleted = wall(2025, 6, 18, 9, 30);
    return t;
}

// The working copy as the editor opens the row: a member's with its series' rule text.
TaskEditorData workingCopyOf(const Task& opened)
{
    // fromDbTask gives no rule text, so a member's copy is given the daily rule here; an unedited
    // member copy then keeps both its series id and its rule.
    TaskEditorData data = TaskEditorData::fromDbTask(opened);
    if (opened.seriesId)
        data.recurrenceJson = kDailyRule;
    return data;
}

// One table row. The defaults below describe a case that writes nothing and closes the editor with
// no messages, so each row lists only what differs.
struct DecisionCase {
    const char* name;
    std::function<Task()> opened;
    std::function<void(TaskEditorData&)> edit;
    bool listMissing = false;
    std::vector<const char*> answers = {}; // button labels; "" closes the question without a button
    std::vector<QString> asked = {}; // the titles of the questions, in order
    Write write = Write::nothing;
    Editor editor = Editor::close;
    QString message = {};
    // goneMessage is the text for when the target has vanished by write time; message is the text
    // shown after a normal save.
    QString goneMessage = {};
    // refreshAlarms asks the caller to reschedule the row's alarms after the write.
    bool refreshAlarms = false;
};

class TzStoredItemSaveDecision : public ::testing::TestWithParam<DecisionCase> {
protected:
    // m_clock is built from a moment before both deadlines; m_prompter supplies the queued answers
    // and records each question asked.
    ClockGuard m_clock{wall(2025, 6, 16, 12, 0)};
    LabelPrompter m_prompter;
};

TEST_P(TzStoredItemSaveDecision, AnswersDecideThePlan)
{
    const DecisionCase& c = GetParam();
    const Task opened = c.opened();
    TaskEditorData working = workingCopyOf(opened);
    c.edit(working);
    // An empty label queues a dismissal and any other label a button press; they are used in the
    // order the questions come.
    for (const char* label : c.answers) {
        if (*label)
            m_prompter.queue(QString::fromUtf8(label));
        else
            m_prompter.queueDismissal();
    }

    // listMissing tells the decision that the row's list no longer exists.
    const StoredItemSaveDecision decision = runTask(decideStoredItemSave(opened, working, c.listMissing));

    std::vector<QString> asked;
    // Questions are shown as plain text: emphasis written as _word_ or *word* would show its marks.
    static const QRegularExpression markup(QStringLiteral(R"((^|\W)([_*])\w[^_*]*\2(\W|$))"));
    // The pattern matches an underscore or asterisk pair around a word, bounded by a non-word
    // character or the text's ends; the backreference makes the closing mark equal the opening
    // one.
    for (const PromptRequest& request : m_prompter.asked()) {
        asked.push_back(request.title);
        EXPECT_FALSE(markup.match(request.text).hasMatch()) << request.text.toStdString();
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(decision.plan.write, c.write);
    EXPECT_EQ(decision.editor, c.editor);
    EXPECT_EQ(decision.message, c.message);
    EXPECT_EQ(decision.goneMessage, c.goneMessage);
    EXPECT_EQ(decision.refreshAlarms, c.refreshAlarms);
    // The plan carries both rows whole, whatever it writes.
    EXPECT_EQ(decision.plan.stored, opened);
    // The plan's row is the working copy converted back under the opened id, so an edit cannot
    // change which row is written.
    EXPECT_EQ(decision.plan.row, working.toDbTask(opened.id));
    // ifDeleted says what to do if the row has gone by write time: store it anyway when the list
    // is missing, skip it otherwise.
    EXPECT_EQ(decision.plan.ifDeleted, c.listMissing ? IfDeleted::store : IfDeleted::skip);
    // Only a new series carries rule text, taken from the working copy.
    EXPECT_EQ(decision.plan.ruleText, c.write == Write::newSeries ? working.recurrenceJson : std::optional<QString>());
    EXPECT_TRUE(decision.plan.timeZoneName.isEmpty()) << "filled in by the caller just before the write";
}

// editNote changes only the note, so any question it draws comes from the row being a series
// member.
void editNote(TaskEditorData& d)
{
    d.note = QStringLiteral("Bring the slides");
}
void addRepeat(TaskEditorData& d)
{
    d.recurrenceJson = kDailyRule;
}

// Stand-alone rows never ask. A changed type, or a repeat dropped for want of a deadline, also
// asks for alarms to be refreshed; a note edit does not. For members, moving the time on the same
// day, 09:00 to 10:00, asks "Deadline changed" and can update the entire series. Moving to the
// next day cannot, and dismissing that question leaves the form open. Dismissing the edit
// question, or pressing Cancel on a day change, puts the deadline back instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, TzStoredItemSaveDecision,
    ::testing::Values(DecisionCase{.name = "StandAloneNoteOnly",
                                   .opened = standalone,
                                   .edit = editNote,
                                   .write = Write::wholeRow,
                                   .goneMessage = kItemGone},
                      DecisionCase{.name = "StandAloneTypeChangedRefreshesAlarms",
                                   .opened = standalone,
                                   .edit = [](TaskEditorData& d) { d.type = QStringLiteral("appointment"); },
                                   .write = Write::wholeRow,
                                   .goneMessage = kItemGone,
                                   .refreshAlarms = true},
                      DecisionCase{.name = "StandAloneGivenARepeat",
                                   .opened = standalone,
                                   .edit = addRepeat,
                                   .write = Write::newSeries,
                                   .goneMessage = kItemGone},
                      DecisionCase{
                          .name = "RepeatWithoutADeadlineIsAPlainSave",
                          .opened = standalone,
                          .edit =
                              [](TaskEditorData& d) {
                                  // A repeat with no deadline cannot start a series, so the plan
                                  // falls back to a whole-row write and says why.
                                  addRepeat(d);
                                  d.deadlineUtc.reset();
                              },
                          .write = Write::wholeRow,
                          .message = QStringLiteral("Task saved, but it does not repeat: a repeat needs a deadline."),
                          .goneMessage = kItemGone,
                          .refreshAlarms = true},
                      DecisionCase{.name = "DoneMemberIsAPlainSave",
                                   .opened = done,
                                   .edit = editNote,
                                   .write = Write::wholeRow,
                                   .goneMessage = kItemGone},
                      DecisionCase{.name = "MemberNoteEntireSeries",
                                   .opened = member,
                                   .edit = editNote,
                                   .answers = {"Entire series."},
                                   .asked = {QStringLiteral("Edit repeat task")},
                                   .write = Write::wholeSeries,
                                   .message = QStringLiteral("Series tasks updated"),
                                   .goneMessage = kSeriesGone},
                      DecisionCase{.name = "MemberNoteJustThisOne",
                                   .opened = member,
                                   .edit = editNote,
                                   .answers = {"Just this one."},
                                   .asked = {QStringLiteral("Edit repeat task")},
                                   .write = Write::detach,
                                   .message = QStringLiteral("Task detached from sequence"),
                                   .goneMessage = kItemGone},
                      DecisionCase{.name = "MemberNoteDismissed",
                                   .opened = member,
                                   .edit = editNote,
                                   .answers = {""},
                                   .asked = {QStringLiteral("Edit repeat task")},
                                   .editor = Editor::revertDeadline},
                      DecisionCase{.name = "MemberTimeSameDayEntireSeries",
                                   .opened = member,
                                   .edit = [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 18, 10, 0); },
                                   .answers = {"Entire series."},
                                   .asked = {QStringLiteral("Deadline changed")},
                                   .write = Write::wholeSeries,
                                   .message = QStringLiteral("All tasks in series updated"),
                                   .goneMessage = kSeriesGone},
                      DecisionCase{.name = "MemberDayChangedDismissedLeavesTheForm",
                                   .opened = member,
                                   .edit = [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 19, 9, 0); },
                                   .answers = {""},
                                   .asked = {QStringLiteral("Deadline changed")},
                                   .editor = Editor::stayOpen},
                      DecisionCase{.name = "MemberDayChangedCancelPutsTheDeadlineBack",
                                   .opened = member,
                                   .edit = [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 19, 9, 0); },
                                   .answers = {"Cancel"},
                                   .asked = {QStringLiteral("Deadline changed")},
                                   .editor = Editor::revertDeadline},
                      DecisionCase{.name = "MemberDeadlineRemovedJustThisTask",
                                   .opened = member,
                                   .edit = [](TaskEditorData& d) { d.deadlineUtc.reset(); },
                                   .answers = {"Just this task"},
                                   .asked = {QStringLiteral("Deadline removed")},
                                   .write = Write::detach,
                                   .message = QStringLiteral("Task detached from sequence"),
                                   .goneMessage = kItemGone},
                      DecisionCase{.name = "MemberRepeatRemovedCancel",
                                   .opened = member,
                                   .edit =
                                       [](TaskEditorData& d) {
                                           // Clearing both the series id and the rule is how the
                                           // copy shows that the repeat was removed.
                                           d.seriesId.reset();
                                           d.recurrenceJson.reset();
                                       },
                                   .answers = {"Cancel"},
                                   .asked = {QStringLiteral("Recurrence removed")},
                                   .editor = Editor::stayOpen},
                      // After "List deleted" a member is taken out of its series without another word, even when gone.
                      DecisionCase{.name = "MemberWhoseListWasDeleted",
                                   .opened = member,
                                   .edit = editNote,
                                   .listMissing = true,
                                   .write = Write::detach},
                      DecisionCase{.name = "StandAloneWhoseListWasDeleted",
                                   .opened = standalone,
                                   .edit = editNote,
                                   .listMissing = true,
                                   .write = Write::wholeRow,
                                   .goneMessage = kItemGone}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

} // namespace
