/*
 * Tests how the app's store opens: the first start with its default lists and welcome items, the
 * modes of the folder, file and journal, the one-time import of the previous version's file under
 * new ids, and upgrades of this store's own older layouts to version 6. The helpers write raw
 * SQLite files with the SQLite C API to stand in for older files, and the fixture reopens the
 * store with restart() to check what a second start does. Failures are checked for what they leave
 * behind: an import failure starts afresh and reports the file, and a failed upgrade keeps its
 * error for the whole run. A full disk at opening is played through FullDiskVfs, whose setFull is
 * switched by the test.
 */
#include "support/store_fixture.h"

#include "support/full_disk_vfs.h"

#include "domain/series_template.h"
#include "operations/app_connection.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Returns the permission bits (0 to 07777) of the path, or -1 when stat fails, so a missing path
// never matches an expected mode.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Writes a database file from SQL text (the fixtures of older layouts).
void writeDatabase(const QString& path, const std::string& sql)
{
    // sqlite3_open creates the file when it is missing, and sqlite3_exec runs every statement in
    // the text. The ASSERT only leaves this helper, so the test goes on after a failed open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> columnNames(StoreCore& core, const char* table)
{
    std::vector<std::string> names;
    core.query(std::string("PRAGMA table_info(") + table + ")", {},
               [&](const Statement& row) { names.push_back(row.text(1).toStdString()); });
    return names;
}

// Older layouts of this store's own file, assumed from what the upgrades read and add: version 2 has
// text ids and every column but the sync columns and the template; version 3 adds modified_at_utc and
// deleted; version 4 adds dirty; version 5 the template.
const std::string kVersion2Tables = R"(
CREATE TABLE task_lists (id TEXT NOT NULL PRIMARY KEY, title TEXT NOT NULL, type TEXT NOT NULL);
CREATE TABLE tasks (id TEXT NOT NULL PRIMARY KEY, series_id TEXT, title TEXT NOT NULL, importance INTEGER NOT NULL,
  title_bold INTEGER NOT NULL DEFAULT 1, list_id TEXT NOT NULL, type TEXT NOT NULL, time_to_complete INTEGER NOT NULL,
  note TEXT NOT NULL DEFAULT '', deadline_utc INTEGER, is_all_day INTEGER NOT NULL DEFAULT 0,
  date_time_completed INTEGER, sort_order INTEGER NOT NULL DEFAULT 1000000000, alert_offsets TEXT);
CREATE TABLE repeat_seriess (id TEXT NOT NULL PRIMARY KEY, repeat_rule TEXT NOT NULL, time_zone TEXT NOT NULL,
  deadline_t_o_d_minutes_local INTEGER NOT NULL, repeat_exceptions_json TEXT NOT NULL DEFAULT '[]');
)";

// Builds a layout by adding to the version 2 tables per version. For example, olderLayout(4) gives
// task_lists the columns id, title, type, modified_at_utc, deleted and dirty, with no
// template_json, and sets user_version to 4.
std::string olderLayout(int version)
{
    std::string sql = kVersion2Tables;
    for (const char* table : {"task_lists", "tasks", "repeat_seriess"}) {
        if (version >= 3)
            sql += std::string("ALTER TABLE ") + table + " ADD COLUMN modified_at_utc INTEGER NOT NULL DEFAULT 0;"
                   + "ALTER TABLE " + table + " ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;";
        if (version >= 4)
            sql += std::string("ALTER TABLE ") + table + " ADD COLUMN dirty INTEGER NOT NULL DEFAULT 1;";
    }
    if (version >= 5)
        sql += "ALTER TABLE repeat_seriess ADD COLUMN template_json TEXT NOT NULL DEFAULT '';";
    return sql + "PRAGMA user_version = " + std::to_string(version) + ";";
}

// Series s1: members m-late (deadline 200) and m-early (deadline 100) and a deleted m-gone (deadline 50).
// Series s2: no live member. List l1.
const std::string kOlderRows = R"(
INSERT INTO task_lists (id, title, type) VALUES ('l1', 'Home', 'todo');
INSERT INTO repeat_seriess (id, repeat_rule, time_zone, deadline_t_o_d_minutes_local) VALUES ('s1', '{}', 'UTC', 0);
INSERT INTO repeat_seriess (id, repeat_rule, time_zone, deadline_t_o_d_minutes_local) VALUES ('s2', '{}', 'UTC', 0);
INSERT INTO tasks (id, series_id, title, importance, list_id, type, time_to_complete, deadline_utc)
  VALUES ('m-late', 's1', 'late', 1, 'l1', 'appointment', 0, 200),
         ('m-early', 's1', 'early', 2, 'l1', 'appointment', 60, 100);
)";

