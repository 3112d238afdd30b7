// A list's items kept from the rows written are the rows, in the order, that reading the list whole
// gives after every kind of write: typed and raw, into and out of the list, rolled back, emptying the
// table, a large write, another connection's commit.

#include "support/store_fixture.h"

#include "database/list_tasks_reader.h"
#include "database/store_queries.h"

#include <sqlite3.h>

#include <functional>

namespace {

// Helpers that write rows and compare the reader's kept rows with a whole read of the list.
class ListTasksReaderTest : public StoreFixture {
protected:
    // Typed insert of one row into listId, returning its id.
    QString add(const QString& listId, const QString& title = QStringLiteral("item"))
    {
        return insertTask(core(), newTask(listId, title));
    }

    // Rows are compared by size, then one by one in order, so the kept order must match the whole
    // read. The ASSERT only leaves this helper.
    void expectKeptEqualsRead(ListTasksReader& reader, const QString& listId, const char* step)
    {
        const std::vector<Task> read = getTasksForList(core(), listId);
        const std::vector<Task>& kept = *reader.read(core());
        ASSERT_EQ(kept.size(), read.size()) << step;
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(kept[i], read[i]) << step << ", row " << i;
    }
};

TEST_F(ListTasksReaderTest, KeptRowsFollowEveryKindOfWrite)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    const QString b = insertTaskList(core(), newList(QStringLiteral("B")));
    // ids keep insertion order, and rows with i % 3 == 0 go to b. So ids[0] is in b (moved in
    // below), ids[2] and ids[4] are in a (moved out and soft-deleted), and ids[1] is in a.
    std::vector<QString> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(add(i % 3 ? a : b, QStringLiteral("item %1").arg(i)));
    // The reader keeps only list a, so writes to b must leave its rows as they are.
    ListTasksReader reader(a);
    expectKeptEqualsRead(reader, a, "first read");

    QString last;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing written", [] {}},
        {"typed insert", [&] { last = add(a, QStringLiteral("new")); }},
        {"typed update",
         [&] {
             Task row = *getTaskById(core(), ids[1]);
             row.title = QStringLiteral("edited");
             updateTask(core(), row);
         }},
        {"raw move into the list",
         [&] {
             core().execute("UPDATE tasks SET list_id = ? WHERE id = ?", {a, ids[0]});
         }},
        {"raw move out of the list",
         [&] {
             core().execute("UPDATE tasks SET list_id = ? WHERE id = ?", {b, ids[2]});
         }},
        {"soft delete", [&] { deleteTask(core(), ids[4]); }},
        {"typed delete of the newest row, whose rowid comes back",
         [&] {
             // last is the row added to a by the typed-insert step, and the next add is the step's
             // reused rowid.
             core().deleteWhere<Task>("id = ?", {last});
             last = add(a, QStringLiteral("reused"));
         }},
        {"several rows in one transaction",
         [&] {
             // One commit mixes an insert into b, two into a, and a raw update of ids[5] and
             // ids[299], both in a (299 % 3 is 2).
             core().transaction([&] {
                 add(b);
                 add(a, QStringLiteral("first of two"));
                 core().execute("UPDATE tasks SET note = 'n' WHERE id IN (?, ?)", {ids[5], ids[299]});
                 add(a, QStringLiteral("second of two"));
             });
         }},
        {"rolled back",
         [&] {
             // The throw undoes the insert and the title change, so the kept rows must stay as
             // before.
             EXPECT_ANY_THROW(core().transaction([&] {
                 add(a);
                 core().execute("UPDATE tasks SET title = 'lost' WHERE id = ?", {ids[7]});
                 throw std::runtime_error("abandoned");
             }));
         }},
        {"a large write", [&] { core().execute("UPDATE tasks SET importance = 3 WHERE list_id = ?", {a}); }},
        {"another connection's commit",
         [&] {
             sqlite3* other = nullptr;
             sqlite3_open_v2(core().path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
             EXPECT_EQ(sqlite3_exec(other, "UPDATE tasks SET title = 'elsewhere' WHERE rowid % 5 = 0", nullptr, nullptr,
                                    nullptr),
                       SQLITE_OK);
             sqlite3_close_v2(other);
         }},
        {"every row deleted", [&] { core().deleteWhere<Task>({}); }},
        {"written again", [&] { add(a); }},
    };
    for (const auto& [step, write] : steps) {
        write();
        expectKeptEqualsRead(reader, a, step);
    }
}

// The titles change before the table goes away, so the kept rows are stale when the read fails.
// The read after the table comes back must show the changed titles, which only a whole read gives.
TEST_F(ListTasksReaderTest, AFailedReadIsFollowedByAWholeRead)
{
    const QString a = insertTaskList(core(), newList(QStringLiteral("A")));
    add(a);
    ListTasksReader reader(a);
    expectKeptEqualsRead(reader, a, "first read");
    core().execute("UPDATE tasks SET title = 'changed before the failure'");
    core().execute("ALTER TABLE tasks RENAME TO tasks_gone");
    EXPECT_ANY_THROW(reader.read(core()));
    core().execute("ALTER TABLE tasks_gone RENAME TO tasks");
    expectKeptEqualsRead(reader, a, "after the failure");
}

} // namespace
