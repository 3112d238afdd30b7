/*
 * Exercises the app database's query layer against a fixture store with a settable clock, checking
 * reads, writes and the bookkeeping columns. Each test starts at 10:00 UTC on a fixed day, with
 * the fixture's store plus one extra list named "Mine". Tests move the clock with setNow before
 * writes so that modifiedAtUtc stamps can be compared exactly. The helpers write through core(),
 * the raw store, so rows can be set up without calling the db() methods under test, and anyRow
 * reads through core() to see tombstones that db() reads hide. Each async db() call is driven to
 * completion with runTask before its result is checked.
 */
#include "support/store_fixture.h"

#include "domain/local_time.h"
#include "domain/series_template.h"

#include <qcoro/qcorotask.h>

namespace {

class QueriesTest : public StoreFixture {
protected:
    // Sets the clock before inserting the list, so the list and every row written during setup
    // carry 10:00 as their stamp.
    void SetUp() override
    {
        // The base setup must run first so the store and clock exist before setNow and the insert
        // use them.
        StoreFixture::SetUp();
        setNow(utc("2024-05-01T10:00:00"));
        m_listId = core().insert(newList(QStringLiteral("Mine")));
    }

    // Inserts through the raw store, bypassing db(). A completion time makes the task a completed
    // item; std::nullopt leaves it open.
    QString addTask(const QString& listId, const QString& title = QStringLiteral("item"),
                    std::optional<QDateTime> completed = std::nullopt)
    {
        TasksCompanion task = newTask(listId, title);
        task.dateTimeCompleted = completed;
        return core().insert(task);
    }
    // Fixes the rule, zone and deadline so that only the template JSON differs between series
    // rows. deleteTaskList reads that template to decide which list a series belongs to.
    QString addSeries(const QString& templateJson)
    {
        RepeatSeriessCompanion series;
        series.repeatRule = QStringLiteral("{}");
        series.timeZone = QStringLiteral("UTC");
        series.deadlineTODMinutesLocal = 0;
        series.templateJson = templateJson;
        return core().insert(series);
    }
    // Encodes a template that sets only listId, the one field the list-deletion test depends on.
    QString templateFor(const QString& listId)
    {
        SeriesTemplate t;
        t.listId = listId;
        return t.encode();
    }
    // Every column of a row, tombstones included.
    template <class Row>
    Row anyRow(const QString& id)
    {
        // Dereferences the result without a check, so the id must exist in Row's table.
        return *core().selectFirst<Row>("id = ?", {id});
    }

    // Id of the list added in SetUp. The store also holds its own default rows, so any test that
    // counts rows must include those.
    QString m_listId;
};

TEST_F(QueriesTest, ReadsHideTombstonesButDeleteStillStampsThem)
{
    const QString id = addTask(m_listId);
    // A new time before each delete lets the second delete be told apart by its stamp.
    setNow(utc("2024-05-01T11:00:00"));
    // deleteTask returns the number of rows it changed, 1 here. After it, none of the three read
    // paths returns the row.
    EXPECT_EQ(runTask(db().deleteTask(id)), 1);
    EXPECT_FALSE(runTask(db().getTaskById(id)));
    EXPECT_TRUE(runTask(db().getTasksForList(m_listId)).empty());
    for (const Task& task : runTask(db().getAllTasks()))
        EXPECT_NE(task.id, id);

    setNow(utc("2024-05-01T12:00:00"));
    // The tombstone is not filtered out of the delete, so a second call still counts one row and
    // restamps it with 12:00.
    EXPECT_EQ(runTask(db().deleteTask(id)), 1) << "a tombstone is stamped again";
    // anyRow is needed because getTaskById no longer returns the row.
    const Task row = anyRow<Task>(id);
    EXPECT_TRUE(row.deleted);
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.modifiedAtUtc, utc("2024-05-01T12:00:00"));
}

