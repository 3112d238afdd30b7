/*
 * Maps seconds-to-start onto a level by walking two threshold tables from the farthest step
 * inward.
 */
#include "domain/urgency.h"

int urgencyLevelForSecsToStart(qint64 s)
{
    struct Step {
        qint64 above;
        int level;
    };
    static constexpr Step early[] = {
        {30758400, 0}, {2563200, 1}, {604800, 2}, {86400, 3}, {43200, 4},
        {21600, 5},    {10800, 6},   {3600, 7},   {1800, 8},  {900, 9},
    };
    for (const Step& step : early) {
        // Strictly above each threshold: 86401 seconds gives 3, exactly 86400 gives 4.
        if (s > step.above)
            return step.level;
    }
    if (s >= 0)
        return 10;
    // Late: the steps are at 2 hours, not 3 and 6 as on the early side.
    static constexpr Step late[] = {
        {-604800, -10}, {-86400, -9}, {-43200, -8}, {-7200, -7}, {-3600, -6},
        {-1800, -5},    {-900, -4},   {-300, -3},   {-60, -2},
    };
    for (const Step& step : late) {
        if (s < step.above)
            return step.level;
    }
    // From -60 to -1 seconds, just past the start, the level is -1.
    return -1;
}
