// A restore replaces the store from its own connection while the window's thread goes on: the writes under
// way end before it begins, and every write asked for meanwhile waits for its end without holding the
// window's thread, then runs against the restored store, never bringing back what the restore replaced.

#include "database/backup_reader.h"
#include "database/store_queries.h"
#include "domain/work_progress.h"
#include "services/app_state.h"
#include "services/editing/multi_task_add_saver.h"
#include "services/editing/new_item_saver.h"
#include "services/editing/stored_item_saver.h"
#include "services/editing/task_operations.h"
#include "services/files/backup_import.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/long_work_display.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/settings_actions.h"
#include "services/sync/sync_service.h"
#include "services/work/background_work.h"
#include "services/work/store_write_gate.h"

#include "support/backup_text.h"
#include "support/loopback_server.h"
#include "support/queued_prompter.h"
#include "support/store_fixture.h"
#include "support/temporary_home.h"
#include "support/test_host.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// A coroutine started now and looked at later.
template <class T>
struct Started {
    // Set only once the wrapped task has ended, whether with a value or an exception; tests poll
    // it through qWaitFor.
    bool done = false;
    // Holds the task's result; tests reset it to drop what the result holds, as when a write pass
    // is ended so that a waiting restore can go on.
    std::optional<T> value;
    // Captured so that failedWith can inspect the exception after the task has ended.
    std::exception_ptr error;
};

// Shares one record between the caller and a wrapper coroutine whose Task is not kept, so the
// caller sees progress only through the record.
template <class T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task)
{
    // Shared ownership lets the record outlive whichever of caller and wrapper ends first.
    auto started = std::make_shared<Started<T>>();
    // The task and the pointer are taken by value into the coroutine frame, so nothing refers to
    // start's locals after start returns.
    [](QCoro::Task<T> running, std::shared_ptr<Started<T>> into) -> QCoro::Task<void> {
        try {
            // The task is moved into the await; its result is stored only if it returns normally.
            into->value.emplace(co_await std::move(running));
        } catch (...) {
            into->error = std::current_exception();
        }
        // Reached on both paths, so done also means "failed" when error is set.
        into->done = true;
    }(std::move(task), started);
    return started;
}

// Wraps a void task in one that yields true on completion, so the same Started<bool> record serves
// both kinds.
std::shared_ptr<Started<bool>> start(QCoro::Task<void> task)
{
    QCoro::Task<bool> done = [](QCoro::Task<void> running) -> QCoro::Task<bool> {
        co_await std::move(running);
        co_return true;
    }(std::move(task));
    return start(std::move(done));
}

// True only when an exception was captured and its what() text equals the given text, for example
// RestoredMeanwhile::text().
template <class T>
bool failedWith(const Started<T>& started, const QString& text)
{
    // A task that ended normally, or has not ended yet, never counts as failed.
    if (!started.error)
        return false;
    try {
        std::rethrow_exception(started.error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()) == text;
    }
}

