// ChannelEndpoint: dispatch, queued replies, and every way a call can go wrong on either side.

#include "endpoint_fixtures.h"

#include "engine/codec.h"
#include "engine/native_service.h"
#include "support/value_printer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using engine::ChannelEndpoint;
using engine::MethodCall;
using engine::Reply;
using engine::Responder;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// Checks that the recorded message is a reply and then decodes its bytes; EXPECT only records a
// mismatch, so the decode runs either way.
Reply replyOf(const SentMessage& message)
{
    EXPECT_EQ(message.kind, BW_MESSAGE_REPLY);
    return engine::decodeReply(message.bytes);
}

void drainEvents()
{
    // Two rounds: a delivery can post the next one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class ChannelEndpointTest : public ::testing::Test {
protected:
    // A fresh host and app endpoint pair for each test; calls from app reach handlers set on host.
    EndpointPair pair;
};

TEST_F(ChannelEndpointTest, CallReachesTheHandlerAndTheReplyArrivesQueued)
{
    std::optional<MethodCall> received;
    pair.host->setHandler(QStringLiteral("svc"), [&](const MethodCall& call, Responder respond) {
        received = call;
        respond(Reply::success(call.args)); // answered at once, still delivered queued
    });
    std::optional<Reply> reply;
    const Value args = ValueMap{{"key", "value"}, {"n", 3}};
    // The callback stores the reply in a local optional, and waitForReply below waits until it is
    // set.
    pair.app->call(QStringLiteral("svc"), MethodCall{QStringLiteral("echo"), args}, [&](Reply r) { reply = r; });

    // Both checks run straight after call() returns, before any event processing, so a handler or
    // reply run synchronously would show here.
    EXPECT_FALSE(received.has_value()) << "the handler ran inside call()";
    EXPECT_FALSE(reply.has_value()) << "the reply arrived inside call()";
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(received->method, "echo");
    EXPECT_EQ(received->args, args);
    ASSERT_TRUE(reply->isSuccess()) << ::testing::PrintToString(*reply);
    EXPECT_EQ(reply->value, args);
}

TEST(ChannelEndpoint, ReceivedRepliesAreHandledLaterNeverInsideReceive)
{
    RecordingEndpoint app;
    std::optional<Reply> reply;
    // The recording endpoint keeps each outgoing message in sent and nothing answers it, so the
    // test feeds a reply back by hand under the id the call went out with.
    app.endpoint->call(QStringLiteral("svc"), MethodCall{QStringLiteral("m"), {}}, [&](Reply r) { reply = r; });
    ASSERT_EQ(app.sent->size(), 1);
    app.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_REPLY, app.sent->at(0).id,
                          engine::encodeReply(Reply::success(7)));
    // receive() has returned but the callback has not run yet; it runs later from the event loop.
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(reply->value, Value(7));
}

TEST_F(ChannelEndpointTest, UnknownChannelIsNotImplemented)
{
    std::optional<Reply> reply;
    pair.app->call(QStringLiteral("nowhere"), MethodCall{QStringLiteral("m"), {}}, [&](Reply r) { reply = r; });
    ASSERT_TRUE(waitForReply(reply));
    // "nowhere" has no handler on the host, so the call is answered not-implemented instead of
    // being left waiting.
    EXPECT_EQ(reply->status, Reply::Status::NotImplemented);
}

class PingService : public engine::NativeService {
public:
    PingService()
    {
        // Only "ping" is added, so any other method on this service answers not-implemented.
        addMethod(QStringLiteral("ping"), [](const Value&, Responder respond) { respond(Reply::success("pong")); });
    }
};

