/*
 * Checks the saver behind the new-item editor against a real temporary store, with a notification
 * manager that only records alarm ids. A draft without a repeat rule becomes one task row with the
 * column defaults, and it gets scheduled alarms when it has both a deadline and an offset. A draft
 * with a rule becomes one repeat series and no task row. Other tests cover refusal of an
 * overlapping save, the prompt shown when the target list was deleted, and an unreadable rule that
 * throws while leaving the store as SetUp found it.
 */
#include "app/services/operations_fixture.h"

#include "domain/recurrence_rule.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/new_item_saver.h"

#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

// Records the alarms the hooks would schedule.
class RecordingManager : public NotificationManager {
public:
    // Holds a reference to the fixture's vector; TearDown uninstalls the manager before the
    // fixture and its vector go away.
    explicit RecordingManager(std::vector<int>& scheduled)
        : m_scheduled(scheduled)
    {
    }
    // Overrides only the platform scheduling step, so the logic that decides which alarms to
    // schedule runs unchanged.
    QCoro::Task<void> scheduleAlarm(int alarmId) override
    {
        m_scheduled.push_back(alarmId);
        co_return;
    }

private:
    std::vector<int>& m_scheduled;
};

class NewItemSaverTest : public OperationsFixture {
public:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        // Installed before the saver is built and before anything is saved, so every alarm these
        // tests schedule lands in m_scheduled.
        NotificationManager::install(std::make_unique<RecordingManager>(m_scheduled));
        m_saver = std::make_unique<NewItemSaver>(db());
        // A baseline of all task and series rows, taken after the fixture's own list exists, for
        // tests that must prove nothing was written.
        m_before = snapshot();
    }
    void TearDown() override
    {
        // Uninstalled so that later tests don't use the recording manager, which refers to this
        // fixture's vector.
        NotificationManager::install(nullptr);
        OperationsFixture::TearDown();
    }

    // A blank editor draft aimed at the fixture's list; callers set the type and the other fields.
    TaskEditorData draft(const QString& type) const
    {
        TaskEditorData d;
        d.listId = m_listId;
        d.type = type;
        return d;
    }
    NewItemSaveOutcome save(const TaskEditorData& data) { return runTask(m_saver->save(data)); }
    std::vector<Task> listRows() { return runTask(db().getTasksForList(m_listId)); }
    // Returns every series row in the store, not only this list's.
    std::vector<RepeatSeries> seriesRows() { return core().select<RepeatSeries>(); }

    std::vector<int> m_scheduled;
    std::unique_ptr<NewItemSaver> m_saver;
    std::pair<std::vector<Task>, std::vector<RepeatSeries>> m_before;
};

struct NewItemCase {
    const char* name;
    std::function<void(TaskEditorData&)> fill;
    std::function<void(const Task&)> check;
};

void PrintTo(const NewItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewItems : public NewItemSaverTest, public ::testing::WithParamInterface<NewItemCase> {};

TEST_P(NewItems, AreStoredAsOneRowWithTheColumnDefaults)
{
    // Starts with a null type, which each case's fill replaces.
    TaskEditorData data = draft(QString());
    GetParam().fill(data);
    const NewItemSaveOutcome outcome = save(data);
    ASSERT_EQ(outcome.kind, NewItemSaveOutcome::Kind::saved);
    ASSERT_TRUE(outcome.result);
    // The saved result must equal the submitted draft, so nothing is rewritten for an item without
    // a rule.
    EXPECT_EQ(*outcome.result, data);
    const std::vector<Task> rows = listRows();
    ASSERT_EQ(rows.size(), 1u);
    const Task& row = rows.front();
    EXPECT_EQ(row.type, data.type);
    EXPECT_EQ(row.title, data.title);
    EXPECT_EQ(row.sortOrder, 1000000000);
    EXPECT_FALSE(row.seriesId);
    EXPECT_FALSE(row.dateTimeCompleted);
    EXPECT_FALSE(row.deleted);
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.modifiedAtUtc, m_now);
    // Without a repeat rule no series is created.
    EXPECT_TRUE(seriesRows().empty());
    GetParam().check(row);
}

