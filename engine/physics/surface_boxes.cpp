// Overlaps of oriented boxes with the drag boxes of a track surface (soft
// objects such as bushes that slow what passes through them). A quick test
// on world half-extents, then the overlap interval in each box's frame.
#include "engine/physics/surface_query.h"

#include <cmath>
#include <cstring>

namespace {

// Corner i (0..7) of a box's local extents, in its own frame.
void Corner(const PreparedBox* box, int i, Vec3* out)
{
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side, so i = 5 gives max x,
    // min y, max z.
    out->x = (i & 1) ? box->localMax[0] : box->localMin[0];
    out->y = (i & 2) ? box->localMax[1] : box->localMin[1];
    out->z = (i & 4) ? box->localMax[2] : box->localMin[2];
}

} // namespace

// Each world half-extent sums the local half sizes weighted by the absolute entries of one
// rotation row. Half sizes 2 and 1 turned 45 degrees in their plane give about 2.12 along both
// axes. The result is measured from the frame's origin, so the local extents must be centred
// there.
void SrfBoxTest(PreparedBox* box)
{
    const float* m = box->frame.m;
    float half[3];
    for (int k = 0; k < 3; k++)
        half[k] = (box->localMax[k] - box->localMin[k]) * 0.5f;
    for (int row = 0; row < 3; row++) {
        box->halfExtents[row] =
            std::fabs(m[4 * row]) * half[0] + std::fabs(m[4 * row + 1]) * half[1] + std::fabs(m[4 * row + 2]) * half[2];
    }
}

// Must run before SrfBoxQuery meets this drag box, and again after its centre, axes or size
// change, since the query reads only the prepared copy. The third axis is the cross product of the
// two given.
void SrfBoxPrepare(DragBox* box)
{
    PreparedBox& p = box->prepared;
    p.user = 0;
    Vec3 a = {box->axisA[0], box->axisA[1], box->axisA[2]};
    Vec3 b = {box->axisB[0], box->axisB[1], box->axisB[2]};
    Vec3 c;
    Vec3Cross(&c, &a, &b);
    Mat4FromAxes(&p.frame, &a, &b, &c);
    p.frame.m[3] = box->centre[0];
    p.frame.m[7] = box->centre[1];
    p.frame.m[11] = box->centre[2];
    for (int k = 0; k < 3; k++) {
        p.localMin[k] = -box->size[k] / 2;
        p.localMax[k] = box->size[k] / 2;
    }
    Mat4InverseRigid(&p.inverse, &p.frame);
    SrfBoxTest(&p);
}

// Returns 1 when the boxes are apart, leaving lo and hi unwritten, and 0 when they overlap. The
// other box counts as its axis-aligned bounds in the reference's frame, so a tilted box can
// overlap by more than its true shape.
int SrfBoxOverlapLocal(const PreparedBox* reference, const PreparedBox* other, float* lo, float* hi)
{
    Mat4 m;
    Mat4Mul(&m, &reference->inverse, &other->frame);
    float mn[3], mx[3];
    for (int i = 0; i < 8; i++) {
        Vec3 corner, p;
        Corner(other, i, &corner);
        Mat4TransformPoint(&p, &m, &corner);
        const float v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            if (i == 0 || v[k] < mn[k])
                mn[k] = v[k];
            if (i == 0 || v[k] > mx[k])
                mx[k] = v[k];
        }
    }
    for (int k = 0; k < 3; k++) {
        // Boxes that merely touch count as apart, so a reported interval has length on each axis.
        if (mx[k] <= reference->localMin[k] || mn[k] >= reference->localMax[k])
            return 1;
    }
    for (int k = 0; k < 3; k++) {
        lo[k] = mn[k] > reference->localMin[k] ? mn[k] : reference->localMin[k];
        hi[k] = mx[k] < reference->localMax[k] ? mx[k] : reference->localMax[k];
    }
    return 0;
}

int SrfBoxQuery(TrackSurface* surface, PreparedBox* query, SrfBoxCallback callback)
{
    // The half-extents are worked out afresh from the query's present frame.
    SrfBoxTest(query);
    bool inverted = false;
    const float* q = query->frame.m;
    for (int i = 0; i < surface->dragCount; i++) {
        const DragBox& drag = surface->drags[i];
        const PreparedBox* box = &drag.prepared;
        const float* b = box->frame.m;
        bool apart = false;
        for (int k = 0; k < 3 && !apart; k++) {
            const int t = 4 * k + 3;
            apart = std::fabs(b[t] - q[t]) > query->halfExtents[k] + box->halfExtents[k];
        }
        if (apart)
            continue;
        float lo[3], hi[3];
        if (SrfBoxOverlapLocal(box, query, lo, hi))
            continue;
        // Only the second overlap needs the query's inverse, so it is worked out once, at the
        // first drag box that gets this far.
        if (!inverted) {
            Mat4InverseRigid(&query->inverse, &query->frame);
            inverted = true;
        }
        // The part of the query inside the drag box, seen from the query.
        PreparedBox inside;
        std::memset(&inside, 0, sizeof(inside));
        inside.frame = box->frame;
        std::memcpy(inside.localMin, lo, sizeof(lo));
        std::memcpy(inside.localMax, hi, sizeof(hi));
        if (SrfBoxOverlapLocal(query, &inside, lo, hi))
            continue;

        const Vec3 local = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        Vec3 centre;
        Mat4TransformPoint(&centre, &query->frame, &local);
        BoxOverlap overlap;
        overlap.user = query->user;
        overlap.kind = drag.kind;
        overlap.value = drag.value;
        overlap.frame = query->frame;
        // The origin moves to the overlap's centre while the query's rotation stays, so size spans
        // evenly about it.
        overlap.frame.m[3] = centre.x;
        overlap.frame.m[7] = centre.y;
        overlap.frame.m[11] = centre.z;
        for (int k = 0; k < 3; k++)
            overlap.size[k] = hi[k] - lo[k];
        // The arguments point at locals of this pass, so a callback must copy what it keeps.
        callback(&overlap, &query->frame, &centre);
    }
    return 0;
}
