#include "support/loopback_server.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "domain/series_template.h"
#include "services/auth_api.h"
#include "services/credential_store.h"
#include "services/settings_manager.h"
#include "services/sync_service.h"

namespace {

// Two devices of one account, each with its own store; the settings (token, cursor) are switched to the
// device that syncs.
class SyncTwoDevicesTest : public ::testing::Test {
protected:
    struct Device {
        std::unique_ptr<AppDatabase> db;
        Session session;
        qint64 cursor = 0;
    };

    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        Clock::setNowFunction([this] { return m_now; });
        runTask(SettingsManager::setProdServerUrl(m_server.url()));
        for (Device* device : {&a, &b}) {
            const QString folder = m_dir.filePath(device == &a ? QStringLiteral("a") : QStringLiteral("b"));
            device->db = std::make_unique<AppDatabase>(openAppConnection(folder, QString()));
            runTask(device->db->deleteAllData());
        }
    }
    void TearDown() override
    {
        Clock::reset();
        SettingsManager::reset();
        CredentialStore::reset();
    }

    SyncOutcome sync(Device& device)
    {
        runTask(SettingsManager::saveSession(device.session.deviceId, QStringLiteral("Mac"), device.session.email,
                                             device.session.token));
        runTask(SettingsManager::setSyncCursor(device.cursor));
        const SyncOutcome outcome = runTask(SyncService::syncNow(*device.db));
        device.cursor = runTask(SettingsManager::getSyncCursor());
        return outcome;
    }
    void later() { m_now = m_now.addSecs(10); }
    static std::optional<Task> taskOf(Device& device, const QString& id) { return runTask(device.db->getTaskById(id)); }

    QDateTime m_now = utc("2024-05-01T10:00:00");
    QTemporaryDir m_dir;
    TestHost m_host;
    LoopbackServer m_server;
    Device a;
    Device b;
};

TEST_F(SyncTwoDevicesTest, ChangesTravelBothWaysAndALastRoundExchangesNothing)
{
    // Given an account made on A and signed in on B
    const QString email = QStringLiteral("me@example.com");
    runTask(AuthApi::requestSignupCode(m_server.url(), email));
    a.session =
        runTask(AuthApi::signup(m_server.url(), QString::fromStdString(m_server.signupCode(email.toStdString())),
                                QStringLiteral("A"), email, QStringLiteral("ia"), QStringLiteral("pw"),
                                QStringLiteral("macos")))
            .session;
    b.session = runTask(AuthApi::login(m_server.url(), QStringLiteral("B"), email, QStringLiteral("ib"),
                                       QStringLiteral("pw"), QStringLiteral("macos")));

    // When A creates a list with two items and a series with an exception day, and both sync
    const QString list = runTask(a.db->insertTaskList(newList(QStringLiteral("Home"))));
    TasksCompanion first = newTask(list, QStringLiteral("Paint"));
    first.id = QStringLiteral("t1");
    runTask(a.db->insertTask(first));
    TasksCompanion second = newTask(list, QStringLiteral("Sweep"));
    second.id = QStringLiteral("t2");
    runTask(a.db->insertTask(second));
    RepeatSeriessCompanion series;
    series.id = QStringLiteral("s");
    series.repeatRule = QStringLiteral("{}");
    series.timeZone = QStringLiteral("UTC");
    series.deadlineTODMinutesLocal = 0;
    series.repeatExceptionsJson = QStringLiteral("[1]");
    runTask(a.db->insertSeries(series));
    EXPECT_EQ(sync(a).pushed, 4);
    const SyncOutcome first_pull = sync(b);
    EXPECT_EQ(first_pull.pulledLists + first_pull.pulledTasks + first_pull.pulledSeries, 4);
    ASSERT_TRUE(taskOf(b, QStringLiteral("t1")));

    // Then edits, completion, deletion and exception days meet on both sides
    later();
    Task edited = *taskOf(b, QStringLiteral("t1"));
    edited.title = QStringLiteral("Paint the fence");
    runTask(b.db->updateTask(edited));
    runTask(b.db->completeMultiSelected({QStringLiteral("t2")}));
    RepeatSeries onB = runTask(b.db->getAllSeriess()).front();
    onB.repeatExceptionsJson = QStringLiteral("[1,2]");
    runTask(b.db->updateRepeatSeries(onB));
    RepeatSeries onA = runTask(a.db->getAllSeriess()).front();
    onA.repeatExceptionsJson = QStringLiteral("[1,3]");
    runTask(a.db->updateRepeatSeries(onA));
    sync(b);
    sync(a);
    sync(b);
    EXPECT_EQ(taskOf(a, QStringLiteral("t1"))->title, QStringLiteral("Paint the fence"));
    EXPECT_TRUE(taskOf(a, QStringLiteral("t2"))->dateTimeCompleted);
    EXPECT_EQ(runTask(a.db->getAllSeriess()).front().repeatExceptionsJson, QStringLiteral("[1,2,3]"));
    EXPECT_EQ(runTask(b.db->getAllSeriess()).front().repeatExceptionsJson, QStringLiteral("[1,2,3]"));

    // A list deleted on A while B adds to it comes back on both
    later();
    runTask(a.db->deleteTaskList(list));
    later();
    TasksCompanion added = newTask(list, QStringLiteral("Added on B"));
    added.id = QStringLiteral("t3");
    runTask(b.db->insertTask(added));
    sync(a);
    sync(b);
    EXPECT_TRUE(runTask(b.db->getTaskListById(list))) << "revived: B still has an item in it";
    sync(a);
    EXPECT_TRUE(runTask(a.db->getTaskListById(list)));
    EXPECT_TRUE(taskOf(a, QStringLiteral("t3")));
    EXPECT_FALSE(taskOf(a, QStringLiteral("t1"))) << "the deletion of A's items stands";

    // A conflict is reported on the side whose unsent change lost (here the server turned A's row down)
    sync(a); // sends the revival
    later();
    Task mine = *taskOf(a, QStringLiteral("t3"));
    mine.title = QStringLiteral("A's title");
    runTask(a.db->updateTask(mine));
    later();
    Task theirs = *taskOf(b, QStringLiteral("t3"));
    theirs.title = QStringLiteral("B's title");
    runTask(b.db->updateTask(theirs));
    sync(b);
    m_server.failNext(LoopbackServer::Fault::status(200, R"({"appliedIds":{}})"));
    EXPECT_EQ(sync(a).overwritten, QStringList{QStringLiteral("A's title")});
    EXPECT_EQ(taskOf(a, QStringLiteral("t3"))->title, QStringLiteral("B's title"));

    // And a last round exchanges nothing
    sync(a);
    sync(b);
    for (Device* device : {&a, &b}) {
        const SyncOutcome quiet = sync(*device);
        EXPECT_EQ(quiet.pushed, 0);
        EXPECT_FALSE(quiet.changedLocalData());
        EXPECT_EQ(runTask(device->db->countUnsentChanges()), (UnsentChanges{0, 0}));
    }
}

