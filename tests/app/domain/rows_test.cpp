/*
 * Tests how rows of the tasks, task lists and repeat series tables are written to the store, read
 * back, turned into companions, and serialized to and from ordered JSON. They also cover the kind
 * types that keep unknown texts, the uuid helpers for new and occurrence ids, and the urgency step
 * table. Tests built on StoreFixture use its core() for inserts, updates and raw SQL queries, and
 * use setNow to pin the clock that client-side defaults read. The JSON and id tests need no store,
 * so they use plain TEST.
 */
#include "domain/ids.h"
#include "domain/local_time.h"
#include "domain/urgency.h"
#include "support/sample_rows.h"
#include "support/store_fixture.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

using RowsTest = StoreFixture;

// The deadline is given in a non-UTC zone with 750 ms, so the test checks both the zone conversion
// and the dropping of the sub-second part.
TEST_F(RowsTest, DateTimesAreStoredAsWholeUtcSecondsAndReadBackAsUtc)
{
    const QString listId = core().insert(newList());
    TasksCompanion task = newTask(listId);
    // 10:00:00.750 UTC given as a local time of another zone.
    task.deadlineUtc = utc("2024-03-05T10:00:00.750").toTimeZone(QTimeZone("Asia/Kolkata"));
    const QString id = core().insert(task);

    // 10:00:00.750 is stored as the epoch seconds of 10:00:00, so the milliseconds are cut off
    // rather than rounded up.
    EXPECT_EQ(core().queryInt("SELECT deadline_utc FROM tasks WHERE id = ?", {id}),
              utc("2024-03-05T10:00:00").toSecsSinceEpoch());
    const Task row = *getTaskById(core(), id);
    ASSERT_TRUE(row.deadlineUtc);
    EXPECT_EQ(*row.deadlineUtc, utc("2024-03-05T10:00:00"));
    // The value is read back with a UTC spec, not the Asia/Kolkata zone it was given in.
    EXPECT_EQ(row.deadlineUtc->timeSpec(), Qt::UTC);
}

TEST_F(RowsTest, InsertWithoutOptionalColumnsTakesClientAndSqlDefaults)
{
    // The clock is pinned so the client-side default for modifiedAtUtc can be compared exactly.
    setNow(utc("2024-06-01T12:34:56"));
    const QString id = core().insert(newTask(QStringLiteral("list")));

    // 36 characters is the canonical uuid text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36);
    const Task row = *getTaskById(core(), id);
    EXPECT_EQ(row.modifiedAtUtc, utc("2024-06-01T12:34:56"));
    EXPECT_FALSE(row.deleted);
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.note, QString());
    EXPECT_TRUE(row.titleBold);
    EXPECT_FALSE(row.isAllDay);
    EXPECT_EQ(row.sortOrder, 1000000000);
    EXPECT_EQ(row.seriesId, std::nullopt);
    EXPECT_EQ(row.alertOffsets, std::nullopt);
}

TEST_F(RowsTest, InsertMissingRequiredColumnsIsRefusedNamingEachWhileUpdateAcceptsIt)
{
    TasksCompanion partial;
    partial.note = QStringLiteral("just a note");
    // The row count is taken first so the test can show that the refused insert wrote nothing.
    const auto before = core().queryInt("SELECT COUNT(*) FROM tasks");
    try {
        core().insert(partial);
        FAIL() << "insert accepted";
    } catch (const InvalidDataError& e) {
        // Every missing required column is named in one error, in this order, not just the first
        // one found.
        EXPECT_EQ(e.fields(), (QStringList{"title", "importance", "listId", "type", "timeToComplete"}));
    }
    EXPECT_EQ(core().queryInt("SELECT COUNT(*) FROM tasks"), before);

    const QString id = core().insert(newTask(QStringLiteral("list")));
    // An update writes only the fields present in the companion, so a note alone is enough; the
    // call returns the count of rows changed.
    EXPECT_EQ(core().update(partial, "id = ?", {id}), 1);
    EXPECT_EQ(getTaskById(core(), id)->note, QStringLiteral("just a note"));
}

