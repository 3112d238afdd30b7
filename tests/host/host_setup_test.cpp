/*
 * Checks how the main window starts the app and then serves it. This covers the order of service
 * registration, the app's root widget filling and leaving the content area, and when the window
 * becomes visible. It also covers how failed starts are reported, and the answers to app info,
 * time zone, notification and unknown calls. Each test builds the window through the fixture,
 * where the fake app stands in as the loaded library, and drives the host with fake app calls and
 * notifications.
 */
#include "host_fixture.h"

#include "services/notifications_service.h"

#include "engine/channels.h"

#include <QFile>
#include <QTest>

#include <chrono>

using engine::Reply;
using engine::Value;
using engine::ValueMap;

namespace {

QString text(const Value& value)
{
    // Renders a value as text for failure messages.
    return engine::debugString(value);
}

} // namespace

TEST_F(HostFixture, RegistersTheServicesInOrderThenStartsTheApp)
{
    createWindow();
    ASSERT_TRUE(fatalMessages.isEmpty()) << qPrintable(fatalMessages.join('\n'));
    ASSERT_NE(window->viewController(), nullptr);

    // The whole list is compared, so any added, missing or reordered channel fails here; lifecycle
    // is registered last.
    EXPECT_EQ(window->viewController()->registry().registrationOrder(),
              (QStringList{"audio", "device_info", "file_panels", "notifications", "timezone", "app_info", "share",
                           "settings", "sqlite", "url_launcher", "window", "credentials", "lifecycle"}));
    EXPECT_TRUE(fakeApp.started());
    // The app was given the controller's view as its content parent through the host table.
    EXPECT_EQ(fakeApp.contentParent(), window->viewController()->view());
    EXPECT_EQ(window->windowTitle(), "The Brambleworx");
}

TEST_F(HostFixture, AppRootWidgetFillsTheContentAreaAndIsReleasedAtShutdown)
{
    fakeApp.setCreatesRootWidget(true);
    createWindow();
    window->resize(900, 700);
    window->show();
    QWidget* root = fakeApp.rootWidget();
    ASSERT_NE(root, nullptr);
    QWidget* view = window->viewController()->view();
    // Layout runs in the event loop after show, so the test waits for the root to match the view's
    // size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->isVisible() && root->size() == view->size(); }, 5000));
    // A 900-wide window gives a view wider than 800, showing the root follows the window rather
    // than a default size.
    EXPECT_GT(view->width(), 800);

    // Destroying the window shuts the app down, and its shutdown deletes the root widget, which
    // nulls the fake app's pointer to it.
    window.reset();
    EXPECT_TRUE(fakeApp.shutDown());
    EXPECT_EQ(fakeApp.rootWidget(), nullptr);
}

TEST_F(HostFixture, TheWindowShowsWhenTheAppShowsItsContent)
{
    fakeApp.setCreatesRootWidget(true);
    // With a one-minute wait, only the app showing its content can make the window appear during
    // this test.
    options.contentWait = std::chrono::minutes(1);
    createWindow();
    window->showWithContent();
    QTest::qWait(50);
    // showWithContent keeps the window hidden until the app has shown something.
    EXPECT_FALSE(window->isVisible()) << "no empty window drawn before the app's first frame";

    // Showing the root widget makes the window visible at once, with no event-loop wait needed.
    fakeApp.rootWidget()->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(fakeApp.rootWidget()->isVisible());
}

TEST_F(HostFixture, TheWindowShowsAfterTheContentWaitWhenTheAppShowsNothing)
{
    fakeApp.setCreatesRootWidget(true);
    // With a 30 ms wait and nothing shown by the app, the window must still appear on its own.
    options.contentWait = std::chrono::milliseconds(30);
    createWindow();
    window->showWithContent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));
}

TEST_F(HostFixture, AFailedStartShowsNoWindow)
{
    // A version one above the host's makes the app table unacceptable, so the app never starts.
    fakeApp.setAbiVersion(BRAMBLEWORX_ABI_VERSION + 1);
    options.contentWait = std::chrono::milliseconds(10);
    createWindow();
    window->showWithContent();
    // Waits ten times the content wait, and the window still must not appear.
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
}

struct UnansweredCall {
    const char* channel;
    const char* method;
};

// Each parameter is a channel and method pair the host does not serve.
class NotImplementedTest : public HostFixture, public ::testing::WithParamInterface<UnansweredCall> {};

TEST_P(NotImplementedTest, IsAnsweredNotImplemented)
{
    createWindow();
    const Reply reply = fakeApp.call(GetParam().channel, GetParam().method);
    EXPECT_EQ(reply.status, Reply::Status::NotImplemented);
}

