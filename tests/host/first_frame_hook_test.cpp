#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// The program as the start-up benchmark runs it: under the hook it says when its first frame with the
// shown list was on screen, and ends.
class FirstFrameHookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Runs the program until it ends by itself; its standard error, or a failure when it did not end.
    ::testing::AssertionResult startUntilFirstFrame(QString* errors)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(BRAMBLEWORX_MODULE_DIR "/brambleworx"), {});
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return ::testing::AssertionFailure() << "the program did not end after its first frame";
        }
        *errors = QString::fromUtf8(program.readAllStandardError());
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return ::testing::AssertionFailure() << "exit " << program.exitCode() << ": " << errors->toStdString();
        return ::testing::AssertionSuccess();
    }

    QString databasePath() const
    {
        return m_dir.filePath(QStringLiteral("data/brambleworx/release/brambleworx_v2.sqlite"));
    }

    QTemporaryDir m_dir;
};

TEST_F(FirstFrameHookTest, EndsAfterTheFirstFrameOfAListWithItemsAndOfAnEmptyList)
{
    const QRegularExpression marker(QStringLiteral("^BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=\\d+$"),
                                    QRegularExpression::MultilineOption);
    // A new store: its first list shows its welcome item.
    QString errors;
    ASSERT_TRUE(startUntilFirstFrame(&errors));
    EXPECT_TRUE(marker.match(errors).hasMatch()) << qPrintable(errors);

    // The same list without items.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &db), SQLITE_OK)
        << qPrintable(databasePath());
    const int deleted = sqlite3_exec(db, "DELETE FROM tasks", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(deleted, SQLITE_OK);
    ASSERT_TRUE(startUntilFirstFrame(&errors));
    EXPECT_TRUE(marker.match(errors).hasMatch()) << qPrintable(errors);
}

} // namespace
