#include "support/store_fixture.h"

#include <sqlite3.h>

namespace {

// operator== is defaulted so that whole vectors compare field by field, and operator<< below lets
// gtest print a row that differs.
struct ColumnRow {
    std::string name;
    std::string type;
    bool notNull;
    std::string defaultValue; // "" for none
    // The column's position in the primary key as table_info reports it, 0 for a column outside
    // the key.
    int pk;
    bool operator==(const ColumnRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ColumnRow& c)
{
    return out << c.name << ' ' << c.type << (c.notNull ? " NOT NULL" : "") << " DEFAULT[" << c.defaultValue
               << "] pk=" << c.pk;
}

std::vector<ColumnRow> tableInfo(StoreCore& core, const char* table)
{
    std::vector<ColumnRow> rows;
    // table_info columns used: 1 name, 2 declared type, 3 notnull flag, 4 default expression as
    // text or NULL, 5 primary-key position. Column 0, the cid, is skipped.
    core.query(std::string("PRAGMA table_info(") + table + ")", {}, [&](const Statement& row) {
        rows.push_back({row.text(1).toStdString(), row.text(2).toStdString(), row.int64(3) != 0,
                        row.optionalText(4).value_or(QString()).toStdString(), int(row.int64(5))});
    });
    return rows;
}

std::vector<ColumnRow> syncColumns()
{
    // These four lead every table in this order, and id is the only primary-key column, with pk 1.
    return {{"modified_at_utc", "INTEGER", true, "", 0},
            {"deleted", "INTEGER", true, "0", 0},
            {"dirty", "INTEGER", true, "1", 0},
            {"id", "TEXT", true, "", 1}};
}

// Appends more after columns, matching the order in which table_info lists declared columns.
std::vector<ColumnRow> with(std::vector<ColumnRow> columns, std::vector<ColumnRow> more)
{
    columns.insert(columns.end(), more.begin(), more.end());
    return columns;
}

using SchemaTest = StoreFixture;

TEST_F(SchemaTest, NewFileHasTheThreeTablesColumnByColumnAtVersion6)
{
    StoreCore& store = core();
    // A newly created file is stamped with user_version 6.
    EXPECT_EQ(store.queryInt("PRAGMA user_version"), 6);

    std::vector<std::string> tables;
    // Ordering by rowid lists the tables in the order they were created.
    store.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", {},
                [&](const Statement& row) { tables.push_back(row.text(0).toStdString()); });
    EXPECT_EQ(tables, (std::vector<std::string>{"task_lists", "tasks", "repeat_seriess", "sync_unconfirmed_rows"}))
        << "and the sync's own note of rows the server has not confirmed";
    // The automatic indexes backing the primary keys are excluded by their name prefix.
    EXPECT_EQ(store.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('index', 'trigger') AND name NOT LIKE "
                             "'sqlite_autoindex%'"),
              0)
        << "no index or trigger besides the primary key's";

    EXPECT_EQ(tableInfo(store, "task_lists"),
              with(syncColumns(), {{"title", "TEXT", true, "", 0}, {"type", "TEXT", true, "", 0}}));
    EXPECT_EQ(tableInfo(store, "tasks"), with(syncColumns(), {
                                                                 {"series_id", "TEXT", false, "", 0},
                                                                 {"title", "TEXT", true, "", 0},
                                                                 {"importance", "INTEGER", true, "", 0},
                                                                 {"title_bold", "INTEGER", true, "1", 0},
                                                                 {"list_id", "TEXT", true, "", 0},
                                                                 {"type", "TEXT", true, "", 0},
                                                                 {"time_to_complete", "INTEGER", true, "", 0},
                                                                 {"note", "TEXT", true, "''", 0},
                                                                 {"deadline_utc", "INTEGER", false, "", 0},
                                                                 {"is_all_day", "INTEGER", true, "0", 0},
                                                                 {"date_time_completed", "INTEGER", false, "", 0},
                                                                 {"sort_order", "INTEGER", true, "1000000000", 0},
                                                                 {"alert_offsets", "TEXT", false, "", 0},
                                                             }));
    // Defaults are the SQL text table_info returns, so string defaults keep their quotes, as in ''
    // and '[]'.
    EXPECT_EQ(tableInfo(store, "repeat_seriess"),
              with(syncColumns(), {
                                      {"repeat_rule", "TEXT", true, "", 0},
                                      {"time_zone", "TEXT", true, "", 0},
                                      {"deadline_t_o_d_minutes_local", "INTEGER", true, "", 0},
                                      {"repeat_exceptions_json", "TEXT", true, "'[]'", 0},
                                      {"template_json", "TEXT", true, "''", 0},
                                  }));
}

// The boolean CHECKs hold against raw SQL.
TEST_F(SchemaTest, BooleanColumnsAdmitOnly0And1)
{
    StoreCore& store = core();
    const QString listId = store.insert(newList());
    struct Case {
        const char* sql;
    } cases[] = {
        {"UPDATE task_lists SET deleted = 2"},
        {"UPDATE task_lists SET dirty = -1"},
        {"UPDATE tasks SET title_bold = 2"},
        {"UPDATE tasks SET is_all_day = 5"},
    };
    // A task row must exist for the tasks UPDATEs to touch a row; otherwise they change nothing
    // and no CHECK fires.
    store.insert(newTask(listId));
    for (const Case& c : cases)
        EXPECT_THROW(store.execute(c.sql), StoreError) << c.sql;
    // title is NOT NULL, so setting it to NULL fails the same way.
    EXPECT_THROW(store.execute("UPDATE tasks SET title = NULL"), StoreError);
}

} // namespace
