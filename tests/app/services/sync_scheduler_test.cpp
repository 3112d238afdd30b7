#include "support/store_fixture.h"
#include "support/test_host.h"

#include "services/credential_store.h"
#include "services/settings_manager.h"

#include "services/sync_scheduler.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

using namespace std::chrono_literals;

// A scheduler with short intervals whose runs are counted, and held open until released.
class SyncSchedulerTest : public StoreFixture {
protected:
    std::unique_ptr<SyncScheduler> make(std::chrono::milliseconds period = 10min,
                                        std::chrono::milliseconds debounce = 100ms)
    {
        return std::make_unique<SyncScheduler>(
            db(), [this](const SyncOutcome&, bool fromLocalChange) { results.push_back(fromLocalChange); },
            [this](std::exception_ptr) { ++errors; }, period, debounce,
            [this](AppDatabase&, std::function<void(const SyncOutcome&)> onResult,
                   SyncScheduler::OnError onError) -> QCoro::Task<void> {
                ++started;
                while (hold)
                    co_await QCoro::sleepFor(5ms);
                if (failRuns)
                    onError(std::make_exception_ptr(std::runtime_error("down")));
                else
                    onResult(SyncOutcome{});
                ++finished;
            });
    }
    void write() { core().insert(newList()); }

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 5000));
    EXPECT_EQ(results, std::vector<bool>{false});

    for (int i = 0; i < 10; ++i) {
        write();
        QTest::qWait(20);
    }
    EXPECT_EQ(started, 1) << "no run while writes keep coming";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 5000));
    QTest::qWait(300);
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
    scheduler->start();
    scheduler->start();
    scheduler->start();
    EXPECT_EQ(started, 1);
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(scheduler->isRunning());
}

TEST_F(SyncSchedulerTest, TicksWhileStartedAndNothingAfterStopButTheRunUnderWayEnds)
{
    core();
    auto scheduler = make(150ms);
    scheduler->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished >= 3; }, 5000)) << "the period keeps running";

    hold = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return started > finished; }, 5000));
    scheduler->stop();
    EXPECT_FALSE(scheduler->isStarted());
    const int startedAtStop = started;
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == startedAtStop; }, 5000));
    write();
    QTest::qWait(500);
    EXPECT_EQ(started, startedAtStop);
}

TEST_F(SyncSchedulerTest, FailuresGoToTheErrorCallbackAndTheSchedulerGoesOn)
{
    core();
    failRuns = true;
    auto scheduler = make();
    scheduler->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 1; }, 5000));
    write();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 2; }, 5000));
    EXPECT_TRUE(results.empty());
}

TEST_F(SyncSchedulerTest, ARunReleasesEachCopyOfTheResultCallbackOnce)
{
    core();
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
        db(), [&](const SyncOutcome&, bool) { ++calls; }, [&](std::exception_ptr) { ++calls; }, 10min, 10ms);
    scheduler.start();
    write();
    QTest::qWait(200);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(scheduler.isRunning());
}

} // namespace
