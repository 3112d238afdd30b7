/*
 * Starts the whole app composition inside a test host and checks what start-up leaves behind: the
 * window title, minimum size and first frame, the time zone, settings applied to the app state,
 * the first database, work deferred to the first frame, and dialogs or snack bars about problems
 * found while starting. Each test builds an AppComposition on a plain QWidget, points it at
 * folders in a temporary directory and runs its main task with runTask. The fixture resets the
 * settings and credential singletons and puts the time format and app zone back afterwards,
 * because those are process-wide.
 */
#include "domain/time_format.h"
#include "domain/timezone_utils.h"
#include "main.h"
#include "screens/home_page.h"
#include "screens/root_view.h"
#include "services/app_state.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_scheduler.h"
#include "support/full_disk_vfs.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"

#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class AppStartupTest : public ::testing::Test {
protected:
    // The app zone is saved before any test changes it. The window is 1000 by 700 so the layout
    // test knows the width the hidden window offers.
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        m_savedZone = TimeZoneUtils::appZone();
        m_window.resize(1000, 700);
    }
    void TearDown() override
    {
        // Ends the app before the process-wide time format, app zone and settings are set back for
        // the next test.
        m_app.reset();
        TimeFormat::set(QStringLiteral("24HR"));
        TimeZoneUtils::setAppZone(m_savedZone);
        SettingsManager::reset();
    }

    // setDataFolders comes before main(), which creates the store under the support folder (see
    // the first-start test). Tests read the app's state right after this returns.
    AppComposition& start()
    {
        m_app = std::make_unique<AppComposition>(&m_window);
        m_app->setDataFolders(m_dataDir.filePath(QStringLiteral("support")),
                              m_dataDir.filePath(QStringLiteral("documents")));
        runTask(m_app->main());
        return *m_app;
    }

    TestHost host;
    QTemporaryDir m_dataDir;
    QWidget m_window;
    // Declared after m_window, so it is destroyed first, while the window it was given still
    // exists; m_dataDir and host outlive both.
    std::unique_ptr<AppComposition> m_app;
    QTimeZone m_savedZone;
};

TEST_F(AppStartupTest, StartsInOrderAndShowsTheRootView)
{
    // The stored size, 2000 by 1500, is larger than the 1300 by 950 screen. The first frame
    // checked below, 1200 by 900 at the frame's own corner, shows the size was cut down rather
    // than restored as stored.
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
    // The global navigator key must lead to the root view's navigator, so code reaching it through
    // AppKeys reaches this one.
    EXPECT_EQ(AppKeys::navigator(), app.rootView()->navigator());
    EXPECT_FALSE(app.rootView()->adminBannerShown());
    EXPECT_TRUE(host.startupFailures().isEmpty());
}

// What the home page held when the app showed its root view, while the window was still hidden.
struct ShownState {
    // Each default is the value the layout test rejects, so a watcher that never recorded anything
    // fails every expectation instead of passing.
    bool shown = false;
    bool waiting = true;
    bool wide = false;
    bool sidePanel = false;
    bool listDrawer = true;
};

class RootShowWatcher : public QObject {
public:
    // Installing on the content parent sees only its direct children. eventFilter then installs
    // itself on each child as it is added, so the whole tree built later under the window is
    // watched.
    explicit RootShowWatcher(QWidget* contentParent) { contentParent->installEventFilter(this); }
    ShownState state;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        // ShowToParent arrives when a widget becomes visible under a parent that may itself be
        // hidden. The home page is recorded as it stood when the root view was made visible, and
        // only the first such show counts.
        if (event->type() == QEvent::ShowToParent && !state.shown && qobject_cast<TheBrambleworx*>(watched)) {
            auto* home = watched->findChild<AppHomePage*>();
            // With no home page found, waiting is true and each layout flag is false: the values
            // the test rejects.
            state = {true, !home || home->isWaiting(), home && home->isWideLayout(), home && home->sidePanel(),
                     home && home->listDrawer()};
        }
        // Returning false passes every event on to its target; the filter only watches.
        return false;
    }
};

TEST_F(AppStartupTest, TheRootViewShowsWithTheHomePagesFirstContentBuiltForTheWindowsWidth)
{
    RootShowWatcher watcher(&m_window);
    start();
    // m_window is never shown here; the wait ends when the root view is shown to its parent inside
    // the hidden window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.state.shown; }, 5000));
    EXPECT_FALSE(watcher.state.waiting) << "the selected list's rows, not a progress indicator";
    EXPECT_TRUE(watcher.state.wide) << "laid out at the hidden window's 1000 pixels";
    EXPECT_TRUE(watcher.state.sidePanel);
    EXPECT_FALSE(watcher.state.listDrawer) << "no narrow layout built first and thrown away";
}

TEST_F(AppStartupTest, TheFirstStartCreatesTheDatabaseAndSelectsAList)
{
    AppComposition& app = start();
    // The first start creates the database file in a release folder under support. The fresh store
    // holds three lists, and the first is selected.
    EXPECT_TRUE(QFile::exists(m_dataDir.filePath(QStringLiteral("support/release/brambleworx_v2.sqlite"))));
    ASSERT_NE(app.appState(), nullptr);
    ASSERT_EQ(app.appState()->lists().size(), 3u);
    ASSERT_TRUE(app.appState()->selectedList());
    EXPECT_EQ(app.appState()->selectedList()->id, app.appState()->lists().front().id);
    EXPECT_EQ(host.notifications().callCount(QStringLiteral("initialize")), 1);
    // The sync and the backup check wait for the first frame.
    EXPECT_FALSE(app.appState()->syncScheduler().isStarted());
    // Showing the window brings the first frame, after which the sync scheduler must start within
    // five seconds.
    m_window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.appState()->syncScheduler().isStarted(); }, 5000));
}

