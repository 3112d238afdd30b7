/*
 * Tests SyncScheduler on timers the test advances by hand: a run on start, one run after a burst
 * of writes goes quiet for the debounce, one run per period, at most one extra run for requests
 * made during a run, and nothing new after stop. The fixture's runner counts starts and finishes,
 * waits while hold is set so a run can be kept open, and reports either an error or an empty
 * outcome. The last two tests pass no runner, so the scheduler does its own run, either signed out
 * or against a loopback server.
 */
#include "support/loopback_server.h"
#include "support/manual_timers.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"

#include "services/sync/sync_scheduler.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

using namespace std::chrono_literals;

// A scheduler on a clock the test moves, whose runs are counted, and held open until released.
class SyncSchedulerTest : public StoreFixture {
protected:
    // Builds a scheduler with counting callbacks. results keeps each outcome's fromLocalChange
    // flag, so false marks a run from start or a tick and true marks a run from a write.
    std::unique_ptr<SyncScheduler> make(std::chrono::milliseconds period = 10min,
                                        std::chrono::milliseconds debounce = 100ms)
    {
        return std::make_unique<SyncScheduler>(
            db(), [this](const SyncOutcome&, bool fromLocalChange) { results.push_back(fromLocalChange); },
            [this](std::exception_ptr) { ++errors; }, period, debounce,
            [this](AppDatabase&, std::function<void(const SyncOutcome&)> onResult,
                   SyncScheduler::OnError onError) -> QCoro::Task<void> {
                ++started;
                // While hold is set the run sleeps on QCoro's own timer, which the manual timers
                // do not drive, so tests must wait with qWaitFor.
                while (hold)
                    co_await QCoro::sleepFor(5ms);
                if (failRuns)
                    onError(std::make_exception_ptr(std::runtime_error("down")));
                else
                    onResult(SyncOutcome{});
                ++finished;
            },
            timers);
    }
    void write() { core().insert(newList()); }

    ManualTimers timers;
    std::vector<bool> results;
    int errors = 0;
    int started = 0;
    int finished = 0;
    bool hold = false;
    bool failRuns = false;
};

TEST_F(SyncSchedulerTest, StartingRunsOnceAndABurstOfWritesRunsOnceAfterTheLast)
{
    core();
    auto scheduler = make();
    scheduler->start();
    // With hold unset, the start's run has already reported by the time start returns, and it is
    // not from a local change.
    EXPECT_EQ(results, std::vector<bool>{false});

    for (int i = 0; i < 10; ++i) {
        write();
        // Ten writes 20ms apart each restart the 100ms debounce. Advancing 80ms more reaches 100ms
        // after the last write, which starts the single run.
        timers.advance(20ms);
    }
    EXPECT_EQ(started, 1) << "no run while writes keep coming";
    timers.advance(80ms);
    EXPECT_EQ(started, 2);
    timers.advance(1s);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(SyncSchedulerTest, RequestsDuringARunCauseExactlyOneMoreRun)
{
    core();
    auto scheduler = make();
    hold = true;
    scheduler->start();
    ASSERT_EQ(started, 1);
    // These starts come during the held run and collapse into one pending run. Both results are
    // false because neither run came from a write.
    scheduler->start();
    scheduler->start();
    scheduler->start();
    EXPECT_EQ(started, 1);
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduler->isRunning(); }, 5000));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
}

TEST_F(SyncSchedulerTest, TicksWhileStartedAndNothingAfterStopButTheRunUnderWayEnds)
{
    core();
    // With a 150ms period, 450ms gives three ticks; with the start's run that makes four finished
    // runs.
    auto scheduler = make(150ms);
    scheduler->start();
    timers.advance(450ms);
    EXPECT_EQ(finished, 4) << "the start's run and one a period";

    hold = true;
    // The fifth tick starts a run that hold keeps open, so stop arrives mid-run. That run still
    // finishes as the fifth, but the later write and ticks start nothing.
    timers.advance(150ms);
    ASSERT_TRUE(scheduler->isRunning());
    scheduler->stop();
    EXPECT_FALSE(scheduler->isStarted());
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduler->isRunning(); }, 5000));
    EXPECT_EQ(finished, 5);
    write();
    timers.advance(1s);
    EXPECT_EQ(started, 5);
}

