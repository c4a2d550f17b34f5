// Gradient noise for the ground's bumps. The tables are drawn from the
// classic C runtime generator seeded with 0 (state x 214013 + 2531011, draws
// of bits 16..30), reproduced here because the platform's own differs.
#include "engine/physics/surface_bumps.h"

#include "engine/physics/lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

// The gradients at the corners (0,0), (1,0), (0,1), (1,1) of the lattice
// cell whose coordinates' low bits are (cx, cz), as LatticeNoise finds them.
inline void CellCorners(int cx, int cz, const float* corner[4])
{
    const int bx0 = cx & (kSize - 1), bz0 = cz & (kSize - 1);
    const int bx1 = (bx0 + 1) & (kSize - 1), bz1 = (bz0 + 1) & (kSize - 1);
    const int i = gNoise.permutation[bx0];
    const int j = gNoise.permutation[bx1];
    corner[0] = gNoise.gradient[gNoise.permutation[i + bz0]];
    corner[1] = gNoise.gradient[gNoise.permutation[j + bz0]];
    corner[2] = gNoise.gradient[gNoise.permutation[i + bz1]];
    corner[3] = gNoise.gradient[gNoise.permutation[j + bz1]];
}

// The noise in each lane at lattice coordinates (cx, cz), offset and within
// the range an int conversion truncates exactly, as NearNoise works it.
inline Lanes NoiseLanes(Lanes cx, Lanes cz)
{
    const LaneInts ix = __builtin_convertvector(cx, LaneInts), iz = __builtin_convertvector(cz, LaneInts);
    const Lanes rx0 = cx - __builtin_convertvector(ix, Lanes), rz0 = cz - __builtin_convertvector(iz, Lanes);
    // g[2c] and g[2c + 1]: the x and z of corner c's gradient in each lane.
    Lanes g[8];
    const LaneInts sameCell = (ix == ix[0]) & (iz == iz[0]);
    if (LaneAll(sameCell)) {
        // One cell under all four points, as under a wheel's probes at all
        // but the shortest wavelengths: its corners looked up once.
        const float* corner[4];
        CellCorners(ix[0], iz[0], corner);
        for (int c = 0; c < 4; c++) {
            g[2 * c] = Lanes{} + corner[c][0];
            g[2 * c + 1] = Lanes{} + corner[c][1];
        }
    } else {
        // Lane by lane into rows loaded whole.
        alignas(16) float rows[8][4];
        for (int k = 0; k < 4; k++) {
            const float* corner[4];
            CellCorners(ix[k], iz[k], corner);
            for (int c = 0; c < 4; c++) {
                rows[2 * c][k] = corner[c][0];
                rows[2 * c + 1][k] = corner[c][1];
            }
        }
        std::memcpy(g, rows, sizeof(g));
    }
    const Lanes rx1 = rx0 - 1.0f, rz1 = rz0 - 1.0f;
    const Lanes sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const Lanes sz = rz0 * rz0 * (3.0f - 2.0f * rz0);
    Lanes u = rx0 * g[0] + rz0 * g[1];
    Lanes v = rx1 * g[2] + rz0 * g[3];
    const Lanes a0 = u + sx * (v - u);
    u = rx0 * g[4] + rz1 * g[5];
    v = rx1 * g[6] + rz1 * g[7];
    const Lanes a1 = u + sx * (v - u);
    return a0 + sz * (a1 - a0);
}

// 1 / w when w is a power of two whose reciprocal is a normal float, else 0.
// Dividing by such a w and multiplying by its reciprocal round the same exact
// quotient, so either gives the same bits; the product is the cheaper.
inline float ExactReciprocal(float w)
{
    uint32_t bits;
    std::memcpy(&bits, &w, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xffu;
    return (bits & 0x7fffffu) == 0 && exponent >= 1 && exponent <= 253 ? 1.0f / w : 0.0f;
}

} // namespace