const NewItemCase kNewItems[] = {
    {"Task",
     [](TaskEditorData& d) {
         d.type = QStringLiteral("task");
         d.title = QStringLiteral("Pay rent");
         d.note = QStringLiteral("by transfer");
         d.importance = 2;
         d.titleBold = true;
         d.timeToComplete = 1800;
         d.deadlineUtc = localAt(2025, 3, 12, 17, 0).toUTC();
         // Two offsets in seconds; the check expects them stored in the same order, as the text
         // "900,300".
         d.alertOffsets = {Duration(900), Duration(300)};
     },
     [](const Task& row) {
         EXPECT_EQ(row.note, "by transfer");
         EXPECT_EQ(row.importance, 2);
         EXPECT_TRUE(row.titleBold);
         EXPECT_EQ(row.timeToComplete, 1800);
         EXPECT_EQ(row.deadlineUtc, localAt(2025, 3, 12, 17, 0));
         EXPECT_FALSE(row.isAllDay);
         EXPECT_EQ(row.alertOffsets, "900,300");
     }},
    {"AppointmentWithAnEmptyRule",
     [](TaskEditorData& d) {
         d.type = QStringLiteral("appointment");
         d.title = QStringLiteral("Dentist");
         d.deadlineUtc = localAt(2025, 3, 14).toUTC();
         d.isAllDay = true;
         // A null rule text counts as no rule, so this appointment becomes a task row and not a
         // series.
         d.recurrenceJson = QString();
     },
     [](const Task& row) {
         EXPECT_TRUE(row.isAllDay);
         EXPECT_EQ(row.deadlineUtc, localAt(2025, 3, 14));
         // No offsets were given, so the column stays null rather than holding an empty text.
         EXPECT_FALSE(row.alertOffsets);
     }},
    {"BucketItemKeepsItsImportance",
     [](TaskEditorData& d) {
         d.type = QStringLiteral("bucket");
         d.title = QStringLiteral("See the aurora");
         d.importance = 3;
     },
     [](const Task& row) {
         EXPECT_EQ(row.importance, 3);
         EXPECT_FALSE(row.deadlineUtc);
     }},
    {"MemoWithAnEmptyTitle",
     [](TaskEditorData& d) {
         d.type = QStringLiteral("memo");
         // No title is set: an empty title is accepted and stored as an empty text.
         d.titleBold = true;
     },
     [](const Task& row) {
         EXPECT_EQ(row.title, "");
         EXPECT_TRUE(row.titleBold);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, NewItems, ::testing::ValuesIn(kNewItems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewItemSaverTest, ARepeatRuleMakesANewSeriesAndNoTaskRow)
{
    // The zone name set here is what the new series records as its time zone.
    m_host.timeZone().setZoneName(QStringLiteral("Europe/Paris"));
    TaskEditorData data = draft(QStringLiteral("task"));
    data.title = QStringLiteral("Water the plants");
    data.deadlineUtc = localAt(2025, 3, 12, 9, 0).toUTC();
    data.alertOffsets = {Duration(600)};
    // The rule has no anchor; the saver fills one in from the deadline, as the anchorLocal check
    // below shows.
    data.recurrenceJson = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    const NewItemSaveOutcome outcome = save(data);
    ASSERT_EQ(outcome.kind, NewItemSaveOutcome::Kind::saved);

    const std::vector<RepeatSeries> series = seriesRows();
    ASSERT_EQ(series.size(), 1u);
    const RepeatSeries& s = series.front();
    const RecurrenceRule rule = RecurrenceRule::fromJson(s.repeatRule);
    EXPECT_EQ(rule.frequency, "daily");
    ASSERT_TRUE(rule.anchorLocal);
    // 09:00 local on 12 March is the draft's deadline read back in the app zone.
    EXPECT_EQ(*rule.anchorLocal, localAt(2025, 3, 12, 9, 0));
    EXPECT_EQ(s.timeZone, "Europe/Paris");
    EXPECT_EQ(s.deadlineTODMinutesLocal, 0);
    EXPECT_EQ(s.repeatExceptionsJson, "[]");
    EXPECT_FALSE(s.deleted);
    EXPECT_TRUE(s.dirty);
    ASSERT_TRUE(outcome.result);
    // The result carries the rewritten rule text, anchor included, and the template is derived
    // from that same result, so the two agree.
    EXPECT_EQ(outcome.result->recurrenceJson, s.repeatRule);
    EXPECT_EQ(s.templateJson, seriesTemplateFromEditorData(*outcome.result).encode());
    EXPECT_TRUE(listRows().empty());
    // No task row exists, and no alarms are scheduled for the series at save time.
    EXPECT_TRUE(m_scheduled.empty());

    // The list now shows the series' next occurrence.
    const std::vector<Occurrence> entries =
        collapsedOccurrencesForList(localAt(2025, 3, 1), m_listId, series, listRows(), localAt(2025, 4, 1));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().title(), "Water the plants");
    EXPECT_EQ(entries.front().deadlineUtc, localAt(2025, 3, 12, 9, 0));
}

TEST_F(NewItemSaverTest, ARuleWhoseDeadlineWasClearedIsStoredAsItStands)
{
    const QString ruleText =
        QStringLiteral(R"({"frequency":"weekly","duration":"forever","anchorLocal":"2025-03-11T08:00:00.000"})");
    TaskEditorData data = draft(QStringLiteral("appointment"));
    data.recurrenceJson = ruleText;
    ASSERT_EQ(save(data).kind, NewItemSaveOutcome::Kind::saved);
    ASSERT_EQ(seriesRows().size(), 1u);
    EXPECT_EQ(seriesRows().front().repeatRule, ruleText);
    EXPECT_TRUE(listRows().empty());
}

TEST_F(NewItemSaverTest, AlarmsAreScheduledOnlyForADeadlineWithAnOffset)
{
    // Scheduling depends on permissions, so the test stops early if the fixture's settings lack
    // them.
    ASSERT_TRUE(SettingsManager::hasPermissions());
    TaskEditorData withAlarm = draft(QStringLiteral("task"));
    withAlarm.deadlineUtc = localAt(2025, 3, 12, 17, 0).toUTC();
    withAlarm.alertOffsets = {Duration(900)};
    TaskEditorData onlyNone = withAlarm;
    // A single empty offset with the deadline kept, so the offset list is the only difference from
    // withAlarm.
    onlyNone.alertOffsets = {std::nullopt};
    TaskEditorData noDeadline = withAlarm;
    noDeadline.deadlineUtc.reset();

    save(withAlarm);
    ASSERT_EQ(listRows().size(), 1u);
    // The first save's row is the only row at this point, so its id is the one the expected alarm
    // key is built from.
    const QString id = listRows().front().id;
    save(onlyNone);
    save(noDeadline);

    // Exactly one alarm, for offset 900 of the first row, with key "<id>:900" hashed into an id;
    // the other two saves add nothing.
    EXPECT_EQ(m_scheduled,
              std::vector<int>{NotificationManager::stableAlarmId(NotificationManager::alarmKey(id, 900))});
    for (const Task& row : listRows()) {
        // Of the rows other than the first, only the "None" row has a deadline; the row without
        // one is skipped.
        if (row.id != id && row.deadlineUtc) {
            EXPECT_FALSE(row.alertOffsets); // "None" is stored as no alarms
        }
    }
}

TEST_F(NewItemSaverTest, ASaveInProgressRefusesASecondOne)
{
    QSignalSpy changes(m_saver.get(), &NewItemSaver::savingChanged);
    TaskEditorData data = draft(QStringLiteral("task"));
    data.deadlineUtc = localAt(2025, 3, 12, 9, 0).toUTC();
    data.recurrenceJson = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    // The coroutine starts and suspends inside save, so isSaving is already true on the next line.
    auto first = m_saver->save(data); // waits for the host's time zone
    EXPECT_TRUE(m_saver->isSaving());
    // The overlapping save returns busy at once instead of waiting for the first.
    EXPECT_EQ(runTask(m_saver->save(data)).kind, NewItemSaveOutcome::Kind::busy);
    EXPECT_EQ(runTask(std::move(first)).kind, NewItemSaveOutcome::Kind::saved);
    EXPECT_FALSE(m_saver->isSaving());
    EXPECT_EQ(seriesRows().size(), 1u);
    // savingChanged fired true when the first save started and false when it finished, and not at
    // all for the refused save.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
}

TEST_F(NewItemSaverTest, AListDeletedMeanwhileIsRestoredOrTheChangesDiscarded)
{
    // The list is deleted before the draft is saved, so save has to ask what to do.
    runTask(db().deleteTaskList(m_listId));
    const auto afterDeletion = snapshot();
    TaskEditorData data = draft(QStringLiteral("memo"));
    data.title = QStringLiteral("Shopping");

    // Prompt answers are taken from the queue in order, one per save.
    m_prompter.queue(0); // "Discard changes"
    EXPECT_EQ(save(data).kind, NewItemSaveOutcome::Kind::discarded);
    // Discarding writes nothing: the store equals its state just after the deletion.
    EXPECT_EQ(snapshot(), afterDeletion);
    EXPECT_FALSE(m_saver->isSaving());

    m_prompter.queue(1); // "Restore list"
    const NewItemSaveOutcome restored = save(data);
    ASSERT_EQ(restored.kind, NewItemSaveOutcome::Kind::saved);
    // The restored list keeps its id, so the item lands in the same list.
    EXPECT_EQ(restored.result->listId, m_listId);
    ASSERT_EQ(listRows().size(), 1u);
    EXPECT_EQ(listRows().front().title, "Shopping");
}

TEST_F(NewItemSaverTest, AnUnreadableRuleFailsTheSaveAndWritesNothing)
{
    TaskEditorData data = draft(QStringLiteral("task"));
    data.deadlineUtc = localAt(2025, 3, 12, 9, 0).toUTC();
    data.recurrenceJson = QStringLiteral("not a rule");
    // The parse error propagates out of save instead of becoming a failed outcome.
    EXPECT_THROW(save(data), RecurrenceRuleError);
    // The saving flag is cleared even though save ended by throwing.
    EXPECT_FALSE(m_saver->isSaving());
    EXPECT_EQ(snapshot(), m_before);
}

} // namespace
