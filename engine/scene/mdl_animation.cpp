// Key-frame animation, skinning and morphing of mesh instances.
#include "engine/scene/mdl_animation.h"

#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_resource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Slot numbers beyond this are refused: the weights list grows to the slot
// number, and a wild number would ask for gigabytes.
constexpr int MDL_MAX_BLEND_SLOTS = 256;
// MdlAnimApply treats a blend weight below this as no weight at all.
constexpr float MDL_ANIM_EPSILON = 0.00001f;

// Grows *p to count items; false when memory runs out, *p then unchanged.
template <typename T> static bool MdlGrow(T** p, size_t count)
{
    // A count of zero still asks for one item, so a null result can only mean that memory ran out.
    auto* q = static_cast<T*>(MemReallocArray(*p, count ? count : 1, sizeof(T)));
    if (!q)
        return false;
    *p = q;
    return true;
}

// Frees what one instance animation owns.
static void MdlFreeInstanceAnimation(InstanceAnimation* a)
{
    for (int t = 0; t < a->trackCount; t++)
        MemFree(a->tracks[t].keys);
    MemFree(a->tracks);
    MemFree(a->nodeMap);
}

// Matches names once, ignoring case, so that MdlAnimApply can go from node to track by index on
// each run. The map is as long as level 0 has nodes; with two tracks of one name the first wins.
static bool MdlBuildAnimNodeMap(const ModelInstance* inst, InstanceAnimation* a)
{
    const ModelLod* lod = inst->lodCount > 0 ? inst->lods[0] : nullptr;
    const int n = lod ? lod->nodeCount : 0;
    if (!MdlGrow(&a->nodeMap, static_cast<size_t>(n)))
        return false;
    for (int k = 0; k < n; k++) {
        a->nodeMap[k] = -1;
        for (int t = 0; t < a->trackCount; t++)
            if (strcasecmp(a->tracks[t].node, lod->nodes[k].name) == 0) {
                a->nodeMap[k] = t;
                break;
            }
    }
    return true;
}

// Appends count animations; with take the tracks move over from src (whose
// track pointers are cleared), otherwise they are copied. False when memory
// runs out, the instance then keeping only the animations it had.
static bool MdlAppendAnimations(ModelInstance* inst, Animation* src, int count, bool take)
{
    if (count <= 0)
        return true;
    const int total = inst->animCount + count;
    // Both arrays grow before animCount changes, so a failure here leaves the instance as it was,
    // at most with a larger array. Growing anims may move it and leave old pointers in active;
    // MdlAnimApply refills that list before it reads it.
    if (!MdlGrow(&inst->anims, static_cast<size_t>(total)) || !MdlGrow(&inst->active, static_cast<size_t>(total)))
        return false;
    for (int i = 0; i < count; i++) {
        Animation& s = src[i];
        InstanceAnimation& a = inst->anims[inst->animCount + i];
        // The grown memory holds no defined values. Zero means stopped, position 0, weight 0 and
        // slot 0, and gives MdlBuildAnimNodeMap the null nodeMap it grows from.
        std::memset(&a, 0, sizeof(a));
        StrCopy(a.name, MDL_NAME_SIZE, s.name);
        a.frameCount = s.frameCount;
        a.trackCount = s.trackCount;
        // Clearing the source pointer and count passes ownership on: the MdlFreeAnimationSet that
        // follows in MdlLoadInstanceAnimations then passes over these tracks.
        if (take) {
            a.tracks = s.tracks;
            s.tracks = nullptr;
            s.trackCount = 0;
        } else if (s.trackCount > 0) {
            a.tracks = static_cast<AnimTrack*>(MemAllocZero(static_cast<size_t>(s.trackCount), sizeof(AnimTrack)));
            bool copied = a.tracks != nullptr;
            // Without a track array the count must be zero, or the clean-up below would walk
            // through a null pointer.
            if (!copied)
                a.trackCount = 0;
            for (int t = 0; copied && t < s.trackCount; t++) {
                // This also copies the source's keys pointer. The next assignment replaces it,
                // with null if the allocation fails, so that the clean-up never frees keys the
                // source still owns. Tracks not reached yet are still zero from MemAllocZero.
                a.tracks[t] = s.tracks[t];
                const size_t bytes = static_cast<size_t>(s.frameCount) * sizeof(AnimKey);
                // An animation without frames has no keys to copy: the pointer stays null and the
                // track still counts as copied.
                a.tracks[t].keys = bytes ? static_cast<AnimKey*>(MemAllocArray(bytes, 1)) : nullptr;
                copied = !bytes || a.tracks[t].keys;
                if (copied && bytes)
                    std::memcpy(a.tracks[t].keys, s.tracks[t].keys, bytes);
            }
            if (!copied) {
                // Undoes the entries this call has filled, including the half-built one at i. They
                // lie past animCount, which has not been raised, so the earlier animations are
                // untouched.
                for (int k = 0; k <= i; k++)
                    MdlFreeInstanceAnimation(&inst->anims[inst->animCount + k]);
                return false;
            }
        }
        if (!MdlBuildAnimNodeMap(inst, &a)) {
            for (int k = 0; k <= i; k++)
                MdlFreeInstanceAnimation(&inst->anims[inst->animCount + k]);
            return false;
        }
    }
    // Raised last, once each new entry has its tracks and its node map.
    inst->animCount = total;
    return true;
}