TEST_F(QueriesTest, TextsKeepALeadingByteOrderMark)
{
    // U+FEFF at the start of a text must survive the typed write and read unchanged, whether it
    // prefixes other text or makes up the whole value.
    const QString mark(QChar(0xFEFF));
    TasksCompanion task = newTask(m_listId, mark + QStringLiteral("Pay rent"));
    task.note = mark + mark;
    task.alertOffsets = mark;
    const QString id = runTask(db().insertTask(task));

    const Task read = *runTask(db().getTaskById(id));
    EXPECT_EQ(read.title, mark + QStringLiteral("Pay rent"));
    EXPECT_EQ(read.note, mark + mark);
    EXPECT_EQ(read.alertOffsets, mark);
    // The raw query checks the stored column text itself, not only what the typed read returns.
    // alert_offsets is nullable, hence optionalText.
    QStringList raw;
    core().query("SELECT title, alert_offsets FROM tasks WHERE id = ?", {id},
                 [&](const Statement& row) { raw << row.text(0) << row.optionalText(1).value_or(QString()); });
    EXPECT_EQ(raw, (QStringList{mark + QStringLiteral("Pay rent"), mark}));
}

TEST_F(QueriesTest, InsertGivesAFreshIdAndStampsOrKeepsTheGivenBookkeeping)
{
    const QString id = runTask(db().insertTask(newTask(m_listId)));
    // insertTask generates the id; only its length, 36, is checked.
    EXPECT_EQ(id.size(), 36);
    const Task row = *runTask(db().getTaskById(id));
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.modifiedAtUtc, utc("2024-05-01T10:00:00"));

    // Bookkeeping values that are given are kept as they are: the explicit 2020 stamp and dirty =
    // false are not replaced by the insert's own stamp.
    TasksCompanion clean = newTask(m_listId);
    clean.modifiedAtUtc = utc("2020-01-01T00:00:00");
    clean.dirty = false;
    const Task kept = *runTask(db().getTaskById(runTask(db().insertTask(clean))));
    EXPECT_FALSE(kept.dirty);
    EXPECT_EQ(kept.modifiedAtUtc, utc("2020-01-01T00:00:00"));

    // Reusing an existing id throws StoreError, and the first row keeps its title "item", so a
    // failed insert leaves the existing row intact.
    TasksCompanion duplicate = newTask(m_listId, QStringLiteral("other"));
    duplicate.id = id;
    EXPECT_THROW(runTask(db().insertTask(duplicate)), StoreError);
    EXPECT_EQ(runTask(db().getTaskById(id))->title, QStringLiteral("item"));
}

TEST_F(QueriesTest, WholeRowUpdateStampsAndWritesDeletedFromTheGivenRow)
{
    const QString id = addTask(m_listId);
    // The copy is read while the row is live, so it still holds deleted = false after the deletion
    // below.
    Task before = *runTask(db().getTaskById(id));
    runTask(db().deleteTask(id));

    setNow(utc("2024-05-02T08:00:00"));
    before.title = QStringLiteral("edited");
    // dirty is set false to show that the update marks the row dirty anyway.
    before.dirty = false;
    // updateTask writes every column from the given row, so the stale deleted = false brings the
    // tombstone back. It returns true because a row with that id existed.
    EXPECT_TRUE(runTask(db().updateTask(before)));
    const Task after = anyRow<Task>(id);
    EXPECT_FALSE(after.deleted) << "the row read before the deletion brings it back";
    EXPECT_EQ(after.title, QStringLiteral("edited"));
    EXPECT_TRUE(after.dirty);
    EXPECT_EQ(after.modifiedAtUtc, utc("2024-05-02T08:00:00"));

    Task missing = before;
    // An id with no row makes updateTask return false; it does not insert.
    missing.id = QStringLiteral("missing");
    EXPECT_FALSE(runTask(db().updateTask(missing)));
}

