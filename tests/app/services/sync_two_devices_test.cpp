#include "support/loopback_server.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "domain/series_template.h"
#include "services/account/auth_api.h"
#include "services/net/auth_api_exception.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"

#include <map>
#include <random>
#include <string>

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
            device->db = std::make_unique<AppDatabase>(openAppConnection(folderOf(*device), QString()));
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
    // Makes an account on the server and signs both devices in to it; returns its e-mail.
    QString signBothInToANewAccount()
    {
        const QString email = QStringLiteral("me@example.com");
        m_server.createAccount(email.toStdString(), "pw");
        a.session = runTask(AuthApi::login(m_server.url(), QStringLiteral("A"), email, QStringLiteral("ia"),
                                           QStringLiteral("pw"), QStringLiteral("macos")));
        b.session = runTask(AuthApi::login(m_server.url(), QStringLiteral("B"), email, QStringLiteral("ib"),
                                           QStringLiteral("pw"), QStringLiteral("macos")));
        return email;
    }
    // Closes a device's store and opens it again, as at the end of a run and the next start.
    void restart(Device& device)
    {
        device.db.reset();
        device.db = std::make_unique<AppDatabase>(openAppConnection(folderOf(device), QString()));
    }
    QString folderOf(const Device& device) const
    {
        return m_dir.filePath(&device == &a ? QStringLiteral("a") : QStringLiteral("b"));
    }
    static std::optional<Task> taskOf(Device& device, const QString& id) { return runTask(device.db->getTaskById(id)); }

    QDateTime m_now = utc("2024-05-01T10:00:00");
    // In memory where the system offers it: the stores commit a thousand times in the randomized rounds.
    QTemporaryDir m_dir{QDir(QStringLiteral("/dev/shm")).exists()
                            ? QStringLiteral("/dev/shm/brambleworx-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/brambleworx-XXXXXX")};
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
    signBothInToANewAccount();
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

