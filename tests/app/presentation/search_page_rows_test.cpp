/*
 * Checks searchPageContent, which turns loaded items, a load error, the lists and the search field
 * into either one status message or rows of group headers and matches. It also checks
 * currentSearchMatch, which reads a search hit again from the store. The list and entry helpers
 * build minimal rows. shown flattens a page into strings, with bold runs in asterisks and only the
 * icon's file name, so a whole page compares as one string list.
 */
#include "support/store_fixture.h"

#include "database/store_queries.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"
#include "presentation/search_page_rows.h"

#include <gtest/gtest.h>

namespace {

TaskList list(const char* id, const char* title, const char* type = "todo")
{
    TaskList l;
    l.id = QString::fromUtf8(id);
    l.title = QString::fromUtf8(title);
    l.type = QString::fromUtf8(type);
    return l;
}

// Entries are always of type "task"; tests change the type through editValues when the icon or
// grouping depends on it.
Occurrence entry(const char* id, const char* listId, const char* title, const char* note = "")
{
    Occurrence o;
    o.id = QString::fromUtf8(id);
    o.editValues().listId = QString::fromUtf8(listId);
    o.editValues().title = QString::fromUtf8(title);
    o.editValues().note = QString::fromUtf8(note);
    o.editValues().type = QStringLiteral("task");
    return o;
}

// Headers as "# TITLE", matches as "title | detail | icon file".
QStringList shown(const SearchPageContent& content)
{
    QStringList out;
    for (const SearchPageRow& row : content.rows) {
        if (const auto* header = std::get_if<SearchGroupHeader>(&row)) {
            out << "# " + header->title;
            continue;
        }
        // Any row that is not a header is read as a result row, so std::get throws if a row holds
        // some other alternative.
        const auto& result = std::get<SearchResultRow>(row);
        QString title;
        for (const TextRun& run : result.title)
            title += run.bold ? "*" + run.text + "*" : run.text;
        out << title + " | " + result.detail + " | " + result.iconPath.section('/', -1);
    }
    return out;
}

TEST(SearchPageContent, MessagesInTheirOrderOfPrecedence)
{
    using Kind = SearchPageContent::Kind;
    const std::vector<TaskList> lists{list("a", "Home")};
    const std::vector<Occurrence> items{entry("1", "a", "Milk")};
    struct Case {
        const char* name;
        std::optional<std::vector<Occurrence>> items;
        std::optional<QString> error;
        QString field;
        Kind kind;
        QString message;
    };
    // The cases follow precedence. With no items the page is loading, or failed if an error is
    // given. Only once items exist does the query matter, and a query of blanks counts as empty.
    // The last case shows matching is trimmed and ignores case: " MILK " finds "Milk".
    const Case cases[] = {
        {"loading, even with a query", std::nullopt, std::nullopt, "milk", Kind::loading, ""},
        {"a failed load", std::nullopt, QString("disk I/O error"), "milk", Kind::failed,
         "Couldn't load the items: disk I/O error"},
        {"an empty query", items, std::nullopt, "", Kind::message, "Type to search titles and notes in every list."},
        {"blanks only", items, std::nullopt, "   ", Kind::message, "Type to search titles and notes in every list."},
        {"no match", items, std::nullopt, "bread", Kind::message, "Nothing found."},
        {"nothing to find", std::vector<Occurrence>{}, std::nullopt, "milk", Kind::message, "Nothing found."},
        {"a match", items, std::nullopt, " MILK ", Kind::results, ""},
    };
    for (const Case& c : cases) {
        const SearchPageContent content = searchPageContent(c.items, c.error, lists, c.field);
        EXPECT_EQ(content.kind, c.kind) << c.name;
        EXPECT_EQ(content.message, c.message) << c.name;
    }
}

TEST(SearchPageContent, GroupsUnderCapitalisedHeadersWithTheirRows)
{
    const std::vector<TaskList> lists{list("a", "Home"), list("b", "Shop list", "bucket")};
    // The line break and runs of spaces in the note fold into single no-break spaces inside
    // brackets, as the first expected match shows.
    Occurrence untitledWithNote = entry("1", "a", "", "Oat milk,\n  two   cartons");
    Occurrence bucketItem = entry("2", "b", "Milk frother");
    bucketItem.editValues().type = QStringLiteral("bucket");
    Occurrence doneHere = entry("3", "b", "Buttermilk");
    // Completed items leave their own list's group and gather under the completed header after all
    // the lists, with "in" and their list's title added to the detail.
    doneHere.editValues().dateTimeCompleted = utc("2026-05-01T00:00:00");
    // A note of only blanks adds no bracketed part, so the detail is just the list suffix.
    doneHere.editValues().note = QStringLiteral("  \n ");
    Occurrence doneWithNote = entry("4", "a", "milk run", "corner shop");
    doneWithNote.editValues().dateTimeCompleted = utc("2026-05-02T00:00:00");
    doneWithNote.editValues().type = QStringLiteral("appointment");

    const SearchPageContent content =
        searchPageContent(std::vector<Occurrence>{untitledWithNote, bucketItem, doneHere, doneWithNote}, std::nullopt,
                          lists, QStringLiteral(" milk "));
    EXPECT_EQ(shown(content),
              QStringList({
                  "# HOME",
                  QString::fromUtf8("(Untitled) | [Oat\u00A0milk,\u00A0two\u00A0cartons] | list-icon-todo.png"),
                  "# SHOP LIST",
                  "*Milk* frother |  | list-icon-bucket.png",
                  "# COMPLETED (ALL LISTS)",
                  QString::fromUtf8("*milk* run | [corner\u00A0shop]  in Home | list-icon-appointment.png"),
                  "Butter*milk* | in Shop list | list-icon-todo.png",
              }))
        << shown(content).join("\n").toStdString();
}

TEST(SearchPageContent, IconsByTypeAndUntitledMatchesTheQuery)
{
    EXPECT_EQ(searchIconForType("memo"), ":/assets/icon/list-icon-memo.png");
    // Types without their own icon fall back to the default one.
    EXPECT_EQ(searchIconForType("something else"), ":/assets/icon/list-icon-default.png");
    // The item matches through its note "untidy", yet the query is still marked inside the
    // "(Untitled)" placeholder, ignoring case.
    const SearchPageContent content = searchPageContent(std::vector<Occurrence>{entry("1", "a", "", "untidy")},
                                                        std::nullopt, {list("a", "Home")}, "unt");
    // One header plus one result row.
    ASSERT_EQ(content.rows.size(), 2u);
    EXPECT_EQ(std::get<SearchResultRow>(content.rows[1]).title,
              (std::vector<TextRun>{{"(", false}, {"Unt", true}, {"itled)", false}}));
}

class TzCurrentSearchMatch : public StoreFixture {};

TEST_F(TzCurrentSearchMatch, ReadsTheMatchAgainOrFindsItGone)
{
    // Now is pinned to noon on 20 May 2026, so the display window and the series anchor on 21 May
    // are fixed relative to it.
    setNow(localDateTime(QDate(2026, 5, 20), QTime(12, 0)));
    const QString listId = getAllTaskLists(core()).front().id;
    const QString taskId = insertTask(core(), newTask(listId, QStringLiteral("old title")));
    // asLoaded is a snapshot taken before the rename; the lookup must return the store's present
    // row, not this copy.
    const Occurrence asLoaded = Occurrence::fromTask(*getTaskById(core(), taskId));
    Task renamed = *getTaskById(core(), taskId);
    renamed.title = QStringLiteral("new title");
    updateTask(core(), renamed);

    const std::optional<Occurrence> now = currentSearchMatch(core(), asLoaded);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->title(), QStringLiteral("new title"));
    deleteTask(core(), taskId);
    EXPECT_FALSE(currentSearchMatch(core(), asLoaded).has_value());