// A write pass is taken first, then a restore and a second write are asked for. Both wait while
// the first pass lives, and during that wait restoring() reports true and requireNoRestore()
// throws RestoreUnderway. Dropping the first pass lets the restore through. The second write still
// waits until the restore's own pass is dropped. The restore counter moves from before to before +
// 1 only because replacedStore() was called.
TEST(StoreWriteGate, ARestoreWaitsForThePassesOutAndThePassesAskedMeanwhileWaitForIt)
{
    // The completed-restore counter is static, so the checks below are made relative to its value
    // at the start.
    const int before = StoreWriteGate::restoresDone();
    auto underWay = start(StoreWriteGate::write());
    // The pass may be granted asynchronously, so the test waits until it has actually been taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return underWay->done; }, 1000));

    auto restore = start(StoreWriteGate::restore());
    auto meanwhile = start(StoreWriteGate::write());
    // A short turn of the event loop gives both waiters a chance to run; they must still be
    // pending afterwards.
    QTest::qWait(20);
    EXPECT_FALSE(restore->done) << "a write under way ends first";
    EXPECT_FALSE(meanwhile->done) << "a write asked for after the restore waits behind it";
    EXPECT_TRUE(StoreWriteGate::restoring());
    EXPECT_THROW(StoreWriteGate::requireNoRestore(), RestoreUnderway);

    // Destroying the pass held in value is what ends the write under way.
    underWay->value.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done; }, 1000));
    // Even with the restore granted, the write asked for meanwhile must still be waiting.
    QTest::qWait(20);
    EXPECT_FALSE(meanwhile->done);

    // Marks the store as replaced; without this call the counter does not advance, as the failed
    // restore below shows.
    restore->value->replacedStore();
    restore->value.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meanwhile->done; }, 1000));
    EXPECT_FALSE(StoreWriteGate::restoring());
    EXPECT_EQ(StoreWriteGate::restoresDone(), before + 1);
    // A caller that noted the count as before sees RestoredMeanwhile; one that noted before + 1
    // does not.
    EXPECT_THROW(StoreWriteGate::requireNoRestoreSince(before), RestoredMeanwhile);
    EXPECT_NO_THROW(StoreWriteGate::requireNoRestoreSince(before + 1));

    // A restore that changed nothing (it failed) leaves the writes that waited for it free to go on.
    meanwhile->value.reset();
    // No replacedStore() call here, so restoresDone stays at before + 1 once this pass is dropped.
    auto failed = start(StoreWriteGate::restore());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->done; }, 1000));
    failed->value.reset();
    EXPECT_EQ(StoreWriteGate::restoresDone(), before + 1);
}