int MdlLoadInstanceAnimations(int handle, const char* path)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !path)
        return 1;
    AnimationSet set;
    if (!MdlReadAnimations(path, &set)) {
        // A failed read may have left some tracks behind, and the set is local, so they must be
        // freed here.
        MdlFreeAnimationSet(&set);
        return 1;
    }
    const bool appended = MdlAppendAnimations(inst, set.animations, set.count, true);
    // After a full append this frees little more than the array of animations, as the tracks have
    // moved. After a failed one it also frees the tracks that were not yet taken.
    MdlFreeAnimationSet(&set);
    return appended ? 0 : 1;
}

int MdlAttachAnimations(int handle, int setHandle)
{
    ModelInstance* inst = MdlFindInstance(handle);
    AnimationSet* set = MdlFindAnimations(setHandle);
    if (!inst || !set)
        return 1;
    // Copies rather than takes, so one set can be attached to several instances and freed without
    // touching them.
    return MdlAppendAnimations(inst, set->animations, set->count, false) ? 0 : 1;
}

int MdlFindAnimation(int handle, int* outIndex, const char* name)
{
    if (!outIndex)
        return 1;
    *outIndex = 0;
    const ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !name)
        return 1;
    for (int i = 0; i < inst->animCount; i++)
        if (strcasecmp(inst->anims[i].name, name) == 0) {
            *outIndex = i + 1;
            return 0;
        }
    return 1;
}

// Turns the 1-based number callers use into a pointer, null for anything outside the list. The
// pointer holds only until the next append, which may move the array.
static InstanceAnimation* MdlAnimOf(int handle, int animation)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || animation < 1 || animation > inst->animCount)
        return nullptr;
    return &inst->anims[animation - 1];
}

int MdlAnimSetState(int handle, int animation, int state)
{
    InstanceAnimation* a = MdlAnimOf(handle, animation);
    if (!a || state < MDL_ANIM_PLAY_FIRST || state > MDL_ANIM_PLAY_LAST)
        return 1;
    // MdlAnimApply asks only whether the state is stopped, so the playing states blend alike
    // there. The position is left as it is.
    a->playState = state;
    return 0;
}

int MdlAnimStop(int handle, int animation)
{
    InstanceAnimation* a = MdlAnimOf(handle, animation);
    if (!a)
        return 1;
    a->playState = MDL_ANIM_STOPPED;
    return 0;
}

int MdlAnimSetPosition(int handle, int animation, float position)
{
    InstanceAnimation* a = MdlAnimOf(handle, animation);
    if (!a)
        return 1;
    // The position becomes a key index: a NaN must not reach the cast.
    if (!(position >= 0.0f))
        position = 0.0f;
    a->position = position > 1.0f ? 1.0f : position;
    return 0;
}

int MdlAnimSetValue(int handle, int animation, float value)
{
    InstanceAnimation* a = MdlAnimOf(handle, animation);
    if (!a)
        return 1;
    // Stored without a clamp; MdlAnimApply multiplies it with the track weight and the slot
    // weight.
    a->value = value;
    return 0;
}

