/*
 * Tests list ordering, list labels and live list counts. inListOrder puts the saved ids first and
 * the rest after them in store order. movedListIds gives the id order after one list is dragged.
 * listLabel appends "(active/done)" to a title. The store-backed tests compare watchListCounts
 * updates against counts computed fresh from stored items and series rows, after item writes,
 * series edits and a change of day.
 */
#include "presentation/list_order.h"

#include "database/item_counts.h"
#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "support/run_task.h"
#include "support/series_rows.h"
#include "support/store_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TaskList list(const char* id)
{
    TaskList row;
    row.id = QString::fromLatin1(id);
    row.title = QStringLiteral("List ") + row.id;
    row.type = QStringLiteral("todo");
    return row;
}

QStringList idsOf(const std::vector<TaskList>& lists)
{
    QStringList ids;
    for (const TaskList& row : lists)
        ids << row.id;
    return ids;
}

struct OrderCase {
    const char* name;
    std::vector<TaskList> lists;
    QStringList order;
    QStringList expected;
};

class InListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(InListOrder, PutsSavedIdsFirstThenTheRestAsGiven)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(idsOf(inListOrder(c.lists, c.order)), c.expected);
}

// An id saved twice takes its last position (A, C, A gives C then A), ids not among the lists are
// dropped, and lists with no saved position follow in their given order.
INSTANTIATE_TEST_SUITE_P(
    Cases, InListOrder,
    ::testing::Values(
        OrderCase{"SavedOrderThenNewList", {list("A"), list("B"), list("C")}, {"B", "A"}, {"B", "A", "C"}},
        OrderCase{"NoSavedOrderKeepsTheStoreOrder", {list("C"), list("A"), list("B")}, {}, {"C", "A", "B"}},
        OrderCase{"UnknownIdsAreIgnored", {list("A"), list("B")}, {"X", "B", "Y"}, {"B", "A"}},
        OrderCase{
            "AnIdGivenTwiceTakesItsLaterPosition", {list("A"), list("B"), list("C")}, {"A", "C", "A"}, {"C", "A", "B"}},
        OrderCase{"UnorderedListsKeepTheirRelativeOrder",
                  {list("D"), list("A"), list("C"), list("B")},
                  {"C"},
                  {"C", "D", "A", "B"}},
        OrderCase{"NoLists", {}, {"A"}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(MovedListIds, MovesOneIdToItsFinalIndex)
{
    const std::vector<TaskList> lists{list("A"), list("B"), list("C")};
    // The id is taken out at its old index and put in at the new one: A moved from 0 to 2 gives B,
    // C, A.
    EXPECT_EQ(movedListIds(lists, 0, 2), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(movedListIds(lists, 2, 0), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(movedListIds(lists, 1, 1), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(movedListIds(lists, 5, 0), (QStringList{"A", "B", "C"})) << "an index outside the lists changes nothing";
}

TEST(ListLabel, TitleThenActiveSlashDone)
{
    // Active count first, done count second; the title is not escaped, as "<b>x</b>" shows.
    EXPECT_EQ(listLabel(QStringLiteral("Chores"), ListCounts{3, 2}), QStringLiteral("Chores (3/2)"));
    EXPECT_EQ(listLabel(QStringLiteral("<b>x</b>"), ListCounts{}), QStringLiteral("<b>x</b> (0/0)"));
}

TEST(ListLabel, ATitleWithPlaceholdersStaysAsTyped)
{
    // Titles holding %1, %2 or %L1 style text come out unchanged, so the title is never treated as
    // a format string.
    for (const QString& title : {QStringLiteral("Budget %2 cut"), QStringLiteral("%1"), QStringLiteral("%3 %2 %1"),
                                 QStringLiteral("100% %L1 %99")})
        EXPECT_EQ(listLabel(title, ListCounts{3, 2}), title + QStringLiteral(" (3/2)")) << title.toStdString();
}

class ListManagement : public StoreFixture {};

TEST_F(ListManagement, CountsFollowEveryWriteToTheItems)
{
    // Three open items and two completed an hour ago should count as 3 active and 2 done.
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Chores"))));
    for (int i = 0; i < 3; ++i)
        runTask(db().insertTask(newTask(id)));
    for (int i = 0; i < 2; ++i) {
        TasksCompanion done = newTask(id);
        done.dateTimeCompleted = Clock::nowUtc().addSecs(-3600);
        runTask(db().insertTask(done));
    }
    const QString other = runTask(db().insertTaskList(newList(QStringLiteral("Empty"))));

    auto watch = watchListCounts(db(), {id, other});
    // The watch delivers rows asynchronously, so the test waits up to five seconds for the first
    // result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->hasRows(); }, 5000));
    EXPECT_EQ(watch->rows().value(id), (ListCounts{3, 2}));
    EXPECT_EQ(watch->rows().value(other), (ListCounts{0, 0}));

    // A write to the other list changes only that list's count.
    runTask(db().insertTask(newTask(other)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->rows().value(other) == ListCounts{1, 0}; }, 5000));
    EXPECT_EQ(watch->rows().value(id), (ListCounts{3, 2}));
}

TEST_F(ListManagement, CountsStayRightAfterItemWritesSeriesEditsAndTheNextDay)
{
    // Fixes now at 12:05 local, so the number of series occurrences up to today is fixed.
    setNow(localDateTime(QDate(2026, 5, 20), QTime(12, 5)).toUTC());
    const QString id = runTask(db().insertTaskList(newList(QStringLiteral("Chores"))));
    const QString other = runTask(db().insertTaskList(newList(QStringLiteral("Other"))));
    const QString item = runTask(db().insertTask(newTask(id)));
    RecurrenceRule daily;
    daily.frequency = QStringLiteral("daily");
    daily.duration = QStringLiteral("forever");
    daily.anchorLocal = localDateTime(QDate(2026, 5, 10), QTime(9, 0));
    SeriesTemplate standup;
    standup.listId = id;
    standup.type = QStringLiteral("appointment");
    standup.title = QStringLiteral("Standup");
    const QString seriesId =
        insertSeries(core(), storedSeries(QStringLiteral("standup"), daily.toJson(), standup.encode(),
                                          QStringLiteral("[]"), false, Clock::nowUtc()));

    auto watch = watchListCounts(db(), {id, other});
    // fresh recomputes the counts straight from the stored rows, and current holds only once the
    // watch has rows equal to them; each step therefore waits for the watch to catch up rather
    // than for a set number.
    const auto fresh = [&] { return listCounts(storedItemCountsByList(core()), getAllSeriess(core()), {id, other}); };
    const auto current = [&] { return watch->hasRows() && watch->rows() == fresh(); };
    ASSERT_TRUE(QTest::qWaitFor(current, 5000));
    // 1 + 12: the plain item, plus daily occurrences from the 10th through the 20th (11 days) and
    // the 21st.
    EXPECT_EQ(watch->rows().value(id), (ListCounts{1 + 12, 0})) << "the item, the 10th to the 20th, the 21st";

    // Reads the series row by id, applies the edit, and writes it back through updateRepeatSeries.
    const auto editSeries = [&](const std::function<void(RepeatSeries&)>& edit) {
        RepeatSeries row = *core().selectFirst<RepeatSeries>("id = ?", {seriesId});
        edit(row);
        updateRepeatSeries(core(), row);
    };
    // The steps run in order, and each starts from the state the earlier ones left.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"an item added", [&] { runTask(db().insertTask(newTask(other))); }},
        {"an item completed", [&] { runTask(db().completeMultiSelected({item})); }},
        {"an exception day",
         [&] {
             editSeries([](RepeatSeries& row) {
                 // Excluding one day removes one occurrence from the list that owns the series.
                 row.repeatExceptionsJson = encodeExceptions({epochDayFromLocalDate(QDate(2026, 5, 15))});
             });
         }},
        {"the series moved to the other list",
         [&] {
             editSeries([&](RepeatSeries& row) {
                 SeriesTemplate moved = SeriesTemplate::decode(row.templateJson);
                 moved.listId = other;
                 row.templateJson = moved.encode();
             });
         }},
        {"the next day, then an item written",
         [&] {
             // The series now belongs to the other list, so moving the clock one day on should add
             // exactly one past occurrence there.
             const ListCounts before = watch->rows().value(other);
             setNow(localDateTime(QDate(2026, 5, 21), QTime(12, 5)).toUTC());
             runTask(db().insertTask(newTask(id)));
             ASSERT_TRUE(QTest::qWaitFor(current, 5000));
             EXPECT_EQ(watch->rows().value(other).active, before.active + 1) << "one past day more";
         }},
        {"the series ended", [&] { editSeries([](RepeatSeries& row) { row.deleted = true; }); }},
    };
    // After each write, waits until the watch again matches the fresh counts, and names the step
    // on failure.
    for (const auto& [step, write] : steps) {
        write();
        ASSERT_TRUE(QTest::qWaitFor(current, 5000)) << step;
    }
}

} // namespace