// Covers a wholly unknown channel as well as unknown methods on known channels.
INSTANTIATE_TEST_SUITE_P(UnknownCalls, NotImplementedTest,
                         ::testing::Values(UnansweredCall{"no_such_channel", "anything"},
                                           UnansweredCall{"audio", "rewind"},
                                           UnansweredCall{"device_info", "deviceInfo"},
                                           UnansweredCall{"share", "share"}, UnansweredCall{"sqlite", "open"},
                                           UnansweredCall{"window", "maximize"}));

TEST_F(HostFixture, AnswersVersionZoneAndNotificationSetUp)
{
    createWindow();
    const Reply version = fakeApp.call(engine::channels::AppInfo, "getVersion");
    ASSERT_TRUE(version.isSuccess());
    // The version and build number come back as strings in a single map.
    EXPECT_EQ(version.value, Value(ValueMap{{"version", "2.1.0"}, {"buildNumber", "42"}}))
        << qPrintable(text(version.value));

    // The shared test main gives the process this zone.
    const Reply zone = fakeApp.call(engine::channels::TimeZone, "getLocalTimezone");
    EXPECT_EQ(zone.value, Value("Pacific/Chatham"));

    // Both notification set-up calls answer true.
    EXPECT_EQ(fakeApp.call(engine::channels::Notifications, "initialize").value, Value(true));
    const Reply permission = fakeApp.call(engine::channels::Notifications, "requestPermissions",
                                          ValueMap{{"alert", true}, {"sound", true}, {"badge", true}});
    EXPECT_EQ(permission.value, Value(true));
}

TEST_F(HostFixture, TappedNotificationReachesTheAppWithItsPayload)
{
    createWindow();
    window->notifications()->notificationTapped(QStringLiteral("{\"id\":\"abc\"}"));
    // A tap without a payload must still reach the app, carrying a null payload.
    window->notifications()->notificationTapped(std::nullopt);

    // Taps reach the app through the event loop, so the test waits until both have been recorded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fakeApp.received(engine::channels::Notifications, "notificationTapped").size() == 2; }, 5000));
    const auto taps = fakeApp.received(engine::channels::Notifications, "notificationTapped");
    EXPECT_EQ(taps[0].args, Value(ValueMap{{"payload", "{\"id\":\"abc\"}"}}));
    EXPECT_EQ(taps[1].args, Value(ValueMap{{"payload", Value()}}));
}

TEST_F(HostFixture, StartupFailureFromTheAppIsReported)
{
    createWindow();
    fakeApp.notify(engine::channels::Lifecycle, "startupFailed",
                   ValueMap{{"message", "AlarmPollingService not initialized!"}});
    // The notification is one-way, so the report arrives later through the fixture's reportFatal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fatalMessages.isEmpty(); }, 5000));
    EXPECT_EQ(fatalMessages, QStringList{"AlarmPollingService not initialized!"});
    EXPECT_TRUE(window->startupFailed());
}

TEST_F(HostFixture, AppSpeakingAnotherInterfaceVersionStopsStartUp)
{
    fakeApp.setAbiVersion(BRAMBLEWORX_ABI_VERSION + 1);
    createWindow();
    ASSERT_EQ(fatalMessages.size(), 1);
    // The message names the app's version, here one above the host's.
    EXPECT_TRUE(fatalMessages[0].contains(QStringLiteral("interface version %1").arg(BRAMBLEWORX_ABI_VERSION + 1)))
        << qPrintable(fatalMessages[0]);
    EXPECT_TRUE(window->startupFailed());
    // Its table was never trusted, so it is never called.
    window.reset();
    EXPECT_FALSE(fakeApp.shutDown());
}

TEST_F(HostFixture, MissingOrBrokenAppLibraryStopsStartUpWithAClearMessage)
{
    QTemporaryDir programDir;
    // A loader pointed at an empty folder finds no app library.
    LibraryAppLoader missing(programDir.path());
    options.appLoader = &missing;
    createWindow();
    ASSERT_EQ(fatalMessages.size(), 1);
    EXPECT_TRUE(fatalMessages[0].contains("libbrambleworx_app.so was not found")) << qPrintable(fatalMessages[0]);
    EXPECT_TRUE(fatalMessages[0].contains(programDir.path())) << qPrintable(fatalMessages[0]);
    EXPECT_TRUE(window->startupFailed());
    // Without a library, no view controller is created at all.
    EXPECT_EQ(window->viewController(), nullptr);

    // The second place searched is ../lib.
    QDir(programDir.path()).mkpath("lib");
    QFile garbage(programDir.filePath("lib/libbrambleworx_app.so"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a shared library");
    garbage.close();
    // Pointing the loader at bin makes ../lib resolve to the folder holding the bad file, even
    // though bin itself does not exist.
    LibraryAppLoader broken(programDir.filePath("bin"));
    // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                broken.load();
            } catch (const AppLoadError& e) {
                EXPECT_TRUE(QString(e.what()).startsWith("Could not load the app library " + garbage.fileName()))
                    << e.what();
                throw;
            }
        },
        AppLoadError);
}
