#include "main.h"
#include "root_view.h"
#include "services/credential_store.h"
#include "services/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "util/timezone_utils.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class AppStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        m_savedZone = TimeZoneUtils::appZone();
        m_window.resize(1000, 700);
    }
    void TearDown() override
    {
        m_app.reset();
        TimeZoneUtils::setAppZone(m_savedZone);
        SettingsManager::reset();
    }

    AppComposition& start()
    {
        m_app = std::make_unique<AppComposition>(&m_window);
        runTask(m_app->main());
        return *m_app;
    }

    TestHost host;
    QWidget m_window;
    std::unique_ptr<AppComposition> m_app;
    QTimeZone m_savedZone;
};

TEST_F(AppStartupTest, StartsInOrderAndShowsTheRootView)
{
    host.settings().setStored("windowSize", "2000.0,1500.0");
    host.window().setFrameRect(QRectF(100, 50, 800, 600));
    host.window().setScreenRect(QRectF(0, 0, 1300, 950));
    host.timeZone().setZoneName("Europe/London");

    AppComposition& app = start();

    EXPECT_EQ(host.window().title(), QStringLiteral("The Brambleworx"));
    EXPECT_EQ(host.window().minimumSizes(), QList<QSizeF>{QSizeF(400, 400)});
    ASSERT_FALSE(host.window().framesSet().isEmpty());
    EXPECT_EQ(host.window().framesSet().first(), QRectF(100, 50, 1200, 900));
    EXPECT_EQ(TimeZoneUtils::appZone().id(), QByteArray("Europe/London"));
    ASSERT_NE(app.rootView(), nullptr);
    EXPECT_EQ(AppKeys::navigator(), app.rootView()->navigator());
    EXPECT_FALSE(app.rootView()->adminBannerShown());
    EXPECT_TRUE(host.startupFailures().isEmpty());
}

TEST_F(AppStartupTest, UnknownZoneNameGivesUtc)
{
    host.timeZone().setZoneName("Mars/Olympus_Mons");
    start();
    EXPECT_EQ(TimeZoneUtils::appZone(), QTimeZone::utc());
}

TEST_F(AppStartupTest, AdminBannerFollowsTheFlag)
{
    host.settings().setStored("adminMode", true);
    AppComposition& app = start();
    EXPECT_TRUE(app.rootView()->adminBannerShown());
    app.rootView()->setAdminMode(false);
    EXPECT_FALSE(app.rootView()->adminBannerShown());
}

TEST_F(AppStartupTest, QuitRequestSavesTheWindowSizeBeforeAnsweringExit)
{
    start();
    host.window().setFrameRect(QRectF(10, 20, 1024.5, 768));
    const engine::Reply reply = runTask(host.requestExit());
    EXPECT_EQ(reply.value, engine::Value("exit"));
    EXPECT_EQ(host.settings().stored("windowSize"), engine::Value("1024.5,768.0"));
    EXPECT_GE(host.settings().flushCount(), 1);
}

TEST_F(AppStartupTest, ResizesAreSavedOnceAfterTheLastChange)
{
    AppComposition& app = start();
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    // Let the start-up resize settle and be saved.
    QTest::qWait(1300);
    const int before = host.settings().writeCount();
    host.window().setFrameRect(QRectF(0, 0, 900, 650));
    for (int i = 0; i < 5; ++i) {
        m_window.resize(900 + i * 10, 650);
        QTest::qWait(100);
    }
    EXPECT_EQ(host.settings().writeCount(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.settings().writeCount() == before + 1; }, 3000));
    EXPECT_EQ(host.settings().stored("windowSize"), engine::Value("900.0,650.0"));
    Q_UNUSED(app);
}

} // namespace
