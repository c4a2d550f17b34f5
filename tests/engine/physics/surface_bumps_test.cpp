// Ground bumps: the noise must come out bit for bit the same on every machine
// and for every peer. Checked against a reference written from the
// generator's description (with plain int lattice indices, valid for the
// coordinates used there) and against stored values.
#include "engine/physics/surface_bumps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The tables and noise as the description gives them.
struct Reference {
    int p[514];
    float g[514][2];
    Reference()
    {
        uint32_t state = 0;
        auto draw = [&state] {
            state = state * 214013u + 2531011u;
            return static_cast<int>((state >> 16) & 32767u);
        };
        for (int i = 0; i < 256; i++) {
            p[i] = i;
            const float gx = static_cast<float>(draw() % 512 - 256) / 256;
            const float gy = static_cast<float>(draw() % 512 - 256) / 256;
            const float len = std::sqrt(gx * gx + gy * gy);
            g[i][0] = gx / len;
            g[i][1] = gy / len;
        }
        for (int i = 255; i >= 1; i--) {
            const int j = draw() % 256;
            std::swap(p[i], p[j]);
        }
        for (int i = 0; i < 258; i++) {
            p[256 + i] = p[i];
            g[256 + i][0] = g[i][0];
            g[256 + i][1] = g[i][1];
        }
    }
    float Noise(float x, float z) const
    {
        const float tx = x + 4096, tz = z + 4096;
        const int bx = static_cast<int>(tx), bz = static_cast<int>(tz);
        const float rx0 = tx - bx, rx1 = rx0 - 1, rz0 = tz - bz, rz1 = rz0 - 1;
        const int bx0 = bx & 255, bx1 = (bx + 1) & 255, bz0 = bz & 255, bz1 = (bz + 1) & 255;
        const int i = p[bx0], j = p[bx1];
        const int b00 = p[i + bz0], b10 = p[j + bz0], b01 = p[i + bz1], b11 = p[j + bz1];
        const float sx = rx0 * rx0 * (3 - 2 * rx0), sz = rz0 * rz0 * (3 - 2 * rz0);
        auto dot = [this](int b, float a, float c) { return a * g[b][0] + c * g[b][1]; };
        const float a0 = dot(b00, rx0, rz0) + sx * (dot(b10, rx1, rz0) - dot(b00, rx0, rz0));
        const float a1 = dot(b01, rx0, rz1) + sx * (dot(b11, rx1, rz1) - dot(b01, rx0, rz1));
        return a0 + sz * (a1 - a0);
    }
};

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

SurfaceMaterial Material(std::initializer_list<float> amplitudeWavelength)
{
    SurfaceMaterial m;
    std::memset(&m, 0, sizeof(m));
    int k = 0;
    for (auto it = amplitudeWavelength.begin(); it != amplitudeWavelength.end(); k++) {
        m.amplitude[k] = *it++;
        m.wavelength[k] = *it++;
    }
    return m;
}

TEST(SurfaceBumps, NoiseFollowsTheDescribedGeneratorBitForBit)
{
    const Reference ref;
    const float points[][2] = {{0.5f, 0.5f},           {0.25f, 0.75f},       {-0.3f, 1.7f},
                               {12.34f, -56.78f},      {-4095.5f, 3.3f},     {-5000.75f, 2.5f},
                               {1e6f + 0.25f, 7.125f}, {123.456f, 654.321f}, {-1e5f - 0.5f, -0.01f}};
    for (const auto& q : points)
        EXPECT_EQ(Bits(SrfNoiseAt(q[0], q[1])), Bits(ref.Noise(q[0], q[1]))) << q[0] << ", " << q[1];
}

TEST(SurfaceBumps, StoredValuesHoldOnEveryMachine)
{
    // Values of this build, kept so that a change of compiler, flags or code
    // that moves the bumps by one bit fails here.
    const struct {
        float x, z;
        uint32_t bits;
    } cases[] = {
        {0.5f, 0.5f, 0x3e19b752u},      // 0.150113374
        {0.25f, 0.75f, 0x3c4990b8u},    // 0.01230257
        {0.3f, 0.6f, 0x3c901240u},      // 0.0175868273
        {1.7f, 2.9f, 0xbeb76665u},      // -0.358203083
        {12.34f, -56.78f, 0xbe92d113u}, // -0.28675136
        // West of -4096 the cell offset turns negative and the noise runs
        // outside its cell: kept as it is, every peer computes the same.
        {-5000.75f, 2.5f, 0xbfc83b19u}, // -1.56430352
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(SrfNoiseAt(c.x, c.z)), c.bits) << c.x << ", " << c.z;
}

TEST(SurfaceBumps, LatticePointsAreZeroAndValuesStayBounded)
{
    for (int x = -10; x <= 10; x += 3)
        for (int z = -7; z <= 9; z += 4)
            EXPECT_EQ(SrfNoiseAt(static_cast<float>(x), static_cast<float>(z)), 0.0f);
    for (float x = -3; x < 3; x += 0.37f)
        for (float z = -3; z < 3; z += 0.41f)
            EXPECT_LE(std::fabs(SrfNoiseAt(x, z)), 1.0f);
}

