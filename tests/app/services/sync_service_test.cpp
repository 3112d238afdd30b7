/*
 * Tests the sync service's push-then-pull run against a loopback server. The fixture signs one
 * device in, points the settings at the server, empties the store and seeds one list, and each
 * test then runs syncNow, syncInBackground or exclusively. The tests check the requests the server
 * recorded, the returned outcome, the store and the saved cursor. Server faults (status replies,
 * hangs, held paths, rows it keeps only in part) shape each reply. Two parameterised suites cover
 * failure replies and the three ways a pull is merged. Settings and credentials are static, so
 * they are reset on both sides of every test to stop sign-in or cursor leaking between tests.
 */
#include "support/loopback_server.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "database/sync_merge.h"
#include "domain/work_progress.h"
#include "services/net/auth_api_exception.h"
#include "services/net/http_exchange.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <qcoro/qcorotimer.h>

using json = nlohmann::ordered_json;

namespace {

// A signed-in device over a store of its own, syncing with the loopback server.
class SyncServiceTest : public StoreFixture {
protected:
    // Order matters: the store fixture first, then the static settings cleared, then the clock
    // fixed at 10:00:00 UTC so every new row carries modifiedAtUtc 1714557600 (2024-05-01 00:00 is
    // 1714521600, plus 36000 s).
    void SetUp() override
    {
        StoreFixture::SetUp();
        SettingsManager::reset();
        CredentialStore::reset();
        setNow(utc("2024-05-01T10:00:00"));
        m_token = m_server.createAccount("a@example.com", "pw");
        // Saved with a trailing slash, yet the first test expects targets such as "/v1/sync/push",
        // so the slash must not double up in the request path.
        runTask(SettingsManager::setProdServerUrl(m_server.url() + QStringLiteral("/")));
        runTask(SettingsManager::saveSession(QStringLiteral("dev"), QStringLiteral("Mac"),
                                             QStringLiteral("a@example.com"), QString::fromStdString(m_token)));
        // Emptied after the session is saved, so each test starts from a store holding only the
        // list inserted next; that list is the one unsent row that many tests count as
        // UnsentChanges{0, 1}.
        runTask(db().deleteAllData());
        m_listId = core().insert(newList(QStringLiteral("Groceries")));
    }
    // Puts back the 30-second request timeout that SyncFailures lowers to 500 ms, so later tests
    // do not inherit it.
    void TearDown() override
    {
        setRequestTimeout(std::chrono::seconds(30));
        SettingsManager::reset();
        CredentialStore::reset();
        StoreFixture::TearDown();
    }

    // Runs syncNow to the end on the event loop; any AuthApiException it throws reaches the
    // caller.
    SyncOutcome sync() { return runTask(SyncService::syncNow(db())); }
    // Returns the exception a failing run throws. When the run succeeds, it records a test failure
    // and returns code -1, which no case expects, so the caller's comparisons also fail.
    AuthApiException syncFailure()
    {
        try {
            sync();
        } catch (const AuthApiException& e) {
            return e;
        }
        ADD_FAILURE() << "the sync did not fail";
        return AuthApiException(-1, {});
    }
    // Each recorded request as "METHOD target", in the order the server received them.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> result;
        for (const auto& request : m_server.requests())
            result.push_back(request.method + " " + request.target);
        return result;
    }
    bool signedIn() { return runTask(SettingsManager::isLoggedIn()); }

    TestHost m_host;
    LoopbackServer m_server;
    std::string m_token;
    QString m_listId;
};

