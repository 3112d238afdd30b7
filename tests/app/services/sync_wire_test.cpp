#include "services/sync/sync_wire.h"

#include "support/sample_rows.h"

#include <gtest/gtest.h>

namespace {

// A row with every column unlike its default goes to the wire and back unchanged: a column the push left
// out would come back missing (refused) or as its default.
template <class Row, class Push, class Pull>
void expectEveryColumnTravels(const Row& sample, Push push, Pull pull)
{
    const nlohmann::ordered_json wire = push(sample);
    EXPECT_FALSE(wire.contains("dirty")) << "local bookkeeping stays here";
    EXPECT_EQ(wire.size(), Row::table().columns().size() - 1) << wire.dump();
    EXPECT_EQ(pull(wire), sample.toCompanion()) << wire.dump();
}

TEST(SyncWire, EveryColumnButTheUnsentFlagIsPushedAndReadBack)
{
    expectEveryColumnTravels(sampleTaskList(), sync_wire::listToJson, sync_wire::listFromJson);
    expectEveryColumnTravels(sampleTask(), sync_wire::taskToJson, sync_wire::taskFromJson);
    expectEveryColumnTravels(sampleSeries(), sync_wire::seriesToJson, sync_wire::seriesFromJson);
}

} // namespace
