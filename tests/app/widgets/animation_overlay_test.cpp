/*
 * Plays task animations on an `AnimationOverlay` installed as the app's animation stage over a
 * window that also holds a page and a later sheet. Because the overlay is created before the
 * sheet, a playing animation must raise it to the top. A test pixel check shows it drawing over
 * the sheet. Each `showTaskAnimation` call adds one entry to `playingCount`, and its task
 * completes only when that entry ends. Unknown or "None" names, a hidden window, no installed
 * stage or a deleted view complete at once without showing anything. The per-action variants read
 * their animation name from settings first.
 */
#include "widgets/animation_overlay.h"

#include "services/settings/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window's root widget with a page on it, the overlay installed as the app's animation stage.
class AnimationOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are reset on both sides of each test so that stored animation names do not leak
        // between tests.
        SettingsManager::reset();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto* page = new QLabel(QStringLiteral("page"), window.get());
        page->setGeometry(0, 0, 800, 600);
        // Created before the sheet, so the overlay starts below it in the stacking order.
        overlay = new AnimationOverlay(window.get());
        AnimationStage::install(overlay);
        // Laid over the root widget after the overlay, as a sheet or a snack bar would be.
        sheet = new QLabel(QStringLiteral("sheet"), window.get());
        sheet->setAutoFillBackground(true);
        sheet->setGeometry(0, 0, 800, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Destroying the window deletes the overlay as its child. The `QPointer` then turns null,
        // and the check below relies on the overlay clearing the stage itself.
        window.reset();
        EXPECT_EQ(AnimationStage::current(), nullptr) << "the overlay uninstalls itself";
        SettingsManager::reset();
    }

    // Qt's `raise` moves a widget to the end of its parent's child list, so the last child is the
    // one drawn on top.
    bool isTopmost() const { return window->children().constLast() == overlay; }

    TestHost host;
    std::unique_ptr<QWidget> window;
    QPointer<AnimationOverlay> overlay;
    QLabel* sheet = nullptr;
};

TEST_F(AnimationOverlayTest, PlaysOverEverythingAndCompletesWhenItHasPlayed)
{
    // Loaded separately only to learn the tick animation's length for the timing check below.
    const auto probe = LottiePlayer::load(":/assets/animations/tick.json");
    ASSERT_TRUE(probe);

    QElapsedTimer clock;
    clock.start();
    auto task = showTaskAnimation(window.get(), QStringLiteral("Tick"));
    ASSERT_FALSE(task.isReady());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(isTopmost()) << "raised above the sheet";
    EXPECT_EQ(overlay->geometry(), window->rect()) << "covers the whole window";
    EXPECT_EQ(overlay->playingCount(), 1);

    // A green frame is drawn centred over the sheet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = window->grab().toImage();
            // The sample sits 60 pixels above the centre, where the tick's green is expected to
            // be. It is tested as green above 120 and red below 120 rather than as an exact
            // colour.
            const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2 - 60);
            return centre.green() > 120 && centre.red() < 120;
        },
        3000));

    runTask(std::move(task));
    // A 5 ms allowance covers timer rounding.
    EXPECT_GE(clock.elapsed(), probe->durationMs() - 5) << "completes only after the animation's own duration";
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->playingCount(), 0);
}

TEST_F(AnimationOverlayTest, SeveralCallsShowSeveralEntriesEachRemovedAtItsOwnEnd)
{
    auto first = showTaskAnimation(window.get(), QStringLiteral("Explosion"));
    auto second = showTaskAnimation(window.get(), QStringLiteral("Moving truck"));
    EXPECT_EQ(overlay->playingCount(), 2);
    runTask(std::move(first));
    // This relies on "Explosion" being shorter than "Moving truck", so the first task ends while
    // the second still plays.
    EXPECT_EQ(overlay->playingCount(), 1) << "the shorter one is gone, the longer one still plays";
    EXPECT_TRUE(overlay->isVisible());
    runTask(std::move(second));
    EXPECT_EQ(overlay->playingCount(), 0);
    EXPECT_FALSE(overlay->isVisible());
}

class AnimationNothingToPlay : public AnimationOverlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnimationNothingToPlay, CompletesAtOnceShowingNothing)
{
    auto task = showTaskAnimation(window.get(), QString::fromUtf8(GetParam()));
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(overlay->isVisible());
}

// An empty name, "None" and an unknown name are all treated as nothing to play.
INSTANTIATE_TEST_SUITE_P(Names, AnimationNothingToPlay, ::testing::Values("None", "", "Confetti"));

TEST_F(AnimationOverlayTest, WithoutAVisibleWindowCompletesAtOnceUnseen)
{
    window->hide();
    EXPECT_TRUE(showTaskAnimation(window.get(), QStringLiteral("Tick")).isReady());
    window->show();

    // With no stage installed, the overlay stays hidden even though the window is shown.
    AnimationStage::install(nullptr);
    EXPECT_TRUE(showTaskAnimation(window.get(), QStringLiteral("Tick")).isReady());
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(AnimationOverlayTest, EachActionPlaysTheAnimationChosenInTheSettings)
{
    host.settings().setStored("doneAnimation", QStringLiteral("None"));
    host.settings().setStored("deletedAnimation", QStringLiteral("Wastebin"));
    // An animation name the app no longer knows plays nothing and does not delay the caller.
    host.settings().setStored("moveAnimation", QStringLiteral("Lasers")); // from an older table

    QElapsedTimer clock;
    clock.start();
    runTask(showTaskAnimationCompleted(window.get()));
    runTask(showTaskAnimationMoved(window.get()));
    EXPECT_LT(clock.elapsed(), 500) << "None and an unknown name do not delay the caller";

    auto deleted = showTaskAnimationDeleted(window.get());
    // The setting is read asynchronously, so the wastebin appears only after a while. The wait
    // also stops if the task ends early, so a failure shows as a wrong count, not a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->playingCount() == 1 || deleted.isReady(); }, 3000));
    EXPECT_EQ(overlay->playingCount(), 1) << "the wastebin plays";
    runTask(std::move(deleted));
    EXPECT_EQ(overlay->playingCount(), 0);
}

TEST_F(AnimationOverlayTest, AViewGoneBeforeTheSettingIsReadPlaysNothing)
{
    host.settings().setStored("doneAnimation", QStringLiteral("Tick"));
    auto* card = new QLabel(window.get());
    auto task = showTaskAnimationCompleted(card);
    // Deleted before the settings read completes, the view is gone by the time the name is known,
    // so nothing is added to the overlay.
    delete card; // while the setting is being read
    runTask(std::move(task));
    EXPECT_EQ(overlay->playingCount(), 0);
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace
