// The seeded generator. The state is signed 32-bit in its records but is
// stepped as unsigned so that the wrap-around is defined.
#include "engine/core/random.h"

#include <cmath>
#include <cstdint>

static int32_t gRandomState = 1;
static double gGaussianSpare = 0.0;
static int gGaussianHasSpare = 0;

void MthRandomSeed(int seed)
{
    gRandomState = seed;
}

int MthRandomNext()
{
    const uint32_t next = static_cast<uint32_t>(gRandomState) * 1103515245u + 12345u;
    gRandomState = static_cast<int32_t>(next);
    return static_cast<int>(next % 2147483647u);
}

double MthRandomUnit()
{
    return MthRandomNext() * (1.0 / 2147483647.0);
}

double MthRandomUnit2()
{
    return MthRandomNext() * (1.0 / 2147483648.0);
}

double MthRandomGaussian(double mean, double sigma)
{
    if (gGaussianHasSpare) {
        gGaussianHasSpare = 0;
        return gGaussianSpare * sigma + mean;
    }
    // Polar method: a point uniform in the unit disc gives two independent
    // deviates.
    double u, v, q;
    do {
        u = 2.0 * MthRandomUnit() - 1.0;
        v = 2.0 * MthRandomUnit() - 1.0;
        q = u * u + v * v;
    } while (q == 0.0 || q >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(q) / q);
    gGaussianSpare = f * v;
    gGaussianHasSpare = 1;
    return f * u * sigma + mean;
}
