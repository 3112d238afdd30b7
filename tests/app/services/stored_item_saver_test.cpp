/*
 * Runs StoredItemSaver against the fixture's database, so each save's questions, outcome and real
 * writes can all be checked. Setup adds three daily series and two stored tasks; generated builds
 * an unsaved member from a series occurrence, and stored reads a saved row. The parameterised test
 * queues answers, snapshots tasks and series, saves, then compares the outcome with the case and
 * runs the case's check. Many checks compare against the snapshot to prove that nothing was
 * written. Separate tests cover the exact question wording, when alarms are rescheduled, culling
 * after a detach, an unreadable rule, and realive.
 */
#include "app/services/edit_operations_fixture.h"

#include "database/series_maintenance.h"
#include "domain/ids.h"
#include "operations/series_edits.h"
#include "services/editing/stored_item_saver.h"

#include <QTest>

namespace {

// Ids of the three series; the late one starts at 23:30, so a one-hour move crosses midnight into
// the next day.
const QString kTaskSeries = QStringLiteral("ST");
const QString kAppointmentSeries = QStringLiteral("SA");
const QString kLateSeries = QStringLiteral("SL");

using Snapshot = std::pair<std::vector<Task>, std::vector<RepeatSeries>>;

// Now is Monday 16 June 2025, 12:00. Daily series from 6 June: tasks at 09:00, appointments at 09:00,
// tasks at 23:30; a stand-alone task "T" due 20 June 10:00 with an alarm; a done task "D".
class TzStoredItemSaver : public EditOperationsFixture {
public:
    void SetUp() override
    {
        EditOperationsFixture::SetUp();
        addSeries(kTaskSeries, dailyRuleText(wall(2025, 6, 6, 9, 0)), seriesTemplate(QStringLiteral("task")));
        // seriesTemplate with no type is used for the appointment series; cases on it get the
        // appointment wording in their questions and messages.
        addSeries(kAppointmentSeries, dailyRuleText(wall(2025, 6, 6, 9, 0)), seriesTemplate());
        addSeries(kLateSeries, dailyRuleText(wall(2025, 6, 6, 23, 30)), seriesTemplate(QStringLiteral("task")));
        addTask(task(QStringLiteral("T"), wall(2025, 6, 20, 10, 0)));
        Task done = task(QStringLiteral("D"), wall(2025, 6, 10, 10, 0));
        // D is completed an hour after its deadline, which makes it a done row.
        done.dateTimeCompleted = wall(2025, 6, 10, 11, 0);
        addTask(done);
    }

    // Dereferences the lookup without a check, so the row must exist.
    Task stored(const QString& id) { return *anyTask(id); }
    // Builds the member the series shows at that start; cases that save it with the entire series
    // option find no row stored under its id afterwards.
    Task generated(const QString& seriesId, const QDateTime& start)
    {
        return syntheticTaskForOccurrence(occurrenceAt(seriesId, start));
    }
    // The working copy as the editor opens it: a series member's with its series' rule text.
    TaskEditorData workingCopyOf(const Task& opened)
    {
        TaskEditorData data = TaskEditorData::fromDbTask(opened);
        if (opened.seriesId)
            data.recurrenceJson = anySeries(*opened.seriesId)->repeatRule;
        return data;
    }
    // Runs the asynchronous save to completion and returns its outcome.
    StoredItemSaveOutcome save(const Task& opened, const TaskEditorData& working)
    {
        return runTask(m_saver.save(opened, working));
    }

    // The saver uses the fixture's database and operations, the same objects that the checks read
    // afterwards.
    StoredItemSaver m_saver{m_database, m_operations};
};

// closes and revertsDeadline are the expected outcome flags; check, when set, inspects the
// database after the save, given the opened row and the snapshot from before.
struct SaveCase {
    const char* name;
    std::function<Task(TzStoredItemSaver&)> opened;
    std::function<void(TaskEditorData&)> edit;
    std::vector<const char*> answers; // button labels; "" closes the question without a button
    std::vector<QString> asked; // the titles of the questions, in order
    bool closes;
    bool revertsDeadline;
    QString message;
    std::function<void(TzStoredItemSaver&, const Task& opened, const Snapshot& before)> check;
};

class TzStoredItemSaverCases : public TzStoredItemSaver, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(TzStoredItemSaverCases, DecidesAsksAndWrites)
{
    const SaveCase& c = GetParam();
    const Task opened = c.opened(*this);
    TaskEditorData working = workingCopyOf(opened);
    c.edit(working);
    for (const char* label : c.answers) {
        if (*label)
            m_prompter.queue(QString::fromUtf8(label));
        else
            m_prompter.queueDismissal();
    }
    // Taken after the answers are queued and just before the save, so the snapshot shows the state
    // the save started from.
    const Snapshot before = snapshot();