TEST_F(SyncServiceTest, PushesEveryUnsentRowAsTheWireFormatSaysThenPullsFromTheStart)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("Käse \"bio\""));
    task.id = QStringLiteral("t1");
    // This is 999 ms past 10:00:00. The expected body below sends 1714557600, so instants go out
    // as whole seconds with the fraction dropped.
    task.deadlineUtc = QDateTime::fromMSecsSinceEpoch(1714557600999, Qt::UTC);
    task.alertOffsets = QStringLiteral("[600]");
    core().insert(task);
    RepeatSeriessCompanion series;
    series.id = QStringLiteral("s1");
    series.repeatRule = QStringLiteral("{}");
    series.timeZone = QStringLiteral("UTC");
    series.deadlineTODMinutesLocal = 540;
    core().insert(series);

    const SyncOutcome outcome = sync();

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "POST /v1/sync/push");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + m_token);
    // Compared as raw text, so the key order, null for unset fields, the escaped quote and the
    // unescaped "ä" all have to match exactly.
    const std::string expected =
        R"({"taskLists":[{"id":")" + m_listId.toStdString()
        + R"(","title":"Groceries","type":"todo","modifiedAtUtc":1714557600,"deleted":false}],)"
          R"("tasks":[{"id":"t1","seriesId":null,"title":"Käse \"bio\"","importance":0,"titleBold":true,"listId":")"
        + m_listId.toStdString()
        + R"(","type":"task","timeToComplete":0,"note":"","deadlineUtc":1714557600,"isAllDay":false,)"
          R"("dateTimeCompleted":null,"sortOrder":1000000000,"alertOffsets":"[600]","modifiedAtUtc":1714557600,"deleted":false}],)"
          R"("repeatSeries":[{"id":"s1","repeatRule":"{}","timeZone":"UTC","deadlineTodMinutesLocal":540,)"
          R"("repeatExceptionsJson":"[]","templateJson":"","modifiedAtUtc":1714557600,"deleted":false}]})";
    EXPECT_EQ(requests[0].body, expected);
    // The cursor starts at 0, so the first pull asks for everything.
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "GET /v1/sync/pull?since=0");
    // A GET carries no body, so it sends no Content-Type.
    EXPECT_FALSE(requests[1].header("Content-Type"));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + m_token);

    EXPECT_EQ(outcome.pushed, 3);
    // The pull from the start returns the three rows just pushed: one list, one task and one
    // series.
    EXPECT_EQ(outcome.pulledLists + outcome.pulledTasks + outcome.pulledSeries, 3);
    EXPECT_FALSE(outcome.limitReached);
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 0}));
    EXPECT_GT(runTask(SettingsManager::getSyncCursor()), 0);
    EXPECT_EQ(runTask(db().getTaskById(QStringLiteral("t1")))->title, QStringLiteral("Käse \"bio\""));

    // Nothing new: no push, and the pull asks only for later changes.
    m_server.clearRequests();
    // With nothing unsent, the push request is skipped entirely, so only the pull is recorded.
    const SyncOutcome quiet = sync();
    EXPECT_EQ(quiet.pushed, 0);
    EXPECT_FALSE(quiet.changedLocalData());
    ASSERT_EQ(targets().size(), 1u);
    // The pull now asks from the cursor saved by the first run, which is above 0.
    EXPECT_NE(targets()[0], "GET /v1/sync/pull?since=0");
}

TEST_F(SyncServiceTest, OnlyRowsTheServerListsAsAppliedAreMarkedSent)
{
    core().insert(newList(QStringLiteral("Second")));
    TasksCompanion a = newTask(m_listId, QStringLiteral("a"));
    a.id = QStringLiteral("ta");
    core().insert(a);
    TasksCompanion b = newTask(m_listId, QStringLiteral("b"));
    b.id = QStringLiteral("tb");
    core().insert(b);
    // A cursor above 0 makes this an incremental pull. A pull from the start would treat the
    // server's empty reply as the whole account.
    runTask(SettingsManager::setSyncCursor(1));
    m_server.failPath("/v1/sync/push", LoopbackServer::Fault::status(
                                           200, R"({"appliedIds":{"tasks":["ta"]},"limitReached":1,"rowLimit":7.9})"));
    m_server.failPath("/v1/sync/pull", LoopbackServer::Fault::status(200, R"({"cursor":5})"));

    const SyncOutcome outcome = sync();

    // pushed counts only the ids the reply lists as applied, here "ta". Contrast 405, where a
    // reply without appliedIds counts every row sent.
    EXPECT_EQ(outcome.pushed, 1);
    EXPECT_FALSE(outcome.limitReached) << "only JSON true counts";
    // 7.9 is cut down to 7, not rounded up.
    EXPECT_EQ(outcome.rowLimit, 7);
    // Four rows were sent (two lists, "ta" and "tb"), and only "ta" is marked sent, which leaves
    // three.
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 3}));
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 5);
}

// A pull reply from the start with one task row whose `key` holds `value`, after a valid list.
std::string taskPull(const char* key, double value)
{
    // A task row with every key a pull requires, and no deadline or completion. Only the
    // overwritten key can make the reply fail.
    json task = json::parse(R"({"id":"t","title":"T","importance":0,"titleBold":false,"listId":"l","type":"task",
        "timeToComplete":0,"note":"","isAllDay":false,"sortOrder":5,"modifiedAtUtc":1714557600,"deleted":false})");
    // The value is a double, so a case such as 253402300800.5 keeps its fraction on the wire.
    task[key] = value;
    return json{
        {"cursor", 9},
        {"taskLists", json::parse(R"([{"id":"l","title":"L","type":"todo","modifiedAtUtc":1,"deleted":false}])")},
        {"tasks", json::array({task})},
        {"repeatSeries", json::array()}}
        .dump();
}

struct FailureCase {
    const char* name;
    std::string path; // "" for the next request
    // The fault the server applies, either to the next request or to the given path.
    LoopbackServer::Fault fault;
    int code;
    // When this ends in '(', only the start of the error text is compared, because parser detail
    // follows it.
    const char* message;
    // Whether the reply must sign the device out and raise the server sign-out counter by one.
    bool signsOut;
    // Whether the push succeeded, so a pull was also made. This gives two recorded requests
    // instead of one.
    bool pulls;
};

class SyncFailures : public SyncServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SyncFailures, EndTheRunAsTheServerAnswered)
{
    const FailureCase& c = GetParam();
    // Short, so the Hang case ends after half a second as unreachable with code 0.
    setRequestTimeout(std::chrono::milliseconds(500));
    // An empty path puts the fault on the first request, which is the push of the seeded list.
    if (c.path.empty())
        m_server.failNext(c.fault);
    else
        m_server.failPath(c.path, c.fault);
    // The counter is static and keeps counting across tests, so only the change during this run is
    // checked.
    const int signedOutBefore = SyncService::signedOutByServer().value();

