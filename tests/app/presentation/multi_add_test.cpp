/*
 * Tests the multi-add sheet helpers: splitting typed text into titles, refusing edits past
 * kMultiAddMaxLines lines, the notice shown at that limit, the text left once some titles are
 * stored, the choices each list type starts with, the sheet's height limit, and how the deadline
 * question starts, stores its answer and words it. The deadline fixture holds a pinned wall clock
 * and a 24-hour format through guards, so texts such as "tomorrow" and "15:45" stay fixed.
 */
#include "support/time_fixtures.h"

#include "presentation/multi_add.h"

#include <gtest/gtest.h>

namespace {

// Joins count copies of line with '\n' and no trailing break, so lines(100) has exactly the 100
// lines lineCount counts.
QString lines(int count, const QString& line = QStringLiteral("x"))
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << line;
    return all.join(QLatin1Char('\n'));
}

// --- titles ---

struct TitlesCase {
    const char* name;
    QString text;
    QStringList titles;
};

class Titles : public ::testing::TestWithParam<TitlesCase> {};

TEST_P(Titles, AreTheTrimmedNonBlankLinesInOrder)
{
    const TitlesCase& c = GetParam();
    EXPECT_EQ(multiAddTitles(c.text), c.titles);
    EXPECT_EQ(hasMultiAddTitles(c.text), !c.titles.isEmpty());
}

