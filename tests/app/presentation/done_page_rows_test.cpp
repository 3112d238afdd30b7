/*
 * Checks how the done page turns completed tasks into rows. doneGroupHeading names a day key
 * relative to a given today. donePageRows flattens the day groups from groupCompletedTasksByDate
 * into one sequence, where each QString is a heading and each Occurrence is a task row. The
 * expectations fix the heading rules: Today and Yesterday by name, weekday and month for other
 * days, the year added for a day in an earlier year, and a key that does not parse passed through
 * with its first letter capitalised.
 */
#include "presentation/done_page_rows.h"

#include "database/store_queries.h"
#include "support/time_fixtures.h"

#include <gtest/gtest.h>

namespace {

// One parameter row: the stored day key, and the heading expected for it when today is the Monday
// fixed in the test.
struct HeadingCase {
    const char* key;
    const char* heading;
};

class DoneGroupHeadingTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(DoneGroupHeadingTest, ReadsTheDayKeyAgainstToday)
{
    const QDate today(2024, 3, 4); // a Monday
    EXPECT_EQ(doneGroupHeading(QString::fromLatin1(GetParam().key), today), QString::fromLatin1(GetParam().heading));
}

INSTANTIATE_TEST_SUITE_P(Keys, DoneGroupHeadingTest,
                         ::testing::Values(HeadingCase{"2024-03-04", "Today"}, HeadingCase{"2024-03-03", "Yesterday"},
                                           HeadingCase{"2024-03-02", "Sat March 2"},
                                           HeadingCase{"2023-12-31", "Sun December 31 2023"},
                                           HeadingCase{"Unknown date", "Unknown date"},
                                           HeadingCase{"2024-02-30", "2024-02-30"},
                                           HeadingCase{"not a day", "Not a day"}));

// Builds a completed task whose id and title are both the given text, so rows can be told apart by
// title; the completion time is given in local time and stored as UTC, which the grouping must
// turn back into a local day.
Task completedAt(const QString& title, const QDate& day, const QTime& time)
{
    Task task;
    task.id = title;
    task.title = title;
    task.type = QStringLiteral("task");
    task.dateTimeCompleted = localDateTime(day, time).toUTC();
    return task;
}

// Renders rows as text so they can be compared in one check: a heading gets a "# " prefix and an
// occurrence gives its title.
QStringList describe(const std::vector<DonePageRow>& rows)
{
    QStringList out;
    for (const DonePageRow& row : rows) {
        if (const auto* heading = std::get_if<QString>(&row))
            out << QStringLiteral("# ") + *heading;
        else
            out << std::get<Occurrence>(row).title();
    }
    return out;
}

// The day of a completion is the app zone's calendar date, whatever the process zone and UTC say.
TEST(TzDonePageRows, CompletionsFallUnderTheirLocalDayNewestFirst)
{
    const QDate today = todayLocal();
    Task unknown;
    unknown.id = unknown.title = QStringLiteral("undated");
    // The 00:10 and 23:50 completions sit right next to midnight, so grouping by UTC or by the
    // process zone would put them under a neighbouring day; the undated task has no completion
    // time at all.
    std::vector<Task> tasks{completedAt(QStringLiteral("early today"), today, QTime(0, 10)),
                            completedAt(QStringLiteral("late yesterday"), today.addDays(-1), QTime(23, 50)), unknown,
                            completedAt(QStringLiteral("morning"), today, QTime(8, 0)),
                            completedAt(QStringLiteral("two days ago"), today.addDays(-2), QTime(12, 0))};

    const std::vector<DonePageRow> rows = donePageRows(groupCompletedTasksByDate(std::move(tasks)), today);
    // The heading for two days ago depends on the real current date, so it is built with the same
    // function rather than written out.
    const QString twoDaysAgo = doneGroupHeading(today.addDays(-2).toString(QStringLiteral("yyyy-MM-dd")), today);
    // Inside a day the later completion comes first (morning before early today), days run newest
    // first, and the undated group comes last under "Unknown date".
    EXPECT_EQ(describe(rows), (QStringList{"# Today", "morning", "early today", "# Yesterday", "late yesterday",
                                           "# " + twoDaysAgo, "two days ago", "# Unknown date", "undated"}));
    // rows[1] is the first occurrence, right after the "Today" heading.
    EXPECT_EQ(std::get<Occurrence>(rows[1]).task->id, QStringLiteral("morning")) << "the entry carries its row";
}

TEST(DonePageRows, AGroupWithoutItemsHasNoHeading)
{
    // A day key mapped to an empty list yields neither a heading nor rows, so only the older group
    // shows; it is neither today nor yesterday, so its heading gives the weekday and month.
    const CompletedTasksByDay groups{
        {QStringLiteral("2024-03-04"), {}},
        {QStringLiteral("2024-03-01"), {completedAt("done", QDate(2024, 3, 1), QTime(9, 0))}}};
    EXPECT_EQ(describe(donePageRows(groups, QDate(2024, 3, 4))), (QStringList{"# Fri March 1", "done"}));
}

} // namespace
