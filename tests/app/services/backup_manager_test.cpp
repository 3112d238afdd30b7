/*
 * Tests backup writing, the automatic backup schedule, pruning, labels and folders, restoring from
 * a picked file and saving through a file panel. Each test runs against a fresh store inside a
 * temporary home directory, with the clock fixed at 17:45:30 UTC. Coroutines from BackupManager
 * and AutoBackupService are driven to completion by runTask. QueuedFilePanels and QueuedPrompter
 * hand out the user's answers in the order they were queued. Snack-bar texts are collected in
 * m_snackBars so tests can check what the user was told.
 */
#include "database/backup_body.h"
#include "database/backup_reader.h"
#include "database/store_queries.h"
#include "engine/whole_file_writer.h"
#include "services/files/auto_backup_service.h"
#include "services/files/backup_import.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"

#include "support/backup_text.h"
#include "support/queued_file_panels.h"
#include "support/queued_prompter.h"
#include "support/store_fixture.h"
#include "support/temporary_home.h"
#include "support/test_host.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Before each test the settings singleton and the package-info cache start empty, so the version
// must be fetched from the host again. Backups land under the temporary home.
class BackupManagerTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(m_home.isValid());
        SettingsManager::reset();
        PackageInfo::resetCache();
        // Only the text is recorded; the error flag and duration arguments are ignored in this
        // suite.
        AppSnackBar::install([this](const QString& text, bool, int) { m_snackBars << text; });
        // 13:45 in New York, the tests' app zone.
        setNow(utc("2024-05-01T17:45:30Z"));
    }
    void TearDown() override
    {
        // Both hooks are cleared. The remover installed in OnlyTheNewest24BackupsAreKept captures
        // a local by reference, so leaving it installed would leave a dangling reference for later
        // tests.
        AppSnackBar::install({});
        BackupManager::setRemover({});
        SettingsManager::reset();
        StoreFixture::TearDown();
    }

    // This is the folder that getAutoBackupDir resolves to under the home directory
    // (LabelsAndFolders checks the same name under USERPROFILE).
    QString backupDir() const { return m_home.filePath(QStringLiteral("brambleworx_backups")); }
    // Names keep the order listAutoBackups returns, which tests compare against newest-first
    // lists.
    QStringList backupNames() const
    {
        QStringList names;
        for (const QFileInfo& file : BackupManager::listAutoBackups())
            names << file.fileName();
        return names;
    }
    // EXPECT rather than ASSERT, because ASSERT_* can only be used in functions returning void.
    static Json readJson(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Json::parse(file.readAll().toStdString());
    }
    // A failed ASSERT here returns only from this helper. The calling test keeps running but is
    // marked failed.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray backupText() { return backupTextOf(db()); }

    TestHost m_host;
    TemporaryHome m_home;
    QStringList m_snackBars;
};

// The text must equal nlohmann's compact dump. The envelope keys version, build and appName come
// before data, and ordered_json keeps that insertion order.
TEST_F(BackupManagerTest, TheEnvelopeIsCompactWithItsKeysInOrder)
{
    const QByteArray text = backupText();
    EXPECT_TRUE(text.startsWith(R"({"version":"2.1.0","build":"42","appName":"TheBrambleworx","data":{"taskLists":[{)"))
        << text.left(120).toStdString();
    const Json parsed = Json::parse(text.toStdString());
    EXPECT_TRUE(isOurBackup(parsed));
    EXPECT_EQ(parsed["data"], databaseAsJSONFromDb(db()).toJson());
    // Re-dumping the parsed text gives the same bytes only if the text has no whitespace and its
    // keys are already in insertion order.
    EXPECT_EQ(parsed.dump(), text.toStdString());
}

