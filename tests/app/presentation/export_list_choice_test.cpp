/*
 * Exercises the tick state behind choosing which lists to export. Every offered id starts out
 * chosen. The select-all box reads as checked, unchecked or mixed, and tapAll moves to all chosen
 * from unchecked or mixed, and to none from checked. setChosen ignores ids that were not offered,
 * and canAccept needs at least one chosen list.
 */
#include "presentation/export_list_choice.h"

#include <gtest/gtest.h>

namespace {

using AllState = ExportListChoice::AllState;

TEST(ExportListChoice, SelectAllFollowsTheTicksAndATapChoosesAllOrNone)
{
    ExportListChoice choice({"a", "b", "c"});
    EXPECT_EQ(choice.allState(), AllState::checked) << "every list at first";
    EXPECT_EQ(choice.chosen(), QSet<QString>({"a", "b", "c"}));

    choice.tapAll();
    EXPECT_EQ(choice.allState(), AllState::unchecked);
    EXPECT_FALSE(choice.canAccept());
    EXPECT_TRUE(choice.chosen().isEmpty());
    choice.tapAll();
    EXPECT_EQ(choice.allState(), AllState::checked);

    choice.setChosen("b", false);
    EXPECT_EQ(choice.allState(), AllState::mixed);
    EXPECT_TRUE(choice.canAccept());
    choice.tapAll();
    EXPECT_EQ(choice.allState(), AllState::checked) << "mixed goes to all";

    choice.tapAll();
    choice.setChosen("c", true);
    EXPECT_EQ(choice.allState(), AllState::mixed);
    EXPECT_EQ(choice.chosen(), QSet<QString>({"c"}));
    choice.setChosen("unknown", true);
    EXPECT_EQ(choice.chosen(), QSet<QString>({"c"})) << "only the lists offered";
    choice.tapAll();
    EXPECT_EQ(choice.chosen(), QSet<QString>({"a", "b", "c"}));
}

TEST(ExportListChoice, NoListsAtAllReadsAsAllChosenButCannotGoOn)
{
    // With nothing offered the box reads as checked and tapping it changes nothing, yet canAccept
    // stays false.
    ExportListChoice choice({});
    EXPECT_EQ(choice.allState(), AllState::checked);
    EXPECT_FALSE(choice.canAccept());
    choice.tapAll();
    EXPECT_EQ(choice.allState(), AllState::checked);
    EXPECT_FALSE(choice.canAccept());
}

} // namespace
