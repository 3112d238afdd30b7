/*
 * Checks StoreCore's change reporting, transactions, error handling and row reads against a store
 * opened by StoreFixture. Reports captures each tablesChanged emission as one list of table names.
 * Tests compare those lists to what each write should produce. SetUp inserts one list before
 * Reports is attached, so that insert is never among the recorded reports. The tests show four
 * rules: typed writes report only when rows change, raw statements never report, nested
 * transactions report once at the outermost commit, and a rollback discards held reports.
 */
#include "database/row_reads.h"
#include "support/sample_rows.h"
#include "support/store_fixture.h"

namespace {

// Records every change report of the core.
class Reports {
public:
    // m_context is passed as the connection's context object, so the connection is removed when
    // this Reports is destroyed and the lambda never runs with a dangling this.
    explicit Reports(StoreCore& core)
    {
        QObject::connect(&core, &StoreCore::tablesChanged, &m_context,
                         [this](const QStringList& tables) { m_reports.push_back(tables); });
    }
    const std::vector<QStringList>& all() const { return m_reports; }
    void clear() { m_reports.clear(); }

private:
    QObject m_context;
    // Holds one entry per emission, in arrival order; each entry is the table list of that single
    // emission.
    std::vector<QStringList> m_reports;
};

class StoreCoreTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // This runs before m_reports exists, so the list insert is not recorded; later tasks use
        // m_listId as their list.
        m_listId = core().insert(newList());
        m_reports = std::make_unique<Reports>(core());
    }
    // COUNT(*) always yields exactly one row, so the optional result can be dereferenced here.
    qint64 taskCount() { return *core().queryInt("SELECT COUNT(*) FROM tasks"); }

    QString m_listId;
    std::unique_ptr<Reports> m_reports;
};

TEST_F(StoreCoreTest, TypedWritesReportTheirTableOnlyWhenRowsChanged)
{
    const QString id = core().insert(newTask(m_listId));
    EXPECT_EQ(m_reports->all(), std::vector<QStringList>{{"tasks"}}) << "an insert reports";

    m_reports->clear();
    TasksCompanion rename;
    rename.title = QStringLiteral("renamed");
    // An update whose WHERE matches no row returns 0 changed rows, and the core then emits
    // nothing.
    EXPECT_EQ(core().update(rename, "id = ?", {QStringLiteral("no such id")}), 0);
    EXPECT_EQ(core().deleteWhere<Task>("id = ?", {QStringLiteral("no such id")}), 0);
    EXPECT_TRUE(m_reports->all().empty()) << "updates and deletes of no row report nothing";

    EXPECT_EQ(core().update(rename, "id = ?", {id}), 1);
    EXPECT_EQ(m_reports->all(), std::vector<QStringList>{{"tasks"}});

    m_reports->clear();
    // execute changes the row but emits no report, so callers of raw SQL must announce their own
    // changes.
    EXPECT_EQ(core().execute("UPDATE tasks SET title = 'raw' WHERE id = ?", {id}), 1);
    EXPECT_TRUE(m_reports->all().empty()) << "raw statements report nothing";
}

TEST_F(StoreCoreTest, TransactionReportsOnceAtTheOutermostCommit)
{
    // Three inserts across two transaction levels must produce a single report, emitted only after
    // the outer body returns.
    core().transaction([&] {
        core().insert(newTask(m_listId));
        core().transaction([&] {
            core().insert(newList());
            core().insert(newTask(m_listId));
        });
        EXPECT_TRUE(m_reports->all().empty()) << "held until the commit";
    });
    // Both tables arrive together in one emission rather than as one report per insert.
    EXPECT_EQ(m_reports->all(), std::vector<QStringList>{QStringList({"task_lists", "tasks"})});
}

