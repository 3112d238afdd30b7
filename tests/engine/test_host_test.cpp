// The in-process test host: the app side reaches every fake through ChannelClient, and the host side
// reaches the app's handlers.

#include "support/run_task.h"
#include "support/test_host.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

#include <QTest>

#include <gtest/gtest.h>

using engine::ChannelClient;
using engine::ChannelError;
using engine::Value;
using engine::ValueMap;
namespace ch = engine::channels;

namespace {

// Drives the channel call to completion with runTask and returns its value; a failed call surfaces
// as a thrown ChannelError.
Value invoke(const QString& channel, const QString& method, Value args = {})
{
    return runTask(ChannelClient::invoke(channel, method, std::move(args)));
}

// The error a call ends with; fails the test when it succeeds.
ChannelError invokeError(const QString& channel, const QString& method, Value args = {})
{
    try {
        invoke(channel, method, std::move(args));
    } catch (const ChannelError& e) {
        return e;
    }
    ADD_FAILURE() << channel.toStdString() << "." << method.toStdString() << " succeeded";
    // This placeholder only lets the function return after ADD_FAILURE; its empty code also fails
    // the caller's own check against an expected code.
    return ChannelError(channel, method, engine::Reply::error({}, {}));
}

class TestHostTest : public ::testing::Test {
protected:
    // Each test gets a fresh host; as TestHostLifetime shows, making one installs the app endpoint
    // that ChannelClient uses and destroying it removes that endpoint.
    TestHost host;
};

TEST_F(TestHostTest, RegistersEveryChannelInTheHostsOrder)
{
    // The whole list is compared, so changing the order in which the host registers channels fails
    // this test even when every channel is present.
    EXPECT_EQ(
        host.registry().registrationOrder(),
        (QStringList{ch::Audio, ch::DeviceInfo, ch::FilePanels, ch::Notifications, ch::TimeZone, ch::AppInfo, ch::Share,
                     ch::Settings, ch::Sqlite, ch::UrlLauncher, ch::Window, ch::Credentials, ch::Lifecycle}));
    // ChannelClient must route through this host's own app-side endpoint.
    EXPECT_EQ(ChannelClient::endpoint(), &host.appEndpoint());
}

TEST_F(TestHostTest, SettingsRoundTripThroughTheChannel)
{
    // Seeded straight into the fake store rather than sent through the channel.
    host.settings().setStored(QStringLiteral("timeFormat"), QStringLiteral("12HR"));
    invoke(ch::Settings, QStringLiteral("set"), ValueMap{{"key", "listPanelWidth"}, {"value", 300.0}});
    invoke(ch::Settings, QStringLiteral("set"), ValueMap{{"key", "listOrder"}, {"value", engine::ValueList{"a", "b"}}});

    const Value all = invoke(ch::Settings, QStringLiteral("getAll"));
    EXPECT_EQ(all, Value(ValueMap{
                       {"timeFormat", "12HR"}, {"listPanelWidth", 300.0}, {"listOrder", engine::ValueList{"a", "b"}}}))
        << engine::debugString(all).toStdString();

    invoke(ch::Settings, QStringLiteral("remove"), ValueMap{{"key", "timeFormat"}});
    EXPECT_FALSE(host.settings().contains(QStringLiteral("timeFormat")));
    EXPECT_TRUE(invoke(ch::Settings, QStringLiteral("flush")).isNull());
    EXPECT_EQ(host.settings().writeCount(), 3);
    EXPECT_EQ(host.settings().flushCount(), 1);
}

TEST_F(TestHostTest, SettingsRejectValuesTheStoreCannotKeep)
{
    // Null, bytes, a list holding a number and a nested map are each refused with bad-args, while
    // the earlier test stores a list of strings, so the type of the list elements matters.
    for (const Value& bad : {Value(), Value(QByteArray("x")), Value(engine::ValueList{1}), Value(ValueMap{{"a", 1}})}) {
        const ChannelError e = invokeError(ch::Settings, QStringLiteral("set"), ValueMap{{"key", "k"}, {"value", bad}});
        EXPECT_EQ(e.code(), "bad-args") << engine::debugString(bad).toStdString();
    }
    // A refused set must not reach the store.
    EXPECT_EQ(host.settings().writeCount(), 0);
}

TEST_F(TestHostTest, ScriptedFailureHitsOnlyTheNextCall)
{
    // The scripted failure is used up by the first call that follows.
    host.settings().failNextCall(QStringLiteral("io-error"), QStringLiteral("disk full"));
    const ChannelError e = invokeError(ch::Settings, QStringLiteral("set"), ValueMap{{"key", "k"}, {"value", 1}});
    EXPECT_EQ(e.code(), "io-error");
    EXPECT_EQ(e.message(), "disk full");
    // The failed set leaves no value behind.
    EXPECT_FALSE(host.settings().contains(QStringLiteral("k")));

    invoke(ch::Settings, QStringLiteral("set"), ValueMap{{"key", "k"}, {"value", 1}});
    EXPECT_EQ(host.settings().stored(QStringLiteral("k")), Value(1));
    // Both the failed and the successful set are counted, so callCount tallies attempts rather
    // than successes.
    EXPECT_EQ(host.settings().callCount(QStringLiteral("set")), 2);
}

TEST_F(TestHostTest, WindowFollowsTheScriptedScreen)
{
    host.window().setFrameRect(QRectF(10, 20, 800, 600));
    // With no screen, getFrame reports screen as null.
    host.window().setScreenRect(std::nullopt);
    // The rect (10, 20, 800, 600) comes back as edges: right is 10 + 800 = 810 and bottom is 20 +
    // 600 = 620, all as doubles.
    EXPECT_EQ(invoke(ch::Window, QStringLiteral("getFrame")),
              Value(ValueMap{{"frame", ValueMap{{"left", 10.0}, {"top", 20.0}, {"right", 810.0}, {"bottom", 620.0}}},
                             {"screen", Value()}}));

    invoke(ch::Window, QStringLiteral("setTitle"), ValueMap{{"title", "The Brambleworx"}});
    // The width given as an integer and the height as a double both end up in QSizeF(400, 300).
    invoke(ch::Window, QStringLiteral("setMinimumSize"), ValueMap{{"width", 400}, {"height", 300.0}});
    invoke(ch::Window, QStringLiteral("setFrame"),
           ValueMap{{"left", 0.0}, {"top", 0.0}, {"right", 1200.0}, {"bottom", 800.0}});
    EXPECT_EQ(host.window().title(), "The Brambleworx");
    EXPECT_EQ(host.window().minimumSizes(), QList<QSizeF>{QSizeF(400, 300)});
    EXPECT_EQ(host.window().frameRect(), QRectF(0, 0, 1200, 800));
    // framesSet records each setFrame call, so one call gives one entry.
    EXPECT_EQ(host.window().framesSet().size(), 1);
}

TEST_F(TestHostTest, UrlOpenerRefusesAnythingButHttp)
{
    EXPECT_EQ(invoke(ch::UrlLauncher, QStringLiteral("openUrl"), ValueMap{{"url", "https://example.org/a"}}),
              Value(true));
    // The scheme check ignores case, so "HTTP" is accepted like "https".
    EXPECT_EQ(invoke(ch::UrlLauncher, QStringLiteral("openUrl"), ValueMap{{"url", "HTTP://example.org"}}), Value(true));
    // A file path, a script URL, a mail link and a host with no scheme are each refused with code
    // refused.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "example.org"}) {
        EXPECT_EQ(invokeError(ch::UrlLauncher, QStringLiteral("openUrl"), ValueMap{{"url", url}}).code(), "refused")
            << url;
    }
    // Opened URLs are recorded exactly as given, the uppercase scheme included.
    EXPECT_EQ(host.urlOpener().openedUrls(), (QStringList{"https://example.org/a", "HTTP://example.org"}));
    EXPECT_EQ(host.urlOpener().refusedUrls().size(), 4);
}