int MdlAnimSetSlot(int handle, int animation, int slot)
{
    InstanceAnimation* a = MdlAnimOf(handle, animation);
    if (!a || slot < 0 || slot >= MDL_MAX_BLEND_SLOTS)
        return 1;
    // Needs no null test: MdlAnimOf has just found the same instance.
    ModelInstance* inst = MdlFindInstance(handle);
    if (slot >= inst->blendSlotCount) {
        if (!MdlGrow(&inst->blendWeights, static_cast<size_t>(slot) + 1))
            return 1;
        // New slots start at 1, which leaves weights unchanged. With 2 slots present, asking for
        // slot 5 fills slots 2 to 5 and makes the count 6. The count is raised only after the
        // fill, so no slot is in use without a weight.
        for (int s = inst->blendSlotCount; s <= slot; s++)
            inst->blendWeights[s] = 1.0f;
        inst->blendSlotCount = slot + 1;
    }
    a->blendSlot = slot;
    return 0;
}

int MdlSetSlotWeight(int handle, int slot, float weight)
{
    ModelInstance* inst = MdlFindInstance(handle);
    // Slots are added by MdlAnimSetSlot, so an animation has to be put in a slot before that
    // slot's weight can be set.
    if (!inst || slot < 0 || slot >= inst->blendSlotCount)
        return 1;
    inst->blendWeights[slot] = weight;
    return 0;
}

// Leaves a node alone when it does not morph or lacks the target, so MdlSetMorphWeight can offer
// one target to nodes with different numbers of targets.
static void MdlNodeSetMorph(ModelNode* n, int target, float value)
{
    if ((n->draw.flags & MDL_NODE_MORPH) && target >= 0 && n->morphCount > target) {
        n->morphCurrent = target;
        n->morphValue = value;
    }
}

int MdlSetMorphWeight(int handle, int target, float value)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !(inst->draw.flags & MTL_INST_MORPH))
        return 1;
    if (inst->lodCount > 0 && inst->lods[0])
        for (int i = 0; i < inst->lods[0]->nodeCount; i++)
            MdlNodeSetMorph(&inst->lods[0]->nodes[i], target, value);
    return 0;
}

int MdlSetNodeMorph(int handle, int node, int target, float value)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || inst->lodCount < 1 || !inst->lods[0] || node < 1 || node > inst->lods[0]->nodeCount)
        return 1;
    MdlNodeSetMorph(&inst->lods[0]->nodes[node - 1], target, value);
    return 0;
}

int MdlSetMorphCyclic(int handle)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !(inst->draw.flags & MTL_INST_MORPH))
        return 1;
    if (inst->lodCount > 0 && inst->lods[0])
        for (int i = 0; i < inst->lods[0]->nodeCount; i++)
            if (inst->lods[0]->nodes[i].draw.flags & MDL_NODE_MORPH)
                inst->lods[0]->nodes[i].morphCyclic = 1;
    return 0;
}

// Null when currentLod is out of range, and also when the level's own entry is null, so callers
// test the result once for both.
static ModelLod* MdlLevelOf(ModelInstance* inst)
{
    if (inst->currentLod < 0 || inst->currentLod >= inst->lodCount)
        return nullptr;
    return inst->lods[inst->currentLod];
}

// The pose of track t at position p: the key below p turned towards the next
// one by the share of the step between them.
static void MdlSampleTrack(const InstanceAnimation* a, const AnimTrack* t, Quat* q, Vec3* pos)
{
    const int m = a->frameCount;
    const float p = a->position;
    // Needs at least one frame and a position in 0..1, which MdlAnimApply and MdlAnimSetPosition
    // see to. With 5 frames and position 0.6, 0.6 * 4 = 2.4 gives key 2; a step is 0.25, so the
    // share below is (0.6 - 0.5) / 0.25 = 0.4 of the way to key 3.
    const int i = static_cast<int>(p * static_cast<float>(m - 1));
    const AnimKey& k0 = t->keys[i];
    *q = {k0.rotation[0], k0.rotation[1], k0.rotation[2], k0.rotation[3]};
    *pos = {k0.position[0], k0.position[1], k0.position[2]};
    // Position 1 lands on the last key, which has no successor. A single frame also leaves here,
    // before the division by m - 1 would be by zero.
    if (i + 1 >= m)
        return;
    const float step = 1.0f / static_cast<float>(m - 1);
    const float f = (p - static_cast<float>(i) / static_cast<float>(m - 1)) / step;
    const AnimKey& k1 = t->keys[i + 1];
    Quat q1 = {k1.rotation[0], k1.rotation[1], k1.rotation[2], k1.rotation[3]};
    const Quat q0 = *q;
    QuatSlerp(q, &q0, &q1, f);
    const Vec3 p0 = *pos, p1 = {k1.position[0], k1.position[1], k1.position[2]};
    Vec3Lerp(pos, &p0, &p1, f);
}

