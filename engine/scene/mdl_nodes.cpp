// Node matrices, the per-frame instance update and the node operations.
#include "engine/scene/mdl_nodes.h"

#include "engine/core/debug_assert.h"
#include "engine/scene/mdl_instance.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <strings.h>

// Turns each node's local matrix, motion and lock into a world matrix, passing it down the tree
// from the instance's own. The setters only store values and flags on level 0, which take effect
// when matrices are next built. The per-frame pass applies animation, rebuilds the nodes, and
// measures the instance's box again if nodes have moved or are locked. Unattached instances go
// first and attached ones after, because these copy a parent node's world matrix. A node's matrix
// can also be asked for directly, which rebuilds the instance on the spot.
void MdlNodeApplyMotion(ModelNode* n)
{
    Mat4RotateX(&n->work, n->angles[0]);
    Mat4RotateY(&n->work, n->angles[1]);
    Mat4RotateZ(&n->work, n->angles[2]);
    // Elements 3, 7 and 11 hold the translation, so the offset runs along the parent's axes and
    // the angles do not turn it.
    n->work.m[3] += n->offset[0];
    n->work.m[7] += n->offset[1];
    n->work.m[11] += n->offset[2];
}

static Mat4* MdlWorld(ModelNode* n)
{
    return reinterpret_cast<Mat4*>(n->draw.world);
}

// Parents are finished before their children, as each child is multiplied onto the world matrix
// just written, lock included.
void MdlNodeUpdateTree(ModelLod* lod, int index, const Mat4* parent)
{
    // Child lists were checked to be a forest within the level when loaded.
    MRV_ASSERT(index >= 0 && index < lod->nodeCount);
    ModelNode* n = &lod->nodes[index];
    // Starts again from the local matrix, so angles and offsets are absolute and do not add up
    // from frame to frame.
    n->work = n->local;
    if (n->draw.flags & MDL_NODE_MOTION)
        MdlNodeApplyMotion(n);
    Mat4* world = MdlWorld(n);
    Mat4Mul(world, parent, &n->work);
    if (n->draw.flags & MDL_NODE_LOCKED) {
        Mat4 inv, rebase;
        // The lock moves the node by the step from its reference to its lock matrix. With pure
        // shifts, reference x 10 and lock x 12 take a node at x 11 to 13. The inverse holds only
        // for a reference without scale.
        Mat4InverseRigid(&inv, &n->lockReference);
        Mat4Mul(&rebase, &n->lockMatrix, &inv);
        Mat4Mul(world, &rebase, world);
    }
    if (n->draw.flags & MDL_NODE_BIND)
        Mat4Mul(&n->bone, world, &n->bind);
    for (int k = 0; k < n->childCount; k++)
        MdlNodeUpdateTree(lod, n->children[k], world);
}

// Reuses the work matrices as they stand, applying neither local matrix nor motion. A locked node
// keeps the world matrix already stored in it, and its children are built from that.
void MdlNodeUpdateTreeFast(ModelLod* lod, int index, const Mat4* parent)
{
    MRV_ASSERT(index >= 0 && index < lod->nodeCount);
    ModelNode* n = &lod->nodes[index];
    Mat4* world = MdlWorld(n);
    if (!(n->draw.flags & MDL_NODE_LOCKED)) {
        Mat4Mul(world, parent, &n->work);
        if (n->draw.flags & MDL_NODE_BIND)
            Mat4Mul(&n->bone, world, &n->bind);
    }
    for (int k = 0; k < n->childCount; k++)
        MdlNodeUpdateTreeFast(lod, n->children[k], world);
}

static ModelLod* MdlCurrentLod(ModelInstance* inst)
{
    if (inst->currentLod < 0 || inst->currentLod >= inst->lodCount)
        return nullptr;
    return inst->lods[inst->currentLod];
}

static const Mat4* MdlInstanceWorld(const ModelInstance* inst)
{
    return reinterpret_cast<const Mat4*>(inst->draw.world);
}

void MdlUpdateNodeMatrices(ModelInstance* inst)
{
    ModelLod* lod = MdlCurrentLod(inst);
    if (!lod)
        return;
    MRV_ASSERT(lod->rootCount >= 0 && lod->rootCount <= lod->nodeCount);
    for (int i = 0; i < lod->rootCount; i++)
        MdlNodeUpdateTree(lod, lod->roots[i], MdlInstanceWorld(inst));
    lod->matricesDone = 1;
}

