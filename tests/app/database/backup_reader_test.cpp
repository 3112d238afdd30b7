/*
 * Tests the backup reader and importer against a real store from StoreFixture. It covers the body
 * written from the store and read back, backups whose members come in any order, files too large
 * to keep whole, stops asked for mid-read or mid-import, refused backups, values of the wrong kind
 * and first-version backups. The helpers build backups with nlohmann's ordered_json, which dumps
 * members in the order they were set; that is what lets a test put "data" before or after the
 * envelope's members. import() clears m_messages and collects every message the importer reports.
 * snapshot() reads every list, task and series, so a test can check that a failed import changed
 * nothing.
 */
#include "database/backup_body.h"
#include "database/backup_reader.h"
#include "database/store_queries.h"
#include "domain/backup_rows.h"
#include "domain/local_time.h"
#include "domain/semantic_version.h"
#include "domain/work_progress.h"

#include "support/store_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using Json = nlohmann::ordered_json;

// The version and build the importer compares a backup against; messages such as "into 2.1.0" and
// "current build 42" come from them.
const QString kVersion = QStringLiteral("2.1.0");
const QString kBuild = QStringLiteral("42");

// A null build leaves the member out, which is how a test makes a backup without a build. Members
// go in the order version, build, appName, data.
Json envelope(Json data, const char* version = "2.1.0", Json build = "42")
{
    Json e = Json::object();
    e["version"] = version;
    if (!build.is_null())
        e["build"] = std::move(build);
    e["appName"] = "TheBrambleworx";
    e["data"] = std::move(data);
    return e;
}

Json listRow(const char* id, const char* title = "L")
{
    return Json{{"id", id}, {"title", title}, {"type", "todo"}, {"deleted", false}};
}

Json taskRow(const char* id, const char* listId, const char* title = "T")
{
    return Json{{"id", id}, {"listId", listId}, {"title", title}};
}

// All three arrays are present in what this returns, so a test erases one to make it missing;
// "seriess" is the key the format uses.
Json data(Json lists, Json tasks = Json::array(), Json seriess = Json::array())
{
    Json d = Json::object();
    d["taskLists"] = std::move(lists);
    d["tasks"] = std::move(tasks);
    d["seriess"] = std::move(seriess);
    return d;
}

QString text(const Json& json)
{
    return QString::fromStdString(json.dump());
}

using Snapshot = std::tuple<std::vector<TaskList>, std::vector<Task>, std::vector<RepeatSeries>>;

class BackupReaderTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // A fixed now, so the import instant stamped on every row can be compared.
        setNow(utc("2026-04-02T10:00:00Z"));
    }

    Snapshot snapshot() { return {core().select<TaskList>(), core().select<Task>(), core().select<RepeatSeries>()}; }

    // importDatabaseFromJsonIntoDb takes the build before the message callback and the version
    // after it.
    bool import(const QString& backup, const QString& version = kVersion, const QString& build = kBuild)
    {
        m_messages.clear();
        return importDatabaseFromJsonIntoDb(
            db(), backup, build, [this](const QString& m) { m_messages << m; }, version);
    }

    QStringList m_messages;
};