TEST_F(RowsTest, PresentNullIsRefusedOnlyInNotNullColumns)
{
    const QString id = core().insert(newTask(QStringLiteral("list")));
    // Assigning std::nullopt makes a field a present null, which is not the same as leaving it
    // absent.
    TasksCompanion changes;
    changes.title = std::nullopt;
    changes.seriesId = std::nullopt;
    try {
        core().update(changes, "id = ?", {id});
        FAIL() << "update accepted";
    } catch (const InvalidDataError& e) {
        // Only title is named, because the null for seriesId is allowed in its nullable column.
        EXPECT_EQ(e.fields(), QStringList{"title"});
    }
    TasksCompanion detach;
    detach.seriesId = std::nullopt;
    EXPECT_EQ(core().update(detach, "id = ?", {id}), 1);
}

TEST_F(RowsTest, RowJsonHasEveryFieldInColumnOrderWithNullsAndMilliseconds)
{
    Task task;
    task.modifiedAtUtc = utc("2024-01-02T03:04:05");
    task.id = QStringLiteral("t1");
    task.title = QStringLiteral("Title");
    task.importance = 2;
    task.listId = QStringLiteral("l1");
    task.type = QStringLiteral("task");
    task.timeToComplete = 60;
    // modifiedAtUtc 2024-01-02T03:04:05 is 1704164645 epoch seconds, written as 1704164645000 ms;
    // unset fields appear with their defaults or null, in column order.
    const std::string expected =
        R"({"modifiedAtUtc":1704164645000,"deleted":false,"dirty":true,"id":"t1","seriesId":null,"title":"Title",)"
        R"("importance":2,"titleBold":true,"listId":"l1","type":"task","timeToComplete":60,"note":"",)"
        R"("deadlineUtc":null,"isAllDay":false,"dateTimeCompleted":null,"sortOrder":1000000000,"alertOffsets":null})";
    EXPECT_EQ(task.toJson().dump(), expected);

    RepeatSeries series;
    series.modifiedAtUtc = utc("1970-01-01T00:00:01");
    series.id = QStringLiteral("s1");
    series.repeatRule = QStringLiteral("{\"a\":1}");
    series.timeZone = QStringLiteral("Europe/Paris");
    // One second past the epoch is written as 1000, and unset repeatExceptionsJson and
    // templateJson come out as "[]" and "".
    EXPECT_EQ(
        series.toJson().dump(),
        R"({"modifiedAtUtc":1000,"deleted":false,"dirty":true,"id":"s1","repeatRule":"{\"a\":1}",)"
        R"("timeZone":"Europe/Paris","deadlineTODMinutesLocal":0,"repeatExceptionsJson":"[]","templateJson":""})");

    // Aggregate order follows the columns: modifiedAtUtc, deleted, dirty, id, title, type.
    TaskList list{utc("2024-01-02T03:04:05"), false, true, QStringLiteral("l1"), QStringLiteral("Home"),
                  QStringLiteral("todo")};
    EXPECT_EQ(list.toString(),
              QStringLiteral("TaskList(modifiedAtUtc: 2024-01-02 03:04:05.000Z, deleted: false, dirty: true, id: l1, "
                             "title: Home, type: todo)"));
}

TEST_F(RowsTest, ToCompanionKeepsNullsAsPresentNulls)
{
    Task task;
    task.seriesId = std::nullopt;
    task.deadlineUtc = utc("2024-01-01T00:00:00");
    // A null optional in the row becomes a present null in the companion, so an update built from
    // it clears that column instead of leaving it alone.
    const TasksCompanion changes = task.toCompanion();
    EXPECT_TRUE(changes.seriesId.isNull());
    EXPECT_TRUE(changes.deadlineUtc.hasValue());
    EXPECT_TRUE(changes.alertOffsets.isNull());
    EXPECT_TRUE(changes.title.hasValue());
}

