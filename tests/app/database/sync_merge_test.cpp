/*
 * Exercises AppDatabase's sync merge rules with a clock fixed at 10:00:00. applyRemoteRows keeps
 * whichever side has the later modification time and lets the server win a tie. It returns the
 * titles of replaced local rows that were dirty, in the order lists, series, tasks. Repeat series
 * merge their exception days instead of replacing them. markPushed clears dirty flags only on rows
 * unchanged since they were read; with PushConfirmation::Whole it also records the rows as
 * unconfirmed until the next full pull settles them. The server* helpers build clean rows as a
 * pull delivers them, and storeLocal replaces the local row with an exact time and dirty flag.
 */
#include "support/store_fixture.h"

#include "database/sync_merge.h"
#include "domain/series_template.h"

#include <functional>
#include <utility>

namespace {

class SyncMergeTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Writes that take their time from the clock expect this value, for example the revived
        // list's time.
        setNow(utc("2024-05-01T10:00:00"));
        core(); // opens, with the first lists
    }

    // Builds a list as the server sends it: clean, with the given time, and a tombstone when
    // deleted is true.
    static TaskListsCompanion serverList(const QString& id, const QString& title, const char* modified,
                                         bool deleted = false)
    {
        TaskListsCompanion list = newList(title);
        list.id = id;
        list.modifiedAtUtc = utc(modified);
        list.deleted = deleted;
        list.dirty = false;
        return list;
    }
    // Only id, list, title, type and time are set; every other Task field keeps its default.
    static TasksCompanion serverTask(const QString& id, const QString& listId, const QString& title,
                                     const char* modified)
    {
        Task task;
        task.id = id;
        task.listId = listId;
        task.title = title;
        task.type = QStringLiteral("task");
        task.modifiedAtUtc = utc(modified);
        task.dirty = false;
        return task.toCompanion();
    }
    // The template title is the name a merge reports when it replaces a dirty local series.
    static RepeatSeriessCompanion serverSeries(const QString& id, const QString& exceptions, const char* modified,
                                               const QString& title = QStringLiteral("Water plants"))
    {
        RepeatSeries series;
        series.id = id;
        series.repeatRule = QStringLiteral("{\"freq\":\"daily\"}");
        series.timeZone = QStringLiteral("UTC");
        series.repeatExceptionsJson = exceptions;
        SeriesTemplate t;
        t.title = title;
        series.templateJson = t.encode();
        series.modifiedAtUtc = utc(modified);
        series.dirty = false;
        return series.toCompanion();
    }
    // A local row as an edit leaves it: with its time and dirty flag (in place of any row of its id, since a
    // write never moves a row's time back).
    template <class Changes>
    void storeLocal(Changes changes, const char* modified, bool dirty)
    {
        changes.modifiedAtUtc = utc(modified);
        changes.dirty = dirty;
        // The id lookup matches tombstones as well, so a deleted row of the same id is replaced
        // too.
        core().deleteWhere<typename Changes::Row>("id = ?", {changes.id.value()});
        core().insert(changes);
    }
    template <class Row>
    Row anyRow(const QString& id)
    {
        // Dereferences without checking, so callers must know the row exists; tombstones are
        // returned as well.
        return *core().selectFirst<Row>("id = ?", {id});
    }
    QStringList merge(std::vector<TaskListsCompanion> lists, std::vector<RepeatSeriessCompanion> series,
                      std::vector<TasksCompanion> tasks)
    {
        // Returns the titles of dirty local rows that the server's rows replaced.
        return runTask(db().applyRemoteRows(std::move(lists), std::move(series), std::move(tasks)));
    }

    const QString m_listId = QStringLiteral("list-1");
};