TEST_F(QueriesTest, UpsertInsertsOrReplacesEveryColumnWithTheStamp)
{
    Task task;
    task.id = QStringLiteral("u1");
    task.title = QStringLiteral("new");
    task.listId = m_listId;
    task.type = QStringLiteral("task");
    task.seriesId = QStringLiteral("s");
    // dirty = false is given, but the checks after the second call show that the upsert still sets
    // dirty and stamps the current time.
    task.dirty = false;
    runTask(db().upsertTask(task));
    EXPECT_EQ(runTask(db().getTaskById(QStringLiteral("u1")))->title, QStringLiteral("new"));

    task.title = QStringLiteral("replaced");
    // Clearing seriesId checks that the replace also writes null columns, not only the columns
    // that are set.
    task.seriesId = std::nullopt;
    setNow(utc("2024-05-03T00:00:00"));
    runTask(db().upsertTask(task));
    const Task row = *runTask(db().getTaskById(QStringLiteral("u1")));
    EXPECT_EQ(row.title, QStringLiteral("replaced"));
    EXPECT_EQ(row.seriesId, std::nullopt);
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.modifiedAtUtc, utc("2024-05-03T00:00:00"));
}

TEST_F(QueriesTest, MaxSortOrderCountsLiveTasksOfTheListOnly)
{
    // The fixture's list has no tasks yet, so the maximum is 0.
    EXPECT_EQ(runTask(db().getMaxSortOrderForList(m_listId)), 0);
    TasksCompanion small = newTask(m_listId);
    small.sortOrder = 3;
    core().insert(small);
    EXPECT_EQ(runTask(db().getMaxSortOrderForList(m_listId)), 3);
    // This task takes the default sort order 1000000000 and is completed, yet it raises the
    // maximum. Completion alone does not exclude a task.
    addTask(m_listId, QStringLiteral("default"), utc("2024-01-01T00:00:00"));
    EXPECT_EQ(runTask(db().getMaxSortOrderForList(m_listId)), 1000000000);
}

TEST_F(QueriesTest, DeleteTaskListTombstonesItsItemsAndSeriesWithOneTime)
{
    // A second list supplies a series that must survive the deletion.
    const QString otherList = core().insert(newList(QStringLiteral("Other")));
    const QString open1 = addTask(m_listId);
    const QString open2 = addTask(m_listId);
    const QString done = addTask(m_listId, QStringLiteral("done"), utc("2024-04-01T00:00:00"));
    const QString ours = addSeries(templateFor(m_listId));
    const QString theirs = addSeries(templateFor(otherList));
    // A template that is not JSON and an empty template cannot name a list, so these two series
    // must be left alone.
    const QString broken = addSeries(QStringLiteral("{not json"));
    const QString bare = addSeries(QString());
    // The other list's series is captured whole to prove that none of its columns change.
    const RepeatSeries theirsBefore = anyRow<RepeatSeries>(theirs);

    // One clock value for the whole deletion lets the checks below show that the tasks, the series
    // and the list all got the same stamp.
    setNow(utc("2024-05-01T10:30:00"));
    EXPECT_TRUE(runTask(db().deleteTaskList(m_listId)));

    for (const QString& id : {open1, open2, done}) {
        const Task row = anyRow<Task>(id);
        EXPECT_TRUE(row.deleted && row.dirty);
        EXPECT_EQ(row.modifiedAtUtc, utc("2024-05-01T10:30:00"));
    }
    const RepeatSeries series = anyRow<RepeatSeries>(ours);
    EXPECT_TRUE(series.deleted && series.dirty);
    EXPECT_EQ(series.modifiedAtUtc, utc("2024-05-01T10:30:00"));
    const TaskList list = anyRow<TaskList>(m_listId);
    EXPECT_TRUE(list.deleted && list.dirty);
    EXPECT_EQ(list.modifiedAtUtc, utc("2024-05-01T10:30:00"));

    EXPECT_EQ(anyRow<RepeatSeries>(theirs), theirsBefore);
    EXPECT_FALSE(anyRow<RepeatSeries>(broken).deleted) << "a template that does not decode is skipped";
    EXPECT_FALSE(anyRow<RepeatSeries>(bare).deleted);

    // Deleting a list that is already deleted still returns true and restamps its rows. An unknown
    // id returns false.
    setNow(utc("2024-05-01T11:00:00"));
    EXPECT_TRUE(runTask(db().deleteTaskList(m_listId))) << "again: the rows are stamped again";
    EXPECT_EQ(anyRow<Task>(open1).modifiedAtUtc, utc("2024-05-01T11:00:00"));
    EXPECT_FALSE(runTask(db().deleteTaskList(QStringLiteral("unknown"))));

    // Restoring makes the list readable through the typed read again and marks it dirty, but
    // leaves its tasks deleted.
    runTask(db().restoreTaskList(m_listId));
    const TaskList restored = *runTask(db().getTaskListById(m_listId));
    EXPECT_TRUE(restored.dirty);
    EXPECT_TRUE(runTask(db().getTasksForList(m_listId)).empty()) << "its items stay deleted";
}