TEST_F(SyncSchedulerTest, FailuresGoToTheErrorCallbackAndTheSchedulerGoesOn)
{
    core();
    failRuns = true;
    auto scheduler = make();
    scheduler->start();
    EXPECT_EQ(errors, 1);
    // The write's run starts after the 100ms debounce and fails too. No result is ever reported.
    write();
    timers.advance(100ms);
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(results.empty());
}

TEST_F(SyncSchedulerTest, ARunReleasesEachCopyOfTheResultCallbackOnce)
{
    core();
    // use_count counts copies of the result callback. After a run only the scheduler's own copy
    // remains beside the test's, and destroying the scheduler leaves only the test's.
    const auto token = std::make_shared<int>(0);
    int runs = 0;
    {
        SyncScheduler scheduler(
            db(), [token](const SyncOutcome&, bool) {}, [](std::exception_ptr) {}, 10min, 10ms,
            [&](AppDatabase&, std::function<void(const SyncOutcome&)> onResult,
                SyncScheduler::OnError) -> QCoro::Task<void> {
                onResult(SyncOutcome{});
                ++runs;
                co_return;
            });
        scheduler.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1 && !scheduler.isRunning(); }, 5000));
        EXPECT_EQ(token.use_count(), 2) << "the token and the scheduler's own callback";
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(SyncSchedulerTest, SignedOutTheRealRunContactsNobodyAndCallsNeitherCallback)
{
    SettingsManager::reset();
    CredentialStore::reset();
    TestHost host;
    core();
    int calls = 0;
    SyncScheduler scheduler(
        db(), [&](const SyncOutcome&, bool) { ++calls; }, [&](std::exception_ptr) { ++calls; }, 10min, 10ms, {},
        timers);
    scheduler.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduler.isRunning(); }, 5000));
    write();
    timers.advance(10ms);
    EXPECT_TRUE(scheduler.isRunning()) << "the write's run";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduler.isRunning(); }, 5000));
    EXPECT_EQ(calls, 0);
}

// Rows that a server never keeps are marked unsent again by every run; that alone asks for no run.
TEST_F(SyncSchedulerTest, RowsAServerNeverKeepsWaitForTheNextPeriod)
{
    SettingsManager::reset();
    CredentialStore::reset();
    TestHost host;
    LoopbackServer server;
    runTask(SettingsManager::setProdServerUrl(server.url()));
    runTask(SettingsManager::saveSession(QStringLiteral("dev"), QStringLiteral("Mac"), QStringLiteral("a@example.com"),
                                         QString::fromStdString(server.createAccount("a@example.com", "pw"))));
    // The server keeps no pushed row, so after each run the written row is still unsent.
    server.keepOnlyPushedRows([](const std::string&, const nlohmann::ordered_json&) { return false; });
    core();
    write();
    const auto pushes = [&] {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.target == "/v1/sync/push" ? 1 : 0;
        return count;
    };
    std::unique_ptr<SyncScheduler> scheduler;
    const auto settled = [&] { return QTest::qWaitFor([&] { return !scheduler->isRunning(); }, 5000); };
    scheduler = std::make_unique<SyncScheduler>(
        db(), [](const SyncOutcome&, bool) {}, [](std::exception_ptr) {}, 30s, 2s, SyncScheduler::Runner(), timers);
    scheduler->start();
    ASSERT_TRUE(settled());
    ASSERT_EQ(pushes(), 1);
    ASSERT_GT(runTask(db().countUnsentChanges()).other, 0);

    // Five debounce-length steps (10s) bring no push, because rows a run left unsent count as no
    // local change. The next 20s reaches the 30s period, whose tick pushes again.
    for (int i = 0; i < 5; ++i) {
        timers.advance(2s);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(pushes(), 1);

    timers.advance(20s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pushes(), 2) << "sent again with the next period";
    // The scheduler is destroyed before the settings and credentials are reset.
    scheduler.reset();
    SettingsManager::reset();
    CredentialStore::reset();
}

} // namespace
