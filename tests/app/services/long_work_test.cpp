// Backups, restores and exports of a large store run off the window's thread: the window keeps serving its
// events meanwhile, a quit stops them without leaving a file behind, and the backup of a large store passes
// the app's own restore.

#include "database/backup_reader.h"
#include "database/store_queries.h"
#include "domain/series_template.h"
#include "domain/work_progress.h"
#include "services/app_state.h"
#include "services/completed_export_flow.h"
#include "services/files/auto_backup_service.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/work/background_work.h"

#include "domain/detached_task.h"
#include "support/label_prompter.h"
#include "support/queued_file_panels.h"
#include "support/queued_prompter.h"
#include "support/store_fixture.h"
#include "support/temporary_home.h"
#include "support/test_host.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Items enough for several steps of each work (a step every 1024 rows).
constexpr int kItems = 6000;
constexpr int kSeries = 20;
constexpr int kMembersPerSeries = 4;

// A timer that fires at every turn of the window's thread, and a hold on the work at each of its steps
// until that timer has fired twice more. Work that leaves the window's thread free goes on; work that ran
// on the window's thread is caught at its first step.
class WindowThreadWatch {
public:
    WindowThreadWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const std::lock_guard lock(m_mutex);
            ++m_ticks;
            m_turned.notify_all();
        });
        m_timer.start(0);
        WorkProgress::setStepHook([this](const WorkProgress&) { onStep(); });
    }
    ~WindowThreadWatch() { WorkProgress::setStepHook({}); }

    int steps() const { return m_steps; }
    bool ranOnTheWindowsThread() const { return m_onWindowThread; }
    bool stalled() const { return m_stalled; }

private:
    void onStep()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_onWindowThread = true;
            return;
        }
        std::unique_lock lock(m_mutex);
        ++m_steps;
        const int until = m_ticks + 2;
        // Only a window's thread that stopped turning makes this wait long.
        if (!m_turned.wait_for(lock, 60s, [&] { return m_ticks >= until; }))
            m_stalled = true;
    }

    QTimer m_timer;
    std::mutex m_mutex;
    std::condition_variable m_turned;
    int m_ticks = 0;
    std::atomic<int> m_steps{0};
    std::atomic<bool> m_onWindowThread{false};
    std::atomic<bool> m_stalled{false};
};

class LongWorkTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(m_home.isValid());
        SettingsManager::reset();
        CredentialStore::reset();
        PackageInfo::resetCache();
        AppSnackBar::install([this](const QString& text, bool, int) { m_snackBars << text; });
        setNow(utc("2024-05-01T17:45:30Z"));
        m_state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(supportFolder(), documentsFolder())));
        runTask(m_state->bootstrap());
        fill();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        m_state.reset();
        AppSnackBar::install({});
        SettingsManager::reset();
        CredentialStore::reset();
        StoreFixture::TearDown();
    }

    AppDatabase& store() { return m_state->database(); }
    QString backupDir() const { return m_home.filePath(QStringLiteral("brambleworx_backups")); }

    // A large store as a user's: two lists, items with notes, some completed, some deleted, and series with
    // exception days and stored members, open and completed.
    void fill()
    {
        StoreCore& core = store().core();
        core.transaction([&] {
            const QString work = insertTaskList(core, newList(QStringLiteral("Work")));
            const QString home = insertTaskList(core, newList(QStringLiteral("Home")));
            for (int s = 0; s < kSeries; ++s) {
                SeriesTemplate t;
                t.listId = work;
                t.title = QStringLiteral("Series %1").arg(s);
                RepeatSeriessCompanion series;
                series.id = QStringLiteral("series-%1").arg(s);
                series.repeatRule = QStringLiteral(R"({"frequency":"daily","anchorLocal":"2024-01-01T09:00:00"})");
                series.timeZone = QStringLiteral("America/New_York");
                series.deadlineTODMinutesLocal = 540;
                series.repeatExceptionsJson = QStringLiteral("[19730]");
                series.templateJson = t.encode();
                insertSeries(core, series);
            }
            for (int i = 0; i < kItems; ++i) {
                TasksCompanion task = newTask(i % 2 ? work : home, QStringLiteral("Item %1 \"quoted\"").arg(i));
                task.note = i % 3 ? QString() : QStringLiteral("A note\nfor item %1").arg(i);
                task.deadlineUtc = utc("2024-04-01T09:00:00Z").addSecs(3600LL * i);
                if (i % 2)
                    task.dateTimeCompleted = utc("2024-04-01T10:00:00Z").addSecs(600LL * i);
                if (i < kSeries * kMembersPerSeries) {
                    task.listId = work;
                    task.seriesId = QStringLiteral("series-%1").arg(i / kMembersPerSeries);
                }
                const QString id = insertTask(core, task);
                if (i % 50 == 49)
                    deleteTask(core, id);
            }
        });
    }

    QString onlyAutoBackup() const
    {
        const QStringList names = QDir(backupDir()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(names.size(), 1) << names.join(u',').toStdString();
        return names.isEmpty() ? QString() : QDir(backupDir()).filePath(names.front());
    }

    TestHost m_host;
    TemporaryHome m_home;
    QStringList m_snackBars;
    std::unique_ptr<AppState> m_state;
};