TEST_F(BackupReaderTest, BodyLeavesOutTombstonesAndTasksOfDeletedListsAndReadsBackEqual)
{
    const QString home = insertTaskList(core(), newList(QStringLiteral("Home")));
    const QString gone = insertTaskList(core(), newList(QStringLiteral("Gone")));
    // A title with a non-ASCII letter, quotes, a newline, a tab and a control character, to
    // exercise escaping in both writers.
    TasksCompanion full = newTask(home, QStringLiteral("Füll \"quoted\"\n\ttab \x01"));
    full.deadlineUtc = utc("2026-05-01T08:00:00Z");
    full.dateTimeCompleted = utc("2026-05-01T09:00:00Z");
    full.alertOffsets = QStringLiteral("0,600");
    full.note = QStringLiteral("\uFEFFa note"); // a leading U+FEFF is text, not a byte-order mark
    full.importance = 4;
    insertTask(core(), full);
    // An item in a list that is deleted below, and an item that is itself deleted; the body may
    // hold neither.
    insertTask(core(), newTask(gone, QStringLiteral("orphan")));
    deleteTask(core(), insertTask(core(), newTask(home, QStringLiteral("tombstone"))));
    RepeatSeriessCompanion series;
    series.id = QStringLiteral("s1");
    series.repeatRule = QStringLiteral("{}");
    series.timeZone = QStringLiteral("Europe/Berlin");
    series.deadlineTODMinutesLocal = 540;
    series.templateJson = QStringLiteral("{\"x\":1}");
    insertSeries(core(), series);
    // The list is marked deleted after its task went in, so "orphan" becomes an item of a deleted
    // list.
    core().execute("UPDATE task_lists SET deleted = 1 WHERE id = ?", {gone});

    const DatabaseJson body = databaseAsJSONFromDb(db());
    for (const Task& task : body.tasks) {
        EXPECT_NE(task.title, QStringLiteral("orphan"));
        EXPECT_NE(task.title, QStringLiteral("tombstone"));
    }
    for (const TaskList& list : body.taskLists)
        EXPECT_NE(list.id, gone);

    // The text written straight from the rows is the rows' JSON, byte for byte.
    QByteArray written;
    // writeDatabaseJson streams the same rows to a sink in pieces. Run inside one transaction, it
    // must match the dump of the DatabaseJson built in memory, byte for byte.
    core().transaction([&] { writeDatabaseJson(core(), [&](QByteArrayView bytes) { written.append(bytes); }); });
    EXPECT_EQ(written.toStdString(), body.toJson().dump());
    // taskLists comes first, so a reader writing rows as they arrive knows the lists before the
    // tasks. Backups with another order are read again whole (see the reread test).
    EXPECT_EQ(body.toJson().begin().key(), "taskLists");

    // Read into a second store: equal but for modification time and the unsent flag.
    StoreFixture::TearDown();
    QTemporaryDir other;
    AppDatabase second(openAppConnection(other.path(), other.path()));
    setNow(utc("2026-04-03T11:00:00Z"));
    QStringList messages;
    ASSERT_TRUE(importDatabaseFromJsonIntoDb(
        second, text(envelope(body.toJson())), kBuild, [&](const QString& m) { messages << m; }, kVersion));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Import stamps each row with its own instant and marks it unsent, so both fields are set
    // alike on both sides before comparing.
    auto normalised = [](auto rows) {
        for (auto& row : rows) {
            row.modifiedAtUtc = QDateTime();
            row.dirty = true;
        }
        return rows;
    };
    EXPECT_EQ(normalised(getAllTaskLists(second.core())), normalised(body.taskLists));
    EXPECT_EQ(normalised(getAllSeriess(second.core())), normalised(body.seriess));
    std::vector<Task> expectedTasks = normalised(body.tasks);
    std::vector<Task> readTasks = normalised(getAllTasks(second.core()));
    // Tasks are compared sorted by id, since the two reads need not return them in the same order.
    auto byId = [](const Task& a, const Task& b) { return a.id < b.id; };
    std::sort(expectedTasks.begin(), expectedTasks.end(), byId);
    std::sort(readTasks.begin(), readTasks.end(), byId);
    EXPECT_EQ(readTasks, expectedTasks);
    const auto withNote = std::find_if(readTasks.begin(), readTasks.end(),
                                       [](const Task& task) { return task.title.startsWith(u"Füll"); });
    ASSERT_NE(withNote, readTasks.end());
    EXPECT_EQ(withNote->note, QStringLiteral("\uFEFFa note"));
}

TEST_F(BackupReaderTest, TheBodyWrittenFromTheStoreReadsOddStoredValuesAsTheRowsDo)
{
    const QString home = insertTaskList(core(), newList(QStringLiteral("Home")));
    insertTask(core(), newTask(home, QStringLiteral("plain")));
    // Bytes that are not UTF-8, an integer where a text belongs, and instants beyond what a date holds.
    core().execute("INSERT INTO tasks (id, title, importance, list_id, type, time_to_complete, note, deadline_utc, "
                   "date_time_completed, modified_at_utc) VALUES ('odd', CAST(X'4361666580FF' AS TEXT), 2, ?, 'task', "
                   "0, 42, 9223372036854775807, -99999999999999, 1)",
                   {home});
    // The odd row must come out of the streaming writer exactly as the in-memory body renders it,
    // whatever each makes of the bad text, the integer note and the out-of-range instants.
    const DatabaseJson body = databaseAsJSONFromDb(db());
    QByteArray written;
    core().transaction([&] { writeDatabaseJson(core(), [&](QByteArrayView bytes) { written.append(bytes); }); });
    EXPECT_EQ(written.toStdString(), body.toJson().dump());
}

TEST_F(BackupReaderTest, DataBeforeItsVersionIsReadAsWellAsInItsOwnOrder)
{
    // t2 belongs to a list the file lacks, so every read must report it as left out, by its title.
    Json tasks = Json::array({taskRow("t1", "l", "first"), taskRow("t2", "gone", "elsewhere")});
    Json own = envelope(data(Json::array({listRow("l")}), tasks));
    // The same backup with "data" first, the arrays in another order and a key given twice.
    Json reordered = Json::object();
    reordered["data"] = Json::object({{"seriess", Json::array()}, {"tasks", tasks}, {"taskLists", Json::array()}});
    reordered["appName"] = "TheBrambleworx";
    reordered["build"] = "42";
    reordered["version"] = "2.1.0";
    std::string text = reordered.dump();
    // Puts a taskLists member holding only an ignored row before the empty one, then swaps the
    // empty one for the real list. The key now appears twice, and the later array must win.
    text.insert(text.find(R"("taskLists":[])"), R"("taskLists":[{"id":"ignored"}],)");
    text.replace(text.find(R"("taskLists":[])"), 14, R"("taskLists":)" + Json::array({listRow("l")}).dump());

    // Both texts must give the same store and the same single message.
    for (const std::string& backup : {own.dump(), text}) {
        ASSERT_TRUE(import(QString::fromStdString(backup))) << backup;
        EXPECT_EQ(m_messages,
                  QStringList{QStringLiteral(R"x(Left out 1 item(s) whose list had been deleted: "elsewhere")x")});
        std::vector<TaskList> lists = getAllTaskLists(core());
        ASSERT_EQ(lists.size(), 1u) << backup;
        EXPECT_EQ(lists[0].id, QStringLiteral("l"));
        EXPECT_TRUE(getTaskById(core(), QStringLiteral("t1")));
    }
}

