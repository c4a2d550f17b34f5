// Post-load of model instances: bounds, flags, mirrors, live screens,
// uploads, lighting, buffers and chunk fields.
#include "engine/scene/mdl_postload.h"

#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns an instance whose data has been read into one that can be drawn. MdlPostLoad drives the
// work: it sets bounds, root lists and instance flags, looks for mirrors on models and live
// screens on tracks, then creates textures and buffers and finally points the chunks at them. The
// order matters, since finding mirrors needs posed nodes and the chunk fields need the buffer
// chosen for their level. MdlFreeRuntime releases textures, buffers and screen rectangles again.
// The counter below adds up chunks over all loads, and MdlDrawListSize reports it.
static struct {
    // Raised by MdlPostLoad and MdlGrowDrawList but not lowered by MdlFreeRuntime, so it is an
    // upper bound once instances have been freed.
    int drawListSize;
} sPost;

int MdlDrawListSize()
{
    return sPost.drawListSize;
}

void MdlGrowDrawList(int chunks)
{
    sPost.drawListSize += chunks;
}

// Positions are packed three floats to a vertex, so vertex 5 starts at float 15. The index is
// zero-based and must lie inside the mesh.
static Vec3 MdlPosition(const MeshData* m, int v)
{
    return {m->positions[v * 3], m->positions[v * 3 + 1], m->positions[v * 3 + 2]};
}

void MdlBuildRootLists(ModelInstance* inst)
{
    // Track geometry hangs on groups, not on nodes, so there are no roots to collect.
    if (inst->track)
        return;
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        if (!lod)
            continue;
        // The old list goes first so that a second call rebuilds it without leaking. Pointer and
        // count are cleared before the early exits below, so a level never keeps a count for a
        // freed list.
        MemFree(lod->roots);
        lod->roots = nullptr;
        lod->rootCount = 0;
        if (lod->nodeCount == 0)
            continue;
        // Without memory the level keeps no roots: its nodes stay unposed.
        lod->roots = static_cast<int32_t*>(MemAllocArray(static_cast<size_t>(lod->nodeCount), 4));
        if (!lod->roots)
            continue;
        // A root has parent 0, while the list itself holds zero-based node indices. Parents 0, 1,
        // 1, 0 give the roots 0 and 3. The list has room for every node, so it cannot overflow.
        for (int i = 0; i < lod->nodeCount; i++)
            if (lod->nodes[i].parent == 0)
                lod->roots[lod->rootCount++] = i;
    }
}

// The plane frame of a triangle: z along the normal (p2 - p0) x (p1 - p0),
// origin p0. false for a degenerate triangle.
static bool MdlPlaneFrame(const Vec3& p0, const Vec3& p1, const Vec3& p2, Mat4* out)
{
    // The edge order decides which side the normal points to: p0 = (0,0,0), p1 = (1,0,0), p2 =
    // (0,1,0) gives (0,0,-1).
    Vec3 a, b, n;
    Vec3Sub(&a, &p2, &p0);
    Vec3Sub(&b, &p1, &p0);
    Vec3Cross(&n, &a, &b);
    if (Vec3Normalize(&n, &n) != 0)
        return false;
    Mat4 d;
    if (Mat4FromDirection(&d, &n, 0) != 0)
        return false;
    // Transposing moves the translation column of d into the bottom row, so that row is reset by
    // hand. The origin then goes into elements 3, 7 and 11, where these matrices keep their
    // translation.
    Mat4Transpose(out, &d);
    out->m[12] = out->m[13] = out->m[14] = 0;
    out->m[15] = 1;
    out->m[3] = p0.x, out->m[7] = p0.y, out->m[11] = p0.z;
    return true;
}

