/*
 * Tests the list screen's presentation helpers: which memos get new sort orders after a drag and
 * how those orders are written to the store, how the scroll place is kept across filter changes
 * and the calendar, multi-selection state, choosing a card kind from item type and filter,
 * building the rows of each list layout, and the day a header shows. Small factories build Task
 * and Occurrence values that set only the fields each case checks. The store case runs on
 * StoreFixture with a settable clock and counts the database's tableUpdates signal to see how many
 * transactions a write takes.
 */
#include "presentation/list_view_model.h"
#include "support/time_fixtures.h"

#include "database/store_queries.h"
#include "support/run_task.h"
#include "support/store_fixture.h"

#include <QSignalSpy>

#include "domain/local_time.h"

#include <gtest/gtest.h>

namespace {

// Builds a memo occurrence with only an id and a sort order, the two values the drag cases vary.
Occurrence memo(const QString& id, qint64 sortOrder)
{
    Task row;
    row.id = id;
    row.type = QStringLiteral("memo");
    row.sortOrder = sortOrder;
    return Occurrence::fromTask(row);
}

// Flattens the changes into "id=order" strings, so a whole change list compares with EXPECT_EQ and
// prints readably on failure; list order is kept, so the expected vectors also fix the order of
// the writes.
std::vector<QString> ids(const std::vector<SortOrderChange>& changes)
{
    std::vector<QString> out;
    for (const SortOrderChange& c : changes)
        out.push_back(c.taskId + QLatin1Char('=') + QString::number(c.sortOrder));
    return out;
}

// ---- memo order after a drag (the drop index counts once the memo is moved)

struct DragCase {
    const char* name;
    std::vector<qint64> sortOrders; // of memos a, b, c, ... as shown
    int from;
    int to;
    std::vector<QString> expected;
};

class MemoOrder : public ::testing::TestWithParam<DragCase> {};

TEST_P(MemoOrder, OnlyTheMemosWhoseSortOrderChangesAreWritten)
{
    const DragCase& c = GetParam();
    std::vector<Occurrence> shown;
    for (size_t i = 0; i < c.sortOrders.size(); ++i)
        shown.push_back(memo(QString(QChar('a' + int(i))), c.sortOrders[i]));
    EXPECT_EQ(ids(memoOrderChanges(shown, c.from, c.to)), c.expected);
}

// UpOneWithGaps traced: orders a=0, b=5, c=2; moving c from 2 to 1 gives a, c, b at indices 0, 1,
// 2, and a already holds 0, so only c=1 and b=2 are written. SamePlace drops on its own index and
// OutOfRange targets 5 with only two memos, so both expect no writes.
INSTANTIATE_TEST_SUITE_P(Drops, MemoOrder,
                         ::testing::Values(
                             // The first of three below the last: b, c, a with 0, 1, 2.
                             DragCase{"FirstBelowLast", {0, 1, 2}, 0, 2, {"b=0", "c=1", "a=2"}},
                             // Only the moved memo and the one it passes change.
                             DragCase{"SwapLastTwo", {0, 1, 2}, 2, 1, {"c=1", "b=2"}},
                             // Fresh memos all share the default sort order: every one gets its index.
                             DragCase{"DefaultOrders", {1000000000, 1000000000}, 1, 0, {"b=0", "a=1"}},
                             // Memos already in place are not written again.
                             DragCase{"UpOneWithGaps", {0, 5, 2}, 2, 1, {"c=1", "b=2"}},
                             DragCase{"SamePlace", {0, 1}, 1, 1, {}}, DragCase{"OutOfRange", {0, 1}, 0, 5, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

class MemoOrderStore : public StoreFixture {};

// Takes a snapshot of three memos as the list shows them, then changes the store underneath before
// the drag is written. The write must set only sortOrder, dirty and modifiedAtUtc, must keep the
// rename made in between, and must not recreate the deleted memo.
TEST_F(MemoOrderStore, WritesSortOrdersInOneTransactionWithoutUndoingOtherChanges)
{
    setNow(utc("2026-03-10T12:00:00"));
    const QString list = runTask(db().insertTaskList(newList(QStringLiteral("memos"), QStringLiteral("memo"))));
    std::vector<QString> memoIds;
    for (int i = 0; i < 3; ++i) {
        TasksCompanion t = newTask(list, QStringLiteral("m%1").arg(i));
        t.type = QStringLiteral("memo");
        t.sortOrder = i;
        // Inserted clean, so the later dirty checks prove that the sort-order write set the flag.
        t.dirty = false;
        memoIds.push_back(runTask(db().insertTask(t)));
    }
    std::vector<Occurrence> shown;
    for (const Task& t : runTask(db().getTasksForList(list)))
        shown.push_back(Occurrence::fromTask(t));
    // Sorted by sortOrder, so indices 0 to 2 match m0, m1 and m2 in the order the user sees them.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.sortOrder() < b.sortOrder(); });

    // Meanwhile a sync renames the first memo and another device deletes the second.
    Task renamed = *runTask(db().getTaskById(memoIds[0]));
    renamed.title = QStringLiteral("renamed elsewhere");
    runTask(db().updateTask(renamed));
    runTask(db().deleteTask(memoIds[1]));

    // Moving the clock on lets modifiedAtUtc show that it came from the sort-order write and not
    // from the rename.
    setNow(utc("2026-03-10T12:05:00"));
    // Counts tableUpdates emissions; one transaction covering every row emits one report.
    QSignalSpy reports(&db(), &AppDatabase::tableUpdates);
    // Dragging m0 from 0 to 2 yields m1=0, m2=1, m0=2; m1 was deleted, so only m0 and m2 should
    // end up changed.
    writeSortOrders(core(), memoOrderChanges(shown, 0, 2));
    EXPECT_EQ(reports.count(), 1) << "one transaction, one report";

    const Task first = *runTask(db().getTaskById(memoIds[0]));
    EXPECT_EQ(first.sortOrder, 2);
    EXPECT_EQ(first.title, QStringLiteral("renamed elsewhere"));
    EXPECT_TRUE(first.dirty);
    EXPECT_EQ(first.modifiedAtUtc, utc("2026-03-10T12:05:00"));
    EXPECT_FALSE(runTask(db().getTaskById(memoIds[1])).has_value()) << "a deleted memo is not brought back";
    const Task third = *runTask(db().getTaskById(memoIds[2]));
    EXPECT_EQ(third.sortOrder, 1);
    EXPECT_TRUE(third.dirty);
}

// ---- keeping the place across a change of filter

DayHeader header(const char* label, std::optional<QDateTime> day)
{
    return DayHeader{QString::fromLatin1(label), day};
}

// Day-grouped rows with two dated headers, a gap marker for the empty day between them, and an
// undated header last. Indices: 0 Mon header, 1 a, 2 b, 3 gap, 4 Wed header, 5 c, 6 No deadline, 7
// d.
class TzListPlace : public ::testing::Test {
protected:
    // Every day is 09:00 local, so comparisons against the header days compare the same instant.
    QDateTime day(int d) const { return localDateTime(QDate(2026, 3, d), QTime(9, 0)); }
    Occurrence entry(const char* id) const
    {
        Occurrence o;
        o.id = QString::fromLatin1(id);
        return o;
    }
    std::vector<TodoLayoutEntry> rows() const
    {
        return {header("Mon", day(9)),
                entry("a"),
                entry("b"),
                GapMarker{{QDate(2026, 3, 10)}, std::nullopt},
                header("Wed", day(11)),
                entry("c"),
                header("No deadline", std::nullopt),
                entry("d")};
    }
};

TEST_F(TzListPlace, IndexOfDayFindsTheFirstHeaderOnOrAfterTheDay)
{
    const auto r = rows();
    EXPECT_EQ(indexOfDay(r, day(9)), 0);
    // Tuesday 23:00 has no header of its own and the gap marker at 3 is not a header, so the first
    // header on or after it is Wednesday's at 4.
    EXPECT_EQ(indexOfDay(r, localDateTime(QDate(2026, 3, 10), QTime(23, 0))), 4);
    EXPECT_EQ(indexOfDay(r, day(12)), 6) << "a header without a day qualifies for any day";
    EXPECT_EQ(indexOfDay(r, std::nullopt), 6);
    EXPECT_EQ(indexOfDay({header("Mon", day(9)), entry("a")}, day(20)), 1) << "none qualifies: the last row";
    // An empty layout yields no index at all.
    EXPECT_EQ(indexOfDay({}, day(9)), std::nullopt);
}

TEST_F(TzListPlace, RemembersTheHeaderAboveTheTopRowAndJumpsThereOnce)
{
    const auto r = rows();
    ListPlace place;
    // Row 5 is c; the nearest header above it is Wednesday's at 4, so that day is remembered. The
    // flag is true here, and the top-of-list case further down shows that false records nothing.
    place.rememberTopDay(r, 5, true);
    ASSERT_TRUE(place.pendingJump());
    EXPECT_EQ(place.rememberedTopDay(), day(11));
    EXPECT_EQ(place.takeJump(r), 4);
    EXPECT_EQ(place.takeJump(r), std::nullopt) << "once";
}

TEST_F(TzListPlace, SearchesForwardWhenNoHeaderStandsAbove)
{
    // No header stands above row 1, so the next header forward, the undated one at index 2, is
    // taken and no day is remembered.
    std::vector<TodoLayoutEntry> r = {entry("x"), entry("y"), header("No deadline", std::nullopt), entry("z")};
    ListPlace place;
    place.rememberTopDay(r, 1, true);
    ASSERT_TRUE(place.pendingJump());
    EXPECT_EQ(place.rememberedTopDay(), std::nullopt);
    EXPECT_EQ(place.takeJump(r), 2);
}

TEST_F(TzListPlace, NothingIsRememberedAtTheTopOrWithoutHeaders)
{
    ListPlace place;
    place.rememberTopDay(rows(), 5, false);
    EXPECT_FALSE(place.pendingJump());
    place.rememberTopDay({entry("x"), entry("y")}, 1, true);
    EXPECT_FALSE(place.pendingJump());
    // A jump is made pending and then dropped by forget() before any takeJump.
    place.rememberTopDay(rows(), 3, true);
    place.forget();
    EXPECT_EQ(place.takeJump(rows()), std::nullopt) << "another list drops the jump";
}

TEST_F(TzListPlace, TheCalendarDayCarriesAcrossTheFilters)
{
    const QDate today(2026, 3, 9);
    ListPlace place;
    // Takes the day selected in the calendar and today; leaving while today is selected records
    // nothing.
    place.leaveCalendar(today, today);
    EXPECT_FALSE(place.pendingJump()) << "today selected: nothing to return to";
    EXPECT_EQ(place.enterCalendar(today), today);

    // Leaving the calendar on Tuesday: the day-grouped list opens at the first header on or after it.
    place.leaveCalendar(QDate(2026, 3, 10), today);
    ASSERT_TRUE(place.pendingJump());
    EXPECT_EQ(place.takeJump(rows()), 4);

    // Scrolled to Wednesday's header, then into the calendar: Wednesday is selected, no jump stays due.
    place.rememberTopDay(rows(), 5, true);
    // enterCalendar hands back the remembered day and clears it, so a second call falls back to
    // today.
    EXPECT_EQ(place.enterCalendar(today), QDate(2026, 3, 11));
    EXPECT_FALSE(place.pendingJump());
    EXPECT_EQ(place.enterCalendar(today), today);

    // Scrolled to "No deadline": no day is remembered, so the calendar opens on today.
    place.rememberTopDay(rows(), 7, true);
    EXPECT_EQ(place.enterCalendar(today), today);
}

// ---- selection

TEST(ListSelection, LongPressStartsANewSelectionAndTheLastToggleEndsIt)
{
    ListSelection selection;
    selection.enter(QStringLiteral("a"));
    selection.setSelected(QStringLiteral("b"), true);
    EXPECT_TRUE(selection.isActive());
    EXPECT_EQ(selection.count(), 2);
    selection.enter(QStringLiteral("c"));
    EXPECT_EQ(selection.ids(), QSet<QString>{QStringLiteral("c")}) << "a long press while selecting starts anew";
    selection.setSelected(QStringLiteral("c"), false);
    EXPECT_FALSE(selection.isActive());
    selection.enter(QStringLiteral("a"));
    selection.clear();
    EXPECT_FALSE(selection.isActive());
    EXPECT_EQ(selection.count(), 0);
}

TEST(ListSelection, SeriesMembersCannotBeSelectedOnToDoCards)
{
    Occurrence member;
    member.editValues().seriesId = QStringLiteral("s");
    // Only To-Do cards refuse series members; memo and bucket cards accept them.
    EXPECT_FALSE(isSelectableEntry(member, CardKind::Todo));
    EXPECT_TRUE(isSelectableEntry(member, CardKind::Memo)) << "bucket and memo cards do not ask";
    EXPECT_TRUE(isSelectableEntry(Occurrence{}, CardKind::Todo));
}

// ---- card choice by filter

struct KindCase {
    const char* type;
    const char* filter;
    CardKind kind;
};

TEST(CardKindFor, FollowsTheFilterForTasksAndAppointmentsOnly)
{
    // Tasks and appointments get To-Do cards only under "all" or their own filter and no card
    // otherwise; memos and buckets keep their card whatever the filter; an unknown type gets None.
    const KindCase cases[] = {
        {"task", "all", CardKind::Todo},         {"task", "task", CardKind::Todo},
        {"task", "appointment", CardKind::None}, {"appointment", "all", CardKind::Todo},
        {"appointment", "task", CardKind::None}, {"appointment", "appointment", CardKind::Todo},
        {"memo", "appointment", CardKind::Memo}, {"bucket", "task", CardKind::Bucket},
        {"something", "all", CardKind::None},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(cardKindFor(QString::fromLatin1(c.type), QString::fromLatin1(c.filter)), c.kind)
            << c.type << " " << c.filter;
}

// ---- rows of a list

TEST(TzBuildListRows, LaysOutEachListTypeItsOwnWay)
{
    // Pins the clock to local noon, so "today" and "tomorrow" are fixed for the day-grouped
    // layout.
    ClockGuard clock(localDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    const auto task = [](const char* id, const char* type, std::optional<QDateTime> deadline, qint64 sortOrder = 0) {
        Task t;
        t.id = QString::fromLatin1(id);
        t.listId = QStringLiteral("L");
        t.type = QString::fromLatin1(type);
        t.deadlineUtc = deadline;
        t.sortOrder = sortOrder;
        return t;
    };
    TaskList list;
    list.id = QStringLiteral("L");

    list.type = QStringLiteral("todo");
    const QDateTime tomorrow = localDateTime(QDate(2026, 3, 11), QTime(9, 0)).toUTC();
    ListRows todo = buildListRows(list, {}, {task("t1", "task", tomorrow), task("m", "memo", std::nullopt)});
    EXPECT_EQ(todo.layout, ListLayout::DayGrouped);
    EXPECT_EQ(todo.entryCount, 1);
    ASSERT_EQ(todo.rows.size(), 3u) << "today's chip, tomorrow's header, the task";
    EXPECT_TRUE(std::holds_alternative<GapMarker>(todo.rows[0]));
    EXPECT_TRUE(std::holds_alternative<DayHeader>(todo.rows[1]));
    EXPECT_EQ(todo.indexOfEntry(QStringLiteral("t1")), 2);

    list.type = QStringLiteral("memo");
    Task done = task("m3", "memo", std::nullopt, 0);
    done.dateTimeCompleted = tomorrow;
    // The memo layout orders by sortOrder ascending, so m2 (1) comes before m1 (2). The completed
    // m3 is left out even though its order 0 is the lowest.
    ListRows memos =
        buildListRows(list, {}, {task("m1", "memo", std::nullopt, 2), task("m2", "memo", std::nullopt, 1), done});
    EXPECT_EQ(memos.layout, ListLayout::Memo);
    ASSERT_EQ(memos.rows.size(), 2u) << "completed entries are dropped";
    EXPECT_EQ(memos.entryAt(0)->id, QStringLiteral("m2"));

    list.type = QStringLiteral("bucket");
    EXPECT_EQ(buildListRows(list, {}, {task("b", "bucket", std::nullopt)}).layout, ListLayout::Flat);
}

TEST(TzHeaderDay, IsTheLocalStartOutsideTheMemoLayout)
{
    Occurrence o;
    o.deadlineUtc = localDateTime(QDate(2026, 3, 13), QTime(17, 0)).toUTC();
    o.editValues().timeToComplete = 2 * 86400;
    // The header day is the deadline less timeToComplete, in local time: 17:00 on the 13th less
    // 172800 seconds is 17:00 on the 11th. The memo layout, and an occurrence without a deadline,
    // get no header day.
    EXPECT_EQ(headerDayFor(o, ListLayout::DayGrouped), localDateTime(QDate(2026, 3, 11), QTime(17, 0)));
    EXPECT_EQ(headerDayFor(o, ListLayout::Memo), std::nullopt);
    EXPECT_EQ(headerDayFor(Occurrence{}, ListLayout::Flat), std::nullopt);
}

} // namespace