    const AuthApiException e = syncFailure();

    EXPECT_EQ(e.code(), c.code);
    const QString message = QString::fromUtf8(c.message);
    if (message.endsWith(QLatin1Char('(')))
        EXPECT_TRUE(e.error().startsWith(message)) << e.error().toStdString();
    else
        EXPECT_EQ(e.error(), message);
    EXPECT_EQ(signedIn(), !c.signsOut);
    EXPECT_EQ(SyncService::signedOutByServer().value(), signedOutBefore + (c.signsOut ? 1 : 0));
    EXPECT_EQ(targets().size(), c.pulls ? 2u : 1u);
    // When the push fails, the seeded list must still count as unsent.
    if (!c.pulls) {
        EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 1})) << "nothing was marked sent";
    }
    if (!c.signsOut) {
        // A failure that keeps the device signed in leaves the cursor at its starting 0.
        EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 0);
    }
    const std::optional<TaskList> list = runTask(db().getTaskListById(m_listId));
    // Whatever the failure, the seeded list is still there and not deleted.
    EXPECT_TRUE(list && !list->deleted) << "a failed run removes nothing";
}

using Fault = LoopbackServer::Fault;
// Replies 502, 503 and 504, a hang, a reply cut short, a stopped server and an http address all
// end with this message.
const char* const kUnreachable = "Could not reach the server.";

// Replies 401 sign out, whether they come on the push or the pull. A string "error" field is shown
// as it stands, and anything else falls back to "Sync failed (code)". Gateway-type 5xx replies
// read as unreachable even with a body. A 302 is not followed. Malformed 200 bodies give code 0. A
// cursor of 1e300 counts as no cursor. 253402300800 is one second past 9999-12-31T23:59:59, and
// -62135596801 is one second before 0001-01-01, so each is just out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncFailures,
    ::testing::Values(
        FailureCase{"SignedOutOnPush", "", Fault::status(401, R"({"error":"Session revoked"})"), 401, "Session revoked",
                    true, false},
        FailureCase{"SignedOutOnPull", "/v1/sync/pull", Fault::status(401), 401, "Sync failed (401)", true, true},
        FailureCase{"ConflictMessage", "", Fault::status(409, R"({"error":"Conflict ü"})"), 409, "Conflict ü", false,
                    false},
        FailureCase{"ServerErrorWithJson", "", Fault::status(500, R"({"error":"boom"})"), 500, "boom", false, false},
        FailureCase{"ServerErrorPlain", "", Fault::status(500, "<html>oops</html>", "text/html"), 500,
                    "Sync failed (500)", false, false},
        FailureCase{"ErrorNotAString", "", Fault::status(500, R"({"error":5})"), 500, "Sync failed (500)", false,
                    false},
        FailureCase{"BadGateway", "", Fault::status(502, R"({"error":"x"})"), 502, kUnreachable, false, false},
        FailureCase{"Unavailable", "", Fault::status(503), 503, kUnreachable, false, false},
        FailureCase{"GatewayTimeout", "", Fault::status(504), 504, kUnreachable, false, false},
        FailureCase{"Hang", "", Fault::hang(), 0, kUnreachable, false, false},
        FailureCase{"RedirectNotFollowed", "", Fault::redirect(), 302, "Sync failed (302)", false, false},
        FailureCase{"ClosedMidReply", "", Fault::closeMidReply(), 0, kUnreachable, false, false},
        FailureCase{"PushNotJson", "", Fault::status(200, "{oops"), 0,
                    "Unexpected server response (not JSON, because it is not valid JSON (", false, false},
        FailureCase{"RowLimitNotANumber", "", Fault::status(200, R"({"rowLimit":"9"})"), 0,
                    "Unexpected server response (\"rowLimit\" is not a number)", false, false},
        FailureCase{"AppliedIdsNotStrings", "", Fault::status(200, R"({"appliedIds":{"tasks":[1]}})"), 0,
                    "Unexpected server response (\"appliedIds.tasks\" is not an array of ids)", false, false},
        FailureCase{"BadRow", "/v1/sync/pull",
                    Fault::status(
                        200, R"({"cursor":9,"tasks":[],"repeatSeries":[],)"
                             R"("taskLists":[{"id":"x","title":3,"type":"todo","modifiedAtUtc":1,"deleted":false}]})"),
                    0,
                    "Unexpected server response (Cannot read a row of task_lists: \"title\" must be a string, not "
                    "number 3)",
                    false, true},
        FailureCase{"MissingKey", "/v1/sync/pull",
                    Fault::status(200, R"({"cursor":9,"taskLists":[],"tasks":[],"repeatSeries":[{"id":"x"}]})"), 0,
                    "Unexpected server response (\"modifiedAtUtc\" is missing)", false, true},
        FailureCase{"RowNotAnObject", "/v1/sync/pull",
                    Fault::status(200, R"({"cursor":9,"taskLists":[],"tasks":[7],"repeatSeries":[]})"), 0,
                    "Unexpected server response (a task row is not an object)", false, true},
        FailureCase{"HugeNumber", "/v1/sync/pull",
                    Fault::status(200, R"({"cursor":1e300,"taskLists":[],"tasks":[],"repeatSeries":[]})"), 0,
                    "Unexpected server response (no cursor)", false, true},
        FailureCase{"PullNotJson", "/v1/sync/pull", Fault::status(200, "<html>" + std::string(100000, 'x')), 0,
                    "Unexpected server response (not JSON, because it is not valid JSON (", false, true},
        FailureCase{"PullCutShort", "/v1/sync/pull",
                    Fault::status(200, R"({"cursor":9,"taskLists":[{"id":"x","title":"T","type":"todo",)"), 0,
                    "Unexpected server response (not JSON, because it is not valid JSON (", false, true},
        // Instants beyond four-digit years: no calendar, export or backup could carry them.
        FailureCase{"CompletedPastYear9999", "/v1/sync/pull",
                    Fault::status(200, taskPull("dateTimeCompleted", 253402300800)), 0,
                    "Unexpected server response (\"dateTimeCompleted\" is not an instant within the years 1 to 9999)",
                    false, true},
        FailureCase{"DeadlineBeforeYear1", "/v1/sync/pull", Fault::status(200, taskPull("deadlineUtc", -62135596801)),
                    0, "Unexpected server response (\"deadlineUtc\" is not an instant within the years 1 to 9999)",
                    false, true},
        FailureCase{"ModifiedPastYear9999", "/v1/sync/pull",
                    Fault::status(200, taskPull("modifiedAtUtc", 253402300800.5)), 0,
                    "Unexpected server response (\"modifiedAtUtc\" is not an instant within the years 1 to 9999)",
                    false, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SyncServiceTest, APullWithoutACursorKeepsTheMergeButNotTheCursor)
{
    runTask(SettingsManager::setSyncCursor(4));
    // The reply merges a new list but has no "cursor". The merged list stays, while the saved
    // cursor stays at 4, so the next pull asks again from there.
    m_server.failPath("/v1/sync/pull",
                      Fault::status(200, R"({"taskLists":[{"id":"new","title":"From afar","type":"todo",)"
                                         R"("modifiedAtUtc":1714557600.7,"deleted":false}]})"));
    EXPECT_EQ(syncFailure().error(), QStringLiteral("Unexpected server response (no cursor)"));
    EXPECT_EQ(runTask(db().getTaskListById(QStringLiteral("new")))->title, QStringLiteral("From afar"));
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 4);
}