// The previous version's file: the same tables with integer ids.
const std::string kV1Tables = R"(
CREATE TABLE task_lists (id INTEGER PRIMARY KEY, title TEXT, type TEXT);
CREATE TABLE repeat_seriess (id INTEGER PRIMARY KEY, repeat_rule TEXT, time_zone TEXT,
  deadline_t_o_d_minutes_local INTEGER, repeat_exceptions_json TEXT);
CREATE TABLE tasks (id INTEGER PRIMARY KEY, series_id INTEGER, title TEXT, importance INTEGER, title_bold INTEGER,
  list_id INTEGER, type TEXT, time_to_complete INTEGER, note TEXT, deadline_utc INTEGER, is_all_day INTEGER,
  date_time_completed INTEGER, sort_order INTEGER, alert_offsets TEXT);
)";

// Task 13 names series 99 and list 42, neither of which has a row, for the check on lost
// references; task 11 is a completed member of series 7.
const std::string kV1Rows = R"(
INSERT INTO task_lists VALUES (1, 'Home', 'todo'), (2, 'Ideas', 'bucket');
INSERT INTO repeat_seriess VALUES (7, '{"freq":"daily"}', 'Europe/Paris', 0, '[19000]');
INSERT INTO tasks VALUES
  (10, NULL, 'plain', 1, 0, 1, 'task', 3600, 'a note', 1700000000, 0, NULL, 5, '900,0'),
  (11, 7, 'member', 0, 1, 1, 'appointment', 0, '', 1700003600, 0, 1700000100, 1000000000, NULL),
  (12, NULL, 'bucket item', 4, 1, 2, 'bucket', 0, '', NULL, 0, NULL, 1000000000, NULL),
  (13, 99, 'lost series', 0, 1, 42, 'task', 0, '', NULL, 0, NULL, 1000000000, NULL);
)";

class OpeningTest : public StoreFixture {
protected:
    // The fixed clock lets tests compare modifiedAtUtc with a known time, and the release folder
    // is made up front for the tests that don't remove it.
    void SetUp() override
    {
        StoreFixture::SetUp();
        setNow(utc("2024-07-01T09:00:00"));
        QDir().mkpath(supportFolder() + QStringLiteral("/release"));
    }
    // Gives -1 when the query yields no value, which no expected count uses.
    qint64 count(const char* sql) { return core().queryInt(sql).value_or(-1); }
    // Titles are sorted so comparisons don't depend on the order the lists are read in.
    std::vector<QString> listTitles()
    {
        std::vector<QString> titles;
        for (const TaskList& list : runTask(db().getAllTaskLists()))
            titles.push_back(list.title);
        std::sort(titles.begin(), titles.end());
        return titles;
    }
};