// A render-target side scaled by a power of two; no side beyond what any
// driver makes (the target's creation then refuses it, not the shift).
static int MdlScaled(int size, int shift)
{
    // The 64-bit value keeps the shifted size exact until it is clamped: 512 with shift -1 gives
    // 256, and 40000 with shift 1 gives 80000, which is cut to 65536. Limiting the shift counts
    // keeps the shifts themselves defined.
    int64_t s = size;
    if (shift > 0)
        s <<= std::min(shift, 16);
    else if (shift < 0)
        s >>= std::min(-shift, 31);
    return static_cast<int>(std::min<int64_t>(s, 1 << 16));
}

void MdlBuildMirrors(ModelInstance* inst)
{
    inst->mirrorCount = 0;
    ModelLod* lod = inst->lodCount > 0 ? inst->lods[0] : nullptr;
    if (inst->track || !lod || !lod->mesh)
        return;
    const MeshData* mesh = lod->mesh;
    for (int s = 0; s < inst->slotCount && inst->mirrorCount < MDL_MAX_MIRRORS; s++) {
        const TextureEntry* tex = inst->slots[s].texture;
        if (!tex || !(tex->gl.flags & MDL_TEX_MIRROR))
            continue;
        // Materials refer to textures by 1-based slot number, hence s + 1. The first material
        // using the slot is taken, and a slot that no material uses gets no mirror.
        int material = -1;
        for (int i = 0; i < lod->materialCount && material < 0; i++)
            if (lod->materials[i].texture == s + 1)
                material = i;
        if (material < 0)
            continue;
        // An identity instance world makes the node matrices come out in model space, where plane
        // and extent are measured. Level 0 is selected because its nodes are the ones read below.
        // The root lists must already exist, or the nodes are not posed.
        Mat4Identity(reinterpret_cast<Mat4*>(inst->draw.world));
        inst->currentLod = 0;
        MdlUpdateNodeMatrices(inst);
        // The first node that has a chunk of this material supplies the plane, and the mirror is
        // attached to that node.
        int node = -1;
        const MeshChunk* chunk = nullptr;
        for (int i = 0; i < lod->nodeCount && node < 0; i++)
            for (int c = 0; c < lod->nodes[i].chunkCount; c++)
                if (lod->nodes[i].chunks[c].material == material) {
                    node = i;
                    chunk = &lod->nodes[i].chunks[c];
                    break;
                }
        if (node < 0 || chunk->draw.range.triangleCount < 1)
            continue;
        // The chunk's first triangle, taken through its node matrix, defines the plane. If it is
        // degenerate the slot is skipped with mirrorCount unchanged, so the next candidate uses
        // the same entry.
        const Mat4* nodeWorld = reinterpret_cast<const Mat4*>(lod->nodes[node].draw.world);
        Vec3 p[3];
        for (int k = 0; k < 3; k++) {
            p[k] = MdlPosition(mesh, mesh->triangles[chunk->draw.range.firstTriangle * 3 + k]);
            Mat4TransformPoint(&p[k], nodeWorld, &p[k]);
        }
        Mat4 m, inv;
        if (!MdlPlaneFrame(p[0], p[1], p[2], &m))
            continue;
        // inv takes model-space points into the plane's frame, where the mirror spreads over x and
        // y. Chunks of the material on other nodes widen the rectangle too, each going through its
        // own node matrix first.
        Mat4InverseRigid(&inv, &m);
        float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
        for (int i = 0; i < lod->nodeCount; i++) {
            const Mat4* w = reinterpret_cast<const Mat4*>(lod->nodes[i].draw.world);
            for (int c = 0; c < lod->nodes[i].chunkCount; c++) {
                const MeshChunk& ch = lod->nodes[i].chunks[c];
                if (ch.material != material)
                    continue;
                for (int v = ch.draw.range.firstVertex; v < ch.draw.range.firstVertex + ch.draw.range.vertexCount;
                     v++) {
                    Vec3 q = MdlPosition(mesh, v);
                    Mat4TransformPoint(&q, w, &q);
                    Mat4TransformPoint(&q, &inv, &q);
                    lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
                    hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
                }
            }
        }
        InstanceMirror& mirror = inst->mirrors[inst->mirrorCount];
        std::memset(&mirror, 0, sizeof(mirror));
        mirror.node = node + 1;
        mirror.slot = s + 1;
        mirror.width = MdlScaled(tex->width, gRendererSettings.mirrors_scale);
        mirror.height = MdlScaled(tex->height, gRendererSettings.mirrors_scale);
        // Only the size along the frame's x axis is kept; the pixel size comes from the texture,
        // not from the geometry.
        mirror.extent = hi[0] - lo[0];
        // Moves the origin from the triangle's corner to the middle of the rectangle. An x range
        // of -1 to 3 puts the centre at x = 1 in the frame; m must carry it to model space before
        // its own translation is overwritten.
        Vec3 centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0};
        Mat4TransformPoint(&centre, &m, &centre);
        m.m[3] = centre.x, m.m[7] = centre.y, m.m[11] = centre.z;
        // The frame is stored relative to the node, so multiplying the node's current world matrix
        // by it gives the plane again after the node has moved.
        Mat4 toNode;
        Mat4InverseRigid(&toNode, nodeWorld);
        Mat4Mul(&mirror.matrix, &toNode, &m);
        inst->mirrorCount++;
    }
}