// An app over a store of more rows than the import counts in one step, so that a test can hold the
// restore in the middle of its transaction.
class RestoreGateTest : public StoreFixture {
protected:
    // These 1500 rows, plus the three named ones, all go into the backup.
    static constexpr int kFiller = 1500;

    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(m_home.isValid());
        SettingsManager::reset();
        CredentialStore::reset();
        PackageInfo::resetCache();
        // Collects snack bar texts instead of showing them.
        AppSnackBar::install([this](const QString& text, bool, int) { m_snackBars << text; });
        // m_blocking counts the input-blocking displays now shown: the start adds one and the
        // returned end callback takes it away. The tests expect 1 while a restore runs and 0
        // afterwards.
        LongWorkDisplay::install([this](const LongWorkDisplay::Work& work) -> std::function<void()> {
            if (work.blocksInput)
                ++m_blocking;
            // blocksInput is captured by value, so each end callback undoes exactly what its own
            // start did.
            return [this, blocks = work.blocksInput] {
                if (blocks)
                    --m_blocking;
            };
        });
        // A fixed clock keeps the timestamps written by the saves predictable.
        setNow(utc("2024-05-01T17:45:30Z"));
        m_state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(supportFolder(), documentsFolder())));
        // Bootstrap completes before any rows are inserted.
        runTask(m_state->bootstrap());

        StoreCore& core = store().core();
        // All the rows of the backup are written in one transaction.
        core.transaction([&] {
            m_kept = insertTaskList(core, newList(QStringLiteral("Kept")));
            for (int i = 0; i < kFiller; ++i)
                insertTask(core, newTask(m_kept, QStringLiteral("Filler %1").arg(i)));
            TasksCompanion old = newTask(m_kept, QStringLiteral("Done long ago"));
            // Completed well before the cutoff that the removeOldTasks case passes.
            old.dateTimeCompleted = utc("2020-01-01T10:00:00Z");
            m_doneLongAgo = insertTask(core, old);
            m_keptItem = insertTask(core, newTask(m_kept, QStringLiteral("In the backup")));
        });
        // The backup text is taken here, before the late list and item exist, so the restore
        // replaces them.
        m_backup = parseBackupText(backupTextOf(store()), nullptr);
        ASSERT_TRUE(m_backup);
        // What the restore replaces: a list and an item the backup does not have.
        m_lateList = insertTaskList(core, newList(QStringLiteral("Made after the backup")));
        // Lives in a list the backup keeps, so the restore leaves it as a tombstone rather than
        // removing the row.
        m_lateItem = insertTask(core, newTask(m_kept, QStringLiteral("Made after the backup")));
    }
    void TearDown() override
    {
        // Lets a restore that is still held leave the step hook; otherwise the hook's loop would
        // never end.
        release();
        // Clears the hook so later tests' work steps are not held.
        WorkProgress::setStepHook({});
        // Runs queued events before the app state they may use is destroyed.
        QCoreApplication::processEvents();
        m_state.reset();
        LongWorkDisplay::install({});
        AppSnackBar::install({});
        SettingsManager::reset();
        CredentialStore::reset();
        StoreFixture::TearDown();
    }

    AppDatabase& store() { return m_state->database(); }

    // Starts a confirmed restore of the backup, held in its transaction (its first step) until release().
    std::shared_ptr<Started<bool>> startHeldRestore()
    {
        // The hook spins until release(), so it must run off the window's thread, as the ticker
        // test shows. Both flags are atomic because the test thread reads and sets them.
        WorkProgress::setStepHook([this](const WorkProgress&) {
            m_arrived = true;
            while (!m_released)
                QThread::msleep(1);
        });
        // The answer to the restore's confirmation prompt.
        m_prompter.queue(1);
        auto restore = start(importDatabaseFromJSON(&m_page, store(), m_backup, QStringLiteral("backup.json")));
        // Waits until the import has reached its first step, so it is held inside its transaction.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_arrived.load(); }, 30000));
        return restore;
    }
    void release() { m_released = true; }

    // Reads a row even if it is deleted, and dereferences the result, so the row must exist.
    Task row(const QString& id) { return *store().core().selectFirst<Task>("id = ?", {id}); }
    // Yields nothing for a deleted row, as the removeOldTasks check shows.
    std::optional<Task> liveRow(const QString& id) { return getTaskById(store().core(), id); }
    TaskEditorData newItem(const QString& listId, const QString& title)
    {
        TaskEditorData data;
        data.listId = listId;
        data.type = QStringLiteral("task");
        data.title = title;
        return data;
    }
    std::vector<Task> liveTitled(const QString& title)
    {
        // Only rows that are not deleted are returned.
        return store().core().select<Task>("title = ? AND deleted = 0", {title});
    }

    TestHost m_host;
    TemporaryHome m_home;
    QueuedPrompter m_prompter;
    QObject m_page;
    QStringList m_snackBars;
    // The number of input-blocking long-work displays currently shown.
    int m_blocking = 0;
    std::unique_ptr<AppState> m_state;
    std::shared_ptr<ParsedBackup> m_backup;
    QString m_kept;
    QString m_keptItem;
    QString m_doneLongAgo;
    QString m_lateList;
    QString m_lateItem;
    // Set from the worker's step hook and read on the test thread.
    std::atomic<bool> m_arrived{false};
    // Written by the test thread and spun on by the step hook.
    std::atomic<bool> m_released{false};
};

