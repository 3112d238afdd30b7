/*
 * Checks the account HTTP client against a local loopback server that records every request and
 * can be told to answer the next one with a canned fault. Tests run each client coroutine to
 * completion with runTask, then compare the recorded method, target, headers and exact JSON body,
 * or the AuthApiException it threw. Settings and stored credentials are reset before and after
 * each test, so a sign-up key set in one test never reaches another. The covered ground is the
 * sign-up and device flow, percent-encoding of device ids, mapping of replies to errors, lenient
 * parsing of sessions and device lists, address checks and trimming of the trailing slash.
 */
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include "services/account/auth_api.h"
#include "services/net/auth_api_exception.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using Fault = LoopbackServer::Fault;

namespace {

// The one message shown for every transport failure, including 503 replies and addresses rejected
// before sending.
const QString kUnreachable = QStringLiteral("Could not reach the server. Check the server URL and your connection.");

class AuthApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
    }
    void TearDown() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
    }

    // Runs a task that should throw and returns the exception for inspection; if the task finishes
    // normally, a test failure is recorded and a placeholder with code -1 and no message comes
    // back, so later code checks fail as well.
    template <class T>
    AuthApiException failure(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const AuthApiException& e) {
            return e;
        }
        ADD_FAILURE() << "no AuthApiException";
        return AuthApiException(-1, {});
    }
    LoopbackServer::RecordedRequest last() const { return m_server.requests().back(); }
    // The added trailing slash makes each call go through AuthApi's trimming; targets are then
    // expected as "/v1/...", with no doubled slash.
    QString server() const { return m_server.url() + QStringLiteral("/"); }

    TestHost m_host;
    LoopbackServer m_server;
};

TEST_F(AuthApiTest, SignsUpWithTheEmailedCodeAndSignsInElsewhere)
{
    // A stored sign-up key must come back as the X-Signup-Key header on sign-up requests.
    runTask(SettingsManager::set<SettingsKey::SignupKey>(QStringLiteral("k3y")));
    runTask(AuthApi::requestSignupCode(server(), QStringLiteral("me@example.com")));
    EXPECT_EQ(last().target, "/v1/signup/code");
    EXPECT_EQ(last().body, R"({"email":"me@example.com"})");
    EXPECT_EQ(last().header("X-Signup-Key"), "k3y");

    // signupCode returns the code the loopback server generated for this address when the code was
    // requested.
    const SignupResult created = runTask(AuthApi::signup(
        server(), QString::fromStdString(m_server.signupCode("me@example.com")), QStringLiteral("Mäc"),
        QStringLiteral("me@example.com"), QStringLiteral("install-1"), QStringLiteral("pw"), QStringLiteral("macos")));
    const auto request = last();
    // The comparison is of raw text, so field order and encoding both matter: "Mäc" must go out as
    // UTF-8 and not as an escape.
    EXPECT_EQ(request.body, R"({"email":"me@example.com","password":"pw","code":")"
                                + m_server.signupCode("me@example.com")
                                + R"(","deviceName":"Mäc","platform":"macos","installId":"install-1"})");
    // Only the headers the client controls are collected, so transport headers don't affect the
    // check; a sign-up sends the key but no Authorization.
    std::vector<std::string> ours;
    for (const auto& [name, value] : request.headers) {
        if (name == "Content-Type" || name == "Authorization" || name == "X-Signup-Key")
            ours.push_back(name);
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type", "X-Signup-Key"}));
    EXPECT_EQ(created.session.email, QStringLiteral("me@example.com"));
    EXPECT_EQ(created.session.liveRows, 0);
    EXPECT_FALSE(created.recoveryCode.isEmpty());

    const Session other =
        runTask(AuthApi::login(server(), QStringLiteral("Laptop"), QStringLiteral("me@example.com"),
                               QStringLiteral("install-2"), QStringLiteral("pw"), QStringLiteral("macos")));
    EXPECT_FALSE(last().header("X-Signup-Key")) << "the key goes only with sign-up requests";
    EXPECT_EQ(
        last().body,
        R"({"email":"me@example.com","password":"pw","deviceName":"Laptop","platform":"macos","installId":"install-2"})");
    EXPECT_NE(other.token, created.session.token);

    const std::vector<DeviceInfo> devices = runTask(AuthApi::listDevices(server(), other.token));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].name, QStringLiteral("Laptop"));
    EXPECT_TRUE(devices[1].current);
    EXPECT_FALSE(devices[0].current);

    // Revoking is a bodyless POST: no Content-Type is sent, and the caller's token goes as a
    // Bearer header.
    runTask(AuthApi::revokeDevice(server(), other.token, created.session.deviceId));
    EXPECT_EQ(last().method, "POST");
    EXPECT_TRUE(last().body.empty());
    EXPECT_FALSE(last().header("Content-Type"));
    EXPECT_EQ(last().header("Authorization"), "Bearer " + other.token.toStdString());
    // Once revoked, the first device's token is refused with 401.
    EXPECT_EQ(failure(AuthApi::listDevices(server(), created.session.token)).code(), 401);

    // A password reset consumes the recovery code and returns a different one.
    const QString newCode = runTask(AuthApi::resetPassword(server(), QStringLiteral("me@example.com"),
                                                           QStringLiteral("pw2"), created.recoveryCode));
    EXPECT_EQ(last().body, R"({"email":"me@example.com","recoveryCode":")" + created.recoveryCode.toStdString()
                               + R"(","newPassword":"pw2"})");
    EXPECT_NE(newCode, created.recoveryCode);

    runTask(AuthApi::logout(server(), other.token));
    EXPECT_EQ(last().target, "/v1/logout");
    EXPECT_TRUE(last().body.empty());
    EXPECT_FALSE(last().header("Content-Type"));
}