// Builds the current level's matrices by the short path unless they are already marked done, so
// repeated calls cost nothing.
void MdlEnsureNodeMatrices(ModelInstance* inst)
{
    ModelLod* lod = MdlCurrentLod(inst);
    if (!lod || lod->matricesDone)
        return;
    MRV_ASSERT(lod->rootCount >= 0 && lod->rootCount <= lod->nodeCount);
    for (int i = 0; i < lod->rootCount; i++)
        MdlNodeUpdateTreeFast(lod, lod->roots[i], MdlInstanceWorld(inst));
    lod->matricesDone = 1;
}

void MdlUpdateInstance(ModelInstance* inst)
{
    if (inst->draw.kind == MTL_KIND_TRACK || inst->lodCount == 0 || !inst->lods[0])
        return;
    // Level 0 must be current before the matrices are built, since that step works on whichever
    // level is selected.
    inst->currentLod = 0;
    MdlAnimApply(inst);
    MdlUpdateNodeMatrices(inst);
    MdlAnimateNodes(inst);
    ModelLod* lod = inst->lods[0];
    // The locked flag is worked out afresh each time, so unlocking the last node clears it. The
    // moved flag is only ever set here, so the box keeps being measured after the first motion.
    inst->draw.flags &= ~MTL_INST_LOCKED_NODES;
    for (int i = 0; i < lod->nodeCount; i++) {
        const unsigned f = lod->nodes[i].draw.flags;
        if (f & (MDL_NODE_MOTION | MDL_NODE_ANIMATED))
            inst->draw.flags |= MTL_INST_MOVED_NODES;
        if (f & MDL_NODE_LOCKED)
            inst->draw.flags |= MTL_INST_LOCKED_NODES;
    }
    if (!(inst->draw.flags & (MTL_INST_MOVED_NODES | MTL_INST_LOCKED_NODES)))
        return;
    Vec3 lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Boxes are measured in the instance's own space, which takes the instance's placement out of
    // the node matrices again. The rigid inverse needs that placement to be free of scale.
    Mat4 toInstance;
    Mat4InverseRigid(&toInstance, MdlInstanceWorld(inst));
    bool any = false;
    for (int i = 0; i < lod->nodeCount; i++) {
        ModelNode& n = lod->nodes[i];
        // Skinned nodes are left out, so their boxes have no part in the result.
        if (n.draw.flags & MDL_NODE_SKINNED)
            continue;
        Mat4 m;
        Mat4Mul(&m, &toInstance, MdlWorld(&n));
        // Each bit of the corner number picks minimum or maximum on one axis: corner 5 has bits 0
        // and 2 set and takes elements 3, 1 and 5, so maximum x, minimum y, maximum z.
        for (int c = 0; c < 8; c++) {
            Vec3 p = {n.box[c & 1 ? 3 : 0], n.box[c & 2 ? 4 : 1], n.box[c & 4 ? 5 : 2]};
            Mat4TransformPoint(&p, &m, &p);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            any = true;
        }
    }
    // Only skinned nodes: nothing measured, and an inverted box would cull
    // the instance in every view; the load-time box stays.
    if (!any)
        return;
    inst->boxMin = lo;
    inst->boxMax = hi;
}

void MdlUpdateAllInstances()
{
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!(inst->draw.flags & MTL_INST_HIDDEN) && inst->parent == 0)
            MdlUpdateInstance(inst);
    }
    // Attached instances wait for the second pass so that an unattached parent's nodes are already
    // current. If the parent or node is not found, the instance keeps its last placement and is
    // updated all the same. A hidden parent was skipped above, so its last matrices are used.
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if ((inst->draw.flags & MTL_INST_HIDDEN) || inst->parent == 0)
            continue;
        ModelInstance* parent = MdlFindInstance(inst->parent);
        if (parent && parent->lodCount > 0 && parent->lods[0] && inst->parentNode >= 1 &&
            inst->parentNode <= parent->lods[0]->nodeCount)
            std::memcpy(inst->draw.world, parent->lods[0]->nodes[inst->parentNode - 1].draw.world, 64);
        MdlUpdateInstance(inst);
    }
}

// The level-0 node of handle (1-based), or null.
static ModelNode* MdlNodeOf(int handle, int node, ModelInstance** outInst = nullptr)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || inst->lodCount < 1 || !inst->lods[0] || node < 1 || node > inst->lods[0]->nodeCount)
        return nullptr;
    if (outInst)
        *outInst = inst;
    return &inst->lods[0]->nodes[node - 1];
}

