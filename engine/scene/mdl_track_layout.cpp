// The layer mesh build: every source vertex gets its centre-line distance and
// lateral offset; the triangles are cut at each block's end distance (the
// last cut is the start/finish seam), each piece is given the block its
// centroid lies in, and each vertex the grid coordinate of that block,
// duplicated where blocks or rows disagree. The mesh is then grouped by an
// AABB tree and drawn in one chunk per run of flags, material and block.
#include "engine/scene/mdl_track_layout.h"

#include "engine/core/maths_inline.h"
#include "engine/core/long_work.h"
#include "engine/core/mem.h"
#include "engine/physics/aabb_tree.h"
#include "engine/render/gl_state.h"
#include "engine/render/shd_programs.h"
#include "engine/render/tex_object.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_postload.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns a track's source mesh into the layer mesh and keeps its groove and wetness maps on the
// GPU. MdlTrackBuildLayoutOn drives the build: it checks its input, makes the segments and blocks,
// projects and cuts the vertices, then fills the mesh, the groups and their chunks. All results
// hang on the track's TrackLayers, whose GL objects can be released and created again without a
// new build. Afterwards MdlTrackUpload writes changed tiles of a whole-track grid into the block
// textures, using MdlLayerTileWrites to split tiles at block borders.
struct LayoutTriangle {
    int v[3];
    int flags, material, block;
    float distance; // of the centroid
};

// A zeroed block; null when memory runs out.
void* Alloc(size_t bytes)
{
    return MemAllocZero(1, bytes ? bytes : 1);
}

// Doubles from 1 until n fits: 5 gives 8, 8 stays 8, and 0 or less gives 1. n must not exceed 2 to
// the power 30, the largest power an int holds.
int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

LayoutVertex Lerp(const LayoutVertex& a, const LayoutVertex& b, float t)
{
    // The distance is left at zero, because it jumps at the start/finish seam and cannot be mixed
    // like the rest; MdlLayoutCutEdge sets it.
    LayoutVertex r{};
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    for (int k = 0; k < 3; k++) {
        r.position[k] = mix(a.position[k], b.position[k]);
        r.normal[k] = mix(a.normal[k], b.normal[k]);
    }
    for (int s = 0; s < 3; s++)
        for (int k = 0; k < 2; k++)
            r.uv[s][k] = mix(a.uv[s][k], b.uv[s][k]);
    for (int k = 0; k < 4; k++) {
        r.colour[k] = mix(a.colour[k], b.colour[k]);
        r.tangent[k] = mix(a.tangent[k], b.tangent[k]);
    }
    r.lateral = mix(a.lateral, b.lateral);
    r.hasPosition = 1;
    return r;
}

// Corners past the eighth are dropped. A triangle stays below that: each of its three edges adds
// at most one crossing and one own corner, six in all.
void Push(LayoutPolygon* p, const LayoutVertex& v)
{
    if (p->count < 8)
        p->v[p->count++] = v;
}

// Cuts every triangle at distance d: the pass's new vertices and triangles.
void CutAll(std::vector<LayoutVertex>* vertices, std::vector<LayoutTriangle>* triangles, float d, float period)
{
    std::vector<LayoutVertex>& in = *vertices;
    // Vertices left by an earlier pass still carry 1 or -1 here. Without the reset an old crossing
    // would be copied for every triangle that uses it, and an old newIndex would point into the
    // wrong array.
    for (LayoutVertex& v : in)
        v.emitted = 0;
    std::vector<LayoutVertex> out;
    std::vector<LayoutTriangle> tris;
    out.reserve(in.size());
    tris.reserve(triangles->size());
    // Returns the output index for a corner. A source vertex is copied on first use and shared
    // afterwards through newIndex, while a crossing is appended each time. Source vertices that no
    // piece uses drop out of the mesh.
    auto take = [&](const LayoutVertex& v, int source) {
        if (source < 0) {
            out.push_back(v);
            return static_cast<int>(out.size()) - 1;
        }
        LayoutVertex& s = in[static_cast<size_t>(source)];
        if (!s.emitted) {
            s.emitted = 1;
            s.newIndex = static_cast<int>(out.size());
            out.push_back(s);
        }
        return s.newIndex;
    };
    LayoutVertex poly[3];
    LayoutPolygon parts[2];
    for (const LayoutTriangle& t : *triangles) {
        for (int k = 0; k < 3; k++) {
            poly[k] = in[static_cast<size_t>(t.v[k])];
            // Marks which source vertex a polygon corner is; crossings get -1.
            poly[k].newIndex = t.v[k];
        }
        MdlLayoutCutPolygon(poly, 3, d, period, &parts[0], &parts[1]);
        for (const LayoutPolygon& p : parts) {
            // A triangle wholly on one side leaves the other part empty, and one or two corners
            // make no area.
            if (p.count < 3)
                continue;
            int index[8];
            // The copied corner may hold emitted 1 from an earlier triangle, so the test is for
            // -1, which marks crossings.
            for (int i = 0; i < p.count; i++)
                index[i] = take(p.v[i], p.v[i].emitted == -1 ? -1 : p.v[i].newIndex);
            // The piece is split as a fan from its first corner: corners 0 1 2 3 give the
            // triangles 0 1 2 and 0 2 3. This keeps the winding, and the copy of t keeps flags and
            // material.
            for (int i = 1; i + 1 < p.count; i++) {
                LayoutTriangle n = t;
                n.v[0] = index[0];
                n.v[1] = index[i];
                n.v[2] = index[i + 1];
                tris.push_back(n);
            }
        }
    }
    *vertices = std::move(out);
    *triangles = std::move(tris);
}