static bool MdlShareEdge(const int32_t* a, const int32_t* b)
{
    // Compares vertex indices, not positions: triangles that meet at duplicated vertices do not
    // count as joined.
    int shared = 0;
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            shared += a[i] == b[k];
    return shared >= 2;
}

// One rectangle of a connected set of triangles (indices into tris).
static void MdlBuildRect(const MeshData* m, const std::vector<const int32_t*>& tris, DisplayRect* r)
{
    // The rectangle is measured in the plane of the first triangle, and the depth of the other
    // triangles is dropped. If that triangle is degenerate, the mesh axes are used instead.
    Mat4 frame, inv;
    const int32_t* first = tris[0];
    std::memset(r, 0, sizeof(*r));
    if (!MdlPlaneFrame(MdlPosition(m, first[0]), MdlPosition(m, first[1]), MdlPosition(m, first[2]), &frame))
        Mat4Identity(&frame);
    Mat4InverseRigid(&inv, &frame);
    // Entries 0 and 1 collect the extent in the plane, entries 2 and 3 the UV range. A mesh
    // without a first UV set reports 0 for the UVs.
    float lo[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, hi[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const int32_t* t : tris)
        for (int k = 0; k < 3; k++) {
            Vec3 q = MdlPosition(m, t[k]);
            Mat4TransformPoint(&q, &inv, &q);
            const float uv[2] = {m->uv[0] ? m->uv[0][t[k] * 2] : 0, m->uv[0] ? m->uv[0][t[k] * 2 + 1] : 0};
            const float vals[4] = {q.x, q.y, uv[0], uv[1]};
            for (int i = 0; i < 4; i++)
                lo[i] = std::min(lo[i], vals[i]), hi[i] = std::max(hi[i], vals[i]);
        }
    r->width = hi[0] - lo[0];
    r->height = hi[1] - lo[1];
    r->uMin = lo[2], r->uMax = hi[2], r->vMin = lo[3], r->vMax = hi[3];
    Vec3 centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0};
    Mat4TransformPoint(&centre, &frame, &centre);
    frame.m[3] = centre.x, frame.m[7] = centre.y, frame.m[11] = centre.z;
    std::memcpy(r->matrix, frame.m, 64);
}

