// The list counts kept from the rows written agree with a full count after every kind of write: typed
// and raw, rolled back, emptying the table, a large write, another connection's commit.

#include "support/store_fixture.h"

#include "database/item_counts.h"
#include "database/store_queries.h"

#include <sqlite3.h>

#include <functional>

namespace {

class ItemCountsTest : public StoreFixture {
protected:
    QString add(const QString& listId, bool done = false, bool inSeries = false)
    {
        TasksCompanion task = newTask(listId);
        if (done)
            task.dateTimeCompleted = utc("2026-03-01T10:00:00Z");
        if (inSeries)
            task.seriesId = QStringLiteral("series-1");
        return insertTask(core(), task);
    }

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
    for (int i = 0; i < 300; ++i)
        add(i % 3 ? a : b, i % 7 == 0, i % 11 == 0);
    StoredItemCountsKeeper keeper(core());
    expectKeptEqualsCounted(keeper, "first read");

    QString last;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"typed insert", [&] { last = add(a); }},
        {"typed update completing",
         [&] {
             Task row = *getTaskById(core(), last);
             row.dateTimeCompleted = utc("2026-03-02T10:00:00Z");
             updateTask(core(), row);
         }},
        {"raw move to another list",
         [&] {
             core().execute("UPDATE tasks SET list_id = ? WHERE id = ?", {b, last});
         }},
        {"soft delete", [&] { deleteTask(core(), last); }},
        {"typed delete of the newest row, whose rowid comes back",
         [&] {
             last = add(b);
             core().deleteWhere<Task>("id = ?", {last});
             last = add(a, true);
         }},
        {"rolled back",
         [&] {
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
    for (const auto& [step, write] : steps) {
        write();
        expectKeptEqualsCounted(keeper, step);
    }
}

} // namespace
