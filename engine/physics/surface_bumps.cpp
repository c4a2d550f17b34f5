// Gradient noise for the ground's bumps. The tables are drawn from the
// classic C runtime generator seeded with 0 (state x 214013 + 2531011, draws
// of bits 16..30), reproduced here because the platform's own differs.
#include "engine/physics/surface_bumps.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kSize = 256;
constexpr int kTable = kSize + kSize + 2;

struct NoiseState {
    int32_t permutation[kTable];
    float gradient[kTable][2];
    bool pending = true; // tables still to be built
};

NoiseState gNoise;

struct Draws {
    uint32_t state;
    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767u);
    }
};

// The lattice cell of t (truncated towards zero, like an int conversion)
// modulo 256, and t's offset in it. Far coordinates keep the int conversion's
// low bits without converting anything that would not fit: through 64 bits,
// and beyond them as the exact remainder.
void Lattice(float t, int* cell, float* offset)
{
    const float whole = std::trunc(t);
    *offset = t - whole;
    if (std::fabs(whole) < 9.0e18f)
        *cell = static_cast<int>(static_cast<int64_t>(whole) & (kSize - 1));
    else
        *cell = static_cast<int>(std::fmod(whole, 256.0f)) & (kSize - 1);
}

float Dot(int b, float a, float c)
{
    return a * gNoise.gradient[b][0] + c * gNoise.gradient[b][1];
}

float SCurve(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// The noise in lattice cell (bx0, bz0) at offsets (rx0, rz0) in it.
inline float LatticeNoise(int bx0, int bz0, float rx0, float rz0)
{
    const int bx1 = (bx0 + 1) & (kSize - 1);
    const int bz1 = (bz0 + 1) & (kSize - 1);
    const float rx1 = rx0 - 1.0f;
    const float rz1 = rz0 - 1.0f;

    const int i = gNoise.permutation[bx0];
    const int j = gNoise.permutation[bx1];
    const int b00 = gNoise.permutation[i + bz0];
    const int b10 = gNoise.permutation[j + bz0];
    const int b01 = gNoise.permutation[i + bz1];
    const int b11 = gNoise.permutation[j + bz1];

    const float sx = SCurve(rx0);
    const float sz = SCurve(rz0);
    float u = Dot(b00, rx0, rz0);
    float v = Dot(b10, rx1, rz0);
    const float a0 = u + sx * (v - u);
    u = Dot(b01, rx0, rz1);
    v = Dot(b11, rx1, rz1);
    const float a1 = u + sx * (v - u);
    return a0 + sz * (a1 - a0);
}

} // namespace

void SrfNoiseInit()
{
    Draws draws{0};
    for (int i = 0; i < kSize; i++) {
        gNoise.permutation[i] = i;
        float g[2];
        for (float& v : g)
            v = static_cast<float>(draws.Next() % (kSize + kSize) - kSize) / kSize;
        const float length = std::sqrt(g[0] * g[0] + g[1] * g[1]);
        gNoise.gradient[i][0] = g[0] / length;
        gNoise.gradient[i][1] = g[1] / length;
    }
    for (int i = kSize - 1; i > 0; i--) {
        const int j = draws.Next() % kSize;
        const int32_t k = gNoise.permutation[i];
        gNoise.permutation[i] = gNoise.permutation[j];
        gNoise.permutation[j] = k;
    }
    for (int i = 0; i < kSize + 2; i++) {
        gNoise.permutation[kSize + i] = gNoise.permutation[i];
        gNoise.gradient[kSize + i][0] = gNoise.gradient[i][0];
        gNoise.gradient[kSize + i][1] = gNoise.gradient[i][1];
    }
    gNoise.pending = false;
}

float SrfNoise2D(const float* p)
{
    const float tx = p[0] + 4096.0f;
    const float tz = p[1] + 4096.0f;
    if (!std::isfinite(tx) || !std::isfinite(tz))
        return 0.0f;
    int bx0, bz0;
    float rx0, rz0;
    Lattice(tx, &bx0, &rx0);
    Lattice(tz, &bz0, &rz0);
    return LatticeNoise(bx0, bz0, rx0, rz0);
}

float SrfNoiseAt(float x, float z)
{
    if (gNoise.pending)
        SrfNoiseInit();
    const float p[2] = {x, z};
    return SrfNoise2D(p);
}

namespace {

// SrfNoise2D for lattice coordinates below 2^23, where an int conversion
// truncates exactly (the cell's low bits and the offset come out the same);
// SrfNoise2D itself for the others.
inline float NearNoise(const float* p)
{
    constexpr float kExact = 8388608.0f;
    const float tx = p[0] + 4096.0f;
    const float tz = p[1] + 4096.0f;
    if (!(std::fabs(tx) < kExact && std::fabs(tz) < kExact))
        return SrfNoise2D(p);
    const int ix = static_cast<int>(tx), iz = static_cast<int>(tz);
    return LatticeNoise(ix & (kSize - 1), iz & (kSize - 1), tx - static_cast<float>(ix), tz - static_cast<float>(iz));
}

} // namespace

void SrfNoiseOctaves(float* out, const SurfaceMaterial* material, float x, float z)
{
    if (gNoise.pending)
        SrfNoiseInit();
    float sum = 0.0f;
    for (int k = 0; k < 4; k++) {
        const float w = material->wavelength[k];
        // A zero or broken wavelength has no octave to sum. Nor has a zero
        // amplitude: the noise is finite, and a sum that starts at +0 is
        // left as it was by adding a signed zero.
        if (w == 0.0f || !std::isfinite(w) || material->amplitude[k] == 0.0f)
            continue;
        const float p[2] = {x / w, z / w};
        sum += material->amplitude[k] * NearNoise(p);
    }
    *out = sum;
}