TEST(SurfaceBumps, OctavesSumAmplitudeTimesNoiseAtTheScaledPoint)
{
    const SurfaceMaterial m = Material({0.01f, 2.0f, 0.002f, 0.5f, 0.03f, 17.0f, 0.0f, 1.0f});
    float bump = -1;
    SrfNoiseOctaves(&bump, &m, 3.3f, -7.9f);
    float expect = 0;
    expect += 0.01f * SrfNoiseAt(3.3f / 2.0f, -7.9f / 2.0f);
    expect += 0.002f * SrfNoiseAt(3.3f / 0.5f, -7.9f / 0.5f);
    expect += 0.03f * SrfNoiseAt(3.3f / 17.0f, -7.9f / 17.0f);
    EXPECT_EQ(Bits(bump), Bits(expect));
    EXPECT_NE(bump, 0.0f);

    // The octaves are worked side by side: every point, on either side of
    // the lattice's origin and out to where the near lattice ends, gives the
    // octave-by-octave sum's bits.
    const SurfaceMaterial four = Material({0.004f, 8.0f, 0.002f, 3.0f, 0.001f, 1.1f, 0.0005f, 0.4f});
    for (float x : {-4096.3f, -517.77f, -0.01f, 0.0f, 2.5f, 313.131f, 40000.7f, 3355440.0f, 4e6f})
        for (float z : {-9000.1f, -1.0f, 0.37f, 120.5f, 8388000.0f}) {
            float sum = 0;
            const float w[4] = {8.0f, 3.0f, 1.1f, 0.4f}, a[4] = {0.004f, 0.002f, 0.001f, 0.0005f};
            for (int k = 0; k < 4; k++)
                sum += a[k] * SrfNoiseAt(x / w[k], z / w[k]);
            SrfNoiseOctaves(&bump, &four, x, z);
            EXPECT_EQ(Bits(bump), Bits(sum)) << x << ", " << z;
        }
}

TEST(SurfaceBumps, BrokenOctavesAddNothingAndFarPointsStayFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SurfaceMaterial one = Material({0.02f, 3.0f});
    float alone;
    SrfNoiseOctaves(&alone, &one, 1.7f, 2.9f);
    // A zero or broken wavelength skips its octave; a tiny one puts the point
    // on a lattice line (noise 0) instead of overflowing the lattice index.
    for (float w : {0.0f, inf, -inf, nan, 1e-30f, 1e-38f}) {
        const SurfaceMaterial m = Material({0.02f, 3.0f, 5.0f, w});
        float bump;
        SrfNoiseOctaves(&bump, &m, 1.7f, 2.9f);
        EXPECT_EQ(Bits(bump), Bits(alone)) << w;
    }
    // Far coordinates: whole numbers in float, so on the lattice.
    for (float x : {3e9f, -3e9f, 1e30f, -1e38f})
        EXPECT_EQ(SrfNoiseAt(x, x), 0.0f) << x;
    EXPECT_EQ(SrfNoiseAt(nan, 1.5f), 0.0f);
    EXPECT_EQ(SrfNoiseAt(0.5f, inf), 0.0f);
}

TEST(SurfaceBumps, ManyPointsGiveEachPointsOwnBits)
{
    // Worked four points to a lane group: every count (a group left short
    // too), far and broken points among near ones, and materials with
    // unused octaves give SrfNoiseOctaves' bits point by point.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = {2.5f, -517.77f, 0.0f, 313.131f, 3355440.0f, -4096.3f, 0.37f, 4e9f, nan, 12.0f, -0.01f};
    const float zs[] = {0.37f, 120.5f, -9000.1f, -1.0f, 8388000.0f, 2.9f, 1e-30f, 1.5f, 7.0f, 0.0f, 66.6f};
    const SurfaceMaterial materials[] = {
        Material({0.004f, 8.0f, 0.002f, 3.0f, 0.001f, 1.1f, 0.0005f, 0.4f}),
        Material({0.0015f, 8.0f, 0.0008f, 2.0f, 0.0003f, 0.5f, 0.0f, 1.0f}),
        Material({0.02f, 3.0f}),
        // Powers of two either way and at the ends of the range.
        Material({0.004f, -8.0f, 0.002f, 0.25f, 0.001f, 0x1p-20f, 0.0005f, 0x1p100f}),
    };
    // A wheel's probes a few centimetres apart: groups inside one lattice
    // cell at every wavelength, and groups astride x = 16 and z = -8, on a
    // cell's edge at every wavelength above.
    const float nearXs[] = {5.30f, 5.31f, 5.32f, 5.33f, 15.99f, 16.0f, 16.01f, 15.98f, 5.34f, 16.02f, 5.35f};
    const float nearZs[] = {7.10f, 7.12f, 7.14f, 7.16f, -8.01f, -7.99f, -8.0f, -8.02f, 7.18f, -7.98f, 7.2f};
    for (const auto& [px, pz] : {std::pair{xs, zs}, std::pair{nearXs, nearZs}})
        for (const SurfaceMaterial& m : materials)
            for (int n = 0; n <= 11; n++) {
                const int first = 11 - n;
                float many[11] = {};
                SrfNoiseOctavesMany(many, &m, px + first, pz + first, n);
                for (int i = 0; i < n; i++) {
                    float one;
                    SrfNoiseOctaves(&one, &m, px[first + i], pz[first + i]);
                    EXPECT_EQ(Bits(many[i]), Bits(one)) << n << " points, point " << i;
                }
            }
}

} // namespace
