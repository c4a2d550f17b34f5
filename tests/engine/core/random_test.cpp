#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The seed whose next state is `state`: the multiplier is odd, so it has an
// inverse modulo 2^32 (Newton's iteration doubles the good bits each round).
static int SeedBefore(uint32_t state)
{
    const uint32_t a = 1103515245u;
    uint32_t inv = a;
    for (int i = 0; i < 5; i++)
        inv *= 2u - a * inv;
    return static_cast<int>((state - 12345u) * inv);
}

TEST(Random, SequenceFromTheUnseededState)
{
    MthRandomSeed(1);
    EXPECT_EQ(MthRandomNext(), 1103527590);
    // The state is now 2524885223 as unsigned, beyond the modulus.
    EXPECT_EQ(MthRandomNext(), 377401576);

    // Negative seeds (clock values wrap) step without trouble.
    MthRandomSeed(-1);
    EXPECT_EQ(MthRandomNext(), static_cast<int>((0xFFFFFFFFu * 1103515245u + 12345u) % 2147483647u));
}

TEST(Random, ResultsAndUnitsStayInRange)
{
    const struct {
        uint32_t state;
        int next;
    } cases[] = {
        {0x7FFFFFFFu, 0}, {0xFFFFFFFEu, 0}, {0x7FFFFFFEu, 2147483646}, {0xFFFFFFFDu, 2147483646}, {0xFFFFFFFFu, 1}};
    for (const auto& c : cases) {
        MthRandomSeed(SeedBefore(c.state));
        EXPECT_EQ(MthRandomNext(), c.next) << std::hex << c.state;
    }

    MthRandomSeed(SeedBefore(0xFFFFFFFDu));
    const double top = MthRandomUnit();
    EXPECT_LT(top, 1.0);
    EXPECT_DOUBLE_EQ(top, 2147483646.0 / 2147483647.0);
    MthRandomSeed(SeedBefore(0xFFFFFFFDu));
    EXPECT_EQ(MthRandomUnit2(), 2147483646.0 / 2147483648.0);
    MthRandomSeed(SeedBefore(0x7FFFFFFFu));
    EXPECT_EQ(MthRandomUnit(), 0.0);
}

// How many times the generator stepped while fn ran: fn runs from a known
// seed, and the next value shows how far the state got.
template <typename Fn> static int StepsDuring(Fn fn)
{
    const int seed = 4242;
    MthRandomSeed(seed);
    fn();
    const int after = MthRandomNext();
    MthRandomSeed(seed);
    for (int steps = 0; steps < 1000; steps++) {
        if (MthRandomNext() == after)
            return steps;
    }
    return -1;
}

TEST(Random, GaussianDrawsInPairs)
{
    auto gaussian = [] { MthRandomGaussian(0, 1); };
    // Whatever earlier tests left: run until a call draws, which leaves a
    // spare behind.
    int steps = 0;
    for (int i = 0; i < 2 && steps == 0; i++)
        steps = StepsDuring(gaussian);
    ASSERT_GE(steps, 2);
    EXPECT_EQ(StepsDuring(gaussian), 0);
    EXPECT_GE(StepsDuring(gaussian), 2);
}

TEST(Random, GaussianSpareTakesTheNextCallsScale)
{
    // Leave no spare behind, then pair up the same two deviates twice.
    if (StepsDuring([] { MthRandomGaussian(0, 1); }) >= 2)
        MthRandomGaussian(0, 1);
    MthRandomSeed(99);
    const double first = MthRandomGaussian(0, 1);
    const double spareTimesTwo = MthRandomGaussian(0, 2);
    MthRandomSeed(99);
    EXPECT_EQ(MthRandomGaussian(0, 1), first);
    const double sparePlusFive = MthRandomGaussian(5, 1);
    EXPECT_DOUBLE_EQ(spareTimesTwo, 2 * (sparePlusFive - 5));
}

TEST(Random, GaussianMomentsAndUniformMean)
{
    MthRandomSeed(2024);
    const int n = 20000;
    double sum = 0, sumSq = 0, unitSum = 0;
    for (int i = 0; i < n; i++) {
        const double g = MthRandomGaussian(5, 2);
        sum += g;
        sumSq += g * g;
        const double u = MthRandomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        unitSum += u;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 5, 0.06);
    EXPECT_NEAR(std::sqrt(sumSq / n - mean * mean), 2, 0.06);
    EXPECT_NEAR(unitSum / n, 0.5, 0.01);
}
