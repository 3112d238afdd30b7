// ChannelClient::invoke: the coroutine face of the channels, with each way a call can end.

#include "endpoint_fixtures.h"

#include "engine/channel_client.h"
#include "support/run_task.h"
#include "support/value_printer.h"

#include <QTimer>

#include <gtest/gtest.h>

using engine::ChannelClient;
using engine::ChannelError;
using engine::MethodCall;
using engine::Reply;
using engine::Responder;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// The error the task ends with; fails the test when it succeeds.
template <typename T>
ChannelError errorOf(QCoro::Task<T> task)
{
    // runTask drives the task to its end and rethrows what it threw; only a ChannelError is
    // caught, so any other exception fails the test by itself.
    try {
        runTask(std::move(task));
    } catch (const ChannelError& e) {
        return e;
    }
    // The empty ChannelError only gives the function something to return once the failure is
    // recorded.
    ADD_FAILURE() << "the call succeeded";
    return ChannelError({}, {}, Reply::error({}, {}));
}

class ChannelClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The "hold" branch stores the responder and answers nothing, so that call stays pending
        // until a test answers it or closes the endpoint.
        pair.host->setHandler(QStringLiteral("svc"), [this](const MethodCall& call, Responder respond) {
            if (call.method == QLatin1String("echo"))
                respond(Reply::success(call.args));
            else if (call.method == QLatin1String("fail"))
                respond(Reply::error(QStringLiteral("denied"), QStringLiteral("Access denied.")));
            else if (call.method == QLatin1String("hold"))
                held = respond;
            else
                respond(Reply::notImplemented());
        });
        // invoke sends through the endpoint installed here, the app side of the pair.
        ChannelClient::install(pair.app.get());
    }
    // TearDown runs before the pair member is destroyed, so the installed endpoint is cleared
    // while it still exists.
    void TearDown() override { ChannelClient::install(nullptr); }

    EndpointPair pair;
    Responder held;
};

// Several awaited calls in one coroutine, each with arguments that own memory.
QCoro::Task<ValueList> echoThree()
{
    ValueList results;
    for (int i = 0; i < 3; ++i) {
        const Value args = ValueMap{{"i", i}, {"text", QString(40, QChar('x'))}, {"list", ValueList{"a", "b"}}};
        // Each co_await suspends the coroutine until the reply arrives, and args is rebuilt on
        // every round.
        results.push_back(co_await ChannelClient::invoke(QStringLiteral("svc"), QStringLiteral("echo"), args));
    }
    co_return results;
}

TEST_F(ChannelClientTest, ResolvesWithTheRepliedValue)
{
    const Value args = ValueMap{{"key", "windowSize"}, {"value", 3.0}};
    EXPECT_EQ(runTask(ChannelClient::invoke(QStringLiteral("svc"), QStringLiteral("echo"), args)), args);

    const ValueList three = runTask(echoThree());
    ASSERT_EQ(three.size(), 3u);
    // Index 2 is the last round, so its "i" is 2.
    EXPECT_EQ(three[2][u"i"], Value(2));
    EXPECT_EQ(three[2][u"list"], Value(ValueList{"a", "b"}));
}

TEST_F(ChannelClientTest, ErrorReplyThrowsChannelErrorWithCodeAndMessage)
{
    const ChannelError e = errorOf(ChannelClient::invoke(QStringLiteral("svc"), QStringLiteral("fail")));
    EXPECT_EQ(e.code(), "denied");
    EXPECT_EQ(e.message(), "Access denied.");
    EXPECT_EQ(e.channel(), "svc");
    EXPECT_EQ(e.method(), "fail");
    EXPECT_FALSE(e.isNotImplemented());
    // what() joins channel and method with a dot, then adds the code in parentheses and the
    // message.
    EXPECT_STREQ(e.what(), "svc.fail failed (denied): Access denied.");
}

TEST_F(ChannelClientTest, NotImplementedIsFlagged)
{
    const ChannelError method = errorOf(ChannelClient::invoke(QStringLiteral("svc"), QStringLiteral("other")));
    EXPECT_TRUE(method.isNotImplemented());
    EXPECT_EQ(method.code(), "not-implemented");
    // An unknown channel is flagged the same way as an unknown method on a known channel.
    const ChannelError channel = errorOf(ChannelClient::invoke(QStringLiteral("nowhere"), QStringLiteral("m")));
    EXPECT_TRUE(channel.isNotImplemented());
}

TEST_F(ChannelClientTest, EndpointClosedWhileWaiting)
{
    // The timer fires once runTask spins the event loop, after the call has gone out. It waits for
    // the handler to hold the responder, then destroys the app endpoint, which must end the
    // pending call with channel-closed. An ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(QTest::qWaitFor([this] { return bool(held); }, 5000));
        pair.app.reset();
    });
    const ChannelError e = errorOf(ChannelClient::invoke(QStringLiteral("svc"), QStringLiteral("hold")));
    EXPECT_EQ(e.code(), "channel-closed");
    // The client's endpoint reads as nullptr once that endpoint is destroyed, without install
    // being called again.
    EXPECT_EQ(ChannelClient::endpoint(), nullptr);
}

TEST(ChannelClient, WithoutAnEndpointEveryCallFailsWithNoHost)
{
    ChannelClient::install(nullptr);
    const ChannelError e = errorOf(ChannelClient::invoke(QStringLiteral("settings"), QStringLiteral("getAll")));
    // No endpoint gives no-host, which is distinct from not-implemented.
    EXPECT_EQ(e.code(), "no-host");
    EXPECT_FALSE(e.isNotImplemented());
    // Neither of these has anywhere to go; both are harmless.
    ChannelClient::notify(QStringLiteral("lifecycle"), QStringLiteral("startupFailed"), ValueMap{{"message", "x"}});
    ChannelClient::setHandler(QStringLiteral("lifecycle"), [](const MethodCall&, Responder) {});
}

} // namespace