// Collects the playing animations, sorts them by slot and blends them node by node into the local
// matrices of the current level. Higher slots are served first and lower ones share what weight is
// left.
void MdlAnimApply(ModelInstance* inst)
{
    if (!inst || inst->draw.kind == MTL_KIND_TRACK || inst->animCount == 0)
        return;
    ModelLod* lod = MdlLevelOf(inst);
    if (!lod)
        return;
    int count = 0;
    // An animation without frames is passed over because MdlSampleTrack reads at least one key.
    for (int i = 0; i < inst->animCount; i++)
        if (inst->anims[i].playState != MDL_ANIM_STOPPED && inst->anims[i].frameCount >= 1)
            inst->active[count++] = &inst->anims[i];
    inst->activeCount = count;
    // Highest slot first; the exchange sort keeps the order the game relies on
    // among equal slots.
    for (int i = 0; i + 1 < count; i++)
        for (int j = i + 1; j < count; j++)
            if (inst->active[i]->blendSlot < inst->active[j]->blendSlot) {
                InstanceAnimation* t = inst->active[i];
                inst->active[i] = inst->active[j];
                inst->active[j] = t;
            }
    // The node maps are as long as level 0 has nodes, while the current level may have more. Both
    // limits apply, so nodeMap is not read past its end.
    const int mapped = inst->lods[0] ? inst->lods[0]->nodeCount : 0;
    for (int k = 0; k < lod->nodeCount && k < mapped; k++) {
        // d is the weight gathered so far and e the share open to the current slot. c starts above
        // the highest slot, so the first animation enters its slot with e still 1; with no slots
        // at all c stays 0 and everything blends as one slot.
        float d = 0.0f, e = 1.0f;
        int c = inst->blendSlotCount;
        bool gathered = false;
        Quat rq = {0, 0, 0, 1};
        Vec3 rp = {0, 0, 0};
        for (int n = 0; n < count; n++) {
            const InstanceAnimation* a = inst->active[n];
            const int t = a->nodeMap[k];
            if (t < 0)
                continue;
            // Entering a lower slot shrinks its share by what the slots above used. With all other
            // factors 1, value 0.25 in slot 2 leaves 0.75 for slot 1; a value of 1 there fills d
            // to 1, and slot 0 gets nothing.
            if (a->blendSlot < c) {
                c = a->blendSlot;
                e *= 1.0f - d;
            }
            float w = e * a->value * a->tracks[t].trackWeight;
            // Without slots there is no weight array to read. With slots, blendSlot is within the
            // count, because MdlAnimSetSlot grows the array before it stores the number.
            if (inst->blendSlotCount != 0)
                w *= inst->blendWeights[a->blendSlot];
            // A weightless pose is dropped only once another has been taken, so a node whose
            // animations all weigh nothing still gets the first pose.
            if (w < MDL_ANIM_EPSILON && gathered)
                continue;
            Quat q;
            Vec3 p;
            MdlSampleTrack(a, &a->tracks[t], &q, &p);
            // With no weight gathered yet the new pose simply replaces the old one. Blending would
            // divide zero by zero if both weights were zero.
            if (d < MDL_ANIM_EPSILON) {
                rq = q;
                rp = p;
            } else {
                // A running average: the new pose gets its part of the total so far. Weight 0.75
                // on top of 0.25 moves the result 0.75 of the way to the new pose. Slerps taken
                // one after another depend on their order, which is why the sort above matters.
                const float g = w / (w + d);
                const Quat r0 = rq;
                QuatSlerp(&rq, &r0, &q, g);
                const Vec3 p0 = rp;
                Vec3Lerp(&rp, &p0, &p, g);
            }
            d += w;
            gathered = true;
        }
        // A node that no playing track names keeps the local matrix it had.
        if (!gathered)
            continue;
        ModelNode& node = lod->nodes[k];
        Mat4Identity(&node.local);
        QuatToMat4(&node.local, &rq);
        // Elements 3, 7 and 11 close the three rows and hold the translation; MdlTransform reads
        // matrices the same way.
        node.local.m[3] = rp.x;
        node.local.m[7] = rp.y;
        node.local.m[11] = rp.z;
        node.draw.flags |= MDL_NODE_ANIMATED;
    }
}