// The file name uses the local minute in the app zone, with a dash replacing the colon. The
// recorded last-backup time stays in UTC.
TEST_F(BackupManagerTest, AnAutomaticBackupIsWrittenOncePerDayByDefault)
{
    runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    EXPECT_EQ(backupNames(), QStringList{QStringLiteral("Brambleworx_auto_backup_2024-05-01T13-45.json")});
    const Json backup = readJson(backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-05-01T13-45.json"));
    EXPECT_EQ(backup["version"], "2.1.0");
    EXPECT_FALSE(backup["data"]["tasks"].empty()); // the welcome items
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), utc("2024-05-01T17:45:30Z"));
    // 0x0077 masks the group and other permission bits of QFileDevice::Permissions, so zero means
    // only the owner can reach the folder.
    EXPECT_EQ(QFileInfo(backupDir()).permissions() & 0x0077, 0);

    // Later the same local day: not due.
    setNow(utc("2024-05-02T03:00:00Z"));
    runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    EXPECT_EQ(backupNames().size(), 1);
    // The next local day: due.
    setNow(utc("2024-05-02T04:00:00Z"));
    runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    EXPECT_EQ(backupNames().size(), 2);
}

// Disabled, the check does not even create the folder. A failed write records no last-backup time
// and does not leave the service marked as running, so the next check writes normally.
TEST_F(BackupManagerTest, SwitchedOffOrFailingItWritesNothingAndTriesAgainNextTime)
{
    m_host.settings().setStored(QStringLiteral("autoBackupEnabled"), false);
    runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    EXPECT_FALSE(QFileInfo::exists(backupDir()));

    // The manager is reset before the stored value is changed, so the next check starts from the
    // stored true value.
    SettingsManager::reset();
    m_host.settings().setStored(QStringLiteral("autoBackupEnabled"), true);
    {
        // The simulated failure lasts only while this guard is in scope. Leaving the block lets
        // the retry at the end succeed.
        engine::SimulatedWriteFailure fullDisk;
        runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    }
    EXPECT_TRUE(backupNames().isEmpty());
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), std::nullopt);
    EXPECT_FALSE(AutoBackupService::instance().isRunning());
    runTask(AutoBackupService::instance().maybeAutoBackup(db()));
    EXPECT_EQ(backupNames().size(), 1);
}

// The first call runs until its first suspension and leaves the service marked as running. A
// second call during that time returns a task that is already finished and writes nothing, so only
// one file appears.
TEST_F(BackupManagerTest, ACheckWhileOneRunsIsDropped)
{
    QCoro::Task<void> first = AutoBackupService::instance().maybeAutoBackup(db());
    ASSERT_TRUE(AutoBackupService::instance().isRunning());
    QCoro::Task<void> second = AutoBackupService::instance().maybeAutoBackup(db());
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(first.isReady());
    runTask(std::move(first));
    EXPECT_FALSE(AutoBackupService::instance().isRunning());
    EXPECT_EQ(backupNames().size(), 1);
}

// last and now are written as "yyyy-MM-dd'T'HH:mm" in the app zone and converted to UTC before
// isDue sees them.
struct DueCase {
    const char* frequency;
    const char* last; // local time in the app zone, or nullptr for never
    const char* now;
    bool due;
};

// From the table: hourly becomes due 55 minutes after the last backup (10:54 is not due, 10:55
// is), 3hourly at 2h55 and 12hourly by 11:55. Daily and weekly are both due at 00:00 after a
// backup at 23:59 the day before, but daily is not due later on the same local day. No backup at
// all counts as due.
TEST(TzAutoBackupDue, FollowsTheFrequency)
{
    const DueCase cases[] = {
        {"hourly", nullptr, "2024-05-01T10:00", true},
        {"hourly", "2024-05-01T10:00", "2024-05-01T10:54", false},
        {"hourly", "2024-05-01T10:00", "2024-05-01T10:55", true},
        {"3hourly", "2024-05-01T10:00", "2024-05-01T12:54", false},
        {"3hourly", "2024-05-01T10:00", "2024-05-01T12:55", true},
        {"12hourly", "2024-05-01T10:00", "2024-05-01T21:55", true},
        {"daily", "2024-05-01T23:59", "2024-05-02T00:00", true},
        {"daily", "2024-05-01T00:01", "2024-05-01T23:00", false},
        {"weekly", "2024-05-01T23:59", "2024-05-02T00:00", true},
        // A last backup in the future (the clock was set back).
        {"hourly", "2024-05-01T12:00", "2024-05-01T11:30", false},
        {"hourly", "2024-05-01T12:00", "2024-05-01T12:55", true},
        {"daily", "2024-05-03T09:00", "2024-05-02T09:00", false},
        {"daily", "2024-05-03T09:00", "2024-05-03T23:59", false},
    };
    // The minute-precision text is read as local wall time in the app zone and then converted to
    // UTC, matching the UTC values kept in settings.
    auto local = [](const char* text) {
        const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd'T'HH:mm"));
        return localDateTime(parsed.date(), parsed.time()).toUTC();
    };
    for (const DueCase& c : cases) {
        const std::optional<QDateTime> last = c.last ? std::optional(local(c.last)) : std::nullopt;
        EXPECT_EQ(AutoBackupService::isDue(QString::fromLatin1(c.frequency), last, local(c.now)), c.due)
            << c.frequency << " " << (c.last ? c.last : "never") << " -> " << c.now;
    }
}