TEST_F(SyncServiceTest, ServerRowsAreReadAsTheWireSays)
{
    runTask(SettingsManager::setSyncCursor(4));
    // The reply is sent with odd values: a fractional importance and deadline, a client-only
    // "dirty" flag, a null templateJson and a leading byte-order mark in the title.
    m_server.failPath("/v1/sync/pull", Fault::status(200, R"({"cursor":6,
        "tasks":[{"id":"t","title":"\uFEFFT","importance":2.7,"titleBold":false,"listId":"l","type":"task","timeToComplete":60,
                  "note":"","deadlineUtc":1714557600.9,"isAllDay":false,"sortOrder":5,"modifiedAtUtc":1714557600,
                  "deleted":false,"dirty":true}],
        "repeatSeries":[{"id":"s","repeatRule":"{}","timeZone":"UTC","deadlineTodMinutesLocal":540,"repeatExceptionsJson":"[3]",
                         "templateJson":null,"modifiedAtUtc":1714557600,"deleted":false}]})"));
    const SyncOutcome outcome = sync();
    EXPECT_EQ(outcome.pulledTasks, 1);
    EXPECT_EQ(outcome.pulledSeries, 1);
    EXPECT_EQ(outcome.pulledLists, 0);
    const Task task = *core().selectFirst<Task>("id = ?", {QStringLiteral("t")});
    EXPECT_EQ(task.title, QStringLiteral("\uFEFFT"));
    // 2.7 is cut down to 2.
    EXPECT_EQ(task.importance, 2);
    // The deadline's .9 s is dropped, giving exactly 10:00:00.
    EXPECT_EQ(task.deadlineUtc, utc("2024-05-01T10:00:00"));
    EXPECT_FALSE(task.seriesId);
    EXPECT_FALSE(task.alertOffsets);
    // The "dirty" key in the reply is ignored, and pulled rows are stored as already sent.
    EXPECT_FALSE(task.dirty) << "a received row is stored as sent";
    const RepeatSeries series = *core().selectFirst<RepeatSeries>("id = ?", {QStringLiteral("s")});
    // A null templateJson is stored as an empty string.
    EXPECT_EQ(series.templateJson, QString());
    EXPECT_EQ(series.deadlineTODMinutesLocal, 540);
    EXPECT_EQ(series.repeatExceptionsJson, QStringLiteral("[3]"));
}