// Applies the 3 by 3 part alone, for directions that must not be moved. out and v must be
// different arrays, since out[0] is written before v[0] is last read.
static void MdlRotate(float* out, const Mat4* m, const float* v)
{
    const float* e = m->m;
    out[0] = e[0] * v[0] + e[1] * v[1] + e[2] * v[2];
    out[1] = e[4] * v[0] + e[5] * v[1] + e[6] * v[2];
    out[2] = e[8] * v[0] + e[9] * v[1] + e[10] * v[2];
}

static void MdlTransform(float* out, const Mat4* m, const float* v)
{
    MdlRotate(out, m, v);
    out[0] += m->m[3];
    out[1] += m->m[7];
    out[2] += m->m[11];
}

// Sends the node's deformed range to the level's own buffer.
static void MdlUploadDeformed(ModelLod* lod, const ModelNode& n, const float* p, const float* nm, const float* t,
                              bool positionsOnly)
{
    MeshBuffer* buffer = lod->deformBuffer;
    if (!buffer || n.deformCount <= 0)
        return;
    GlUpdatePositions(buffer, n.deformFirst, n.deformCount, p);
    if (positionsOnly)
        return;
    GlUpdateNormals(buffer, n.deformFirst, n.deformCount, nm);
    GlUpdateTangents(buffer, n.deformFirst, n.deformCount, t);
}

// Reads the nodes' bone matrices, not the local ones MdlAnimApply writes, so the bones must be
// brought up to date before this runs. While skinnedDone is set the call does nothing, and a new
// pose shows only after it is cleared.
void MdlSkinVertices(ModelInstance* inst, int flags)
{
    if (!inst || !(inst->draw.flags & MTL_INST_SKINNED))
        return;
    ModelLod* lod = MdlLevelOf(inst);
    if (!lod || lod->skinnedDone)
        return;
    MeshData* mesh = lod->mesh;
    const bool positionsOnly = flags & 1;
    if (mesh && mesh->skinPositions) {
        for (int i = 0; i < lod->nodeCount; i++) {
            const ModelNode& n = lod->nodes[i];
            if (!(n.draw.flags & MDL_NODE_SKINNED) || !n.skin)
                continue;
            // Starts are counted in vertices: start 10 means float 30 in positions and normals,
            // but float 40 in tangents, which have four parts each.
            const int start = mesh->skinStarts[i];
            float* P = mesh->skinPositions + size_t(start) * 3;
            float* N = mesh->skinNormals + size_t(start) * 3;
            float* T = mesh->skinTangents + size_t(start) * 4;
            for (int v = 0; v < n.deformCount; v++) {
                const SkinVertex& s = n.skin[v];
                float* p = P + v * 3;
                float* nm = N + v * 3;
                float* t = T + v * 4;
                // A single bone is taken with full weight; the stored weight is not read.
                if (s.influences == 1) {
                    const Mat4* bone = &lod->nodes[s.node[0]].bone;
                    MdlTransform(p, bone, s.position);
                    if (!positionsOnly) {
                        MdlRotate(nm, bone, s.normal);
                        MdlRotate(t, bone, s.tangent);
                        t[3] = s.tangent[3];
                    }
                    continue;
                }
                // Each bone's result is added by its weight: x of 2 and 6 with weights 0.75 and
                // 0.25 gives 3. Nothing divides by the sum of the weights, so they must add up to
                // 1 for the vertex to stay in place.
                float ps[3] = {0, 0, 0}, ns[3] = {0, 0, 0}, ts[3] = {0, 0, 0};
                for (int k = 0; k < s.influences; k++) {
                    const Mat4* bone = &lod->nodes[s.node[k]].bone;
                    const float w = s.weight[k];
                    float r[3];
                    MdlTransform(r, bone, s.position);
                    for (int c = 0; c < 3; c++)
                        ps[c] += w * r[c];
                    if (positionsOnly)
                        continue;
                    MdlRotate(r, bone, s.normal);
                    for (int c = 0; c < 3; c++)
                        ns[c] += w * r[c];
                    MdlRotate(r, bone, s.tangent);
                    for (int c = 0; c < 3; c++)
                        ts[c] += w * r[c];
                }
                std::memcpy(p, ps, sizeof(ps));
                if (!positionsOnly) {
                    std::memcpy(nm, ns, sizeof(ns));
                    std::memcpy(t, ts, sizeof(ts));
                    // The fourth tangent part is no direction: it is carried over without rotation
                    // or weighting.
                    t[3] = s.tangent[3];
                }
            }
            MdlUploadDeformed(lod, n, P, N, T, positionsOnly);
        }
    }
    // Set even when there was nothing to skin, so the level is not walked again.
    lod->skinnedDone = 1;
}

