/*
 * Checks NotificationManager's static helpers and the free functions that schedule alarms for
 * tasks and occurrences. An alarm id is a hash of a key built from an id and an offset. The
 * scheduling tests install a manager that only records those ids, so the hashes pinned in the
 * first table can be matched against real scheduling. Other tests run the hooks with and without
 * an installed manager and read sound settings stored under older values.
 */
#include "services/desktop/notification_manager.h"
#include "services/settings/settings_manager.h"

#include "support/run_task.h"
#include "support/test_host.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The expectations were computed apart from this code (32-bit FNV-1a over UTF-16 code units).
struct AlarmIdCase {
    const char16_t* key;
    int id;
};

class StableAlarmId : public ::testing::TestWithParam<AlarmIdCase> {};

TEST_P(StableAlarmId, IsFnv1aOfTheUtf16CodeUnitsMaskedTo31Bits)
{
    // Each key is built straight from UTF-16, so non-ASCII code units reach the hash unchanged.
    EXPECT_EQ(NotificationManager::stableAlarmId(QString::fromUtf16(GetParam().key)), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Keys, StableAlarmId,
                         ::testing::Values(AlarmIdCase{u"abc", 440920331}, AlarmIdCase{u"", 18652613},
                                           AlarmIdCase{u"2f1c7a9e-0b4d-5c3e-9a8f-1d2e3f405162:900", 1034343071},
                                           AlarmIdCase{u"2f1c7a9e-0b4d-5c3e-9a8f-1d2e3f405162:-900", 1135282374},
                                           // a letter outside ASCII and a surrogate pair
                                           AlarmIdCase{u"\u00e9\U0001F600", 1154239905}));

TEST(NotificationManagerTest, AlarmKeyWritesTheOffsetInDecimalWithItsSign)
{
    EXPECT_EQ(NotificationManager::alarmKey("occ", 900), "occ:900");
    EXPECT_EQ(NotificationManager::alarmKey("occ", -900), "occ:-900");
    // Zero is written as "0", with no sign.
    EXPECT_EQ(NotificationManager::alarmKey("occ", 0), "occ:0");
}

TEST(NotificationManagerTest, HooksCompleteWithAndWithoutAManager)
{
    // Hooks run with no manager installed must still complete without throwing.
    NotificationManager::install(nullptr);
    EXPECT_EQ(NotificationManager::instance(), nullptr);
    EXPECT_NO_THROW(runTask(NotificationManager::clearTaskAlarmsIfReady()));
    EXPECT_NO_THROW(runTask(NotificationManager::clearOccurrenceAlarmsIfReady()));

    NotificationManager::initialize();
    ASSERT_NE(NotificationManager::instance(), nullptr);
    EXPECT_NO_THROW(runTask(NotificationManager::clearTaskAlarmsIfReady()));
    EXPECT_NO_THROW(runTask(NotificationManager::clearOccurrenceAlarmsIfReady()));
    // Uninstalled again so the manager created by initialize doesn't reach later tests.
    NotificationManager::install(nullptr);
}

TEST(NotificationManagerTest, SoundSettingsFromAnOlderTableAreReadWithoutFailing)
{
    TestHost host;
    // Reset before and after, so stored values don't leak in from other tests or out into them.
    SettingsManager::reset();
    // These values come from an older set of sound names; the test requires only that reading them
    // doesn't throw.
    host.settings().setStored("alarmSoundTask", QStringLiteral("Air raid siren"));
    host.settings().setStored("alarmSoundAppt", QStringLiteral("Chordal"));
    NotificationManager manager;
    EXPECT_NO_THROW(runTask(manager.initializeAlarmSoundTask()));
    EXPECT_NO_THROW(runTask(manager.initializeAlarmSoundAppt()));
    SettingsManager::reset();
}

} // namespace

namespace {

// Records the platform step instead of doing nothing.
class RecordingManager : public NotificationManager {
public:
    explicit RecordingManager(QList<int>* ids)
        : m_ids(ids)
    {
    }
    QCoro::Task<void> scheduleAlarm(int alarmId) override
    {
        m_ids->append(alarmId);
        co_return;
    }

private:
    QList<int>* m_ids;
};

class AlarmScheduling : public ::testing::Test {
protected:
    // Each test gets a fresh recording manager, and TearDown removes it so later tests run without
    // one.
    void SetUp() override { NotificationManager::install(std::make_unique<RecordingManager>(&scheduled)); }
    void TearDown() override { NotificationManager::install(nullptr); }

    static Task taskWithOffsets(std::optional<QString> offsets)
    {
        Task task;
        // The same id as the keys in the StableAlarmId table.
        task.id = QStringLiteral("2f1c7a9e-0b4d-5c3e-9a8f-1d2e3f405162");
        task.type = QStringLiteral("task");
        task.deadlineUtc = QDateTime(QDate(2025, 3, 5), QTime(14, 0), QTimeZone::utc());
        task.alertOffsets = std::move(offsets);
        return task;
    }

    QList<int> scheduled;
};

TEST_F(AlarmScheduling, EachOffsetSchedulesOneAlarmUnderItsStableId)
{
    runTask(scheduleAlarmsForTask(taskWithOffsets(QStringLiteral("900,-900"))));
    // Worked example: "900,-900" gives keys "<id>:900" and "<id>:-900", hence ids 1034343071 and
    // 1135282374, in offset order.
    EXPECT_EQ(scheduled, (QList<int>{1034343071, 1135282374}));

    scheduled.clear();
    // An occurrence built from a task also schedules one alarm per offset; its ids are not pinned
    // here.
    runTask(scheduleAlarmsForOccurrence(Occurrence::fromTask(taskWithOffsets(QStringLiteral("900,300")))));
    EXPECT_EQ(scheduled.size(), 2);
}

TEST_F(AlarmScheduling, NoOffsetsScheduleNothing)
{
    runTask(scheduleAlarmsForTask(taskWithOffsets(std::nullopt)));
    // A null offsets column and an empty text both schedule nothing.
    runTask(scheduleAlarmsForTask(taskWithOffsets(QStringLiteral(""))));
    EXPECT_TRUE(scheduled.isEmpty());
}

TEST(AlarmSchedulingWithoutManager, CompletesDoingNothing)
{
    // Scheduling must complete without an installed manager, even though the task lists two
    // offsets.
    NotificationManager::install(nullptr);
    Task task;
    task.id = QStringLiteral("t");
    task.alertOffsets = QStringLiteral("900,300");
    EXPECT_NO_THROW(runTask(scheduleAlarmsForTask(task)));
}

} // namespace
