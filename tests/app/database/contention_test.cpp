// Another process holding the database file: the store waits a little for it, and watched queries
// that failed come back by themselves once it lets go.

#include "support/store_fixture.h"

#include "database/backup_reader.h"
#include "database/series_maintenance.h"
#include "database/store_queries.h"
#include "database/store_snapshot.h"
#include "domain/series_template.h"
#include "operations/app_connection.h"
#include "support/series_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A second connection to the file, as the sqlite3 shell or a backup tool would hold it.
class OtherProcess {
public:
    explicit OtherProcess(const QString& path)
    {
        // Opens without SQLITE_OPEN_CREATE, so it only attaches to the store's existing file; the
        // result code is not checked here.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing a connection that still has a transaction open rolls it back, so a lock the test
    // never released is dropped when this object leaves scope.
    ~OtherProcess() { sqlite3_close_v2(m_db); }

    // sqlite3_exec runs every statement in a semicolon-separated string and collects no rows, so
    // "BEGIN; SELECT ..." both opens a transaction and reads inside it; only SQLITE_OK counts as
    // true.
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Lets go of its lock after a while, from another thread, while this one waits in the store.
    std::thread releaseLater(std::chrono::milliseconds after)
    {
        // The thread captures this, so it must be joined before the OtherProcess is destroyed; the
        // parameterised test joins it while `other` is still in scope.
        return std::thread([this, after] {
            std::this_thread::sleep_for(after);
            // Ends the BEGIN IMMEDIATE or BEGIN EXCLUSIVE transaction the test opened, which frees
            // the lock; the result is ignored because nothing on this thread could report it.
            exec("ROLLBACK");
        });
    }

private:
    sqlite3* m_db = nullptr;
};

// Adds to StoreFixture a way to open the store with chosen timings and to read the database file
// the way an outside tool would.
class ContentionTest : public StoreFixture {
protected:
    // The store with its own timeouts (opened now, before anybody else holds the file).
    AppDatabase& dbWith(std::chrono::milliseconds busyTimeout, std::chrono::milliseconds retryInterval,
                        std::chrono::milliseconds logCopyDelay = 100ms)
    {
        DatabaseConnection connection = openAppConnection(supportFolder(), documentsFolder());
        connection.busyTimeout = busyTimeout;
        connection.watchRetryInterval = retryInterval;
        connection.logCopyDelay = logCopyDelay;
        // Replaces any store already held in m_db; the moved connection carries the three timings
        // set just above.
        m_db = std::make_unique<AppDatabase>(std::move(connection));
        m_db->core();
        return *m_db;
    }