TEST_F(ChannelEndpointTest, ServiceAnswersItsMethodsAndNotImplementedForOthers)
{
    engine::ServiceRegistry registry(pair.host.get());
    // registerNothing puts a name in the registration order without a handler: channels() lists
    // only ping, and calls to sqlite are answered like calls to an unknown channel.
    registry.registerService(QStringLiteral("ping"), std::make_unique<PingService>());
    registry.registerNothing(QStringLiteral("sqlite"));
    EXPECT_EQ(registry.registrationOrder(), (QStringList{"ping", "sqlite"}));
    EXPECT_EQ(pair.host->channels(), QStringList{"ping"});

    std::optional<Reply> known, unknown, nothing;
    pair.app->call(QStringLiteral("ping"), MethodCall{QStringLiteral("ping"), {}}, [&](Reply r) { known = r; });
    pair.app->call(QStringLiteral("ping"), MethodCall{QStringLiteral("pong"), {}}, [&](Reply r) { unknown = r; });
    pair.app->call(QStringLiteral("sqlite"), MethodCall{QStringLiteral("open"), {}}, [&](Reply r) { nothing = r; });
    // The three calls are in flight together; && stops at the first reply that does not come.
    ASSERT_TRUE(waitForReply(known) && waitForReply(unknown) && waitForReply(nothing));
    EXPECT_EQ(known->value, Value("pong"));
    EXPECT_EQ(unknown->status, Reply::Status::NotImplemented);
    EXPECT_EQ(nothing->status, Reply::Status::NotImplemented);
}

struct ThrowCase {
    const char* name;
    // Thrown from inside the handler, which the endpoint must turn into a reply.
    std::function<void()> raise;
    const char* message;
    // Prints only the name, since a std::function member has no printable form.
    friend void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }
};

class ThrowingHandler : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrowingHandler, AnswersInternal)
{
    EndpointPair pair;
    // GetParam() is a static member of the test, so the lambda can reach it without a capture; the
    // handler throws before it responds.
    pair.host->setHandler(QStringLiteral("svc"), [](const MethodCall&, Responder) { GetParam().raise(); });
    std::optional<Reply> reply;
    pair.app->call(QStringLiteral("svc"), MethodCall{QStringLiteral("m"), {}}, [&](Reply r) { reply = r; });
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(reply->status, Reply::Status::Error);
    EXPECT_EQ(reply->code, "internal");
    // A std::exception's what() becomes the message; anything else, such as a thrown int, gives
    // "unknown exception".
    EXPECT_EQ(reply->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Exceptions, ThrowingHandler,
                         ::testing::Values(ThrowCase{"runtimeError", [] { throw std::runtime_error("boom"); }, "boom"},
                                           ThrowCase{"codecError", [] { throw engine::CodecError("bad value"); },
                                                     "bad value"},
                                           ThrowCase{"notAStdException", [] { throw 42; }, "unknown exception"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelEndpoint, ResponderCalledTwiceSendsOneReply)
{
    RecordingEndpoint host;
    host.endpoint->setHandler(QStringLiteral("svc"), [](const MethodCall&, Responder respond) {
        // Only the first response counts; the second success and the late error are dropped.
        respond(Reply::success(1));
        respond(Reply::success(2));
        respond(Reply::error("late", "too late"));
    });
    // Id 5 is the caller's id, and the single reply must carry it back along with the channel
    // name.
    host.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_CALL, 5, engine::encodeCall(MethodCall{"m", {}}));
    drainEvents();
    ASSERT_EQ(host.sent->size(), 1);
    EXPECT_EQ(host.sent->at(0).id, 5u);
    EXPECT_EQ(host.sent->at(0).channel, "svc");
    EXPECT_EQ(replyOf(host.sent->at(0)).value, Value(1));
}

TEST(ChannelEndpoint, BytesThatAreNotACallAreABadMessage)
{
    RecordingEndpoint host;
    int handled = 0;
    host.endpoint->setHandler(QStringLiteral("svc"), [&](const MethodCall&, Responder) { ++handled; });
    // Five inputs, each rejected before the handler runs: no bytes, a lone 0xff byte, an encoded
    // int, an encoded list of an int and a null, and a valid call with one extra byte after it.
    const QList<QByteArray> inputs{QByteArray(), QByteArray("\xff", 1), engine::encode(Value(1)),
                                   engine::encode(Value(ValueList{1, Value()})),
                                   engine::encodeCall(MethodCall{"m", {}}) + QByteArray(1, '\0')};
    quint64 id = 1;
    // Ids 1 to 5, one per input, so each bad message gets its own error reply.
    for (const QByteArray& bytes : inputs)
        host.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_CALL, id++, bytes);
    // Without an id nobody waits: nothing is sent back.
    host.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_CALL, 0, QByteArray("\xff", 1));
    drainEvents();

