/*
 * Checks the saver that stores several titled items into one list at once, using the shared store
 * fixture. Each test builds a list of a given type, takes multiAddDefaults for that type, may
 * alter those choices, runs MultiTaskAddSaver::save to completion and reads back the undeleted
 * rows in insertion order. The parameterised cases cover per-type defaults and settings. Separate
 * tests cover sort-order continuation, a mid-batch failure that keeps the earlier rows, and
 * refusal of a save started while another runs.
 */
#include "app/services/operations_fixture.h"

#include "services/editing/multi_task_add_saver.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class MultiTaskAddSaverTest : public OperationsFixture {
public:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        // The saver is built after the base SetUp so it wraps the fixture's fresh store.
        m_saver = std::make_unique<MultiTaskAddSaver>(db());
    }

    QString addList(const QString& type)
    {
        // The list's name and type both come from the type text, e.g. "memo" gives a list named
        // "memo list" of type "memo"; the new list id is returned.
        return runTask(db().insertTaskList(newList(type + QStringLiteral(" list"), type)));
    }
    MultiAddOutcome save(const QString& listId, const MultiAddChoices& choices, const QStringList& titles)
    {
        return runTask(m_saver->save(listId, choices, titles));
    }
    // The list's rows in the order they were stored.
    std::vector<Task> rowsOf(const QString& listId)
    {
        // Deleted rows are filtered out and rowid keeps insertion order, so title-order checks
        // reflect the order in which the saver wrote the rows.
        std::vector<Task> rows = core().select<Task>("list_id = ? AND deleted = 0 ORDER BY rowid", {listId});
        return rows;
    }
    static QStringList titlesOf(const std::vector<Task>& rows)
    {
        QStringList titles;
        for (const Task& row : rows)
            titles << row.title;
        return titles;
    }

    std::unique_ptr<MultiTaskAddSaver> m_saver;
};

// One row of the per-type table: choose edits the default choices before saving, and check adds
// type-specific expectations for every stored row.
struct ListTypeCase {
    const char* name;
    const char* listType;
    std::function<void(MultiAddChoices&)> choose;
    std::function<void(const Task&)> check;
};