    // The first column of a query's first row in a copy of the database file alone, as a backup tool or the
    // sqlite3 shell would read it.
    qint64 countInACopyOfTheFileAlone(const char* sql) { return countInACopy(sql, false); }
    // The same in a copy of the file and its log, as a crash leaves them.
    qint64 countInACopy(const char* sql, bool withTheLog)
    {
        // Stale copy files are removed first: a copy.sqlite-wal left by an earlier call with the
        // log would otherwise be read alongside a later file-alone copy and show rows the main
        // file does not hold.
        const QString copy = m_dir.filePath(QStringLiteral("copy.sqlite"));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(copy + suffix);
        // Returns -1 if either copy fails; the same -1 comes back when the query prepares badly or
        // yields no row, so any expectation of a real count fails.
        if (!QFile::copy(databasePath(), copy)
            || (withTheLog && !QFile::copy(databasePath() + QStringLiteral("-wal"), copy + QStringLiteral("-wal"))))
            return -1;
        sqlite3* db = nullptr;
        // Read-only, and with no log copied beside it, the query sees only what was already
        // written into the main file.
        sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        // Finalizing a null statement does nothing, so this is reached even when prepare failed.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }
};

// One case for StoreWaitsForALock: a name for the test suffix, the SQL the other connection runs
// to take its lock, and the operation the store must complete while that lock is held.
struct HeldLock {
    const char* name;
    const char* lockStatement;
    std::function<void(AppDatabase&)> operation;
    // Lets gtest print the case by its name instead of dumping the struct's bytes.
    friend void PrintTo(const HeldLock& lock, std::ostream* os) { *os << lock.name; }
};

class StoreWaitsForALock : public ContentionTest, public ::testing::WithParamInterface<HeldLock> {};

TEST_P(StoreWaitsForALock, AndSucceedsWhenItIsReleasedWithinTheTimeout)
{
    // The default connection: a lock held for a moment must not fail the user's operation.
    core();
    // A deleted list plus a series whose template points at it gives tombstoneOrphanedSeries
    // exactly one orphan, which is why that case expects 1.
    TaskListsCompanion gone = newList(QStringLiteral("Deleted"));
    gone.id = QStringLiteral("gone");
    gone.deleted = true;
    core().insert(gone);
    SeriesTemplate orphan;
    orphan.listId = QStringLiteral("gone");
    core().insert(storedSeries(QStringLiteral("orphan"), QStringLiteral("FREQ=DAILY"), orphan.encode(), QString(),
                               false, QDateTime::currentDateTimeUtc()));

    OtherProcess other(databasePath());
    ASSERT_TRUE(other.exec(GetParam().lockStatement));
    // The lock is held when the operation starts and is let go about 300 ms later, so the default
    // busy timeout has to cover that wait.
    std::thread release = other.releaseLater(300ms);
    // Exceptions become test failures rather than escaping, so the join below still runs;
    // destroying a joinable std::thread would call std::terminate.
    try {
        GetParam().operation(db());
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    release.join();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StoreWaitsForALock,
    ::testing::Values(HeldLock{"AWrite", "BEGIN IMMEDIATE",
                               [](AppDatabase& db) { runTask(db.insertTaskList(newList(QStringLiteral("New")))); }},
                      // Its first statement reads: without the write lock taken up front it would fail at its write.
                      HeldLock{"ATransactionThatReadsFirst", "BEGIN IMMEDIATE",
                               [](AppDatabase& db) { EXPECT_EQ(runTask(tombstoneOrphanedSeries(db)), 1); }},
                      HeldLock{"AReadWhileTheOtherHoldsTheFileExclusively", "BEGIN EXCLUSIVE",
                               [](AppDatabase& db) { EXPECT_EQ(runTask(db.getAllTaskLists()).size(), 3u); }}),
    [](const ::testing::TestParamInfo<HeldLock>& info) { return std::string(info.param.name); });

// With a 50 ms busy timeout and a one-hour retry, a write against a held lock must fail on its own
// and leave the store usable afterwards.
TEST_F(ContentionTest, ALockHeldBeyondTheTimeoutFailsTheOperationWhichWorksOnceItIsGone)
{
    AppDatabase& store = dbWith(50ms, 1h);
    // The baseline is taken before the lock so the final count can show that the failed insert
    // added nothing and the later one added exactly one.
    const std::size_t lists = runTask(store.getAllTaskLists()).size();
    OtherProcess other(databasePath());
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    try {
        runTask(store.insertTaskList(newList()));
        ADD_FAILURE() << "the write went through a held lock";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("database is locked"))) << qPrintable(e.message());
    }
    ASSERT_TRUE(other.exec("ROLLBACK"));
    // The same store, not a reopened one, succeeds once the lock is gone, so the failure left no
    // transaction or lock behind.
    EXPECT_NO_THROW(runTask(store.insertTaskList(newList())));
    EXPECT_EQ(runTask(store.getAllTaskLists()).size(), lists + 1);
}

TEST_F(ContentionTest, EditsAreSavedWhileABackupReadsItsSnapshotAndTheFileAloneHoldsThemAfterwards)
{
    // Not a moment's wait: an edit that met the reader's lock would fail at once.
    AppDatabase& store = dbWith(0ms, 1h);
    QString mode;
    store.core().query("PRAGMA journal_mode", {}, [&](const Statement& row) { mode = row.text(0); });
    // Write-ahead logging is what lets a reader's snapshot and a writer proceed together; in the
    // rollback journal a zero busy timeout would fail the insert below.
    EXPECT_EQ(mode, QStringLiteral("wal"));
    const qint64 before = store.core().queryInt("SELECT count(*) FROM task_lists").value_or(-1);
    {
        // The snapshot holds one read view of the file for the whole block and is closed at its
        // closing brace.
        StoreSnapshot snapshot(databasePath());
        EXPECT_EQ(snapshot.core().queryInt("SELECT count(*) FROM task_lists"), before);
        EXPECT_NO_THROW(runTask(store.insertTaskList(newList(QStringLiteral("Written meanwhile")))));
        EXPECT_EQ(snapshot.core().queryInt("SELECT count(*) FROM task_lists"), before) << "one moment's view";
    }
    // After the snapshot has gone, the committed list has been copied from the log into the main
    // file.
    EXPECT_EQ(countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists"), before + 1);
}

TEST_F(ContentionTest, ACommitIsInTheLogWhenItReturnsAndInTheFileAloneMomentsLater)
{
    // A 1500 ms copy delay leaves a window in which the commit exists only in the log.
    AppDatabase& store = dbWith(0ms, 1h, 1500ms);
    const qint64 before = store.core().queryInt("SELECT count(*) FROM task_lists").value_or(-1);
    // Waits until the file alone already matches the baseline, so earlier setup writes still
    // waiting to be copied cannot skew the checks that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists") == before; },
                                10000));
    runTask(store.insertTaskList(newList(QStringLiteral("Written"))));
    // The write did not wait for the copy; a crash now keeps it.
    EXPECT_EQ(countInACopy("SELECT count(*) FROM task_lists", true), before + 1);
    // Within the 1500 ms delay the main file still shows the old count.
    EXPECT_EQ(countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists"), before);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists") == before + 1; }, 10000));
}

