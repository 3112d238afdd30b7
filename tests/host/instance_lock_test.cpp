/*
 * Checks the single-instance lock on the data folder. A second lock is refused while the first
 * lives, even when the lock file is a day old, and succeeds once the first is destroyed. A lock
 * file naming a process that has ended is taken over, and a path that cannot be a folder is
 * reported. A second run of the program must exit with status 1 and a message, without touching
 * its settings. Each test uses its own temporary folder.
 */
#include "instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The data folder is not created here; the first test relies on tryLock creating it.
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data/brambleworx")); }

    QTemporaryDir m_dir;
};

TEST_F(InstanceLockTest, ASecondLockOnTheSameFolderIsRefusedUntilTheFirstIsGone)
{
    auto first = std::make_unique<InstanceLock>(dataFolder());
    ASSERT_TRUE(first->tryLock()) << qPrintable(first->errorMessage());
    // Masking with 0x0077 keeps only the group and other permission bits, so zero means only the
    // owner has access.
    EXPECT_EQ(QFileInfo(dataFolder()).permissions() & 0x0077, 0) << "a new data folder is its owner's only";
    EXPECT_EQ(QFileInfo(first->filePath()).permissions() & 0x0077, 0) << "the lock file is its owner's only";

    InstanceLock second(dataFolder());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.errorMessage(),
              QStringLiteral("The Brambleworx is already running. Switch to its window, or close "
                             "it before starting it again."));

    // A lock held for hours is not stale while its owner lives.
    QFile file(first->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Backdating the file by a day checks that age alone does not make a lock stale.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(second.tryLock());

    // Destroying the first lock releases it, after which the same second object can take it.
    first.reset();
    EXPECT_TRUE(second.tryLock()) << qPrintable(second.errorMessage());
}

TEST_F(InstanceLockTest, ALockFileLeftByADeadProcessIsTakenOver)
{
    QProcess dead;
    // sleep 0 ends at once, leaving a process id whose process has already finished.
    dead.start(QStringLiteral("sleep"), {QStringLiteral("0")});
    ASSERT_TRUE(dead.waitForStarted(10000));
    const qint64 deadPid = dead.processId();
    ASSERT_TRUE(dead.waitForFinished(10000));
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    InstanceLock lock(dataFolder());
    QFile file(lock.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lock file content is the ended process's id, a program name and this machine's host
    // name, one per line.
    file.write(QByteArray::number(deadPid) + "\nbrambleworx\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();

    EXPECT_TRUE(lock.tryLock()) << qPrintable(lock.errorMessage());
}

TEST_F(InstanceLockTest, AFolderThatCannotHoldTheLockFileIsReported)
{
    // A file where the folder should be.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
    // An empty file at the data folder's path means no lock file can be created inside it.
    QFile file(dataFolder());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceLock lock(dataFolder());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_TRUE(lock.errorMessage().startsWith(QStringLiteral("Could not create the lock file ") + lock.filePath()))
        << qPrintable(lock.errorMessage());
}

TEST_F(InstanceLockTest, TheProgramStartedASecondTimeSaysItIsRunningAndEnds)
{
    InstanceLock running(dataFolder());
    // The test holds the lock itself, so the started program finds the folder in use.
    ASSERT_TRUE(running.tryLock());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the same temporary home, data and config folders, so it looks for its lock in
    // the folder held above.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(BRAMBLEWORX_MODULE_DIR "/brambleworx"), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("The Brambleworx is already running.")));
    // The second run must end before creating its settings folder.
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("config/brambleworx"))).exists()) << "no settings were touched";
}

} // namespace
