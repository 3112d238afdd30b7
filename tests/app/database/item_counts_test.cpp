// The list counts kept from the rows written agree with a full count after every kind of write: typed
// and raw, rolled back, emptying the table, a large write, another connection's commit; also when the
// table is read whole on another thread while the writes go on.

#include "support/store_fixture.h"

#include "database/item_counts.h"
#include "database/store_queries.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <functional>

namespace {

// Helpers that write rows and compare the keeper's counts with a fresh full count from the store.
class ItemCountsTest : public StoreFixture {
protected:
    // Inserts one row through the typed insert and returns its id. done sets a completion time,
    // and inSeries a series id.
    QString add(const QString& listId, bool done = false, bool inSeries = false)
    {
        TasksCompanion task = newTask(listId);
        if (done)
            task.dateTimeCompleted = utc("2026-03-01T10:00:00Z");
        if (inSeries)
            task.seriesId = QStringLiteral("series-1");
        return insertTask(core(), task);
    }

    // Rows enough for the table to be read whole on another thread, every seventh completed.
    void addMany(const QString& listId, int count)
    {
        // A single raw statement. The recursive CTE yields i = 1 to count, and each row gets the
        // id listId-i and a completion time only when i is a multiple of 7; for count 14 that is 2
        // done and 12 not. The parameters bind in order: count, then listId twice.
        core().execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tasks (modified_at_utc, id, title, importance, list_id, type, time_to_complete, "
                       "date_time_completed) SELECT 1, ? || '-' || i, 'item', 0, ?, 'task', 0, "
                       "CASE WHEN i % 7 = 0 THEN 1700000000 END FROM n",
                       {qint64(count), listId, listId});
    }

    // The key-count check catches lists that are kept but not counted. A counted list missing from
    // kept reads as default counts through value() and fails the field checks.
    void expectKeptEqualsCounted(StoredItemCountsKeeper& keeper, const char* step)
    {
        const QHash<QString, StoredItemCounts> counted = storedItemCountsByList(core());
        const QHash<QString, StoredItemCounts>& kept = keeper.counts();
        EXPECT_EQ(kept.keys().size(), counted.keys().size()) << step;
        for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
            EXPECT_EQ(kept.value(it.key()).openOutsideSeries, it.value().openOutsideSeries) << step;
            EXPECT_EQ(kept.value(it.key()).done, it.value().done) << step;
        }
    }
};

