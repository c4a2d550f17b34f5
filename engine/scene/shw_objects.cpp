// Shadow objects and their casters: creation, the engine calls that add,
// enable and delete them, the per-frame placement of the casters and the
// context-change pair.
#include "engine/scene/shw_shadows.h"

#include "engine/core/maths_inline.h"
#include "engine/core/mem.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_target.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_track_query.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps shadow objects in two handle tables, one for objects with two image levels and one for
// objects with a single level. An object owns its level targets and, for each caster, a private
// model that stands in for a scene instance, with a map between their nodes. Once per frame
// ShwUpdate copies placement and pose from the scene into those models, fits a light-space box
// round them and stores the light matrix, box and receiver corners that ShwRender then reads, so
// the update has to come first. ShwReleaseAll and ShwRecreateAll drop and rebuild the targets and
// chunk buffers while handles, casters and node maps stay.
HandleTable* gShadows;
HandleTable* gShadowsSingle;

static ShadowObject* Find(HandleTable* table, int handle)
{
    return static_cast<ShadowObject*>(HndFind(table, handle));
}

// Each level halves the edge: size 512 with two levels makes 512 and 256. Size 1 with two levels
// stops at the second, whose edge is 0, and leaves valid at 0, which makes ShwRender refuse the
// object. Levels made before the stop stay allocated until DeleteLevels.
static void CreateLevels(ShadowObject* s)
{
    s->valid = 0;
    s->imageKept = 0; // new targets hold no image
    int made = 0;
    for (int i = 0; i < s->levelCount; i++) {
        const int edge = s->size >> i;
        if (edge < 1 || RtCreateTarget(&s->levels[i], 0, edge, edge, 0, 0, 0, 0, 0) != 0)
            break;
        made++;
    }
    s->valid = made == s->levelCount;
}

// Goes by each level's id, so it also handles a set that was only partly made. The cleared ids
// make a second call do nothing to the targets.
static void DeleteLevels(ShadowObject* s)
{
    for (int i = 0; i < s->levelCount; i++)
        if (s->levels[i].id)
            RtDeleteTarget(&s->levels[i]);
    std::memset(s->levels, 0, sizeof(s->levels));
    s->valid = 0;
    s->shadowTexture = 0;
    s->imageKept = 0;
}

// Failing to make the targets is not reported here: the caller still gets a handle and 0, and the
// object keeps valid at 0. Only a failed HndAdd returns 1, with a zero handle.
static int Create(HandleTable*& table, int* outHandle, int size, int levels)
{
    *outHandle = 0;
    int handle = 0;
    auto* s = static_cast<ShadowObject*>(HndAdd(table, &handle, sizeof(ShadowObject)));
    if (!s)
        return 1;
    s->levelCount = levels;
    s->single = levels == 1;
    s->size = size;
    // At detail 2 ShwUpdate returns before placing any caster, so a new object gives no shadow
    // until its detail is changed.
    s->detail = 2;
    CreateLevels(s);
    *outHandle = handle;
    return 0;
}

int ShwCreate(int* outHandle, int size)
{
    return Create(gShadows, outHandle, size, 2);
}

int ShwCreateSingle(int* outHandle, int size)
{
    return Create(gShadowsSingle, outHandle, size, 1);
}

// Frees the model's contents, then the instance block that AddCaster allocated, then the node map,
// which is still null when loading failed. Zeroing the slot lets AddCaster use it again.
static void FreeCaster(ShadowCaster* c)
{
    if (c->model) {
        MdlFreeModel(c->model);
        MemFree(c->model);
    }
    MemFree(c->nodeMap);
    std::memset(c, 0, sizeof(*c));
}

// Level-0 nodes of the model matched by name (case ignored) to the scene
// instance's.
static int BuildNodeMap(ShadowCaster* c, const ModelInstance* scene)
{
    const ModelLod* own = c->model->lodCount > 0 ? c->model->lods[0] : nullptr;
    const ModelLod* other = scene->lodCount > 0 ? scene->lods[0] : nullptr;
    const int n = own ? own->nodeCount : 0;
    // At least one element is requested, so a model without nodes does not depend on what a
    // zero-sized allocation returns.
    c->nodeMap = static_cast<int32_t*>(MemAllocArray((n > 0 ? n : 1), sizeof(int32_t)));
    if (!c->nodeMap)
        return 1;
    c->nodeCount = n;
    for (int i = 0; i < n; i++) {
        // -1 marks a node without a partner, and the first match wins among duplicate names. Own
        // nodes Body, wheel against scene nodes WHEEL, body give the map 1, 0.
        c->nodeMap[i] = -1;
        for (int k = 0; other && k < other->nodeCount; k++)
            if (strcasecmp(own->nodes[i].name, other->nodes[k].name) == 0) {
                c->nodeMap[i] = k;
                break;
            }
    }
    return 0;
}

