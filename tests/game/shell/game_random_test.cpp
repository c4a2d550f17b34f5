#include "game/shell/game_random.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

// Seeds whose next draw is a chosen raw value of the engine's generator.
constexpr int kSeedForLargest = -549264930; // 2,147,483,583: the first value the float narrowing turns into 1.0
constexpr int kSeedForBelow = -259459463;   // 2,147,483,582: the last below it
constexpr int kSeedForZero = -59267453;     // 0

TEST(GameRandom, DrawsComeFromTheEngineGenerator)
{
    FakeEngineStart();
    FakeEnginePassThrough(EC_MTH_RANDOM_UNIT);
    FakeEnginePassThrough(EC_MTH_RANDOM_NEXT);

    MthRandomSeed(kSeedForLargest);
    EXPECT_EQ(GamRandomFloat(), 1.0f);
    MthRandomSeed(kSeedForLargest);
    EXPECT_EQ(GamRandomFloatSigned(), 1.0f);
    MthRandomSeed(kSeedForLargest);
    EXPECT_EQ(GamRandomInt(), 2147483583);
    MthRandomSeed(kSeedForBelow);
    EXPECT_LT(GamRandomFloat(), 1.0f);
    MthRandomSeed(kSeedForZero);
    EXPECT_EQ(GamRandomFloat(), 0.0f);
    MthRandomSeed(kSeedForZero);
    EXPECT_EQ(GamRandomFloatSigned(), -1.0f);

    // Each draw is one call through the interface, and steps the engine's
    // one sequence.
    MthRandomSeed(7);
    const int first = MthRandomNext();
    const int second = MthRandomNext();
    MthRandomSeed(7);
    EXPECT_EQ(GamRandomInt(), first);
    EXPECT_EQ(GamRandomInt(), second);
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_UNIT), 5);
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_NEXT), 3);
    FakeEngineStop();
}
