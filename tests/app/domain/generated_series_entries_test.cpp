// The series' entries kept from one update to the next are, at every moment, what a fresh expansion gives;
// and an update expands only the series whose row, or whose entries' moment, changed.

#include "support/time_fixtures.h"

#include "domain/exception_days.h"
#include "domain/generated_series_entries.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const QString kList = QStringLiteral("L");

RecurrenceRule rule(const char* frequency, const QDateTime& anchor)
{
    RecurrenceRule r;
    r.frequency = QString::fromLatin1(frequency);
    r.duration = QStringLiteral("forever");
    r.anchorLocal = anchor;
    return r;
}

RepeatSeries series(const QString& id, const RecurrenceRule& r, const QString& listId = kList,
                    const std::set<qint64>& exceptions = {})
{
    SeriesTemplate t;
    t.listId = listId;
    t.type = QStringLiteral("appointment");
    t.title = id;
    RepeatSeries s;
    s.modifiedAtUtc = utc(2025, 1, 1);
    s.id = id;
    s.repeatRule = r.toJson();
    s.timeZone = QStringLiteral("America/New_York");
    s.repeatExceptionsJson = encodeExceptions(exceptions);
    s.templateJson = t.encode();
    return s;
}

qint64 day(int y, int m, int d)
{
    return epochDayFromLocalDate(QDate(y, m, d));
}

// Every way a series' entries can change with the time: its next comes due (at the minute of the rule),
// its first leaves the window, a later one comes within reach after a gap, it ends, it starts.
std::vector<RepeatSeries> seriesOfEveryShape()
{
    std::vector<RepeatSeries> all;
    all.push_back(series("daily-old", rule("daily", wall(2025, 1, 1, 9, 0)), kList,
                         {day(2026, 5, 21), day(2026, 5, 23), day(2026, 2, 20)}));
    RecurrenceRule weekly = rule("weekly", wall(2026, 3, 2, 10, 30));
    weekly.weekday = 4;
    all.push_back(series("weekly", weekly));
    RecurrenceRule monthly = rule("monthly", wall(2026, 1, 31, 23, 59));
    monthly.pattern = QStringLiteral("dayOfMonth");
    monthly.day = 31;
    all.push_back(series("monthly-31st", monthly));
    all.push_back(series("annual", rule("annual", wall(2020, 5, 22, 8, 0))));
    RecurrenceRule counted = rule("daily", wall(2026, 5, 18, 13, 0));
    counted.duration = QStringLiteral("count");
    counted.count = 4;
    all.push_back(series("counted", counted));
    RecurrenceRule until = rule("daily", wall(2026, 5, 10, 6, 15));
    until.duration = QStringLiteral("until");
    until.until = wall(2026, 5, 22, 6, 15).toUTC();
    all.push_back(series("until", until));
    // Comes within the window's end on the 22nd.
    all.push_back(series("future", rule("daily", wall(2027, 5, 22, 20, 0))));
    all.push_back(series("elsewhere", rule("daily", wall(2026, 4, 1, 12, 0)), QStringLiteral("M")));
    RepeatSeries deleted = series("deleted", rule("daily", wall(2026, 4, 1, 12, 0)));
    deleted.deleted = true;
    all.push_back(deleted);
    RepeatSeries badRule = series("bad-rule", rule("daily", wall(2026, 4, 1, 12, 0)));
    badRule.repeatRule = QStringLiteral("{");
    all.push_back(badRule);
    RepeatSeries badTemplate = series("bad-template", rule("daily", wall(2026, 4, 1, 12, 0)));
    badTemplate.templateJson = QStringLiteral("[");
    all.push_back(badTemplate);
    return all;
}

// A stored item and an open member of a series: the member is the series' to show.
SharedRows<Task> storedItems()
{
    Task item;
    item.id = QStringLiteral("stored");
    item.title = QStringLiteral("stored");
    item.listId = kList;
    item.type = QStringLiteral("task");
    item.deadlineUtc = utc(2026, 5, 25);
    Task member = item;
    member.id = QStringLiteral("member");
    member.seriesId = QStringLiteral("daily-old");
    return std::make_shared<const std::vector<Task>>(std::vector<Task>{item, member});
}