// The folder holds 30 dated backups. It also holds a .json.bak file, a directory and a symlink
// whose names look like backups.
TEST_F(BackupManagerTest, OnlyTheNewest24BackupsAreKept)
{
    ASSERT_TRUE(QDir().mkpath(backupDir()));
    for (int day = 1; day <= 30; ++day) {
        writeFile(
            backupDir()
                + QStringLiteral("/Brambleworx_auto_backup_2024-04-%1T08-00.json").arg(day, 2, 10, QLatin1Char('0')),
            "{}");
    }
    // The .json.bak file, the directory and the symlink are neither listed nor deleted, as the
    // final three checks show.
    const QString notJson = backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-01-01T00-00.json.bak");
    writeFile(notJson, "{}");
    const QString folder = backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-01-01T00-00.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-01-02T00-00.json");
    ASSERT_TRUE(QFile::link(backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-04-30T08-00.json"), link));

    // One file cannot be deleted: told and kept.
    const QString stuck = backupDir() + QStringLiteral("/Brambleworx_auto_backup_2024-04-01T08-00.json");
    // The remover stands in for file deletion. It returns false with a message for one path and
    // deletes every other path normally.
    BackupManager::setRemover([&](const QString& path, QString* error) {
        if (path == stuck) {
            *error = QStringLiteral("Operation not permitted");
            return false;
        }
        return QFile::remove(path);
    });
    // The new backup makes 31 regular files. The newest 24 are kept: the new one plus April 30
    // down to April 8 (23 files). April 7 to April 2 are deleted. April 1 also falls outside the
    // 24 but cannot be removed, so it stays and is listed last.
    runTask(BackupManager::performAutoBackup(db()));

    QStringList expected{QStringLiteral("Brambleworx_auto_backup_2024-05-01T13-45.json")};
    for (int day = 30; day >= 8; --day)
        expected << QStringLiteral("Brambleworx_auto_backup_2024-04-%1T08-00.json").arg(day, 2, 10, QLatin1Char('0'));
    expected << QStringLiteral("Brambleworx_auto_backup_2024-04-01T08-00.json");
    EXPECT_EQ(backupNames(), expected);
    EXPECT_TRUE(QFileInfo::exists(notJson));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Both runs fall in 13:45 local, so they share a file name. The second overwrites the first, holds
// the list added in between, and the file is still owner-only.
TEST_F(BackupManagerTest, ASecondBackupInTheSameMinuteReplacesTheFirst)
{
    runTask(BackupManager::performAutoBackup(db()));
    insertTaskList(core(), newList(QStringLiteral("Added later")));
    setNow(utc("2024-05-01T17:45:59Z"));
    const QString path = runTask(BackupManager::performAutoBackup(db()));
    EXPECT_EQ(backupNames().size(), 1);
    EXPECT_NE(readJson(path).dump().find("Added later"), std::string::npos);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
}

TEST_F(BackupManagerTest, EveryBackupOfARunCarriesTheVersion)
{
    // The version is asked of the host once and then served from memory, any number of times.
    for (int minute = 45; minute < 48; ++minute) {
        // Each pass moves the clock one minute (17:45, 17:46, 17:47Z) so every backup gets its own
        // file.
        setNow(utc(QStringLiteral("2024-05-01T17:%1:00Z").arg(minute).toLatin1().constData()));
        const nlohmann::ordered_json backup = readJson(runTask(BackupManager::performAutoBackup(db())));
        EXPECT_EQ(backup["version"], "2.1.0") << minute;
        EXPECT_EQ(backup["build"], "42") << minute;
    }
}

// The package-info cache was emptied in SetUp, so the backup suspends while waiting for the host.
// The store is restarted during that wait, and the file still holds the list inserted before the
// restart.
TEST_F(BackupManagerTest, AStoreClosedWhileTheBackupWaitsIsBackedUpAsItWas)
{
    insertTaskList(core(), newList(QStringLiteral("Kept in the backup")));
    // The version is not known yet: the backup waits for the host's answer.
    QCoro::Task<QString> backup = BackupManager::performAutoBackup(db());
    restart();
    const QString path = runTask(std::move(backup));
    EXPECT_NE(readJson(path).dump().find("Kept in the backup"), std::string::npos);
}

TEST_F(BackupManagerTest, LabelsAndFolders)
{
    // A prefixed name with a parseable timestamp becomes "yyyy-MM-dd HH:mm". A name without the
    // prefix is returned whole. A prefixed name that does not parse keeps only the part between
    // the prefix and ".json".
    EXPECT_EQ(
        BackupManager::autoBackupLabel(QFileInfo(QStringLiteral("/x/Brambleworx_auto_backup_2024-05-01T13-45.json"))),
        QStringLiteral("2024-05-01 13:45"));
    EXPECT_EQ(BackupManager::autoBackupLabel(QFileInfo(QStringLiteral("/x/my backup.json"))),
              QStringLiteral("my backup.json"));
    EXPECT_EQ(BackupManager::autoBackupLabel(QFileInfo(QStringLiteral("/x/Brambleworx_auto_backup_odd.json"))),
              QStringLiteral("odd"));

    // With no Downloads folder the home directory is used. Once Downloads exists, it is used
    // instead.
    EXPECT_EQ(getCrossPlatformDownloadsDirectory(), m_home.path());
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Downloads")));
    EXPECT_EQ(getCrossPlatformDownloadsDirectory(), m_home.filePath(QStringLiteral("Downloads")));

    // USERPROFILE is saved so it can be put back at the end. With HOME and USERPROFILE both unset,
    // getAutoBackupDir throws.
    const QByteArray profile = qgetenv("USERPROFILE");
    qunsetenv("HOME");
    qunsetenv("USERPROFILE");
    try {
        BackupManager::getAutoBackupDir();
        ADD_FAILURE() << "no home, no folder";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not determine home directory");
    }
    QTemporaryDir windowsHome;
    // With only USERPROFILE set, the backup folder is placed under it.
    qputenv("USERPROFILE", windowsHome.path().toUtf8());
    EXPECT_EQ(BackupManager::getAutoBackupDir(), windowsHome.filePath(QStringLiteral("brambleworx_backups")));
    qputenv("USERPROFILE", profile);
}

// The backup file contains a Latin-1 é byte, which is invalid UTF-8. The list made after the
// backup must vanish once the restore replaces the store.
TEST_F(BackupManagerTest, RestoringAPickedFileAsksAndReplacesTheStore)
{
    QueuedFilePanels panels;
    QueuedPrompter prompter;
    QObject page;
    const QString path = m_home.filePath(QStringLiteral("old backup.json"));
    insertTaskList(core(), newList(QString::fromUtf8("Caf\xc3\xa9")));
    QByteArray text = backupText();
    text.replace("Caf\xc3\xa9", "Caf\xe9"); // Latin-1 bytes: not UTF-8
    writeFile(path, text);
    // This is taken after the Café list is inserted but before the later list, so it counts the
    // lists the backup holds.
    const std::vector<TaskList> before = getAllTaskLists(core());
    insertTaskList(core(), newList(QStringLiteral("Made after the backup")));

    // Nothing chosen: nothing asked.
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    ASSERT_EQ(panels.asked().size(), 1u);
    EXPECT_EQ(panels.asked()[0].title, QStringLiteral("Restore backup"));
    EXPECT_EQ(panels.asked()[0].groups[0].filter(), QStringLiteral("Backup (*.json)"));
    EXPECT_EQ(panels.asked()[0].folder, getCrossPlatformDownloadsDirectory());
    EXPECT_TRUE(prompter.asked().empty());

    // Cancel, then a dismissal: nothing written.
    const size_t listsNow = getAllTaskLists(core()).size();
    panels.queue(path);
    // Judging by the comment above, answer 0 is the cancel choice. The two answers after the panel
    // are a cancel and then a dismissal, and both return false.
    prompter.queue(0);
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    panels.queue(path);
    prompter.queueDismissal();
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    EXPECT_EQ(getAllTaskLists(core()).size(), listsNow);
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].title, QStringLiteral("Restore backup?"));
    EXPECT_TRUE(prompter.asked()[0].text.startsWith(
        QStringLiteral("This restore from old backup.json will replace all lists")));

    // OK: the malformed byte becomes a replacement character.
    panels.queue(path);
    // Answer 1 confirms. The restore returns true, the store matches the backup's list count, and
    // no snack bar is shown.
    prompter.queue(1);
    EXPECT_TRUE(runTask(BackupManager::restoreBackupFile(&page, db())));
    QStringList titles;
    for (const TaskList& list : getAllTaskLists(core()))
        titles << list.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Caf\uFFFD"))) << titles.join(u',').toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Made after the backup")));
    EXPECT_EQ(titles.size(), qsizetype(before.size()));
    EXPECT_TRUE(m_snackBars.isEmpty());
}