TEST_F(SyncMergeTest, ListsAndTasksTakeTheLaterRowAndTheServerOnATie)
{
    struct Case {
        const char* local;
        bool localDirty;
        const char* server;
        bool serverWins;
        bool reported;
    };
    // First case: equal times of 10:00:05, so the server wins and the dirty local title mine is
    // reported. Second case: the local row is one second later, so it stays and nothing is
    // reported. Third case: the local row is earlier and clean, so it is replaced without a
    // report.
    const Case cases[] = {
        {"2024-05-01T10:00:05", true, "2024-05-01T10:00:05", true, true}, // tie: the server's, local change named
        {"2024-05-01T10:00:06", true, "2024-05-01T10:00:05", false, false}, // local later: nothing changes
        {"2024-05-01T10:00:04", false, "2024-05-01T10:00:05", true, false}, // clean local: replaced silently
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        // Recreates the list each round so the task's list exists; the next call replaces the
        // previous case's task row.
        storeLocal(serverList(m_listId, QStringLiteral("List"), "2024-01-01T00:00:00"), "2024-01-01T00:00:00", false);
        storeLocal(serverTask(QStringLiteral("t"), m_listId, QStringLiteral("mine"), c.local), c.local, c.localDirty);
        const Task before = anyRow<Task>(QStringLiteral("t"));

        const QStringList replaced =
            merge({}, {}, {serverTask(QStringLiteral("t"), m_listId, QStringLiteral("theirs"), c.server)});

        const Task after = anyRow<Task>(QStringLiteral("t"));
        if (c.serverWins) {
            EXPECT_EQ(after.title, QStringLiteral("theirs"));
            EXPECT_FALSE(after.dirty);
            EXPECT_EQ(after.modifiedAtUtc, utc(c.server));
        } else {
            // The whole row must be unchanged, including its dirty flag and time.
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(replaced, c.reported ? QStringList{QStringLiteral("mine")} : QStringList{});
    }
}

TEST_F(SyncMergeTest, ReportsReplacedTitlesListsThenSeriesThenTasks)
{
    storeLocal(serverList(m_listId, QStringLiteral("My list"), "2024-05-01T09:00:00"), "2024-05-01T09:00:00", true);
    storeLocal(serverTask(QStringLiteral("t"), m_listId, QStringLiteral("My task"), "2024-05-01T09:00:00"),
               "2024-05-01T09:00:00", true);
    storeLocal(
        serverSeries(QStringLiteral("s"), QStringLiteral("[]"), "2024-05-01T09:00:00", QStringLiteral("My repeat")),
        "2024-05-01T09:00:00", true);
    RepeatSeriessCompanion untitled = serverSeries(QStringLiteral("u"), QStringLiteral("[]"), "2024-05-01T09:00:00");
    // A template that cannot be decoded has no title, so the merge reports this series as a
    // repeat, as the expectation below shows.
    untitled.templateJson = QStringLiteral("not json");
    storeLocal(untitled, "2024-05-01T09:00:00", true);

    const QStringList replaced =
        merge({serverList(m_listId, QStringLiteral("x"), "2024-05-01T10:00:00")},
              {serverSeries(QStringLiteral("s"), QStringLiteral("[]"), "2024-05-01T10:00:00"),
               serverSeries(QStringLiteral("u"), QStringLiteral("[]"), "2024-05-01T10:00:00")},
              {serverTask(QStringLiteral("t"), m_listId, QStringLiteral("x"), "2024-05-01T10:00:00")});

    // All four local rows were dirty and older than the server's, so each is reported. Lists come
    // first, then series, then tasks.
    EXPECT_EQ(replaced, (QStringList{QStringLiteral("My list"), QStringLiteral("My repeat"), QStringLiteral("a repeat"),
                                     QStringLiteral("My task")}));
}

TEST_F(SyncMergeTest, SeriesUniteTheirExceptionDays)
{
    struct Case {
        const char* name;
        const char* localDays;
        const char* localTime;
        bool localExists;
        const char* serverDays;
        const char* serverTime;
        const char* expectedDays;
        const char* expectedTime;
        bool expectedDirty;
        bool reported;
    };
    // First case: local days [1,2] at 09:00 and server days [2,3] at 10:00 unite to [1,2,3] under
    // the server's time. The result stays dirty because the server lacks day 1. When the server
    // already has every day, the row becomes clean. An older server keeps the local row and its
    // time, adds day 5, and reports nothing. Unreadable days on one side contribute nothing, so
    // the other side's days are kept.
    const Case cases[] = {
        {"newer server adds local days", "[1,2]", "2024-05-01T09:00:00", true, "[2,3]", "2024-05-01T10:00:00",
         "[1,2,3]", "2024-05-01T10:00:00", true, true},
        {"newer server has them all", "[1,2]", "2024-05-01T09:00:00", true, "[1,2,3]", "2024-05-01T10:00:00", "[1,2,3]",
         "2024-05-01T10:00:00", false, true},
        {"older server adds a day locally", "[4]", "2024-05-01T11:00:00", true, "[5]", "2024-05-01T10:00:00", "[4,5]",
         "2024-05-01T11:00:00", true, false},
        {"new series", "", "", false, "[7]", "2024-05-01T10:00:00", "[7]", "2024-05-01T10:00:00", false, false},
        {"local days unreadable", "{oops", "2024-05-01T09:00:00", true, "[3]", "2024-05-01T10:00:00", "[3]",
         "2024-05-01T10:00:00", false, true},
        {"server days unreadable", "[1]", "2024-05-01T09:00:00", true, "{oops", "2024-05-01T10:00:00", "[1]",
         "2024-05-01T10:00:00", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own id (s1, s2, ...), so earlier rows cannot interfere; the
        // new-series case has no local row at all.
        const QString id = QStringLiteral("s%1").arg(++n);
        if (c.localExists)
            storeLocal(serverSeries(id, QString::fromLatin1(c.localDays), c.localTime, QStringLiteral("Local")),
                       c.localTime, true);

        const QStringList replaced = merge({}, {serverSeries(id, QString::fromLatin1(c.serverDays), c.serverTime)}, {});

        const RepeatSeries row = anyRow<RepeatSeries>(id);
        EXPECT_EQ(row.repeatExceptionsJson, QString::fromLatin1(c.expectedDays));
        EXPECT_EQ(row.modifiedAtUtc, utc(c.expectedTime));
        EXPECT_EQ(row.dirty, c.expectedDirty);
        // The template follows the side whose time the result carries: the server's title when the
        // times match, otherwise the local title Local.
        EXPECT_EQ(SeriesTemplate::decode(row.templateJson).title,
                  QString::fromLatin1(std::strcmp(c.expectedTime, c.serverTime) == 0 ? "Water plants" : "Local"));
        // Local is reported whenever the server's template replaced the dirty local one.
        EXPECT_EQ(replaced, c.reported ? QStringList{QStringLiteral("Local")} : QStringList{});
    }
}

TEST_F(SyncMergeTest, AServerTombstoneOfAListWithLiveItemsIsRevivedAsUnsent)
{
    storeLocal(serverList(m_listId, QStringLiteral("Kept"), "2024-05-01T09:00:00"), "2024-05-01T09:00:00", false);
    storeLocal(serverTask(QStringLiteral("t"), m_listId, QStringLiteral("still here"), "2024-05-01T09:30:00"),
               "2024-05-01T09:30:00", true);
    // The tombstone at 09:45 is later than the clean list at 09:00, so it is applied and left
    // clean, even though the dirty task t still lives in the list.
    merge({serverList(m_listId, QStringLiteral("Kept"), "2024-05-01T09:45:00", true)}, {}, {});
    EXPECT_TRUE(anyRow<TaskList>(m_listId).deleted);
    EXPECT_FALSE(anyRow<TaskList>(m_listId).dirty);

    // One list is revived: it is undeleted, dirtied so it is sent again, and stamped with the
    // clock's 10:00:00. A second call finds nothing left to revive and returns 0.
    EXPECT_EQ(runTask(db().reviveListsWithLiveTasks()), 1);
    const TaskList list = anyRow<TaskList>(m_listId);
    EXPECT_FALSE(list.deleted);
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(list.modifiedAtUtc, utc("2024-05-01T10:00:00"));
    EXPECT_EQ(runTask(db().reviveListsWithLiveTasks()), 0);
}

TEST_F(SyncMergeTest, MarkPushedClearsOnlyRowsUnchangedSinceTheyWereRead)
{
    storeLocal(serverList(m_listId, QStringLiteral("List"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00", true);
    storeLocal(serverTask(QStringLiteral("same"), m_listId, QStringLiteral("a"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", true);
    storeLocal(serverTask(QStringLiteral("later"), m_listId, QStringLiteral("b"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", true);
    storeLocal(serverTask(QStringLiteral("sameSecond"), m_listId, QStringLiteral("c"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", true);
    storeLocal(serverSeries(QStringLiteral("s"), QStringLiteral("[]"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00",
               true);
    // These reads are the versions being pushed; markPushed later compares the stored rows against
    // them.
    const auto lists = runTask(db().getDirtyTaskLists());
    const auto tasks = runTask(db().getDirtyTasks());
    const auto series = runTask(db().getDirtySeries());

    // Written again while the push was under way: a second later, and within the same second.
    setNow(utc("2024-05-01T10:00:01"));
    Task later = anyRow<Task>(QStringLiteral("later"));
    later.title = QStringLiteral("b2");
    runTask(db().updateTask(later));
    // The clock is set back to the time already stored. The expectation further down shows this
    // edit stored at 10:00:01, one second past the read version, so it still differs from the row
    // being pushed.
    setNow(utc("2024-05-01T10:00:00"));
    Task sameSecond = anyRow<Task>(QStringLiteral("sameSecond"));
    sameSecond.title = QStringLiteral("c2");
    runTask(db().updateTask(sameSecond));

    // Clears dirty only where the stored row still matches the row read before the push, and
    // returns the ids it cleared.
    const SyncRowIds cleared = runTask(db().markPushed(lists, series, tasks));

    EXPECT_TRUE(cleared.tasks.contains(QStringLiteral("same")));
    EXPECT_FALSE(cleared.tasks.contains(QStringLiteral("later")));
    EXPECT_FALSE(cleared.tasks.contains(QStringLiteral("sameSecond")));
    EXPECT_TRUE(cleared.lists.contains(m_listId));
    EXPECT_FALSE(anyRow<TaskList>(m_listId).dirty);
    EXPECT_FALSE(anyRow<Task>(QStringLiteral("same")).dirty);
    EXPECT_FALSE(anyRow<RepeatSeries>(QStringLiteral("s")).dirty);
    EXPECT_TRUE(anyRow<Task>(QStringLiteral("later")).dirty);
    EXPECT_TRUE(anyRow<Task>(QStringLiteral("sameSecond")).dirty) << "an edit in the sent second is still sent";
    EXPECT_EQ(anyRow<Task>(QStringLiteral("same")).modifiedAtUtc, utc("2024-05-01T10:00:00"));
    EXPECT_EQ(anyRow<Task>(QStringLiteral("later")).modifiedAtUtc, utc("2024-05-01T10:00:01"));
    EXPECT_EQ(anyRow<Task>(QStringLiteral("sameSecond")).modifiedAtUtc, utc("2024-05-01T10:00:01"))
        << "later than the sent version, which the pull brings back";
    // The pulled 10:00:00 version is older than the local 10:00:01 edit, so the edit c2 stays and
    // nothing is reported.
    EXPECT_TRUE(
        merge({}, {}, {serverTask(QStringLiteral("sameSecond"), m_listId, QStringLiteral("c"), "2024-05-01T10:00:00")})
            .isEmpty());
    EXPECT_EQ(anyRow<Task>(QStringLiteral("sameSecond")).title, QStringLiteral("c2"));
}

TEST_F(SyncMergeTest, DirtyReadsIncludeTombstones)
{
    // Empties the store, including the fixture's first lists, so only the rows below are counted.
    runTask(db().deleteAllData());
    storeLocal(serverTask(QStringLiteral("gone"), m_listId, QStringLiteral("a"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", false);
    storeLocal(serverTask(QStringLiteral("clean"), m_listId, QStringLiteral("b"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", false);
    // deleteTask keeps the row as a dirty tombstone, so the deletion is returned by getDirtyTasks
    // and can be sent.
    runTask(db().deleteTask(QStringLiteral("gone")));
    const auto tasks = runTask(db().getDirtyTasks());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].id, QStringLiteral("gone"));
    EXPECT_TRUE(tasks[0].deleted);
}

TEST_F(SyncMergeTest, AFullPullRemovesCleanRowsTheServerDoesNotHave)
{
    runTask(db().deleteAllData());
    storeLocal(serverList(m_listId, QStringLiteral("L"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00", false);
    storeLocal(serverList(QStringLiteral("unsent"), QStringLiteral("U"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00",
               true);
    storeLocal(serverSeries(QStringLiteral("s-gone"), QStringLiteral("[]"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", false);
    for (int i = 0; i < 450; ++i)
        storeLocal(serverTask(QStringLiteral("gone-%1").arg(i), m_listId, QStringLiteral("x"), "2024-05-01T10:00:00"),
                   "2024-05-01T10:00:00", false);
    storeLocal(serverTask(QStringLiteral("kept"), m_listId, QStringLiteral("x"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", false);
    storeLocal(serverTask(QStringLiteral("mine"), m_listId, QStringLiteral("x"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", true);
    storeLocal(serverTask(QStringLiteral("unconfirmed"), m_listId, QStringLiteral("x"), "2024-05-01T10:00:00"),
               "2024-05-01T10:00:00", true);
    // Pushed with whole confirmation, this row is recorded as unconfirmed, so the full pull below
    // must keep it.
    runTask(db().markPushed({}, {}, {anyRow<Task>(QStringLiteral("unconfirmed"))}, PushConfirmation::Whole));
    // Received ids in the order lists, series, tasks: the server has the list and the task kept,
    // and no series.
    const SyncRowIds received{{m_listId}, {}, {QStringLiteral("kept")}};

    // A reply without the series' array removes none of them.
    EXPECT_EQ(runTask(db().dropRowsMissingFromFullPull(received, SyncTables{true, false, true})), 450);
    EXPECT_TRUE(core().selectFirst<RepeatSeries>("id = 's-gone'"));
    // The full call also covers series, so s-gone, the only clean row still missing, is removed
    // and the count is 1.
    EXPECT_EQ(runTask(db().dropRowsMissingFromFullPull(received)), 1);

    QStringList left;
    core().query("SELECT id FROM tasks UNION ALL SELECT id FROM task_lists UNION ALL SELECT id FROM repeat_seriess "
                 "ORDER BY 1",
                 {}, [&](const Statement& row) { left.append(row.text(0)); });
    // The dirty mine and unsent rows remain, as does the unconfirmed row; everything kept was
    // named by the server.
    EXPECT_EQ(left, (QStringList{QStringLiteral("kept"), m_listId, QStringLiteral("mine"),
                                 QStringLiteral("unconfirmed"), QStringLiteral("unsent")}))
        << "unsent rows, and rows the server has not confirmed, stay";
    EXPECT_FALSE(anyRow<Task>(QStringLiteral("kept")).dirty);
}

// Rows pushed to a server that named none of them, then a pull that lists what it kept.
TEST_F(SyncMergeTest, UnconfirmedRowsTheFollowingPullDoesNotShowKeptAreUnsentAgain)
{
    runTask(db().deleteAllData());
    storeLocal(serverList(m_listId, QStringLiteral("L"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00", true);
    struct Case {
        const char* id;
        const char* listedAt; // nullptr: not listed
        bool deleted;
        bool unsentAgain;
    };
    const Case cases[] = {
        {"same", "2024-05-01T10:00:05", false, false}, // the server holds the version sent
        {"newer", "2024-05-01T10:00:09", false, false}, // it holds a later one, which the merge took
        {"older", "2024-05-01T10:00:01", false, true}, // it kept an earlier one only
        {"missing", nullptr, false, true}, // it kept nothing
        {"tombstone", nullptr, true, true}, // a deletion it did not keep
    };
    std::vector<Task> sent;
    std::vector<TasksCompanion> listed;
    for (const Case& c : cases) {
        TasksCompanion local =
            serverTask(QString::fromLatin1(c.id), m_listId, QStringLiteral("mine"), "2024-05-01T10:00:05");
        local.deleted = c.deleted;
        storeLocal(local, "2024-05-01T10:00:05", true);
        sent.push_back(anyRow<Task>(QString::fromLatin1(c.id)));
        if (c.listedAt)
            listed.push_back(serverTask(QString::fromLatin1(c.id), m_listId, QStringLiteral("theirs"), c.listedAt));
    }
    // A whole push of the list and all five tasks leaves six unconfirmed rows, matching the count
    // below.
    runTask(db().markPushed(runTask(db().getDirtyTaskLists()), {}, sent, PushConfirmation::Whole));
    EXPECT_EQ(unconfirmedRows(core()).size(), std::size_t(std::size(cases)) + 1);

    PulledRows pulled;
    pulled.lists.push_back(serverList(m_listId, QStringLiteral("L"), "2024-05-01T10:00:00"));
    pulled.tasks = listed;
    // A full pull that lists the list and the tasks the server kept. Confirmed rows become clean,
    // and the others become dirty again.
    const PullApplied applied = runTask(db().applyPull(std::make_shared<const PulledRows>(pulled), true));

    // After markPushed no task was dirty, so taking the server's later version of newer counts as
    // no overwrite.
    EXPECT_TRUE(applied.overwritten.isEmpty()) << "nothing unsent was replaced";
    EXPECT_EQ(applied.removed, 0) << "no unconfirmed row is removed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Task row = anyRow<Task>(QString::fromLatin1(c.id));
        EXPECT_EQ(row.dirty, c.unsentAgain);
        EXPECT_EQ(row.deleted, c.deleted);
    }
    // newer took the server's later version; older keeps mine, since its 10:00:05 beats the
    // server's 10:00:01, and is marked for sending again.
    EXPECT_EQ(anyRow<Task>(QStringLiteral("newer")).title, QStringLiteral("theirs"));
    EXPECT_EQ(anyRow<Task>(QStringLiteral("older")).title, QStringLiteral("mine"));
    EXPECT_FALSE(anyRow<TaskList>(m_listId).dirty);
    // The full pull settles every unconfirmed row, so none remain.
    EXPECT_TRUE(unconfirmedRows(core()).empty());
}

// A device signed out of a deleted account keeps its rows for the next account, which must not receive the
// old account's deletions; a wipe and a restore leave nothing unconfirmed either.
TEST_F(SyncMergeTest, WholeStoreChangesForgetTheUnconfirmedRows)
{
    using Change = QCoro::Task<void> (AppDatabase::*)();
    // Each whole-store change starts from an empty store with a pushed list and a pushed
    // tombstone, which gives exactly 2 unconfirmed rows.
    for (const Change change :
         {&AppDatabase::markAllLiveRowsUnsent, &AppDatabase::tombstoneAllData, &AppDatabase::deleteAllData}) {
        runTask(db().deleteAllData());
        storeLocal(serverList(m_listId, QStringLiteral("L"), "2024-05-01T10:00:00"), "2024-05-01T10:00:00", true);
        TasksCompanion gone =
            serverTask(QStringLiteral("gone"), m_listId, QStringLiteral("old"), "2024-05-01T10:00:00");
        gone.deleted = true;
        storeLocal(gone, "2024-05-01T10:00:00", true);
        runTask(db().markPushed(runTask(db().getDirtyTaskLists()), {}, runTask(db().getDirtyTasks()),
                                PushConfirmation::Whole));
        ASSERT_EQ(unconfirmedRows(core()).size(), 2u);

        // Calls the member through the pointer; each change must empty the unconfirmed set.
        runTask((db().*change)());

        EXPECT_TRUE(unconfirmedRows(core()).empty());
    }

    // After the account was deleted, the next account's first pull drops the old tombstone instead of
    // sending it on.
    runTask(db().deleteAllData());
    TasksCompanion gone = serverTask(QStringLiteral("gone"), m_listId, QStringLiteral("old"), "2024-05-01T10:00:00");
    gone.deleted = true;
    storeLocal(gone, "2024-05-01T10:00:00", true);
    runTask(db().markPushed({}, {}, runTask(db().getDirtyTasks()), PushConfirmation::Whole));
    // This forgets the unconfirmed tombstone. The empty full pull then removes it instead of
    // marking it unsent again, as the tombstone case of the previous test does.
    runTask(db().markAllLiveRowsUnsent());
    PulledRows empty;
    runTask(db().applyPull(std::make_shared<const PulledRows>(empty), true));
    EXPECT_FALSE(core().selectFirst<Task>("id = 'gone'"));
}

// Each local write keeps a row's time at least where it was: a sync may have moved it past the clock.
TEST_F(SyncMergeTest, LocalWritesNeverMoveAModificationTimeBack)
{
    using Write = std::function<void(AppDatabase&, const Task&)>;
    const std::pair<const char*, Write> writes[] = {
        {"update", [](AppDatabase& db, const Task& t) { runTask(db.updateTask(t)); }},
        {"upsert", [](AppDatabase& db, const Task& t) { runTask(db.upsertTask(t)); }},
        {"complete", [](AppDatabase& db, const Task& t) { runTask(db.completeMultiSelected({t.id})); }},
        {"delete", [](AppDatabase& db, const Task& t) { runTask(db.deleteTask(t.id)); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // The stored time 10:00:02 is ahead of the fixed clock at 10:00:00.
        storeLocal(serverTask(QStringLiteral("t"), m_listId, QStringLiteral("a"), "2024-05-01T10:00:02"),
                   "2024-05-01T10:00:02", false);
        Task row = anyRow<Task>(QStringLiteral("t"));
        row.title = QStringLiteral("b");
        write(db(), row); // the clock says 10:00:00
        // Each write keeps 10:00:02 rather than the earlier clock time, and still marks the row
        // dirty.
        EXPECT_EQ(anyRow<Task>(QStringLiteral("t")).modifiedAtUtc, utc("2024-05-01T10:00:02"));
        EXPECT_TRUE(anyRow<Task>(QStringLiteral("t")).dirty);
    }
    setNow(utc("2024-05-01T10:00:07"));
    runTask(db().deleteTask(QStringLiteral("t")));
    // With the clock at 10:00:07, later than the stored time, the delete takes the clock's time.
    EXPECT_EQ(anyRow<Task>(QStringLiteral("t")).modifiedAtUtc, utc("2024-05-01T10:00:07")) << "the clock, once later";
}

TEST(SyncMergeChunks, AbsentIdsAreDeletedTwoHundredAtATimeInOrder)
{
    QStringList clean;
    for (int i = 0; i < 452; ++i)
        clean.append(QString::number(i));
    std::vector<QStringList> chunks;
    // Of 452 clean ids, 0 and 451 were received, so 450 are absent. The callback receives them in
    // order, in chunks of at most 200 (200, 200 and 50), and its returns sum to the removed count.
    const int removed = sync_merge_detail::deleteAbsent(clean, {QStringLiteral("0"), QStringLiteral("451")},
                                                        [&](const QStringList& chunk) {
                                                            chunks.push_back(chunk);
                                                            return int(chunk.size());
                                                        });
    EXPECT_EQ(removed, 450);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 200);
    EXPECT_EQ(chunks[1].size(), 200);
    EXPECT_EQ(chunks[2].size(), 50);
    // The first chunk starts after the skipped 0, and the last chunk ends before the skipped 451.
    EXPECT_EQ(chunks[0].front(), QStringLiteral("1"));
    EXPECT_EQ(chunks[2].back(), QStringLiteral("450"));
}

} // namespace