    // A generated occurrence is looked for among its live series' current ones.
    SeriesTemplate tpl;
    tpl.listId = listId;
    tpl.type = QStringLiteral("task");
    tpl.title = QStringLiteral("Yoga");
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = QStringLiteral("forever");
    // The series starts the day after now at 18:00, and the deadline minute 18 * 60 = 1080 matches
    // that anchor time.
    rule.anchorLocal = localDateTime(QDate(2026, 5, 21), QTime(18, 0));
    RepeatSeriessCompanion series;
    series.repeatRule = rule.toJson();
    series.timeZone = QString::fromUtf8(TimeZoneUtils::appZone().id());
    series.templateJson = tpl.encode();
    series.deadlineTODMinutesLocal = 18 * 60;
    series.repeatExceptionsJson = QStringLiteral("[]");
    const QString seriesId = insertSeries(core(), series);
    const DisplayWindow window = displayWindow();
    // No stored tasks are passed, so every generated occurrence is computed from the one series.
    const std::vector<Occurrence> generated = allOccurrences(window.from, getAllSeriess(core()), {}, window.to);
    ASSERT_FALSE(generated.empty());
    const Occurrence second = generated.at(1);
    ASSERT_TRUE(second.isVirtual);
    // The computed occurrence has no stored row, so the lookup must generate it again with the
    // same id and deadline.
    const std::optional<Occurrence> found = currentSearchMatch(core(), second);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, second.id);
    EXPECT_EQ(found->deadlineUtc, second.deadlineUtc);

    // Marking every series deleted leaves the occurrence nothing to be computed from.
    core().execute("UPDATE repeat_seriess SET deleted = 1");
    EXPECT_FALSE(currentSearchMatch(core(), second).has_value());
}

} // namespace
