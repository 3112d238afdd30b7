/*
 * Drives the settings page through its widgets and checks what it shows, what it stores through
 * SettingsManager and which snack-bar messages it reports. Each test seeds stored preferences or
 * files, opens the page with open(), then clicks buttons, picks combo entries and flips switches
 * by object name. The fixture records every snack-bar message in snacks through a callback
 * installed in SetUp. It queues the answers that file panels and prompts will give, and feeds the
 * page a monotonic clock read from nowUs so tap timing is exact. press() waits for
 * operationFinished, so asynchronous exports, restores and deletions are done before the
 * assertions after it run.
 */
#include "screens/settings_page.h"

#include "app/widgets/list_widgets_fixture.h"
#include "database/backup_reader.h"
#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "domain/time_format.h"
#include "engine/bounded_json.h"
#include "screens/auto_backups_dialog.h"
#include "screens/debug_db_viewer.h"
#include "screens/main_menu.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "support/label_prompter.h"
#include "support/loopback_server.h"
#include "support/queued_file_panels.h"
#include "support/store_fixture.h"
#include "support/temporary_home.h"
#include "widgets/kit/app_switch.h"
#include "widgets/kit/page_column.h"
#include "widgets/pickers/date_time_spinner_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimeZone>
#include <QToolButton>

namespace {

// One recorded snack-bar message. The defaulted equality compares text, error flag and duration,
// so a test can compare a whole vector of messages in one EXPECT_EQ.
struct Snack {
    QString text;
    bool isError = false;
    int durationMs = 0;
    bool operator==(const Snack&) const = default;
};

// Lets gtest print a Snack in failure output: the quoted text, " (error)" when isError is set,
// then the duration in milliseconds.
void PrintTo(const Snack& snack, std::ostream* os)
{
    *os << '"' << snack.text.toStdString() << '"' << (snack.isError ? " (error)" : "") << ' ' << snack.durationMs;
}

// Builds an expected message carrying the standard on-screen duration, so a test only states the
// text and, for failures, the error flag.
Snack told(const QString& text, bool isError = false)
{
    return Snack{text, isError, AppSnackBar::kScreenDurationMs};
}

// Fixture shared by every settings page test. It owns the temporary home, prompt and file-panel
// queues, the recorded snacks and the fake clock value.
class SettingsPageTest : public ListWidgetsFixture {
protected:
    void SetUp() override
    {
        // Stops before any setup if the temporary home could not be made, because autoBackupDir()
        // and the backup tests build their paths from it.
        ASSERT_TRUE(m_home.isValid());
        ListWidgetsFixture::SetUp();
        // The callback captures this, so TearDown installs an empty one; otherwise a later message
        // would be pushed into the vector of a destroyed fixture.
        AppSnackBar::install([this](const QString& text, bool isError, int durationMs) {
            snacks.push_back({text, isError, durationMs});
        });
        // Clears cached package data so each test reads the version line afresh; TearDown repeats
        // it for whatever runs next.
        PackageInfo::resetCache();
    }
    void TearDown() override
    {
        ListWidgetsFixture::TearDown();
        AppSnackBar::install({});
        PackageInfo::resetCache();
    }

    // Opens the page on the shared app state, gives it the fake clock and waits up to five seconds
    // for isLoaded(). A timeout is recorded with EXPECT, so the page is still returned.
    SettingsPage* open()
    {
        settings = openSettingsPage(state.get());
        // Must be set before any tap on the version line, since the tap counting reads this clock
        // rather than real time.
        settings->setMonotonicClock([this] { return nowUs; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return settings->isLoaded(); }, 5000));
        return settings;
    }
    // Looks a child up by object name. A missing widget is reported together with its name and
    // yields nullptr.
    template <class W = QWidget>
    W* find(const char* name) const
    {
        W* found = settings->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks a button and waits until the operation it started has finished.
    void press(const char* name)
    {
        // The spy is made before the click so that a signal emitted during click() itself is still
        // counted.
        QSignalSpy finished(settings, &SettingsPage::operationFinished);
        auto* button = find<QAbstractButton>(name);
        // Refuses hidden or disabled buttons, so a test never presses something the user could
        // not.
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << name;
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000)) << name;
    }
    // setCurrentIndex alone does not emit activated(), which Qt only sends for user choices. The
    // signal is emitted by hand so the page reacts as it would to a real pick.
    void choose(const char* box, const QString& text)
    {
        auto* combo = find<QComboBox>(box);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Moves the fake clock forward by gapUs before each click, so successive taps reach the page
    // exactly gapUs microseconds apart.
    void tapVersionLine(int times, qint64 gapUs)
    {
        for (int i = 0; i < times; ++i) {
            nowUs += gapUs;
            QTest::mouseClick(find<QPushButton>("settingsVersionLine"), Qt::LeftButton);
        }
    }
    // Adds a task to the first list with its completion time set to at, converted to UTC, and
    // returns the new task's id.
    QString completeOld(const QString& title, const QDateTime& at)
    {
        TasksCompanion task = newTask(state->lists().front().id, title);
        task.dateTimeCompleted = at.toUTC();
        return runTask(db().insertTask(task));
    }
    QString autoBackupDir() const { return m_home.filePath(BackupManager::kAutoBackupFolderName); }

    TemporaryHome m_home;
    LabelPrompter prompter;
    QueuedFilePanels panels;
    std::vector<Snack> snacks;
    SettingsPage* settings = nullptr;
    qint64 nowUs = 1'000'000'000;
};