TEST_F(ItemCountsTest, KeptCountsFollowEveryKindOfWrite)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    const QString b = insertTaskList(core(), newList(QStringLiteral("B")));
    // Rows with i % 3 nonzero go to a (200) and the rest to b (100); every seventh is done and
    // every eleventh in a series. i = 0 is both, in b.
    for (int i = 0; i < 300; ++i)
        add(i % 3 ? a : b, i % 7 == 0, i % 11 == 0);
    // The keeper is built after the rows exist, so its first read must count all 300.
    StoredItemCountsKeeper keeper(core());
    expectKeptEqualsCounted(keeper, "first read");

    // Holds the id of the latest row added, so the steps below must run in this order.
    QString last;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"typed insert", [&] { last = add(a); }},
        {"typed update completing",
         [&] {
             // Completes the row that the previous step inserted, through a typed read and update.
             Task row = *getTaskById(core(), last);
             row.dateTimeCompleted = utc("2026-03-02T10:00:00Z");
             updateTask(core(), row);
         }},
        {"raw move to another list",
         [&] {
             // Raw SQL, not the typed calls, moves the row from a to b.
             core().execute("UPDATE tasks SET list_id = ? WHERE id = ?", {b, last});
         }},
        {"soft delete", [&] { deleteTask(core(), last); }},
        {"typed delete of the newest row, whose rowid comes back",
         [&] {
             // The step's name says the last insert reuses the deleted row's rowid. Counts must
             // follow the new row in a, completed, and not the deleted row in b.
             last = add(b);
             core().deleteWhere<Task>("id = ?", {last});
             last = add(a, true);
         }},
        {"rolled back",
         [&] {
             // The throw undoes both the insert and the update that cleared every completion, so
             // the counts must match the table as it stood before.
             EXPECT_ANY_THROW(core().transaction([&] {
                 add(a);
                 core().execute("UPDATE tasks SET date_time_completed = NULL");
                 throw std::runtime_error("abandoned");
             }));
         }},
        {"joining a series", [&] { core().execute("UPDATE tasks SET series_id = 's' WHERE id = ?", {last}); }},
        {"a large write",
         [&] { core().execute("UPDATE tasks SET date_time_completed = NULL WHERE list_id = ?", {a}); }},
        {"another connection's commit",
         [&] {
             // A second raw connection on the same file commits a change the keeper's own
             // connection didn't make.
             sqlite3* other = nullptr;
             sqlite3_open_v2(core().path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
             EXPECT_EQ(
                 sqlite3_exec(other, "UPDATE tasks SET deleted = 1 WHERE rowid % 5 = 0", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close_v2(other);
         }},
        {"every row deleted", [&] { core().deleteWhere<Task>({}); }},
        {"written again", [&] { add(b, true); }},
    };
    // Each write is followed by a comparison tagged with its step name.
    for (const auto& [step, write] : steps) {
        write();
        expectKeptEqualsCounted(keeper, step);
    }
}

// Plays the thread a whole read runs on: the test runs its work and hands back its end when it chooses.
struct ManualRunner {
    // Counts how often the keeper started a read elsewhere, so a test can prove that a read did or
    // didn't start again.
    int started = 0;
    std::function<void(WorkProgress&)> work;
    std::function<void()> done;

    // The returned runner only records the work and its end, replacing any earlier ones. It
    // captures this, so the ManualRunner must outlive the keeper's use of it.
    OffThreadRunner runner()
    {
        return [this](std::function<void(WorkProgress&)> w, std::function<void()> d) {
            ++started;
            work = std::move(w);
            done = std::move(d);
        };
    }
    // Runs the recorded work on the calling thread. An empty work (no runner call yet) would throw
    // std::bad_function_call.
    void runWork()
    {
        WorkProgress progress;
        work(progress);
    }
};

TEST_F(ItemCountsTest, AWholeReadElsewhereMissesNothingWrittenWhileItRuns)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    const QString b = insertTaskList(core(), newList(QStringLiteral("B")));
    // 18000 rows in all, enough that the keeper reads the table elsewhere.
    addMany(a, 12000);
    addMany(b, 6000);
    StoredItemCountsKeeper keeper(core());
    ManualRunner thread;
    int told = 0;
    const auto whenRead = [&] { ++told; };

    // The first asking starts a read elsewhere and gets nullptr. The second, while it runs, also
    // gets nullptr but starts nothing, so started stays 1.
    EXPECT_EQ(keeper.counts(thread.runner(), whenRead), nullptr);
    EXPECT_EQ(keeper.counts(thread.runner(), whenRead), nullptr) << "one read at a time";
    EXPECT_EQ(thread.started, 1);
    // Written before the read takes its snapshot, and after it.
    const QString early = add(a);
    thread.runWork();
    Task row = *getTaskById(core(), early);
    row.dateTimeCompleted = utc("2026-03-02T10:00:00Z");
    updateTask(core(), row);
    add(b);
    deleteTask(core(), add(a));
    // Writes alone call no whenRead: only the read's end does.
    EXPECT_EQ(told, 0);
    thread.done();
    // Both askers are told once each at done, which makes 2.
    EXPECT_EQ(told, 2) << "each one waiting is told";

    const QHash<QString, StoredItemCounts>* kept = keeper.counts(thread.runner(), whenRead);
    ASSERT_NE(kept, nullptr);
    const QHash<QString, StoredItemCounts> counted = storedItemCountsByList(core());
    EXPECT_EQ(kept->value(a).openOutsideSeries, counted.value(a).openOutsideSeries);
    EXPECT_EQ(kept->value(a).done, counted.value(a).done);
    EXPECT_EQ(kept->value(b).openOutsideSeries, counted.value(b).openOutsideSeries);

    // From then on a write reads its row here: no whole read again.
    add(b, true);
    kept = keeper.counts(thread.runner(), whenRead);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value(b).done, counted.value(b).done + 1);
    EXPECT_EQ(thread.started, 1);
}