void expectAsFresh(const GeneratedSeriesEntries& kept, const std::vector<RepeatSeries>& all, const QDateTime& now)
{
    const DisplayWindow window = displayWindow();
    const SharedRows<Task> items = storedItems();
    for (const QString& list : {kList, QStringLiteral("M")}) {
        ASSERT_EQ(kept.collapsedListEntries(list, items),
                  collapsedOccurrencesForList(window.from, list, all, items, window.to))
            << qPrintable(list) << " at " << qPrintable(now.toString(Qt::ISODateWithMs));
    }
    ASSERT_EQ(kept.countsByList(), generatedOpenCounts(all)) << qPrintable(now.toString(Qt::ISODateWithMs));
}

TEST(TzGeneratedSeriesEntries, KeptEntriesAreAFreshExpansionAtEveryMoment)
{
    const std::vector<RepeatSeries> all = seriesOfEveryShape();
    QDateTime now = wall(2026, 5, 20, 12, 0);
    ClockGuard clock(now);
    GeneratedSeriesEntries kept;
    int expanded = 0;
    const auto at = [&](const QDateTime& moment) {
        now = moment;
        clock.set(now);
        kept.update(all);
        expanded += kept.expandedByLastUpdate();
        expectAsFresh(kept, all, now);
    };

    // Three days in steps of seven minutes: every occurrence's minute is met exactly.
    for (int step = 0; step < 3 * 24 * 60 / 7 && !::testing::Test::HasFatalFailure(); ++step)
        at(now.addSecs(7 * 60));
    EXPECT_LT(expanded, 3 * 24 * 60 / 7) << "most updates expand nothing";
    // Either side of an occurrence to the millisecond, a clock set back, and long jumps.
    for (const QDateTime& moment :
         {wall(2026, 5, 24, 9, 0), wall(2026, 5, 24, 9, 0).addMSecs(1), wall(2026, 5, 24, 8, 59, 59),
          wall(2026, 5, 24, 9, 0).addMSecs(1), wall(2026, 5, 22, 0, 0), wall(2026, 8, 30, 12, 0),
          wall(2027, 6, 1, 12, 0), wall(2027, 6, 1, 12, 0).addMSecs(-1)}) {
        at(moment);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(TzGeneratedSeriesEntries, AnUpdateExpandsOnlyTheSeriesThatChanged)
{
    ClockGuard clock(wall(2026, 5, 20, 12, 5));
    std::vector<RepeatSeries> all = seriesOfEveryShape();
    GeneratedSeriesEntries kept;
    kept.update(all);
    EXPECT_EQ(kept.expandedByLastUpdate(), int(all.size()));

    // A write to an item changes no series: the same series a moment later.
    clock.set(wall(2026, 5, 20, 12, 6));
    kept.update(all);
    EXPECT_EQ(kept.expandedByLastUpdate(), 0);

    // Another order of the same rows expands nothing and gives their entries in the new order.
    std::reverse(all.begin(), all.end());
    kept.update(all);
    EXPECT_EQ(kept.expandedByLastUpdate(), 0);
    expectAsFresh(kept, all, wall(2026, 5, 20, 12, 6));

    // An exception day added to one series, one series gone, one added.
    all[0].repeatExceptionsJson = encodeExceptions({day(2026, 5, 22)});
    all.pop_back();
    all.push_back(series("new", rule("weekly", wall(2026, 5, 1, 9, 0))));
    kept.update(all);
    EXPECT_EQ(kept.expandedByLastUpdate(), 2);
    expectAsFresh(kept, all, wall(2026, 5, 20, 12, 6));

    // Another app zone makes other entries of every series.
    ZoneGuard zone("Asia/Kolkata");
    kept.update(all);
    EXPECT_EQ(kept.expandedByLastUpdate(), int(all.size()));
    expectAsFresh(kept, all, wall(2026, 5, 20, 12, 6));
}

} // namespace
