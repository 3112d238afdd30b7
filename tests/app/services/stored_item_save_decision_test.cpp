#include "support/label_prompter.h"
#include "support/run_task.h"
#include "support/time_fixtures.h"

#include "services/stored_item_save_decision.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Write = StoredItemSavePlan::Write;
using Editor = StoredItemSaveDecision::Editor;

const QString kItemGone = QStringLiteral("This item no longer exists.");
const QString kSeriesGone = QStringLiteral("This repeat series no longer exists.");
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
    Task t = standalone();
    t.id = QStringLiteral("M");
    t.seriesId = QStringLiteral("S");
    t.deadlineUtc = wall(2025, 6, 18, 9, 0);
    return t;
}
Task done()
{
    Task t = member();
    t.dateTimeCompleted = wall(2025, 6, 18, 9, 30);
    return t;
}

// The working copy as the editor opens the row: a member's with its series' rule text.
TaskEditorData workingCopyOf(const Task& opened)
{
    TaskEditorData data = TaskEditorData::fromDbTask(opened);
    if (opened.seriesId)
        data.recurrenceJson = kDailyRule;
    return data;
}

struct DecisionCase {
    const char* name;
    std::function<Task()> opened;
    std::function<void(TaskEditorData&)> edit;
    bool listMissing;
    std::vector<const char*> answers; // button labels; "" closes the question without a button
    std::vector<QString> asked; // the titles of the questions, in order
    Write write;
    Editor editor;
    QString message;
    QString goneMessage;
    bool refreshAlarms;
};

class TzStoredItemSaveDecision : public ::testing::TestWithParam<DecisionCase> {
protected:
    ClockGuard m_clock{wall(2025, 6, 16, 12, 0)};
    LabelPrompter m_prompter;
};

TEST_P(TzStoredItemSaveDecision, AnswersDecideThePlan)
{
    const DecisionCase& c = GetParam();
    const Task opened = c.opened();
    TaskEditorData working = workingCopyOf(opened);
    c.edit(working);
    for (const char* label : c.answers) {
        if (*label)
            m_prompter.queue(QString::fromUtf8(label));
        else
            m_prompter.queueDismissal();
    }

    const StoredItemSaveDecision decision = runTask(decideStoredItemSave(opened, working, c.listMissing));

    std::vector<QString> asked;
    for (const PromptRequest& request : m_prompter.asked())
        asked.push_back(request.title);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(decision.plan.write, c.write);
    EXPECT_EQ(decision.editor, c.editor);
    EXPECT_EQ(decision.message, c.message);
    EXPECT_EQ(decision.goneMessage, c.goneMessage);
    EXPECT_EQ(decision.refreshAlarms, c.refreshAlarms);
    // The plan carries both rows whole, whatever it writes.
    EXPECT_EQ(decision.plan.stored, opened);
    EXPECT_EQ(decision.plan.row, working.toDbTask(opened.id));
    EXPECT_EQ(decision.plan.ifDeleted, c.listMissing ? IfDeleted::store : IfDeleted::skip);
    EXPECT_EQ(decision.plan.ruleText, c.write == Write::newSeries ? working.recurrenceJson : std::optional<QString>());
    EXPECT_TRUE(decision.plan.timeZoneName.isEmpty()) << "filled in by the caller just before the write";
}

void editNote(TaskEditorData& d)
{
    d.note = QStringLiteral("Bring the slides");
}
void addRepeat(TaskEditorData& d)
{
    d.recurrenceJson = kDailyRule;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TzStoredItemSaveDecision,
    ::testing::Values(DecisionCase{"StandAloneNoteOnly",
                                   standalone,
                                   editNote,
                                   false,
                                   {},
                                   {},
                                   Write::wholeRow,
                                   Editor::close,
                                   QString(),
                                   kItemGone,
                                   false},
                      DecisionCase{"StandAloneTypeChangedRefreshesAlarms",
                                   standalone,
                                   [](TaskEditorData& d) { d.type = QStringLiteral("appointment"); },
                                   false,
                                   {},
                                   {},
                                   Write::wholeRow,
                                   Editor::close,
                                   QString(),
                                   kItemGone,
                                   true},
                      DecisionCase{"StandAloneGivenARepeat",
                                   standalone,
                                   addRepeat,
                                   false,
                                   {},
                                   {},
                                   Write::newSeries,
                                   Editor::close,
                                   QString(),
                                   kItemGone,
                                   false},
                      DecisionCase{"RepeatWithoutADeadlineIsAPlainSave",
                                   standalone,
                                   [](TaskEditorData& d) {
                                       addRepeat(d);
                                       d.deadlineUtc.reset();
                                   },
                                   false,
                                   {},
                                   {},
                                   Write::wholeRow,
                                   Editor::close,
                                   QStringLiteral("Task saved, but it does not repeat: a repeat needs a deadline."),
                                   kItemGone,
                                   true},
                      DecisionCase{"DoneMemberIsAPlainSave",
                                   done,
                                   editNote,
                                   false,
                                   {},
                                   {},
                                   Write::wholeRow,
                                   Editor::close,
                                   QString(),
                                   kItemGone,
                                   false},
                      DecisionCase{"MemberNoteEntireSeries",
                                   member,
                                   editNote,
                                   false,
                                   {"Entire series."},
                                   {QStringLiteral("Edit repeat task")},
                                   Write::wholeSeries,
                                   Editor::close,
                                   QStringLiteral("Series tasks updated"),
                                   kSeriesGone,
                                   false},
                      DecisionCase{"MemberNoteJustThisOne",
                                   member,
                                   editNote,
                                   false,
                                   {"Just this one."},
                                   {QStringLiteral("Edit repeat task")},
                                   Write::detach,
                                   Editor::close,
                                   QStringLiteral("Task detached from sequence"),
                                   kItemGone,
                                   false},
                      DecisionCase{"MemberNoteDismissed",
                                   member,
                                   editNote,
                                   false,
                                   {""},
                                   {QStringLiteral("Edit repeat task")},
                                   Write::nothing,
                                   Editor::revertDeadline,
                                   QString(),
                                   QString(),
                                   false},
                      DecisionCase{"MemberTimeSameDayEntireSeries",
                                   member,
                                   [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 18, 10, 0); },
                                   false,
                                   {"Entire series."},
                                   {QStringLiteral("Deadline changed")},
                                   Write::wholeSeries,
                                   Editor::close,
                                   QStringLiteral("All tasks in series updated"),
                                   kSeriesGone,
                                   false},
                      DecisionCase{"MemberDayChangedDismissedLeavesTheForm",
                                   member,
                                   [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 19, 9, 0); },
                                   false,
                                   {""},
                                   {QStringLiteral("Deadline changed")},
                                   Write::nothing,
                                   Editor::stayOpen,
                                   QString(),
                                   QString(),
                                   false},
                      DecisionCase{"MemberDayChangedCancelPutsTheDeadlineBack",
                                   member,
                                   [](TaskEditorData& d) { d.deadlineUtc = wall(2025, 6, 19, 9, 0); },
                                   false,
                                   {"Cancel"},
                                   {QStringLiteral("Deadline changed")},
                                   Write::nothing,
                                   Editor::revertDeadline,
                                   QString(),
                                   QString(),
                                   false},
                      DecisionCase{"MemberDeadlineRemovedJustThisTask",
                                   member,
                                   [](TaskEditorData& d) { d.deadlineUtc.reset(); },
                                   false,
                                   {"Just this task"},
                                   {QStringLiteral("Deadline removed")},
                                   Write::detach,
                                   Editor::close,
                                   QStringLiteral("Task detached from sequence"),
                                   kItemGone,
                                   false},
                      DecisionCase{"MemberRepeatRemovedCancel",
                                   member,
                                   [](TaskEditorData& d) {
                                       d.seriesId.reset();
                                       d.recurrenceJson.reset();
                                   },
                                   false,
                                   {"Cancel"},
                                   {QStringLiteral("Recurrence removed")},
                                   Write::nothing,
                                   Editor::stayOpen,
                                   QString(),
                                   QString(),
                                   false},
                      // After "List deleted" a member is taken out of its series without another word, even when gone.
                      DecisionCase{"MemberWhoseListWasDeleted",
                                   member,
                                   editNote,
                                   true,
                                   {},
                                   {},
                                   Write::detach,
                                   Editor::close,
                                   QString(),
                                   QString(),
                                   false},
                      DecisionCase{"StandAloneWhoseListWasDeleted",
                                   standalone,
                                   editNote,
                                   true,
                                   {},
                                   {},
                                   Write::wholeRow,
                                   Editor::close,
                                   QString(),
                                   kItemGone,
                                   false}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

} // namespace