void FreeLayerMesh(TrackLayers* l)
{
    MdlMeshBufferFree(&l->mesh.buffer);
    MdlMeshDataFreeArrays(&l->mesh);
    // The chunk arrays belong to the groups and must go before the group array that points to
    // them.
    for (int i = 0; i < l->groupCount; i++)
        MemFree(l->groups[i].chunks);
    MemFree(l->groups);
    l->groups = nullptr;
    l->groupCount = 0;
}

} // namespace

// The signed difference a - b taken the short way round the lap. With a period of 1000, a = 10 and
// b = 990 give -980, floor(-0.48) is -1, and the result is 20: a lies 20 ahead of b. A period that
// is zero, negative or not a number gives the plain difference.
float MdlLayoutWrap(float a, float b, float period)
{
    float d = a - b;
    if (!(period > 0))
        return d;
    const float half = period / 2;
    if (d > half || d < -half)
        d -= std::floor((d + half) / period) * period;
    return d;
}

// Reads records of seven floats, of which the first six are used: type, length, radius, heading
// and the start point. Start distances add up the lengths so far. It returns 1 with a length of 0
// at the first value that is not finite or arc that has no positive angle.
int MdlLayoutSegmentsBuild(LayoutSegment* out, float* outLength, int count, const float* list)
{
    *outLength = 0;
    float sum = 0;
    for (int i = 0; i < count; i++) {
        const float* r = list + 7 * i;
        for (int k = 0; k < 6; k++)
            if (!MthFinite(r[k]))
                return 1;
        LayoutSegment& s = out[i];
        std::memset(&s, 0, sizeof(s));
        s.type = static_cast<int>(r[0]);
        s.length = r[1];
        s.radius = r[2];
        s.heading = r[3];
        s.startX = r[4];
        s.startZ = r[5];
        s.startDistance = sum;
        if (s.type == 1) {
            // The share of the full circle in degrees: a length of 157.08 on a radius of 50 is
            // half of 314.16, so 180. The sign of the radius gives the side and not the angle. A
            // radius of 0 yields no finite angle and is refused below.
            s.arcAngle = s.length / (std::fabs(s.radius) * 2 * MTH_PI_F) * 360;
            if (!MthFinite(s.arcAngle) || s.arcAngle <= 0)
                return 1;
        }
        // The transform carries the segment's own frame, with x across the track and y along it
        // from the start point, into the world. MdlLayoutProjectPoint applies its inverse.
        Mth2DIdentity(&s.transform);
        Mth2DRotate(&s.transform, s.heading);
        Mth2DSetTranslation(&s.transform, s.startX, s.startZ);
        sum += s.length;
    }
    *outLength = sum;
    return 0;
}