    EXPECT_EQ(handled, 0);
    // The id-0 message adds nothing, which leaves exactly one reply per numbered input.
    ASSERT_EQ(host.sent->size(), inputs.size());
    for (const SentMessage& message : *host.sent) {
        const Reply reply = replyOf(message);
        EXPECT_EQ(reply.status, Reply::Status::Error) << "id " << message.id;
        EXPECT_EQ(reply.code, "bad-message") << "id " << message.id;
        EXPECT_FALSE(reply.message.isEmpty());
    }
}

TEST(ChannelEndpoint, NotificationRunsTheHandlerAndSendsNothingBack)
{
    RecordingEndpoint host;
    QStringList states;
    host.endpoint->setHandler(QStringLiteral("lifecycle"), [&](const MethodCall& call, Responder respond) {
        states << call.args[u"state"].toString();
        respond(Reply::success()); // ignored: id 0 wants no reply
    });
    host.endpoint->receive(QStringLiteral("lifecycle"), BW_MESSAGE_CALL, 0,
                           engine::encodeCall(MethodCall{"stateChanged", ValueMap{{"state", "paused"}}}));
    drainEvents();
    // The handler ran from the event loop with the decoded arguments, and sent stays empty.
    EXPECT_EQ(states, QStringList{"paused"});
    EXPECT_TRUE(host.sent->isEmpty());
}

TEST(ChannelEndpoint, DestroyedEndpointFailsItsPendingCallsWithChannelClosed)
{
    RecordingEndpoint app;
    QList<Reply> replies;
    app.endpoint->call(QStringLiteral("a"), MethodCall{"m", {}}, [&](Reply r) { replies << r; });
    app.endpoint->call(QStringLiteral("b"), MethodCall{"m", {}}, [&](Reply r) { replies << r; });
    EXPECT_TRUE(replies.isEmpty());
    // Both callbacks run during reset itself, since replies is checked straight after it with no
    // event processing in between.
    app.endpoint.reset();
    ASSERT_EQ(replies.size(), 2);
    for (const Reply& reply : replies) {
        EXPECT_EQ(reply.status, Reply::Status::Error);
        EXPECT_EQ(reply.code, "channel-closed");
    }
}

TEST(ChannelEndpoint, AClosedEndpointAnswersWhatWaitsAndRefusesLaterCallsAtOnceSendingNothing)
{
    RecordingEndpoint app;
    QStringList replies;
    // What waits may call again when answered: that call is refused too, and the close ends.
    app.endpoint->call(QStringLiteral("a"), MethodCall{"m", {}}, [&](Reply r) {
        replies << r.code;
        app.endpoint->call(QStringLiteral("b"), MethodCall{"m", {}}, [&](Reply again) { replies << again.code; });
    });
    const qsizetype sentBefore = app.sent->size();
    // close() answers the waiting call synchronously, and the new call made from that callback is
    // refused at once too; replies holds both codes before close returns.
    app.endpoint->close();
    EXPECT_EQ(replies, (QStringList{"channel-closed", "channel-closed"}));
    // A notify after close must not put anything in sent.
    app.endpoint->notify(QStringLiteral("c"), MethodCall{"m", {}});
    EXPECT_EQ(app.sent->size(), sentBefore) << "nothing leaves a closed endpoint";
}