TEST_F(TestHostTest, SmallServicesAnswerAsTheHostDoes)
{
    EXPECT_EQ(invoke(ch::TimeZone, QStringLiteral("getLocalTimezone")), Value("America/New_York"));
    // Unlike failNextCall, this failure lasts, so both calls that follow fail.
    host.timeZone().failEveryCall(QStringLiteral("unavailable"));
    EXPECT_EQ(invokeError(ch::TimeZone, QStringLiteral("getLocalTimezone")).code(), "unavailable");
    EXPECT_EQ(invokeError(ch::TimeZone, QStringLiteral("getLocalTimezone")).code(), "unavailable");

    EXPECT_EQ(invoke(ch::AppInfo, QStringLiteral("getVersion")),
              Value(ValueMap{{"version", "2.1.0"}, {"buildNumber", "42"}}));
    EXPECT_EQ(invoke(ch::Notifications, QStringLiteral("initialize")), Value(true));
    EXPECT_EQ(invoke(ch::Notifications, QStringLiteral("requestPermissions"),
                     ValueMap{{"alert", true}, {"sound", true}, {"badge", true}}),
              Value(true));

    invoke(ch::Audio, QStringLiteral("play"), ValueMap{{"path", ":/sounds/horn.wav"}});
    invoke(ch::Audio, QStringLiteral("stop"));
    EXPECT_EQ(host.audio().played(), QStringList{":/sounds/horn.wav"});
    EXPECT_EQ(host.audio().stopCount(), 1);

    // These channels are registered but answer NotImplemented for any method name.
    for (const QString& channel : {ch::DeviceInfo, ch::Share, ch::Sqlite})
        EXPECT_TRUE(invokeError(channel, QStringLiteral("anything")).isNotImplemented()) << channel.toStdString();
}