TEST_F(BackupReaderTest, ALargeFileWhoseDataMustBeKeptWholeIsRefusedUnread)
{
    // Sparse: a file far larger than what may be held as parsed JSON, whose "data" comes first.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foreign.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the opening is written; resize stretches the file to one byte past
    // kBackupKeptJsonMaxBytes. With "data" first and no version yet known, the reader must refuse
    // before parsing it.
    file.write(R"({"data":{"taskLists":[)");
    ASSERT_TRUE(file.resize(kBackupKeptJsonMaxBytes + 1));
    file.close();
    // readBackupFile refuses by throwing runtime_error, naming the file by its name alone.
    try {
        readBackupFile(path);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "foreign.json cannot be read because it is larger than 256 MB and was not "
                                         "written by this version of the app");
    }
}

TEST_F(BackupReaderTest, AFirstVersionBackupOfMoreRowsThanMayBeKeptAsJsonIsRefusedNamingTheLimit)
{
    // One list plus kBackupKeptJsonMaxRows + 1 tasks puts the row count past the limit.
    // parseBackupText returns null and leaves the reason in why.
    std::string text = R"({"version":"1.0.0","appName":"TheBrambleworx","data":{"taskLists":[{"id":1}],"tasks":[)";
    for (qint64 i = 0; i < kBackupKeptJsonMaxRows; ++i)
        text += "{},";
    text += "{}]}}";
    QString why;
    EXPECT_FALSE(parseBackupText(QByteArrayView(text.data(), qsizetype(text.size())), &why));
    EXPECT_EQ(why, QStringLiteral("it holds more than 1000000 lists, items and series and was not written by this "
                                  "version of the app"));
}

// Whatever a file holds beside them, the reader keeps the envelope's members and the rows' members that the
// import reads, and reads them as a parse of the whole text would.
TEST_F(BackupReaderTest, OnlyWhatTheImportReadsIsKeptAndItReadsAsTheWholeText)
{
    // noise nests arrays and objects, so skipping an unread member must follow the brackets
    // correctly.
    const std::string noise = R"([1,[2,{"x":[3]}],{"y":{"z":null}},"text"])";
    std::string extraMembers;
    // 20000 envelope members, the odd ones holding noise and the even ones a number, so skipping
    // them must stay fast and exact.
    for (int i = 0; i < 20000; ++i)
        extraMembers += ",\"member" + std::to_string(i) + "\":" + (i % 2 ? noise : std::to_string(i));
    // Members of a wrong shape, unknown ones, wrapped values with company, keys given twice.
    const std::string odd[] = {
        R"({"id":"a","listId":"l","title":"kept","junk":)" + noise + R"(,"note":)" + noise + "}",
        R"({"id":"b","listId":"l","title":"first","title":["last wins"],"importance":{"value":4,"other":)" + noise
            + R"(},"sortOrder":{"value":[7]},"deadlineUtc":{"value":"2026-01-01T00:00:00Z","value":5}})",
        R"({"id":"c","listId":"l","titleBold":{"value":false},"isAllDay":{"x":true,"value":true},"type":{},)"
        R"("deadlineUtc":1767225600000,"dateTimeCompleted":[1767225600000],"alertOffsets":"0,600","alertOffsets":7})",
    };
    std::string tasks;
    for (const std::string& task : odd)
        tasks += (tasks.empty() ? "" : ",") + task;
    const std::string lists = R"([{"id":"l","title":"L","type":{"value":"bucket"},"junk":)" + noise + "}]";
    const std::string seriess =
        R"([{"id":"s","repeatRule":"{}","deadlineTODMinutesLocal":{"value":9},"x":)" + noise + "}]";
    const std::string data = R"({"junk":)" + noise + R"(,"taskLists":)" + lists + R"(,"tasks":[)" + tasks
                             + R"(],"seriess":)" + seriess + "}";
    // version is given twice; the later 2.1.0 must be the one kept.
    const std::string head = R"({"version":"9.9.9","version":"2.1.0","build":"42","appName":"TheBrambleworx")";
    // Once with "data" last, which is streamed, and once with "data" first, which is read whole
    // before the import.
    for (const std::string& text : {head + extraMembers + R"(,"data":)" + data + "}",
                                    R"({"data":)" + data + "," + head.substr(1) + extraMembers + "}"}) {
        QString why;
        const std::shared_ptr<ParsedBackup> parsed =
            parseBackupText(QByteArrayView(text.data(), qsizetype(text.size())), &why);
        ASSERT_TRUE(parsed) << qPrintable(why);
        // The kept envelope has only the three members the import reads, each with its last value.
        EXPECT_EQ(parsed->envelope.dump(), R"({"version":"2.1.0","build":"42","appName":"TheBrambleworx"})");
        ASSERT_TRUE(import(QString::fromStdString(text))) << qPrintable(m_messages.join(u'|'));

        // The expected rows come from BackupRows applied to a full parse of data at the fixture's
        // now. The kept members must therefore convert exactly as the whole text does.
        const Json whole = Json::parse(data);
        const QDateTime instant = utc("2026-04-02T10:00:00Z");
        EXPECT_EQ(getTaskListById(core(), QStringLiteral("l")), BackupRows::list(whole["taskLists"][0], instant));
        for (const Json& task : whole["tasks"]) {
            const QString id = QString::fromStdString(task["id"].get<std::string>());
            EXPECT_EQ(getTaskById(core(), id), BackupRows::task(task, instant)) << id.toStdString();
        }
        const std::vector<RepeatSeries> series = getAllSeriess(core());
        ASSERT_EQ(series.size(), 1u);
        EXPECT_EQ(series[0], BackupRows::series(whole["seriess"][0], instant));
    }
}