// Each bad input ends with false, at most one snack-bar message, and an unchanged task table.
TEST_F(BackupManagerTest, AFileThatIsNoBackupIsToldAndChangesNothing)
{
    QueuedFilePanels panels;
    QueuedPrompter prompter;
    QObject page;
    const std::vector<Task> before = core().select<Task>();
    const QString notJson = m_home.filePath(QStringLiteral("notes.json"));
    writeFile(notJson, "just some text");
    panels.queue(notJson);
    // Invalid JSON is reported before any confirmation is asked.
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    EXPECT_TRUE(prompter.asked().empty());
    ASSERT_EQ(m_snackBars.size(), 1);
    EXPECT_TRUE(m_snackBars[0].startsWith(
        QStringLiteral("Error restoring backup: notes.json cannot be read because it is not valid JSON")))
        << m_snackBars[0].toStdString();

    // JSON of another app: asked, then abandoned with the reader's message.
    m_snackBars.clear();
    const QString other = m_home.filePath(QStringLiteral("other.json"));
    writeFile(other, R"({"appName":"Other","version":"1.0.0","data":{}})");
    panels.queue(other);
    // Here the confirmation is asked and answered with OK before the reader's own message rejects
    // the file.
    prompter.queue(1);
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    EXPECT_EQ(m_snackBars, QStringList{QStringLiteral("Import abandoned: this is not a Brambleworx backup.")});

    // A backup whose rows are cut short: its rows are read once the user has confirmed.
    m_snackBars.clear();
    const QString cut = m_home.filePath(QStringLiteral("cut.json"));
    const QByteArray whole = backupText();
    // Dropping the last 10 bytes leaves the start of the file intact but breaks the rows. The
    // error therefore comes only after the queued confirmation has been consumed.
    writeFile(cut, whole.left(whole.size() - 10));
    panels.queue(cut);
    prompter.queue(1);
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    ASSERT_EQ(m_snackBars.size(), 1);
    EXPECT_TRUE(m_snackBars[0].startsWith(
        QStringLiteral("Error restoring backup: cut.json cannot be read because it is not valid JSON")))
        << m_snackBars[0].toStdString();

    // A folder where the file should be.
    m_snackBars.clear();
    // A directory path is reported with the generic restore prefix.
    panels.queue(m_home.path());
    EXPECT_FALSE(runTask(BackupManager::restoreBackupFile(&page, db())));
    ASSERT_EQ(m_snackBars.size(), 1);
    EXPECT_TRUE(m_snackBars[0].startsWith(QStringLiteral("Error restoring backup: ")));
    EXPECT_EQ(core().select<Task>(), before);
}