// Three default lists and three welcome tasks. After restart the count stays at three lists, so
// defaults are written only for a new file.
TEST_F(OpeningTest, FirstStartCreatesVersion6WithDefaultListsAndWelcomeItems)
{
    EXPECT_EQ(listTitles(), (std::vector<QString>{"My bucket List", "My memos", "My to-do list"}));
    EXPECT_EQ(count("PRAGMA user_version"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 3);
    EXPECT_FALSE(db().importProblem());
    EXPECT_TRUE(QFileInfo(databasePath()).isFile());

    restart();
    EXPECT_EQ(listTitles().size(), 3u) << "a second start adds nothing";
}

// With the whole support folder gone, asking for the file name must still give the path and
// recreate the release folder under it.
TEST_F(OpeningTest, DatabaseFolderIsCreatedWithItsParents)
{
    QDir(supportFolder()).removeRecursively();
    EXPECT_EQ(runTask(db().getDatabaseFileNameStr()), databasePath());
    EXPECT_TRUE(QFileInfo(supportFolder() + QStringLiteral("/release")).isDir());
}

// The support folder is made beforehand with 0755 and must keep it, while the release folder the
// store creates gets 0700. PERSIST keeps the journal file after its transaction, and CREATE TABLE
// forces a write, so the journal exists when its mode is read.
TEST_F(OpeningTest, FolderFileAndJournalAreTheOwnersAloneAndAnExistingFolderKeepsItsMode)
{
    QDir(supportFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(supportFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(supportFolder()).constData(), 0755), 0);
    // A journal that stays after its transaction, to be looked at.
    core().execute("PRAGMA journal_mode = PERSIST");
    core().execute("CREATE TABLE journal_probe (x)");

    EXPECT_EQ(modeOf(supportFolder()), 0755);
    EXPECT_EQ(modeOf(supportFolder() + QStringLiteral("/release")), 0700);
    EXPECT_EQ(modeOf(databasePath()), 0600);
    EXPECT_EQ(modeOf(databasePath() + QStringLiteral("-journal")), 0600);
}

// The v1 file is renamed to .imported after the import, and the default lists are not written
// beside the imported ones.
TEST_F(OpeningTest, PreviousVersionsFileIsImportedOnceUnderNewIdsAndRenamed)
{
    writeDatabase(v1Path(), kV1Tables + kV1Rows);

    EXPECT_EQ(listTitles(), (std::vector<QString>{"Home", "Ideas"})) << "no default lists beside the import";
    EXPECT_FALSE(db().importProblem());
    EXPECT_FALSE(QFileInfo::exists(v1Path()));
    EXPECT_TRUE(QFileInfo(v1Path() + QStringLiteral(".imported")).isFile());

    std::map<QString, Task> byTitle;
    for (const Task& task : runTask(db().getAllTasks()))
        byTitle[task.title] = task;
    // All four tasks arrive, including the one whose list and series were not in the file.
    ASSERT_EQ(byTitle.size(), 4u);
    const auto lists = runTask(db().getAllTaskLists());
    auto listId = [&](const char* title) {
        return std::find_if(lists.begin(), lists.end(),
                            [&](const TaskList& l) { return l.title == QLatin1String(title); })
            ->id;
    };
    const auto series = runTask(db().getAllSeriess());
    ASSERT_EQ(series.size(), 1u);
    // 36 characters is the text form of a UUID, so the integer ids are replaced, not copied.
    EXPECT_EQ(series[0].id.size(), 36);
    // The normalisation detached the completed member and excluded its day.
    const qint64 memberDay = epochDayFromLocalDate(localDateOf(fromEpochSecs(1700003600)));
    EXPECT_EQ(series[0].repeatExceptionsJson, QStringLiteral("[19000,%1]").arg(memberDay));
    EXPECT_EQ(SeriesTemplate::decode(series[0].templateJson).title, QStringLiteral("member"));
    EXPECT_EQ(series[0].timeZone, QStringLiteral("Europe/Paris"));

    const Task& plain = byTitle["plain"];
    EXPECT_EQ(plain.id.size(), 36);
    EXPECT_EQ(plain.listId, listId("Home"));
    EXPECT_EQ(plain.seriesId, std::nullopt);
    EXPECT_EQ(plain.note, QStringLiteral("a note"));
    EXPECT_EQ(plain.deadlineUtc, fromEpochSecs(1700000000));
    EXPECT_EQ(plain.sortOrder, 5);
    EXPECT_EQ(plain.alertOffsets, QStringLiteral("900,0"));
    EXPECT_FALSE(plain.titleBold);
    EXPECT_EQ(plain.timeToComplete, 3600);
    // Imported rows take the fixed now from SetUp as their modification time and are marked dirty.
    EXPECT_EQ(plain.modifiedAtUtc, utc("2024-07-01T09:00:00"));
    EXPECT_TRUE(plain.dirty);
    EXPECT_EQ(byTitle["member"].seriesId, std::nullopt);
    EXPECT_EQ(byTitle["member"].dateTimeCompleted, fromEpochSecs(1700000100));
    EXPECT_EQ(byTitle["bucket item"].listId, listId("Ideas"));
    // List 42 and series 99 have no rows in the old file, so both references come out empty.
    EXPECT_EQ(byTitle["lost series"].listId, QString()) << "its list was not imported";
    EXPECT_EQ(byTitle["lost series"].seriesId, std::nullopt) << "its series was not imported";

    // A file put back in place is not imported again: the database is at version 6.
    restart();
    writeDatabase(v1Path(), kV1Tables + kV1Rows);
    EXPECT_EQ(listTitles().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(v1Path()));
}

TEST_F(OpeningTest, ImportRunsTheNormalisationInsideItsTransaction)
{
    writeDatabase(v1Path(), kV1Tables + kV1Rows);
    // The hook is set on the connection before AppDatabase is built, and core() forces the
    // opening, so the hook runs during the import itself. It must see an open transaction, all
    // four copied tasks, and the member still pointing at its imported series.
    DatabaseConnection connection = openAppConnection(supportFolder(), documentsFolder());
    int calls = 0;
    connection.normaliseAfterImport = [&](StoreCore& core) {
        ++calls;
        EXPECT_TRUE(core.inTransaction());
        EXPECT_EQ(core.queryInt("SELECT COUNT(*) FROM tasks"), 4) << "after the rows are copied";
        // Before the normalisation detaches it, the member still names the imported series.
        const auto member = core.selectFirst<Task>("title = 'member'");
        ASSERT_TRUE(member && member->seriesId);
        EXPECT_EQ(core.queryInt("SELECT COUNT(*) FROM repeat_seriess WHERE id = ?", {*member->seriesId}), 1);
    };
    m_db = std::make_unique<AppDatabase>(connection);
    core();
    EXPECT_EQ(calls, 1);
}

// Tables without rows still count as an import: no default lists are written and the version is 6.
TEST_F(OpeningTest, ImportOfAFileWithoutListsWritesNoDefaultLists)
{
    writeDatabase(v1Path(), kV1Tables);
    EXPECT_TRUE(listTitles().empty());
    EXPECT_EQ(count("PRAGMA user_version"), 6);
}

// Missing columns and NULLs take the column's default ("" or 0 without one); booleans other than
// 0 and 1 count as true; numbers stored as text are converted.
TEST_F(OpeningTest, ImportIsLenientWithMissingColumnsNullsAndStorageClasses)
{
    // Traced through the row: importance '3' becomes 3, title_bold 2 and is_all_day 7 count as
    // true, the text '1' in list_id still finds list 1, a NULL sort_order takes 1000000000 and
    // 'not a time' gives no deadline.
    writeDatabase(v1Path(), R"(
CREATE TABLE task_lists (id INTEGER PRIMARY KEY, title TEXT);
CREATE TABLE repeat_seriess (id INTEGER PRIMARY KEY, repeat_rule TEXT);
CREATE TABLE tasks (id INTEGER PRIMARY KEY, title TEXT, importance, title_bold, list_id, is_all_day, sort_order,
  deadline_utc);
INSERT INTO task_lists VALUES (1, NULL);
INSERT INTO repeat_seriess VALUES (3, NULL);
INSERT INTO tasks VALUES (5, NULL, '3', 2, '1', 7, NULL, 'not a time');
)");
    const auto lists = runTask(db().getAllTaskLists());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].title, QString());
    EXPECT_EQ(lists[0].type, QString());
    const auto series = runTask(db().getAllSeriess());
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].repeatExceptionsJson, QStringLiteral("[]"));
    EXPECT_EQ(series[0].deadlineTODMinutesLocal, 0);
    const auto tasks = runTask(db().getAllTasks());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, QString());
    EXPECT_EQ(tasks[0].importance, 3);
    EXPECT_TRUE(tasks[0].titleBold);
    EXPECT_TRUE(tasks[0].isAllDay);
    EXPECT_EQ(tasks[0].listId, lists[0].id);
    EXPECT_EQ(tasks[0].sortOrder, 1000000000);
    EXPECT_EQ(tasks[0].note, QString());
    EXPECT_EQ(tasks[0].deadlineUtc, std::nullopt);
    EXPECT_EQ(tasks[0].type, QString());
}