TEST_F(SettingsPageTest, ShowsTheStoredPreferences)
{
    // Seeds every preference before the page opens, so the controls must show these loaded values
    // rather than defaults.
    runTask(SettingsManager::setTimeFormat(QStringLiteral("12HR")));
    runTask(SettingsManager::saveAlarmSoundTask(QStringLiteral("Foghorn")));
    runTask(SettingsManager::saveAlarmSoundAppt(QStringLiteral("Klaxon")));
    runTask(SettingsManager::saveMoveAnimation(QStringLiteral("None")));
    runTask(SettingsManager::setAutoBackupFrequency(QStringLiteral("6hourly")));
    runTask(SettingsManager::setWarnNoNotifications(false));
    open();

    EXPECT_EQ(find<QPushButton>("settingsVersionLine")->text(),
              QStringLiteral("App Version: 2.1.0 build: 42 compile: RELEASE "));
    EXPECT_EQ(find<QComboBox>("settingsTimeFormat")->currentText(), QStringLiteral("12 hour (AM/PM)"));
    EXPECT_EQ(find<QComboBox>("settingsDoneAnimation")->currentText(), QStringLiteral("Tick"));
    // The "Tick" done animation can be previewed, while the move animation set to "None" leaves
    // its preview disabled.
    EXPECT_TRUE(find<QToolButton>("settingsDoneAnimationPreview")->isEnabled());
    EXPECT_EQ(find<QComboBox>("settingsMoveAnimation")->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(find<QToolButton>("settingsMoveAnimationPreview")->isEnabled());
    // A name no longer in the table, and one that is.
    EXPECT_EQ(find<QComboBox>("settingsTaskSound")->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(find<QToolButton>("settingsTaskSoundPreview")->isEnabled());
    EXPECT_EQ(find<QComboBox>("settingsApptSound")->currentText(), QStringLiteral("Klaxon"));
    EXPECT_EQ(find<QComboBox>("settingsBackupFrequency")->currentText(), QStringLiteral("Every 6 hours"));
    EXPECT_TRUE(find<AppSwitch>("settingsAutoBackup")->isChecked());
    // Nothing has written an auto backup yet, so the label says never. The location is the
    // auto-backup folder inside the temporary home.
    EXPECT_EQ(find<QLabel>("settingsLastAutoBackup")->text(), QStringLiteral("Last auto backup: never"));
    EXPECT_EQ(find<QLabel>("settingsBackupLocation")->text(), QStringLiteral("Location: ") + autoBackupDir());
    EXPECT_FALSE(find<AppSwitch>("settingsWarnNoNotifications")->isChecked());
    // The admin block stays hidden until seven quick taps on the version line.
    EXPECT_FALSE(find<QWidget>("settingsAdminBlock")->isVisible());
}

TEST_F(SettingsPageTest, TheRowsStandInAColumnOfReadableWidthCentredOnAWidePage)
{
    // At 1400 pixels the column is capped at kPageColumnMaxWidth. Its centre must lie within 12
    // pixels of the page centre, the slack allowing for a scroll bar.
    window->resize(1400, 900);
    open();
    QCoreApplication::processEvents();
    auto* column = find<QWidget>("settingsColumn");
    EXPECT_EQ(column->width(), kPageColumnMaxWidth);
    const int centre = column->mapTo(settings, column->rect().center()).x();
    EXPECT_LE(std::abs(centre - settings->width() / 2), 12) << "centred, give or take the scroll bar";

    // A narrow page gives the column its whole width.
    window->resize(500, 900);
    QCoreApplication::processEvents();
    // At 500 pixels the cap is not reached, and the column fills the scroll area's viewport.
    EXPECT_EQ(column->width(), find<QScrollArea>("settingsScroll")->viewport()->width());
}

TEST_F(SettingsPageTest, ChoicesAreShownAndStored)
{
    open();
    choose("settingsTimeFormat", QStringLiteral("12 hour (AM/PM)"));
    // The choice is applied asynchronously, so the test first waits for the global TimeFormat to
    // switch and only then reads the stored value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TimeFormat::current() == QLatin1String("12HR"); }, 3000));
    EXPECT_EQ(runTask(SettingsManager::getTimeFormat()), QStringLiteral("12HR"));

    choose("settingsDeletedAnimation", QStringLiteral("None"));
    // Picking "None" disables that row's preview at once, while the stored value arrives later and
    // is waited for.
    EXPECT_FALSE(find<QToolButton>("settingsDeletedAnimationPreview")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runTask(SettingsManager::getDeletedAnimation()) == QStringLiteral("None"); }, 3000));

    // "[System sound]" cannot be previewed; "Klaxon" plays its file.
    choose("settingsTaskSound", QStringLiteral("[System sound]"));
    EXPECT_FALSE(find<QToolButton>("settingsTaskSoundPreview")->isEnabled());
    choose("settingsTaskSound", QStringLiteral("Klaxon"));
    ASSERT_TRUE(find<QToolButton>("settingsTaskSoundPreview")->isEnabled());
    QTest::mouseClick(find<QToolButton>("settingsTaskSoundPreview"), Qt::LeftButton);
    // The preview plays asynchronously; the host's audio records the played path, which must end
    // in the klaxon file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.audio().played().isEmpty(); }, 3000));
    EXPECT_TRUE(host.audio().played().front().endsWith(QStringLiteral("sounds/klaxon.wav")))
        << host.audio().played().front().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runTask(SettingsManager::getAlarmSoundTask()) == QStringLiteral("Klaxon"); }, 3000));

    QTest::mouseClick(find<AppSwitch>("settingsWarnNoNotifications"), Qt::LeftButton);
    // The switch starts on and one click turns it off; the stored flag follows asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runTask(SettingsManager::getWarnNoNotifications()); }, 3000));

    QTest::mouseClick(find<QPushButton>("settingsNotificationsButton"), Qt::LeftButton);
    // On this desktop build the notifications button only shows an explanatory message.
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Notifications are only supported on Android and IOS.")}));
}