// Lets gtest print a case by its name instead of its raw bytes in failure messages.
void PrintTo(const ListTypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EachListType : public MultiTaskAddSaverTest, public ::testing::WithParamInterface<ListTypeCase> {};

TEST_P(EachListType, StoresOneRowPerTitleWithTheSharedSettings)
{
    const ListTypeCase& c = GetParam();
    const QString listId = addList(QString::fromLatin1(c.listType));
    MultiAddChoices choices = multiAddDefaults(QString::fromLatin1(c.listType));
    // Applied on top of the type's defaults, so each case states only what differs from them.
    c.choose(choices);
    // Counts store change notifications from here on, so the list creation above is not counted.
    QSignalSpy changes(&db(), &AppDatabase::tableUpdates);

    const MultiAddOutcome outcome = save(listId, choices, {"a", "b"});
    EXPECT_EQ(outcome.kind, MultiAddOutcome::Kind::saved);
    EXPECT_EQ(outcome.stored, 2);
    // Two titles give two notifications, showing the rows are not written in a single batch.
    EXPECT_EQ(changes.size(), 2) << "each insert is its own write";
    const std::vector<Task> rows = rowsOf(listId);
    EXPECT_EQ(titlesOf(rows), (QStringList{"a", "b"}));
    // Each title gets its own id even though every other setting is shared.
    EXPECT_NE(rows[0].id, rows[1].id);
    for (const Task& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(row.note, "");
        EXPECT_FALSE(row.alertOffsets);
        EXPECT_FALSE(row.seriesId);
        EXPECT_FALSE(row.dateTimeCompleted);
        EXPECT_EQ(row.timeToComplete, 0);
        EXPECT_TRUE(row.dirty);
        EXPECT_EQ(row.modifiedAtUtc, m_now);
        c.check(row);
    }
    // A successful save shows no snack bar.
    EXPECT_TRUE(m_snacks.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EachListType,
                         ::testing::Values(ListTypeCase{"TasksWithAnAllDayDeadline", "todo",
                                                        [](MultiAddChoices& c) {
                                                            // Stored as UTC; the check compares with the local
                                                            // time directly because QDateTime equality compares
                                                            // instants, not zones.
                                                            c.deadlineUtc = localAt(2025, 3, 12).toUTC();
                                                            c.allDay = true;
                                                        },
                                                        [](const Task& row) {
                                                            EXPECT_EQ(row.type, "task");
                                                            EXPECT_EQ(row.deadlineUtc, localAt(2025, 3, 12));
                                                            EXPECT_TRUE(row.isAllDay);
                                                            EXPECT_EQ(row.importance, 4);
                                                            EXPECT_TRUE(row.titleBold) << "the column default";
                                                            EXPECT_EQ(row.sortOrder, 1000000000);
                                                        }},
                                           ListTypeCase{
                                               "AppointmentsWithoutDeadline", "todo",
                                               [](MultiAddChoices& c) { c.itemType = QStringLiteral("appointment"); },
                                               [](const Task& row) {
                                                   EXPECT_EQ(row.type, "appointment");
                                                   EXPECT_FALSE(row.deadlineUtc);
                                                   EXPECT_FALSE(row.isAllDay);
                                               }},
                                           ListTypeCase{"BucketsTakeASAPByDefault", "bucket", [](MultiAddChoices&) {},
                                                        [](const Task& row) {
                                                            EXPECT_EQ(row.type, "bucket");
                                                            EXPECT_EQ(row.importance, 4);
                                                            EXPECT_FALSE(row.deadlineUtc);
                                                            EXPECT_EQ(row.sortOrder, 1000000000);
                                                        }},
                                           ListTypeCase{"BucketsWithAnotherImportance", "bucket",
                                                        [](MultiAddChoices& c) { c.importance = 1; },
                                                        [](const Task& row) { EXPECT_EQ(row.importance, 1); }},
                                           ListTypeCase{"BoldMemos", "memo", [](MultiAddChoices& c) { c.bold = true; },
                                                        [](const Task& row) {
                                                            EXPECT_EQ(row.type, "memo");
                                                            EXPECT_TRUE(row.titleBold);
                                                            EXPECT_EQ(row.importance, 4);
                                                            EXPECT_FALSE(row.deadlineUtc);
                                                        }},
                                           ListTypeCase{"PlainMemos", "memo", [](MultiAddChoices&) {},
                                                        [](const Task& row) { EXPECT_FALSE(row.titleBold); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiTaskAddSaverTest, NewMemosFollowTheListsHighestSortOrder)
{
    const QString listId = addList(QStringLiteral("memo"));
    TasksCompanion existing = newTask(listId, QStringLiteral("existing"));
    existing.type = QStringLiteral("memo");
    existing.sortOrder = 7;
    runTask(db().insertTask(existing));

    // Worked example: with an existing memo at 7, the new titles x, y and z get 8, 9 and 10, each
    // one above the highest so far, in save order.
    save(listId, multiAddDefaults(QStringLiteral("memo")), {"x", "y", "z"});
    std::vector<qint64> orders;
    for (const Task& row : rowsOf(listId))
        orders.push_back(row.sortOrder);
    EXPECT_EQ(orders, (std::vector<qint64>{7, 8, 9, 10}));
}

TEST_F(MultiTaskAddSaverTest, AFailingInsertStopsThereKeepsTheStoredOnesAndSaysWhy)
{
    const QString listId = addList(QStringLiteral("todo"));
    // A temporary trigger aborts only the insert whose title is "c", so with titles a, b, c, d the
    // saver stores a and b, fails on c and never tries d.
    core().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.title = 'c' "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QSignalSpy saving(m_saver.get(), &MultiTaskAddSaver::savingChanged);

    const MultiAddOutcome outcome = save(listId, multiAddDefaults(QStringLiteral("todo")), {"a", "b", "c", "d"});
    EXPECT_EQ(outcome.kind, MultiAddOutcome::Kind::failed);
    EXPECT_EQ(outcome.stored, 2);
    // The store's abort message must reach the outcome so the user can see why the save stopped.
    EXPECT_TRUE(outcome.error.contains("disk full")) << outcome.error.toStdString();
    EXPECT_EQ(titlesOf(rowsOf(listId)), (QStringList{"a", "b"}));
    ASSERT_EQ(m_snacks.size(), 1u);
    // The snack bar shows the same error text after a prefix, flagged as an error, for the app's
    // standard duration.
    EXPECT_EQ(m_snacks[0], (SnackMessage{"Adding items failed: " + outcome.error, true, AppSnackBar::kAppDurationMs}));
    EXPECT_FALSE(m_saver->isSaving());
    // Exactly one true and then one false, even when the save fails.
    EXPECT_EQ(saving.size(), 2) << "saving, then done";
}

TEST_F(MultiTaskAddSaverTest, ASaveStartedWhileOneRunsStoresNothing)
{
    const QString listId = addList(QStringLiteral("bucket"));
    std::optional<MultiAddOutcome> second;
    // The slot runs just after the first save announces saving=true, so the nested save overlaps
    // it; the guard on second allows only one nested attempt.
    QObject::connect(m_saver.get(), &MultiTaskAddSaver::savingChanged, m_saver.get(), [&](bool saving) {
        if (saving && !second)
            second = runTask(m_saver->save(listId, multiAddDefaults(QStringLiteral("bucket")), {"again"}));
    });
    const MultiAddOutcome first = save(listId, multiAddDefaults(QStringLiteral("bucket")), {"once"});
    ASSERT_TRUE(second);
    // The overlapping save is refused as busy and writes nothing, while the first completes
    // normally, so only "once" is stored.
    EXPECT_EQ(second->kind, MultiAddOutcome::Kind::busy);
    EXPECT_EQ(first.kind, MultiAddOutcome::Kind::saved);
    EXPECT_EQ(titlesOf(rowsOf(listId)), QStringList{"once"});
}

} // namespace
