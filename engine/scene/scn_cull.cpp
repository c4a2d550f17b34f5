// Culling and the draw list: frusta, box tests, collection and LOD choice.
#include "engine/scene/scn_cull.h"

#include "engine/core/debug_assert.h"
#include "engine/core/maths_inline.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/rt_stack.h"
#include "engine/render/tex_object.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_render_parts.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/mdl_track_query.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdlib>
#include <cstring>

// Builds each view's frustum, tests boxes against it and fills a global list of mesh chunks, with
// a second list for a track's flat items. ScnCollectInstances drives the main path: it culls the
// instances, picks a detail level, brings matrices and vertices up to date and appends the chunks
// with their sort data, while tracks are walked as trees of groups. The frustum must be built
// before collecting, because the tests read its planes and the depths use the view matrix computed
// with it. Clearing a list keeps its memory for the next collection; only the free functions
// release it.
DrawList gDrawList;
int gRenderTriangles;

float ScnTargetAspect()
{
    const RenderTarget* t = RtCurrent();
    if (t && t->width > 0 && t->height > 0)
        return static_cast<float>(t->width) / static_cast<float>(t->height);
    return 4.0f / 3.0f;
}

void ScnBuildFrustum(SceneView* view)
{
    // The flag makes the build happen once. A changed camera, size or distance has no effect on
    // the planes until frustumBuilt is zero again.
    if (view->frustumBuilt)
        return;
    ScnBuildFrustumAspect(view, ScnTargetAspect());
}

// The normal is (p1 - p0) x (p2 - p0), so the order of the points decides which side is positive.
// With d as minus the normal's dot product with p0, points on the plane measure 0.
static void PlaneThrough(Plane* p, const Vec3* p0, const Vec3* p1, const Vec3* p2)
{
    Vec3 a, b, n;
    Vec3Sub(&a, p1, p0);
    Vec3Sub(&b, p2, p0);
    Vec3Cross(&n, &a, &b);
    Vec3Normalize(&n, &n);
    float d;
    Vec3Dot(&d, &n, p0);
    *p = {n.x, n.y, n.z, -d};
}