TEST_F(ContentionTest, ACopyThatAReaderHeldBackIsMadeOnceItLeavesWithoutAnotherCommit)
{
    // A 20 ms delay means the copy is attempted almost at once, so any lag after that comes from
    // the reader.
    AppDatabase& store = dbWith(0ms, 1h, 20ms);
    const qint64 before = store.core().queryInt("SELECT count(*) FROM task_lists").value_or(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists") == before; },
                                10000));
    OtherProcess reader(databasePath());
    // The open read transaction pins an older view of the log, which keeps the copy into the main
    // file from completing.
    ASSERT_TRUE(reader.exec("BEGIN; SELECT count(*) FROM task_lists;"));
    runTask(store.insertTaskList(newList(QStringLiteral("Written while read"))));
    // Tried meanwhile, and kept from finishing.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] { return countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists") == before + 1; }, 300));
    ASSERT_TRUE(reader.exec("ROLLBACK"));
    // After the reader leaves, the count arrives with no further commit to prompt it, so the
    // held-back copy must be retried by itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists") == before + 1; }, 10000));
}

TEST_F(ContentionTest, TheCommitsLeftToCopyAreInTheFileOnceTheStoreClosesWithoutWaitingForTheDelay)
{
    // A one-hour delay means only closing the store can get the commit into the main file within
    // the test.
    AppDatabase& store = dbWith(0ms, 1h, 1h);
    const qint64 before = store.core().queryInt("SELECT count(*) FROM task_lists").value_or(-1);
    runTask(store.insertTaskList(newList(QStringLiteral("Written last"))));
    OtherProcess keepsTheLog(databasePath()); // the store's end is not the file's last connection
    ASSERT_TRUE(keepsTheLog.exec("SELECT count(*) FROM task_lists"));
    const auto closing = std::chrono::steady_clock::now();
    // Destroying the store closes its connection; the 30 s bound shows the close did not sit out
    // the one-hour delay.
    m_db.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 30s);
    EXPECT_EQ(countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists"), before + 1);
}

// One restore size: the name for the test suffix and how many tasks the generated backup holds.
struct Restore {
    const char* name;
    int tasks;
    friend void PrintTo(const Restore& restore, std::ostream* os) { *os << restore.name; }
};

class ARestoreOnItsOwnConnection : public ContentionTest, public ::testing::WithParamInterface<Restore> {};