    const StoredItemSaveOutcome outcome = save(opened, working);

    EXPECT_EQ(titlesAsked(), c.asked);
    EXPECT_EQ(outcome.closeEditor, c.closes);
    EXPECT_EQ(outcome.revertDeadline, c.revertsDeadline);
    if (c.revertsDeadline) {
        // When the deadline is put back, the outcome also carries the deadline to restore, which
        // must be the opened row's.
        EXPECT_EQ(outcome.deadline, opened.deadlineUtc);
    }
    EXPECT_EQ(outcome.message, c.message);
    if (c.check)
        c.check(*this, opened, before);
}

void editNote(TaskEditorData& d)
{
    d.note = QStringLiteral("Bring the slides");
}

// These helpers return factories rather than rows, because a row can only be built once the
// fixture exists inside each test.
std::function<Task(TzStoredItemSaver&)> generatedAt(const QString& seriesId, QDateTime start)
{
    return [seriesId, start](TzStoredItemSaver& f) { return f.generated(seriesId, start); };
}
std::function<Task(TzStoredItemSaver&)> storedRow(const QString& id)
{
    return [id](TzStoredItemSaver& f) { return f.stored(id); };
}
std::function<void(TaskEditorData&)> deadlineTo(QDateTime deadline)
{
    return [deadline](TaskEditorData& d) { d.deadlineUtc = deadline; };
}

// Proves the save wrote nothing by comparing tasks and series with the snapshot.
void nothingWritten(TzStoredItemSaver& f, const Task&, const Snapshot& before)
{
    EXPECT_EQ(f.snapshot(), before);
}

// Detached: stored alone under the opened id, the opened day excepted from its series.
std::function<void(TzStoredItemSaver&, const Task&, const Snapshot&)>
detached(std::function<void(const Task& row)> more = {})
{
    return [more](TzStoredItemSaver& f, const Task& opened, const Snapshot&) {
        const std::optional<Task> row = f.anyTask(opened.id);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->seriesId);
        EXPECT_FALSE(row->deleted);
        // The opened day must be the only exception day in the series, so the series does not
        // generate that day again next to the detached row.
        EXPECT_EQ(f.exceptionDays(*opened.seriesId), std::set<qint64>{f.dayOf(*opened.deadlineUtc)});
        if (more)
            more(*row);
    };
}

