/*
 * Checks that `inListOrder` puts lists whose ids appear in a saved order first, in that order,
 * then the remaining lists in the order the store gave them. Each case names its own test through
 * the name generator. The cases cover ids unknown to the store, an id saved twice, no saved order
 * and no lists at all.
 */
#include "util/list_order.h"

#include <gtest/gtest.h>

namespace {

// Builds a to-do list whose title repeats its id. Only the id is compared by the test.
TaskList list(const char* id)
{
    TaskList row;
    row.id = QString::fromLatin1(id);
    row.title = QStringLiteral("List ") + row.id;
    row.type = QStringLiteral("todo");
    return row;
}

// Reduces the result to its ids so that a case can state its expectation as a plain string list.
QStringList idsOf(const std::vector<TaskList>& lists)
{
    QStringList ids;
    for (const TaskList& row : lists)
        ids << row.id;
    return ids;
}

// `name` becomes the test's name through the generator passed to `INSTANTIATE_TEST_SUITE_P`, so it
// must be a valid identifier and unique among the cases.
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

// The "given twice" case, traced: the order A, C, A places C first and A second because A's later
// entry counts. The unnamed B follows, giving C, A, B.
INSTANTIATE_TEST_SUITE_P(
    Cases, InListOrder,
    ::testing::Values(
        OrderCase{"SavedOrderThenNewList", {list("A"), list("B"), list("C")}, {"B", "A"}, {"B", "A", "C"}},
        OrderCase{"NoSavedOrderKeepsTheStoreOrder", {list("C"), list("A"), list("B")}, {}, {"C", "A", "B"}},
        OrderCase{"UnknownIdsAreIgnored", {list("A"), list("B")}, {"X", "B", "Y"}, {"B", "A"}},
        OrderCase{"AnIdGivenTwiceTakesItsLaterPosition", {list("A"), list("B"), list("C")}, {"A", "C", "A"}, {"C", "A", "B"}},
        OrderCase{"UnorderedListsKeepTheirRelativeOrder", {list("D"), list("A"), list("C"), list("B")}, {"C"}, {"C", "D", "A", "B"}},
        OrderCase{"NoLists", {}, {"A"}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

} // namespace