// One parameter of the import-failure test: the SQL of the old file, or garbage bytes when it is
// empty.
struct BadOldFile {
    const char* name;
    std::string sql; // empty: garbage bytes
    const char* because; // part of the reported cause
    // Puts the case name into gtest's failure messages.
    friend void PrintTo(const BadOldFile& c, std::ostream* os) { *os << c.name; }
};

class ImportFailureTest : public OpeningTest, public ::testing::WithParamInterface<BadOldFile> {};

// A failing import leaves no imported row behind, gets the default lists, keeps the old file and
// tells which file and why; the next start opens normally.
TEST_P(ImportFailureTest, StartsAfreshAndReportsTheFile)
{
    // An empty sql means the file gets 4096 bytes of one repeated value instead of SQLite tables.
    const BadOldFile& bad = GetParam();
    if (bad.sql.empty()) {
        QFile file(v1Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    } else {
        writeDatabase(v1Path(), bad.sql);
    }

    // The store looks like a first start: the three default lists, three welcome tasks and version
    // 6.
    EXPECT_EQ(listTitles(), (std::vector<QString>{"My bucket List", "My memos", "My to-do list"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 3);
    EXPECT_EQ(count("PRAGMA user_version"), 6);
    ASSERT_TRUE(db().importProblem());
    // The problem text must name both the old file's path and the case's cause.
    EXPECT_TRUE(db().importProblem()->contains(v1Path())) << db().importProblem()->toStdString();
    EXPECT_TRUE(db().importProblem()->contains(QLatin1String(bad.because))) << db().importProblem()->toStdString();
    EXPECT_TRUE(QFileInfo(v1Path()).isFile());
    EXPECT_FALSE(QFileInfo::exists(v1Path() + QStringLiteral(".imported")));

    // The old file is still there, yet the next start neither imports it nor reports a problem
    // again.
    restart();
    EXPECT_EQ(listTitles().size(), 3u);
    EXPECT_FALSE(db().importProblem());
}

// The second case puts the text id 'two' in task_lists, and the third has no repeat_seriess table;
// the lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Files, ImportFailureTest,
                         ::testing::Values(BadOldFile{"Garbage", "", "not a database"},
                                           BadOldFile{"TextListIdMidway", R"(
CREATE TABLE task_lists (id, title TEXT, type TEXT);
CREATE TABLE repeat_seriess (id INTEGER PRIMARY KEY, repeat_rule TEXT);
CREATE TABLE tasks (id INTEGER PRIMARY KEY, title TEXT, list_id INTEGER);
INSERT INTO task_lists VALUES (1, 'Home', 'todo'), ('two', 'Ideas', 'bucket');
)",
                                                      "not a whole number"},
                                           BadOldFile{"MissingTable",
                                                      "CREATE TABLE task_lists (id INTEGER PRIMARY KEY, title, type);"
                                                      "INSERT INTO task_lists VALUES (1, 'Home', 'todo');",
                                                      "repeat_seriess"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A throw from the hook rolls the import back: only the defaults and welcome items remain, and the
// hook's message is the reported problem.
TEST_F(OpeningTest, NormalisationFailureCountsAsAFailedImport)
{
    writeDatabase(v1Path(), kV1Tables + kV1Rows);
    DatabaseConnection connection = openAppConnection(supportFolder(), documentsFolder());
    connection.normaliseAfterImport = [](StoreCore&) { throw StoreError(QStringLiteral("normalising failed")); };
    m_db = std::make_unique<AppDatabase>(connection);
    EXPECT_EQ(listTitles().size(), 3u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 3);
    ASSERT_TRUE(db().importProblem());
    EXPECT_TRUE(db().importProblem()->contains(QStringLiteral("normalising failed")));
}

// A folder at the .imported path makes the rename fail. The imported lists are kept and the v1
// file stays, and restart doesn't import again because the version is already 6.
TEST_F(OpeningTest, FailedRenameIsReportedAndTheRunGoesOn)
{
    writeDatabase(v1Path(), kV1Tables + kV1Rows);
    QDir().mkpath(v1Path() + QStringLiteral(".imported")); // a folder where the renamed file should go
    EXPECT_EQ(listTitles(), (std::vector<QString>{"Home", "Ideas"}));
    EXPECT_TRUE(QFileInfo(v1Path()).isFile());
    restart();
    EXPECT_EQ(listTitles().size(), 2u) << "not imported twice: the database is at version 6";
}

// With an empty documents folder the v1 file isn't looked for, so a first start with its three
// defaults follows.
TEST_F(OpeningTest, NoDocumentsFolderMeansNoImport)
{
    writeDatabase(v1Path(), kV1Tables + kV1Rows);
    m_db = std::make_unique<AppDatabase>(openAppConnection(supportFolder(), QString()));
    EXPECT_EQ(listTitles().size(), 3u);
}

// The clock moves to 09:30 before opening, so a modification time of 09:30 on m-late shows the
// upgrade wrote it.
TEST_F(OpeningTest, Version2GainsSyncColumnsDirtyAndTemplateInOrder)
{
    writeDatabase(databasePath(), olderLayout(2) + kOlderRows);
    setNow(utc("2024-07-01T09:30:00"));

    EXPECT_EQ(count("PRAGMA user_version"), 6);
    EXPECT_EQ(columnNames(core(), "task_lists"),
              (std::vector<std::string>{"id", "title", "type", "modified_at_utc", "deleted", "dirty"}));
    EXPECT_EQ(columnNames(core(), "repeat_seriess").back(), "template_json");
    const Task member = *runTask(db().getTaskById(QStringLiteral("m-late")));
    EXPECT_EQ(member.modifiedAtUtc, utc("2024-07-01T09:30:00"));
    EXPECT_FALSE(member.deleted);
    EXPECT_TRUE(member.dirty);
    EXPECT_EQ(listTitles(), std::vector<QString>{"Home"}) << "an upgrade writes no default lists";
}

// The template comes from the live member with the earliest deadline. m-gone (50) is deleted and
// skipped, and m-early (100) comes before m-late (200), so the title is "early".
TEST_F(OpeningTest, Version4GainsOnlyTheTemplateFilledFromTheFirstLiveMember)
{
    writeDatabase(databasePath(), olderLayout(4) + kOlderRows + R"(
UPDATE task_lists SET modified_at_utc = 50, dirty = 0;
UPDATE repeat_seriess SET modified_at_utc = 77, dirty = 0;
INSERT INTO tasks (id, series_id, title, importance, list_id, type, time_to_complete, deadline_utc, deleted)
  VALUES ('m-gone', 's1', 'gone', 0, 'l1', 'appointment', 0, 50, 1);
)");
    EXPECT_EQ(columnNames(core(), "task_lists"),
              (std::vector<std::string>{"id", "title", "type", "modified_at_utc", "deleted", "dirty"}));
    EXPECT_FALSE(runTask(db().getTaskListById(QStringLiteral("l1")))->dirty) << "nothing else changes";

    const RepeatSeries s1 = *core().selectFirst<RepeatSeries>("id = 's1'");
    ASSERT_FALSE(s1.templateJson.isEmpty());
    const SeriesTemplate filled = SeriesTemplate::decode(s1.templateJson);
    EXPECT_EQ(filled.title, QStringLiteral("early")) << "the earliest live member";
    EXPECT_EQ(filled.importance, 2);
    EXPECT_EQ(filled.timeToComplete, 60);
    EXPECT_EQ(filled.listId, QStringLiteral("l1"));
    // Filling marks s1 dirty but keeps its modification time of 77, while s2 has no member, gets
    // no template and stays clean.
    EXPECT_TRUE(s1.dirty);
    EXPECT_EQ(s1.modifiedAtUtc, fromEpochSecs(77)) << "the modification time stays";

    const RepeatSeries s2 = *core().selectFirst<RepeatSeries>("id = 's2'");
    EXPECT_EQ(s2.templateJson, QString()) << "no live member, no template";
    EXPECT_FALSE(s2.dirty);
}

// In SQLite's ascending order NULL comes before 5, so the undated member wins, and s3 is filled
// although it is deleted.
TEST_F(OpeningTest, TemplateFillTakesAMemberWithoutDeadlineAndFillsTombstonedSeries)
{
    writeDatabase(databasePath(), olderLayout(4) + R"(
INSERT INTO repeat_seriess (id, repeat_rule, time_zone, deadline_t_o_d_minutes_local, deleted)
  VALUES ('s3', '{}', 'UTC', 0, 1);
INSERT INTO tasks (id, series_id, title, importance, list_id, type, time_to_complete, deadline_utc)
  VALUES ('undated', 's3', 'undated', 0, 'l1', 'task', 0, NULL), ('dated', 's3', 'dated', 0, 'l1', 'task', 0, 5);
)");
    const RepeatSeries s3 = *core().selectFirst<RepeatSeries>("id = 's3'");
    EXPECT_EQ(SeriesTemplate::decode(s3.templateJson).title, QStringLiteral("undated")) << "NULL sorts first";
}

// dirty is added with default 1, so both existing tasks are dirty afterwards.
TEST_F(OpeningTest, Version3GainsDirtyAndTemplate)
{
    writeDatabase(databasePath(), olderLayout(3) + kOlderRows);
    EXPECT_EQ(columnNames(core(), "tasks").back(), "dirty");
    EXPECT_EQ(columnNames(core(), "repeat_seriess").back(), "template_json");
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks WHERE dirty = 1"), 2);
}

// From version 5 only the sync_unconfirmed_rows table is created, empty, and the cleared dirty
// flags stay cleared.
TEST_F(OpeningTest, Version5GainsOnlyTheNoteOfUnconfirmedRows)
{
    writeDatabase(databasePath(), olderLayout(5) + kOlderRows + "UPDATE tasks SET dirty = 0;");
    EXPECT_EQ(count("PRAGMA user_version"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_unconfirmed_rows"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks WHERE dirty = 0"), 2) << "nothing else changes";
    EXPECT_EQ(columnNames(core(), "repeat_seriess").back(), "template_json");
}

// Versions 6 and 9 on a version 2 layout run no upgrade step, which shows in task_lists keeping
// its three columns, and user_version ends at 6.
TEST_F(OpeningTest, CurrentOrNewerVersionRunsNoStepAndIsMarked6)
{
    for (int version : {6, 9}) {
        restart();
        QFile::remove(databasePath());
        writeDatabase(databasePath(), olderLayout(2) + "PRAGMA user_version = " + std::to_string(version) + ";");
        EXPECT_EQ(count("PRAGMA user_version"), 6) << version;
        EXPECT_EQ(columnNames(core(), "task_lists").size(), 3u) << "no upgrade ran for version " << version;
    }
}

// A failing upgrade step leaves the file as it was and the error is kept for the run.
TEST_F(OpeningTest, FailedUpgradeChangesNothingAndFailsEveryOperation)
{
    // Version 2, but tasks already has "dirty": the dirty step fails after the sync columns were added.
    writeDatabase(databasePath(), olderLayout(2) + "ALTER TABLE tasks ADD COLUMN dirty INTEGER;");

    // The first operation fails with a message holding the file path and SQLite's duplicate column
    // error.
    std::string first;
    try {
        runTask(db().getAllTasks());
        FAIL() << "opened";
    } catch (const StoreError& e) {
        first = e.what();
    }
    EXPECT_NE(first.find(databasePath().toStdString()), std::string::npos) << first;
    EXPECT_NE(first.find("duplicate column"), std::string::npos) << first;

    // Even with the file repaired, the run keeps the error.
    QFile::remove(databasePath());
    try {
        runTask(db().insertTaskList(newList()));
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.what(), first);
    }

    // A fresh run hits the same failure. Then a raw connection sees task_lists with its three
    // columns, so the sync columns added before the failing step were rolled back.
    restart();
    QFile::remove(databasePath());
    writeDatabase(databasePath(), olderLayout(2) + "ALTER TABLE tasks ADD COLUMN dirty INTEGER;");
    EXPECT_THROW(core(), StoreError);
    restart();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM pragma_table_info('task_lists')", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 3) << "the columns added before the failure were rolled back";
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(OpeningTest, UnreadableFileGivesAClearErrorAtEveryOperation)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, '\x42'));
    file.close();

    // The watch is made before any read, so it is told of the failure through its failed signal.
    auto watch = db().watchAllTaskLists();
    QString watchError;
    QObject::connect(watch.get(), &WatchBase::failed, [&](const QString& message) { watchError = message; });
    // Both attempts must fail with the path and "not a database", so the second is no worse than
    // the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            runTask(db().getAllTaskLists());
            FAIL() << "opened garbage";
        } catch (const StoreError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(databasePath())) << e.what();
            EXPECT_TRUE(message.contains(QStringLiteral("not a database"))) << e.what();
        }
    }
    // The failed signal may come later, so the test waits up to 5000 ms for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watchError.isEmpty(); }, 5000));
    EXPECT_TRUE(watchError.contains(QStringLiteral("not a database")));
}