TEST_F(StoreCoreTest, RollbackUndoesWritesAndDropsReports)
{
    const qint64 before = taskCount();
    // The exception leaves transaction(), which must roll back the insert and drop the report it
    // held.
    EXPECT_THROW(core().transaction([&] {
        core().insert(newTask(m_listId));
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(taskCount(), before);
    EXPECT_TRUE(m_reports->all().empty());
    // After the rollback the core is outside any transaction, so a later transaction() starts a
    // fresh one.
    EXPECT_FALSE(core().inTransaction());
}

TEST_F(StoreCoreTest, NestedRollbackKeepsTheOuterWritesAndTheirReports)
{
    const qint64 before = taskCount();
    core().transaction([&] {
        core().insert(newTask(m_listId));
        try {
            // The inner exception is caught inside the outer body, so only the inner level rolls
            // back and the outer commit still happens.
            core().transaction([&] {
                core().insert(newList());
                core().insert(newTask(m_listId));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    });
    // Only the outer task survives: the count rises by exactly 1, and the report names only tasks.
    EXPECT_EQ(taskCount(), before + 1);
    EXPECT_EQ(m_reports->all(), std::vector<QStringList>{{"tasks"}}) << "the inner list insert was rolled back";
}

TEST_F(StoreCoreTest, TransactionReturnsTheBodysResult)
{
    const QString id = core().transaction([&] { return core().insert(newTask(m_listId)); });
    EXPECT_TRUE(getTaskById(core(), id));
}

TEST_F(StoreCoreTest, ConstraintErrorPropagatesAndChangesNothing)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("first"));
    task.id = QStringLiteral("fixed-id");
    core().insert(task);
    m_reports->clear();
    task.title = QStringLiteral("second");
    // A second insert with the same fixed id throws StoreError; the stored row keeps its first
    // title and no report is emitted.
    EXPECT_THROW(core().insert(task), StoreError);
    EXPECT_EQ(getTaskById(core(), QStringLiteral("fixed-id"))->title, QStringLiteral("first"));
    EXPECT_TRUE(m_reports->all().empty());
}

// A statement used again while it is still being stepped (a read inside a read of the same query).
TEST_F(StoreCoreTest, SameStatementNestedInsideItsOwnIterationWorks)
{
    core().insert(newTask(m_listId, QStringLiteral("a")));
    core().insert(newTask(m_listId, QStringLiteral("b")));
    int inner = 0;
    core().query("SELECT id FROM tasks WHERE list_id = ?", {m_listId}, [&](const Statement&) {
        // The same SQL runs again while the outer query is still stepping. With two tasks in the
        // list, each of the 2 outer rows sees 2 inner rows, so inner reaches 4.
        core().query("SELECT id FROM tasks WHERE list_id = ?", {m_listId}, [&](const Statement&) { ++inner; });
    });
    EXPECT_EQ(inner, 4);
}

TEST_F(StoreCoreTest, InsertOrUpdateUpdatesOnlyTheGivenColumnsOfAnExistingRow)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("first"));
    task.id = QStringLiteral("t");
    task.sortOrder = 7;
    core().insert(task);

    TasksCompanion again = newTask(m_listId, QStringLiteral("second"));
    again.id = QStringLiteral("t");
    // The row with id t already exists. InsertOrUpdate overwrites the title, but sortOrder stays 7
    // because only the columns set in again are written.
    core().insert(again, StoreCore::InsertMode::InsertOrUpdate);
    const Task row = *getTaskById(core(), QStringLiteral("t"));
    EXPECT_EQ(row.title, QStringLiteral("second"));
    EXPECT_EQ(row.sortOrder, 7);
}

TEST_F(StoreCoreTest, ValuesAreBoundNeverSpliced)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE tasks; --");
    // The text is bound as a value, so it is stored verbatim and the tasks table still exists for
    // the read below.
    const QString id = core().insert(newTask(m_listId, hostile));
    EXPECT_EQ(getTaskById(core(), id)->title, hostile);
    // Using the same text as a list id matches nothing and does not break the query.
    EXPECT_EQ(getTasksForList(core(), hostile).size(), 0u);
}

TEST_F(StoreCoreTest, EveryColumnRoundTripsThroughTheStoreWhereverTheResultPutsIt)
{
    Task task = sampleTask();
    core().insert(task.toCompanion());
    EXPECT_EQ(core().selectFirst<Task>("id = ?", {task.id}), task);
    const TaskList list = sampleTaskList();
    core().insert(list.toCompanion());
    EXPECT_EQ(core().selectFirst<TaskList>("id = ?", {list.id}), list);
    const RepeatSeries series = sampleSeries();
    core().insert(series.toCompanion());
    EXPECT_EQ(core().selectFirst<RepeatSeries>("id = ?", {series.id}), series);

    // Columns are found by name: another order and a column more read the same row.
    std::vector<Task> read;
    // An extra column and a repeated alert_offsets come ahead of the full column list.
    // ColumnPositions looks columns up by name, so the read Task still equals the inserted one.
    core().query("SELECT 1 AS extra, alert_offsets, " + tasksTable().columnList() + " FROM tasks WHERE id = ?",
                 {task.id},
                 [&](const Statement& row) { read.push_back(readRow<Task>(row, ColumnPositions(row, tasksTable()))); });
    EXPECT_EQ(read, std::vector<Task>{task});

    bool refused = false;
    // Only two columns are selected, so ColumnPositions throws StoreError. Its message must name a
    // missing column such as modified_at_utc.
    core().query("SELECT id, title FROM tasks", {}, [&](const Statement& row) {
        try {
            ColumnPositions(row, tasksTable());
        } catch (const StoreError& e) {
            refused = e.message().contains(QStringLiteral("modified_at_utc"));
        }
    });
    EXPECT_TRUE(refused);
}

} // namespace

TEST_F(StoreCoreTest, AReadOfManyRowsHoldsThemInOrderWithoutSpareRoom)
{
    const QString list = insertTaskList(core(), newList());
    // Titles are the loop index, which lets the read below check that rows come back in insertion
    // order.
    core().transaction([&] {
        for (int i = 0; i < 5000; ++i)
            insertTask(core(), newTask(list, QString::number(i)));
    });
    std::vector<qint64> rowids;
    const std::vector<Task> rows = core().select<Task>("list_id = ?", {list}, rowids);
    ASSERT_EQ(rows.size(), 5000u);
    // select sizes its result exactly, leaving no unused capacity.
    EXPECT_EQ(rows.capacity(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].title, QString::number(i)) << i;
    // rowids is filled alongside the rows and must be ascending, matching the insertion order.
    EXPECT_TRUE(std::is_sorted(rowids.begin(), rowids.end()));
}