TEST_F(SettingsPageTest, SevenQuickTapsSwitchAdminModeInAllThreePlaces)
{
    open();
    // Six taps 1.9 s apart are not enough. A seventh tap 2.0 s after the sixth switches admin mode
    // on, so a gap of exactly two seconds still counts as quick.
    tapVersionLine(6, 1'900'000);
    EXPECT_FALSE(settings->adminMode());
    tapVersionLine(1, 2'000'000);
    EXPECT_TRUE(settings->adminMode());
    EXPECT_TRUE(state->adminMode());
    EXPECT_TRUE(find<QWidget>("settingsAdminBlock")->isVisible());
    // The version line gains an admin suffix after the build kind, and the page, the shared state
    // and the stored setting all agree.
    EXPECT_TRUE(find<QPushButton>("settingsVersionLine")->text().endsWith(QStringLiteral("RELEASE  (admin)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(SettingsManager::isAdminMode()); }, 3000));

    // The eighth quick tap switches it off again; after a pause the count starts over.
    tapVersionLine(1, 10);
    EXPECT_FALSE(settings->adminMode());
    EXPECT_FALSE(state->adminMode());
    tapVersionLine(1, 2'000'001);
    EXPECT_FALSE(settings->adminMode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runTask(SettingsManager::isAdminMode()); }, 3000));
}

TEST_F(SettingsPageTest, ExportBackupSavesTheWholeStoreUnderTheLocalMinute)
{
    // Fixes the clock at a known local minute, so the suggested file name can be checked exactly:
    // the date, then the hour and minute, then the fixed suffix.
    Clock::setNowFunction([] { return localDateTime(QDate(2025, 1, 6), QTime(9, 5)).toUTC(); });
    open();
    const QString path = m_dir.filePath(QStringLiteral("backup.json"));
    // The save panel will answer with this path; panels.asked() records what the page suggested.
    panels.queue(path);
    press("settingsExportBackup");

    ASSERT_EQ(panels.asked().size(), 1u);
    EXPECT_EQ(panels.asked().front().suggestedName, QStringLiteral("2025-01-06_09-05-brambleworx-backup.json"));
    EXPECT_EQ(snacks, (std::vector<Snack>{told(QStringLiteral("Backup '") + path + QStringLiteral("' saved."))}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    // Only the top-level keys are checked; the first 200 bytes are printed when a key is missing.
    EXPECT_TRUE(json.contains("\"appName\"")) << json.left(200).toStdString();
    EXPECT_TRUE(json.contains("\"data\""));

    // A folder where the file should go: the failure's own text.
    snacks.clear();
    // A folder given as the target makes the write fail. The message must carry some cause after
    // its prefix and be flagged as an error.
    panels.queue(m_dir.path());
    press("settingsExportBackup");
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks.front().text.startsWith(QStringLiteral("Backup failed: "))) << snacks.front().text.toStdString();
    EXPECT_GT(snacks.front().text.size(), QStringLiteral("Backup failed: ").size());
    EXPECT_TRUE(snacks.front().isError);

    // Cancelled: nothing said.
    snacks.clear();
    // No answer is queued, so the panel reports a cancel.
    press("settingsExportBackup");
    EXPECT_TRUE(snacks.empty());
}

TEST_F(SettingsPageTest, RestoreBackupTellsSuccessAndEverythingElseAsAnError)
{
    open();
    const QString path = m_dir.filePath(QStringLiteral("backup.json"));
    panels.queue(path);
    // Exports first, so the restore further down has a real backup file to read.
    press("settingsExportBackup");
    snacks.clear();

    press("settingsRestoreBackup"); // the open panel cancelled
    // A cancelled open panel is reported as the same error as a failed restore.
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Error restoring backup", true)}));

    snacks.clear();
    panels.queue(path);
    // The restore asks for confirmation; "OK" is queued so it goes ahead.
    prompter.queue(QStringLiteral("OK"));
    press("settingsRestoreBackup");
    ASSERT_FALSE(snacks.empty());
    EXPECT_EQ(snacks.back(), told("Restore OK!"));
}

TEST_F(SettingsPageTest, SwitchingAutoBackupsOnWritesOneAndShowsItsTime)
{
    // Starts with auto backups off, which leaves the frequency box disabled.
    runTask(SettingsManager::setAutoBackupEnabled(false));
    open();
    EXPECT_FALSE(find<QComboBox>("settingsBackupFrequency")->isEnabled());

    // press() waits for the whole operation, which includes writing the first auto backup, so the
    // list already holds exactly one.
    press("settingsAutoBackup");
    EXPECT_TRUE(find<QComboBox>("settingsBackupFrequency")->isEnabled());
    EXPECT_TRUE(runTask(SettingsManager::isAutoBackupEnabled()));
    EXPECT_EQ(BackupManager::listAutoBackups().size(), 1);
    const std::optional<QDateTime> last = runTask(SettingsManager::getLastAutoBackupUtc());
    ASSERT_TRUE(last);
    // The label must be exactly what lastAutoBackupText makes of the stored time, not the "never"
    // text.
    EXPECT_EQ(find<QLabel>("settingsLastAutoBackup")->text(), lastAutoBackupText(last));
    EXPECT_NE(find<QLabel>("settingsLastAutoBackup")->text(), QStringLiteral("Last auto backup: never"));

    choose("settingsBackupFrequency", QStringLiteral("Hourly"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runTask(SettingsManager::getAutoBackupFrequency()) == QStringLiteral("hourly"); }, 3000));
}

TEST_F(SettingsPageTest, AutoBackupsAreOfferedToExportOrRestore)
{
    open();
    QTest::mouseClick(find<QPushButton>("settingsChooseAutoBackup"), Qt::LeftButton);
    // With an empty folder no dialog opens; only a message is shown.
    EXPECT_EQ(snacks, (std::vector<Snack>{told("No auto backups yet.")}));

    // Writes one backup, which the dialog lists first, so its row buttons end in 0.
    const QString backup = runTask(BackupManager::performAutoBackup(db()));
    snacks.clear();
    QTest::mouseClick(find<QPushButton>("settingsChooseAutoBackup"), Qt::LeftButton);
    AutoBackupsDialog* dialog = openDialog<AutoBackupsDialog>();
    ASSERT_NE(dialog, nullptr);

    const QString copy = m_dir.filePath(QStringLiteral("copy.json"));
    panels.queue(copy);
    // One spy serves the three actions below, so the counts 1, 2 and 3 mark the end of each.
    QSignalSpy finished(settings, &SettingsPage::operationFinished);
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("autoBackupExport0")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    // The export suggests the auto backup's own file name.
    EXPECT_EQ(panels.asked().back().suggestedName, QFileInfo(backup).fileName());
    EXPECT_EQ(snacks, (std::vector<Snack>{told(QStringLiteral("Backup '") + copy + QStringLiteral("' saved."))}));
    EXPECT_TRUE(QFile::exists(copy));

    // Declined: the dialog stays; confirmed: it closes.
    snacks.clear();
    prompter.queue(QStringLiteral("Cancel"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("autoBackupRestore0")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 5000));
    EXPECT_TRUE(snacks.empty());
    ASSERT_EQ(openDialog<AutoBackupsDialog>(), dialog);
    // The confirmation text quotes the backup's display label from BackupManager.
    EXPECT_TRUE(prompter.asked().back().text.contains(BackupManager::autoBackupLabel(QFileInfo(backup))));

    prompter.queue(QStringLiteral("OK"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("autoBackupRestore0")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }, 5000));
    ASSERT_FALSE(snacks.empty());
    EXPECT_EQ(snacks.back(), told("Restore OK!"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog<AutoBackupsDialog>() == nullptr; }, 3000));
}