int MdlBuildLiveScreens(ModelInstance* inst)
{
    inst->screenCount = 0;
    MapTrack* t = inst->track;
    if (!t)
        return 1;
    // Only the main mesh of the track is searched; the second mesh supplies no screens.
    const MeshData* mesh = &t->main;
    for (int s = 0; s < inst->slotCount && inst->screenCount < MDL_MAX_SCREENS; s++) {
        const TextureEntry* tex = inst->slots[s].texture;
        if (!tex || !(tex->gl.flags & MDL_TEX_SCREEN_LIVE))
            continue;
        int material = -1;
        for (int i = 0; i < t->materialCount && material < 0; i++)
            if (t->materials[i].texture == s + 1)
                material = i;
        if (material < 0)
            continue;
        // Holds pointers into the mesh's index array, so that array must not move until the
        // rectangles are built.
        std::vector<const int32_t*> tris;
        for (int g = 0; g < t->groupCount; g++)
            for (int c = 0; c < t->groups[g].itemCount && t->groups[g].chunks; c++) {
                const MeshChunk& ch = t->groups[g].chunks[c];
                if (ch.material != material)
                    continue;
                for (int k = ch.draw.range.firstTriangle; k < ch.draw.range.firstTriangle + ch.draw.range.triangleCount;
                     k++)
                    tris.push_back(&mesh->triangles[k * 3]);
            }
        const size_t n = tris.size();
        // Labels connected triangles; 0 means not labelled yet, so labels start at 1. When an edge
        // joins two labelled sets, the whole of one is relabelled. If triangles 0 and 1 each touch
        // only triangle 2, the first pass gives labels 1, 0, 1; the second gives triangle 1 label
        // 2 and then turns both 1s into 2, leaving one set.
        std::vector<int> id(n, 0);
        for (size_t i = 0; i < n; i++) {
            if (id[i] == 0)
                id[i] = static_cast<int>(i) + 1;
            for (size_t j = i + 1; j < n; j++) {
                if (!MdlShareEdge(tris[i], tris[j]))
                    continue;
                if (id[j] == 0) {
                    id[j] = id[i];
                } else if (id[j] != id[i]) {
                    const int old = id[j];
                    for (int& x : id)
                        if (x == old)
                            x = id[i];
                }
            }
        }
        LiveScreen& screen = inst->screens[inst->screenCount];
        std::memset(&screen, 0, sizeof(screen));
        // Lists each label once, in order of first appearance, so the number of rectangles is
        // known before the single allocation.
        std::vector<int> order;
        for (size_t i = 0; i < n; i++)
            if (std::find(order.begin(), order.end(), id[i]) == order.end())
                order.push_back(id[i]);
        // A material without triangles still yields a screen, with no rectangles.
        if (!order.empty()) {
            screen.rects = static_cast<DisplayRect*>(MemAllocZero(order.size(), sizeof(DisplayRect)));
            if (!screen.rects)
                continue; // without memory the slot shows no live screen
        }
        for (int setId : order) {
            std::vector<const int32_t*> set;
            for (size_t i = 0; i < n; i++)
                if (id[i] == setId)
                    set.push_back(tris[i]);
            DisplayRect& r = screen.rects[screen.rectCount++];
            MdlBuildRect(mesh, set, &r);
            // Has to follow MdlBuildRect, which zeroes the whole record.
            r.group = setId;
        }
        screen.width = tex->width;
        screen.height = tex->height;
        screen.slot = s + 1;
        screen.display = -1;
        inst->screenCount++;
    }
    return 0;
}