void ScnBuildFrustumAspect(SceneView* view, float targetAspect)
{
    if (view->frustumBuilt)
        return;
    ViewCamera* camera = view->camera;
    Mat4InverseRigid(reinterpret_cast<Mat4*>(camera->viewMatrix), Mat4View(camera->cameraMatrix));
    // Used by the two kinds below that derive their near distance. Near is set so that the near
    // rectangle's half width is always tan 10° times nearDistance: a wide view moves its near
    // plane closer. With a half-width tangent of 1 and nearDistance 0.1, near becomes about
    // 0.0176.
    const float tan10 = static_cast<float>(std::tan(10.0 * MTH_DEG_TO_RAD));
    Mat4 s;
    Mat4Identity(&s);
    const float nearD = view->nearDistance, farD = view->farDistance;
    if (view->frustumKind == FRUSTUM_EXPLICIT) {
        view->nearUsed = nearD;
        // The near rectangle is given, and similar triangles give the far one: near 0.5 and far
        // 500 scale it by 1000.
        const float k = farD / nearD;
        view->farLeft = view->nearLeft * k;
        view->farTop = view->nearTop * k;
        view->farRight = view->nearRight * k;
        view->farBottom = view->nearBottom * k;
        const float w = view->nearRight - view->nearLeft, h = view->nearTop - view->nearBottom;
        // This kind maps to 0..1 instead of the view's rectangle: after division by depth the left
        // and bottom edges land on 0, the right and top edges on 1. The second term shifts an
        // off-centre rectangle.
        s.m[0] = nearD / w;
        s.m[2] = 0.5f - (view->nearRight + view->nearLeft) / 2 / w;
        s.m[5] = nearD / h;
        s.m[6] = 0.5f - (view->nearTop + view->nearBottom) / 2 / h;
    } else if (view->frustumKind == FRUSTUM_TANGENTS) {
        const float tl = view->vrLeft, tt = view->vrTop, tr = view->vrRight, tb = view->vrBottom;
        // Left and right tangents may differ, so half their span stands in for the half-width
        // tangent.
        const float n = tan10 / ((tr - tl) / 2) * nearD;
        view->nearUsed = n;
        view->nearLeft = tl * n;
        view->nearTop = tt * n;
        view->nearRight = tr * n;
        view->nearBottom = tb * n;
        view->farLeft = tl * farD;
        view->farTop = tt * farD;
        view->farRight = tr * farD;
        view->farBottom = tb * farD;
        // After division by depth, tangent tl lands on x0 and tr on x0 + width; likewise tb on
        // bottom and tt on bottom + height.
        s.m[0] = view->width / (tr - tl);
        s.m[2] = view->width / 2 + view->x0 - (tr + tl) / 2 / (tr - tl) * view->width;
        s.m[5] = view->height / (tt - tb);
        s.m[6] = view->height / 2 + view->bottom - (tb + tt) / 2 / (tt - tb) * view->height;
    } else {
        // The view's own ratio is multiplied by the target's, so a view of 1 x 1 has the target's
        // aspect, and one of 0.5 x 1 on a 2:1 target has aspect 1.
        const float a = view->width / view->height * targetAspect;
        float tH = static_cast<float>(std::tan(camera->fov / 2 * MTH_DEG_TO_RAD));
        // The constant is 1.3333, not 4/3: pictures just wider than 4:3 widen.
        if (a > 1.3333f)
            tH = a / 1.3333f * tH;
        // Up to 1.3333 the fov is horizontal and a narrower picture sees more in height. Beyond it
        // the height is held and the width grows: a fov of 90 degrees at aspect 2 gives tH about
        // 1.5 and tV about 0.75.
        const float tV = tH / a;
        const float n = tan10 / tH * nearD;
        view->nearUsed = n;
        view->nearRight = n * tH;
        view->nearLeft = -n * tH;
        view->nearTop = n * tV;
        view->nearBottom = -n * tV;
        view->farRight = farD * tH;
        view->farLeft = -farD * tH;
        view->farTop = farD * tV;
        view->farBottom = -farD * tV;
        s.m[0] = view->width / (2 * tH);
        s.m[2] = view->width / 2 + view->x0;
        s.m[5] = view->height / (2 * tV);
        s.m[6] = view->height / 2 + view->bottom;
    }
    Mat4Mul(reinterpret_cast<Mat4*>(view->worldToScreen), &s, Mat4View(camera->viewMatrix));

    const float n = view->nearUsed;
    // Near corners come first, then far ones, each from bottom left through bottom right and top
    // right to top left. The table of plane corners below depends on this order. Depth runs along
    // positive z.
    const Vec3 local[8] = {
        {view->nearLeft, view->nearBottom, n},  {view->nearRight, view->nearBottom, n},
        {view->nearRight, view->nearTop, n},    {view->nearLeft, view->nearTop, n},
        {view->farLeft, view->farBottom, farD}, {view->farRight, view->farBottom, farD},
        {view->farRight, view->farTop, farD},   {view->farLeft, view->farTop, farD},
    };
    for (int i = 0; i < 8; i++)
        Mat4TransformPoint(&view->corners[i], Mat4View(camera->cameraMatrix), &local[i]);
    // Near, left, right, top, bottom, far. For the near plane, corners 0, 1 and 2 give a normal
    // along positive z, into the frustum; the others are ordered to the same end.
    static const int kPlaneCorners[6][3] = {{0, 1, 2}, {0, 3, 4}, {1, 5, 2}, {3, 2, 6}, {1, 0, 4}, {5, 4, 7}};
    for (int i = 0; i < 6; i++) {
        const int* c = kPlaneCorners[i];
        // A mirrored camera matrix turns the winding; swapping the last two
        // points keeps the normals inward.
        const int i1 = view->mirrored ? c[2] : c[1], i2 = view->mirrored ? c[1] : c[2];
        PlaneThrough(&view->planes[i], &view->corners[c[0]], &view->corners[i1], &view->corners[i2]);
    }
    view->frustumBuilt = 1;
}