TEST_F(AuthApiTest, TheSignupKeyIsLeftOutWhenNoneIsConfigured)
{
    // The check only means something when no key is stored, so it is skipped if the settings
    // report one.
    if (runTask(SettingsManager::getSignupKey()))
        GTEST_SKIP() << "this build carries a sign-up key";
    runTask(AuthApi::requestSignupCode(server(), QStringLiteral("me@example.com")));
    EXPECT_FALSE(last().header("X-Signup-Key"));
}

TEST_F(AuthApiTest, DeviceIdsTravelAsOnePathSegment)
{
    const QString token = QString::fromStdString(m_server.createAccount("me@example.com", "pw"));
    // The id must be escaped into a single path segment: "/" becomes %2F and "?" becomes %3F, so
    // it can't add a path level or start a query.
    EXPECT_EQ(failure(AuthApi::forgetDevice(server(), token, QStringLiteral("a/b?c"))).error(),
              QStringLiteral("No such device"));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().target, "/v1/devices/a%2Fb%3Fc");
    // A space becomes %20 inside the revoke path; the server knows no such device and answers 404.
    EXPECT_EQ(failure(AuthApi::revokeDevice(server(), token, QStringLiteral("x y"))).code(), 404);
    EXPECT_EQ(last().target, "/v1/devices/x%20y/revoke");
}

// One canned reply: name becomes the test name, fault is what the server sends, and code and
// message are what the exception must carry.
struct ReplyCase {
    const char* name;
    Fault fault;
    int code;
    QString message;
};

class LoginReplies : public AuthApiTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LoginReplies, BecomeTheRightError)
{
    m_server.failNext(GetParam().fault);
    const AuthApiException e =
        failure(AuthApi::login(server(), QStringLiteral("Mac"), QStringLiteral("me@example.com"), QStringLiteral("i"),
                               QStringLiteral("pw"), QStringLiteral("macos")));
    EXPECT_EQ(e.code(), GetParam().code);
    EXPECT_EQ(e.error(), GetParam().message);
}

