/*
 * Tests ProgressSteps, which passes rows on to a WorkProgress in batches of kRowsPerStep. It only
 * checks for a requested stop when a batch is complete.
 */
#include "domain/work_progress.h"

#include <gtest/gtest.h>

namespace {

constexpr int kStep = ProgressSteps::kRowsPerStep;

TEST(ProgressSteps, CountsRowsAStepAtATime)
{
    WorkProgress progress;
    ProgressSteps steps(&progress);
    for (int i = 0; i < kStep - 1; ++i)
        steps.row();
    // After kStep - 1 rows nothing has been reported yet; the row that completes the step reports
    // all kStep at once.
    EXPECT_EQ(progress.done(), 0) << "nothing told within a step";
    steps.row();
    EXPECT_EQ(progress.done(), kStep);
    for (int i = 0; i < kStep; ++i)
        steps.row();
    EXPECT_EQ(progress.done(), 2 * kStep);
}

TEST(ProgressSteps, ARowidReadCountsTheRowidsPassed)
{
    WorkProgress progress;
    ProgressSteps steps(&progress);
    // Rowids with gaps (deleted rows): every third one.
    qint64 rowid = 0;
    // Each call moves the rowid on by 3, so after 2·kStep calls done() is 2·kStep·3, the rowid
    // reached, not the number of calls.
    for (int i = 0; i < 2 * kStep; ++i)
        steps.rowAt(rowid += 3);
    EXPECT_EQ(progress.done(), 2 * kStep * 3);
}

TEST(ProgressSteps, AStopTakesEffectAtTheNextStep)
{
    WorkProgress progress;
    ProgressSteps steps(&progress);
    progress.requestStop();
    for (int i = 0; i < kStep - 1; ++i)
        steps.row();
    // The stop was requested before any row, yet only the row that completes the step throws
    // Stopped.
    EXPECT_THROW(steps.row(), WorkProgress::Stopped);
}

} // namespace
