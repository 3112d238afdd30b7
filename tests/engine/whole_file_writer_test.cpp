// The whole-file writer: all or nothing, private modes for the app's own files, and a failure that
// names the file and its cause. A full disk is simulated: the tests run as root on a large disk.

#include "engine/private_files.h"
#include "engine/whole_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using engine::FileAccess;
using engine::SimulatedWriteFailure;
using engine::writeWholeFile;

namespace {

// The mode bits as the file system holds them.
int modeOf(const QString& path)
{
    struct stat info {};
    // Returns -1 when stat fails, so a missing path never matches any expected mode.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    return int(info.st_mode & 07777);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields a marker text, so the comparison fails and shows that
    // text instead of comparing as empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class WholeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A common umask, so that "the usual mode" is known.
        m_umask = ::umask(022);
    }
    // The umask is process-wide, so the value saved in SetUp is put back here to keep it from
    // carrying into later tests.
    void TearDown() override { ::umask(m_umask); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;

private:
    mode_t m_umask = 022;
};

TEST_F(WholeFileWriterTest, PrivateFileAndTheFoldersItMakesAreTheOwnersAlone)
{
    const QString file = path("made/inner/settings.json");
    QString error;
    ASSERT_TRUE(writeWholeFile(file, "{}\n", &error)) << qPrintable(error);
    EXPECT_EQ(contentOf(file), "{}\n");
    // The file gets 0600 and each folder the writer creates gets 0700, even though a umask of 022
    // alone would give 0644 and 0755.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(path("made/inner")), 0700);
    EXPECT_EQ(modeOf(path("made")), 0700);
}

TEST_F(WholeFileWriterTest, ExistingFolderKeepsItsModeAndAnOlderFileBecomesPrivate)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 0755), 0);
    const QString file = path("shared/settings.json");
    ASSERT_TRUE(writeWholeFile(file, "old", nullptr, FileAccess::Usual));
    // With the umask at 022, FileAccess::Usual gives 0644.
    ASSERT_EQ(modeOf(file), 0644);

    ASSERT_TRUE(writeWholeFile(file, "new"));
    EXPECT_EQ(contentOf(file), "new");
    // The default access is private, so rewriting a 0644 file makes it 0600, while the existing
    // folder keeps its 0755.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(path("shared")), 0755);
}

TEST_F(WholeFileWriterTest, FileTheUserSavesKeepsTheUsualModeOrItsOwn)
{
    const QString fresh = path("export.txt");
    ASSERT_TRUE(writeWholeFile(fresh, "a", nullptr, FileAccess::Usual));
    EXPECT_EQ(modeOf(fresh), 0644);

    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
    ASSERT_TRUE(writeWholeFile(fresh, "b", nullptr, FileAccess::Usual));
    EXPECT_EQ(contentOf(fresh), "b");
    // In Usual mode an existing file keeps its own mode, 0640 here, instead of going back to 0644.
    EXPECT_EQ(modeOf(fresh), 0640);
}

struct FullDisk {
    const char* name;
    // The bytes the simulated disk accepts before it fails: 0 fails on the first write, and 1000
    // fails partway through the 4096-byte payload.
    qint64 bytesBeforeFailure;
};

class WriterFullDiskTest : public WholeFileWriterTest, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(WriterFullDiskTest, LeavesTheOldFileAndNamesTheFileAndTheCause)
{
    const QString file = path("settings.json");
    ASSERT_TRUE(writeWholeFile(file, R"({"listOrder": ["a", "b"]})"));

    QString error;
    {
        // The simulated failure lasts only for this scope and has ended before the recovery write
        // below.
        SimulatedWriteFailure full(QStringLiteral("No space left on device"), GetParam().bytesBeforeFailure);
        EXPECT_FALSE(writeWholeFile(file, QByteArray(4096, 'x'), &error));
    }
    EXPECT_EQ(contentOf(file), R"({"listOrder": ["a", "b"]})");
    EXPECT_EQ(error, QStringLiteral("Could not write %1: No space left on device").arg(file));
    // Only the target file is left in the folder, so no temporary file from the failed write
    // remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.json"}) << "no temporary file left";

    // Once there is room again, the same write goes through.
    EXPECT_TRUE(writeWholeFile(file, "{}"));
    EXPECT_EQ(contentOf(file), "{}");
}

INSTANTIATE_TEST_SUITE_P(Points, WriterFullDiskTest, ::testing::Values(FullDisk{"atOnce", 0}, FullDisk{"midway", 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WholeFileWriterTest, ObstaclesInThePathAreNamed)
{
    // A file where the folder should be.
    QFile blocker(path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // The error must start with the target path and also name the blocking file somewhere in its
    // cause.
    EXPECT_FALSE(writeWholeFile(path("blocked/settings.json"), "{}", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not write %1: ").arg(path("blocked/settings.json"))))
        << qPrintable(error);
    EXPECT_TRUE(error.contains(path("blocked"))) << qPrintable(error);

    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.json"));
    error.clear();
    EXPECT_FALSE(writeWholeFile(path("settings.json"), "{}", &error));
    EXPECT_TRUE(error.contains(path("settings.json"))) << qPrintable(error);
    // The failed write leaves the folder in the file's place untouched.
    EXPECT_TRUE(QFileInfo(path("settings.json")).isDir());
}

TEST_F(WholeFileWriterTest, PrivateEmptyFileIsMadeOnceAndAnExistingOneIsLeftAlone)
{
    const QString file = path("data/release/store.sqlite");
    QString error;
    ASSERT_TRUE(engine::createPrivateFile(file, &error)) << qPrintable(error);
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(path("data/release")), 0700);

    ASSERT_TRUE(writeWholeFile(file, "kept", nullptr, FileAccess::Usual));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    // A second createPrivateFile on an existing file succeeds without emptying it or changing its
    // 0640 mode.
    ASSERT_TRUE(engine::createPrivateFile(file));
    EXPECT_EQ(contentOf(file), "kept");
    EXPECT_EQ(modeOf(file), 0640);
}

} // namespace