// An envelope of many members was read in time quadratic in their number, and a quit waited for the read.
TEST_F(BackupReaderTest, AStopAskedForWhileReadingIsHonouredWithinAPieceOf64KB)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":"2.1.0","appName":"TheBrambleworx")");
    // 100000 envelope members before "data" make a long envelope. The step hook asks for a stop at
    // the first progress step.
    for (int i = 0; i < 100000; ++i)
        file.write((",\"member" + std::to_string(i) + "\":" + std::to_string(i)).c_str());
    file.write(R"(,"data":{"taskLists":[{"id":"l"}],"tasks":[],"seriess":[]}})");
    file.close();

    WorkProgress progress;
    WorkProgress::setStepHook([&](const WorkProgress&) { progress.requestStop(); });
    EXPECT_THROW(readBackupFile(path, &progress), WorkProgress::Stopped);
    WorkProgress::setStepHook({});
    // done() of at most 64 KB shows the stop was seen within the first piece read.
    EXPECT_LE(progress.done(), 64 * 1024);
    // Without a stop the file reads, keeping only version and appName from its envelope.
    EXPECT_EQ(readBackupFile(path)->envelope.size(), 2u);
}

// A backup of several batches of rows: two lists, items in them and in a list the file lacks, a series
// with members (its open ones are generated, not stored, after the import).
Json manyBatches()
{
    // 2600 tasks. Every seventh is in "missing" (0, 7, …, 2597: 372 items, the count the report
    // names); the rest alternate between a and b. Each i with i % 100 == 5 belongs to series s
    // with daily deadlines, and every other one of those is completed.
    Json tasks = Json::array();
    for (int i = 0; i < 2600; ++i) {
        const std::string id = "t" + std::to_string(i);
        Json task = taskRow(id.c_str(), i % 7 == 0 ? "missing" : (i % 2 ? "a" : "b"), id.c_str());
        if (i % 100 == 5) {
            task["seriesId"] = "s";
            task["deadlineUtc"] = 1767225600000LL + i * 86400000LL;
            if (i % 200 == 5)
                task["dateTimeCompleted"] = 1767225600000LL;
        }
        tasks.push_back(std::move(task));
    }
    // s2 has only an id.
    return data(Json::array({listRow("a"), listRow("b")}), tasks,
                Json::array({Json{{"id", "s"}, {"repeatRule", "{}"}}, Json{{"id", "s2"}}}));
}

// The same backup with its data first: read whole before the import, as every backup was.
std::string readWholeFirst(const Json& backup)
{
    // Copies "data" first, then every other member in the backup's order; ordered_json keeps that
    // order in the dump.
    Json reordered = Json::object();
    reordered["data"] = backup["data"];
    for (const auto& [key, value] : backup.items()) {
        if (key != "data")
            reordered[key] = value;
    }
    return reordered.dump();
}

TEST_F(BackupReaderTest, ABackupOfManyBatchesRestoresTheSameStoreAsAReadOfTheWhole)
{
    // 2.0.1 is older than kVersion, so each import also reports the older version: two messages in
    // all.
    const Json backup = envelope(manyBatches(), "2.0.1");
    QString why;
    const std::string streamed = backup.dump();
    // The text with "data" last is read as Streamed. Importing it must give the same messages and
    // store as the data-first text.
    ASSERT_EQ(parseBackupText(QByteArrayView(streamed.data(), qsizetype(streamed.size())), &why)->data,
              ParsedBackup::Data::Streamed);

    ASSERT_TRUE(import(QString::fromStdString(readWholeFirst(backup))));
    const QStringList told = m_messages;
    const Snapshot whole = snapshot();
    ASSERT_TRUE(import(QString::fromStdString(streamed)));
    EXPECT_EQ(m_messages, told);
    EXPECT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    EXPECT_TRUE(
        told.back().startsWith(QStringLiteral(R"(Left out 372 item(s) whose list had been deleted: "t0", "t7")")));
    EXPECT_EQ(snapshot(), whole);
    // More than 2200 live tasks shows that every batch was written, not only the first.
    EXPECT_GT(core().queryInt("SELECT count(*) FROM tasks WHERE deleted = 0"), 2200);
}