TEST_F(SyncServiceTest, RepliesAreReadInTheirCharset)
{
    m_server.failPath("/v1/sync/push", Fault::status(200, "{}"));
    std::string latin1 = R"({"cursor":3,"taskLists":[{"id":"l","title":"Caf)";
    // 0xE9 is "é" in ISO-8859-1. Read as UTF-8, it would be an invalid byte.
    latin1 += char(0xE9);
    latin1 += R"(","type":"todo","modifiedAtUtc":1,"deleted":false}],"tasks":[],"repeatSeries":[]})";
    // The charset parameter in Content-Type decides how the body is decoded.
    m_server.failPath("/v1/sync/pull", Fault::status(200, latin1, "application/json; charset=ISO-8859-1"));
    sync();
    EXPECT_EQ(runTask(db().getTaskListById(QStringLiteral("l")))->title, QStringLiteral("Café"));
}

TEST_F(SyncServiceTest, RefusesWithoutATokenOrASafeAddressBeforeAnyRequest)
{
    // A plain http address is refused before any request is made, with the unreachable message.
    runTask(SettingsManager::setProdServerUrl(QStringLiteral("http://example.com")));
    EXPECT_EQ(syncFailure().error(), QString::fromUtf8(kUnreachable));
    runTask(SettingsManager::setProdServerUrl(QStringLiteral("::not a url")));
    // An address that does not parse also fails before sending, with code 0.
    EXPECT_EQ(syncFailure().code(), 0);
    runTask(SettingsManager::clearAccount());
    const AuthApiException e = syncFailure();
    EXPECT_EQ(e.code(), 401);
    EXPECT_EQ(e.error(), QStringLiteral("Not signed in"));
    // None of the three refusals reached the server.
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(SyncServiceTest, AStoppedServerIsUnreachable)
{
    m_server.stop();
    EXPECT_EQ(syncFailure().error(), QString::fromUtf8(kUnreachable));
}

TEST_F(SyncServiceTest, ABackgroundRunHandsItsOutcomeOrErrorToTheCallbacks)
{
    std::optional<SyncOutcome> result;
    std::exception_ptr error;
    // The success callback gets the outcome: one pushed row, the seeded list.
    runTask(SyncService::syncInBackground(
        db(), [&](const SyncOutcome& o) { result = o; }, [&](std::exception_ptr e) { error = e; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pushed, 1);

    m_server.failNext(Fault::status(500));
    result.reset();
    // A new unsent row makes the first request a push, which then meets the 500 fault. With
    // nothing unsent, the push would be skipped.
    core().insert(newList(QStringLiteral("More")));
    runTask(SyncService::syncInBackground(
        db(), [&](const SyncOutcome& o) { result = o; }, [&](std::exception_ptr e) { error = e; }));
    EXPECT_FALSE(result);
    ASSERT_TRUE(error);

    // Once signed out, a background run makes no request and calls neither callback.
    runTask(SettingsManager::clearAccount());
    m_server.clearRequests();
    error = nullptr;
    runTask(SyncService::syncInBackground(
        db(), [&](const SyncOutcome& o) { result = o; }, [&](std::exception_ptr e) { error = e; }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(error);
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(SyncServiceTest, AnEditMadeWhileThePushIsUnderwayIsKeptAndSentNext)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("Pay rent"));
    task.id = QStringLiteral("t1");
    core().insert(task);
    // The server takes the push but holds back its reply until release(), which keeps the run in
    // flight.
    m_server.holdPath("/v1/sync/push");
    QCoro::Task<SyncOutcome> run = SyncService::syncNow(db());
    // Waits until the push has reached the server, so the edit below comes after the version that
    // was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.requests().empty(); }));

    // Within the second the sent version carries.
    Task edited = *runTask(db().getTaskById(QStringLiteral("t1")));
    edited.title = QStringLiteral("Pay rent today");
    // The clock still reads 10:00:00, the same second as the row in flight.
    runTask(db().updateTask(edited));
    m_server.release();
    const SyncOutcome outcome = runTask(std::move(run));

    // The pull returns the row as it was sent. It must not count as overwriting the local edit.
    EXPECT_TRUE(outcome.overwritten.isEmpty()) << outcome.overwritten.join(u',').toStdString();
    const Task local = *runTask(db().getTaskById(QStringLiteral("t1")));
    EXPECT_EQ(local.title, QStringLiteral("Pay rent today"));
    EXPECT_TRUE(local.dirty);
    // Stamped one second past the sent 10:00:00, although the clock has not moved. Otherwise the
    // server's copy in the same second could win a tie.
    EXPECT_EQ(local.modifiedAtUtc, utc("2024-05-01T10:00:01")) << "past the second that was sent";

    sync();
    const json stored = m_server.rowsOf("a@example.com")["tasks"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["title"], "Pay rent today");
    EXPECT_FALSE(runTask(db().getTaskById(QStringLiteral("t1")))->dirty);
}

TEST_F(SyncServiceTest, AFullPullKeepsWhatThisRunPushedWhenTheServerDidNotKeepIt)
{
    // A server that lost what it was sent: it lists no row, and its push answer names none.
    for (int i = 0; i < 3; ++i)
        core().insert(newTask(m_listId, QStringLiteral("item %1").arg(i)));
    // A push reply with no appliedIds marks nothing sent. The pull from the start returns no rows
    // at all.
    m_server.failPath("/v1/sync/push", Fault::status(200, R"({"limitReached":false})"));
    m_server.failPath("/v1/sync/pull",
                      Fault::status(200, R"({"cursor":3,"taskLists":[],"tasks":[],"repeatSeries":[]})"));

    const SyncOutcome outcome = sync();

    // pushed counts all four rows sent, the list and three items, since the reply names none.
    EXPECT_EQ(outcome.pushed, 4);
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 4})) << "every row is sent again";
    // A pull from the start that returns nothing still removes none of the rows this run pushed.
    EXPECT_EQ(runTask(db().liveRowCount()), 4);
}

// A server that keeps part of a push and answers without naming what it kept.
TEST_F(SyncServiceTest, RowsAPushLostAtALaterCursorAreSentAgainAndSurviveAPullFromTheStart)
{
    // The first run pushes the seeded list and moves the cursor past 0.
    sync();
    ASSERT_GT(runTask(SettingsManager::getSyncCursor()), 0);
    for (int i = 0; i < 3; ++i)
        core().insert(newTask(m_listId, QStringLiteral("item %1").arg(i)));
    // The server keeps only the first row of each push and names none in its reply.
    m_server.keepOnlyFirstPushedRows(1);

    EXPECT_EQ(sync().pushed, 3);
    // One of the three items was kept, and the other two stay unsent.
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 2})) << "the two the server did not keep";

    // Signed in again: the pull from the start removes nothing of them, and they reach the server.
    m_server.keepOnlyFirstPushedRows(std::nullopt);
    // A cursor of 0 is what a new sign-in leaves, so the next pull is from the start.
    runTask(SettingsManager::setSyncCursor(0));
    sync();
    EXPECT_EQ(runTask(db().liveRowCount()), 4);
    // The two lost items reach the server, and the server then holds all three.
    EXPECT_EQ(m_server.rowsOf("a@example.com")["tasks"].size(), 3u);
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 0}));
}