TEST(ChannelEndpoint, ResponderOfADeadEndpointDoesNothing)
{
    RecordingEndpoint host;
    Responder kept;
    // The responder is copied out of the handler, so it outlives the endpoint.
    host.endpoint->setHandler(QStringLiteral("svc"), [&](const MethodCall&, Responder respond) { kept = respond; });
    host.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_CALL, 9, engine::encodeCall(MethodCall{"m", {}}));
    drainEvents();
    ASSERT_TRUE(kept);
    host.endpoint.reset();
    // Using the kept responder after its endpoint is destroyed neither sends anything nor crashes.
    kept(Reply::success("late"));
    EXPECT_TRUE(host.sent->isEmpty());
}

TEST_F(ChannelEndpointTest, LateAnswerAfterTheCallerDiedGoesNowhere)
{
    Responder kept;
    pair.host->setHandler(QStringLiteral("svc"), [&](const MethodCall&, Responder respond) { kept = respond; });
    std::optional<Reply> reply;
    pair.app->call(QStringLiteral("svc"), MethodCall{"m", {}}, [&](Reply r) { reply = r; });
    // qWaitFor spins the event loop for up to 5000 ms until the host handler has stored its
    // responder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(kept); }, 5000));
    // Destroying the caller ends its pending call with channel-closed during reset, so reply is
    // set without waiting.
    pair.app.reset();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, "channel-closed");
    // The late answer goes out from the host side; drainEvents lets any delivery attempt run, so a
    // crash would show here.
    kept(Reply::success("late"));
    drainEvents();
}

TEST(ChannelEndpoint, StrayAndBrokenRepliesAreHandled)
{
    RecordingEndpoint app;
    int calls = 0;
    std::optional<Reply> reply;
    app.endpoint->call(QStringLiteral("svc"), MethodCall{"m", {}}, [&](Reply r) {
        ++calls;
        reply = r;
    });
    const quint64 id = app.sent->at(0).id;
    // A reply under an id that no call is waiting for is dropped without a callback.
    app.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_REPLY, id + 100, engine::encodeReply(Reply::success()));
    // Bytes that decode but are not a reply end the call with bad-message. The correct reply after
    // them finds the call already finished and is dropped, which calls == 1 confirms.
    app.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_REPLY, id, engine::encode(Value(ValueList{7})));
    app.endpoint->receive(QStringLiteral("svc"), BW_MESSAGE_REPLY, id, engine::encodeReply(Reply::success()));
    drainEvents();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, "bad-message");
}

TEST(ChannelEndpoint, UnencodableCallIsABadMessageDeliveredQueued)
{
    RecordingEndpoint app;
    Value tooDeep;
    // The loop runs kMaxNestingDepth + 1 times, one list more than the codec accepts.
    for (int i = 0; i <= engine::kMaxNestingDepth; ++i)
        tooDeep = ValueList{tooDeep};
    std::optional<Reply> reply;
    app.endpoint->call(QStringLiteral("svc"), MethodCall{"m", tooDeep}, [&](Reply r) { reply = r; });
    // The encode failure does not surface inside call(); it comes back later as a bad-message
    // reply, and nothing is sent.
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(reply->code, "bad-message");
    EXPECT_TRUE(app.sent->isEmpty());
}

TEST_F(ChannelEndpointTest, RegisteringAgainReplacesTheHandlerInPlace)
{
    pair.host->setHandler(QStringLiteral("a"),
                          [](const MethodCall&, Responder respond) { respond(Reply::success(1)); });
    pair.host->setHandler(QStringLiteral("b"),
                          [](const MethodCall&, Responder respond) { respond(Reply::success(2)); });
    // Replacing "a" keeps its place before "b" in channels(), and the new handler is the one that
    // answers.
    pair.host->setHandler(QStringLiteral("a"),
                          [](const MethodCall&, Responder respond) { respond(Reply::success(3)); });
    EXPECT_EQ(pair.host->channels(), (QStringList{"a", "b"}));
    std::optional<Reply> reply;
    pair.app->call(QStringLiteral("a"), MethodCall{"m", {}}, [&](Reply r) { reply = r; });
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(reply->value, Value(3));
}

} // namespace