// The page is destroyed while the import waits at the confirmation. The import then returns false
// and no task changes, even though an OK answer was queued.
TEST_F(BackupManagerTest, AScreenClosedDuringTheQuestionRestoresNothing)
{
    QueuedPrompter prompter;
    auto page = std::make_unique<QObject>();
    prompter.queue(1);
    const std::vector<Task> before = core().select<Task>();
    QCoro::Task<bool> asking =
        importDatabaseFromJSON(page.get(), db(), parseBackupText(backupText(), nullptr), QStringLiteral("x"));
    page.reset();
    EXPECT_FALSE(runTask(std::move(asking)));
    EXPECT_EQ(core().select<Task>(), before);
}

// With nothing queued, the save panel counts as cancelled. The call returns nullopt and nothing is
// written.
TEST_F(BackupManagerTest, SavingWritesWhereTheUserChose)
{
    QueuedFilePanels panels;
    const QString path = m_home.filePath(QStringLiteral("saved.json"));

    EXPECT_EQ(
        runTask(BackupManager::saveFileWithDialog("{}", QStringLiteral("application/json"), QStringLiteral("b.json"))),
        std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(panels.asked().size(), 1u);
    EXPECT_TRUE(panels.asked()[0].save);
    EXPECT_EQ(panels.asked()[0].suggestedName, QStringLiteral("b.json"));
    EXPECT_EQ(panels.asked()[0].groups[0].filter(), QStringLiteral("Backup (*.json)"));
    EXPECT_EQ(panels.asked()[0].title, QStringLiteral("Export backup")) << "the panel names its action";
    // Every panel starts in the downloads folder, once there is one.
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Downloads")));
    // Each MIME type maps to its own filter and panel title. All of them start in Downloads once
    // that folder exists.
    const struct {
        const char* type;
        const char* name;
        const char* filter;
        const char* title;
    } readable[] = {{"text/calendar", "e.ics", "Calendar (*.ics)", "Export as calendar"},
                    {"application/rtf", "e.rtf", "Rich text (*.rtf)", "Export as rich text"},
                    {"text/plain", "e.txt", "Text (*.txt)", "Export as text"}};
    for (const auto& [type, name, filter, title] : readable) {
        runTask(BackupManager::saveFileWithDialog("x", QString::fromLatin1(type), QString::fromLatin1(name)));
        EXPECT_EQ(panels.asked().back().groups[0].filter(), QString::fromLatin1(filter));
        EXPECT_EQ(panels.asked().back().title, QString::fromLatin1(title));
        EXPECT_EQ(panels.asked().back().folder, m_home.filePath(QStringLiteral("Downloads")));
    }

    // An existing file at the chosen path is overwritten, and the call returns the chosen path.
    writeFile(path, "old");
    panels.queue(path);
    EXPECT_EQ(
        runTask(BackupManager::saveFileWithDialog("new", QStringLiteral("application/json"), QStringLiteral("b.json"))),
        path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));
    written.close();

    // A failed write keeps the old file and names the path.
    panels.queue(path);
    // The guard is still in scope for the rest of the test. The thrown message must contain the
    // path, and the file keeps its earlier content.
    engine::SimulatedWriteFailure fullDisk;
    try {
        runTask(BackupManager::saveFileWithDialog("newer", QStringLiteral("text/plain"), QStringLiteral("b.txt")));
        ADD_FAILURE() << "the write failed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
    }
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));
}

} // namespace