static void MdlChunkBox(const MeshData* m, MeshChunk* c, bool facing)
{
    const MtlRange& r = c->draw.range;
    c->firstTriangle = r.firstTriangle;
    c->firstVertex = r.firstVertex;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int v = r.firstVertex; v < r.firstVertex + r.vertexCount; v++)
        for (int i = 0; i < 3; i++)
            lo[i] = std::min(lo[i], m->positions[v * 3 + i]), hi[i] = std::max(hi[i], m->positions[v * 3 + i]);
    // An empty vertex range leaves lo and hi at their inverted start values, so the centre is set
    // to 0 instead.
    for (int i = 0; i < 3; i++)
        c->centre[i] = r.vertexCount > 0 ? (lo[i] + hi[i]) / 2 : 0;
    // The cross products are added unnormalised. Their length is twice the triangle's area, so
    // large triangles weigh more in the average direction.
    Vec3 sum = {0, 0, 0};
    for (int t = r.firstTriangle; facing && t < r.firstTriangle + r.triangleCount; t++) {
        const Vec3 p0 = MdlPosition(m, m->triangles[t * 3]), p1 = MdlPosition(m, m->triangles[t * 3 + 1]),
                   p2 = MdlPosition(m, m->triangles[t * 3 + 2]);
        Vec3 a, b, n;
        Vec3Sub(&a, &p2, &p0);
        Vec3Sub(&b, &p1, &p0);
        Vec3Cross(&n, &a, &b);
        Vec3Add(&sum, &sum, &n);
    }
    // With facing off, no triangles or normals that cancel out, there is no direction to normalise
    // and the facing becomes zero.
    if (Vec3Normalize(&sum, &sum) != 0)
        sum = {0, 0, 0};
    c->facing[0] = sum.x, c->facing[1] = sum.y, c->facing[2] = sum.z;
}

static void MdlTrackChunkFields(ModelInstance* inst, MeshData* m, TrackGroup* groups, int count)
{
    for (int g = 0; g < count; g++)
        for (int c = 0; c < groups[g].itemCount && groups[g].chunks; c++) {
            MeshChunk& ch = groups[g].chunks[c];
            ch.draw.instance = &inst->draw;
            // material must be a valid zero-based index here. The node stays null because track
            // chunks belong to groups.
            ch.draw.def = &inst->track->materials[ch.material].draw;
            ch.draw.node = nullptr;
            ch.draw.buffer = &m->buffer;
            MdlChunkBox(m, &ch, false);
        }
}

void MdlSetChunkFields(ModelInstance* inst)
{
    if (MapTrack* t = inst->track) {
        MdlTrackChunkFields(inst, &t->main, t->groups, t->groupCount);
        MdlTrackChunkFields(inst, &t->second, t->secondGroups, t->secondGroupCount);
        return;
    }
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        if (!lod || !lod->mesh)
            continue;
        // Depends on deformBuffer having been decided in MdlPostLoad: a deforming level draws from
        // its own buffer, the others from the buffer of their mesh.
        MeshBuffer* buffer = lod->deformBuffer ? lod->deformBuffer : &lod->mesh->buffer;
        for (int i = 0; i < lod->nodeCount; i++)
            for (int c = 0; c < lod->nodes[i].chunkCount; c++) {
                MeshChunk& ch = lod->nodes[i].chunks[c];
                ch.draw.instance = &inst->draw;
                ch.draw.def = &lod->materials[ch.material].draw;
                ch.draw.node = &lod->nodes[i].draw;
                ch.draw.buffer = buffer;
                MdlChunkBox(lod->mesh, &ch, true);
            }
    }
}

static bool MdlLevelDeforms(const ModelLod* lod)
{
    // One skinned or morphing node is enough to make the whole level deform.
    for (int i = 0; i < lod->nodeCount; i++)
        if (lod->nodes[i].draw.flags & (MDL_NODE_SKINNED | MDL_NODE_MORPH))
            return true;
    return false;
}