TEST_F(QueriesTest, MultiSelectionWritesAllWithOneTimeAndNothingForAnEmptySet)
{
    const QString a = addTask(m_listId);
    const QString b = addTask(m_listId);
    const QString c = addTask(m_listId);
    int updates = 0;
    // Counts tableUpdates signals, so each bulk call can be checked to announce its change exactly
    // once.
    QObject::connect(&db(), &AppDatabase::tableUpdates, [&] { ++updates; });

    // An empty selection writes nothing and emits no signal.
    runTask(db().completeMultiSelected({}));
    runTask(db().deleteMultiSelected({}));
    EXPECT_EQ(updates, 0);

    setNow(utc("2024-05-05T05:05:05"));
    // Two ids are completed in one call with one signal, and both rows carry the same completion
    // time and stamp.
    runTask(db().completeMultiSelected({a, b}));
    EXPECT_EQ(updates, 1);
    for (const QString& id : {a, b}) {
        const Task row = anyRow<Task>(id);
        EXPECT_EQ(row.dateTimeCompleted, utc("2024-05-05T05:05:05"));
        EXPECT_EQ(row.modifiedAtUtc, utc("2024-05-05T05:05:05"));
    }
    // c was not selected and stays open.
    EXPECT_FALSE(anyRow<Task>(c).dateTimeCompleted);

    runTask(db().deleteMultiSelected({b, c}));
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(anyRow<Task>(a).deleted);
    EXPECT_TRUE(anyRow<Task>(b).deleted && anyRow<Task>(c).deleted);
}

TEST_F(QueriesTest, OldCompletedItemsAreCountedAndDeletedStrictlyBeforeTheCutoff)
{
    const QDateTime cutoff = utc("2024-01-01T00:00:00");
    const QString before = addTask(m_listId, QStringLiteral("before"), utc("2023-12-31T23:59:59"));
    const QString atCutoff = addTask(m_listId, QStringLiteral("at"), cutoff);
    const QString open = addTask(m_listId, QStringLiteral("open"));
    const QString gone = addTask(m_listId, QStringLiteral("gone"), utc("2023-06-01T00:00:00"));
    // gone was completed before the cutoff, but its deleted flag is set through the raw store, so
    // as a tombstone it is left out of the count.
    core().update(TasksCompanion{.deleted = true}, "id = ?", {gone});

    // Only "before" is strictly earlier than the cutoff. The completion exactly at the cutoff and
    // the open task do not count, which gives 1.
    EXPECT_EQ(runTask(db().countCompletedOlderThan(cutoff)), 1);
    EXPECT_EQ(runTask(db().deleteCompletedOlderThan(cutoff)), 1);
    EXPECT_TRUE(anyRow<Task>(before).deleted);
    EXPECT_FALSE(anyRow<Task>(atCutoff).deleted);
    EXPECT_FALSE(anyRow<Task>(open).deleted);
}