// Gives the point's distance along the lap and its offset from the centre line, or 1 with the
// outputs untouched when the point lies before the start or past the end of this segment. No limit
// is put on the offset.
int MdlLayoutProjectPoint(const LayoutSegment* segments, int index, float x, float z, float* outDistance,
                          float* outLateral)
{
    const LayoutSegment& s = segments[index];
    const float world[2] = {x, z};
    float local[2];
    Mth2DInvTransformPoint(local, &s.transform, world);
    const float lx = local[0], ly = local[1];
    if (s.type != 1) {
        // Written as a negated range so that a value that is not a number is refused as well; the
        // arc test below does the same.
        if (!(ly >= 0 && ly <= s.length))
            return 1;
        *outDistance = s.startDistance + ly;
        *outLateral = lx;
        return 0;
    }
    // The arc's centre is at (radius, 0) in the segment's frame, so these are coordinates relative
    // to the centre. With radius 50 the start point gives yy = -50, an angle of -90 degrees and f
    // = 0; the point (50, 50) gives yy = 0 and f = 90.
    const float yy = lx - s.radius, xx = ly;
    const float a = std::atan2(yy, xx);
    float f;
    float lateral;
    if (s.radius > 0) {
        f = (a + MTH_PI_F / 2) * MTH_RAD_TO_DEG_F;
        if (f > 180)
            f -= 360;
        lateral = s.radius - std::sqrt(xx * xx + yy * yy);
    } else {
        f = (MTH_PI_F / 2 - a) * MTH_RAD_TO_DEG_F;
        if (f < -180)
            f += 360;
        // A negative radius puts the centre on the other side, and the formula turns round with
        // it. Both arcs then give a positive offset towards local x, as a straight does, so the
        // offset does not change sign between segments.
        lateral = std::sqrt(xx * xx + yy * yy) + s.radius;
    }
    if (!(f >= 0 && f <= s.arcAngle))
        return 1;
    *outLateral = lateral;
    *outDistance = s.startDistance + f / s.arcAngle * s.length;
    return 0;
}

// Tries each segment and keeps the one whose centre line is nearest, which decides between parts
// of the track that run side by side: offsets of -12 and 3 choose the 3. On a tie the earlier
// segment stays. Returns 1 with both outputs at 0 when no segment covers the point.
int MdlLayoutPosition(const LayoutSegment* segments, int count, float x, float z, float* outDistance, float* outLateral)
{
    *outDistance = 0;
    *outLateral = 0;
    int found = 0;
    for (int i = 0; i < count; i++) {
        float d, l;
        if (MdlLayoutProjectPoint(segments, i, x, z, &d, &l) != 0)
            continue;
        if (!found || std::fabs(l) < std::fabs(*outLateral)) {
            *outDistance = d;
            *outLateral = l;
            found = 1;
        }
    }
    return found ? 0 : 1;
}

// Finds where the edge from a to b passes distance d, going the short way round. With a period of
// 1000, a at 990, b at 20 and d = 1000, the span is 30, d lies 10 after a, and t is one third.
// Returns 0 and leaves out alone when the edge does not reach d.
int MdlLayoutCutEdge(const LayoutVertex* a, const LayoutVertex* b, float d, float period, LayoutVertex* out)
{
    if (a->distance == b->distance)
        return 0;
    const float span = MdlLayoutWrap(b->distance, a->distance, period);
    // Distances a whole period apart, such as 0 and 1000, differ as numbers but are the same
    // place, and would divide by zero below.
    if (span == 0)
        return 0;
    const float t = MdlLayoutWrap(d, a->distance, period) / span;
    if (!(t >= 0 && t <= 1))
        return 0;
    *out = Lerp(*a, *b, t);
    // Set to d itself and not a mixed value, so crossings of one cut agree exactly.
    out->distance = d;
    return 1;
}

// Walks the edges once, starting with the one that closes the polygon. For corners at 8, 12 and 14
// cut at 10, the edges 14 to 8 and 8 to 12 cross; behind gets three corners and ahead four. The
// corner order is kept, and with it the winding.
void MdlLayoutCutPolygon(const LayoutVertex* polygon, int count, float d, float period, LayoutPolygon* ahead,
                         LayoutPolygon* behind)
{
    ahead->count = behind->count = 0;
    if (count <= 0)
        return;
    bool isAhead = MdlLayoutWrap(polygon[count - 1].distance, d, period) >= 0;
    const LayoutVertex* previous = &polygon[count - 1];
    for (int i = 0; i < count; i++) {
        const LayoutVertex* current = &polygon[i];
        LayoutVertex crossing;
        if (MdlLayoutCutEdge(previous, current, d, period, &crossing)) {
            crossing.emitted = -1; // a new vertex, not one of the input's
            // The crossing goes to both parts, so the two pieces meet without a gap; the walk then
            // changes sides.
            Push(ahead, crossing);
            Push(behind, crossing);
            isAhead = !isAhead;
        }
        Push(isAhead ? ahead : behind, *current);
        previous = current;
    }
}

int MdlTrackBuildLayout(int instance, int segmentCount, const float* segments, float lateralMin, float lateralMax,
                        int columns, int rows, int tileRows)
{
    return MdlTrackBuildLayoutOn(MdlFindInstance(instance), segmentCount, segments, lateralMin, lateralMax, columns,
                                 rows, tileRows);
}

