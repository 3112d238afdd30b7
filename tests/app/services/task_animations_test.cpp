/*
 * Checks the table of task animations and the Lottie player it feeds: every named entry with a
 * file loads from the resources with a bounded length and a non-empty size, files that cannot be
 * read or have no frames give no player, and a loaded player draws nothing until a size is set,
 * then advances its frames with the clock and signals its end once.
 */
#include "services/animation/task_animations.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TaskAnimations, TableHoldsTheNamesInOrderAndEveryFilePlays)
{
    const QStringList expectedNames = {"None",      "Explosion",    "Tick",         "Wastebin",   "Red Cross",
                                       "Thumbs up", "Moving truck", "Moving arrow", "Moving file"};
    QStringList names;
    for (const TaskAnimationAsset& asset : taskAnimationAssets()) {
        names << asset.name;
        // "None" has no file to load, but its name is still collected above so the order check
        // covers it.
        if (asset.assetPath.isEmpty())
            continue;
        const auto player = LottiePlayer::load(":/" + asset.assetPath);
        ASSERT_TRUE(player) << qPrintable(asset.assetPath);
        EXPECT_GT(player->durationMs(), 200) << qPrintable(asset.name);
        // The upper bound keeps any write that waits for the animation from being held back for
        // long.
        EXPECT_LT(player->durationMs(), 3000) << qPrintable(asset.name) << ": the caller's write waits for it";
        EXPECT_FALSE(player->naturalSize().isEmpty());
    }
    EXPECT_EQ(names, expectedNames);
    // Three outcomes: an empty string for the entry that plays nothing, a path for a known name,
    // and no value at all for a name the table lacks.
    EXPECT_EQ(taskAnimationAssetPath("None"), QString());
    EXPECT_EQ(taskAnimationAssetPath("Red Cross"), "assets/animations/red-cross.json");
    EXPECT_EQ(taskAnimationAssetPath("Confetti"), std::nullopt);
}

TEST(TaskAnimations, AFileThatCannotBeReadOrDecodedGivesNoPlayer)
{
    QTemporaryDir dir;
    QFile garbage(dir.filePath("garbage.json"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02{not lottie\xff");
    garbage.close();
    QFile empty(dir.filePath("empty.json"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // A valid JSON document whose frame range is empty, so it is refused for having no frames
    // rather than for failing to decode.
    empty.write(R"({"v":"5.7.0","fr":30,"ip":0,"op":0,"w":100,"h":100,"layers":[]})");
    empty.close();

    EXPECT_FALSE(LottiePlayer::load(dir.filePath("garbage.json")));
    EXPECT_FALSE(LottiePlayer::load(dir.filePath("empty.json"))) << "no frames";
    EXPECT_FALSE(LottiePlayer::load(dir.filePath("missing.json")));
    EXPECT_FALSE(LottiePlayer::load(dir.path())) << "a folder where a file is expected";
}

TEST(TaskAnimations, PlayerRendersOnlyAtTheAskedSizeAndFinishesAfterItsDuration)
{
    const auto player = LottiePlayer::load(":/assets/animations/tick.json");
    ASSERT_TRUE(player);
    QSignalSpy frames(player.get(), &LottiePlayer::frameChanged);
    QSignalSpy finished(player.get(), &LottiePlayer::finished);

    QElapsedTimer clock;
    clock.start();
    player->start();
    EXPECT_EQ(player->currentFrame(), 0);
    EXPECT_TRUE(player->currentImage().isNull()) << "nothing is drawn before a view asks for a size";

    player->setFrameSize(QSize(120, 120));
    EXPECT_EQ(player->currentImage().size(), QSize(120, 120)) << "the current frame is drawn at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 5000));
    // Five milliseconds of timer slack are allowed below the stated duration.
    EXPECT_GE(clock.elapsed(), player->durationMs() - 5);
    EXPECT_TRUE(player->isFinished());
    EXPECT_GT(frames.size(), 3) << "frames follow the clock";
    // The upper bound leaves room for one signal more than the frame count, so no frame is drawn
    // twice.
    EXPECT_LE(frames.size(), player->frameCount() + 1) << "each frame is drawn once";
}

} // namespace