// ---- a full disk at the start

enum class FileState { InTheLog, InTheRollbackJournal, LogLeftWithCommits };

struct FullDiskCase {
    const char* name;
    FileState state;
    friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
};

class FullDiskAtTheStart : public OpeningTest, public ::testing::WithParamInterface<FullDiskCase> {
protected:
    // restart() runs before the base TearDown, as the other full-disk test does at its end.
    void TearDown() override
    {
        restart();
        OpeningTest::TearDown();
    }

    FullDiskVfs m_disk;
};

// Commits a crash left in the log: written with the log kept from the file, then the file and its log put
// back as they were before the writer's end copied them in.
void leaveCommitsInTheLog(const QString& path, int lists)
{
    // wal_autocheckpoint 0 keeps the commit in the -wal file. The file and its -wal are copied
    // while the connection is still open and put back after it closes, so what close did to them
    // is undone. Each list carries a 200-character title, so 500 of them fill the log well.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    std::string sql = "PRAGMA wal_autocheckpoint = 0; BEGIN;";
    for (int i = 0; i < lists; ++i)
        sql += "INSERT INTO task_lists (id, title, type, modified_at_utc) VALUES ('logged-" + std::to_string(i) + "', '"
               + std::string(200, 'x') + "', 'todo', 0);";
    ASSERT_EQ(sqlite3_exec(raw, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(path + suffix + QStringLiteral(".crash"));
        ASSERT_TRUE(QFile::copy(path + suffix, path + suffix + QStringLiteral(".crash")));
    }
    sqlite3_close(raw);
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(path + suffix);
        ASSERT_TRUE(QFile::rename(path + suffix + QStringLiteral(".crash"), path + suffix));
    }
}