// Four saves are started while the restore is held: an edit of an item the restore tombstones, a
// completion of a kept item that was read before it, and adds to a kept list and to a removed
// list. All must wait without stalling the event loop. After release, only the add to the kept
// list writes, and each of the others fails with RestoredMeanwhile.
TEST_F(RestoreGateTest, WritesAskedForDuringARestoreWaitWithoutHoldingTheWindowAndLandAfterIt)
{
    auto restore = startHeldRestore();
    EXPECT_EQ(m_blocking, 1) << "the window takes no input meanwhile";

    // An edit of an item the restore removes, a completion of one it keeps (read before it), a new item
    // in a list it keeps and new items in a list it removes.
    Task late = row(m_lateItem);
    // The edit is built from a row read before the restore, so the restore makes it stale.
    TaskEditorData edited = TaskEditorData::fromDbTask(late);
    edited.title = QStringLiteral("Edited during the restore");
    auto edit = start(m_state->storedItemSaver().save(late, edited));
    auto complete = start(m_state->taskOperations().taskComplete(row(m_keptItem)));
    auto added = start(m_state->newItemSaver().save(newItem(m_kept, QStringLiteral("Added during the restore"))));
    MultiAddChoices choices;
    choices.listType = ItemKind::Task;
    auto addedToRemoved =
        start(m_state->multiTaskAddSaver().save(m_lateList, choices, {QStringLiteral("Added to a removed list")}));

    // The window's thread turns meanwhile, and nothing waits on the store's busy timeout.
    int turns = 0;
    // An interval of 0 fires on each turn of the event loop; 50 turns show the window's thread is
    // not blocked while the saves wait.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return turns >= 50; }, 10000));
    // None of the saves may finish while the restore is still held.
    EXPECT_FALSE(edit->done || complete->done || added->done || addedToRemoved->done);
    EXPECT_FALSE(restore->done);

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done; }, 30000));
    // The restore ended with a value and that value is true.
    ASSERT_TRUE(restore->value && *restore->value);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return edit->done && complete->done && added->done && addedToRemoved->done; }, 10000));
    // The display shown for the restore was ended.
    EXPECT_EQ(m_blocking, 0);

    // The new item landed after the restore (one written before it would be a tombstone now).
    ASSERT_TRUE(added->value) << "failed";
    EXPECT_EQ(added->value->kind, NewItemSaveOutcome::Kind::saved);
    // Exactly one live row, so the item was written once and not tombstoned by the restore.
    EXPECT_EQ(liveTitled(QStringLiteral("Added during the restore")).size(), 1u);

    // What read the store the restore replaced writes nothing and says so.
    EXPECT_TRUE(failedWith(*edit, RestoredMeanwhile::text()));
    // The edit did not revive the item or overwrite the restore's tombstone.
    EXPECT_TRUE(row(m_lateItem).deleted) << "the restore's tombstone stays";
    EXPECT_EQ(row(m_lateItem).title, QStringLiteral("Made after the backup"));
    EXPECT_TRUE(failedWith(*complete, RestoredMeanwhile::text()));
    // The completion wrote nothing to the kept item.
    EXPECT_FALSE(row(m_keptItem).dateTimeCompleted);
    ASSERT_TRUE(addedToRemoved->value);
    EXPECT_EQ(addedToRemoved->value->kind, MultiAddOutcome::Kind::failed);
    EXPECT_EQ(addedToRemoved->value->error, RestoredMeanwhile::text());
    // No row with this title exists at all, tombstones included.
    EXPECT_TRUE(store().core().select<Task>("title = ?", {QStringLiteral("Added to a removed list")}).empty());
    // The list made after the backup is not found after the restore.
    EXPECT_FALSE(getTaskListById(store().core(), m_lateList));
}

TEST_F(RestoreGateTest, ASyncAskedForDuringARestoreRunsAfterItAndSendsTheRestoredStore)
{
    // The sync is pointed at a local server holding a signed-in account, so its requests can be
    // inspected.
    LoopbackServer server;
    const std::string token = server.createAccount("me@example.com", "pw");
    runTask(SettingsManager::setProdServerUrl(server.url()));
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QString::fromStdString(token)));

    auto restore = startHeldRestore();
    // Sync is asked for while the restore is held.
    auto sync = start(SyncService::syncNow(store()));
    QTest::qWait(100);
    EXPECT_FALSE(sync->done);
    // The server has received nothing, so the sync did not start while the restore was held.
    EXPECT_TRUE(server.requests().empty());

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done && sync->done; }, 30000));
    ASSERT_FALSE(sync->error);
    ASSERT_FALSE(server.requests().empty());
    // The body of the first request holds a tasks array; the late item must be in it with deleted
    // set, as only the restored store has it.
    const auto pushed = nlohmann::json::parse(server.requests().front().body);
    bool lateSentDeleted = false;
    // If the late item is absent from the push, lateSentDeleted stays false and the check fails.
    for (const auto& task : pushed["tasks"]) {
        if (task["id"] == m_lateItem.toStdString())
            lateSentDeleted = task["deleted"] == true;
    }
    EXPECT_TRUE(lateSentDeleted) << "the push is of the restored store";
}

