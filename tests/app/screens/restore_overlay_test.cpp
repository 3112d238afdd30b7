// While a restore runs its overlay is modal for the whole window: no key, focus return, shortcut or click
// reaches the pages and dialogs beneath it, and the keyboard comes back where it was once it has ended.

#include "screens/root_view.h"

#include "app/widgets/kit_test_window.h"
#include "operations/app_connection.h"
#include "screens/auto_backups_dialog.h"
#include "screens/settings_page.h"
#include "services/app_state.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/long_work_display.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/work/store_write_gate.h"
#include "support/backup_text.h"
#include "support/queued_file_panels.h"
#include "support/run_task.h"
#include "support/temporary_home.h"
#include "support/test_host.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/kit/work_indicator.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class RestoreOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_home.isValid());
        SettingsManager::reset();
        CredentialStore::reset();
        PackageInfo::resetCache();
        state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(m_dir.filePath(QStringLiteral("support")), QString())));
        runTask(state->bootstrap());
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new TheBrambleworx(state.get(), nullptr, window.get());
        layout->addWidget(root);
        QObject::connect(root->snackBarHost(), &SnackBarHost::shown,
                         [this](const QString& text, bool) { snacks << text; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        pass.reset();
        QCoreApplication::processEvents();
        host.closeAppChannel();
        window.reset();
        state.reset();
        SettingsManager::reset();
        CredentialStore::reset();
        PackageInfo::resetCache();
    }

    Navigator* navigator() const { return root->navigator(); }
    WorkIndicator* overlay() const { return root->findChild<WorkIndicator*>(QStringLiteral("workIndicator")); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    template <class D = QDialog>
    D* shownDialog(const char* name) const
    {
        for (D* dialog : window->findChildren<D*>(QString::fromLatin1(name))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Answers "Restore backup?" with OK by a click, and waits until the dialog has gone and its focus
    // return has run.
    void confirmRestore()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog("promptDialog") != nullptr; }, 10000));
        QPointer<QDialog> question = shownDialog("promptDialog");
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("promptButton1")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }, 5000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(overlay()->isVisible());
        ASSERT_EQ(overlay()->text(), QStringLiteral("Restoring the backup…"));
    }
    // Keys as the window gives them: to the widget with the keyboard.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }

    TestHost host;
    QTemporaryDir m_dir;
    TemporaryHome m_home;
    QueuedFilePanels panels;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    TheBrambleworx* root = nullptr;
    QStringList snacks;
    // Held by a test: the restore waits for it, its overlay shown.
    std::optional<StoreWriteGate::WritePass> pass;
};

TEST_F(RestoreOverlayTest, AfterRestoreBackupTheKeyboardStaysOnTheOverlayAndComesBackAtTheEnd)
{
    const QString backup = m_dir.filePath(QStringLiteral("backup.json"));
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(backupTextOf(state->database()));
    file.close();
    pass = runTask(StoreWriteGate::write());

    SettingsPage* settings = openSettingsPage(state.get());
    auto* restoreButton = settings->findChild<QPushButton*>(QStringLiteral("settingsRestoreBackup"));
    restoreButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), restoreButton);
    panels.queue(backup);
    press(Qt::Key_Space);
    confirmRestore();

    // The question's focus return does not reach the button beneath, nor do Space, Tab or a click.
    EXPECT_EQ(focused(), overlay());
    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), overlay());
    press(Qt::Key_Space);
    QTest::mouseClick(restoreButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(panels.asked().size(), 1u) << "no second restore";
    EXPECT_EQ(shownDialog("promptDialog"), nullptr);

    pass.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snacks.contains(QStringLiteral("Restore OK!")); }, 30000));
    EXPECT_FALSE(overlay()->isVisible());
    EXPECT_EQ(focused(), restoreButton);
}

TEST_F(RestoreOverlayTest, TheAutoBackupsDialogClosesAsTheRestoreBegins)
{
    runTask(BackupManager::performAutoBackup(state->database()));
    pass = runTask(StoreWriteGate::write());
    SettingsPage* settings = openSettingsPage(state.get());
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("settingsChooseAutoBackup")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog<AutoBackupsDialog>("autoBackupsDialog"); }, 5000));
    QPointer<AutoBackupsDialog> dialog = shownDialog<AutoBackupsDialog>("autoBackupsDialog");
    QPointer<QToolButton> restore = dialog->findChild<QToolButton*>(QStringLiteral("autoBackupRestore0"));
    QTest::mouseClick(restore, Qt::LeftButton);
    confirmRestore();

    // Nothing is left above the overlay to click: a click on the list's restore button starts nothing.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    if (restore && restore->isVisible())
        QTest::mouseClick(restore, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownDialog("promptDialog"), nullptr) << "no second restore";

    pass.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snacks.contains(QStringLiteral("Restore OK!")); }, 30000));
    EXPECT_EQ(navigator()->openDialogCount(), 0);
}

TEST_F(RestoreOverlayTest, NoKeyShortcutFocusOrClickReachesThePageOrADialogBeneath)
{
    // A widget of the home page has the keyboard, and a dialog that cannot be dismissed is open.
    QWidget* home = navigator()->currentPage();
    QWidget* beneath = nullptr;
    for (QWidget* widget : home->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            beneath = widget;
            break;
        }
    }
    ASSERT_NE(beneath, nullptr);
    beneath->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), beneath);

    LongWorkDisplay::Showing shown = LongWorkDisplay::show({QStringLiteral("Restoring the backup…"), nullptr, true});
    EXPECT_EQ(focused(), overlay());
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator()->depth(), 1) << "no search page";
    EXPECT_EQ(focused(), overlay());

    // The keyboard given to a widget beneath (as a dialog's focus return does) stays on the overlay.
    beneath->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(focused(), overlay());

    // A dialog opened meanwhile that may not be dismissed stays, but takes no click.
    auto* stuck = new AppDialog(QStringLiteral("Stuck"));
    stuck->setObjectName(QStringLiteral("stuckDialog"));
    stuck->setDismissible(false);
    QPushButton* button = stuck->addButton(QStringLiteral("OK"), 1, QStringLiteral("stuckOk"));
    QSignalSpy finished(stuck, &QDialog::finished);
    navigator()->openDialog(stuck);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stuck));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);

    shown.end();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1) << "free again once the work has ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == beneath; }, 5000));
}

} // namespace
