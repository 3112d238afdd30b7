/*
 * Tests the item search. searchItems keeps occurrences whose title or note holds the query,
 * ignoring case and surrounding blanks. It groups open matches under the given lists and closes
 * with one group of completed matches. withMatchInBold splits a text into runs, marking each hit.
 * Small helpers build lists and stored occurrences, and flatten result groups into "list: ids"
 * strings so each expectation is one string list. Tests on the fixture run with the clock held by
 * a ClockGuard, so deadlines and series expansion see a fixed now.
 */
#include "support/time_fixtures.h"

#include "domain/occurrence.h"
#include "domain/recurrence_rule.h"
#include "domain/search.h"
#include "domain/series_template.h"

#include <gtest/gtest.h>

namespace {

// The title is the id upper-cased, so a test only has to name the id and the list type.
TaskList list(const char* id, const char* type)
{
    TaskList l;
    l.id = QString::fromUtf8(id);
    l.title = QString::fromUtf8(id).toUpper();
    l.type = QString::fromUtf8(type);
    return l;
}

// Builds a stored occurrence (isVirtual false), setting its values through editValues(); the type
// defaults to "task".
Occurrence entry(const char* id, const char* listId, const char* title, const char* type = "task")
{
    Occurrence o;
    o.id = QString::fromUtf8(id);
    o.editValues().listId = QString::fromUtf8(listId);
    o.editValues().title = QString::fromUtf8(title);
    o.editValues().type = QString::fromUtf8(type);
    o.isVirtual = false;
    return o;
}

// Each group as "list: id id" ("done: ..." for the closing group).
QStringList shape(const std::vector<SearchResultGroup>& groups)
{
    QStringList result;
    for (const SearchResultGroup& group : groups) {
        QStringList ids;
        for (const Occurrence& o : group.items)
            ids << o.id;
        // A group without a list is printed as "done", which is how the closing group of completed
        // items is told apart from list groups.
        result << (group.list ? group.list->id : QStringLiteral("done")) + ": " + ids.join(' ');
    }
    return result;
}

class TzSearch : public ::testing::Test {
protected:
    // Wednesday 20 May 2026, noon.
    ClockGuard m_clock{wall(2026, 5, 20, 12, 0)};
};

TEST_F(TzSearch, FindsTitlesAndNotesIgnoringCaseAndBlanks)
{
    const std::vector<TaskList> lists{list("a", "todo")};
    Occurrence inNote = entry("note", "a", "Groceries");
    inNote.editValues().note = QStringLiteral("buy oatMILK\nand bread");
    const std::vector<Occurrence> entries{entry("mid", "a", "Buttermilk"), inNote, entry("other", "a", "Bread")};

    struct Case {
        const char* query;
        QStringList expected;
    };
    // Blank and whitespace-only queries give no groups at all. Otherwise the query is trimmed and
    // matched without case anywhere in the text: "ERMI" hits inside "Buttermilk" only, and the
    // note is searched past its newline, so "note" is found by both "milk" and "bread".
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"MILK", {"a: mid note"}},
        {"  milk  ", {"a: mid note"}},
        {"ERMI", {"a: mid"}},
        {"bread", {"a: note other"}},
        {"cheese", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(searchItems(lists, entries, QString::fromUtf8(c.query))), c.expected) << c.query;
}

TEST_F(TzSearch, GroupsByGivenListsInTheirTypeOrderThenCompletedNewestFirst)
{
    const std::vector<TaskList> lists{list("memos", "memo"), list("todo", "todo"), list("bucket", "bucket")};
    Occurrence m2 = entry("m2", "memos", "tea 2", "memo");
    m2.editValues().sortOrder = 2;
    Occurrence m1 = entry("m1", "memos", "tea 1", "memo");
    m1.editValues().sortOrder = 1;
    Occurrence later = entry("later", "todo", "tea later");
    later.deadlineUtc = wall(2026, 5, 25, 9, 0).toUTC();
    Occurrence sooner = entry("sooner", "todo", "tea sooner");
    sooner.deadlineUtc = wall(2026, 5, 21, 9, 0).toUTC();
    Occurrence low = entry("low", "bucket", "tea low", "bucket");
    low.editValues().importance = 1;
    Occurrence high = entry("high", "bucket", "tea high", "bucket");
    high.editValues().importance = 4;
    Occurrence oldDone = entry("oldDone", "todo", "tea old");
    oldDone.editValues().dateTimeCompleted = utc(2026, 5, 1);
    Occurrence newDone = entry("newDone", "memos", "tea new", "memo");
    newDone.editValues().dateTimeCompleted = utc(2026, 5, 10);
    Occurrence elsewhere = entry("elsewhere", "gone", "tea elsewhere");
    Occurrence elsewhereDone = entry("elsewhereDone", "gone", "tea elsewhere done");
    elsewhereDone.editValues().dateTimeCompleted = utc(2026, 5, 15);

    const auto groups = searchItems(
        lists, {m2, later, low, oldDone, m1, sooner, high, newDone, elsewhere, elsewhereDone}, QStringLiteral("TEA"));
    EXPECT_EQ(shape(groups),
              QStringList({"memos: m1 m2", "todo: sooner later", "bucket: high low", "done: newDone oldDone"}));
    // The group carries the list it belongs to, equal to the one passed in.
    EXPECT_EQ(groups[1].list, lists[1]);

    // A list with no open match gives no group; the closing group is still there.
    EXPECT_EQ(shape(searchItems(lists, {oldDone, m1}, QStringLiteral("old"))), QStringList({"done: oldDone"}));
}