// Two devices of one account through a server that keeps only part of some pushes (answering without the
// ids it kept), whose pulls fail now and then, with sign-ins that pull from the start, restarts, and large
// pulls merged off the window's thread: once the faults stop, every row is as its latest write left it, on
// both devices and the server. Every write has a second of its own, so the latest is the one that must win.
TEST_F(SyncTwoDevicesTest, RandomFaultsLoseNoRowAndUndoNoDeletion)
{
    const QString email = signBothInToANewAccount();
    struct Latest {
        QString title;
        bool deleted = false;
    };
    std::map<QString, Latest> lists;
    std::map<QString, Latest> tasks;
    // Another seed is tried with BRAMBLEWORX_SYNC_SEED; a failure names the one it ran with.
    const unsigned seed = qEnvironmentVariableIsSet("BRAMBLEWORX_SYNC_SEED")
                              ? qEnvironmentVariable("BRAMBLEWORX_SYNC_SEED").toUInt()
                              : 20240501u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    const auto pick = [&](const auto& rows) {
        return rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random)];
    };
    int written = 0;
    const auto write = [&](Device& device) {
        m_now = m_now.addSecs(1);
        const QString title = QStringLiteral("w%1").arg(++written);
        const std::vector<TaskList> live = runTask(device.db->getAllTaskLists());
        const std::vector<Task> items = runTask(device.db->getAllTasks());
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        if (live.empty() || kind == 0) {
            lists[runTask(device.db->insertTaskList(newList(title)))] = {title};
        } else if (kind == 1) {
            TaskList list = pick(live);
            list.title = title;
            runTask(device.db->updateTaskList(list));
            lists[list.id] = {title};
        } else if (items.empty() || kind <= 5) {
            tasks[runTask(device.db->insertTask(newTask(pick(live).id, title)))] = {title};
        } else if (kind <= 7) {
            Task task = pick(items);
            task.title = title;
            runTask(device.db->updateTask(task));
            tasks[task.id] = {title};
        } else {
            const Task task = pick(items);
            runTask(device.db->deleteTask(task.id));
            tasks[task.id] = {task.title, true};
        }
    };
    const auto trySync = [&](Device& device) {
        runTask(SettingsManager::saveSession(device.session.deviceId, QStringLiteral("Mac"), device.session.email,
                                             device.session.token));
        runTask(SettingsManager::setSyncCursor(device.cursor));
        try {
            runTask(SyncService::syncNow(*device.db));
        } catch (const AuthApiException&) {
        }
        device.cursor = runTask(SettingsManager::getSyncCursor());
    };

    int partialPushes = 0;
    for (int round = 0; round < 300; ++round) {
        Device& device = chance(0.5) ? a : b;
        for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i)
            write(device);
        if (chance(0.4)) {
            ++partialPushes;
            m_server.keepOnlyPushedRows(
                [keep = std::mt19937(random())](const std::string&, const nlohmann::ordered_json&) mutable {
                    return keep() % 2 == 0;
                });
        } else if (chance(0.1)) {
            m_server.failPath("/v1/sync/push", LoopbackServer::Fault::status(503));
        }
        if (chance(0.25))
            m_server.failPath("/v1/sync/pull", chance(0.5) ? LoopbackServer::Fault::status(503)
                                                           : LoopbackServer::Fault::closeMidReply());
        if (chance(0.1))
            device.cursor = 0; // signed in again
        if (chance(0.05))
            restart(device);
        SyncService::setLargePullRows(chance(0.5) ? 0 : SyncService::kLargePullRows);
        trySync(device);
        m_server.keepOnlyPushedRows({});
        m_server.clearFaults();
    }
    SyncService::setLargePullRows(SyncService::kLargePullRows);
    ASSERT_GT(partialPushes, 60) << "the rounds meet a partial push often";

    for (int i = 0; i < 3; ++i) {
        trySync(a);
        trySync(b);
    }
    // Each row as its latest write left it, on both devices; the server holds the same live rows.
    const auto expectAsWritten = [](const std::map<QString, Latest>& latest, const std::map<QString, QString>& held,
                                    const char* kind) {
        for (const auto& [id, row] : latest) {
            const auto found = held.find(id);
            if (row.deleted)
                EXPECT_TRUE(found == held.end()) << kind << " deletion undone: " << id.toStdString();
            else if (found == held.end())
                ADD_FAILURE() << kind << " lost: " << id.toStdString();
            else
                EXPECT_EQ(found->second, row.title);
        }
        for (const auto& [id, title] : held)
            EXPECT_TRUE(latest.count(id)) << kind << " from nowhere: " << id.toStdString();
    };
    for (Device* device : {&a, &b}) {
        SCOPED_TRACE(device == &a ? "A" : "B");
        EXPECT_EQ(runTask(device->db->countUnsentChanges()), (UnsentChanges{0, 0}));
        std::map<QString, QString> heldLists;
        for (const TaskList& list : runTask(device->db->getAllTaskLists()))
            heldLists[list.id] = list.title;
        std::map<QString, QString> heldTasks;
        for (const Task& task : runTask(device->db->getAllTasks()))
            heldTasks[task.id] = task.title;
        expectAsWritten(lists, heldLists, "list");
        expectAsWritten(tasks, heldTasks, "item");
    }
    std::map<QString, QString> onServer;
    const nlohmann::ordered_json server = m_server.rowsOf(email.toStdString());
    for (const char* kind : {"taskLists", "tasks"}) {
        for (const auto& row : server[kind]) {
            if (row["deleted"] == false)
                onServer[QString::fromStdString(row["id"].get<std::string>())] =
                    QString::fromStdString(row["title"].get<std::string>());
        }
    }
    std::map<QString, Latest> all = lists;
    all.insert(tasks.begin(), tasks.end());
    expectAsWritten(all, onServer, "server row");
}

} // namespace