// A JSON "error" field becomes the message; an empty or HTML body gives "Server error (N)". A 503
// counts as unreachable even when it has a body, and a redirect is reported as 302, not followed.
// Malformed 200 replies and cut connections carry code 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginReplies,
    ::testing::Values(
        ReplyCase{"WrongPassword", Fault::status(401, R"({"error":"Wrong email or password"})"), 401,
                  QStringLiteral("Wrong email or password")},
        ReplyCase{"NoBody", Fault::status(401), 401, QStringLiteral("Server error (401)")},
        ReplyCase{"HtmlBody", Fault::status(400, "<p>bad</p>", "text/html"), 400, QStringLiteral("Server error (400)")},
        ReplyCase{"Unavailable", Fault::status(503, R"({"error":"down"})"), 503, kUnreachable},
        ReplyCase{"EmptySuccess", Fault::status(200), 0,
                  QStringLiteral("Unexpected server response (missing \"email\")")},
        ReplyCase{"NotAnObject", Fault::status(200, "[1]"), 0,
                  QStringLiteral("Unexpected server response (missing \"email\")")},
        ReplyCase{"LiveRowsText", Fault::status(200, R"({"email":"e","deviceId":"d","token":"t","liveRows":"5"})"), 0,
                  QStringLiteral("Unexpected server response (\"liveRows\" is not a number)")},
        ReplyCase{"Redirect", Fault::redirect(), 302, QStringLiteral("Server error (302)")},
        ReplyCase{"ClosedMidReply", Fault::closeMidReply(), 0, kUnreachable}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(AuthApiTest, ASessionTruncatesItsRowCountAndAcceptsNone)
{
    // 5.9 becomes 5 because the count is truncated, not rounded; a null count becomes no value at
    // all. The empty arguments don't matter, since the reply is canned.
    m_server.failNext(Fault::status(200, R"({"email":"e","deviceId":"d","token":"t","liveRows":5.9})"));
    EXPECT_EQ(runTask(AuthApi::login(server(), {}, {}, {}, {}, {})).liveRows, 5);
    m_server.failNext(Fault::status(200, R"({"email":"e","deviceId":"d","token":"t","liveRows":null})"));
    EXPECT_EQ(runTask(AuthApi::login(server(), {}, {}, {}, {}, {})).liveRows, std::nullopt);
}

TEST_F(AuthApiTest, DeviceListsReadWhatIsThereAndDefaultTheRest)
{
    // A null or missing "devices" gives an empty list. In the full entry, the string "true" does
    // not count as revoked, and a missing field takes a default such as "unknown".
    const struct {
        const char* body;
        std::vector<DeviceInfo> expected;
    } cases[] = {
        {R"({"devices":null})", {}},
        {R"({})", {}},
        {R"({"devices":[{"id":"1","name":"A","createdAt":"c","lastSeenAt":"2024-05-01T10:00:00.5Z","revoked":"true","current":true}]})",
         {DeviceInfo{"1", "A", "unknown", "2024-05-01T10:00:00.5Z", false, true}}},
    };
    for (const auto& c : cases) {
        m_server.failNext(Fault::status(200, c.body));
        EXPECT_EQ(runTask(AuthApi::listDevices(server(), QStringLiteral("t"))), c.expected) << c.body;
    }
    // Unlike the defaulted fields, "createdAt" is required, so leaving it out fails the whole
    // list.
    m_server.failNext(Fault::status(200, R"({"devices":[{"id":"1","name":"A","lastSeenAt":"x"}]})"));
    EXPECT_EQ(failure(AuthApi::listDevices(server(), QStringLiteral("t"))).error(),
              QStringLiteral("Unexpected server response (missing \"createdAt\")"));
    // An entry that is not an object is a malformed reply, which carries code 0.
    m_server.failNext(Fault::status(200, R"({"devices":[3]})"));
    EXPECT_EQ(failure(AuthApi::listDevices(server(), QStringLiteral("t"))).code(), 0);
}

TEST_F(AuthApiTest, AnUnsafeOrBrokenAddressFailsBeforeAnyRequest)
{
    // Plain http, other schemes, an empty address and a host containing a space are all rejected
    // before sending. This is proved by the server recording no requests.
    for (const QString& address : {QStringLiteral("http://example.com"), QStringLiteral("ftp://127.0.0.1"),
                                   QStringLiteral(""), QStringLiteral("https://exa mple.com")}) {
        const AuthApiException e = failure(AuthApi::logout(address, QStringLiteral("t")));
        EXPECT_EQ(e.code(), 0) << address.toStdString();
        EXPECT_EQ(e.error(), kUnreachable);
    }
    EXPECT_TRUE(m_server.requests().empty());
    // With the server stopped, a real connection failure must give the same message as a rejected
    // address.
    m_server.stop();
    EXPECT_EQ(failure(AuthApi::logout(server(), QStringLiteral("t"))).error(), kUnreachable);
}

// Only one trailing slash is removed: "//" keeps one slash, and an address without a slash is
// unchanged.
TEST(AuthApiSlash, OneTrailingSlashGoes)
{
    EXPECT_EQ(AuthApi::trimSlash(QStringLiteral("https://a.example/")), QStringLiteral("https://a.example"));
    EXPECT_EQ(AuthApi::trimSlash(QStringLiteral("https://a.example//")), QStringLiteral("https://a.example/"));
    EXPECT_EQ(AuthApi::trimSlash(QStringLiteral("https://a.example")), QStringLiteral("https://a.example"));
}

} // namespace