// Runs three paths: the JSON object itself, its text parsed again (which checks that number kinds
// survive dump and parse), and the JSON written and read in whole seconds.
template <class Row>
void expectJsonRoundTrip(const Row& row)
{
    EXPECT_EQ(Row::fromJson(row.toJson()), row);
    EXPECT_EQ(Row::fromJson(nlohmann::ordered_json::parse(row.toJson().dump())), row);
    EXPECT_EQ(Row::fromJson(row.toJson(JsonTime::Seconds), JsonTime::Seconds), row);
}

TEST(RowJson, EveryFieldSurvivesTheRoundTripBothWays)
{
    expectJsonRoundTrip(sampleTaskList());
    expectJsonRoundTrip(sampleTask());
    expectJsonRoundTrip(sampleSeries());
    Task bare;
    bare.modifiedAtUtc = sampleInstant(1);
    expectJsonRoundTrip(bare);
    // In seconds mode the deadline is written as whole epoch seconds rather than milliseconds.
    EXPECT_EQ(sampleTask().toJson(JsonTime::Seconds)["deadlineUtc"], sampleInstant(2).toSecsSinceEpoch());
}

TEST(RowJson, MissingKeysOfColumnsWithDefaultsTakeThemAndUnknownKeysAreIgnored)
{
    // Only the required keys are given, plus one unknown key "future" that must be ignored.
    const auto json = nlohmann::ordered_json::parse(
        R"({"modifiedAtUtc":1000,"id":"t","title":"T","importance":1,"listId":"l","type":"memo",)"
        R"("timeToComplete":0,"future":{"x":1}})");
    const Task task = Task::fromJson(json);
    EXPECT_EQ(task.id, QStringLiteral("t"));
    // modifiedAtUtc is read as milliseconds, so 1000 is one second past the epoch.
    EXPECT_EQ(task.modifiedAtUtc, QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
    EXPECT_TRUE(task.titleBold);
    EXPECT_TRUE(task.dirty);
    EXPECT_FALSE(task.deleted);
    EXPECT_EQ(task.sortOrder, 1000000000);
    EXPECT_EQ(task.note, QString());
    EXPECT_EQ(task.seriesId, std::nullopt);
    // A series read without repeatExceptionsJson gets the same "[]" that it is written with by
    // default.
    EXPECT_EQ(RepeatSeries::fromJson(
                  nlohmann::ordered_json::parse(
                      R"({"modifiedAtUtc":0,"id":"s","repeatRule":"{}","timeZone":"UTC","deadlineTODMinutesLocal":0})"))
                  .repeatExceptionsJson,
              QStringLiteral("[]"));
}

TEST(RowJson, WrongKindsNullsAndMissingRequiredKeysAreRefusedNamingTheKey)
{
    // Each case makes one fault in an otherwise valid task JSON, and gives the text the error must
    // contain.
    struct Case {
        const char* change; // merged into the full task's JSON
        const char* remove; // a key taken out, or nullptr
        const char* message;
    };
    // A float, a numeric string, a date string, a signed 64-bit maximum that cannot be taken as
    // milliseconds and an unsigned 64-bit maximum are all refused, as are missing keys.
    const Case cases[] = {
        {R"({"importance":"3"})", nullptr, R"("importance" must be an integer, not string)"},
        {R"({"importance":2.5})", nullptr, R"("importance" must be an integer, not number 2.5)"},
        {R"({"title":null})", nullptr, R"("title" must not be null)"},
        {R"({"titleBold":1})", nullptr, R"("titleBold" must be a boolean, not number 1)"},
        {R"({"seriesId":7})", nullptr, R"("seriesId" must be a string or null, not number 7)"},
        {R"({"deadlineUtc":"2026-03-04"})", nullptr, R"("deadlineUtc" must be an integer of milliseconds)"},
        {R"({"deadlineUtc":9223372036854775807})", nullptr, R"("deadlineUtc" must be an integer of milliseconds)"},
        {R"({"sortOrder":18446744073709551615})", nullptr, R"("sortOrder" must be an integer in range)"},
        {"{}", "listId", R"("listId" is missing)"},
        {"{}", "id", R"("id" is missing)"},
        {"{}", "modifiedAtUtc", R"("modifiedAtUtc" is missing)"},
    };
    for (const Case& c : cases) {
        // A fresh sample JSON for each case keeps faults from adding up; update() merges the
        // change by overwriting the key.
        auto json = sampleTask().toJson();
        json.update(nlohmann::ordered_json::parse(c.change));
        if (c.remove)
            json.erase(c.remove);
        try {
            Task::fromJson(json);
            ADD_FAILURE() << "accepted " << c.change << " without " << (c.remove ? c.remove : "nothing");
        } catch (const RowJsonError& e) {
            // The message also names the table, so both parts are checked on their own.
            EXPECT_NE(std::string(e.what()).find("Cannot read a row of tasks: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // JSON that is not an object is refused as a whole.
    EXPECT_THROW(TaskList::fromJson(nlohmann::ordered_json::array()), RowJsonError);
}

TEST_F(RowsTest, UnknownKindsAreKeptByteForByteThroughTheStoreAndTheRowJson)
{
    TaskListsCompanion list = newList(QStringLiteral("Board"), QStringLiteral("kanban"));
    const QString listId = core().insert(list);
    TasksCompanion task = newTask(listId);
    // The trailing space and capital letter make this text unknown, and it must still survive
    // unchanged.
    task.type = ItemKind::fromText(QStringLiteral("Checklist "));
    const QString taskId = core().insert(task);

    const Task row = *getTaskById(core(), taskId);
    EXPECT_FALSE(row.type.isKnown());
    EXPECT_EQ(row.type.text(), QStringLiteral("Checklist "));
    // The raw SQL check shows that the exact text reached the column, not a normalised kind.
    EXPECT_EQ(core().queryInt("SELECT COUNT(*) FROM tasks WHERE type = 'Checklist '"), 1);
    EXPECT_EQ(Task::fromJson(row.toJson()), row);
    EXPECT_EQ(row.toJson()["type"], "Checklist ");
    const TaskList listRow = *core().selectFirst<TaskList>("id = ?", {listId});
    EXPECT_EQ(listRow.type.text(), QStringLiteral("kanban"));
    // An unknown list kind is never equal to a known one, even though it reads back fine.
    EXPECT_NE(listRow.type, ListKind(ListKind::Todo));

    // Known texts read as their kinds, and only exact texts are known.
    EXPECT_EQ(ItemKind::fromText(QStringLiteral("appointment")), ItemKind::Appointment);
    EXPECT_EQ(ListKind::fromText(QStringLiteral("todo")), ListKind::Todo);
    // Matching is case-sensitive: "Task" is not a known kind.
    EXPECT_FALSE(ItemKind::fromText(QStringLiteral("Task")).isKnown());
    // Unknown kinds compare by their text, so two different unknown texts are not equal.
    EXPECT_NE(ItemKind::fromText(QStringLiteral("a")), ItemKind::fromText(QStringLiteral("b")));
}

TEST(Ids, NewUuidIsCanonicalVersion4)
{
    // Version digit 4 at index 14, variant digit 8, 9, a or b, lowercase hex only.
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = newUuid();
    EXPECT_TRUE(v4.match(a).hasMatch()) << a.toStdString();
    // Two calls in a row must give different ids.
    EXPECT_NE(a, newUuid());
}

TEST(Ids, OccurrenceIdDependsOnSeriesAndWholeSecondOnly)
{
    const QDateTime instant = utc("2024-03-10T07:30:00.200");
    // The id must be fixed by the series id and the instant's whole UTC second, and by nothing
    // else.
    const QString id = occurrenceId(QStringLiteral("series-1"), instant);

    const QRegularExpression v5(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(v5.match(id).hasMatch()) << id.toStdString();
    // Index 14 is the version digit of the canonical form.
    EXPECT_EQ(id.at(14), QLatin1Char('5'));
    // The same instant seen in another zone gives the same id, so zone does not matter.
    EXPECT_EQ(occurrenceId(QStringLiteral("series-1"), instant.toTimeZone(QTimeZone("America/Santiago"))), id);
    // .200 and .900 in the same second give the same id, so milliseconds are dropped, not rounded.
    EXPECT_EQ(occurrenceId(QStringLiteral("series-1"), utc("2024-03-10T07:30:00.900")), id);
    EXPECT_NE(occurrenceId(QStringLiteral("series-1"), utc("2024-03-10T07:30:01")), id);
    EXPECT_NE(occurrenceId(QStringLiteral("series-2"), instant), id);
}

// Pins the namespace and the name's form against an independent uuid5: ids must stay the same across
// versions and devices.
TEST(Ids, OccurrenceIdMatchesUuid5OfSeriesBarSeconds)
{
    EXPECT_EQ(occurrenceId(QStringLiteral("abc"), fromEpochSecs(1700000000)),
              QStringLiteral("438eb50e-94e5-5f47-ab20-60804dd039f1"));
    // A non-ASCII series id and an instant one second before the epoch check the name encoding and
    // negative seconds.
    EXPECT_EQ(occurrenceId(QStringLiteral("\u00e9"), utc("1969-12-31T23:59:59")),
              QStringLiteral("579715cb-1804-5c25-97e6-55205f3f032a"));
}

// The level reads the seconds until work should start: deadline minus time to complete, from now.
TEST_F(RowsTest, UrgencyLevelCountsFromNowToTheStart)
{
    setNow(utc("2024-05-01T12:00:00"));
    // Deadline 12:25:01 minus 600 s gives a start at 12:15:01, 901 s from 12:00, so level 9; one
    // second later the start is 900 s away, which gives level 10.
    EXPECT_EQ(AppDatabase::getUrgencyLevel(utc("2024-05-01T12:25:01"), 600, false), 9) << "901 s to start";
    EXPECT_EQ(AppDatabase::getUrgencyLevel(utc("2024-05-01T12:25:00"), 600, false), 10) << "900 s to start";
    // With no time to complete the start is the deadline, 60 s in the past, so level -1.
    EXPECT_EQ(AppDatabase::getUrgencyLevel(utc("2024-05-01T11:59:00"), 0, false), -1);
    EXPECT_EQ(AppDatabase::getUrgencyLevel(std::nullopt, 0, false), 0) << "no deadline: far in the future";
}

// One step boundary: seconds until the start, and the level expected for it.
struct UrgencyCase {
    qint64 secs;
    int level;
};

class UrgencyLevel : public ::testing::TestWithParam<UrgencyCase> {};

TEST_P(UrgencyLevel, FollowsTheStepTable)
{
    // Calls the table function directly with the seconds, so no clock or deadline is involved.
    EXPECT_EQ(urgencyLevelForSecsToStart(GetParam().secs), GetParam().level) << "s = " << GetParam().secs;
}

// Pairs straddle each boundary, and each step keeps its boundary value on the side nearer zero:
// 900 gives 10 but 901 gives 9, and -60 gives -1 but -61 gives -2. Levels go up as the start
// nears, stay at 10 from 900 down to 0, and fall to -10 once the start is more than 604800 s past.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, UrgencyLevel,
    ::testing::Values(UrgencyCase{30758401, 0}, UrgencyCase{30758400, 1}, UrgencyCase{2563201, 1},
                      UrgencyCase{2563200, 2}, UrgencyCase{604801, 2}, UrgencyCase{604800, 3}, UrgencyCase{86401, 3},
                      UrgencyCase{86400, 4}, UrgencyCase{43200, 5}, UrgencyCase{21600, 6}, UrgencyCase{10800, 7},
                      UrgencyCase{3600, 8}, UrgencyCase{1800, 9}, UrgencyCase{901, 9}, UrgencyCase{900, 10},
                      UrgencyCase{0, 10}, UrgencyCase{-1, -1}, UrgencyCase{-60, -1}, UrgencyCase{-61, -2},
                      UrgencyCase{-300, -2}, UrgencyCase{-301, -3}, UrgencyCase{-901, -4}, UrgencyCase{-1801, -5},
                      UrgencyCase{-3601, -6}, UrgencyCase{-7200, -6}, UrgencyCase{-7201, -7}, UrgencyCase{-43201, -8},
                      UrgencyCase{-86401, -9}, UrgencyCase{-604800, -9}, UrgencyCase{-604801, -10}));

} // namespace