TEST_F(SyncServiceTest, RowsAPushLostBeforeAFailedPullSurviveARestartAndThePullFromTheStart)
{
    int round = 0;
    // The pull fails once with a 503 reply and once with a reply cut short. Both come after a push
    // the server kept only in part.
    for (const Fault& failure : {Fault::status(503), Fault::closeMidReply()}) {
        SCOPED_TRACE(int(failure.kind));
        // A new account each time, signed in on a store of its own.
        const std::string email = "round" + std::to_string(++round) + "@example.com";
        runTask(SettingsManager::saveSession(QStringLiteral("dev"), QStringLiteral("Mac"),
                                             QString::fromStdString(email),
                                             QString::fromStdString(m_server.createAccount(email, "pw"))));
        // A new sign-in starts from cursor 0, so the run after the restart pulls from the start.
        runTask(SettingsManager::setSyncCursor(0));
        runTask(db().deleteAllData());
        m_listId = core().insert(newList(QStringLiteral("Groceries")));
        for (int i = 0; i < 3; ++i)
            core().insert(newTask(m_listId, QStringLiteral("item %1").arg(i)));
        // Of the four rows pushed, the server keeps the first one and names none.
        m_server.keepOnlyFirstPushedRows(1);
        m_server.failPath("/v1/sync/pull", failure);
        // A status reply keeps its 503 code, and a reply cut short gives code 0.
        EXPECT_EQ(syncFailure().code(), failure.kind == Fault::Kind::Status ? 503 : 0);
        m_server.clearFaults();
        m_server.keepOnlyFirstPushedRows(std::nullopt);
        restart();

        sync();

        // The pull from the start removes none of the three items the server never kept.
        EXPECT_EQ(runTask(db().liveRowCount()), 4) << "one list and its three items";
        EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{0, 3})) << "sent again by the next run";
        // This second run brings the three items to the server.
        sync();
        EXPECT_EQ(m_server.rowsOf(email)["tasks"].size(), 3u);
    }
}

TEST_F(SyncServiceTest, ADeletionTheServerDidNotKeepIsSentAgain)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("Old"));
    task.id = QStringLiteral("t1");
    core().insert(task);
    sync();
    runTask(db().deleteTask(QStringLiteral("t1")));
    // The server keeps none of the pushed rows, so the deletion is lost.
    m_server.keepOnlyFirstPushedRows(0);

    sync();

    // The deletion is still waiting to be sent.
    EXPECT_EQ(runTask(db().countUnsentChanges()), (UnsentChanges{1, 0}));
    m_server.keepOnlyFirstPushedRows(std::nullopt);
    sync();
    // With the server keeping rows again, the deletion arrives, and the server's row is marked
    // deleted.
    EXPECT_EQ(m_server.rowsOf("a@example.com")["tasks"][0]["deleted"], true) << "no other device keeps it live";
}