// Returns 0 once the layers are built, and 1 for a missing track, layers already built, bad input
// or lack of memory. When any of the three counts is zero, the mesh is still built and grouped,
// but without blocks or layer coordinates.
int MdlTrackBuildLayoutOn(ModelInstance* inst, int segmentCount, const float* list, float lateralMin, float lateralMax,
                          int columns, int rows, int tileRows)
{
    MapTrack* track = inst ? inst->track : nullptr;
    if (!track || (track->layers && track->layers->built))
        return 1;
    if (segmentCount < 0 || columns < 0 || rows < 0)
        return 1;
    const bool layout = segmentCount != 0 && columns != 0 && rows != 0;
    std::vector<LayoutSegment> segs;
    float length = 0;
    if (layout) {
        // Checked before anything is kept: an empty lateral range divided by
        // zero, fewer than three columns leave no inner column.
        // Wider than any texture can be is refused too.
        if (!list || !MthFinite(lateralMin) || !MthFinite(lateralMax) || !(lateralMax > lateralMin) || columns < 3 ||
            columns > MDL_LAYER_MAX_COLUMNS || tileRows < 0)
            return 1;
        segs.resize(static_cast<size_t>(segmentCount));
        if (MdlLayoutSegmentsBuild(segs.data(), &length, segmentCount, list) != 0 || !(length > 0) ||
            !MthFinite(length))
            return 1;
    }
    const LayerSourceMesh& src = track->layerSource;
    // Checked before any allocation, because the chunks further down index the track's materials
    // with these words untested.
    for (int i = 0; i < src.triangleCount; i++)
        if (src.triangleWords[1][i] < 0 || src.triangleWords[1][i] >= track->materialCount)
            return 1;

    if (!track->layers)
        track->layers = static_cast<TrackLayers*>(Alloc(sizeof(TrackLayers)));
    TrackLayers* l = track->layers;
    if (!l)
        return 1;
    // Out of memory the track is left without layers, as before the call.
    auto fail = [track]() {
        MdlTrackLayersFree(track);
        return 1;
    };

    // Blocks.
    if (layout) {
        l->rows = rows;
        l->columns = columns;
        // One column on each side is a border, so the lateral range covers the columns in between.
        l->innerColumns = columns - 2;
        // A tileRows of 0 makes the whole grid one tile. Otherwise the count rounds up: 1000 rows
        // in tiles of 300 give 4, the last one short.
        l->tileRows = tileRows == 0 ? rows : tileRows;
        l->tileCount = (rows + l->tileRows - 1) / l->tileRows;
        l->blockCount = (rows + MDL_LAYER_BLOCK_ROWS - 1) / MDL_LAYER_BLOCK_ROWS;
        l->blocks = static_cast<TrackLayerBlock*>(Alloc(sizeof(TrackLayerBlock) * size_t(l->blockCount)));
        if (!l->blocks) {
            // MdlTrackLayersFree walks blockCount entries, so the count must not promise blocks
            // that were not allocated.
            l->blockCount = 0;
            return fail();
        }
        // Rows are shared out evenly and the last block takes the remainder: 1000 rows in 3 blocks
        // give 333, 333 and 334.
        const int each = rows / l->blockCount;
        for (int b = 0; b < l->blockCount; b++) {
            TrackLayerBlock& k = l->blocks[b];
            k.startRow = b * each;
            k.rowCount = b == l->blockCount - 1 ? rows - k.startRow : each;
            k.startDistance = float(k.startRow) / float(rows) * length;
            k.endDistance = float(k.startRow + k.rowCount) / float(rows) * length;
            // Rounding up leaves texels unused at the right and at the bottom; the layer
            // coordinates below are scaled to the part in use.
            k.textureWidth = NextPowerOfTwo(columns);
            k.textureHeight = NextPowerOfTwo(k.rowCount);
            const size_t bytes = size_t(k.textureWidth) * size_t(k.textureHeight);
            k.grooveBytes = static_cast<uint8_t*>(Alloc(bytes));
            k.wetBytes = static_cast<uint8_t*>(Alloc(bytes));
            if (!k.grooveBytes || !k.wetBytes)
                return fail();
        }
    }

    // Working vertices and triangles.
    std::vector<LayoutVertex> verts(static_cast<size_t>(src.vertexCount));
    for (int i = 0; i < src.vertexCount; i++) {
        LayoutVertex& v = verts[size_t(i)];
        std::memcpy(v.position, src.positions + 3 * i, 12);
        for (int s = 0; s < 3; s++)
            std::memcpy(v.uv[s], src.uv[s] + 2 * i, 8);
        std::memcpy(v.colour, src.colours + 4 * i, 16);
        std::memcpy(v.normal, src.normals + 3 * i, 12);
        std::memcpy(v.tangent, src.tangents + 4 * i, 16);
        // Placing a large track's vertices on the centre line takes seconds.
        if ((i & 1023) == 0)
            LongWorkStep();
        // Vertices that no segment covers keep distance and lateral 0 and have hasPosition
        // cleared.
        if (layout)
            v.hasPosition = MdlLayoutPosition(segs.data(), segmentCount, v.position[0], v.position[2], &v.distance,
                                              &v.lateral) == 0;
    }
    std::vector<LayoutTriangle> tris(static_cast<size_t>(src.triangleCount));
    for (int i = 0; i < src.triangleCount; i++) {
        LayoutTriangle& t = tris[size_t(i)];
        std::memcpy(t.v, src.triangles + 3 * i, 12);
        t.flags = src.triangleWords[0][i];
        t.material = src.triangleWords[1][i];
    }

    if (layout) {
        for (int b = 0; b < l->blockCount; b++) {
            LongWorkStep();
            // Each pass cuts the pieces left by the one before. The last cut is at the full lap
            // length, where distances begin again from 0.
            CutAll(&verts, &tris, b == l->blockCount - 1 ? length : l->blocks[b].endDistance, length);
        }
        // A triangle whose centroid lies off the layout takes the block and distance of the
        // triangle before it, or block 0 and distance 0 when there is none yet.
        int lastBlock = 0;
        float lastDistance = 0;
        const float range = lateralMax - lateralMin;
        for (LayoutTriangle& t : tris) {
            if ((&t - tris.data()) % 1024 == 0)
                LongWorkStep();
            float cx = 0, cz = 0;
            for (int k = 0; k < 3; k++) {
                cx += verts[size_t(t.v[k])].position[0];
                cz += verts[size_t(t.v[k])].position[2];
            }
            float d, lat;
            int block = -1;
            // A distance exactly on a border fits two blocks; the search stops at the first.
            if (MdlLayoutPosition(segs.data(), segmentCount, cx / 3, cz / 3, &d, &lat) == 0)
                for (int b = 0; b < l->blockCount && block < 0; b++)
                    if (d >= l->blocks[b].startDistance && d <= l->blocks[b].endDistance)
                        block = b;
            if (block < 0) {
                block = lastBlock;
                d = lastDistance;
            } else {
                lastBlock = block;
                lastDistance = d;
            }
            t.block = block;
            t.distance = d;
            const TrackLayerBlock& k = l->blocks[block];
            for (int c = 0; c < 3; c++) {
                LayoutVertex& v = verts[size_t(t.v[c])];
                // Lateral positions map to columns 1 to columns - 1 and are held half a texel
                // inside the grid. With 66 columns and a range of -10 to 10, a lateral of 0 gives
                // 33, and -20 gives -31, which is raised to 0.5.
                const float texels =
                    std::clamp((v.lateral - lateralMin) / range * float(columns - 2) + 1, 0.5f, columns - 0.5f);
                const float u = texels / float(k.textureWidth);
                // Brings the vertex to the centroid's side of the seam. On a lap of 1000 with the
                // centroid at 995, a vertex at 5 becomes 1005; with the centroid at 3, a seam
                // vertex at 1000 becomes 0. Otherwise the row coordinate would run across the
                // whole lap.
                if (d - v.distance < -length / 2)
                    v.distance -= length;
                else if (d - v.distance > length / 2)
                    v.distance += length;
                // The place within the block, scaled to the rows in use: with 333 rows in a height
                // of 512, the block's end gives about 0.65 and not 1.
                const float vv = (v.distance - k.startDistance) / (k.endDistance - k.startDistance) *
                                 (float(k.rowCount) / float(k.textureHeight));
                // The first triangle to use a vertex writes its coordinates in place. A later one
                // needing another block or row gets a copy of its own. u is not compared, since it
                // depends on the lateral offset and on a texture width common to all blocks.
                if (!v.hasLayer) {
                    v.hasLayer = 1;
                    v.u = u;
                    v.v = vv;
                    v.block = block;
                } else if (v.block != block || std::fabs(v.v - vv) > 0.001f) {
                    LayoutVertex copy = v;
                    copy.u = u;
                    copy.v = vv;
                    copy.block = block;
                    // Growing the vector can move its storage, so the reference v must not be used
                    // after this line.
                    verts.push_back(copy);
                    t.v[c] = static_cast<int>(verts.size()) - 1;
                }
            }
        }
    }

    // The layer mesh.
    MeshData& m = l->mesh;
    m.layout = VERTEX_LAYOUT_FOUR_UV;
    m.refCount = 1;
    const auto nv = static_cast<int>(verts.size());
    const auto nt = static_cast<int>(tris.size());
    m.vertexCount = nv;
    m.positions = static_cast<float*>(Alloc(size_t(nv) * 12));
    for (float*& uv : m.uv)
        uv = static_cast<float*>(Alloc(size_t(nv) * 8));
    m.colours = static_cast<float*>(Alloc(size_t(nv) * 16));
    m.lit = static_cast<uint32_t*>(Alloc(size_t(nv) * 4));
    m.normals = static_cast<float*>(Alloc(size_t(nv) * 12));
    m.tangents = static_cast<float*>(Alloc(size_t(nv) * 16));
    m.triangles = static_cast<int32_t*>(Alloc(size_t(nt) * 12));
    if (!m.positions || !m.uv[0] || !m.uv[1] || !m.uv[2] || !m.uv[3] || !m.colours || !m.lit || !m.normals ||
        !m.tangents || !m.triangles)
        return fail();
    for (int i = 0; i < nv; i++) {
        const LayoutVertex& v = verts[size_t(i)];
        std::memcpy(m.positions + 3 * i, v.position, 12);
        for (int s = 0; s < 3; s++)
            std::memcpy(m.uv[s] + 2 * i, v.uv[s], 8);
        // The fourth coordinate set holds the layer coordinates; without a layout it stays zero.
        m.uv[3][2 * i] = v.u;
        m.uv[3][2 * i + 1] = v.v;
        std::memcpy(m.colours + 4 * i, v.colour, 16);
        m.lit[i] = 0xFFFFFFFFu;
        std::memcpy(m.normals + 3 * i, v.normal, 12);
        std::memcpy(m.tangents + 4 * i, v.tangent, 16);
    }
    m.triangleCount = nt;
    for (int i = 0; i < nt; i++)
        std::memcpy(m.triangles + 3 * i, tris[size_t(i)].v, 12);

    // Chunk groups over an AABB tree; its order becomes the mesh's.
    if (nt > 0) {
        BvhTree tree{};
        // The tree reads the mesh arrays through these pointers, so the index array is rewritten
        // only after the leaves have been processed.
        tree.maxPerLeaf = MDL_LAYER_GROUP_TRIANGLES;
        tree.vertices = m.positions;
        tree.indices = m.triangles;
        tree.triangleCount = nt;
        if (BvhBuild(&tree) != 0)
            return fail();
        std::vector<LayoutTriangle> sorted(static_cast<size_t>(nt));
        // Puts the triangles in tree order, so that a leaf's triangles are the unbroken range from
        // first to first + count.
        for (int i = 0; i < nt; i++)
            sorted[size_t(i)] = tris[size_t(tree.triangles[i].meshTriangle)];
        // There is one group per tree node at the same index, which lets the child numbers be
        // copied as they are.
        l->groups = static_cast<TrackGroup*>(Alloc(sizeof(TrackGroup) * size_t(tree.nodeCount)));
        if (!l->groups) {
            BvhFree(&tree);
            return fail();
        }
        // Set after the array exists, because FreeLayerMesh walks this many groups on failure.
        l->groupCount = tree.nodeCount;
        int chunks = 0;
        for (int n = 0; n < tree.nodeCount; n++) {
            const BvhNode& node = tree.nodes[n];
            TrackGroup& g = l->groups[n];
            std::memcpy(g.boxMin, node.min, 12);
            std::memcpy(g.boxMax, node.max, 12);
            g.child[0] = node.child1;
            g.child[1] = node.child2;
            // Inner nodes carry a box and children but no chunks.
            if (!node.leaf || node.count <= 0)
                continue;
            auto first = sorted.begin() + node.first, last = first + node.count;
            // Sorting brings equal flags, material and block together, which gives the fewest
            // chunks for the leaf. Higher flags come first, and equal triangles keep their tree
            // order. The sort stays inside the leaf, so the node's box still holds.
            std::stable_sort(first, last, [](const LayoutTriangle& a, const LayoutTriangle& b) {
                if (a.flags != b.flags)
                    return a.flags > b.flags;
                if (a.material != b.material)
                    return a.material < b.material;
                return a.block < b.block;
            });
            std::vector<MeshChunk> runs;
            // Each turn takes one run of equal keys: a leaf whose keys read A A B B B gives a
            // chunk of 2 triangles and one of 3.
            for (int i = node.first; i < node.first + node.count;) {
                const LayoutTriangle& t = sorted[size_t(i)];
                int j = i + 1;
                while (j < node.first + node.count && sorted[size_t(j)].flags == t.flags &&
                       sorted[size_t(j)].material == t.material && sorted[size_t(j)].block == t.block)
                    j++;
                MeshChunk c{};
                // Bit 1 or bit 8 makes the chunk static and bit 2 makes it wet, so a flags value
                // of 10 sets both.
                if (t.flags & (1 | 8))
                    c.draw.flags |= MTL_CHUNK_STATIC;
                if (t.flags & 2)
                    c.draw.flags |= MTL_CHUNK_WET;
                if (layout) {
                    c.draw.flags |= MTL_CHUNK_LAYERS;
                    // Chunks point into the block array, the instance and the track's materials,
                    // so none of these may move or be freed while the chunks are in use.
                    c.draw.layers = &l->blocks[t.block].textures;
                }
                c.material = t.material;
                c.draw.range = MtlRange{i, j - i, 0, nv};
                c.firstTriangle = i;
                c.draw.instance = &inst->draw;
                c.draw.def = &track->materials[t.material].draw;
                c.draw.buffer = &m.buffer;
                runs.push_back(c);
                i = j;
            }
            g.itemCount = static_cast<int32_t>(runs.size());
            g.chunks = static_cast<MeshChunk*>(Alloc(sizeof(MeshChunk) * runs.size()));
            if (!g.chunks) {
                g.itemCount = 0;
                BvhFree(&tree);
                return fail();
            }
            std::memcpy(g.chunks, runs.data(), sizeof(MeshChunk) * runs.size());
            chunks += g.itemCount;
        }
        // The chunk ranges count in sorted order, so the index array has to take that order before
        // the GL buffers are built from it.
        for (int i = 0; i < nt; i++)
            std::memcpy(m.triangles + 3 * i, sorted[size_t(i)].v, 12);
        BvhFree(&tree);
        // Every chunk spans the whole vertex range: its centre is the mesh's.
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int v = 0; v < nv; v++)
            for (int k = 0; k < 3; k++)
                lo[k] = std::min(lo[k], m.positions[3 * v + k]), hi[k] = std::max(hi[k], m.positions[3 * v + k]);
        MdlBuildLighting(&m, l->groupCount, l->groups, track->materials);
        for (int n = 0; n < l->groupCount; n++)
            for (int c = 0; c < l->groups[n].itemCount; c++)
                for (int k = 0; k < 3; k++)
                    l->groups[n].chunks[c].centre[k] = nv > 0 ? (lo[k] + hi[k]) / 2 : 0;
        MdlGrowDrawList(chunks);
    }
    // Without a GL context this does nothing, and the arrays kept here let a later call create the
    // objects. The layers count as built either way.
    MdlTrackLayersCreateGl(l);
    l->built = 1;
    return 0;
}