void MdlPostLoad(ModelInstance* inst)
{
    Mat4Identity(reinterpret_cast<Mat4*>(inst->draw.world));
    if (MapTrack* t = inst->track) {
        // A track without main groups has nothing to bound.
        inst->boxMin = inst->boxMax = {0, 0, 0};
        // The first main group's box stands for the whole track; the other groups are not merged
        // in.
        if (t->groupCount > 0) {
            inst->boxMin = {t->groups[0].boxMin[0], t->groups[0].boxMin[1], t->groups[0].boxMin[2]};
            inst->boxMax = {t->groups[0].boxMax[0], t->groups[0].boxMax[1], t->groups[0].boxMax[2]};
        }
    } else {
        MdlBuildRootLists(inst);
        Vec3 sum;
        Vec3Add(&sum, &inst->boxMin, &inst->boxMax);
        Vec3Scale(&inst->centre, &sum, 0.5f);
        // Half the box diagonal, so the sphere encloses the box: a box from -1 to 1 on each axis
        // gives a radius of about 1.73.
        inst->radius = Vec3DistanceF(&inst->boxMin, &inst->centre);
    }
    for (int n = 0; n < inst->lodCount; n++)
        for (int i = 0; inst->lods[n] && i < inst->lods[n]->nodeCount; i++) {
            // Node flags are gathered over all levels, so the instance is marked even if just one
            // level has such a node.
            const unsigned f = inst->lods[n]->nodes[i].draw.flags;
            if (f & MDL_NODE_SKINNED)
                inst->draw.flags |= MTL_INST_SKINNED;
            if (f & MDL_NODE_MORPH)
                inst->draw.flags |= MTL_INST_MORPH;
        }
    // Each call handles one kind of instance and leaves the other with a count of zero: mirrors
    // are for models, live screens for tracks.
    MdlBuildMirrors(inst);
    MdlBuildLiveScreens(inst);
    // Mirrors computed node matrices on an identity world; it stays identity.
    Mat4Identity(reinterpret_cast<Mat4*>(inst->draw.world));
    MdlTexUploadAll();
    MdlAcquireBumpPrograms(inst);
    MdlCreateRenderTextures(inst);
    if (inst->track)
        MdlRelightTrack(inst);
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        if (!lod || !lod->mesh)
            continue;
        // Decided before the buffers are created and before MdlSetChunkFields, which reads
        // deformBuffer. Clearing it for a rigid level sends its chunks to the mesh's buffer.
        const bool deforms = MdlLevelDeforms(lod);
        lod->mesh->dynamic = deforms ? 1 : 0;
        lod->deformBuffer = deforms ? &lod->ownBuffer : nullptr;
    }
    MdlMeshDataCreateAllBuffers();
    MdlCreateChunkBuffers(inst);
    MdlSetChunkFields(inst);
    // Terrain and vegetation buffers are created only when there is a GL state.
    if (gGlState)
        MdlTerrainCreateBuffers(inst->terrain);
    if (MapTrack* t = inst->track) {
        if (gGlState)
            MdlTrackCreateVegetationBuffers(t);
        MdlTrackCreateBuffers(inst);
        t->wet.wet = 0;
        t->wet.wetPass = 0;
        t->wet.refFactor = 0.2f;
        for (int g = 0; g < t->groupCount; g++)
            sPost.drawListSize += t->groups[g].itemCount;
    } else {
        // An instance has one current level, so the largest level counts and not the sum: levels
        // of 12, 5 and 2 chunks add 12.
        int most = 0;
        for (int n = 0; n < inst->lodCount; n++) {
            int chunks = 0;
            for (int i = 0; inst->lods[n] && i < inst->lods[n]->nodeCount; i++)
                chunks += inst->lods[n]->nodes[i].chunkCount;
            most = std::max(most, chunks);
        }
        sPost.drawListSize += most;
    }
}

void MdlFreeRuntime(ModelInstance* inst)
{
    MdlReleaseBumpPrograms(inst);
    MdlDeleteRenderTextures(inst);
    // The rectangles are the only memory a screen owns here. Clearing pointer and counts keeps a
    // repeated call from freeing them twice.
    for (int i = 0; i < inst->screenCount; i++) {
        MemFree(inst->screens[i].rects);
        inst->screens[i].rects = nullptr;
        inst->screens[i].rectCount = 0;
    }
    inst->screenCount = 0;
    inst->mirrorCount = 0;
    MdlReleaseChunkBuffers(inst);
    MdlTerrainReleaseBuffers(inst->terrain);
    if (inst->track)
        MdlTrackReleaseVegetationBuffers(inst->track);
    MdlTrackReleaseBuffers(inst);
}