TEST_F(TestHostTest, FilePanelsAnswerFromTheQueueThenCancel)
{
    // Answers are used in order: the path goes to the first openFile, the cancel gives saveFile
    // null, and the last openFile, with the queue empty, also gives null.
    host.filePanels().queueAnswer(QStringLiteral("/tmp/a.json"));
    host.filePanels().queueCancel();
    const Value args =
        ValueMap{{"title", "Open"}, {"filters", engine::ValueList{"Backup files (*.json)"}}, {"directory", "/tmp"}};
    EXPECT_EQ(invoke(ch::FilePanels, QStringLiteral("openFile"), args), Value("/tmp/a.json"));
    EXPECT_TRUE(invoke(ch::FilePanels, QStringLiteral("saveFile"), args).isNull());
    EXPECT_TRUE(invoke(ch::FilePanels, QStringLiteral("openFile"), args).isNull());
    ASSERT_EQ(host.filePanels().calls().size(), 3);
    // The recorded call keeps the arguments exactly as they were sent.
    EXPECT_EQ(host.filePanels().calls()[0].args, args);
}

TEST_F(TestHostTest, CredentialsHaveNoKeyringUntilToldOtherwise)
{
    // Until setKeyringAvailable(true), read and write both fail with no-keyring, and the failed
    // write stores nothing.
    EXPECT_EQ(invokeError(ch::Credentials, QStringLiteral("read"), ValueMap{{"name", "authToken"}}).code(),
              "no-keyring");
    EXPECT_EQ(
        invokeError(ch::Credentials, QStringLiteral("write"), ValueMap{{"name", "authToken"}, {"value", "s"}}).code(),
        "no-keyring");
    EXPECT_FALSE(host.credentials().contains(QStringLiteral("authToken")));

    host.credentials().setKeyringAvailable(true);
    // Once a keyring exists, reading a name never written gives null rather than an error.
    EXPECT_TRUE(invoke(ch::Credentials, QStringLiteral("read"), ValueMap{{"name", "authToken"}}).isNull());
    invoke(ch::Credentials, QStringLiteral("write"), ValueMap{{"name", "authToken"}, {"value", "secret"}});
    EXPECT_EQ(host.credentials().stored(QStringLiteral("authToken")), QStringLiteral("secret"));
    EXPECT_EQ(invoke(ch::Credentials, QStringLiteral("read"), ValueMap{{"name", "authToken"}}), Value("secret"));
    invoke(ch::Credentials, QStringLiteral("remove"), ValueMap{{"name", "authToken"}});
    EXPECT_FALSE(host.credentials().contains(QStringLiteral("authToken")));
}

TEST_F(TestHostTest, HostToAppMessagesReachTheAppsHandlers)
{
    QList<Value> taps;
    QStringList states;
    // This handler never uses its Responder; it only collects tap payloads.
    ChannelClient::setHandler(ch::Notifications, [&](const engine::MethodCall& call, engine::Responder) {
        if (call.method == QLatin1String("notificationTapped"))
            taps << call.args[u"payload"];
    });
    ChannelClient::setHandler(ch::Lifecycle, [&](const engine::MethodCall& call, engine::Responder respond) {
        if (call.method == QLatin1String("stateChanged"))
            states << call.args[u"state"].toString();
        else if (call.method == QLatin1String("exitRequested"))
            respond(engine::Reply::success("exit"));
    });

    host.notifications().tap(QStringLiteral("{\"id\":\"x\"}"));
    // A null payload reaches the app as a null Value, the second entry expected below.
    host.notifications().tap(nullptr);
    host.sendStateChanged(QStringLiteral("paused"));
    // The checks on taps and states come after this wait, so they rely on the earlier host
    // messages having been handled by the time the exit reply arrives.
    const engine::Reply answer = runTask(host.requestExit());
    EXPECT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.value, Value("exit"));
    EXPECT_EQ(taps, (QList<Value>{Value("{\"id\":\"x\"}"), Value()}));
    EXPECT_EQ(states, QStringList{"paused"});
}

TEST_F(TestHostTest, ExitRequestWithoutAnAppHandlerIsNotImplemented)
{
    std::optional<engine::Reply> answer;
    // This overload reports through a callback instead of returning a task; no Lifecycle handler
    // is set in this test, so the answer is NotImplemented.
    host.requestExit([&](engine::Reply r) { answer = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer->status, engine::Reply::Status::NotImplemented);
}

TEST_F(TestHostTest, RecordsStartupFailures)
{
    // notify sends without waiting for an answer, so the test polls for up to 5000 ms until the
    // host has recorded the failure.
    ChannelClient::notify(ch::Lifecycle, QStringLiteral("startupFailed"), ValueMap{{"message", "database is broken"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.startupFailures().isEmpty(); }, 5000));
    EXPECT_EQ(host.startupFailures(), QStringList{"database is broken"});
}

TEST(TestHostLifetime, DestructorUninstallsTheAppEndpoint)
{
    {
        TestHost host;
        // While a host exists, an app endpoint is installed.
        ASSERT_NE(ChannelClient::endpoint(), nullptr);
    }
    EXPECT_EQ(ChannelClient::endpoint(), nullptr);
    // With no endpoint installed, a call must fail with no-host; a call that succeeds is reported
    // as a test failure.
    try {
        invoke(ch::Settings, QStringLiteral("getAll"));
        ADD_FAILURE() << "a call without a host succeeded";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "no-host");
    }
}

} // namespace