// Can be called repeatedly: an object is created only while its handle is empty, so after
// MdlTrackLayersReleaseGl it makes everything again.
void MdlTrackLayersCreateGl(TrackLayers* l)
{
    if (!l || !gGlState)
        return;
    for (int b = 0; b < l->blockCount; b++) {
        TrackLayerBlock& k = l->blocks[b];
        // The flag pairs one acquire with one release for each block, however often this runs.
        if (!k.programsTaken) {
            ShdAcquireShadowPrograms();
            k.programsTaken = 1;
        }
        // A texture made again starts from the block's own bytes. MdlTrackUpload writes to the
        // texture alone, so uploaded rows have to be sent again.
        if (!k.textures.groove)
            TexCreateAlpha(&k.textures.groove, k.textureWidth, k.textureHeight, k.grooveBytes);
        if (!k.textures.wetness)
            TexCreateAlpha(&k.textures.wetness, k.textureWidth, k.textureHeight, k.wetBytes);
    }
    if (l->mesh.vertexCount > 0 && !l->mesh.buffer.vertexBuffer && !l->mesh.buffer.clientBlock) {
        MdlBuildMeshBuffer(&l->mesh, &l->mesh.buffer, 0);
        l->mesh.buffer.dynamic = 0;
        MdlCreateBufferObjects(&l->mesh.buffer);
    }
}