// A caster from a file (path set; sceneName picks one scene of it, empty or
// null the file's first) or a loaded resource. 1 when it is not added.
static int AddCaster(ShadowObject* s, int sceneInstance, const char* path, const char* sceneName, int resource)
{
    const ModelInstance* scene = MdlFindInstance(sceneInstance);
    if (s->casterCount >= SHW_MAX_CASTERS || !scene)
        return 1;
    // The slot just past the last caster is filled first and counted only at the end, so a failure
    // leaves the object's caster list as it was.
    ShadowCaster* c = &s->casters[s->casterCount];
    std::memset(c, 0, sizeof(*c));
    c->model = static_cast<ModelInstance*>(MemAllocZero(1, sizeof(ModelInstance)));
    if (!c->model)
        return 1;
    Mat4Identity(reinterpret_cast<Mat4*>(c->model->draw.world));
    c->model->draw.owner = c->model;
    c->model->draw.alpha = 1.0f;
    const int failed = path ? MdlLoadFile(c->model, path, sceneName ? sceneName : "", nullptr, 1)
                            : MdlInstanceFromResource(c->model, resource);
    // The order matters: BuildNodeMap reads the loaded model's levels, so it runs only after a
    // successful load of a mesh model.
    if (failed || c->model->draw.kind != MTL_KIND_MESH || BuildNodeMap(c, scene) != 0) {
        FreeCaster(c);
        return 1;
    }
    c->sceneInstance = sceneInstance;
    s->casterCount++;
    return 0;
}

int ShwAddCaster(int shadow, int sceneInstance, const char* path)
{
    ShadowObject* s = Find(gShadows, shadow);
    // A null path has to be refused here, because AddCaster takes it as the sign to load from a
    // resource.
    return s && path ? AddCaster(s, sceneInstance, path, nullptr, 0) : 1;
}

int ShwAddCasterFolders(int shadow, int sceneInstance, const char* path, const char* sceneName)
{
    ShadowObject* s = Find(gShadows, shadow);
    return s && path ? AddCaster(s, sceneInstance, path, sceneName, 0) : 1;
}

int ShwAddCasterAnimated(int shadow, int sceneInstance, int resource)
{
    ShadowObject* s = Find(gShadows, shadow);
    // The null path sends AddCaster to the resource branch.
    return s ? AddCaster(s, sceneInstance, nullptr, nullptr, resource) : 1;
}

int ShwSingleAddCaster(int shadow, int sceneInstance, const char* path)
{
    ShadowObject* s = Find(gShadowsSingle, shadow);
    return s && path ? AddCaster(s, sceneInstance, path, nullptr, 0) : 1;
}

int ShwSingleAddCasterFolders(int shadow, int sceneInstance, const char* path, const char* sceneName)
{
    ShadowObject* s = Find(gShadowsSingle, shadow);
    return s && path ? AddCaster(s, sceneInstance, path, sceneName, 0) : 1;
}

int ShwSingleAddCasterAnimated(int shadow, int sceneInstance, int resource)
{
    ShadowObject* s = Find(gShadowsSingle, shadow);
    return s ? AddCaster(s, sceneInstance, nullptr, nullptr, resource) : 1;
}

// Changes the first caster that follows this scene instance and returns 1 if there is none. It
// looks in the two-level table only. The change shows after the next ShwUpdate, which turns
// disabled into skip.
int ShwEnableCaster(int shadow, int sceneInstance, int enable)
{
    ShadowObject* s = Find(gShadows, shadow);
    if (!s)
        return 1;
    for (int i = 0; i < s->casterCount; i++)
        if (s->casters[i].sceneInstance == sceneInstance) {
            s->casters[i].disabled = !enable;
            return 0;
        }
    return 1;
}

static void FreeObject(ShadowObject* s)
{
    // Without GL state the targets cannot be deleted, but the casters' memory is still freed.
    if (gGlState)
        DeleteLevels(s);
    for (int i = 0; i < s->casterCount && i < SHW_MAX_CASTERS; i++)
        FreeCaster(&s->casters[i]);
    s->casterCount = 0;
}