static float PlaneDistance(const Plane* p, const Vec3* v)
{
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// For each plane, tests only the box corner lying farthest along the inward normal; if even that
// one is behind the plane, the whole box is. The normal is turned into the box's space to pick
// that corner by sign. A box outside but behind no single plane still counts as visible, which
// costs drawing but never loses a visible box.
int ScnBoxOutsideFrustum(const float* worldMatrix, const Vec3* boxMin, const Vec3* boxMax, const SceneView* view)
{
    const Mat4* m = Mat4View(worldMatrix);
    for (const Plane& p : view->planes) {
        Vec3 n = {p.a, p.b, p.c}, local;
        Mat4RotateVecInv(&local, m, &n);
        const Vec3 corner = {local.x >= 0 ? boxMax->x : boxMin->x, local.y >= 0 ? boxMax->y : boxMin->y,
                             local.z >= 0 ? boxMax->z : boxMin->z};
        Vec3 world;
        Mat4TransformPoint(&world, m, &corner);
        if (PlaneDistance(&p, &world) < 0)
            return 1;
    }
    return 0;
}

// The same corner test for a box already along the world axes, so the plane's signs pick the
// corner without a matrix.
int ScnAabbOutsideFrustum(const Vec3* boxMin, const Vec3* boxMax, const SceneView* view)
{
    for (const Plane& p : view->planes) {
        const Vec3 corner = {p.a >= 0 ? boxMax->x : boxMin->x, p.b >= 0 ? boxMax->y : boxMin->y,
                             p.c >= 0 ? boxMax->z : boxMin->z};
        if (PlaneDistance(&p, &corner) < 0)
            return 1;
    }
    return 0;
}

int ScnReserveDrawList(int extra)
{
    if (extra <= 0 || gDrawList.count + extra <= gDrawList.capacity)
        return 0;
    // Doubling keeps repeated appends cheap, and the second term covers a large request: with 64
    // of 64 used, 1 more gives 128 and 200 more give 264.
    int capacity = std::max(gDrawList.capacity * 2, gDrawList.count + extra);
    capacity = std::max(capacity, 64);
    auto* grown = static_cast<MeshChunk**>(MemReallocArray(gDrawList.chunks, capacity, sizeof(MeshChunk*)));
    if (!grown)
        return 1;
    gDrawList.chunks = grown;
    gDrawList.capacity = capacity;
    return 0;
}

void ScnClearDrawList()
{
    gDrawList.count = 0;
}

// The light volumes of the loaded tracks, gathered once per collection.
static struct {
    // The array belongs to this list, but the volumes it points at are members of the tracks. It
    // is refilled at each collection of class 0.
    const LightVolume** volumes;
    int count, capacity;
} sVolumes;

void ScnFreeDrawList()
{
    MemFree(gDrawList.chunks);
    gDrawList = {};
    MemFree(sVolumes.volumes);
    sVolumes = {};
}

int ScnAppendChunk(MeshChunk* chunk)
{
    // When the list cannot grow, 1 is returned and the chunk is left out; the collectors here
    // ignore that and carry on.
    if (gDrawList.count == gDrawList.capacity && ScnReserveDrawList(1) != 0)
        return 1;
    MRV_ASSERT(gDrawList.count >= 0 && gDrawList.count < gDrawList.capacity && gDrawList.chunks != nullptr);
    gDrawList.chunks[gDrawList.count++] = chunk;
    return 0;
}

// The key is the texture's GL name, so chunks with equal keys share a texture. The class is 0
// opaque, 1 alpha-tested, 2 blended. Without a usable texture the key is 0 and the instance's
// transparent flag decides the class; with one, the texture's flags alone decide. Slots count from
// 1.
void ScnChunkSortKey(const MeshChunk* chunk, int* key, int* drawClass)
{
    *key = 0;
    *drawClass = 0;
    const auto* instance = reinterpret_cast<const ModelInstance*>(chunk->draw.instance);
    const auto* def = reinterpret_cast<const MaterialDef*>(chunk->draw.def);
    const int slot = def ? def->texture : 0;
    if (!instance || slot < 1 || slot > instance->slotCount || !instance->slots[slot - 1].texture) {
        *drawClass = instance && (instance->draw.flags & MTL_INST_TRANSPARENT) ? 2 : 0;
        return;
    }
    const MaterialSlot* s = &instance->slots[slot - 1];
    const TextureEntry* entry = s->texture;
    const int frameCount = entry->gl.frameCount;
    // Frame 0 is the base texture and frame n is frames[n - 1]. A frame past the end is held at
    // the last: frame 5 of 3 uses frames[2].
    if (s->frame > 0 && frameCount > 0)
        *key = static_cast<int>(entry->frames[std::min<int>(s->frame, frameCount) - 1].texture);
    else
        *key = static_cast<int>(entry->gl.texture);
    const int flags = entry->gl.flags;
    *drawClass = (flags & MTL_TEX_BLENDED) ? 2 : (flags & MTL_TEX_ALPHA_TEST) ? 1 : 0;
}

int ScnSlotTexture(const MtlInstance* mtlInstance, int slot, GLuint* texture, int* flags)
{
    *texture = 0;
    *flags = 0;
    const auto* instance = reinterpret_cast<const ModelInstance*>(mtlInstance);
    if (!instance || slot < 1 || slot > instance->slotCount || !instance->slots[slot - 1].texture)
        return 1;
    // Gives the base texture whatever frame the slot shows, unlike ScnChunkSortKey.
    const TextureEntry* entry = instance->slots[slot - 1].texture;
    *texture = entry->gl.texture;
    *flags = entry->gl.flags;
    return 0;
}

static void PrepareChunk(MeshChunk* chunk, const Mat4* modelview, int groupNumber)
{
    int key, drawClass;
    ScnChunkSortKey(chunk, &key, &drawClass);
    chunk->textureKey = key;
    chunk->draw.drawClass = drawClass;
    Vec3 c;
    // The centre is brought into view space, where the eye is the origin, so its squared length is
    // the squared distance. It orders chunks as the distance would, without a square root.
    Mat4TransformPoint(&c, modelview, reinterpret_cast<const Vec3*>(chunk->centre));
    Vec3LengthSq(&chunk->depth, &c);
    chunk->groupNumber = groupNumber;
}

int ScnCollectNode(TrackGroup* groups, int groupCount, int group, const SceneView* view)
{
    // Group numbers count from 1, and the walk starts at 1 as the root.
    if (group < 1 || group > groupCount)
        return 1;
    TrackGroup* g = &groups[group - 1];
    // A group outside ends its whole branch, so a group's box must enclose those of its children
    // or visible parts would vanish.
    if (ScnAabbOutsideFrustum(reinterpret_cast<const Vec3*>(g->boxMin), reinterpret_cast<const Vec3*>(g->boxMax), view))
        return 1;
    const Mat4* viewMatrix = Mat4View(view->camera->viewMatrix);
    for (int i = 0; i < g->itemCount; i++) {
        PrepareChunk(&g->chunks[i], viewMatrix, group);
        ScnAppendChunk(&g->chunks[i]);
    }
    // Children are later in the list; a child naming itself or an earlier
    // group would loop.
    for (int c : g->child)
        if (c > group)
            ScnCollectNode(groups, groupCount, c, view);
    return 0;
}

FlatList gFlatList;

void ScnClearFlatList()
{
    gFlatList.count = 0;
}

void ScnFreeFlatList()
{
    MemFree(gFlatList.items);
    gFlatList = FlatList{};
}

// Grows like the draw list; an item that finds no memory is left out.
static void AppendFlat(FlatItem* item)
{
    FlatList& l = gFlatList;
    // The list holds pointers into the groups' own items, so growing moves only pointers. Capacity
    // goes 0, 64, 128 and so on.
    if (l.count == l.capacity) {
        const int grown = l.capacity < 64 ? 64 : l.capacity * 2;
        auto* items = static_cast<FlatItem**>(MemReallocArray(l.items, grown, sizeof(FlatItem*)));
        if (!items)
            return;
        l.items = items;
        l.capacity = grown;
    }
    l.items[l.count++] = item;
}

// Walks the track's flat groups as ScnCollectNode walks its chunk groups, with the same numbering
// and the same guard against loops, but the items are appended without sort data.
int ScnCollectTree(MapTrack* track, int group, const SceneView* view)
{
    if (group < 1 || group > track->flatGroupCount)
        return 1;
    TrackGroup* g = &track->flatGroups[group - 1];
    if (ScnAabbOutsideFrustum(reinterpret_cast<const Vec3*>(g->boxMin), reinterpret_cast<const Vec3*>(g->boxMax), view))
        return 1;
    for (int i = 0; i < g->itemCount; i++)
        AppendFlat(&g->flats[i]);
    for (int c : g->child)
        if (c > group)
            ScnCollectTree(track, c, view);
    return 0;
}

int ScnCompareByTexture(const FlatItem* a, const FlatItem* b)
{
    // Compared rather than subtracted, as a difference could wrap and turn the order round.
    return a->texture < b->texture ? -1 : a->texture > b->texture ? 1 : 0;
}

static float HalfFovTangent(float fov)
{
    return static_cast<float>(std::tan(fov / 2 * MTH_DEG_TO_RAD));
}

// The measure with the camera's half-fov tangent taken once per view.
static float MeasureWithTangent(float d, float r, float tanHalf, float lodScale)
{
    // The value grows as the object gets smaller on screen: tangent 1, distance 100 and radius 2
    // give 50. Detail and lodScale each multiply by 1 when 0 and by 5 when 1, so higher values
    // switch to coarser levels sooner. A caller must keep r above zero.
    const float s = d <= 0 ? 0.0f : tanHalf * d / r;
    const float detail = gRenderOptions.words[4].f;
    return (2 * detail + 0.5f) * 2 * (2 * lodScale + 0.5f) * 2 * s;
}

float ScnProjectedMeasure(float d, float r, float fov, float lodScale)
{
    return MeasureWithTangent(d, r, HalfFovTangent(fov), lodScale);
}

int ScnSelectLod(const ModelInstance* instance, float m)
{
    int index = 0;
    // Levels are tried in order and the last one whose switch value is below m wins, so the values
    // should rise: with 20 and 60, an m of 50 gives level 1 and 70 gives level 2. Missing levels
    // are passed over, and level 0 is the fallback.
    for (int j = 1; j < instance->lodCount; j++)
        if (instance->lods[j] && m > instance->lods[j]->switchDistance)
            index = j;
    return index;
}

// Brings a coarser level in line with level 0, node by node.
static void SyncLod(ModelInstance* instance, int index)
{
    ModelLod* lod0 = instance->lods[0];
    ModelLod* lod = instance->lods[index];
    if (!lod0 || !lod || !lod->nodeMap)
        return;
    for (int i = 0; i < lod->nodeCount; i++) {
        // The map names the matching level 0 node. An index out of range means there is none, and
        // the node keeps its own state.
        const int k = lod->nodeMap[i];
        if (k < 0 || k >= lod0->nodeCount)
            continue;
        ModelNode* n = &lod->nodes[i];
        const ModelNode* n0 = &lod0->nodes[k];
        // The node starts from its own rest transform, which is replaced below only if the level 0
        // node is moved or animated. Otherwise an old pose would linger.
        n->work = n->local;
        const unsigned copied = MDL_NODE_HIDDEN | MDL_NODE_LOCKED;
        // Only these two bits follow level 0; the rest, such as the morph bit tested below, belong
        // to this level's node.
        n->draw.flags = (n->draw.flags & ~copied) | (n0->draw.flags & copied);
        if (n0->draw.flags & MDL_NODE_LOCKED)
            std::memcpy(n->draw.world, n0->draw.world, sizeof(n->draw.world));
        if (n0->draw.flags & (MDL_NODE_MOTION | MDL_NODE_ANIMATED))
            n->work = n0->work;
        std::memcpy(n->values, n0->values, sizeof(n->values));
        if (n->draw.flags & MDL_NODE_MORPH) {
            n->morphCurrent = n0->morphCurrent;
            n->morphValue = n0->morphValue;
        }
    }
}

static void SetLight(ModelInstance* instance, const LightBlend* blend)
{
    instance->draw.lightDir[0] = blend->direction.x;
    instance->draw.lightDir[1] = blend->direction.y;
    instance->draw.lightDir[2] = blend->direction.z;
    instance->lightColour = blend->colour;
    Mat4 m;
    Mat4Identity(&m);
    Mat4FromDirection(&m, &blend->direction, 0);
    Mat4InverseRigid(&instance->lightMatrix, &m);
}

void ScnSendEditable(ModelInstance* instance)
{
    for (int s = 0; s < instance->slotCount; s++) {
        TextureEntry* e = instance->slots[s].texture;
        // Clearing changed after sending means an entry shared by several slots or instances is
        // sent once per change.
        if (!e || !(e->gl.flags & MDL_TEX_EDITABLE) || !e->changed || !e->workPixels)
            continue;
        MdlTexSendWork(e);
        e->changed = 0;
    }
}

static void CollectTrack(ModelInstance* instance, SceneView* view)
{
    const Vec3 origin = {0, 0, 0};
    LightBlend blend;
    // The whole track gets one light, blended at the world origin.
    LgtBlendLightsAtPoint(&origin, &blend);
    SetLight(instance, &blend);
    MapTrack* t = instance->track;
    ScnCollectNode(t->groups, t->groupCount, 1, view);
    // The layer mesh, once built, carries the groove and wetness.
    if (t->layers && t->layers->built && t->layers->groupCount > 0)
        ScnCollectNode(t->layers->groups, t->layers->groupCount, 1, view);
    ScnSendEditable(instance);
}

static void GatherLightVolumes()
{
    sVolumes.count = 0;
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        const ModelInstance* t = MdlInstanceAt(i, nullptr);
        if (!t || t->draw.kind != MTL_KIND_TRACK || !t->track)
            continue;
        if (sVolumes.count == sVolumes.capacity) {
            const int grown = sVolumes.capacity < 4 ? 4 : sVolumes.capacity * 2;
            auto* v = static_cast<const LightVolume**>(MemReallocArray(sVolumes.volumes, grown, sizeof(LightVolume*)));
            // Without memory for more, the volumes gathered so far are still used.
            if (!v)
                return;
            sVolumes.volumes = v;
            sVolumes.capacity = grown;
        }
        sVolumes.volumes[sVolumes.count++] = &t->track->light;
    }
}