TEST_F(BackupReaderTest, ABadRowAfterTheFirstBatchLeavesTheStoreAsItWas)
{
    core().execute("CREATE TEMP TRIGGER fail_insert BEFORE INSERT ON tasks WHEN NEW.title = 'boom' "
                   "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const Json good = envelope(manyBatches(), "2.0.1");
    Json notObject = good;
    // Element 2400 lies in a later batch, so earlier batches are already written when it fails.
    notObject["data"]["tasks"][2400] = 7;
    Json failing = good;
    failing["data"]["tasks"][2400]["title"] = "boom";
    // Three quarters of the text stops mid-row, after whole batches could have been read.
    const std::string cut = good.dump().substr(0, good.dump().size() * 3 / 4);
    std::string notOursAfter = good.dump();
    // A second appName after "data": only once the rows are read is the backup known to be another
    // app's.
    notOursAfter.insert(notOursAfter.size() - 1, R"(,"appName":"Other")");
    const QString older = QStringLiteral("Importing a 2.0.1 backup into 2.1.0.");
    const std::vector<std::pair<std::string, QStringList>> cases = {
        {notObject.dump(), {older, QStringLiteral(R"(Import failed: an element of "tasks" is not an object)")}},
        {failing.dump(), {older, QStringLiteral("Import failed: Database error while running a statement")}},
        {cut, {QStringLiteral("Import failed: the backup cannot be read because it is not valid JSON")}},
        {notOursAfter, {QStringLiteral("Import abandoned: this is not a Brambleworx backup.")}},
    };
    const Snapshot before = snapshot();
    // Each case must fail, report exactly these messages in order (each a prefix), and leave the
    // snapshot as before.
    for (const auto& [backup, messages] : cases) {
        EXPECT_FALSE(import(QString::fromStdString(backup)));
        ASSERT_EQ(m_messages.size(), messages.size()) << m_messages.join(u'|').toStdString();
        for (qsizetype i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(m_messages[i].startsWith(messages[i])) << m_messages[i].toStdString();
        EXPECT_EQ(snapshot(), before) << messages.back().toStdString();
    }
}

// Rows that cannot be written as they are read: items before the lists that decide which are left out, an
// array given twice, an envelope that refuses until a later member changes it.
TEST_F(BackupReaderTest, RowsThatCannotBeWrittenAsTheyAreReadAreReadAgainWhole)
{
    // The plain import's messages and resulting store are what each case below must match.
    const Json plain = envelope(manyBatches());
    ASSERT_TRUE(import(QString::fromStdString(plain.dump())));
    const QStringList told = m_messages;
    const Snapshot expected = snapshot();

    const std::string lists = plain["data"]["taskLists"].dump();
    const std::string tasks = plain["data"]["tasks"].dump();
    const std::string seriess = plain["data"]["seriess"].dump();
    const std::string head = R"({"version":"2.1.0","build":"42","appName":"TheBrambleworx","data":)";
    // Tasks before lists; a tasks array given twice whose second copy replaces the first; and a
    // version 3.0.0, which is refused, until the later 2.1.0 replaces it.
    const std::string cases[] = {
        head + R"({"seriess":)" + seriess + R"(,"tasks":)" + tasks + R"(,"taskLists":)" + lists + "}}",
        head + R"({"taskLists":)" + lists + R"(,"tasks":[{"id":"gone","listId":"a"}],"seriess":)" + seriess
            + R"(,"tasks":)" + tasks + "}}",
        R"({"version":"3.0.0","build":"42","appName":"TheBrambleworx","data":)" + plain["data"].dump()
            + R"(,"version":"2.1.0"})",
    };
    for (const std::string& backup : cases) {
        ASSERT_TRUE(import(QString::fromStdString(backup))) << m_messages.join(u'|').toStdString();
        EXPECT_EQ(m_messages, told);
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(BackupReaderTest, AStopAskedForWhileTheRowsAreImportedChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    Json backupJson = envelope(manyBatches());
    // A 200-character note per task makes the file span many progress steps.
    for (Json& task : backupJson["data"]["tasks"])
        task["note"] = std::string(200, 'n');
    file.write(backupJson.dump().c_str());
    file.close();
    const std::shared_ptr<ParsedBackup> backup = readBackupFile(path);
    ASSERT_EQ(backup->data, ParsedBackup::Data::Streamed);

    const Snapshot before = snapshot();
    WorkProgress progress;
    int steps = 0;
    // A stop asked at the second step falls inside the import, after the read. The import must
    // throw Stopped and roll back.
    WorkProgress::setStepHook([&](const WorkProgress&) {
        if (++steps == 2)
            progress.requestStop();
    });
    EXPECT_THROW(importParsedBackup(
                     core(), *backup, kBuild, [](const QString&) {}, kVersion, &progress),
                 WorkProgress::Stopped);
    WorkProgress::setStepHook({});
    // done() below total() shows the import stopped partway.
    EXPECT_LT(progress.done(), progress.total());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BackupReaderTest, ReplacesEverythingAndStampsEveryRowUnsentAtTheImportInstant)
{
    const std::vector<TaskList> before = getAllTaskLists(core());
    ASSERT_FALSE(before.empty());
    const std::vector<Task> tasksBefore = getAllTasks(core());
    // The file's own stamps are not read; a row with the id of a stored one replaces it.
    Json lists = Json::array({listRow("new-list"), listRow(before.front().id.toUtf8().constData(), "Kept id")});
    // The file's own stamp and unsent flag are set to values the import must ignore.
    lists[0]["modifiedAtUtc"] = 1000;
    lists[0]["dirty"] = false;
    setNow(utc("2026-04-05T12:00:00Z"));
    ASSERT_TRUE(import(text(envelope(data(lists, Json::array({taskRow("t1", "new-list")}))))));

    for (const TaskList& list : core().select<TaskList>()) {
        EXPECT_TRUE(list.dirty);
        EXPECT_EQ(list.modifiedAtUtc, utc("2026-04-05T12:00:00Z"));
        // Every list not in the file becomes a tombstone, except the one whose id the file reuses.
        EXPECT_EQ(list.deleted, list.id != "new-list" && list.id != before.front().id) << list.id.toStdString();
    }
    for (const Task& task : core().select<Task>()) {
        EXPECT_TRUE(task.dirty);
        EXPECT_EQ(task.modifiedAtUtc, utc("2026-04-05T12:00:00Z"));
        EXPECT_EQ(task.deleted, task.id != "t1");
    }
    EXPECT_EQ(getTaskListById(core(), before.front().id)->title, QStringLiteral("Kept id"));
    // Replaced tasks stay as deleted rows, so the count grows by the one new task.
    EXPECT_EQ(core().select<Task>().size(), tasksBefore.size() + 1);
}

struct RefusedCase {
    // Printed with a failing expectation to tell the cases apart.
    const char* name;
    std::string backup;
    QString message; // a prefix for "Import failed: "
};

TEST_F(BackupReaderTest, RefusedBackupsSayWhyAndChangeNothing)
{
    const Json good = data(Json::array({listRow("l")}));
    Json notOurs = envelope(good);
    notOurs["appName"] = "Other";
    Json noName = envelope(good);
    noName.erase("appName");
    Json noVersion = envelope(good);
    noVersion.erase("version");
    Json elementNotObject = envelope(data(Json::array({listRow("l")}), Json::array({1})));
    Json elementAnArray =
        envelope(data(Json::array({listRow("l")}), Json::array(), Json::array({Json::array({1, 2, 3})})));
    Json arrayMissing = envelope(good);
    arrayMissing["data"].erase("seriess");
    // "data" is nested 100 arrays deep, past the reader's 64-level limit.
    std::string deep = R"({"version":"2.1.0","build":"42","appName":"TheBrambleworx","data":)";
    deep += std::string(100, '[') + std::string(100, ']') + "}";

    const std::vector<RefusedCase> cases = {
        {"not JSON", "{not json", "Import failed: the backup cannot be read because it is not valid JSON"},
        {"not an object", "[1, 2]", "Import failed: the backup is not a JSON object"},
        {"another app", notOurs.dump(), "Import abandoned: this is not a Brambleworx backup."},
        {"no app name", noName.dump(), "Import abandoned: this is not a Brambleworx backup."},
        {"no version", noVersion.dump(), "Import failed: the backup has no version"},
        {"bad version", envelope(good, "2.1").dump(),
         "Import failed: the backup's version \"2.1\" is not a semantic version"},
        {"newer", envelope(good, "3.0.0").dump(), "Import abandoned: backup is for a newer version (3.0.0)."},
        {"newer patch", envelope(good, "2.1.1-beta").dump(),
         "Import abandoned: backup is for a newer version (2.1.1-beta)."},
        {"data not object", envelope(Json::array()).dump(), "Import failed: the backup's \"data\" is not an object"},
        {"array missing", arrayMissing.dump(), "Import failed: the backup's \"seriess\" is not a list"},
        {"element not object", elementNotObject.dump(), "Import failed: an element of \"tasks\" is not an object"},
        {"element an array", elementAnArray.dump(), "Import failed: an element of \"seriess\" is not an object"},
        {"data an array, first", R"({"data":[{"x":1}],"version":"2.1.0","build":"42","appName":"TheBrambleworx"})",
         "Import failed: the backup's \"data\" is not an object"},
        {"no list", envelope(data(Json::array())).dump(), "Import file contains no lists - not imported."},
        {"too deep", deep, "Import failed: the backup cannot be read because it nests deeper than 64 levels"},
    };
    const Snapshot before = snapshot();
    // Each case must fail with one message starting with its text and leave the store untouched.
    // The pre-release 2.1.1-beta still counts as newer than 2.1.0, because its patch is higher.
    for (const RefusedCase& c : cases) {
        EXPECT_FALSE(import(QString::fromStdString(c.backup))) << c.name;
        ASSERT_EQ(m_messages.size(), 1) << c.name;
        EXPECT_TRUE(m_messages.front().startsWith(c.message)) << c.name << ": " << m_messages.front().toStdString();
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_F(BackupReaderTest, OlderVersionsAndBuildsAreToldAndImported)
{
    const Json d = data(Json::array({listRow("l")}));
    // The build is compared as well as the version: 41 is older than 42.
    ASSERT_TRUE(import(text(envelope(d, "2.0.1", "41"))));
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("Importing a 2.0.1 backup into 2.1.0."),
                                       QStringLiteral("Importing older build 41 into current build 42.")}));
    // A missing build counts as 0 and is named null; a number is read as its text; a pre-release comes
    // before its release.
    ASSERT_TRUE(import(text(envelope(d, "2.1.0-rc.1", nullptr))));
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("Importing a 2.1.0-rc.1 backup into 2.1.0."),
                                       QStringLiteral("Importing older build null into current build 42.")}));
    // Metadata after + takes no part in the comparison, and a numeric build 42 equals the text
    // "42", so nothing is reported.
    ASSERT_TRUE(import(text(envelope(d, "2.1.0+meta", 42))));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(BackupReaderTest, TasksOfListsNotInTheFileAreLeftOutAndNamed)
{
    Json tasks = Json::array({taskRow("keep", "l")});
    // The empty title gets "untitled-id" as its id and is named "(untitled)". The message names
    // the first three titles and ends with "..." when more were left out.
    for (const char* title : {"one", "", "three", "four", "five"})
        tasks.push_back(taskRow(title[0] ? title : "untitled-id", "missing", title));
    ASSERT_TRUE(import(text(envelope(data(Json::array({listRow("l")}), tasks)))));
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral(
                  R"x(Left out 5 item(s) whose list had been deleted: "one", "(untitled)", "three" ...)x")});
    EXPECT_TRUE(getTaskById(core(), QStringLiteral("keep")));
    EXPECT_FALSE(getTaskById(core(), QStringLiteral("one")));

    // With a single item left out, no "..." follows.
    ASSERT_TRUE(import(text(envelope(data(Json::array({listRow("l")}), Json::array({taskRow("x", "m", "only")}))))));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral(R"x(Left out 1 item(s) whose list had been deleted: "only")x")});
}

