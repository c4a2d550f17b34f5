// The ground query walks the ground tree's binary cells (only their x-z boxes
// matter) and shoots a vertical line at each cell's triangles; of several
// surfaces above each other the one nearest the reference height wins. The
// light volume is an octree whose leaves hold run-length-coded byte cells,
// decoded in place without expanding the leaf.
#include "engine/scene/mdl_track_query.h"

#include "engine/core/intersect.h"

#include <cmath>
#include <vector>

namespace {

constexpr int32_t LV_LEAF_BIT = 0x1000000;
constexpr int32_t LV_OFFSET_MASK = 0xFFFFFF;
// Halving a float box this often leaves nothing to halve; deeper trees are
// refused at load, which also bounds the descent's recursion.
constexpr int LV_MAX_DEPTH = 40;

struct GroundHit {
    int count;
    float best;
    Vec3 point;
    Vec3 normal;
};

void MdlGroundQueryCell(const MapTrack* t, int cell, float x, float z, float y, GroundHit* hit)
{
    if (cell < 1 || cell > t->cellCount)
        return;
    const GroundCell& c = t->cells[cell - 1];
    if (!(x >= c.boxMin[0] && x <= c.boxMax[0] && z >= c.boxMin[2] && z <= c.boxMax[2]))
        return;
    const Vec3 origin = {x, 0, z}, up = {0, 1, 0};
    for (int i = 0; i < c.triangleCount; i++) {
        const int32_t* tri = &t->groundTriangles[3 * (c.firstTriangle + i)];
        const Vec3* p0 = reinterpret_cast<const Vec3*>(&t->groundVertices[3 * tri[0]]);
        const Vec3* p1 = reinterpret_cast<const Vec3*>(&t->groundVertices[3 * tri[1]]);
        const Vec3* p2 = reinterpret_cast<const Vec3*>(&t->groundVertices[3 * tri[2]]);
        float w0, w1, w2, h;
        if (!MthRayTriangle(&origin, &up, p0, p1, p2, &w0, &w1, &w2, &h))
            continue;
        const float g = std::fabs(h - y);
        if (hit->count > 0 && g > hit->best)
            continue;
        Vec3 e1, e2, n;
        Vec3Sub(&e1, p1, p0);
        Vec3Sub(&e2, p2, p0);
        Vec3Cross(&n, &e1, &e2);
        if (Vec3Normalize(&n, &n) != 0)
            continue; // a sliver with no direction: MthRayTriangle let it through
        hit->best = g;
        hit->point = Vec3{x, h, z};
        hit->normal = n;
        hit->count++;
    }
    // The tree was checked at load (no cycles, bounded depth).
    MdlGroundQueryCell(t, c.child[0], x, z, y, hit);
    MdlGroundQueryCell(t, c.child[1], x, z, y, hit);
}

// The runs of a leaf from offset until index: the byte there / 255, or 0 when
// the runs (or the data) end first.
float MdlLightVolumeCell(const LightVolume* v, int offset, int64_t index)
{
    int64_t cell = 0;
    int64_t at = offset;
    const int64_t total = int64_t(v->cells[0]) * v->cells[1] * v->cells[2];
    while (cell < total && at < v->dataSize) {
        const uint8_t h = v->data[at++];
        const int run = (h & 0x7F) + 1;
        if (h & 0x80) {
            if (at >= v->dataSize)
                return 0;
            if (index < cell + run)
                return v->data[at] / 255.0f;
            at++;
        } else {
            if (index < cell + run) {
                const int64_t byte = at + (index - cell);
                return byte < v->dataSize ? v->data[byte] / 255.0f : 0.0f;
            }
            at += run;
        }
        cell += run;
    }
    return 0;
}

bool Inside(const float* p, const float* origin, const float* size)
{
    for (int k = 0; k < 3; k++)
        if (!(p[k] >= origin[k] && p[k] <= origin[k] + size[k]))
            return false;
    return true;
}

int MdlLightVolumeDescend(const LightVolume* v, int32_t code, const float* p, const float* origin, const float* size,
                          float* out, int depth)
{
    if (code <= 0 || depth > LV_MAX_DEPTH || !Inside(p, origin, size))
        return 0;
    const int32_t k = code - 1;
    if (k & LV_LEAF_BIT) {
        int64_t cell[3];
        for (int a = 0; a < 3; a++) {
            const double c = std::trunc((double(p[a]) - origin[a]) / v->cellSize[a]);
            // A point on the leaf's upper face belongs to its last cell, not
            // to the next row.
            cell[a] = c < 0 ? 0 : c >= v->cells[a] ? v->cells[a] - 1 : int64_t(c);
        }
        const int64_t index = cell[0] + int64_t(v->cells[0]) * (cell[1] + int64_t(v->cells[1]) * cell[2]);
        *out = MdlLightVolumeCell(v, k & LV_OFFSET_MASK, index);
        return 1;
    }
    if (k >= v->nodeCount)
        return 0;
    const float half[3] = {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f};
    for (int i = 0; i < 8; i++) {
        const float o[3] = {origin[0] + ((i & 1) ? half[0] : 0), origin[1] + ((i & 2) ? half[1] : 0),
                            origin[2] + ((i & 4) ? half[2] : 0)};
        if (MdlLightVolumeDescend(v, v->nodes[k][i], p, o, half, out, depth + 1))
            return 1;
    }
    return 0;
}

// Whether the runs from offset stay inside the data until they cover the
// leaf's cells or the data ends on a run boundary.
bool LeafRunsInside(const LightVolume* v, int64_t at)
{
    const int64_t total = int64_t(v->cells[0]) * v->cells[1] * v->cells[2];
    int64_t cell = 0;
    while (cell < total && at < v->dataSize) {
        const uint8_t h = v->data[at++];
        const int run = (h & 0x7F) + 1;
        at += (h & 0x80) ? 1 : run;
        if (at > v->dataSize)
            return false;
        cell += run;
    }
    return true;
}

bool CodeValid(const LightVolume* v, int32_t code, std::vector<uint8_t>* reached, int depth)
{
    if (code == 0)
        return true;
    if (code < 0 || depth > LV_MAX_DEPTH)
        return false;
    const int32_t k = code - 1;
    if (k & LV_LEAF_BIT) {
        const int32_t offset = k & LV_OFFSET_MASK;
        return (k & ~(LV_LEAF_BIT | LV_OFFSET_MASK)) == 0 && offset < v->dataSize && LeafRunsInside(v, offset);
    }
    if (k >= v->nodeCount || (*reached)[size_t(k)])
        return false;
    (*reached)[size_t(k)] = 1;
    for (int i = 0; i < 8; i++)
        if (!CodeValid(v, v->nodes[k][i], reached, depth + 1))
            return false;
    return true;
}

} // namespace