TEST_F(TzSearch, AWeeklySeriesMatchesOnceAsItsNextOccurrence)
{
    // A weekly series on Mondays at 18:00 with no end. Every occurrence has the same title, so
    // they all match the query.
    SeriesTemplate tpl;
    tpl.listId = QStringLiteral("todo");
    tpl.type = QStringLiteral("task");
    tpl.title = QStringLiteral("Yoga class");
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("weekly");
    rule.weekday = 1;
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = wall(2026, 5, 4, 18, 0); // Mondays 18:00
    RepeatSeries series;
    series.id = QStringLiteral("s1");
    series.repeatRule = rule.toJson();
    series.timeZone = QString::fromUtf8(TimeZoneUtils::appZone().id());
    series.templateJson = tpl.encode();

    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> entries = allOccurrences(window.from, {series}, {}, window.to);
    // The expansion must reach well past the next Monday, so that cutting the later ones is shown
    // to be the search's doing and not the window's.
    ASSERT_GT(entries.size(), 50u);

    const auto groups = searchItems({list("todo", "todo")}, entries, QStringLiteral("yoga"));
    ASSERT_EQ(groups.size(), 1u);
    // The three past Mondays still open (4, 11 and 18 May), then the next one; nothing after it.
    ASSERT_EQ(groups[0].items.size(), 4u);
    // The last hit is the coming Monday at 18:00 local, five days after now.
    EXPECT_EQ(toLocal(*groups[0].items.back().deadlineUtc), wall(2026, 5, 25, 18, 0));
}

TEST(WithMatchInBold, CutsTheTextAtEachHit)
{
    using Runs = std::vector<TextRun>;
    struct Case {
        QString text;
        QString query;
        Runs expected;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x8C"); // U+1F34C, two code units
    // Matching ignores case, but runs keep the text's own case ("an" for "AN"). Hits do not
    // overlap: "aaa" with "aa" gives one hit and a plain "a". An empty query, or one with no hit,
    // leaves the whole text as a single plain run, and empty text gives no runs. A surrogate pair
    // is matched as a unit, and "K " is marked across the space up to the emoji.
    const Case cases[] = {
        {"Banana", "AN", {{"B", false}, {"an", true}, {"an", true}, {"a", false}}},
        {"Banana", "", {{"Banana", false}}},
        {"Banana", "kiwi", {{"Banana", false}}},
        {"aaaa", "aa", {{"aa", true}, {"aa", true}}},
        {"aaa", "aa", {{"aa", true}, {"a", false}}},
        {"", "a", {}},
        // Lower case is longer: positions would not line up.
        {QString::fromUtf8("\xC4\xB0stanbul"), "stan", {{QString::fromUtf8("\xC4\xB0stanbul"), false}}},
        {"x" + emoji + "y" + emoji, emoji, {{"x", false}, {emoji, true}, {"y", false}, {emoji, true}}},
        {"Milk " + emoji, "K ", {{"Mil", false}, {"k ", true}, {emoji, false}}},
    };
    // The text and the query are streamed with each failure so that a failing case can be told
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(withMatchInBold(c.text, c.query), c.expected)
            << c.text.toStdString() << " / " << c.query.toStdString();
}

TEST(SearchItems, AStopAskedForEndsTheSearch)
{
    // The first call, with progress not stopped, returns normally for the same input. Once a stop
    // is requested, searchItems throws WorkProgress::Stopped and returns no partial groups.
    const std::vector<TaskList> lists{list("todo", "todo")};
    const std::vector<Occurrence> entries{entry("a", "todo", "milk"), entry("b", "todo", "more milk")};
    WorkProgress progress;
    EXPECT_EQ(shape(searchItems(lists, entries, QStringLiteral("milk"), &progress)), QStringList({"todo: a b"}));
    progress.requestStop();
    EXPECT_THROW(searchItems(lists, entries, QStringLiteral("milk"), &progress), WorkProgress::Stopped);
}

} // namespace