TEST_P(ARestoreOnItsOwnConnection, LeavesTheFileAloneHoldingItAndTheLogSmall)
{
    // The app's connection is open, idle, as the window's while a restore runs.
    AppDatabase& store = dbWith(2000ms, 1h);
    // At least one live list exists beforehand, so finding exactly one afterwards shows the
    // restore's list took their place.
    ASSERT_GT(store.core().queryInt("SELECT count(*) FROM task_lists WHERE deleted = 0"), 0);
    std::string tasks;
    // Each task carries a 400-character note, so the 20000-task case holds about 8 000 000 bytes
    // of notes; the comma goes before every task but the first, e.g. i = 1 appends ",{...t1...}".
    for (int i = 0; i < GetParam().tasks; ++i)
        tasks += (i ? "," : "")
                 + QStringLiteral(R"({"id":"t%1","listId":"restored","title":"item %1","note":"%2"})")
                       .arg(i)
                       .arg(QString(400, u'n'))
                       .toStdString();
    // One list with id "restored" that every generated task points at, and an empty series array.
    const std::string backup = R"({"version":"2.1.0","build":"1","appName":"TheBrambleworx","data":{"taskLists":)"
                               R"([{"id":"restored","title":"Restored"}],"tasks":[)"
                               + tasks + R"(],"seriess":[]}})";
    QString why;
    const std::shared_ptr<ParsedBackup> parsed =
        parseBackupText(QByteArrayView(backup.data(), qsizetype(backup.size())), &why);
    ASSERT_TRUE(parsed) << qPrintable(why);
    {
        // As the restore opens its own.
        StoreCore restoring;
        restoring.setBusyTimeout(2000ms);
        restoring.open(databasePath());
        QStringList messages;
        // Import messages are collected and joined with '|' so a failed import shows why.
        ASSERT_TRUE(importParsedBackup(
            restoring, *parsed, QStringLiteral("1"), [&](const QString& m) { messages << m; }, QStringLiteral("2.1.0")))
            << qPrintable(messages.join(u'|'));
    }
    EXPECT_EQ(countInACopyOfTheFileAlone("SELECT count(*) FROM task_lists WHERE deleted = 0"), 1);
    EXPECT_EQ(countInACopyOfTheFileAlone("SELECT count(*) FROM tasks WHERE deleted = 0"), GetParam().tasks);
    // Even when the restored data is larger than the limit, the log left on disk stays within
    // kLogSizeLimit.
    EXPECT_LE(QFileInfo(databasePath() + QStringLiteral("-wal")).size(), StoreCore::kLogSizeLimit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ARestoreOnItsOwnConnection,
                         ::testing::Values(Restore{"Small", 3}, Restore{"LargerThanTheLogsLimit", 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- watched queries

struct Recovery {
    const char* name;
    // How often a failed watch is re-run on its own; one hour effectively disables it for the
    // test.
    std::chrono::milliseconds retryInterval;
    // Whether a write to task_lists after the release is needed to make the watch run again.
    bool writeAfterRelease;
    friend void PrintTo(const Recovery& recovery, std::ostream* os) { *os << recovery.name; }
};

class FailedWatchRecovers : public ContentionTest, public ::testing::WithParamInterface<Recovery> {};

TEST_P(FailedWatchRecovers, OnceTheLockIsGone)
{
    // The 50 ms busy timeout makes the watch's first query fail quickly against the held lock.
    AppDatabase& store = dbWith(50ms, GetParam().retryInterval);
    // A file in the rollback journal (where the file system cannot keep the write-ahead log): there a
    // writer's exclusive lock stops reads too.
    store.core().execute("PRAGMA journal_mode = DELETE");
    // The list is written before the lock, so the watch has a row to find once it can read.
    const QString listId = runTask(store.insertTaskList(newList(QStringLiteral("Errands"))));
    OtherProcess other(databasePath());
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));

    auto watch = store.watchTaskListById(listId);
    // The watch is created while reads are blocked and must report the lock as an error rather
    // than hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->errorMessage().isEmpty(); }, 5000));
    EXPECT_TRUE(watch->errorMessage().contains(QStringLiteral("database is locked")))
        << qPrintable(watch->errorMessage());
    EXPECT_FALSE(watch->hasRows());

    ASSERT_TRUE(other.exec("ROLLBACK"));
    // In the one-hour retry case this change to the watched table is the only thing that can
    // re-run the watch.
    if (GetParam().writeAfterRelease)
        runTask(store.insertTaskList(newList(QStringLiteral("Other"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->hasRows(); }, 5000));
    EXPECT_TRUE(watch->errorMessage().isEmpty());
    ASSERT_TRUE(watch->rows().has_value());
    EXPECT_EQ(watch->rows()->title, QStringLiteral("Errands"));
}

INSTANTIATE_TEST_SUITE_P(Triggers, FailedWatchRecovers,
                         ::testing::Values(Recovery{"ByItselfWithNothingWritten", 50ms, false},
                                           Recovery{"AtTheNextChangeOfItsTable", 1h, true}),
                         [](const ::testing::TestParamInfo<Recovery>& info) { return std::string(info.param.name); });

TEST_F(ContentionTest, AWatchThatFailsForAnotherReasonIsRetriedTooAndTheStoreKeepsItsTimeout)
{
    // A 10 s busy timeout with a 20 ms retry interval lets the test check that retries do not
    // leave a shorter timeout on the store.
    AppDatabase& store = dbWith(10s, 20ms);
    const QString listId = runTask(store.insertTaskList(newList(QStringLiteral("Errands"))));
    // Renaming the table makes the watch fail with a missing-table error instead of a lock.
    store.core().execute("ALTER TABLE tasks RENAME TO tasks_gone");

    auto watch = store.watchTasksForList(listId);
    int failures = 0;
    QObject::connect(watch.get(), &WatchBase::failed, [&] { ++failures; });
    // Three failed signals within 5 s show that the watch keeps being retried for this kind of
    // error too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures >= 3; }, 5000));
    EXPECT_TRUE(watch->errorMessage().contains(QStringLiteral("no such table: tasks")))
        << qPrintable(watch->errorMessage());
    EXPECT_EQ(store.core().busyTimeout(), 10s) << "a retry gives the store its own timeout back";

    // Restoring the table name is enough for a later retry to succeed and clear the error.
    store.core().execute("ALTER TABLE tasks_gone RENAME TO tasks");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->hasRows(); }, 5000));
    EXPECT_TRUE(watch->errorMessage().isEmpty());
}

} // namespace