int MdlGroundQuery(const MapTrack* track, const TrackTerrain* terrain, Vec3* outPoint, Vec3* outNormal, float x,
                   float y, float z)
{
    GroundHit hit{};
    if (track)
        MdlGroundQueryCell(track, 1, x, z, y, &hit);
    float h = 0;
    if (terrain && MdlTerrainHeight(terrain, x, z, &h) == 0) {
        const float g = std::fabs(h - y);
        if (hit.count == 0 || !(g > hit.best)) {
            hit.best = g;
            hit.point = Vec3{x, h, z};
            hit.normal = Vec3{0, 1, 0};
            hit.count++;
        }
    }
    if (hit.count == 0)
        return 0;
    *outPoint = hit.point;
    *outNormal = hit.normal;
    return 1;
}

float MdlLightVolumeSample(const LightVolume* v, float x, float y, float z)
{
    if (!v || v->nodeCount <= 0)
        return 0;
    const float p[3] = {x, y, z};
    const float size[3] = {v->boxMax[0] - v->boxMin[0], v->boxMax[1] - v->boxMin[1], v->boxMax[2] - v->boxMin[2]};
    float shade = 0;
    return MdlLightVolumeDescend(v, v->root, p, v->boxMin, size, &shade, 0) ? shade : 0.0f;
}

bool MdlLightVolumeValid(const LightVolume* v)
{
    if (v->nodeCount == 0)
        return true;
    for (int a = 0; a < 3; a++)
        if (v->cells[a] <= 0 || v->cells[a] > 4096 || !(v->cellSize[a] > 0) || !std::isfinite(v->cellSize[a]) ||
            !std::isfinite(v->boxMin[a]) || !std::isfinite(v->boxMax[a]) || v->boxMax[a] < v->boxMin[a])
            return false;
    if (v->dataSize < 0 || v->nodeCount < 0)
        return false;
    std::vector<uint8_t> reached(size_t(v->nodeCount), 0);
    return CodeValid(v, v->root, &reached, 0);
}