// Beyond the existing note on dismissals: on the edit question, Cancel and closing both put the
// deadline back; on the recurrence-removed question, neither does.
INSTANTIATE_TEST_SUITE_P(
    TzEditedStoredItems, TzStoredItemSaverCases,
    ::testing::Values(
        SaveCase{"StandAloneNoteOnly", storedRow(QStringLiteral("T")), editNote, {}, {}, true, false, QString(),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot&) {
                     const Task row = f.stored(QStringLiteral("T"));
                     EXPECT_EQ(row.note, QStringLiteral("Bring the slides"));
                     // A plain update marks the row dirty and stamps the modification time with
                     // the fixed clock's now.
                     EXPECT_TRUE(row.dirty);
                     EXPECT_EQ(row.modifiedAtUtc, Clock::nowUtc());
                     // m_alarmsCleared counts alarm clearings seen by the fixture; zero means the
                     // alarms were left alone.
                     EXPECT_EQ(f.m_alarmsCleared, 0) << "only the note changed";
                 }},
        SaveCase{"MemberNoteEntireSeries", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)), editNote,
                 {"Entire series."}, {QStringLiteral("Edit repeat task")}, true, false,
                 QStringLiteral("Series tasks updated"),
                 [](TzStoredItemSaver& f, const Task& opened, const Snapshot&) {
                     // Entire series writes the note into the series template, not into a row.
                     EXPECT_EQ(SeriesTemplate::decode(f.anySeries(kTaskSeries)->templateJson).note,
                               QStringLiteral("Bring the slides"));
                     EXPECT_FALSE(f.anyTask(opened.id)) << "the series generates the item";
                 }},
        SaveCase{"MemberNoteJustThisOne", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)), editNote,
                 {"Just this one."}, {QStringLiteral("Edit repeat task")}, true, false,
                 QStringLiteral("Task detached from sequence"),
                 detached([](const Task& row) { EXPECT_EQ(row.note, QStringLiteral("Bring the slides")); })},
        SaveCase{"MemberNoteCancel", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)), editNote, {"Cancel"},
                 {QStringLiteral("Edit repeat task")}, false, true, QString(), nothingWritten},
        SaveCase{"MemberNoteDismissed", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)), editNote, {""},
                 {QStringLiteral("Edit repeat task")}, false, true, QString(), nothingWritten},
        SaveCase{"AppointmentTimeSameDayEntireSeries", generatedAt(kAppointmentSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 18, 10, 0)), {"Entire series."}, {QStringLiteral("Appointment time changed")},
                 true, false, QStringLiteral("All appointments in series updated"),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot&) {
                     // Moving one member from 09:00 to 10:00 for the entire series moves the
                     // rule's anchor to 10:00 on its first day and adds no exception day.
                     EXPECT_EQ(RecurrenceRule::fromJson(f.anySeries(kAppointmentSeries)->repeatRule).anchorLocal,
                               wall(2025, 6, 6, 10, 0));
                     EXPECT_TRUE(f.exceptionDays(kAppointmentSeries).empty());
                 }},
        SaveCase{"AppointmentTimeSameDayCancel", generatedAt(kAppointmentSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 18, 10, 0)), {"Cancel"}, {QStringLiteral("Appointment time changed")}, false,
                 true, QString(), nothingWritten},
        SaveCase{"TaskDayChangedJustThisTask", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 19, 9, 0)), {"Just this task"}, {QStringLiteral("Deadline changed")}, true,
                 false, QStringLiteral("Task detached from sequence"),
                 detached([](const Task& row) { EXPECT_EQ(row.deadlineUtc, wall(2025, 6, 19, 9, 0)); })},
        SaveCase{"TaskDayChangedCancel", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 19, 9, 0)), {"Cancel"}, {QStringLiteral("Deadline changed")}, false, true,
                 QString(), nothingWritten},
        // Closed without a button: the day-change and removal questions leave the form as the user left
        // it; only "Cancel" puts the stored deadline back. The time-change question treats both alike.
        SaveCase{"TaskDayChangedDismissed", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 19, 9, 0)), {""}, {QStringLiteral("Deadline changed")}, false, false,
                 QString(), nothingWritten},
        SaveCase{"DeadlineRemovedDismissed", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 [](TaskEditorData& d) { d.deadlineUtc.reset(); }, {""}, {QStringLiteral("Deadline removed")}, false,
                 false, QString(), nothingWritten},
        SaveCase{"DeadlineRemovedCancel", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 [](TaskEditorData& d) { d.deadlineUtc.reset(); }, {"Cancel"}, {QStringLiteral("Deadline removed")},
                 false, true, QString(), nothingWritten},
        SaveCase{"AppointmentTimeSameDayDismissed", generatedAt(kAppointmentSeries, wall(2025, 6, 18, 9, 0)),
                 deadlineTo(wall(2025, 6, 18, 10, 0)), {""}, {QStringLiteral("Appointment time changed")}, false,
                 true, QString(), nothingWritten},
        SaveCase{"LateEveningToTheNextDayIsADayChange", generatedAt(kLateSeries, wall(2025, 6, 18, 23, 30)),
                 deadlineTo(wall(2025, 6, 19, 0, 30)), {"Cancel"}, {QStringLiteral("Deadline changed")}, false, true,
                 QString(),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot& before) {
                     // 23:30 to 00:30 is only an hour but lands on the next calendar day, so the
                     // day-change question is asked, offering only Cancel and Just this task.
                     EXPECT_EQ(f.buttonLabels(f.m_prompter.asked().at(0)),
                               (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Just this task")}));
                     EXPECT_EQ(f.snapshot(), before);
                 }},
        SaveCase{"DeadlineRemovedJustThisTask", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 [](TaskEditorData& d) {
                     // The alerts are cleared along with the deadline; the check confirms the
                     // detached row keeps neither.
                     d.deadlineUtc.reset();
                     d.alertOffsets.clear();
                 },
                 {"Just this task"}, {QStringLiteral("Deadline removed")}, true, false,
                 QStringLiteral("Task detached from sequence"),
                 detached([](const Task& row) {
                     EXPECT_FALSE(row.deadlineUtc);
                     EXPECT_FALSE(row.alertOffsets);
                 })},
        SaveCase{"RepeatRemovedCancel", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 [](TaskEditorData& d) {
                     d.seriesId.reset();
                     d.recurrenceJson.reset();
                 },
                 {"Cancel"}, {QStringLiteral("Recurrence removed")}, false, false, QString(), nothingWritten},
        SaveCase{"RepeatRemovedGoAhead", generatedAt(kTaskSeries, wall(2025, 6, 18, 9, 0)),
                 [](TaskEditorData& d) {
                     // With the repeat removed and the save confirmed, the member is detached, and
                     // the opened day becomes an exception.
                     d.seriesId.reset();
                     d.recurrenceJson.reset();
                 },
                 {"Go ahead and save it"}, {QStringLiteral("Recurrence removed")}, true, false,
                 QStringLiteral("Task detached from sequence"), detached()},
        SaveCase{"NewRepeatOnAStandAloneTask", storedRow(QStringLiteral("T")),
                 [](TaskEditorData& d) { d.recurrenceJson = dailyRuleText(wall(2025, 6, 20, 10, 0)); }, {}, {}, true,
                 false, QString(),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot& before) {
                     // A new repeat on T tombstones T and adds exactly one live series, found as
                     // the id that is none of the three from setup. Its template keeps T's title,
                     // and its zone is the host's.
                     EXPECT_TRUE(f.stored(QStringLiteral("T")).deleted);
                     const std::vector<RepeatSeries> series = f.m_core.select<RepeatSeries>("deleted = 0");
                     ASSERT_EQ(series.size(), before.second.size() + 1);
                     const RepeatSeries& created = *std::find_if(series.begin(), series.end(), [](const RepeatSeries& s) {
                         return s.id != kTaskSeries && s.id != kAppointmentSeries && s.id != kLateSeries;
                     });
                     EXPECT_EQ(SeriesTemplate::decode(created.templateJson).title, QStringLiteral("Title of T"));
                     EXPECT_EQ(created.timeZone, QStringLiteral("America/New_York")) << "the host's zone";
                 }},
        SaveCase{"NewRepeatWithTheDeadlineClearedIsSavedWithoutIt", storedRow(QStringLiteral("T")),
                 [](TaskEditorData& d) {
                     // Clearing the deadline as well means no series is made: T stays live with
                     // its other edits, and the user is told why.
                     d.recurrenceJson = dailyRuleText(wall(2025, 6, 20, 10, 0));
                     d.deadlineUtc.reset();
                     d.title = QStringLiteral("Kept");
                 },
                 {}, {}, true, false, QStringLiteral("Task saved, but it does not repeat: a repeat needs a deadline."),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot& before) {
                     const Task row = f.stored(QStringLiteral("T"));
                     EXPECT_FALSE(row.deleted);
                     EXPECT_FALSE(row.deadlineUtc);
                     EXPECT_EQ(row.title, QStringLiteral("Kept"));
                     EXPECT_EQ(f.m_core.select<RepeatSeries>().size(), before.second.size());
                 }},
        SaveCase{"DoneItemIsAPlainUpdateWhateverItsRepeatFields", storedRow(QStringLiteral("D")),
                 [](TaskEditorData& d) {
                     // A completed row is saved as a plain update, so the rule added here creates
                     // no series and the completion time stays.
                     d.title = QStringLiteral("Done and renamed");
                     d.recurrenceJson = dailyRuleText(wall(2025, 6, 10, 10, 0));
                 },
                 {}, {}, true, false, QString(),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot& before) {
                     EXPECT_EQ(f.stored(QStringLiteral("D")).title, QStringLiteral("Done and renamed"));
                     EXPECT_TRUE(f.stored(QStringLiteral("D")).dateTimeCompleted);
                     EXPECT_EQ(f.m_core.select<RepeatSeries>().size(), before.second.size());
                 }},
        SaveCase{"ItemDeletedMeanwhileIsNotBroughtBack",
                 [](TzStoredItemSaver& f) {
                     // T is read and then tombstoned, as if deleted elsewhere while the editor was
                     // open; the save reports it gone and writes nothing.
                     const Task row = f.stored(QStringLiteral("T"));
                     f.tombstoneTask(row.id);
                     return row;
                 },
                 editNote, {}, {}, true, false, QStringLiteral("This item no longer exists."), nothingWritten},
        SaveCase{"SeriesMemberWhoseListWasDeletedRestoreList",
                 [](TzStoredItemSaver& f) {
                     const Task row = f.generated(kTaskSeries, wall(2025, 6, 18, 9, 0));
                     // Deleting the list after the member is built leaves the List deleted
                     // question as the only way to keep the edit.
                     deleteTaskList(f.m_core, QStringLiteral("todo")); // with its series, as on another device
                     return row;
                 },
                 editNote, {"Restore list"}, {QStringLiteral("List deleted")}, true, false, QString(),
                 [](TzStoredItemSaver& f, const Task& opened, const Snapshot&) {
                     // Restore list brings the list back and stores the member alone, outside any
                     // series, with its edit.
                     EXPECT_TRUE(getTaskListById(f.m_core, QStringLiteral("todo")));
                     const std::optional<Task> row = f.anyTask(opened.id);
                     ASSERT_TRUE(row);
                     EXPECT_FALSE(row->deleted);
                     EXPECT_FALSE(row->seriesId);
                     EXPECT_EQ(row->listId, QStringLiteral("todo"));
                     EXPECT_EQ(row->note, QStringLiteral("Bring the slides"));
                 }},
        SaveCase{"ItemWhoseListWasDeletedSavedToAnotherList",
                 [](TzStoredItemSaver& f) {
                     const Task row = f.stored(QStringLiteral("T"));
                     deleteTaskList(f.m_core, QStringLiteral("todo"));
                     return row;
                 },
                 editNote, {"Save to another list…", "Work"}, {QStringLiteral("List deleted"), QStringLiteral("Move to list")},
                 true, false, QString(),
                 [](TzStoredItemSaver& f, const Task&, const Snapshot&) {
                     const Task row = f.stored(QStringLiteral("T"));
                     EXPECT_FALSE(row.deleted) << "the user chose to keep it";
                     EXPECT_EQ(row.listId, QStringLiteral("todo2"));
                     EXPECT_EQ(row.note, QStringLiteral("Bring the slides"));
                 }},
        SaveCase{"ListDeletedDiscardChanges",
                 [](TzStoredItemSaver& f) {
                     // Discard changes closes the editor and leaves the database as it was in the
                     // snapshot.
                     const Task row = f.generated(kTaskSeries, wall(2025, 6, 18, 9, 0));
                     deleteTaskList(f.m_core, QStringLiteral("todo"));
                     return row;
                 },
                 editNote, {"Discard changes"}, {QStringLiteral("List deleted")}, true, false, QString(), nothingWritten}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(TzStoredItemSaver, QuestionsOfferTheirButtonsAndTexts)
{
    // No answers are queued; only the two recorded questions are read: a half-hour time change
    // first, then a note edit.
    const Task opened = generated(kAppointmentSeries, wall(2025, 6, 18, 9, 0));
    TaskEditorData working = workingCopyOf(opened);
    working.deadlineUtc = wall(2025, 6, 18, 9, 30);
    save(opened, working);
    working = workingCopyOf(opened);
    working.note = QStringLiteral("x");
    save(opened, working);

    ASSERT_EQ(m_prompter.asked().size(), 2u);
    const PromptRequest& timeChanged = m_prompter.asked()[0];
    EXPECT_EQ(timeChanged.text,
              QStringLiteral("You've changed the appointment time: do you want it to apply to all the "
                             "appointments in the repeat series or just this one?"));
    // Cancel comes first and Entire series last.
    EXPECT_EQ(buttonLabels(timeChanged),
              (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Just this one."),
                                    QStringLiteral("Entire series.")}));
    EXPECT_EQ(m_prompter.asked()[1].title, QStringLiteral("Edit repeat appointment"));
    EXPECT_EQ(
        m_prompter.asked()[1].text,
        QStringLiteral("You made changes to an appointment which is part of a repeat sequence. Do you want to "
                       "apply this change to the other occurrences too, or just this one? (If you just want to "
                       "edit this one, it will be removed from the sequence so subsequent changes to the sequence "
                       "won't affect this appointment.)"));
}