void MdlMorphVertices(ModelInstance* inst, int flags)
{
    if (!inst || !(inst->draw.flags & MTL_INST_MORPH))
        return;
    ModelLod* lod = MdlLevelOf(inst);
    if (!lod || lod->morphedDone)
        return;
    MeshData* mesh = lod->mesh;
    const bool positionsOnly = flags & 1;
    if (mesh && mesh->morphPositions) {
        for (int i = 0; i < lod->nodeCount; i++) {
            const ModelNode& n = lod->nodes[i];
            if (!(n.draw.flags & MDL_NODE_MORPH) || n.morphCurrent < 0 || n.morphCurrent >= n.morphCount)
                continue;
            const MorphTarget& T = n.morphs[n.morphCurrent];
            const int q = T.keyCount;
            if (q < 1)
                continue;
            const float v = n.morphValue;
            int c = 0, b = 0;
            float f = 0.0f;
            // A target with one key skips the search and shows that key, as c, b and f are all
            // zero.
            if (q > 1) {
                c = -1;
                // Finds the first step whose end reaches v. With times 0, 0.5 and 0.8, a value of
                // 0.6 gives keys 1 and 2 and f = 0.1 / 0.3, about a third.
                for (int k = 0; k + 1 < q; k++)
                    if (T.times[k + 1] >= v) {
                        c = k;
                        break;
                    }
                if (c < 0)
                    c = n.morphCyclic ? q - 1 : q - 2;
                const bool wrap = c == q - 1;
                b = wrap ? 0 : c + 1;
                const float span = wrap ? 1.0f - T.times[c] : T.times[b] - T.times[c];
                // Two keys at one time would divide by zero: the earlier one
                // is shown.
                f = span != 0.0f ? (v - T.times[c]) / span : 0.0f;
            }
            const int dcount = n.deformCount;
            const size_t start = static_cast<size_t>(mesh->morphStarts[i]);
            float* P = mesh->morphPositions + start * 3;
            float* N = mesh->morphNormals + start * 3;
            float* Tg = mesh->morphTangents + start * 4;
            // The keys of a target lie one after another, each with dcount vertices: for 10
            // vertices, key 2 starts at float 60 in positions and at 80 in tangents. The
            // conversion to size_t comes first, so the product is not formed in int.
            const size_t c3 = size_t(c) * dcount * 3, b3 = size_t(b) * dcount * 3;
            const size_t c4 = size_t(c) * dcount * 4, b4 = size_t(b) * dcount * 4;
            const float g = 1.0f - f;
            for (int e = 0; e < dcount * 3; e++) {
                P[e] = g * T.positions[c3 + e] + f * T.positions[b3 + e];
                N[e] = g * T.normals[c3 + e] + f * T.normals[b3 + e];
            }
            for (int e = 0; e < dcount * 4; e++)
                Tg[e] = g * T.tangents[c4 + e] + f * T.tangents[b4 + e];
            // Normals and tangents have been blended either way; the positions-only flag merely
            // keeps them from being sent.
            MdlUploadDeformed(lod, n, P, N, Tg, positionsOnly);
        }
    }
    lod->morphedDone = 1;
}

void MdlFreeInstanceAnimations(ModelInstance* inst)
{
    for (int i = 0; i < inst->animCount; i++)
        MdlFreeInstanceAnimation(&inst->anims[i]);
    MemFree(inst->anims);
    MemFree(inst->active);
    MemFree(inst->blendWeights);
    // Pointers and counts are cleared together, so a later append starts from an empty list and a
    // second call finds nothing to free.
    inst->anims = nullptr;
    inst->active = nullptr;
    inst->blendWeights = nullptr;
    inst->animCount = inst->activeCount = inst->blendSlotCount = 0;
}