TEST_F(SyncTwoDevicesTest, AServerThatKeepsOnlyPartOfAPushLosesNoRow)
{
    // Given two devices with lists of their own that sign in to a server keeping two rows of each push and
    // answering without the ids it applied
    const QString email = QStringLiteral("me@example.com");
    m_server.createAccount(email.toStdString(), "pw");
    a.session = runTask(AuthApi::login(m_server.url(), QStringLiteral("A"), email, QStringLiteral("ia"),
                                       QStringLiteral("pw"), QStringLiteral("macos")));
    b.session = runTask(AuthApi::login(m_server.url(), QStringLiteral("B"), email, QStringLiteral("ib"),
                                       QStringLiteral("pw"), QStringLiteral("macos")));
    const QString onA = runTask(a.db->insertTaskList(newList(QStringLiteral("Home"))));
    for (int i = 0; i < 23; ++i)
        runTask(a.db->insertTask(newTask(onA, QStringLiteral("home %1").arg(i))));
    const QString onB = runTask(b.db->insertTaskList(newList(QStringLiteral("Work"))));
    for (int i = 0; i < 3; ++i)
        runTask(b.db->insertTask(newTask(onB, QStringLiteral("work %1").arg(i))));
    m_server.keepOnlyFirstPushedRows(2);

    // When each syncs from the start, then again once the server keeps what it is sent
    sync(a);
    sync(b);
    EXPECT_EQ(runTask(a.db->liveRowCount()), 24);
    EXPECT_EQ(runTask(a.db->countUnsentChanges()), (UnsentChanges{0, 22})) << "what the server lost is sent again";
    EXPECT_EQ(runTask(b.db->liveRowCount()), 6) << "its own four and the two rows the server kept of A's";
    m_server.keepOnlyFirstPushedRows(std::nullopt);
    for (Device* device : {&a, &b, &a})
        sync(*device);

    // Then both hold every row, with nothing left to send
    for (Device* device : {&a, &b}) {
        EXPECT_EQ(runTask(device->db->liveRowCount()), 28);
        EXPECT_EQ(runTask(device->db->countUnsentChanges()), (UnsentChanges{0, 0}));
    }
}

} // namespace