TEST_F(LongWorkTest, TheWindowKeepsServingEventsDuringABackupARestoreAndAnExport)
{
    WindowThreadWatch watch;

    runTask(AutoBackupService::instance().maybeAutoBackup(store()));
    const QString backup = onlyAutoBackup();
    EXPECT_GE(watch.steps(), 2) << "the backup";
    ASSERT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), utc("2024-05-01T17:45:30Z"));

    QueuedFilePanels panels;
    QueuedPrompter prompter;
    QObject page;
    panels.queue(backup);
    prompter.queue(1);
    const int beforeRestore = watch.steps();
    EXPECT_TRUE(runTask(BackupManager::restoreBackupFile(&page, store())));
    EXPECT_GE(watch.steps() - beforeRestore, 2) << "the restore";

    LabelPrompter exportAnswers;
    QSet<QString> every;
    for (const TaskList& list : getAllTaskLists(store().core()))
        every.insert(list.id);
    exportAnswers.queueLists(every);
    exportAnswers.queue(QStringLiteral("Text (.txt)"));
    const QString exported = m_home.filePath(QStringLiteral("export.txt"));
    panels.queue(exported);
    const int beforeExport = watch.steps();
    runTask(exportCompletedItems(m_state.get(), {}));
    EXPECT_GE(watch.steps() - beforeExport, 2) << "the export";
    EXPECT_TRUE(QFileInfo(exported).size() > 0);
    EXPECT_EQ(m_snackBars.back(), QStringLiteral("File '") + exported + QStringLiteral("' saved."));

    EXPECT_FALSE(watch.ranOnTheWindowsThread());
    EXPECT_FALSE(watch.stalled());
}

TEST_F(LongWorkTest, TheBackupOfALargeStorePassesTheAppsOwnRestore)
{
    runTask(AutoBackupService::instance().maybeAutoBackup(store()));
    const QString backup = onlyAutoBackup();

    QTemporaryDir other;
    AppDatabase second(openAppConnection(other.path(), QString()));
    QStringList messages;
    ASSERT_TRUE(importParsedBackup(
        second.core(), *readBackupFile(backup), QStringLiteral("42"), [&](const QString& m) { messages << m; },
        QStringLiteral("2.1.0")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Every live row of the live lists, as stored, but for the series members: the open ones are generated
    // from their series from now on, the completed ones leave it and their day becomes an exception day.
    const auto plain = [](auto rows) {
        for (auto& row : rows) {
            row.modifiedAtUtc = QDateTime();
            row.dirty = true;
        }
        return rows;
    };
    const auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
    StoreCore& source = store().core();
    std::vector<TaskList> lists = plain(getAllTaskLists(source));
    std::vector<TaskList> restoredLists = plain(getAllTaskLists(second.core()));
    std::sort(lists.begin(), lists.end(), byId);
    std::sort(restoredLists.begin(), restoredLists.end(), byId);
    EXPECT_EQ(restoredLists, lists);
    std::vector<Task> tasks;
    for (Task task : plain(getAllTasks(source))) {
        if (task.seriesId && !task.dateTimeCompleted)
            continue;
        task.seriesId = std::nullopt;
        tasks.push_back(task);
    }
    std::vector<Task> restored = plain(getAllTasks(second.core()));
    std::sort(tasks.begin(), tasks.end(), byId);
    std::sort(restored.begin(), restored.end(), byId);
    EXPECT_EQ(restored.size(), tasks.size());
    EXPECT_EQ(restored, tasks);
    const std::vector<RepeatSeries> series = getAllSeriess(second.core());
    ASSERT_EQ(series.size(), std::size_t(kSeries));
    for (const RepeatSeries& s : series)
        EXPECT_NE(s.repeatExceptionsJson, QStringLiteral("[19730]")) << "its completed members' days added";
}

TEST_F(LongWorkTest, AQuitDuringABackupEndsItWithoutAFileAndTheNextCheckBacksUp)
{
    // The backup is held at its first step until the quit asks it to stop.
    std::atomic<bool> arrived{false};
    WorkProgress::setStepHook([&](const WorkProgress& progress) {
        arrived = true;
        while (!progress.stopRequested())
            QThread::yieldCurrentThread();
    });
    runDetached(AutoBackupService::instance().maybeAutoBackup(store()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.load(); }, 30000));
    BackgroundWork::stopAll();
    WorkProgress::setStepHook({});

    EXPECT_EQ(BackgroundWork::runningCount(), 0);
    EXPECT_FALSE(AutoBackupService::instance().isRunning());
    EXPECT_TRUE(QDir(backupDir()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no file, not even a part";
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), std::nullopt);

    runTask(AutoBackupService::instance().maybeAutoBackup(store()));
    EXPECT_FALSE(onlyAutoBackup().isEmpty());
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), utc("2024-05-01T17:45:30Z"));
}

} // namespace
