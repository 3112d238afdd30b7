// Settings that do not reach the disk are told: a failed write once until one succeeds again, a draft
// too large for the settings file every time; a draft from outside the app nested absurdly deep reads
// as no draft.

#include "engine/channel_client.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"
#include "services/settings/settings_write_status.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The error text the fake settings host returns for every failing write; the snack bar must show
// it unchanged.
const QString kDiskFull =
    QStringLiteral("Settings not saved. Could not write /cfg/settings.json: No space left on device");

// One message as received by the installed snack bar hook: its text and whether it was shown as an
// error.
struct Snack {
    QString text;
    bool isError;
};

class SettingsWriteFailuresTest : public ::testing::Test {
protected:
    // Each test starts from a reset manager. The time format is read once, and the host's call
    // record is then cleared, so this first read is not counted against any test.
    void SetUp() override
    {
        SettingsManager::reset();
        runTask(SettingsManager::getTimeFormat());
        host.settings().clearCalls();
        installSnackBar();
    }
    // The hook captures this fixture, so it is removed before the fixture goes away and before the
    // reset.
    void TearDown() override
    {
        AppSnackBar::install({});
        SettingsManager::reset();
    }

    void installSnackBar()
    {
        // The hook records messages in arrival order and ignores the third argument.
        AppSnackBar::install([this](const QString& text, bool isError, int) { snacks.push_back({text, isError}); });
    }

    // A setter whose failure the caller does not see.
    void saveQuietly(const QString& format)
    {
        // The setter's ChannelError is swallowed, so the test sees only what reaches the user
        // through the snack bar and SettingsWriteStatus.
        try {
            runTask(SettingsManager::setTimeFormat(format));
        } catch (const engine::ChannelError&) {
        }
    }

    // Returns only the texts, in order, so tests can compare the whole sequence in one assertion.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const Snack& s : snacks)
            texts << s.text;
        return texts;
    }

    // host is the fake settings channel the manager writes to; snacks holds every message the hook
    // received.
    TestHost host;
    std::vector<Snack> snacks;
};

TEST_F(SettingsWriteFailuresTest, FailedWritesAreToldOnceUntilAWriteSucceedsAgain)
{
    // Every write now fails. Two failed setter calls and a failed flush give a single error snack,
    // and SettingsWriteStatus keeps the message as the current failure.
    host.settings().failEveryCall("write-failed", kDiskFull);
    saveQuietly("12HR");
    saveQuietly("24HR");
    EXPECT_THROW(runTask(SettingsManager::flush()), engine::ChannelError);
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].text, kDiskFull);
    EXPECT_TRUE(snacks[0].isError);
    EXPECT_EQ(SettingsWriteStatus::failure(), kDiskFull);

    // One write that succeeds clears the remembered failure, so the next failure is told again,
    // making two snacks in all.
    host.settings().stopFailing();
    saveQuietly("12HR");
    EXPECT_EQ(SettingsWriteStatus::failure(), std::nullopt);

    host.settings().failEveryCall("write-failed", kDiskFull);
    saveQuietly("24HR");
    EXPECT_EQ(snackTexts(), (QStringList{kDiskFull, kDiskFull}));
}

TEST_F(SettingsWriteFailuresTest, FailureBeforeThereIsAWindowIsToldWhenItComes)
{
    // With no hook installed the failure cannot be shown. It must stay pending rather than be
    // dropped, and installing the hook alone shows nothing.
    AppSnackBar::install({});
    host.settings().failEveryCall("write-failed", kDiskFull);
    saveQuietly("12HR");
    installSnackBar();
    EXPECT_TRUE(snacks.empty());

    // The first showUntold shows the pending failure; the second finds nothing left to tell, so
    // exactly one snack results.
    SettingsWriteStatus::showUntold();
    SettingsWriteStatus::showUntold();
    EXPECT_EQ(snackTexts(), QStringList{kDiskFull});
}

TEST_F(SettingsWriteFailuresTest, DraftTooLargeForTheFileIsToldEachTimeAndTheSavedOneStays)
{
    // A small draft is stored first, so the test can check later that the rejected saves left it
    // in place.
    const nlohmann::ordered_json small = {{"title", "Buy milk"}};
    runTask(SettingsManager::saveAppState(small, std::nullopt));
    const engine::Value saved = host.settings().stored("appState");

    const QString expected =
        QStringLiteral("The open editor's draft was not saved: it would make the settings file larger than 64 MB.");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The host rejects only the next call as too large. The manager replaces the host's
        // wording with its own message naming the 64 MB limit, throws it, and shows it on every
        // attempt, unlike a failed write, which is told once.
        host.settings().failNextCall("too-large", "The setting \"appState\" would make the settings file too large.");
        try {
            runTask(SettingsManager::saveAppState(nlohmann::ordered_json{{"title", "huge"}}, std::nullopt));
            FAIL() << "saved";
        } catch (const engine::ChannelError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
    EXPECT_EQ(snackTexts(), (QStringList{expected, expected}));
    // The stored appState still equals the earlier value, and loading still returns the small
    // draft under taskEditorData.
    EXPECT_EQ(host.settings().stored("appState"), saved);
    EXPECT_EQ(runTask(SettingsManager::loadAppState())->at("taskEditorData"), small);
}

TEST_F(SettingsWriteFailuresTest, DraftNestedDeeperThanTheAppWritesReadsAsNone)
{
    // Builds appState text whose taskEditorData nests 50000 objects deep: 50000 closing braces
    // match the openings, and one more closes the outer object. Loading it must give nullopt, not
    // an error.
    std::string deep = R"({"taskId": null, "taskEditorData": )";
    for (int i = 0; i < 50000; ++i)
        deep += R"({"a": )";
    deep += "1" + std::string(50000, '}') + "}";
    host.settings().setStored("appState", QString::fromStdString(deep));
    // The reset makes loadAppState read the text just placed in the host rather than anything the
    // manager already holds.
    SettingsManager::reset();
    EXPECT_EQ(runTask(SettingsManager::loadAppState()), std::nullopt);
}

TEST_F(SettingsWriteFailuresTest, MovedAsideFileIsToldWithWhereItWent)
{
    // With no broken file recorded by the host, brokenFile returns nullopt.
    EXPECT_EQ(runTask(SettingsManager::brokenFile()), std::nullopt);
    // The host's record gives the original path, where the file was moved and why; message() joins
    // all three into one sentence that ends by saying default settings were used.
    host.settings().setBrokenFile(engine::ValueMap{{"path", "/cfg/settings.json"},
                                                   {"movedTo", "/cfg/settings.json.broken-2024-07-01T09-00-00"},
                                                   {"reason", "it nests deeper than 64 levels"}});
    const std::optional<BrokenSettingsFile> broken = runTask(SettingsManager::brokenFile());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->message(),
              "The settings file /cfg/settings.json could not be used because it nests deeper than 64 levels. It was "
              "moved to /cfg/settings.json.broken-2024-07-01T09-00-00, and the app started with default settings.");
}

} // namespace