// One action that works on the whole store, together with the check that must hold once it ran
// after the restore.
struct WholeStoreCase {
    // Becomes the instance's test name.
    const char* name;
    std::function<QCoro::Task<void>(QObject* page, AppState* state)> run;
    // What holds once it ran after the restore.
    std::function<bool(StoreCore& core, const QString& keptList, const QString& doneLongAgo)> after;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const WholeStoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreGateWholeStore : public RestoreGateTest, public ::testing::WithParamInterface<WholeStoreCase> {};

TEST_P(RestoreGateWholeStore, RunsAfterTheRestoreOnTheRestoredStore)
{
    auto restore = startHeldRestore();
    // The restore takes the first queued answer; this one is for the action.
    m_prompter.queue(1); // the action's confirmation
    auto action = start(GetParam().run(&m_page, m_state.get()));
    QTest::qWait(100);
    // The action must still be waiting behind the held restore.
    EXPECT_FALSE(action->done);

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done && action->done; }, 30000));
    ASSERT_FALSE(action->error);
    // Checks run on the restored store, using the kept list id and the id of the old completed
    // item.
    EXPECT_TRUE(GetParam().after(store().core(), m_kept, m_doneLongAgo));
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Actions, RestoreGateWholeStore,
    ::testing::Values(
        WholeStoreCase{"removeOldTasks",
                       [](QObject* page, AppState* state) {
                           // The cutoff lies after the completion time of the backup's old item.
                           return SettingsActions::removeOldTasks(page, state, QDate(2023, 1, 1));
                       },
                       // The backup's old completed item was restored live, then removed.
                       [](StoreCore& core, const QString&, const QString& old) {
                           // getTaskById misses it while selectFirst finds it, so the row remains
                           // only as a tombstone.
                           return !getTaskById(core, old) && core.selectFirst<Task>("id = ?", {old});
                       }},
        WholeStoreCase{"deleteDatabase",
                       [](QObject* page, AppState* state) { return SettingsActions::deleteDatabase(page, state); },
                       [](StoreCore& core, const QString&, const QString&) {
                           // Nothing is left in the lists or the items that these queries return.
                           return getAllTaskLists(core).empty() && getAllTasks(core).empty();
                       }},
        WholeStoreCase{"resetDatabase",
                       [](QObject* page, AppState* state) { return SettingsActions::resetDatabase(page, state); },
                       [](StoreCore& core, const QString& kept, const QString&) {
                           // The restored list is gone, yet at least one list exists after the
                           // reset.
                           return !getTaskListById(core, kept) && !getAllTaskLists(core).empty();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// With a write pass held, the confirmed import shows its blocking display but runs no background
// work, and the late item stays live. Once the pass is dropped, the import runs and removes it.
TEST_F(RestoreGateTest, AWriteUnderWayEndsBeforeTheRestoreBegins)
{
    auto underWay = start(StoreWriteGate::write());
    ASSERT_TRUE(QTest::qWaitFor([&] { return underWay->done; }, 1000));
    m_prompter.queue(1);
    auto restore = start(importDatabaseFromJSON(&m_page, store(), m_backup, QStringLiteral("backup.json")));
    QTest::qWait(100);
    // The display counts from the moment the prompt is answered, even though the import has not
    // started.
    EXPECT_EQ(m_blocking, 1) << "shown from the answer on";
    EXPECT_EQ(BackgroundWork::runningCount(), 0) << "the import waits";
    EXPECT_TRUE(liveRow(m_lateItem));

    underWay->value.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done; }, 30000));
    EXPECT_TRUE(restore->value && *restore->value);
    // After the restore, the late item is no longer live.
    EXPECT_FALSE(liveRow(m_lateItem));
}

} // namespace
