/*
 * Tests the live query watches of the app database. A watch delivers its first rows, and every
 * later refresh, through the event loop rather than inside the call that caused it. It re-runs
 * after inserts, after updates that touch rows of its table, and after committed transactions. The
 * fixture inserts one list with one task. startWatch consumes the first delivery, so each test
 * counts only what its own changes cause. drainPostedEvents must come after the changes and before
 * a count is read, or the queued refreshes have not run yet.
 */
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Runs every event posted before this call (the watches' queued refreshes among them).
void drainPostedEvents()
{
    // Posted events run in posting order. So once this lambda runs, every event posted before it
    // has run too.
    bool reached = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&] { reached = true; }, Qt::QueuedConnection);
    // qWaitFor spins the event loop until the flag is set. The five seconds only bound a hung
    // loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, 5000));
}

class WatchTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_listId = core().insert(newList());
        m_taskId = core().insert(newTask(m_listId, QStringLiteral("first")));
    }

    // A watch of the list's tasks with a delivery counter.
    void startWatch()
    {
        m_watch = db().watchTasksForList(m_listId);
        QObject::connect(m_watch.get(), &WatchBase::changed, [this] { ++m_deliveries; });
        // This check runs before any event loop turn. A zero here shows the first result is not
        // emitted synchronously.
        EXPECT_EQ(m_deliveries, 0) << "nothing is delivered inside the call that makes the watch";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_deliveries == 1; }, 5000));
        // Reset so each test counts only the deliveries its own changes cause.
        m_deliveries = 0;
    }

    QString m_listId;
    QString m_taskId;
    std::unique_ptr<Watch<std::vector<Task>>> m_watch;
    int m_deliveries = 0;
};

TEST_F(WatchTest, FirstResultIsDeliveredQueued)
{
    startWatch();
    ASSERT_EQ(m_watch->rows().size(), 1u);
    EXPECT_EQ(m_watch->rows().front().title, QStringLiteral("first"));
    EXPECT_TRUE(m_watch->hasRows());
}

TEST_F(WatchTest, ReDeliversAfterAnInsertWithTheNewRows)
{
    startWatch();
    core().insert(newTask(m_listId, QStringLiteral("second")));
    EXPECT_EQ(m_deliveries, 0) << "re-delivery is queued too";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_deliveries == 1; }, 5000));
    EXPECT_EQ(m_watch->rows().size(), 2u);
}

TEST_F(WatchTest, ReDeliversAfterAnUpdateEvenWhenTheRowsAreTheSame)
{
    startWatch();
    TasksCompanion same;
    same.title = QStringLiteral("first");
    // Writing the same title still affects one row. So the watch refreshes even though its rows
    // come out equal.
    EXPECT_EQ(core().update(same, "id = ?", {m_taskId}), 1);
    drainPostedEvents();
    EXPECT_EQ(m_deliveries, 1);
}

TEST_F(WatchTest, NoDeliveryForUpdatesOfNoRowRawStatementsOrOtherTables)
{
    startWatch();
    TasksCompanion rename;
    rename.title = QStringLiteral("x");
    // Three changes that must not refresh the watch: this update matches no id, the raw execute is
    // not tracked, and the new list lands in another table.
    core().update(rename, "id = ?", {QStringLiteral("missing")});
    core().execute("UPDATE tasks SET title = 'raw'");
    core().insert(newList());
    drainPostedEvents();
    EXPECT_EQ(m_deliveries, 0);
}

TEST_F(WatchTest, SeveralChangesInOneTurnGiveOneDelivery)
{
    startWatch();
    core().insert(newTask(m_listId));
    core().insert(newTask(m_listId));
    TasksCompanion rename;
    rename.title = QStringLiteral("renamed");
    core().update(rename, "id = ?", {m_taskId});
    drainPostedEvents();
    // Three changes made before any event loop turn coalesce into one refresh. The two inserts
    // plus the fixture's task give three rows.
    EXPECT_EQ(m_deliveries, 1);
    EXPECT_EQ(m_watch->rows().size(), 3u);
}

TEST_F(WatchTest, TransactionDeliversAfterCommitAndNotAfterRollback)
{
    startWatch();
    core().transaction([&] {
        core().insert(newTask(m_listId));
        // Draining inside the transaction shows the insert's notification is held until the
        // commit.
        drainPostedEvents();
        EXPECT_EQ(m_deliveries, 0) << "nothing before the commit";
    });
    drainPostedEvents();
    EXPECT_EQ(m_deliveries, 1);

    m_deliveries = 0;
    // The exception rolls the insert back and propagates out of transaction. Nothing may be
    // delivered for the discarded row.
    EXPECT_THROW(core().transaction([&] {
        core().insert(newTask(m_listId));
        throw std::runtime_error("rolled back");
    }),
                 std::runtime_error);
    drainPostedEvents();
    EXPECT_EQ(m_deliveries, 0);
}

TEST_F(WatchTest, DestroyingTheWatchCancelsIt)
{
    auto watch = db().watchAllTaskLists();
    int deliveries = 0;
    QObject::connect(watch.get(), &WatchBase::changed, [&] { ++deliveries; });
    // The watch is destroyed before any change is made, so no delivery can follow.
    watch.reset();
    core().insert(newList());
    drainPostedEvents();
    EXPECT_EQ(deliveries, 0);
}

TEST_F(WatchTest, SubscribeHandsTheRowsToTheCallback)
{
    auto watch = db().watchTaskListById(m_listId);
    QObject context;
    std::vector<std::optional<TaskList>> seen;
    // The context object owns the subscription's lifetime. The callback gets the decoded optional
    // row rather than a bare signal.
    watch->subscribe(&context, [&](const std::optional<TaskList>& list) { seen.push_back(list); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 5000));
    ASSERT_TRUE(seen.back());
    deleteTaskList(core(), m_listId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    // Deleting a list only tombstones it, yet the watch by id must read it as absent.
    EXPECT_FALSE(seen.back()) << "a tombstoned list reads as none";
}

TEST_F(WatchTest, TableUpdateStreamNamesTheChangedTables)
{
    std::vector<QStringList> updates;
    QObject::connect(&db(), &AppDatabase::tableUpdates, [&](const QStringList& tables) { updates.push_back(tables); });
    runTask(db().insertTask(newTask(m_listId)));
    runTask(db().deleteTaskList(m_listId));
    runTask(db().markAllLiveRowsUnsent());
    // An insert names only tasks, and a list deletion names both tables. markAllLiveRowsUnsent
    // adds no entry, so it emits no update here.
    EXPECT_EQ(updates, (std::vector<QStringList>{{"tasks"}, {"task_lists", "tasks"}}));
}

} // namespace
