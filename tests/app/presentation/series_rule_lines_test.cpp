/*
 * Checks that seriesRuleLines maps each asked id to the brief rule sentence of its series, adding
 * "(with exceptions)" when exception days exist. Asked ids with no series get an empty line, and
 * series not asked for are left out.
 */
#include "presentation/series_rule_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(SeriesRuleLines, EachAskedSeriesGetsItsBriefRuleAndAMissingOneNoLine)
{
    RepeatSeries weekly;
    weekly.id = QStringLiteral("weekly");
    weekly.repeatRule = QStringLiteral(
        R"({"frequency":"weekly","weekday":2,"duration":"forever","anchorLocal":"2025-06-03T18:30:00.000"})");
    weekly.repeatExceptionsJson = QStringLiteral("[20200]");
    RepeatSeries notAsked = weekly;
    notAsked.id = QStringLiteral("other");

    const QHash<QString, QString> lines =
        seriesRuleLines({weekly, notAsked}, {QStringLiteral("weekly"), QStringLiteral("gone")});
    EXPECT_EQ(lines, (QHash<QString, QString>{{"weekly", "Every Tue at 18:30 (with exceptions)"}, {"gone", ""}}));
}

} // namespace