TEST_P(FullDiskAtTheStart, ShowsTheListsSaysTheDiskIsFullAndUsesTheLogAgainOnceThereIsRoom)
{
    // Kept is saved on a normal disk first, and the rollback-journal case switches the file to
    // DELETE mode before it restarts.
    runTask(db().insertTaskList(newList(QStringLiteral("Kept"))));
    if (GetParam().state == FileState::InTheRollbackJournal)
        core().execute("PRAGMA journal_mode = DELETE");
    restart();
    if (GetParam().state == FileState::LogLeftWithCommits)
        leaveCommitsInTheLog(databasePath(), 500);
    // Three defaults plus Kept give 4, and the 500 logged lists raise that to 504.
    const std::size_t lists = GetParam().state == FileState::LogLeftWithCommits ? 504 : 4;

    // With the disk full the store still opens, reports diskFullAtOpen and reads every list, but
    // an insert fails as disk full and adds nothing.
    m_disk.setFull(true);
    ASSERT_NO_THROW(core());
    ASSERT_TRUE(db().diskFullAtOpen());
    EXPECT_TRUE(db().diskFullAtOpen()->startsWith(QStringLiteral("The disk is full")))
        << qPrintable(*db().diskFullAtOpen());
    EXPECT_EQ(listTitles().size(), lists);
    try {
        runTask(db().insertTaskList(newList(QStringLiteral("Not saved"))));
        ADD_FAILURE() << "written on a full disk";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.isDiskFull());
        EXPECT_TRUE(e.message().contains(QStringLiteral("the disk is full"))) << qPrintable(e.message());
    }
    EXPECT_EQ(listTitles().size(), lists);

    // After restart with room again the journal mode is wal in every case, the rollback-journal
    // one included, and a new list saves. Kept is there once and the failed list is absent.
    restart();
    m_disk.setFull(false);
    EXPECT_FALSE(db().diskFullAtOpen());
    QString mode;
    core().query("PRAGMA journal_mode", {}, [&](const Statement& row) { mode = row.text(0); });
    EXPECT_EQ(mode, QStringLiteral("wal"));
    runTask(db().insertTaskList(newList(QStringLiteral("Saved"))));
    const std::vector<QString> titles = listTitles();
    EXPECT_EQ(titles.size(), lists + 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), QStringLiteral("Kept")), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), QStringLiteral("Not saved")), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FullDiskAtTheStart,
                         ::testing::Values(FullDiskCase{"InTheLog", FileState::InTheLog},
                                           FullDiskCase{"InTheRollbackJournal", FileState::InTheRollbackJournal},
                                           FullDiskCase{"LogLeftWithCommits", FileState::LogLeftWithCommits}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new store has nothing to show, so a full disk stops it from opening with an error that says
// the disk is full.
TEST_F(OpeningTest, ANewStoreOnAFullDiskCannotStartAndSaysTheDiskIsFull)
{
    FullDiskVfs disk;
    disk.setFull(true);
    try {
        core();
        FAIL() << "opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("the disk is full"))) << qPrintable(e.message());
    }
    restart();
}

// A plain file at the path of the release folder blocks its creation, and the error must name that
// path.
TEST_F(OpeningTest, FileWhereTheDatabaseFolderShouldBeIsAClearError)
{
    QDir(supportFolder()).removeRecursively();
    QDir().mkpath(supportFolder());
    QFile blocker(supportFolder() + QStringLiteral("/release"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        core();
        FAIL() << "opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(supportFolder() + QStringLiteral("/release"))) << e.what();
    }
}

} // namespace
