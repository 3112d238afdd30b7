/*
 * Drives a main window built by HostFixture against a fake app to check how quitting and window
 * state are reported on the lifecycle channel. Closing the window, the Quit action, Ctrl+Q and an
 * application Quit event each send the app one exitRequested message. The window stays open until
 * the app answers, the exit timeout passes, or the app later sends quit. The fixture's quitCount
 * counts the real quits. The two helpers read back what the fake app has received, so the tests
 * wait with QTest::qWaitFor and use fixed waits only where they must show that nothing more
 * happens.
 */
#include "host_fixture.h"

#include "services/lifecycle_service.h"

#include "engine/channels.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

using engine::Value;
using engine::ValueMap;

namespace {

// Counts the exitRequested messages the fake app has received on the lifecycle channel; the tests
// expect exactly one per run, however many quit requests were made.
std::size_t exitRequests(const FakeApp& app)
{
    return app.received(engine::channels::Lifecycle, "exitRequested").size();
}

// Collects the state argument of each stateChanged message in the order received, for example
// paused then resumed after a minimise and restore.
QStringList states(const FakeApp& app)
{
    QStringList found;
    for (const auto& r : app.received(engine::channels::Lifecycle, "stateChanged"))
        found << r.args[u"state"].toString();
    return found;
}

} // namespace

TEST_F(HostFixture, CloseAsksTheAppAndQuitsOnItsAnswer)
{
    createWindow();
    window->show();
    // close() returns false because the close is refused while the app is asked, so the window is
    // still visible straight after.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 2000));
    EXPECT_EQ(exitRequests(fakeApp), 1u);
    // The window is hidden only once the app's answer has led to the quit.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HostFixture, CloseQuitsAfterTheTimeoutWhenTheAppDoesNotAnswer)
{
    // With no answer at all, only the one-second timeout can end the wait.
    fakeApp.setExitAnswer(std::nullopt);
    options.exitTimeout = std::chrono::milliseconds(1000);
    createWindow();
    window->show();
    window->close();
    // A second request while waiting asks nothing more.
    window->findChild<QAction*>("actionQuit")->trigger();
    // Waiting on the request rather than for a fixed time keeps this check well inside the 1000 ms
    // timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitRequests(fakeApp) == 1; }, 2000));
    // The app has been asked but has not answered and the timeout has not yet passed, so there is
    // no quit yet.
    EXPECT_EQ(quitCount, 0);
    // The 3000 ms wait covers the 1000 ms timeout with room to spare.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 3000));
    EXPECT_EQ(exitRequests(fakeApp), 1u);
    // One more full timeout shows that the Quit triggered while waiting brought no second quit.
    QTest::qWait(options.exitTimeout.count());
    EXPECT_EQ(quitCount, 1);
}

TEST_F(HostFixture, QuitFromTheMenuAndFromTheApplicationAsksTheApp)
{
    createWindow();
    window->show();
    window->findChild<QAction*>("actionQuit")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 2000));
    EXPECT_EQ(exitRequests(fakeApp), 1u);
}

TEST_F(HostFixture, CtrlQQuitsFromTheWindowWithoutAMenuStrip)
{
    createWindow();
    EXPECT_EQ(window->findChild<QMenuBar*>(), nullptr) << "the menu comes after the first frame";
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The menu bar is built after the first frame, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QMenuBar*>() != nullptr; }, 5000));
    QMenuBar* bar = window->findChild<QMenuBar*>();
    EXPECT_FALSE(bar->isVisible()) << "no strip above the app's own bar";
    ASSERT_EQ(bar->actions().size(), 1);
    // The bar's one menu holds the window's actionQuit, and the Ctrl+Q below quits even though the
    // bar is never shown.
    EXPECT_TRUE(bar->actions().first()->menu()->actions().contains(window->findChild<QAction*>("actionQuit")));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 2000));
    EXPECT_EQ(exitRequests(fakeApp), 1u);
}

TEST_F(HostFixture, ApplicationQuitRequestIsInterceptedToo)
{
    // With no answer the window stays up long enough to show that the Quit event did not close it.
    fakeApp.setExitAnswer(std::nullopt);
    createWindow();
    window->show();
    QEvent quitEvent(QEvent::Quit);
    // sendEvent delivers synchronously, so the window being visible right after shows the event
    // was intercepted rather than ending the run.
    QCoreApplication::sendEvent(qApp, &quitEvent);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitRequests(fakeApp) == 1; }, 2000));
}

TEST_F(HostFixture, AnswerOtherThanExitKeepsTheWindowOpen)
{
    // Any answer other than the one that exits keeps the window open.
    fakeApp.setExitAnswer(QStringLiteral("cancel"));
    createWindow();
    window->show();
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitRequests(fakeApp) == 1; }, 2000));
    // exitPending turning false shows the answer has been taken in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->lifecycle()->exitPending(); }, 2000));
    // Waiting past the exit timeout plus 100 ms shows the answer also stopped the timeout from
    // quitting later.
    QTest::qWait(options.exitTimeout.count() + 100);
    EXPECT_EQ(quitCount, 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HostFixture, MinimisingPausesAndRestoringResumes)
{
    createWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states(fakeApp).contains("paused"); }, 2000));
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states(fakeApp).contains("resumed"); }, 2000));
    // Hiding and showing count as another pause and resume, so resumed is reported twice.
    window->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states(fakeApp).count("resumed") == 2; }, 2000));
    // Filtering drops any other states reported in between and checks that pauses and resumes
    // alternate in this order.
    EXPECT_EQ(states(fakeApp).filter(QRegularExpression("paused|resumed")),
              (QStringList{"paused", "resumed", "paused", "resumed"}));
}

TEST_F(HostFixture, ApplicationStateChangesReachTheApp)
{
    createWindow();
    // These are called directly with the window never shown, so exactly these two states arrive,
    // as inactive and active, in call order.
    window->lifecycle()->applicationStateChanged(Qt::ApplicationInactive);
    window->lifecycle()->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return states(fakeApp).size() == 2; }, 2000));
    EXPECT_EQ(states(fakeApp), (QStringList{"inactive", "active"}));
}

TEST_F(HostFixture, AppThatStaysOpenCanQuitLaterWithoutBeingAskedAgain)
{
    // The app could not save and asks its user; they choose to quit anyway long after the request.
    fakeApp.setExitAnswer(QStringLiteral("stay"));
    // Only the app's message can end the run within the test.
    options.exitTimeout = std::chrono::minutes(10);
    createWindow();
    window->show();
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->lifecycle()->exitPending(); }, 2000));
    EXPECT_EQ(quitCount, 0);
    EXPECT_TRUE(window->isVisible());

    // The app's own quit message ends the run without a second exitRequested, long after the first
    // request was answered.
    fakeApp.notify(engine::channels::Lifecycle, "quit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 2000));
    EXPECT_EQ(exitRequests(fakeApp), 1u);
    EXPECT_FALSE(window->isVisible());
}