// Lines split on LF, CR, CRLF and the Unicode line and paragraph separators. Trimming also strips
// tabs and no-break spaces, while runs of spaces inside a title stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Titles,
    ::testing::Values(TitlesCase{"Empty", QString(), {}},
                      TitlesCase{"SpacesAndLineBreaksOnly", QStringLiteral("  \n\t\n \u00a0\n"), {}},
                      TitlesCase{"ABlankLineAndSpacesAround", QStringLiteral("a\n\n b "), {"a", "b"}},
                      TitlesCase{
                          "EveryKindOfLineBreak", QStringLiteral("a\r\nb\rc\u2029d\u2028e"), {"a", "b", "c", "d", "e"}},
                      TitlesCase{"InnerSpacesStay", QStringLiteral("  call  the bank \n"), {"call  the bank"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaxLineInputFormatter, TakesUpToItsLinesAndKeepsTheOldTextBeyond)
{
    // The limit here is 100 lines. An edit that would go past it returns the old text unchanged
    // rather than a cut-down version.
    const MaxLineInputFormatter formatter(kMultiAddMaxLines);
    const QString hundred = lines(100);
    // An empty string counts as one line, so each trailing break adds a line, even a blank one.
    EXPECT_EQ(lineCount(QString()), 1);
    EXPECT_EQ(lineCount(hundred), 100);
    EXPECT_EQ(formatter.formatEditUpdate(lines(99), hundred), hundred) << "exactly 100 lines are taken";
    EXPECT_EQ(formatter.formatEditUpdate(hundred, hundred + "\nx"), hundred);
    EXPECT_EQ(formatter.formatEditUpdate(hundred, hundred + "\n"), hundred) << "a blank 101st line is refused too";
    EXPECT_EQ(formatter.formatEditUpdate(hundred, lines(300)), hundred) << "a long paste is refused as a whole";
}

TEST(MultiAddLimitNotice, SaysWhyOnlyWhileTheTitlesAreAtTheirLimit)
{
    // The notice appears once the text holds the full 100 lines: 99 lines plus a trailing break
    // count as 100.
    EXPECT_EQ(multiAddLimitNotice(lines(99)), QString());
    EXPECT_EQ(multiAddLimitNotice(lines(99) + "\n"), "100 lines is the most at once: save these, then add the rest.")
        << "a blank 100th line counts";
    EXPECT_EQ(multiAddLimitNotice(lines(100)), multiAddLimitNotice(lines(99) + "\n"));
}

struct RestCase {
    const char* name;
    QString text;
    int stored;
    QString rest;
};

class TextAfterStoredTitles : public ::testing::TestWithParam<RestCase> {};

TEST_P(TextAfterStoredTitles, LeavesTheTitlesNotYetStored)
{
    EXPECT_EQ(textAfterStoredTitles(GetParam().text, GetParam().stored), GetParam().rest);
}

// stored counts titles, not lines. Blank lines among the stored titles are consumed, and the rest
// starts at the line of the first unstored title with its own spaces kept: in
// BlankLinesAmongTheStored, "a" and " b" are stored, so the text resumes at "  c ".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextAfterStoredTitles,
    ::testing::Values(RestCase{"NoneStored", QStringLiteral("\na\n b"), 0, QStringLiteral("\na\n b")},
                      RestCase{"BlankLinesAmongTheStored", QStringLiteral("\na\n\n b\n\n  c \nd\n"), 2,
                               QStringLiteral("  c \nd\n")},
                      RestCase{"AllStored", QStringLiteral("a\nb\n\n"), 2, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// --- choices ---

TEST(MultiAddDefaults, FollowTheListType)
{
    const MultiAddChoices todo = multiAddDefaults(QStringLiteral("todo"));
    EXPECT_EQ(todo.listType, "task");
    EXPECT_EQ(todo.itemType, "task");
    EXPECT_FALSE(todo.deadlineUtc);
    EXPECT_FALSE(todo.allDay);
    EXPECT_EQ(multiAddDefaults(QStringLiteral("bucket")).importance, 4) << "ASAP unless another is chosen";
    EXPECT_FALSE(multiAddDefaults(QStringLiteral("memo")).bold);
    EXPECT_TRUE(multiAddNeedsSortOrder(multiAddDefaults(QStringLiteral("memo"))));
    EXPECT_FALSE(multiAddNeedsSortOrder(todo));
}

TEST(SheetContentHeightLimit, IsTwoThirdsOfTheWindowButNeverCappedBelow120)
{
    // The values fit 0.66 of the height, rounded down and capped at the height less 80, with that
    // cap never below 120. 1000 gives 660; for 220, height less 80 (140) is below 145; for 180,
    // the cap of 100 is raised to 120, so 118 stands.
    EXPECT_EQ(sheetContentHeightLimit(1000), 660);
    EXPECT_EQ(sheetContentHeightLimit(220), 140) << "the height less 80";
    EXPECT_EQ(sheetContentHeightLimit(180), 118) << "two thirds, below the 120 floor of the cap";
    EXPECT_EQ(sheetContentHeightLimit(150), 99);
}

class TzMultiAddDeadline : public ::testing::Test {
protected:
    // At 10:17 the next full hour is 11:00, and the 24-hour format makes times print as 15:45.
    TzMultiAddDeadline()
        : clock(wall(2026, 3, 5, 10, 17))
        , format(QStringLiteral("24HR"))
    {
    }
    ClockGuard clock;
    TimeFormatGuard format;
};

TEST_F(TzMultiAddDeadline, TheQuestionStartsFromTheItemTypeOrTheCurrentDeadline)
{
    MultiAddChoices choices = multiAddDefaults(QStringLiteral("todo"));
    DeadlinePickerStart start = multiAddDeadlinePickerStart(choices);
    EXPECT_EQ(start.title, "Deadline");
    // A task starts on today's date at midnight, all day.
    EXPECT_EQ(start.initialLocal, wall(2026, 3, 5));
    EXPECT_TRUE(start.initialAllDay) << "tasks start all day";
    EXPECT_EQ(start.firstDateLocal, wall(2026, 1, 1));
    EXPECT_EQ(start.lastDateLocal, wall(2100, 1, 1));

    choices.itemType = QStringLiteral("appointment");
    start = multiAddDeadlinePickerStart(choices);
    EXPECT_EQ(start.title, "Deadline") << "also for appointments";
    // 10:17 rounds up to 11:00 on the same day.
    EXPECT_EQ(start.initialLocal, wall(2026, 3, 5, 11)) << "today at the next full hour";
    EXPECT_FALSE(start.initialAllDay);
    clock.set(wall(2026, 3, 5, 23, 30));
    // At 23:30 the next full hour rolls over into the following day.
    EXPECT_EQ(multiAddDeadlinePickerStart(choices).initialLocal, wall(2026, 3, 6)) << "at 23:xx: tomorrow's 00:00";

    choices.deadlineUtc = wall(2026, 4, 1, 9, 30).toUTC();
    start = multiAddDeadlinePickerStart(choices);
    EXPECT_EQ(start.initialLocal, wall(2026, 4, 1, 9, 30));
    EXPECT_FALSE(start.initialAllDay);
}

TEST_F(TzMultiAddDeadline, APickedDeadlineIsStoredAsUtcAndClearingItResetsAllDay)
{
    MultiAddChoices choices = multiAddDefaults(QStringLiteral("todo"));
    applyMultiAddDeadline(choices, wall(2026, 3, 6, 15, 45), true);
    // All day keeps only the date: the 15:45 is dropped and the local midnight is stored as UTC.
    EXPECT_EQ(choices.deadlineUtc, wall(2026, 3, 6).toUTC()) << "all day: the date's local midnight";
    EXPECT_EQ(choices.deadlineUtc->timeSpec(), Qt::UTC);
    EXPECT_TRUE(choices.allDay);
    EXPECT_EQ(multiAddDeadlineText(choices).text, "tomorrow (all day)");
    EXPECT_FALSE(multiAddDeadlineText(choices).placeholder);

    // An appointment asks without "All day"; clearing its all-day deadline must not leave the flag set.
    choices.itemType = QStringLiteral("appointment");
    clearMultiAddDeadline(choices);
    EXPECT_FALSE(choices.deadlineUtc);
    EXPECT_FALSE(choices.allDay);
    EXPECT_EQ(multiAddDeadlineText(choices).text, "No deadline - tap to set one");
    EXPECT_TRUE(multiAddDeadlineText(choices).placeholder);
    EXPECT_FALSE(multiAddDeadlinePickerStart(choices).initialAllDay);
    choices.itemType = QStringLiteral("task");
    EXPECT_TRUE(multiAddDeadlinePickerStart(choices).initialAllDay) << "a later question starts ticked for tasks";

    // A timed deadline is kept to the minute; four days ahead it prints as weekday, month and day
    // rather than a relative word.
    applyMultiAddDeadline(choices, wall(2026, 3, 9, 15, 45), false);
    EXPECT_EQ(choices.deadlineUtc, wall(2026, 3, 9, 15, 45).toUTC());
    EXPECT_EQ(multiAddDeadlineText(choices).text, "Mon March 9 at 15:45");
}

TEST(MultiAddDeadlineHeading, FollowsTheItemType)
{
    MultiAddChoices choices = multiAddDefaults(QStringLiteral("todo"));
    EXPECT_EQ(multiAddDeadlineHeading(choices), "Deadline for the new tasks");
    choices.itemType = QStringLiteral("appointment");
    EXPECT_EQ(multiAddDeadlineHeading(choices), "Deadline for the new appointments");
}

} // namespace