// The shade of the scenery at the instance's centre, once a frame: the
// darkest of the loaded tracks' light volumes there.
static void SampleLightVolume(ModelInstance* inst, const Vec3* centre)
{
    // With option word 10 set, nothing is sampled and lightSample keeps its earlier value. The
    // flag spares later views of the frame the work.
    if (inst->lightSampleTaken || gRenderOptions.words[10].i)
        return;
    float shade = 0;
    for (int i = 0; i < sVolumes.count; i++)
        shade = std::max(shade, MdlLightVolumeSample(sVolumes.volumes[i], centre->x, centre->y, centre->z));
    inst->draw.lightSample = shade;
    inst->lightSampleTaken = 1;
}

static int ShownInView(const ModelInstance* instance, const SceneView* view)
{
    // An id of 0 sets no restriction. Hiding is tested first, so it wins if both fields name the
    // same view.
    if (instance->hiddenInView != 0 && instance->hiddenInView == view->id)
        return 0;
    return instance->onlyInView == 0 || instance->onlyInView == view->id;
}

void ScnCollectInstances(SceneView* view, int environmentOnly, int instanceClass, int mirrorKey, float lodScale)
{
    const ViewCamera* camera = view->camera;
    const Vec3 origin = {0, 0, 0};
    Vec3 eye;
    Mat4TransformPoint(&eye, Mat4View(camera->cameraMatrix), &origin);
    const float tanHalf = HalfFovTangent(camera->fov);
    const int count = MdlInstanceCount();
    // Only class 0 collects instances that are not sky, and only those are sampled, so classes 1
    // and 2 need no volumes.
    if (instanceClass == 0)
        GatherLightVolumes();
    // Instances are large and scattered; the fields read here sit in their
    // first lines, fetched a few instances ahead.
    constexpr int kAhead = 4;
    for (int i = 0; i < count; i++) {
        if (i + kAhead < count)
            if (const char* next = reinterpret_cast<const char*>(MdlInstanceAt(i + kAhead, nullptr)))
                for (size_t line = 0; line < offsetof(ModelInstance, lightColour); line += 64)
                    __builtin_prefetch(next + line);
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst)
            continue;
        const unsigned flags = inst->draw.flags;
        if (inst->draw.kind == MTL_KIND_TRACK) {
            // Tracks skip the tests below, since their groups are culled one by one. They are
            // collected in class 0 with mirrorKey 0, even when environmentOnly drops the other
            // instances.
            if (instanceClass == 0 && mirrorKey == 0 && !(flags & MTL_INST_HIDDEN) && inst->track)
                CollectTrack(inst, view);
            continue;
        }
        const unsigned sky = flags & (MTL_INST_SKY | MTL_INST_SKY_PARALLAX);
        if (instanceClass == 0 && (sky || environmentOnly))
            continue;
        if (instanceClass == 1 && !(flags & MTL_INST_SKY))
            continue;
        if (instanceClass == 2 && !(flags & MTL_INST_SKY_PARALLAX))
            continue;
        if ((flags & MTL_INST_HIDDEN) || !ShownInView(inst, view))
            continue;
        if (ScnBoxOutsideFrustum(inst->draw.world, &inst->boxMin, &inst->boxMax, view))
            continue;
        Vec3 centre;
        Mat4TransformPoint(&centre, Mat4View(inst->draw.world), &inst->centre);
        // Guards the division by the radius in the measure just below.
        if (inst->radius < 0.0001f)
            continue;
        const float m = MeasureWithTangent(Vec3DistanceF(&eye, &centre), inst->radius, tanHalf, lodScale);
        // With detail and lodScale at 0 and a half-fov tangent of 0.5, an object of radius 1 is
        // dropped beyond a distance of 800.
        if (m > 400.0f || ((flags & MTL_INST_TRANSPARENT) && inst->draw.alpha < 0.004f))
            continue;
        if (!sky)
            SampleLightVolume(inst, &centre);
        const int index = ScnSelectLod(inst, m);
        inst->currentLod = index;
        // A coarser level must take over level 0's state before the matrix, skin and morph steps,
        // or it would be drawn in an outdated pose.
        if (index > 0)
            SyncLod(inst, index);
        MdlEnsureNodeMatrices(inst);
        MdlSkinVertices(inst, 0);
        MdlMorphVertices(inst, 0);
        // ScnSelectLod never picks a missing level above 0, so this null can only be level 0.
        ModelLod* lod = inst->lods[index];
        if (!lod)
            continue;
        for (int n = 0; n < lod->nodeCount; n++) {
            ModelNode* node = &lod->nodes[n];
            if ((node->draw.flags & MDL_NODE_HIDDEN) || node->chunkCount == 0)
                continue;
            // View times world, kept on the node. PrepareChunk needs it because these chunk
            // centres are in node space, while track chunks use the view matrix alone. Group
            // number 0 marks chunks outside the track's groups.
            Mat4Mul(&node->drawMatrix, Mat4View(camera->viewMatrix), Mat4View(node->draw.world));
            for (int c = 0; c < node->chunkCount; c++) {
                PrepareChunk(&node->chunks[c], &node->drawMatrix, 0);
                ScnAppendChunk(&node->chunks[c]);
            }
        }
        ScnSendEditable(inst);
        // Plain sky keeps the light it has. Parallax sky takes a blend that does not depend on its
        // position, and everything else is lit at its centre.
        if (flags & MTL_INST_SKY)
            continue;
        LightBlend blend;
        if (flags & MTL_INST_SKY_PARALLAX)
            LgtDirectionAtPoint(&blend);
        else
            LgtBlendLightsAtPoint(&centre, &blend);
        SetLight(inst, &blend);
    }
}