TEST_F(SettingsPageTest, AnAutoBackupLargerThanABackupMayBeIsRefusedUnread)
{
    open();
    QFile huge(
        QDir(autoBackupDir()).filePath(BackupManager::kAutoBackupPrefix + QStringLiteral("2024-05-01T13-45.json")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(kBackupMaxBytes + 1)); // sparse: no disk is used
    huge.close();
    QTest::mouseClick(find<QPushButton>("settingsChooseAutoBackup"), Qt::LeftButton);
    AutoBackupsDialog* dialog = openDialog<AutoBackupsDialog>();
    ASSERT_NE(dialog, nullptr);

    QSignalSpy finished(settings, &SettingsPage::operationFinished);
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("autoBackupRestore0")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    // The size check comes before the confirmation, so no prompt is shown and the file's contents
    // are never read.
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(snacks,
              (std::vector<Snack>{told(QStringLiteral("Restore failed: ") + QFileInfo(huge).fileName()
                                           + QStringLiteral(" is larger than ") + engine::byteCountText(kBackupMaxBytes)
                                           + QStringLiteral(", too large for a backup"),
                                       true)}));
}

TEST_F(SettingsPageTest, AnUnreadableBackupFolderIsTold)
{
    open();
    // A file where the folder should be.
    ASSERT_TRUE(QDir(autoBackupDir()).removeRecursively());
    QFile blocker(autoBackupDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(find<QPushButton>("settingsChooseAutoBackup"), Qt::LeftButton);
    ASSERT_EQ(snacks.size(), 1u);
    // The message must start with the stated prefix; the cause after it is not checked.
    EXPECT_TRUE(snacks.front().text.startsWith(QStringLiteral("Could not read auto backups: ")));
    EXPECT_TRUE(snacks.front().isError);
}

TEST_F(SettingsPageTest, ExportingLeavesThePageGuardsBalanced)
{
    // Every guard on the page shares one count; one released too often frees it while the page lives, and a
    // later export then corrupts the heap.
    const auto guards = [](QObject* object) {
        auto* shared = QtSharedPointer::ExternalRefCountData::getAndRef(object);
        const int count = shared->weakref.loadRelaxed() - 1;
        shared->weakref.deref();
        return count;
    };
    open();
    const int before = guards(settings);
    for (int i = 0; i < 2; ++i) {
        press("settingsExportCompleted"); // the choice of lists dismissed
        // After each of two dismissed exports the count must be back where it started.
        EXPECT_EQ(guards(settings), before) << "export " << i + 1;
    }
}

TEST_F(SettingsPageTest, RemoveOldTasksCountsAsksAndTombstones)
{
    open();
    const QDate picked(2024, 6, 1);
    std::optional<DateTimeSpinnerOptions> asked;
    // Replaces the date picker with a coroutine that records its options and answers the chosen
    // date at once.
    settings->setDatePicker([&](DateTimeSpinnerOptions options) -> QCoro::Task<std::optional<QDate>> {
        asked = options;
        co_return picked;
    });
    // One second before the chosen day begins in UTC. The three tasks at this time and at one and
    // two days earlier are older than the day, while "on the day" at midnight is not, so the
    // prompt counts 3.
    const QDateTime before = QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59), QTimeZone::utc());
    const QString kept = completeOld(QStringLiteral("on the day"), QDateTime(picked, QTime(0, 0), QTimeZone::utc()));
    for (int i = 0; i < 3; ++i)
        completeOld(QStringLiteral("old %1").arg(i), before.addDays(-i));

    prompter.queue(QStringLiteral("Delete"));
    press("settingsRemoveOld");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Remove old tasks"));
    EXPECT_FALSE(asked->showTime);
    ASSERT_EQ(prompter.asked().size(), 1u);
    // The prompt names the chosen day through formatFriendlyDateTimeDay of its local midnight.
    const QString dayText = formatFriendlyDateTimeDay(localMidnight(picked));
    EXPECT_EQ(prompter.asked().front().title, QStringLiteral("Delete completed tasks?"));
    EXPECT_EQ(prompter.asked().front().text,
              QStringLiteral("This will permanently delete 3 completed task(s) older than ") + dayText
                  + QStringLiteral(".\n\nIf you want to keep them, export them or make a backup first."));
    EXPECT_EQ(snacks, (std::vector<Snack>{told("3 old completed tasks deleted.")}));
    // Counting before the following midnight finds only the task completed on the chosen day, so 1
    // row remains.
    EXPECT_EQ(runTask(db().countCompletedOlderThan(QDateTime(picked.addDays(1), QTime(0, 0), QTimeZone::utc()))), 1);

    // Nothing left older than the date: "Delete" is there but cannot be pressed.
    snacks.clear();
    press("settingsRemoveOld");
    // No answer is queued; the question is still asked, but with its "Delete" button disabled.
    ASSERT_EQ(prompter.asked().size(), 2u);
    const PromptRequest& none = prompter.asked().back();
    EXPECT_EQ(none.text, QStringLiteral("There are no completed tasks older than ") + dayText
                             + QStringLiteral(". Nothing to do."));
    ASSERT_EQ(none.buttons.size(), 2u);
    EXPECT_EQ(none.buttons[1].label, QStringLiteral("Delete"));
    EXPECT_TRUE(none.buttons[1].disabled);
    EXPECT_TRUE(snacks.empty());
    EXPECT_FALSE(kept.isEmpty());
}

