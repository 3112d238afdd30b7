/*
 * Checks that TerminationSignals catches SIGTERM, SIGINT and SIGHUP and turns them into its
 * received signal. The test connects that signal to the window's requestQuit, so a signal takes
 * the same path as the Quit action. Only one instance holds the handlers at a time, and the
 * earlier handlers come back when it is destroyed.
 */
#include "host_fixture.h"

#include "termination_signals.h"

#include "engine/channels.h"

#include <QTest>

#include <csignal>

namespace {

struct SignalCase {
    const char* name;
    int signalNumber;
};

class TerminationSignalTest : public HostFixture, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminationSignalTest, QuitsThroughTheWindowsQuitOnce)
{
    createWindow();
    window->show();
    // Must be installed before the raises below.
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QObject::connect(&termination, &TerminationSignals::received, window.get(), &MainWindow::requestQuit);

    // Without the handler the first of these would end the test program.
    std::raise(GetParam().signalNumber);
    // A second signal still yields one exitRequested and one quit.
    std::raise(GetParam().signalNumber);

    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 3000));
    EXPECT_EQ(fakeApp.received(engine::channels::Lifecycle, "exitRequested").size(), 1u)
        << "the app is asked once, as for the window's Quit, and saves what it must before it answers";
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(TerminationSignals, PutBackThePreviousHandlersWhenGone)
{
    // The handler in place beforehand, to compare with the one after the instance is gone.
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled()) << "one instance holds the handlers";
        struct sigaction during = {};
        ::sigaction(SIGTERM, nullptr, &during);
        // Installing replaced the SIGTERM handler.
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