TEST_F(ItemCountsTest, AWholeReadThatFailedElsewhereFailsOnceThenReadsAgain)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    addMany(a, 20000);
    StoredItemCountsKeeper keeper(core());
    ManualRunner thread;
    EXPECT_EQ(keeper.counts(thread.runner(), [] {}), nullptr);
    // The table is gone while the other thread reads it.
    core().execute("ALTER TABLE tasks RENAME TO tasks_away");
    thread.runWork();
    core().execute("ALTER TABLE tasks_away RENAME TO tasks");
    thread.done();
    // The next asking rethrows the failure of the read elsewhere, with SQLite's message in it.
    try {
        keeper.counts(thread.runner(), [] {});
        ADD_FAILURE() << "the failed read is not reported";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("no such table"));
    }

    // Once the failure has been reported, asking starts a new read, which makes started 2.
    EXPECT_EQ(keeper.counts(thread.runner(), [] {}), nullptr);
    EXPECT_EQ(thread.started, 2);
    thread.runWork();
    thread.done();
    const QHash<QString, StoredItemCounts>* kept = keeper.counts(thread.runner(), [] {});
    ASSERT_NE(kept, nullptr);
    // 20000 rows with every seventh (2857) done and none in a series leave 17143 open.
    EXPECT_EQ(kept->value(a).openOutsideSeries, 20000 - 20000 / 7);

    // A read whose end came without its work (stopped at the end of the run) fails the same way.
    sqlite3* other = nullptr;
    sqlite3_open_v2(core().path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(other, "UPDATE tasks SET title = 'elsewhere'", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    EXPECT_EQ(keeper.counts(thread.runner(), [] {}), nullptr) << "another connection's commit is read whole";
    thread.done();
    EXPECT_ANY_THROW(keeper.counts(thread.runner(), [] {}));
}

TEST_F(ItemCountsTest, AReadHereDropsTheOneUnderWayElsewhere)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    addMany(a, 20000);
    // 20000 minus the 2857 done rows is 17143.
    const qint64 open = 20000 - 20000 / 7;
    StoredItemCountsKeeper keeper(core());
    ManualRunner thread;
    int told = 0;
    EXPECT_EQ(keeper.counts(thread.runner(), [&] { ++told; }), nullptr);
    thread.runWork();
    // Written after the read elsewhere took its snapshot but before its end.
    add(a);
    // counts() with no runner reads here at once. It includes the new row, drops the read
    // elsewhere, and tells the one waiting.
    EXPECT_EQ(keeper.counts().value(a).openOutsideSeries, open + 1);
    EXPECT_EQ(told, 1) << "the one waiting asks again";
    // The dropped read's end changes nothing.
    thread.done();
    add(a);
    EXPECT_EQ(keeper.counts().value(a).openOutsideSeries, open + 2);
}

TEST_F(ItemCountsTest, ASmallTableIsReadWhereAskedAtOnce)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    // i = 0, 5, through 45 give 10 done and 40 open.
    for (int i = 0; i < 50; ++i)
        add(a, i % 5 == 0);
    StoredItemCountsKeeper keeper(core());
    ManualRunner thread;
    // A table this small is read on the spot: the first asking returns counts and started stays 0.
    const QHash<QString, StoredItemCounts>* kept = keeper.counts(thread.runner(), [] {});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value(a).openOutsideSeries, 40);
    EXPECT_EQ(kept->value(a).done, 10);
    EXPECT_EQ(thread.started, 0);
}

} // namespace