void SrfNoiseOctaves(float* out, const SurfaceMaterial* material, float x, float z)
{
    if (gNoise.pending)
        SrfNoiseInit();
    // The four octaves side by side, one to a lane, as NearNoise works each.
    // A zero or broken wavelength has no octave to sum. Nor has a zero
    // amplitude: the noise is finite, and a sum that starts at +0 is left as
    // it was by adding a signed zero.
    constexpr float kExact = 8388608.0f;
    bool used[4];
    LaneInts live = {};
    Lanes w, a;
    for (int k = 0; k < 4; k++) {
        w[k] = material->wavelength[k];
        a[k] = material->amplitude[k];
        used[k] = !(w[k] == 0.0f || !std::isfinite(w[k]) || a[k] == 0.0f);
        live[k] = used[k] ? -1 : 0;
    }
    const Lanes d = LaneSelect(live, w, Lanes{} + 1.0f); // unused lanes divide by nothing odd
    const Lanes tx = x / d + 4096.0f, tz = z / d + 4096.0f;
    const LaneInts near = (tx < kExact) & (tx > -kExact) & (tz < kExact) & (tz > -kExact);
    if (LaneAny(live & ~near)) {
        // Far coordinates (or none to speak of): the scalar way, octave by
        // octave.
        float sum = 0.0f;
        for (int k = 0; k < 4; k++) {
            if (!used[k])
                continue;
            const float p[2] = {x / w[k], z / w[k]};
            sum += a[k] * NearNoise(p);
        }
        *out = sum;
        return;
    }
    // Unused lanes convert nothing out of range.
    const Lanes cx = LaneSelect(live, tx, Lanes{}), cz = LaneSelect(live, tz, Lanes{});
    const Lanes terms = a * NoiseLanes(cx, cz);
    float sum = 0.0f;
    for (int k = 0; k < 4; k++)
        if (used[k])
            sum += terms[k];
    *out = sum;
}

void SrfNoiseOctavesMany(float* out, const SurfaceMaterial* material, const float* xs, const float* zs, int n)
{
    if (gNoise.pending)
        SrfNoiseInit();
    // Four points side by side, one to a lane, octave after octave: each lane
    // works SrfNoiseOctaves' operations for its point in its order, so the
    // sums are its bits. A group with a far coordinate in any octave goes
    // point by point.
    constexpr float kExact = 8388608.0f;
    bool used[4];
    float scale[4]; // 1 / wavelength where that is exact, else 0
    for (int k = 0; k < 4; k++) {
        const float w = material->wavelength[k];
        used[k] = !(w == 0.0f || !std::isfinite(w) || material->amplitude[k] == 0.0f);
        scale[k] = ExactReciprocal(w);
    }
    for (int first = 0; first < n; first += kLaneCount) {
        const int m = n - first < kLaneCount ? n - first : kLaneCount;
        // Lanes past the last point repeat the first: their sums go nowhere,
        // and they keep the group in one lattice cell when the points are.
        Lanes x = Lanes{} + xs[first], z = Lanes{} + zs[first];
        for (int l = 1; l < m; l++) {
            x[l] = xs[first + l];
            z[l] = zs[first + l];
        }
        Lanes tx[4], tz[4];
        LaneInts far = {};
        for (int k = 0; k < 4; k++) {
            if (!used[k])
                continue;
            if (scale[k] != 0.0f) {
                tx[k] = x * scale[k] + 4096.0f;
                tz[k] = z * scale[k] + 4096.0f;
            } else {
                tx[k] = x / material->wavelength[k] + 4096.0f;
                tz[k] = z / material->wavelength[k] + 4096.0f;
            }
            far |= ~((tx[k] < kExact) & (tx[k] > -kExact) & (tz[k] < kExact) & (tz[k] > -kExact));
        }
        if (LaneAny(far)) {
            for (int l = 0; l < m; l++)
                SrfNoiseOctaves(&out[first + l], material, xs[first + l], zs[first + l]);
            continue;
        }
        Lanes sum = {};
        for (int k = 0; k < 4; k++)
            if (used[k])
                sum += material->amplitude[k] * NoiseLanes(tx[k], tz[k]);
        for (int l = 0; l < m; l++)
            out[first + l] = sum[l];
    }
}