static int Delete(HandleTable*& table, int handle)
{
    ShadowObject* s = Find(table, handle);
    if (!s)
        return 1;
    // The object's contents go first, while its record is still in the table; s must not be used
    // after HndRemove.
    FreeObject(s);
    HndRemove(table, handle);
    return 0;
}

int ShwDelete(int shadow)
{
    return Delete(gShadows, shadow);
}

int ShwDeleteSingle(int shadow)
{
    return Delete(gShadowsSingle, shadow);
}

void ShwInit()
{
    // A previous run's objects were the game's to delete; a new renderer
    // starts with empty tables.
    gShadows = nullptr;
    gShadowsSingle = nullptr;
}

void ShwShutdown() {}

// Has to run while the GL context still exists. Clearing imageKept through DeleteLevels also stops
// ShwRender from reusing an image whose texture is gone.
void ShwReleaseAll()
{
    for (HandleTable* table : {gShadows, gShadowsSingle})
        for (int i = 0, n = HndCount(table); i < n; i++) {
            auto* s = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
            DeleteLevels(s);
            for (int c = 0; c < s->casterCount; c++)
                if (s->casters[c].model)
                    MdlReleaseChunkBuffers(s->casters[c].model);
        }
}

void ShwRecreateAll()
{
    for (HandleTable* table : {gShadows, gShadowsSingle})
        for (int i = 0, n = HndCount(table); i < n; i++) {
            auto* s = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
            // The size and level count kept in the object are enough to make the targets again.
            CreateLevels(s);
            for (int c = 0; c < s->casterCount; c++)
                if (s->casters[c].model)
                    MdlCreateChunkBuffers(s->casters[c].model);
        }
}

// A child of a locked node is locked too.
static void PropagateLock(ModelLod* lod, int index, int locked)
{
    ModelNode* n = &lod->nodes[index];
    if (locked)
        n->draw.flags |= MDL_NODE_LOCKED;
    // Read back from the node, so a node locked on its own account starts the lock for its subtree
    // even when its parent passed 0.
    locked = (n->draw.flags & MDL_NODE_LOCKED) != 0;
    for (int k = 0; k < n->childCount; k++)
        if (n->children[k] >= 0 && n->children[k] < lod->nodeCount && n->children[k] != index)
            PropagateLock(lod, n->children[k], locked);
}

// The caster's nodes take the pose of the scene instance's nodes of the
// same name. The map was built for this scene instance; a handle reused by
// a smaller model is caught by the node count.
static void FollowPose(ShadowCaster* c, const ModelInstance* scene)
{
    ModelInstance* m = c->model;
    ModelLod* own = m->lods[0];
    const ModelLod* other = scene->lodCount > 0 ? scene->lods[0] : nullptr;
    const int otherCount = other ? other->nodeCount : 0;
    for (int i = 0; i < own->nodeCount; i++) {
        ModelNode* n = &own->nodes[i];
        // Starting from the rest pose each frame keeps a node without a moving partner from
        // holding on to an earlier pose.
        n->work = n->local;
        const int k = i < c->nodeCount ? c->nodeMap[i] : -1;
        if (k < 0 || k >= otherCount)
            continue;
        const ModelNode* o = &other->nodes[k];
        const unsigned copied = MDL_NODE_HIDDEN | MDL_NODE_LOCKED;
        // Only the hidden and locked bits come from the scene node. Own flags MORPH and HIDDEN
        // with a partner's LOCKED and SKINNED become MORPH and LOCKED.
        n->draw.flags = (n->draw.flags & ~copied) | (o->draw.flags & copied);
        if (o->draw.flags & (MDL_NODE_MOTION | MDL_NODE_ANIMATED))
            n->work = o->work;
        if (n->draw.flags & MDL_NODE_MORPH) {
            n->morphCurrent = o->morphCurrent;
            n->morphValue = o->morphValue;
        }
    }
    // Runs after the loop, since copying flags to a child later would wipe out a lock inherited
    // from its parent.
    for (int r = 0; r < own->rootCount; r++)
        if (own->roots[r] >= 0 && own->roots[r] < own->nodeCount)
            PropagateLock(own, own->roots[r], 0);
    // Marks the matrices, skinning and morphing of the previous pose as stale, so they are worked
    // out again when next needed.
    own->matricesDone = own->skinnedDone = own->morphedDone = 0;
}

