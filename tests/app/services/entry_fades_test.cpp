/*
 * Exercises EntryFades: a fade's length, its frames and the opacity it leaves, the release of the
 * entry ids it keeps, the joining of a second fade of one entry, fades of different entries side
 * by side, and skipping the fade for entries whose card is not on screen.
 */
#include "services/animation/entry_fades.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(EntryFades, CompletesWithoutAnyCardAndStaysInvisibleUntilCleared)
{
    EntryFades fades;
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    QObject::connect(&fades, &EntryFades::fadeChanged, [&](const QString&) { ++frames; });
    runTask(fades.fadeOut(QStringLiteral("a")));
    // A 20 ms margin below kFadeMs is allowed; more than two fadeChanged signals show the opacity
    // stepped rather than jumped.
    EXPECT_GE(clock.elapsed(), EntryFades::kFadeMs - 20);
    EXPECT_GT(frames, 2);
    // Opacity stays at 0 after the fade until clear is called; an entry never faded reads 1.
    EXPECT_EQ(fades.opacity(QStringLiteral("a")), 0.0);
    EXPECT_EQ(fades.opacity(QStringLiteral("other")), 1.0);
    fades.clear(QStringLiteral("a"));
    EXPECT_FALSE(fades.isFading(QStringLiteral("a")));
}

TEST(EntryFades, AnEntryIdMadeAtRunTimeIsReleasedExactlyOnce)
{
    EntryFades fades;
    // Built at run time, so the string holds shared data whose copies isDetached can then account
    // for.
    const QString id = QStringLiteral("entry-") + QString::number(42);
    runTask(fades.fadeOut(id));
    fades.clear(id);
    // Every copy the fade took was released once: only this one holds the text now.
    EXPECT_TRUE(id.isDetached());
    EXPECT_EQ(id, QStringLiteral("entry-42"));
}

TEST(EntryFades, ASecondFadeOfTheSameEntryJoinsTheFirst)
{
    EntryFades fades;
    bool firstDone = false;
    // The closure must outlive its coroutine.
    auto fadeFirst = [&]() -> QCoro::Task<void> {
        co_await fades.fadeOut(QStringLiteral("a"));
        firstDone = true;
    };
    // QCoro tasks start on call, so the first fade is already running when the second is awaited,
    // and it has finished by the time the second one returns.
    auto first = fadeFirst();
    runTask(fades.fadeOut(QStringLiteral("a")));
    EXPECT_TRUE(firstDone);
}

TEST(EntryFades, FadesOfDifferentEntriesRunTogether)
{
    EntryFades fades;
    bool bDone = false;
    auto fadeB = [&]() -> QCoro::Task<void> {
        co_await fades.fadeOut(QStringLiteral("b"));
        bDone = true;
    };
    auto b = fadeB();
    runTask(fades.fadeOut(QStringLiteral("a")));
    // b is still pending when a is awaited; it must then finish within two seconds of waiting on
    // events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bDone; }, 2000));
}

TEST(EntryFades, OnlyAnEntryWithACardOnScreenWaitsForItsFade)
{
    EntryFades fades;
    fades.setShownCheck([](const QString& entryId) { return entryId == QStringLiteral("shown"); });
    QStringList changed;
    QObject::connect(&fades, &EntryFades::fadeChanged, [&](const QString& id) { changed << id; });

    auto hidden = fades.fadeOut(QStringLiteral("scrolled away"));
    // With a shown check installed, an entry it rejects gets a task that is ready at once, no
    // fading state and no fadeChanged signal.
    EXPECT_TRUE(hidden.isReady()) << "nothing on screen to fade: the write goes ahead at once";
    EXPECT_FALSE(fades.isFading(QStringLiteral("scrolled away")));

    auto shown = fades.fadeOut(QStringLiteral("shown"));
    EXPECT_FALSE(shown.isReady());
    runTask(std::move(shown));
    EXPECT_EQ(fades.opacity(QStringLiteral("shown")), 0.0);
    EXPECT_TRUE(changed.contains(QStringLiteral("shown")));
    EXPECT_FALSE(changed.contains(QStringLiteral("scrolled away")));
}

} // namespace