TEST_F(TzStoredItemSaver, AlarmsAreRescheduledOnlyWhenTheyOrTheTypeChange)
{
    // A title change leaves alarms alone. Changing the type clears them once and schedules one
    // alarm, for T's single offset. Changing the time to complete clears them again, for two in
    // all.
    TaskEditorData working = workingCopyOf(stored(QStringLiteral("T")));
    working.title = QStringLiteral("Renamed");
    save(stored(QStringLiteral("T")), working);
    EXPECT_EQ(m_alarmsCleared, 0);

    working = workingCopyOf(stored(QStringLiteral("T")));
    working.type = QStringLiteral("appointment");
    save(stored(QStringLiteral("T")), working);
    EXPECT_EQ(m_alarmsCleared, 1);
    EXPECT_EQ(m_alarmsScheduled, 1) << "one alarm offset";

    working = workingCopyOf(stored(QStringLiteral("T")));
    working.timeToComplete = 60;
    save(stored(QStringLiteral("T")), working);
    EXPECT_EQ(m_alarmsCleared, 2);
}

TEST_F(TzStoredItemSaver, DetachingStartsTheCullingOfSeries)
{
    // Two occurrences: taking one out leaves one, which culling turns into a plain task.
    addSeries(QStringLiteral("two"), dailyRuleText(wall(2025, 6, 18, 9, 0), 2), seriesTemplate(QStringLiteral("task")));
    // Culling runs after save returns, so the test waits up to 5000 ms for the series to be
    // tombstoned. It then expects exactly one live task at the second occurrence's time.
    const Task opened = generated(QStringLiteral("two"), wall(2025, 6, 18, 9, 0));
    TaskEditorData working = workingCopyOf(opened);
    working.note = QStringLiteral("mine");
    m_prompter.queue(QStringLiteral("Just this one."));

    save(opened, working);

    ASSERT_TRUE(QTest::qWaitFor([&] { return anySeries(QStringLiteral("two"))->deleted; }, 5000));
    EXPECT_EQ(m_core.select<Task>("deadline_utc = ? AND deleted = 0", {wall(2025, 6, 19, 9, 0)}).size(), 1u);
}