// Frees the GL objects and keeps the bytes and mesh arrays. The texture handles are reset to
// empty, which is what MdlTrackLayersCreateGl looks for.
void MdlTrackLayersReleaseGl(TrackLayers* l)
{
    if (!l)
        return;
    for (int b = 0; b < l->blockCount; b++) {
        TrackLayerBlock& k = l->blocks[b];
        TexDelete(k.textures.groove);
        TexDelete(k.textures.wetness);
        k.textures = MtlTrackLayers{};
        if (k.programsTaken) {
            ShdReleaseShadowPrograms();
            k.programsTaken = 0;
        }
    }
    MdlMeshBufferFree(&l->mesh.buffer);
}

// Also clears up a half-finished build, relying on zeroed allocations and on counts that match
// what was allocated.
void MdlTrackLayersFree(MapTrack* track)
{
    TrackLayers* l = track ? track->layers : nullptr;
    if (!l)
        return;
    // Comes first because it reads the blocks and the mesh buffer that are freed below.
    MdlTrackLayersReleaseGl(l);
    for (int b = 0; b < l->blockCount; b++) {
        MemFree(l->blocks[b].grooveBytes);
        MemFree(l->blocks[b].wetBytes);
    }
    MemFree(l->blocks);
    FreeLayerMesh(l);
    MemFree(l);
    track->layers = nullptr;
}