TEST_F(SettingsPageTest, DeleteResetAndResyncAskFirstAndTellWhatTheyDid)
{
    open();
    // The store fixture starts with rows, so each deletion below can be seen.
    const qint64 rows = runTask(db().liveRowCount());
    ASSERT_GT(rows, 0);

    // Signed out, resync says so at once and keeps every row.
    press("settingsResync");
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Sign in to resync.", true)}));
    EXPECT_EQ(runTask(db().liveRowCount()), rows);

    snacks.clear();
    prompter.queue(QStringLiteral("Cancel"));
    // "Cancel" leaves the row count unchanged; "Delete" then empties it and clears the selected
    // list.
    press("settingsDeleteDb");
    EXPECT_EQ(prompter.asked().back().title, QStringLiteral("Delete Database"));
    EXPECT_EQ(runTask(db().liveRowCount()), rows);
    prompter.queue(QStringLiteral("Delete"));
    press("settingsDeleteDb");
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Lists and tasks deleted")}));
    EXPECT_EQ(runTask(db().liveRowCount()), 0);
    EXPECT_FALSE(state->selectedList());

    snacks.clear();
    // Seven taps 10 µs apart turn admin mode on, which shows the reset button.
    tapVersionLine(7, 10);
    ASSERT_TRUE(settings->adminMode());
    ASSERT_TRUE(find<QWidget>("settingsResetDb")->isVisible());
    prompter.queue(QStringLiteral("Reset"));
    press("settingsResetDb");
    EXPECT_EQ(prompter.asked().back().title, QStringLiteral("Reset Database"));
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Database recreated")}));
    // After a reset the test expects three lists.
    EXPECT_EQ(runTask(db().getAllTaskLists()).size(), 3u);

    // The view button in the admin block navigates straight to the database viewer.
    find<QPushButton>("settingsViewDb")->click();
    EXPECT_NE(qobject_cast<DebugDbViewer*>(navigator->currentPage()), nullptr);
}