TEST_F(BackupReaderTest, ValuesOfAWrongKindTakeTheDefaults)
{
    Json a = taskRow("a", "l");
    // Importance given as text is not read and falls back to 3.
    a["importance"] = "4";
    // A member wrapped as {"value": …} is unwrapped: false here, 7 for sortOrder.
    a["titleBold"] = Json{{"value", false}};
    // A float is not taken for an integer: 0.
    a["timeToComplete"] = 4.0;
    a["sortOrder"] = Json{{"value", 7}};
    a["isAllDay"] = 1;
    a["deadlineUtc"] = 1767225600000LL; // 2026-01-01T00:00:00Z
    a["dateTimeCompleted"] = "2026-01-01T00:00:00Z";
    a["type"] = nullptr;
    a["seriesId"] = 5;
    Json b = taskRow("b", "l");
    b["importance"] = Json{{"value", 4}};
    // The stored deadline compares equal to the whole second, without the half.
    b["deadlineUtc"] = Json{{"value", "2026-01-01T00:00:00.500Z"}};
    b["dateTimeCompleted"] = "not a date";
    // An unsigned value past the signed 64-bit range falls back to 0, while the signed maximum
    // just after is kept.
    b["sortOrder"] = 18446744073709551615ULL; // beyond 64-bit signed
    b["timeToComplete"] = 9223372036854775807LL;
    Json c = Json{{"listId", "l"}, {"deadlineUtc", 253402300800000LL}}; // year 10000
    // The wrapped id is unwrapped, but minutes given as text fall back to 3.
    Json series = Json{{"id", Json{{"value", "s"}}}, {"deadlineTODMinutesLocal", "9"}};
    Json list = Json{{"id", "l"}};
    ASSERT_TRUE(import(text(envelope(data(Json::array({list}), Json::array({a, b, c}), Json::array({series}))))));

    const Task ta = *getTaskById(core(), QStringLiteral("a"));
    EXPECT_EQ(ta.importance, 3);
    EXPECT_FALSE(ta.titleBold);
    EXPECT_EQ(ta.timeToComplete, 0);
    EXPECT_EQ(ta.sortOrder, 7);
    EXPECT_FALSE(ta.isAllDay);
    EXPECT_EQ(ta.deadlineUtc, utc("2026-01-01T00:00:00Z"));
    EXPECT_EQ(ta.dateTimeCompleted, ta.deadlineUtc);
    EXPECT_EQ(ta.type, QStringLiteral("task"));
    EXPECT_EQ(ta.seriesId, std::nullopt);
    const Task tb = *getTaskById(core(), QStringLiteral("b"));
    EXPECT_EQ(tb.importance, 4);
    EXPECT_EQ(tb.deadlineUtc, utc("2026-01-01T00:00:00Z"));
    EXPECT_EQ(tb.dateTimeCompleted, std::nullopt);
    EXPECT_EQ(tb.sortOrder, 0);
    EXPECT_EQ(tb.timeToComplete, 9223372036854775807LL);
    EXPECT_TRUE(tb.titleBold);
    // No id: a new one; an instant beyond year 9999: none.
    const std::vector<Task> all = getAllTasks(core());
    ASSERT_EQ(all.size(), 3u);
    const auto cIt = std::find_if(all.begin(), all.end(), [](const Task& t) { return t.id != "a" && t.id != "b"; });
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(cIt->id).hasMatch());
    EXPECT_EQ(cIt->deadlineUtc, std::nullopt);
    const std::vector<RepeatSeries> seriess = getAllSeriess(core());
    ASSERT_EQ(seriess.size(), 1u);
    EXPECT_EQ(seriess[0].id, QStringLiteral("s"));
    EXPECT_EQ(seriess[0].deadlineTODMinutesLocal, 3);
    EXPECT_EQ(getTaskListById(core(), QStringLiteral("l"))->type, QStringLiteral("todo"));
}