// Lists the row ranges to send for the flagged tiles, or for all tiles when flags is null. It
// returns the number needed even when max is smaller, so a call with max 0 just counts. With tiles
// of 300 rows and blocks of 333, tile 1 covers rows 300 to 599 and gives 33 rows at row 300 of
// block 0 and 267 rows at row 0 of block 1.
int MdlLayerTileWrites(const TrackLayers* l, const uint8_t* flags, LayerWrite* out, int max)
{
    int n = 0;
    if (!l)
        return 0;
    for (int i = 0; i < l->tileCount; i++) {
        if (flags && !flags[i])
            continue;
        const int start = i * l->tileRows;
        // The last tile ends at the grid's last row, as tileRows need not divide the rows evenly.
        const int end = i == l->tileCount - 1 ? l->rows : start + l->tileRows;
        for (int b = 0; b < l->blockCount; b++) {
            const TrackLayerBlock& k = l->blocks[b];
            // Blocks are in row order, so no later block can meet this tile.
            if (k.startRow >= end)
                break;
            const int from = std::max(start, k.startRow), to = std::min(end, k.startRow + k.rowCount);
            if (from >= to)
                continue;
            if (n < max)
                out[n] = LayerWrite{b, from, to - from, from - k.startRow};
            n++;
        }
    }
    return n;
}

