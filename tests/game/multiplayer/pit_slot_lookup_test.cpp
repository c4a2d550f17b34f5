// The replay screens' rider-slot picks over the 50 client slots: the n-th
// slot in use and the slot of a race number, with gaps and shared numbers.
#include <gtest/gtest.h>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"

namespace {

// Slots 3, 7 and 40 in use; 7 and 40 share race number 12.
void ThreeSlots()
{
    CliClearSlots();
    const int used[][2] = {{3, 5}, {7, 12}, {40, 12}};
    for (const auto& u : used) {
        gRiderSlots[u[0]].inUse = 1;
        gRiderSlots[u[0]].raceNumber = u[1];
    }
    // A free slot keeps an old number: it is never found.
    gRiderSlots[1].raceNumber = 5;
}

} // namespace

TEST(PitRiderSlotLookup, NthAndRaceNumber)
{
    ThreeSlots();
    const int nth[][2] = {{0, 3}, {1, 7}, {2, 40}, {3, 40}, {5, 40}, {-1, -1}, {-50, -1}};
    for (const auto& c : nth)
        EXPECT_EQ(PitNthRiderSlot(c[0]), c[1]) << "n " << c[0];
    const int find[][2] = {{5, 3}, {12, 7}, {99, -1}, {0, -1}, {-1, -1}};
    for (const auto& c : find)
        EXPECT_EQ(PitFindRiderSlot(c[0]), c[1]) << "number " << c[0];
    CliClearSlots();
    EXPECT_EQ(PitNthRiderSlot(0), -1);
    EXPECT_EQ(PitFindRiderSlot(5), -1);
    // A negative number is not a race number even when a slot carries it.
    gRiderSlots[0].inUse = 1;
    gRiderSlots[0].raceNumber = -1;
    EXPECT_EQ(PitFindRiderSlot(-1), -1);
    EXPECT_EQ(PitNthRiderSlot(0), 0);
    CliClearSlots();
}