TEST_F(SettingsPageTest, ResyncSignedInDownloadsAgainFromTheServer)
{
    // A local server with a fresh account; its address and a saved session make the page count as
    // signed in.
    LoopbackServer server;
    const std::string token = server.createAccount("me@example.com", "pw");
    runTask(SettingsManager::setProdServerUrl(server.url()));
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QString::fromStdString(token)));
    open();
    prompter.queue(QStringLiteral("Resync"));
    press("settingsResync");
    EXPECT_EQ(prompter.asked().back().title, QStringLiteral("Resync / Repair"));
    EXPECT_EQ(snacks, (std::vector<Snack>{told("Resynced from server")}));
    // Resync empties the local store and pulls from an account that holds no rows, so nothing is
    // left.
    EXPECT_EQ(runTask(db().liveRowCount()), 0);

    // The pull fails: told as an error with the cause.
    snacks.clear();
    // With the server stopped the pull fails, and the failure is reported as an error.
    server.stop();
    prompter.queue(QStringLiteral("Resync"));
    press("settingsResync");
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks.front().text.startsWith(QStringLiteral("Resync failed: "))) << snacks.front().text.toStdString();
    EXPECT_TRUE(snacks.front().isError);
}

TEST_F(SettingsPageTest, TheProductionAddressIsStoredTrimmedOnlyWhenSafeAndEndsTheSession)
{
    // Saves a session first, so the test can show that only an accepted address change ends it.
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QStringLiteral("token")));
    open();
    // Seven quick taps open the admin block, which holds the server address fields.
    tapVersionLine(7, 10);
    auto* prod = find<QLineEdit>("settingsProdServerUrl");
    auto* helper = find<QLabel>("settingsProdServerUrlHelper");

    QSignalSpy finished(settings, &SettingsPage::operationFinished);
    prod->setFocus();
    prod->selectAll();
    QTest::keyClicks(prod, QStringLiteral("http://sync.example.com"));
    // The address is applied on Return. A plain http address that is not local is refused with the
    // helper text, and the session stays.
    QTest::keyClick(prod, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 3000));
    EXPECT_EQ(helper->text(), QStringLiteral("Use an https address (http only for this computer)."));
    EXPECT_NE(runTask(SettingsManager::getProdServerUrl()), QStringLiteral("http://sync.example.com"));
    EXPECT_TRUE(runTask(SettingsManager::isLoggedIn()));

    prod->selectAll();
    QTest::keyClicks(prod, QStringLiteral("https://sync.example.com "));
    // Not per keystroke.
    EXPECT_NE(runTask(SettingsManager::getProdServerUrl()), QStringLiteral("https://sync.example.com"));
    // Return stores the address with its trailing space removed, resets the helper text and ends
    // the session.
    QTest::keyClick(prod, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 3000));
    EXPECT_EQ(runTask(SettingsManager::getProdServerUrl()), QStringLiteral("https://sync.example.com"));
    EXPECT_EQ(helper->text(), QStringLiteral("Used by release builds"));
    EXPECT_FALSE(runTask(SettingsManager::isLoggedIn()));

    // The development address is stored at every change, trimmed.
    auto* dev = find<QLineEdit>("settingsDevServerUrl");
    dev->setFocus();
    dev->selectAll();
    // The development field is stored on each edit, trimmed the same way, with no Return needed.
    QTest::keyClicks(dev, QStringLiteral("http://dev.example.com "));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runTask(SettingsManager::getDevServerUrl()) == QStringLiteral("http://dev.example.com"); }, 3000));
}

TEST_F(SettingsPageTest, TheMainMenuOpensThePage)
{
    // The menu is placed alone, and its settings entry must push a SettingsPage onto the
    // navigator.
    auto* menu = place(new MainMenuDrawer(state.get()));
    auto* entry = menu->findChild<QPushButton*>(QStringLiteral("menuSettingsEntry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<SettingsPage*>(navigator->currentPage()) != nullptr; }, 3000));
}

} // namespace