TEST(TzBackupRows, AZonelessTextIsTheAppZonesLocalTime)
{
    // Runs without the fixture. A date-time text without a zone is read as local time in the app
    // zone and converted to UTC, as localDateTime gives it.
    const Json row = Json{{"deadlineUtc", "2026-03-08T02:30:00"}, {"dateTimeCompleted", "2026-07-01T09:15:00"}};
    EXPECT_EQ(BackupRows::instant(row, "deadlineUtc"), localDateTime(QDate(2026, 3, 8), QTime(2, 30)).toUTC());
    EXPECT_EQ(BackupRows::instant(row, "dateTimeCompleted"), localDateTime(QDate(2026, 7, 1), QTime(9, 15)).toUTC());
}

TEST_F(BackupReaderTest, FirstVersionBackupsGetNewIdsAndKeepTheirLinks)
{
    Json lists = Json::array({Json{{"id", 1}, {"title", "One"}}, Json{{"id", 2}, {"title", "Two"}}});
    Json seriess = Json::array({Json{{"id", 9}, {"repeatRule", "{}"}}});
    Json tasks =
        Json::array({Json{{"id", 5}, {"listId", 2}, {"seriesId", 9}, {"title", "in two"}, {"dateTimeCompleted", 1000}},
                     Json{{"id", 6}, {"listId", 7}, {"seriesId", 8}, {"title", "nowhere"}}});
    // Integer ids become 36-character texts, and listId and seriesId are rewritten to match. A
    // link to a list absent from the file becomes the empty text, and one to an absent series
    // becomes null.
    const Json converted = v1BackupToV2Shape(data(lists, tasks, seriess));
    const std::string two = converted["taskLists"][1]["id"];
    EXPECT_EQ(two.size(), 36u);
    EXPECT_EQ(converted["tasks"][0]["listId"], two);
    EXPECT_EQ(converted["tasks"][0]["seriesId"], converted["seriess"][0]["id"]);
    EXPECT_EQ(converted["tasks"][1]["listId"], "");
    EXPECT_TRUE(converted["tasks"][1]["seriesId"].is_null());
    EXPECT_TRUE(converted["tasks"][1]["id"].is_string());
    // A task that is not an object throws.
    EXPECT_THROW(v1BackupToV2Shape(Json{{"tasks", Json::array({3})}}), std::runtime_error);

    Json missingSeries = data(lists, tasks);
    missingSeries.erase("seriess");
    // A 1.x backup without a seriess array still imports, and its task keeps its list through the
    // new id.
    ASSERT_TRUE(import(text(envelope(missingSeries, "1.4.0"))));
    EXPECT_EQ(m_messages.back(), QStringLiteral(R"x(Left out 1 item(s) whose list had been deleted: "nowhere")x"));
    const std::vector<Task> imported = getAllTasks(core());
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(getTaskListById(core(), imported[0].listId)->title, QStringLiteral("Two"));
}