TEST_F(QueriesTest, WholeStoreCountsMarksAndWipes)
{
    const QString extra = addTask(m_listId);
    const QString gone = addTask(m_listId);
    runTask(db().deleteTask(gone));
    // A raw statement makes extra clean, so it is live but not unsent.
    core().execute("UPDATE tasks SET dirty = 0 WHERE id = ?", {extra});
    // New store: 3 default lists + 3 welcome items + our list + 2 tasks (one a tombstone).
    EXPECT_EQ(runTask(db().liveRowCount()), 8);
    // The first field counts the one dirty tombstone. The second counts 7 dirty live rows: 8 live
    // rows minus the clean extra.
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{1, 7}));

    int updates = 0;
    QObject::connect(&db(), &AppDatabase::tableUpdates, [&] { ++updates; });
    // The stamp is read before the clock moves, to show that marking leaves modifiedAtUtc
    // unchanged.
    const QDateTime stamped = anyRow<Task>(extra).modifiedAtUtc;
    setNow(utc("2024-06-01T00:00:00"));
    // markAllLiveRowsUnsent sets dirty without stamping and emits no signal.
    runTask(db().markAllLiveRowsUnsent());
    EXPECT_TRUE(anyRow<Task>(extra).dirty);
    EXPECT_EQ(anyRow<Task>(extra).modifiedAtUtc, stamped);
    EXPECT_EQ(updates, 0) << "raw statements announce nothing";

    // tombstoneAllData turns all 9 rows, the 8 live ones and the existing tombstone, into dirty
    // tombstones stamped with the current time, and emits one signal.
    runTask(db().tombstoneAllData());
    EXPECT_EQ(runTask(db().liveRowCount()), 0);
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{9, 0}));
    EXPECT_EQ(anyRow<Task>(gone).modifiedAtUtc, utc("2024-06-01T00:00:00")) << "tombstones are stamped too";
    EXPECT_EQ(updates, 1);

    // deleteAllData removes the rows outright instead of tombstoning them, so both tables end up
    // empty.
    runTask(db().deleteAllData());
    EXPECT_EQ(core().queryInt("SELECT (SELECT COUNT(*) FROM tasks) + (SELECT COUNT(*) FROM task_lists)"), 0);
}

TEST_F(QueriesTest, CompletedTasksGroupByLocalDayNewestFirst)
{
    // An open task has no completion day and is left out of the groups.
    addTask(m_listId, QStringLiteral("open"));
    // Times are built in the app's local zone, so 23:30 and 00:15 fall on either side of a local
    // midnight whatever the zone's UTC offset.
    const QDateTime lateEvening = localDateTime(QDate(2024, 3, 7), QTime(23, 30));
    const QDateTime morning = localDateTime(QDate(2024, 3, 7), QTime(8, 0));
    const QDateTime nextDay = localDateTime(QDate(2024, 3, 8), QTime(0, 15));
    addTask(m_listId, QStringLiteral("morning"), morning.toUTC());
    addTask(m_listId, QStringLiteral("late"), lateEvening.toUTC());
    addTask(m_listId, QStringLiteral("next"), nextDay.toUTC());

    // Groups are keyed by local date string with the newest day first. Within a day the later
    // completion comes first, so 23:30 precedes 08:00.
    const CompletedTasksByDay groups = groupCompletedTasksByDate(getCompletedTasksForList(core(), m_listId));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, QStringLiteral("2024-03-08"));
    EXPECT_EQ(groups[1].first, QStringLiteral("2024-03-07"));
    ASSERT_EQ(groups[1].second.size(), 2u);
    EXPECT_EQ(groups[1].second[0].title, QStringLiteral("late"));
    EXPECT_EQ(groups[1].second[1].title, QStringLiteral("morning"));

    // A task with no completion time is grouped under the key "Unknown date".
    Task unknown;
    unknown.title = QStringLiteral("unknown");
    EXPECT_EQ(groupCompletedTasksByDate({unknown}).front().first, QStringLiteral("Unknown date"));
}

// The same grouping in every test zone: the key is the app zone's calendar date.
using TzQueriesTest = QueriesTest;

TEST_F(TzQueriesTest, CompletionLateInTheLocalEveningKeepsItsLocalDate)
{
    // In some zones 23:30 local on 31 December falls on the next UTC day, yet the group keeps the
    // local date.
    const QDateTime lateEvening = localDateTime(QDate(2024, 12, 31), QTime(23, 30));
    addTask(m_listId, QStringLiteral("late"), lateEvening.toUTC());
    const CompletedTasksByDay groups = groupCompletedTasksByDate(getCompletedTasksForList(core(), m_listId));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, QStringLiteral("2024-12-31"));
}

} // namespace