// A server may leave out an empty array: the pull counts it as empty, and removes nothing of its table.
TEST_F(SyncServiceTest, APullFromTheStartWithoutAnArrayCountsItEmptyAndRemovesNothingOfItsTable)
{
    sync();
    TasksCompanion task = newTask(m_listId, QStringLiteral("Kept"));
    task.id = QStringLiteral("t1");
    // Stored as already sent, so a pull from the start could remove them if their table's array
    // listed them as absent.
    task.dirty = false;
    core().insert(task);
    RepeatSeriessCompanion series;
    series.id = QStringLiteral("s1");
    series.repeatRule = QStringLiteral("{}");
    series.timeZone = QStringLiteral("UTC");
    series.deadlineTODMinutesLocal = 0;
    series.dirty = false;
    core().insert(series);
    runTask(SettingsManager::setSyncCursor(0));
    // The reply leaves out "tasks" and sends "repeatSeries" as null. Its "taskLists" array lists
    // only "other".
    m_server.failPath("/v1/sync/pull",
                      Fault::status(200, R"({"cursor":9,"repeatSeries":null,"taskLists":[{"id":"other","title":"O",)"
                                         R"("type":"todo","modifiedAtUtc":1714557600,"deleted":false}]})"));

    const SyncOutcome outcome = sync();

    EXPECT_EQ(outcome.pulledLists, 1);
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 9);
    EXPECT_TRUE(runTask(db().getTaskById(QStringLiteral("t1"))));
    EXPECT_TRUE(core().selectFirst<RepeatSeries>("id = 's1'"));
    // The lists' array was present without the seeded, already-sent list, so the pull from the
    // start removes it.
    EXPECT_FALSE(runTask(db().getTaskListById(m_listId))) << "the lists' array was there, without it";
}

// A row moved past the sent second by an edit in flight: later edits in that second must stay ahead of the
// version sent, or the server's copy of it wins.
TEST_F(SyncServiceTest, AnEditAfterAnEditInFlightStaysAheadOfTheVersionSent)
{
    TasksCompanion task = newTask(m_listId, QStringLiteral("v1"));
    task.id = QStringLiteral("t1");
    core().insert(task);
    const auto edit = [&](const char* title) {
        Task row = *runTask(db().getTaskById(QStringLiteral("t1")));
        row.title = QString::fromLatin1(title);
        runTask(db().updateTask(row));
    };
    // The server holds the push reply so that "v2" is written while "v1" is in flight, as in the
    // earlier in-flight test.
    m_server.holdPath("/v1/sync/push");
    QCoro::Task<SyncOutcome> run = SyncService::syncNow(db());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.requests().empty(); }));
    edit("v2");
    m_server.release();
    runTask(std::move(run));
    // This sends "v2" stamped 10:00:01.
    sync(); // sends v2, a second ahead

    // The clock still reads 10:00:00. The stamp for "v3" must not fall behind the 10:00:01 already
    // sent.
    edit("v3"); // the clock still says the first second
    sync();
    sync();
    // A pull from the start would bring back any server copy that is newer than "v3".
    runTask(SettingsManager::setSyncCursor(0));
    sync();

    EXPECT_EQ(m_server.rowsOf("a@example.com")["tasks"][0]["title"], "v3");
    const Task local = *runTask(db().getTaskById(QStringLiteral("t1")));
    EXPECT_EQ(local.title, QStringLiteral("v3"));
    // "v3" stays at 10:00:01, tied with "v2" in time, rather than being pushed further ahead.
    EXPECT_EQ(local.modifiedAtUtc, utc("2024-05-01T10:00:01")) << "no further ahead than the edit in flight needed";
}

// Every reply is read on a thread of its own while the window's thread goes on; a large pull, or one from the
// start, is merged on a connection of its own, a small one on the window's. All by the same rules.
struct PullPath {
    const char* name;
    // When true, the cursor is set to 0 before the checked run, so its pull is from the start.
    bool fromTheStart;
    // The row count given to setLargePullRows. A value of 0 sends every pull to the large path.
    std::size_t largePullRows;
};

class SyncPullPaths : public SyncServiceTest, public ::testing::WithParamInterface<PullPath> {
protected:
    void TearDown() override
    {
        // The step hook and the row threshold are static and would carry into later tests.
        WorkProgress::setStepHook({});
        SyncService::setLargePullRows(SyncService::kLargePullRows);
        SyncServiceTest::TearDown();
    }
};

