// The height grid: where a point falls among its samples, the ground's
// height and normal there, sampled bilinearly, and the ground class and value
// the patches and layers over it give. Its arithmetic is the ground queries'
// (surface_query.cpp): single precision, the same constants, the same order.
#include "engine/physics/surface_query.h"

#include "engine/core/maths.h"

namespace {

// A mask byte of 255 weighs 1.
constexpr float kMaskScale = 0.003921569f;
// Below this a ground patch does not win over the ones beneath it.
constexpr float kPatchThreshold = 0.01f;

// Interpolation index and weight along one axis of n samples for a position
// f = fraction x (n - 1); the second index stays on the last sample.
void AxisCell(float f, int n, int* i, int* i1, float* t)
{
    int k = static_cast<int>(f);
    if (k > n - 1)
        k = n - 1;
    *i = k;
    *t = f - static_cast<float>(k);
    *i1 = k < n - 1 ? k + 1 : k;
}

// Bilinear mask weight of a ground patch or value layer at (u, v) in 0..1;
// 1 without a mask.
float MaskWeight(const uint8_t* mask, int width, int height, float u, float v)
{
    if (!mask || width <= 0 || height <= 0)
        return 1.0f;
    int ix, ix1, iz, iz1;
    float tx, tz;
    AxisCell(u * static_cast<float>(width - 1), width, &ix, &ix1, &tx);
    AxisCell(v * static_cast<float>(height - 1), height, &iz, &iz1, &tz);
    const float m00 = mask[iz * width + ix];
    const float m10 = mask[iz * width + ix1];
    const float m01 = mask[iz1 * width + ix];
    const float m11 = mask[iz1 * width + ix1];
    const float sample = (1 - tx) * (1 - tz) * m00 + tx * (1 - tz) * m10 + (1 - tx) * tz * m01 + tx * tz * m11;
    return sample * kMaskScale;
}

} // namespace

int SrfGridLocate(const TrackSurface* s, float x, float z, HeightGridCell* cell, float* u, float* v)
{
    if (!s->heights || s->columns <= 0 || s->rows <= 0)
        return 1;
    if (!(x >= s->originX && x <= s->originX + s->sizeX && z >= s->originZ && z <= s->originZ + s->sizeZ))
        return 1;
    *u = (x - s->originX) / s->sizeX;
    *v = (z - s->originZ) / s->sizeZ;
    AxisCell(*u * static_cast<float>(s->columns - 1), s->columns, &cell->ix, &cell->ix1, &cell->tx);
    AxisCell(*v * static_cast<float>(s->rows - 1), s->rows, &cell->iz, &cell->iz1, &cell->tz);
    cell->w00 = (1 - cell->tx) * (1 - cell->tz);
    cell->w10 = cell->tx * (1 - cell->tz);
    cell->w01 = (1 - cell->tx) * cell->tz;
    cell->w11 = cell->tx * cell->tz;
    return 0;
}

int SrfHeightAt(const TrackSurface* s, float* height, float* normal, float x, float z)
{
    HeightGridCell c;
    float u, v;
    if (SrfGridLocate(s, x, z, &c, &u, &v))
        return 0;
    const int nc = s->columns;
    const int nr = s->rows;
    const int16_t* H = s->heights;
    const float unit = s->heightRange / 65535.0f;
    auto at = [&](int col, int row) { return unit * static_cast<float>(H[row * nc + col]); };
    const float h00 = at(c.ix, c.iz);
    const float h10 = at(c.ix1, c.iz);
    const float h01 = at(c.ix, c.iz1);
    const float h11 = at(c.ix1, c.iz1);
    const float w00 = c.w00, w10 = c.w10, w01 = c.w01, w11 = c.w11;
    *height = unit * 32768.0f + s->originY + c.Sample(at);

    // Neighbours one sample further out; at the grid's edge the corner itself.
    const float hm0 = c.ix < 1 ? h00 : at(c.ix - 1, c.iz);
    const float hm1 = c.ix < 1 ? h01 : at(c.ix - 1, c.iz1);
    const float hp0 = c.ix1 >= nc - 1 ? h10 : at(c.ix1 + 1, c.iz);
    const float hp1 = c.ix1 >= nc - 1 ? h11 : at(c.ix1 + 1, c.iz1);
    const float h0m = c.iz < 1 ? h00 : at(c.ix, c.iz - 1);
    const float h1m = c.iz < 1 ? h10 : at(c.ix1, c.iz - 1);
    const float h0p = c.iz1 >= nr - 1 ? h01 : at(c.ix, c.iz1 + 1);
    const float h1p = c.iz1 >= nr - 1 ? h11 : at(c.ix1, c.iz1 + 1);
    // A grid one sample wide has no slope that way; any run keeps it flat.
    const float runX = nc > 1 ? 2 * s->sizeX / static_cast<float>(nc - 1) : 1.0f;
    const float runZ = nr > 1 ? 2 * s->sizeZ / static_cast<float>(nr - 1) : 1.0f;
    Vec3 tx = {runX, w00 * (h10 - hm0) + w10 * (hp0 - h00) + w01 * (h11 - hm1) + w11 * (hp1 - h01), 0};
    Vec3 tz = {0, w10 * (h11 - h1m) + w00 * (h01 - h0m) + w01 * (h0p - h00) + w11 * (h1p - h10), runZ};
    Vec3Normalize(&tx, &tx);
    Vec3Normalize(&tz, &tz);
    // The two tangents are not at right angles on a slope both ways: their
    // cross product is shorter than 1 and is made a unit normal again.
    Vec3 n;
    Vec3Cross(&n, &tz, &tx);
    Vec3Normalize(&n, &n);
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    return 1;
}

int SrfGridQuery(const TrackSurface* s, int32_t* cls, float* value, float x, float z)
{
    HeightGridCell c;
    float u, v;
    if (SrfGridLocate(s, x, z, &c, &u, &v))
        return 1;

    // Ruts wear the upper patches away before they count.
    float depth = 0;
    const int32_t* cells = s->deform.cells;
    if (cells) {
        const int nc = s->columns;
        auto at = [&](int col, int row) {
            return static_cast<float>(static_cast<int16_t>(cells[row * nc + col] >> 16));
        };
        depth = c.Sample(at) * (s->heightRange / 65535.0f);
    }

    int32_t found = 7; // bare soil when the grid has no patches
    float threshold = kPatchThreshold;
    for (int i = s->patchCount - 1; i >= 0; i--) {
        const GroundPatch& p = s->patches[i];
        if (i == 0) {
            found = p.cls;
            break;
        }
        const float o = MaskWeight(p.mask, p.maskWidth, p.maskHeight, u, v) * p.opacity;
        float e;
        if (depth < o) {
            e = o * (1 - depth / o);
            depth = 0;
        } else {
            e = 0;
            depth = depth - o;
        }
        if (threshold < e) {
            found = p.cls;
            break;
        }
        threshold = threshold - e;
    }
    *cls = found;

    if (value) {
        float best = 0, amount = 0, transmit = 1;
        for (int j = s->valueLayerCount - 1; j >= 0; j--) {
            const ValueLayer& layer = s->valueLayers[j];
            const float m = MaskWeight(layer.mask, layer.maskWidth, layer.maskHeight, u, v);
            const float e = transmit * m;
            if (best < e) {
                amount = layer.value;
                best = e;
                if (e > 0.5f)
                    break;
            }
            transmit = transmit * (1 - m);
        }
        *value = amount;
    }
    return 0;
}
