/*
 * Tests the export of completed tasks as plain text and as RTF. The helpers build lists and tasks
 * whose id is the title, with completion times given on the suite's wall clock and stored as UTC.
 * The expected outputs show that only the given lists appear, in the order given, each under an
 * upper-cased title. Completed tasks are grouped under one dated line per local day, oldest first.
 * Open tasks, lists with nothing done, tasks of other lists and blank notes leave no trace.
 */
#include "support/time_fixtures.h"

#include "domain/completed_exports.h"

#include <gtest/gtest.h>

namespace {

TaskList list(const char* id, const char* title)
{
    TaskList l;
    l.id = QString::fromUtf8(id);
    l.title = QString::fromUtf8(title);
    l.type = QStringLiteral("todo");
    return l;
}

Task task(const char* listId, const QString& title, std::optional<QDateTime> completed, const QString& note = {})
{
    Task t;
    t.id = title;
    t.listId = QString::fromUtf8(listId);
    t.title = title;
    t.type = QStringLiteral("task");
    t.note = note;
    if (completed)
        t.dateTimeCompleted = completed->toUTC();
    return t;
}

class TzCompletedExports : public ::testing::Test {};

TEST_F(TzCompletedExports, TextGroupsEachListsItemsByCompletionDayOldestFirst)
{
    const std::vector<TaskList> lists{list("home", "Home jobs"), list("empty", "Nothing done"), list("work", "Work")};
    const std::vector<Task> tasks{
        task("home", "Paint fence", wall(2025, 1, 6, 17, 0), "two coats\nwhite"),
        task("home", "Mow lawn", wall(2025, 1, 6, 9, 0), " \n\t "),
        task("home", "Fix tap", wall(2025, 1, 7, 0, 30)),
        task("home", "Still open", std::nullopt),
        task("empty", "Open only", std::nullopt),
        task("work", "Report", wall(2025, 1, 7, 8, 0)),
        task("elsewhere", "Not chosen", wall(2025, 1, 7, 8, 0)),
    };
    // Mow lawn at 09:00 precedes Paint fence at 17:00 although it is listed later. The
    // whitespace-only note adds no line, and each task ends with a blank line.
    EXPECT_EQ(completedAsText(lists, tasks).toStdString(), "HOME JOBS\n"
                                                           "\nMon January 6 2025\n"
                                                           "Mow lawn\n\n"
                                                           "Paint fence\ntwo coats\nwhite\n\n"
                                                           "\nTue January 7 2025\n"
                                                           "Fix tap\n\n"
                                                           "WORK\n"
                                                           "\nTue January 7 2025\n"
                                                           "Report\n\n");
}

TEST_F(TzCompletedExports, TheDateLineWritesTheYearAsAPlainNumber)
{
    const struct {
        int year;
        const char* line;
    } cases[] = {{1, "Mon January 1 1"}, {999, "Tue January 1 999"}, {2025, "Wed January 1 2025"}};
    for (const auto& c : cases)
        EXPECT_EQ(completionDayText(wall(c.year, 1, 1, 12, 0).toUTC()).toStdString(), c.line);
}

TEST_F(TzCompletedExports, NothingCompletedGivesAnEmptyTextAndABareRtfDocument)
{
    const std::vector<TaskList> lists{list("a", "A")};
    const std::vector<Task> tasks{task("a", "open", std::nullopt), task("b", "other list", wall(2025, 1, 6, 9, 0))};
    EXPECT_EQ(completedAsText(lists, tasks), QString());
    EXPECT_EQ(completedAsRtf(lists, tasks),
              QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24\n}"));
    EXPECT_EQ(completedAsText({}, tasks), QString());
}

TEST_F(TzCompletedExports, RtfHasTheTextsLayoutInParagraphs)
{
    const std::vector<Task> tasks{
        task("a", QStringLiteral("{Tea}\tTime"), wall(2025, 3, 1, 10, 0), QStringLiteral("line 1\r\nline 2")),
        task("a", QStringLiteral("Blank note"), wall(2025, 3, 1, 11, 0), QStringLiteral("   ")),
    };
    EXPECT_EQ(completedAsRtf({list("a", "Caf\u00e9")}, tasks).toStdString(),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24\n"
              "{\\pard\\sb360\\sa120\\b\\fs32 CAF\\u201?\\par}\n"
              "{\\pard\\sb240\\sa60\\i Sat March 1 2025\\par}\n"
              "{\\pard\\sb120\\b \\{Tea\\}\\tab Time\\par}\n"
              "{\\pard line 1\\line line 2\\par}\n"
              "{\\pard\\sb120\\b Blank note\\par}\n"
              "}");
}

TEST(RtfEscaped, EscapesEachCodeUnit)
{
    struct Case {
        QString text;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"x\ty", "x\\tab y"},
        {"one\ntwo\r\nthree", "one\\line two\\line three"},
        {QString::fromUtf8("caf\xC3\xA9"), "caf\\u233?"},
        {QString::fromUtf8("\xE2\x82\xAC"), "\\u8364?"}, // U+20AC
        {QString::fromUtf8("\xEF\xBF\xBF"), "\\u-1?"}, // U+FFFF
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"}, // U+1F600 as its two surrogates
        {"plain ASCII ~", "plain ASCII ~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtfEscaped(c.text).toStdString(), c.expected);
}

} // namespace