// Starting with lo at FLT_MAX and hi at -FLT_MAX, the first point sets both.
static void Extend(Vec3* lo, Vec3* hi, const Vec3& p)
{
    lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y), lo->z = std::min(lo->z, p.z);
    hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y), hi->z = std::max(hi->z, p.z);
}

// Bits 0, 1 and 2 of c choose the high side in x, y and z: corner 5 is hi.x, lo.y, hi.z.
static Vec3 BoxCorner(const Vec3& lo, const Vec3& hi, int c)
{
    return {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
}

// With moved or locked nodes in the scene instance the model's box is
// measured again from its placed node boxes, in its own space.
static void CasterBounds(ModelInstance* m, const ModelInstance* scene)
{
    if (!(scene->draw.flags & (MTL_INST_LOCKED_NODES | MTL_INST_MOVED_NODES)))
        return;
    MdlEnsureNodeMatrices(m);
    const ModelLod* lod = m->lods[0];
    Mat4 toModel;
    // Node matrices include the instance's placement, which this inverse takes out again. It
    // relies on the world matrix being rotation and translation only.
    Mat4InverseRigid(&toModel, Mat4View(m->draw.world));
    Vec3 lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    for (int i = 0; i < lod->nodeCount; i++) {
        const ModelNode& n = lod->nodes[i];
        // Skinned nodes are drawn without their own world matrix, so their placed box would not
        // show where their vertices are; locked nodes are not drawn.
        if (n.draw.flags & (MDL_NODE_SKINNED | MDL_NODE_LOCKED))
            continue;
        Mat4 place;
        Mat4Mul(&place, &toModel, Mat4View(n.draw.world));
        const Vec3 blo = {n.box[0], n.box[1], n.box[2]}, bhi = {n.box[3], n.box[4], n.box[5]};
        for (int c = 0; c < 8; c++) {
            Vec3 p = BoxCorner(blo, bhi, c);
            Mat4TransformPoint(&p, &place, &p);
            Extend(&lo, &hi, p);
            any = true;
        }
    }
    // If every node was skipped, lo and hi are still inverted extremes and the old box is kept.
    if (any) {
        m->boxMin = lo;
        m->boxMax = hi;
    }
}

// Single-level shadows fade each chunk with its height above the ground:
// the ratio kept in the chunk's depth field is 0 on the ground, 0.5 at a
// quarter of its node's box diagonal, and huge without ground under it.
static void ChunkHeights(ModelInstance* m)
{
    MdlEnsureNodeMatrices(m);
    ModelLod* lod = m->lods[0];
    const int instances = MdlInstanceCount();
    for (int i = 0; i < lod->nodeCount; i++) {
        ModelNode* n = &lod->nodes[i];
        if (n->draw.flags & (MDL_NODE_HIDDEN | MDL_NODE_LOCKED))
            continue;
        const Vec3 diagonal = {n->box[3] - n->box[0], n->box[4] - n->box[1], n->box[5] - n->box[2]};
        float t;
        Vec3Length(&t, &diagonal);
        const Mat4* world = Mat4View(n->draw.world);
        for (int k = 0; k < n->chunkCount; k++) {
            MeshChunk* chunk = &n->chunks[k];
            // Stays this large when no track has ground below the chunk; DrawCaster then leaves
            // the chunk out, as it does for any ratio of 0.5 or more.
            float h = 3.4e38f;
            Vec3 centre, normal;
            Mat4TransformPoint(&centre, world, reinterpret_cast<const Vec3*>(chunk->centre));
            Mat4RotateVec(&normal, world, reinterpret_cast<const Vec3*>(chunk->facing));
            for (int j = 0; j < instances; j++) {
                const ModelInstance* map = MdlInstanceAt(j, nullptr);
                if (!map || map->draw.kind != MTL_KIND_TRACK || !map->track)
                    continue;
                Vec3 g, gn;
                if (!MdlGroundQuery(map->track, map->terrain, &g, &gn, centre.x, centre.y, centre.z))
                    continue;
                float e;
                Vec3Dot(&e, &normal, &gn);
                e = std::max(0.0f, e);
                // A chunk facing away from the ground's normal counts as higher, by up to half the
                // diagonal t. With t = 2 and a height of 0.125, e = 1 gives sqrt(0.125 / 2) =
                // 0.25, drawn at grey 0.5, while e = 0 gives sqrt(1.125 / 2) = 0.75 and is
                // dropped.
                const float c = centre.y - g.y + (1 - e) * t / 2;
                const float f = c <= 0 || !(t > 0) ? 0.0f : std::sqrt(c / t);
                // With several tracks loaded, the smallest ratio decides.
                h = std::min(h, f);
            }
            chunk->depth = h;
        }
    }
}

void ShwUpdate(ShadowObject* s, const Vec3* lightDirection)
{
    // Cleared before any early return, so an object without placed casters is refused by
    // ShwRender, and one drawn last frame may be drawn again.
    s->hasCasters = 0;
    s->rendered = 0;
    if (s->detail == 2)
        return;
    Vec3 l = {0, -1, 0};
    // The direction is negated to get the way the light travels. Single-level objects ignore it
    // and are lit from straight above, as is an object given no direction.
    if (lightDirection && !s->single)
        l = {-lightDirection->x, -lightDirection->y, -lightDirection->z};
    Mat4 toLight;
    // When no matrix can be made from l, the light falls back to straight down.
    if (Mat4FromDirection(&toLight, &l, 0) != 0)
        Mat4FromDirection(&toLight, &(l = {0, -1, 0}), 0);
    Mat4 r;
    // For a pure rotation the transpose is the inverse, so r turns light axes back into world
    // axes.
    Mat4Transpose(&r, &toLight);
    Vec3 lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int processed = 0;
    for (int i = 0; i < s->casterCount && i < SHW_MAX_CASTERS; i++) {
        ShadowCaster* c = &s->casters[i];
        // Set first, so that a caster left by the continue below is not drawn.
        c->skip = 1;
        const ModelInstance* scene = c->disabled ? nullptr : MdlFindInstance(c->sceneInstance);
        ModelInstance* m = c->model;
        if (!scene || (scene->draw.flags & MTL_INST_HIDDEN) || !m || m->lodCount < 1 || !m->lods[0])
            continue;
        std::memcpy(m->draw.world, scene->draw.world, sizeof(m->draw.world));
        // Cleared before the test because the flag may remain from a frame when the scene instance
        // was transparent.
        m->draw.flags &= ~MTL_INST_TRANSPARENT;
        if (scene->draw.flags & MTL_INST_TRANSPARENT) {
            m->draw.flags |= MTL_INST_TRANSPARENT;
            m->draw.alpha = scene->draw.alpha;
        }
        m->currentLod = 0;
        // Needs the world matrix copied above, and comes before CasterBounds, which measures the
        // pose set here.
        FollowPose(c, scene);
        CasterBounds(m, scene);
        Mat4 place;
        Mat4Mul(&place, &toLight, Mat4View(m->draw.world));
        for (int k = 0; k < 8; k++) {
            Vec3 p = BoxCorner(m->boxMin, m->boxMax, k);
            Mat4TransformPoint(&p, &place, &p);
            Extend(&lo, &hi, p);
        }
        c->skip = 0;
        processed++;
        if (s->single)
            ChunkHeights(m);
    }
    // Nothing was placed, so the box is still inverted and hasCasters stays 0.
    if (!processed)
        return;
    const Vec3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // Makes the box symmetric about its centre: x from 2 to 6 becomes -2 to 2.
    Vec3Sub(&lo, &lo, &centre);
    Vec3Sub(&hi, &hi, &centre);
    // The light's eye sits one unit before the box along the light.
    const Vec3 eyeLight = {centre.x, centre.y, centre.z + lo.z - 1};
    Vec3 eye;
    Mat4RotateVec(&eye, &r, &eyeLight);
    r.m[3] = eye.x, r.m[7] = eye.y, r.m[11] = eye.z;
    Mat4 worldToLight;
    Mat4InverseRigid(&worldToLight, &r);
    for (int k = 0; k < 8; k++) {
        // Corners are taken from the eye along the light's axes, and the far side is pushed out by
        // 100 to take in ground behind the casters. With lo.z = -2 and hi.z = 2 they run from 2
        // behind the eye to 102 ahead of it.
        const Vec3 reach = {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z + 100 : lo.z};
        Mat4TransformPoint(&s->receiverCorners[k], &r, &reach);
    }
    s->boxMin = lo;
    s->boxMax = hi;
    std::memcpy(s->worldToLight, worldToLight.m, sizeof(s->worldToLight));
    s->hasCasters = 1;
}