TEST_F(AppStartupTest, SettingsAreAppliedToTheState)
{
    host.settings().setStored("timeFormat", "12HR");
    // The stored app state carries the task being edited. Start must hand both its editor data and
    // its task id to the app state.
    host.settings().setStored("appState",
                              R"({"version":"2.0.0","build":"7","taskId":"t-1",)"
                              R"("taskEditorData":{"listId":"l-1","type":"task","sortOrder":3,"title":"Draft"}})");
    AppComposition& app = start();
    EXPECT_FALSE(TimeFormat::is24Hour());
    ASSERT_TRUE(app.appState()->restoredEditorData());
    EXPECT_EQ(app.appState()->restoredEditorData()->title, QStringLiteral("Draft"));
    EXPECT_EQ(app.appState()->editingTaskId(), QStringLiteral("t-1"));
}

TEST_F(AppStartupTest, ATappedNotificationSelectsItsList)
{
    AppComposition& app = start();
    const TaskList target = app.appState()->lists().back();
    // The payload is JSON text naming a list id. The last list is used so that selecting it
    // differs from the first start's choice of the first list.
    const QString payload = QStringLiteral(R"({"listId":"%1"})").arg(target.id);
    host.notifications().tap(engine::Value(payload));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.appState()->selectedList()->id == target.id; }, 5000));
}

TEST_F(AppStartupTest, APreviousVersionFileThatCannotBeImportedIsReportedAfterTheFirstFrame)
{
    QDir().mkpath(m_dataDir.filePath(QStringLiteral("documents")));
    const QString oldFile = m_dataDir.filePath(QStringLiteral("documents/brambleworx.sqlite"));
    {
        // An old-version file of 4096 identical bytes that is no database. Start must still make a
        // fresh store and, once the window is shown, open one dialog naming the file's path.
        QFile garbage(oldFile);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, '\x5a'));
    }
    AppComposition& app = start();
    EXPECT_EQ(app.appState()->lists().size(), 3u) << "a fresh start all the same";
    m_window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.rootView()->navigator()->openDialogCount() == 1; }, 5000));
    auto* text = m_window.findChild<QLabel*>(QStringLiteral("dialogText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(oldFile)) << text->text().toStdString();
}

TEST_F(AppStartupTest, SettingsFileMovedAsideIsToldAfterTheFirstFrame)
{
    const QString movedTo = QStringLiteral("/cfg/settings.json.broken-2024-07-01T09-00-00");
    // The settings host reports that its file was moved aside. The dialog after the first frame
    // must quote both the new path and the reason.
    host.settings().setBrokenFile(
        engine::ValueMap{{"path", "/cfg/settings.json"}, {"movedTo", movedTo}, {"reason", "it is larger than 64 MB"}});
    AppComposition& app = start();
    m_window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.rootView()->navigator()->openDialogCount() == 1; }, 5000));
    auto* text = m_window.findChild<QLabel*>(QStringLiteral("dialogText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(movedTo)) << text->text().toStdString();
    EXPECT_TRUE(text->text().contains(QStringLiteral("it is larger than 64 MB"))) << text->text().toStdString();
}

TEST_F(AppStartupTest, ADiskTooFullForTheStoresLogShowsTheListsAndSaysSoAfterTheFirstFrame)
{
    FullDiskVfs disk;
    // The first start makes the store while the disk has room. The second runs with writes
    // failing, must still load the three lists, and must show the disk-full snack bar once the
    // window is shown.
    start();
    m_app.reset();
    disk.setFull(true);
    AppComposition& app = start();
    EXPECT_EQ(app.appState()->lists().size(), 3u);
    m_window.show();
    QLabel* text = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            text = m_window.findChild<QLabel*>(QStringLiteral("snackBarText"));
            return text && text->isVisible() && text->text().startsWith(QStringLiteral("The disk is full"));
        },
        5000));
    // Ended here while disk, a local of this function, still exists; otherwise m_app would outlive
    // it until TearDown.
    m_app.reset();
}

TEST_F(AppStartupTest, UnknownZoneNameGivesUtc)
{
    // An unknown zone name leaves the app zone at UTC instead of failing the start.
    host.timeZone().setZoneName("Mars/Olympus_Mons");
    start();
    EXPECT_EQ(TimeZoneUtils::appZone(), QTimeZone::utc());
}

TEST_F(AppStartupTest, AdminBannerFollowsTheFlag)
{
    host.settings().setStored("adminMode", true);
    AppComposition& app = start();
    EXPECT_TRUE(app.rootView()->adminBannerShown());
    // The banner follows the flag after start as well as at start.
    app.appState()->setAdminMode(false);
    EXPECT_FALSE(app.rootView()->adminBannerShown());
}

TEST_F(AppStartupTest, QuitRequestSavesTheWindowSizeBeforeAnsweringExit)
{
    start();
    // The frame changes after start, with a fractional width. The saved text keeps one decimal
    // (1024.5 and 768.0), and the settings are flushed before the exit reply.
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
    // Five resizes 100 ms apart, and no write while they go on. Exactly one write must follow
    // within three seconds, storing the frame rect's 900 by 650 rather than the last widget width
    // of 940.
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