// Returns 1 when there is no such instance or it has no track. A track without layer blocks, or a
// null grid, is not an error: there is nothing to send and the result is 0.
static int MdlTrackUpload(int instance, const uint8_t* grid, const uint8_t* flags, bool wet)
{
    ModelInstance* inst = MdlFindInstance(instance);
    if (!inst || !inst->track)
        return 1;
    TrackLayers* l = inst->track->layers;
    if (!l || l->blockCount == 0 || !grid)
        return 0;
    // The first call counts and the second fills a list of exactly that size.
    const int count = MdlLayerTileWrites(l, flags, nullptr, 0);
    std::vector<LayerWrite> writes(static_cast<size_t>(count));
    MdlLayerTileWrites(l, flags, writes.data(), count);
    for (const LayerWrite& w : writes) {
        const TrackLayerBlock& k = l->blocks[w.block];
        const GLuint texture = wet ? k.textures.wetness : k.textures.groove;
        // The handle is empty while the GL objects do not exist. The source offset counts rows of
        // the whole grid, while w.y counts rows inside the block: row 333 with 66 columns starts
        // at byte 21978.
        if (texture)
            TexUpdateSubImage(texture, 0, w.y, l->columns, w.rowCount, l->columns,
                              grid + size_t(w.firstRow) * size_t(l->columns));
    }
    return 0;
}

// The grid covers the whole track, with one byte per cell and columns bytes per row, even when
// just a few tiles are flagged.
int MdlTrackUploadLayerMap1(int instance, const uint8_t* grid, const uint8_t* tileFlags)
{
    return MdlTrackUpload(instance, grid, tileFlags, false);
}

int MdlTrackUploadWetMap(int instance, const uint8_t* grid, const uint8_t* tileFlags)
{
    return MdlTrackUpload(instance, grid, tileFlags, true);
}