TEST_F(TzStoredItemSaver, AnUnreadableSeriesRuleFailsTheSaveAndWritesNothing)
{
    const Task opened = generated(kTaskSeries, wall(2025, 6, 18, 9, 0));
    TaskEditorData working = workingCopyOf(opened);
    working.note = QStringLiteral("x");
    // The stored rule is overwritten with text that cannot be parsed; choosing Entire series then
    // throws SeriesEditError, and the snapshot shows that nothing was written.
    m_core.execute("UPDATE repeat_seriess SET repeat_rule = 'broken' WHERE id = ?", {kTaskSeries});
    m_prompter.queue(QStringLiteral("Entire series."));
    const Snapshot before = snapshot();

    EXPECT_THROW(save(opened, working), SeriesEditError);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TzStoredItemSaver, ReAliveStoresTheEditsWithoutTheCompletion)
{
    TaskEditorData working = workingCopyOf(stored(QStringLiteral("D")));
    working.title = QStringLiteral("Back again");

    // realive stores the edits and clears the completion, closes the editor, and clears no alarms.
    const StoredItemSaveOutcome outcome = runTask(m_saver.realive(stored(QStringLiteral("D")), working));

    EXPECT_TRUE(outcome.closeEditor);
    EXPECT_FALSE(stored(QStringLiteral("D")).dateTimeCompleted);
    EXPECT_EQ(stored(QStringLiteral("D")).title, QStringLiteral("Back again"));
    EXPECT_EQ(m_alarmsCleared, 0);
}

} // namespace