TEST_P(SyncPullPaths, MergeByTheSameRules)
{
    const PullPath& path = GetParam();
    SyncService::setLargePullRows(path.largePullRows);
    std::atomic<bool> windowWentOn{false};
    std::atomic<int> offThreadSteps{0};
    QThread* window = QThread::currentThread();
    // Called on each work step. Steps on the test's own thread are ignored. Steps elsewhere are
    // counted and wait up to 500 × 2 ms for the timer to fire, which shows the test thread keeps
    // running its event loop meanwhile.
    WorkProgress::setStepHook([&](const WorkProgress&) {
        if (QThread::currentThread() == window)
            return;
        ++offThreadSteps;
        // Held here until the window's thread has run a timer: it is not waiting for this work.
        for (int i = 0; i < 500 && !windowWentOn; ++i)
            QThread::msleep(2);
    });
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { windowWentOn = true; });
    ticking.start(1);

    // The first run puts the seeded list on the server, so it is part of the rows copied into the
    // reply below.
    sync();
    // A local unsent edit later than the server's row, one tied with it, and a row the server does not have.
    TasksCompanion mine = newTask(m_listId, QStringLiteral("mine, later"));
    mine.id = QStringLiteral("later");
    // Nine seconds past the server's copy at 10:00:00, so the local edit wins.
    mine.modifiedAtUtc = utc("2024-05-01T10:00:09");
    core().insert(mine);
    TasksCompanion tie = newTask(m_listId, QStringLiteral("mine, tied"));
    tie.id = QStringLiteral("tie");
    // Stamped at the clock's 10:00:00, the same second as the server's copy. The server's copy
    // wins, and the local title is reported as overwritten.
    core().insert(tie);
    TasksCompanion gone = newTask(m_listId, QStringLiteral("gone"));
    gone.id = QStringLiteral("gone");
    // Already sent and missing from the reply, so only a pull from the start removes it.
    gone.dirty = false;
    core().insert(gone);
    json reply = m_server.rowsOf("a@example.com");
    for (const char* id : {"later", "tie"}) {
        reply["tasks"].push_back(json::parse(R"({"id":"","title":"theirs","importance":0,"titleBold":false,"listId":")"
                                             + m_listId.toStdString()
                                             + R"(","type":"task","timeToComplete":0,"note":"","isAllDay":false,)"
                                               R"("sortOrder":5,"modifiedAtUtc":1714557600,"deleted":false})"));
        // The id is set after parsing because the template row carries an empty id.
        reply["tasks"].back()["id"] = id;
    }
    reply["cursor"] = 50;
    if (path.fromTheStart)
        runTask(SettingsManager::setSyncCursor(0));
    // An empty appliedIds marks nothing sent, so "later" and "tie" are still unsent when the pull
    // merges.
    m_server.failPath("/v1/sync/push", Fault::status(200, R"({"appliedIds":{}})"));
    m_server.failPath("/v1/sync/pull", Fault::status(200, reply.dump()));
    QStringList updates;
    QObject::connect(&db(), &AppDatabase::tableUpdates, [&](const QStringList& tables) { updates += tables; });
    // Cleared after the setup syncs, so only the checked run's steps are counted.
    offThreadSteps = 0;
    windowWentOn = false;

    const SyncOutcome outcome = sync();

    EXPECT_EQ(outcome.overwritten, QStringList{QStringLiteral("mine, tied")});
    EXPECT_EQ(runTask(db().getTaskById(QStringLiteral("later")))->title, QStringLiteral("mine, later"));
    EXPECT_EQ(runTask(db().getTaskById(QStringLiteral("tie")))->title, QStringLiteral("theirs"));
    // Only the pull from the start removes "gone".
    EXPECT_EQ(bool(runTask(db().getTaskById(QStringLiteral("gone")))), !path.fromTheStart);
    EXPECT_TRUE(runTask(db().getTaskListById(m_listId)));
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 50);
    // Signals on the test thread's connection, even when the merge ran on another connection.
    EXPECT_TRUE(updates.contains(QStringLiteral("tasks"))) << "readers of the window's connection read again";
    EXPECT_GT(offThreadSteps, 0) << "the reply is read off the window's thread";
    EXPECT_TRUE(windowWentOn);
}

INSTANTIATE_TEST_SUITE_P(Paths, SyncPullPaths,
                         ::testing::Values(PullPath{"SmallHere", false, SyncService::kLargePullRows},
                                           PullPath{"LargeElsewhere", false, 0},
                                           PullPath{"FromTheStartElsewhere", true, SyncService::kLargePullRows}),
                         [](const ::testing::TestParamInfo<PullPath>& info) { return std::string(info.param.name); });

TEST_F(SyncServiceTest, ABackgroundRunThatWaitedForASignOutEndsWithoutAWord)
{
    bool released = false;
    // Holds its turn until released and then signs out, so the background run queued behind it
    // finds no account.
    auto signOut = [&]() -> QCoro::Task<void> {
        while (!released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await SettingsManager::clearAccount();
    };
    // Takes the service's turn first, so the background run started next has to wait.
    QCoro::Task<void> holding = SyncService::exclusively(signOut);
    bool called = false;
    QCoro::Task<void> waiting = SyncService::syncInBackground(
        db(), [&](const SyncOutcome&) { called = true; }, [&](std::exception_ptr) { called = true; });
    released = true;
    runTask(std::move(holding));
    runTask(std::move(waiting));

    // A run that waited through a sign-out ends silently.
    EXPECT_FALSE(called) << "neither the outcome nor a 'Not signed in' error";
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(SyncServiceTest, RunsStartedTogetherTakeTurns)
{
    auto first = SyncService::syncNow(db());
    // Both runs start before either is awaited, so the second has to wait for the first.
    auto second = SyncService::syncNow(db());
    const SyncOutcome a = runTask(std::move(first));
    const SyncOutcome b = runTask(std::move(second));
    EXPECT_EQ(a.pushed, 1);
    EXPECT_EQ(b.pushed, 0);
    const auto all = targets();
    // Three requests: the first run's push and its pull from 0, then the second run's pull alone,
    // since it has nothing to push.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], "GET /v1/sync/pull?since=0");
    EXPECT_NE(all[2], "GET /v1/sync/pull?since=0") << "the second run waited for the first one's cursor";
}

} // namespace