int MdlFindNode(int* outIndex, int handle, const char* name)
{
    if (!outIndex)
        return 1;
    *outIndex = 0;
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !name || inst->lodCount < 1 || !inst->lods[0])
        return 1;
    const ModelLod* lod = inst->lods[0];
    for (int i = 0; i < lod->nodeCount; i++)
        if (strcasecmp(lod->nodes[i].name, name) == 0) {
            *outIndex = i + 1;
            return 0;
        }
    return 1;
}

// Overwrites the flag through the whole subtree, so showing a node also shows children that had
// been hidden separately.
static void MdlNodeSetHiddenTree(ModelLod* lod, int index, int hidden)
{
    MRV_ASSERT(index >= 0 && index < lod->nodeCount);
    ModelNode& n = lod->nodes[index];
    if (hidden)
        n.draw.flags |= MDL_NODE_HIDDEN;
    else
        n.draw.flags &= ~MDL_NODE_HIDDEN;
    for (int k = 0; k < n.childCount; k++)
        MdlNodeSetHiddenTree(lod, n.children[k], hidden);
}

int MdlSetNodeHidden(int handle, int node, int hidden)
{
    ModelInstance* inst = nullptr;
    if (!MdlNodeOf(handle, node, &inst))
        return 1;
    MdlNodeSetHiddenTree(inst->lods[0], node - 1, hidden);
    return 0;
}

int MdlSetNodeRotation(int handle, int node, float x, float y, float z)
{
    ModelNode* n = MdlNodeOf(handle, node);
    if (!n)
        return 1;
    // The angles replace the earlier ones. Motion stays flagged even when they are zero.
    n->angles[0] = x, n->angles[1] = y, n->angles[2] = z;
    n->draw.flags |= MDL_NODE_MOTION;
    return 0;
}

int MdlSetNodeOffset(int handle, int node, float x, float y, float z)
{
    ModelNode* n = MdlNodeOf(handle, node);
    if (!n)
        return 1;
    n->offset[0] = x, n->offset[1] = y, n->offset[2] = z;
    n->draw.flags |= MDL_NODE_MOTION;
    return 0;
}

int MdlLockNode(int handle, int node, const float* lock, const float* reference)
{
    ModelNode* n = MdlNodeOf(handle, node);
    if (!n || !lock || !reference)
        return 1;
    // Both matrices are copied, 16 floats each, so the caller's arrays need not last.
    std::memcpy(n->lockMatrix.m, lock, 64);
    std::memcpy(n->lockReference.m, reference, 64);
    n->draw.flags |= MDL_NODE_LOCKED;
    return 0;
}

int MdlUnlockNode(int handle, int node)
{
    ModelNode* n = MdlNodeOf(handle, node);
    if (!n)
        return 1;
    n->draw.flags &= ~MDL_NODE_LOCKED;
    return 0;
}

int MdlSetNodeValue(int handle, int node, int number, int value)
{
    ModelNode* n = MdlNodeOf(handle, node);
    if (!n || number < 1 || number > 3)
        return 1;
    n->values[number - 1] = value;
    return 0;
}

// Yields the world matrix of the node itself, despite the name. It is rebuilt at the time of the
// call, which also overwrites the instance's placement, if attached, and selects level 0.
int MdlGetParentMatrix(ModelInstance* inst, int node, Mat4* out)
{
    if (!inst || inst->lodCount < 1 || !inst->lods[0] || node < 1 || node > inst->lods[0]->nodeCount)
        return 1;
    if (inst->parent != 0) {
        ModelInstance* parent = MdlFindInstance(inst->parent);
        Mat4 m;
        // Attachment is one level deep per frame, but the query follows the
        // chain: a parent that is attached itself is asked the same way.
        if (parent && parent != inst && MdlGetParentMatrix(parent, inst->parentNode, &m) == 0)
            std::memcpy(inst->draw.world, m.m, 64);
    }
    inst->currentLod = 0;
    MdlAnimApply(inst);
    MdlUpdateNodeMatrices(inst);
    std::memcpy(out->m, inst->lods[0]->nodes[node - 1].draw.world, 64);
    return 0;
}

int MdlGetNodeWorldMatrix(int handle, int node, float* outMatrix)
{
    ModelInstance* inst = MdlFindInstance(handle);
    Mat4 m;
    // The result goes through a local matrix, so the caller's array is untouched on failure. An
    // unknown handle arrives as a null instance and is refused by the call.
    if (!outMatrix || MdlGetParentMatrix(inst, node, &m) != 0)
        return 1;
    std::memcpy(outMatrix, m.m, 64);
    return 0;
}