TEST_F(BackupReaderTest, AFailureWhileWritingOrNormalisingLeavesTheStoreAsItWas)
{
    const Snapshot before = snapshot();
    const Json lists = Json::array({listRow("l")});
    // The trigger aborts the insert of "boom" after "a" is in, so the rollback must also undo "a".
    core().execute("CREATE TEMP TRIGGER fail_insert BEFORE INSERT ON tasks WHEN NEW.title = 'boom' "
                   "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    EXPECT_FALSE(import(text(envelope(data(lists, Json::array({taskRow("a", "l"), taskRow("b", "l", "boom")}))))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Import failed: "))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("injected failure")));
    EXPECT_EQ(snapshot(), before);

    // The normalisation removes the open member of a series: make that fail.
    core().execute(
        "CREATE TEMP TRIGGER fail_delete BEFORE DELETE ON tasks BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    Json member = taskRow("m", "l");
    member["seriesId"] = "s";
    member["deadlineUtc"] = 1767225600000LL;
    // The delete trigger fires in the normalisation, after every row has been written.
    EXPECT_FALSE(import(text(envelope(data(lists, Json::array({member}), Json::array({Json{{"id", "s"}}}))))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Import failed: ")));
    EXPECT_EQ(snapshot(), before);
}

TEST(SemanticVersion, ParsesStrictlyAndOrdersByPrecedence)
{
    // Rejects too few or too many parts, leading zeros, a non-numeric part, an empty or zero-led
    // numeric pre-release, a prefix, empty metadata and the empty text.
    for (const char* bad : {"2.1", "2.1.0.0", "02.1.0", "2.1.x", "", "2.1.0-", "2.1.0-01", "v2.1.0", "2.1.0+"})
        EXPECT_FALSE(SemanticVersion::parse(QString::fromLatin1(bad))) << bad;
    // Each entry is strictly below the next. Numeric identifiers compare as numbers (2 < 11),
    // shorter pre-release runs come first, and a pre-release precedes its release.
    const char* ordered[] = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0",       "1.0.1",         "1.10.0",           "2.0.0"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const auto a = SemanticVersion::parse(QString::fromLatin1(ordered[i]));
        const auto b = SemanticVersion::parse(QString::fromLatin1(ordered[i + 1]));
        ASSERT_TRUE(a && b) << ordered[i];
        EXPECT_LT(a->compare(*b), 0) << ordered[i];
        EXPECT_GT(b->compare(*a), 0) << ordered[i];
    }
    // Build metadata takes no part in the order.
    EXPECT_EQ(
        SemanticVersion::parse(QStringLiteral("1.0.0+a"))->compare(*SemanticVersion::parse(QStringLiteral("1.0.0+b"))),
        0);
}

} // namespace
