/*
 * Checks the save and open file panels the host shows for calls on the file panels channel. Each
 * test starts a call without waiting and finds the panel among the window's children by object
 * name. It inspects the panel's title, filters and placement, then accepts or rejects it so the
 * pending reply arrives. Placement is judged by comparing centers within a two-pixel Manhattan
 * distance.
 */
#include "host_fixture.h"

#include "engine/channels.h"

#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QTest>

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

QFileDialog* waitForPanel(QWidget* window, const char* name)
{
    QFileDialog* panel = nullptr;
    // Polls for up to five seconds because the panel appears only after the call is handled in the
    // event loop; a panel that is found but not yet visible keeps the wait going.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            panel = window->findChild<QFileDialog*>(name);
            return panel && panel->isVisible();
        },
        5000))
        << "no panel " << name << " was shown";
    // After a failed wait this may be null or a hidden panel, so callers assert non-null before
    // using it.
    return panel;
}

} // namespace

TEST_F(HostFixture, SavePanelAnswersTheChosenPath)
{
    createWindow();
    window->setGeometry(100, 100, 500, 400);
    window->show();
    QTemporaryDir folder;

    // callLater is used rather than call, because call would block on a reply that only comes once
    // the panel closes.
    const auto reply = fakeApp.callLater(engine::channels::FilePanels, "saveFile",
                                         ValueMap{{"title", "Save backup"},
                                                  {"suggestedName", "backup.json"},
                                                  {"filters", ValueList{"Backup files (*.json)"}},
                                                  {"directory", folder.path()}});
    QFileDialog* panel = waitForPanel(window.get(), "saveFilePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Save backup");
    auto* title = panel->findChild<QLabel*>("filePanelTitle");
    // The panel has no window frame, so its title must also be shown in a label inside it.
    ASSERT_NE(title, nullptr) << "frameless, the panel shows its title itself";
    EXPECT_EQ(title->text(), "Save backup");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(panel->nameFilters(), QStringList{"Backup files (*.json)"});
    // The centers must lie within two pixels of each other; for example, an offset of (1, 1)
    // passes and (2, 1) fails.
    EXPECT_LE((panel->geometry().center() - window->geometry().center()).manhattanLength(), 2) << "over the window";
    EXPECT_TRUE(window->screen()->availableGeometry().contains(panel->geometry()));
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint) << "no frame for minimize and maximize";
    // No reply yet: the call stays pending while the panel is open.
    EXPECT_FALSE(reply->has_value());

    // Accepting as offered: the suggested name in the given folder.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->has_value(); }, 5000));
    // Accepting the panel unchanged answers the suggested name joined to the given directory.
    EXPECT_EQ((*reply)->value, Value(folder.filePath("backup.json")));
}

// A panel fits a narrow window and stays over the window wherever it moves, as the app's dialogs do.
TEST_F(HostFixture, APanelFitsItsWindowAndGoesWhereTheWindowGoes)
{
    createWindow();
    // Narrow, and on the test screen (800 x 600) wherever it goes here.
    window->setGeometry(60, 20, 420, 560);
    window->show();
    QTemporaryDir folder;
    const auto reply = fakeApp.callLater(engine::channels::FilePanels, "openFile",
                                         ValueMap{{"title", "Restore backup"}, {"directory", folder.path()}});
    QFileDialog* panel = waitForPanel(window.get(), "openFilePanel");
    ASSERT_NE(panel, nullptr);
    // In a 420 by 560 window the panel must shrink to lie entirely inside the window's rectangle.
    EXPECT_TRUE(window->geometry().contains(panel->geometry()))
        << "panel " << panel->width() << " wide over a window " << window->width() << " wide";
    EXPECT_LE((panel->geometry().center() - window->geometry().center()).manhattanLength(), 2);

    window->move(320, 30);
    // After the window moves, the panel must follow it and re-center within five seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (panel->geometry().center() - window->geometry().center()).manhattanLength() <= 2; }, 5000))
        << "the panel stayed behind";
    // Rejecting ends the pending call, so its reply can be awaited before the test ends.
    panel->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->has_value(); }, 5000));
}

TEST_F(HostFixture, CancelledOpenPanelAnswersNull)
{
    createWindow();
    window->show();
    QTemporaryDir folder;

    const auto reply =
        fakeApp.callLater(engine::channels::FilePanels, "openFile",
                          ValueMap{{"title", "Restore"}, {"filters", ValueList{}}, {"directory", folder.path()}});
    QFileDialog* panel = waitForPanel(window.get(), "openFilePanel");
    ASSERT_NE(panel, nullptr);
    panel->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->has_value(); }, 5000));
    // Cancelling is a success whose value is null, not an error.
    EXPECT_TRUE((*reply)->isSuccess());
    EXPECT_TRUE((*reply)->value.isNull());
}
