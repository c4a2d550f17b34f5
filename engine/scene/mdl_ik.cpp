// Inverse kinematics by cyclic coordinate descent, joint limits and their
// gizmos.
#include "engine/scene/mdl_ik.h"

#include "engine/core/debug_assert.h"
#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_primitives.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Bends chains of nodes so that a tip point on an effector node moves towards a point, a ray or a
// plane. MdlAnimateNodes runs the attachments that are switched on, in list order, on level 0; the
// nodes' world matrices must already hold the current pose, because solving starts from them.
// IkRunAttachment walks from the start node up through the parents to the end node, and
// IkTurnJoint turns each joint, updates what hangs below it and measures the tip again for the
// next one. Optional gizmo cylinders are separate instances placed after the solve.
constexpr int IK_ITERATIONS = 20;
constexpr float IK_NEAR_ZERO = 1e-6f;

static Mat4* IkWorld(ModelNode* n)
{
    return reinterpret_cast<Mat4*>(n->draw.world);
}

// Null for a missing instance as well as for one without levels, so callers can pass a lookup
// result straight in.
static ModelLod* IkLevel0(ModelInstance* inst)
{
    return inst && inst->lodCount > 0 ? inst->lods[0] : nullptr;
}

static int IkFindNode(const ModelLod* lod, const char* name)
{
    for (int i = 0; i < lod->nodeCount; i++)
        if (strcasecmp(lod->nodes[i].name, name) == 0)
            return i;
    return -1;
}

// Normalised copy; the zero vector when v is (near) zero.
static Vec3 IkNormal(const Vec3& v)
{
    Vec3 r = {0, 0, 0};
    float len = 0;
    Vec3Length(&len, &v);
    if (len > IK_NEAR_ZERO)
        Vec3Scale(&r, &v, 1.0f / len);
    return r;
}

// The exact comparison suffices for results of IkNormal, which returns exact zeros when the length
// is too small.
static bool IkIsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

static Vec3 IkCross(const Vec3& a, const Vec3& b)
{
    Vec3 r;
    Vec3Cross(&r, &a, &b);
    return r;
}

static float IkDot(const Vec3& a, const Vec3& b)
{
    float d;
    Vec3Dot(&d, &a, &b);
    return d;
}

// m = 0 gives a and m = 1 gives b. The solver passes the target as a and the tip as b, so a larger
// factor weakens the pull.
static Vec3 IkLerp(const Vec3& a, const Vec3& b, float m)
{
    return {a.x + (b.x - a.x) * m, a.y + (b.y - a.y) * m, a.z + (b.z - a.z) * m};
}

// Appends an attachment that stays off until MdlSetAttachment gives it a kind. The index handed
// out counts from 1, leaving 0 to mean failure. Growing the list may move it, so pointers to
// attachments must not be kept across this call.
int MdlAddAttachment(int handle, int* outIndex, const char* effector, const Vec3* tip, const Vec3* up,
                     const char* start, const char* end)
{
    if (outIndex)
        *outIndex = 0;
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !outIndex)
        return 1;
    auto* list = static_cast<IkAttachment*>(
        MemReallocArray(inst->attachments, static_cast<size_t>(inst->attachCount + 1), sizeof(IkAttachment)));
    if (!list)
        return 1;
    inst->attachments = list;
    IkAttachment& a = list[inst->attachCount];
    std::memset(&a, 0, sizeof(a));
    a.kind = IK_OFF;
    StrCopy(a.effector, MDL_NAME_SIZE, effector ? effector : "");
    StrCopy(a.start, MDL_NAME_SIZE, start ? start : "");
    StrCopy(a.end, MDL_NAME_SIZE, end ? end : "");
    if (tip)
        a.tip = *tip;
    if (up)
        a.up = *up;
    Mat4Identity(&a.gizmoMatrix);
    *outIndex = ++inst->attachCount;
    return 0;
}

static IkAttachment* IkAttachmentOf(int handle, int index, ModelInstance** outInst = nullptr)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || index < 1 || index > inst->attachCount)
        return nullptr;
    if (outInst)
        *outInst = inst;
    return &inst->attachments[index - 1];
}

// Replaces the whole target: a null point or direction becomes zero, and a null targetUp turns the
// up constraint off. The direction is stored as given; the plane kinds normalise it when solving.
int MdlSetAttachment(int handle, int index, int kind, const Vec3* point, const Vec3* direction, const Vec3* targetUp,
                     float factor)
{
    IkAttachment* a = IkAttachmentOf(handle, index);
    if (!a || kind < IK_OFF || kind > IK_PLANE_BEHIND)
        return 1;
    a->kind = kind;
    a->point = point ? *point : Vec3{0, 0, 0};
    a->direction = direction ? *direction : Vec3{0, 0, 0};
    a->factor = factor;
    a->hasUp = targetUp ? 1 : 0;
    if (targetUp)
        a->targetUp = *targetUp;
    return 0;
}

// node counts from 1. The limits are stored as min and max pairs, so axis k is found at limits[k *
// 2] and limits[k * 2 + 1]; they bound the Euler angles of the node's matrix relative to its
// parent.
int MdlSetNodeLimits(int handle, int node, float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    ModelLod* lod = IkLevel0(MdlFindInstance(handle));
    if (!lod || node < 1 || node > lod->nodeCount)
        return 1;
    ModelNode& n = lod->nodes[node - 1];
    const float limits[6] = {minX, maxX, minY, maxY, minZ, maxZ};
    std::memcpy(n.limits, limits, sizeof(limits));
    n.limitsOn = 1;
    return 0;
}

// Clears the pointer and count after freeing, so it can be called again, but leaves the attachment
// itself in place.
static void IkDeleteGizmos(IkAttachment* a)
{
    for (int g = 0; g < a->gizmoCount; g++)
        for (int instance : a->gizmos[g].instances)
            if (instance)
                MdlDelete(instance);
    MemFree(a->gizmos);
    a->gizmos = nullptr;
    a->gizmoCount = 0;
}

// Parents are stored counting from 1, while node indexes here count from 0: a stored 3 gives index
// 2. A value outside the table gives -1, which ends the walks up the chain.
static int IkParent(const ModelLod* lod, int node)
{
    const int p = lod->nodes[node].parent;
    return p >= 1 && p <= lod->nodeCount ? p - 1 : -1;
}

int MdlCreateLimitGizmos(int handle, int index)
{
    ModelInstance* inst = nullptr;
    IkAttachment* a = IkAttachmentOf(handle, index, &inst);
    if (!a)
        return 1;
    // Made again, the earlier cylinders would stay in the scene unowned.
    IkDeleteGizmos(a);
    a->gizmoFlag = 1;
    ModelLod* lod = IkLevel0(inst);
    if (!lod)
        return 0;
    const int first = IkFindNode(lod, a->start), end = IkFindNode(lod, a->end);
    if (first < 0)
        return 0;
    int count = 0;
    // This count sizes the array, so the filling loop below must visit the same joints: from start
    // up to, but not including, end.
    for (int j = first; j >= 0 && j != end; j = IkParent(lod, j))
        count += lod->nodes[j].limitsOn ? 1 : 0;
    if (count == 0)
        return 0;
    auto* gizmos = static_cast<IkGizmo*>(MemAllocZero(static_cast<size_t>(count), sizeof(IkGizmo)));
    if (!gizmos)
        return 1;
    Mat4 turn;
    Mat4Identity(&turn);
    Mat4RotateX(&turn, 90);
    int k = 0;
    for (int j = first; j >= 0 && j != end && k < count; j = IkParent(lod, j)) {
        // Instances made below may grow the table; the level is re-read.
        const ModelNode n = IkLevel0(MdlFindInstance(handle))->nodes[j];
        if (!n.limitsOn)
            continue;
        IkGizmo& g = gizmos[k++];
        // Kept as an index from 0, which IkRunAttachment compares with the joint it is visiting.
        g.node = j;
        const int colours[3] = {0xFF0000, 0xFF00, 0xFF};
        for (int axis = 0; axis < 3; axis++)
            MdlBuildCylinder(&g.instances[axis], 0.05f, 0.2f, 24, n.limits[axis * 2], n.limits[axis * 2 + 1],
                             colours[axis], turn.m);
    }
    a = IkAttachmentOf(handle, index);
    a->gizmos = gizmos;
    a->gizmoCount = count;
    return 0;
}

// Derives world matrices downwards from the parent's world and each node's local work matrix, then
// the bone matrix for nodes with a bind pose. A locked node keeps its matrices, and the walk does
// not go on to its children.
void MdlNodeAnimTree(ModelLod* lod, int index, const Mat4* parentWorld)
{
    MRV_ASSERT(index >= 0 && index < lod->nodeCount);
    ModelNode* n = &lod->nodes[index];
    if (n->draw.flags & MDL_NODE_LOCKED)
        return;
    Mat4* world = IkWorld(n);
    Mat4Mul(world, parentWorld, &n->work);
    if (n->draw.flags & MDL_NODE_BIND)
        Mat4Mul(&n->bone, world, &n->bind);
    for (int k = 0; k < n->childCount; k++)
        MdlNodeAnimTree(lod, n->children[k], world);
}

static Vec3 IkPoint(const Mat4* m, const Vec3& p)
{
    Vec3 r;
    Mat4TransformPoint(&r, m, &p);
    return r;
}

static Vec3 IkRotate(const Mat4* m, const Vec3& v)
{
    Vec3 r;
    Mat4RotateVec(&r, m, &v);
    return r;
}

// Builds a rotation without translation. When a, b and c are perpendicular unit vectors it takes c
// to (0, 0, 1), and its transpose takes (0, 0, 1) back to c.
static void IkSetRows(Mat4* m, const Vec3& a, const Vec3& b, const Vec3& c)
{
    Mat4Identity(m);
    const Vec3* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; r++) {
        m->m[r * 4] = rows[r]->x;
        m->m[r * 4 + 1] = rows[r]->y;
        m->m[r * 4 + 2] = rows[r]->z;
    }
}

namespace {
// Working state of one attachment's solve, in world space. T and U are the tip's current position
// and up direction, refreshed by IkMeasureTip; W is the wanted up direction and F the fixed aim of
// the point kind.
struct IkRun {
    ModelInstance* inst;
    ModelLod* lod;
    const IkAttachment* a;
    int effector;
    Vec3 T, U, W, F;
    Vec3 n; // plane normal, unit
};
} // namespace

// Must run again whenever the effector's world matrix changes, or the next joint would aim from an
// outdated tip.
static void IkMeasureTip(IkRun* r)
{
    const Mat4* e = IkWorld(&r->lod->nodes[r->effector]);
    r->T = IkPoint(e, r->a->tip);
    if (r->a->hasUp)
        r->U = IkNormal(IkRotate(e, r->a->up));
}

// The target this joint turns the tip towards; false when there is none.
static bool IkJointTarget(IkRun* r, const Vec3& B, float radius, Vec3* F)
{
    const IkAttachment* a = r->a;
    const float m = a->factor;
    switch (a->kind) {
    case IK_POINT:
        *F = r->F;
        return true;
    case IK_RAY: {
        // Turning about B keeps the tip on a sphere of this radius, so the aim is where the ray
        // meets that sphere. When the intersection test returns nonzero, the ray's starting point
        // is used instead.
        float s = 0;
        if (radius <= IK_NEAR_ZERO)
            return false;
        if (MthRaySphere(&a->point, &a->direction, &B, radius, &s) == 0)
            *F = {a->point.x + a->direction.x * s, a->point.y + a->direction.y * s, a->point.z + a->direction.z * s};
        else
            *F = a->point;
        *F = IkLerp(*F, r->T, m);
        return true;
    }
    default: {
        // Both plane kinds come here. The tip's sphere cuts the plane in a circle around P, the
        // joint's projection, and the aim is the circle's point towards the tip's projection Q.
        // With radius 5 and the joint 3 from the plane, the circle's radius h is 4.
        Vec3 toB;
        Vec3Sub(&toB, &B, &a->point);
        const float k = IkDot(toB, r->n);
        // A plane beyond the tip's reach has no circle to aim at.
        if (std::fabs(k) > radius)
            return false;
        const Vec3 P = {B.x - r->n.x * k, B.y - r->n.y * k, B.z - r->n.z * k};
        Vec3 toT;
        Vec3Sub(&toT, &r->T, &a->point);
        const float kt = IkDot(toT, r->n);
        const Vec3 Q = {r->T.x - r->n.x * kt, r->T.y - r->n.y * kt, r->T.z - r->n.z * kt};
        Vec3 along;
        Vec3Sub(&along, &Q, &P);
        along = IkNormal(along);
        const float h = std::sqrt(std::fmax(0.0f, radius * radius - k * k));
        *F = {P.x + along.x * h, P.y + along.y * h, P.z + along.z * h};
        *F = IkLerp(*F, r->T, m);
        return true;
    }
    }
}

// Turns joint j so that the tip points at its target, clamps it to its
// limits and re-derives what hangs below it.
static void IkTurnJoint(IkRun* r, int j)
{
    ModelLod* lod = r->lod;
    ModelNode* J = &lod->nodes[j];
    Mat4* world = IkWorld(J);
    const Vec3 B = {world->m[3], world->m[7], world->m[11]};
    Mat4 N;
    // From here the turn is worked out in the joint's own frame. The inverse is rigid, so the
    // length of D is also the world distance from joint to tip, and it must be taken before D is
    // normalised.
    Mat4InverseRigid(&N, world);
    Vec3 D = IkPoint(&N, r->T);
    float radius = 0;
    Vec3Length(&radius, &D);
    Vec3 F;
    if (!IkJointTarget(r, B, radius, &F))
        return;
    D = IkNormal(D);
    if (IkIsZero(D))
        return;
    Mat4 M1;
    Mat4Identity(&M1);
    Mat4FromDirection(&M1, &D, 0);
    if (r->a->hasUp) {
        // Makes the up vector perpendicular to D, so that v, w and D form a rotation. If up is
        // parallel to D, the cross product vanishes and the matrix made from the direction alone
        // stays.
        Vec3 v = IkRotate(&N, r->U);
        const Vec3 w = IkNormal(IkCross(D, v));
        if (!IkIsZero(w)) {
            v = IkCross(w, D);
            IkSetRows(&M1, v, w, D);
        }
    }
    // A target lying on the joint gives no direction to turn to.
    const Vec3 H = IkNormal(IkPoint(&N, F));
    if (IkIsZero(H))
        return;
    Mat4 dirH, M2;
    Mat4Identity(&dirH);
    Mat4FromDirection(&dirH, &H, 0);
    Mat4Transpose(&M2, &dirH);
    if (r->a->hasUp) {
        Vec3 v = IkRotate(&N, r->W);
        const Vec3 w = IkNormal(IkCross(H, v));
        if (!IkIsZero(w)) {
            v = IkCross(w, H);
            Mat4 rows;
            IkSetRows(&rows, v, w, H);
            // Transposing inverts the rotation: M1 takes D to the z axis and M2 takes the z axis
            // to H, so their product turns the tip direction onto the target.
            Mat4Transpose(&M2, &rows);
        }
    }
    Mat4 turn, turned;
    Mat4Mul(&turn, &M2, &M1);
    Mat4Mul(&turned, world, &turn);
    *world = turned;
    // The local matrix is derived again from the new world matrix, because the limits apply
    // relative to the parent. A root joint uses the instance's own matrix as parent.
    const int parent = IkParent(lod, j);
    const Mat4* P = parent >= 0 ? IkWorld(&lod->nodes[parent]) : reinterpret_cast<const Mat4*>(r->inst->draw.world);
    Mat4 Pinv;
    Mat4InverseRigid(&Pinv, P);
    Mat4Mul(&J->work, &Pinv, world);
    if (J->limitsOn) {
        Vec3 e;
        Mat4ToEulerAlt(&e, &J->work);
        float angles[3] = {e.x, e.y, e.z};
        bool changed = false;
        for (int k = 0; k < 3; k++) {
            float v = angles[k];
            // With limits of -10 and 45, an angle of 60 becomes 45 and one of 20 stays.
            if (v < J->limits[k * 2])
                v = J->limits[k * 2];
            if (v > J->limits[k * 2 + 1])
                v = J->limits[k * 2 + 1];
            changed |= v != angles[k];
            angles[k] = v;
        }
        if (changed) {
            // The matrix is rebuilt from angles alone, so the joint's offset from its parent is
            // saved and put back. Unclamped joints skip this and keep their matrix as it is.
            const float t[3] = {J->work.m[3], J->work.m[7], J->work.m[11]};
            Mat4FromEulerXYZ(&J->work, angles[0], angles[1], angles[2]);
            J->work.m[3] = t[0], J->work.m[7] = t[1], J->work.m[11] = t[2];
            Mat4Mul(world, P, &J->work);
        }
    }
    for (int k = 0; k < J->childCount; k++)
        MdlNodeAnimTree(lod, J->children[k], world);
    // Has to follow the update of the children, since the effector usually hangs below this joint.
    IkMeasureTip(r);
    J->draw.flags |= MDL_NODE_ANIMATED;
}

static void IkRunAttachment(ModelInstance* inst, ModelLod* lod, IkAttachment* a)
{
    IkRun r{};
    r.inst = inst;
    r.lod = lod;
    r.a = a;
    r.effector = IkFindNode(lod, a->effector);
    const int start = IkFindNode(lod, a->start);
    if (r.effector < 0 || start < 0)
        return;
    // An end name that is not found gives -1, which matches no joint, so the walk runs on to the
    // root.
    const int end = IkFindNode(lod, a->end);
    IkMeasureTip(&r);
    const float m = a->factor;
    // Fixed once from the starting tip: with a factor of 0.25 the aim lies three quarters of the
    // way to the point. The ray and plane kinds blend with the current tip at each joint instead.
    if (a->kind == IK_POINT)
        r.F = IkLerp(a->point, r.T, m);
    if (a->kind == IK_PLANE || a->kind == IK_PLANE_BEHIND) {
        r.n = IkNormal(a->direction);
        if (IkIsZero(r.n))
            return;
        Vec3 toT;
        Vec3Sub(&toT, &r.T, &a->point);
        // A tip already on the side the normal points to is left alone.
        if (a->kind == IK_PLANE_BEHIND && IkDot(toT, r.n) > 0.0f)
            return;
    }
    if (a->hasUp) {
        const Vec3 W = IkNormal(a->targetUp);
        r.W = IkNormal(IkLerp(W, r.U, m));
    }
    // A chain of one joint gets a single pass, longer ones repeat because each joint's turn moves
    // the tip for the others.
    int first = start, iterations = start == end ? 1 : IK_ITERATIONS;
    // With ikFar set, just the end joint is turned, once, so the attachment needs an end node that
    // exists.
    if (inst->ikFar) {
        if (end < 0)
            return;
        first = end;
        iterations = 1;
    }
    for (int it = 0; it < iterations; it++)
        for (int j = first; j >= 0; j = IkParent(lod, j)) {
            IkTurnJoint(&r, j);
            if (j == end)
                break;
        }
    // IkTurnJoint updates the bones below a joint but not the joint's own, so the chain's bone
    // matrices are refreshed here from the final pose.
    for (int j = first; j >= 0; j = IkParent(lod, j)) {
        ModelNode& n = lod->nodes[j];
        if (n.draw.flags & MDL_NODE_BIND)
            Mat4Mul(&n.bone, IkWorld(&n), &n.bind);
        if (j == end)
            break;
    }
    if (!a->gizmoFlag)
        return;
    a->gizmoMatrix = *IkWorld(&lod->nodes[first]);
    for (int j = first; j >= 0; j = IkParent(lod, j)) {
        ModelNode& n = lod->nodes[j];
        for (int g = 0; n.limitsOn && g < a->gizmoCount; g++) {
            if (a->gizmos[g].node != j)
                continue;
            const Mat4* w = IkWorld(&n);
            for (int axis = 0; axis < 3; axis++) {
                ModelInstance* gi = MdlFindInstance(a->gizmos[g].instances[axis]);
                if (!gi)
                    continue;
                // Column axis of the world matrix is that local axis in world space: axis 0 reads
                // elements 0, 4 and 8. The cylinder is turned along it and moved to the joint's
                // position.
                const Vec3 dir = {w->m[axis], w->m[4 + axis], w->m[8 + axis]};
                Mat4 o, placed;
                Mat4Identity(&o);
                Mat4FromDirection(&o, &dir, 0);
                Mat4Transpose(&placed, &o);
                placed.m[3] = w->m[3], placed.m[7] = w->m[7], placed.m[11] = w->m[11];
                std::memcpy(gi->draw.world, placed.m, 64);
            }
            break;
        }
        if (j == end)
            break;
    }
}

// Attachments share the same nodes, so a later one starts from the pose the earlier ones left.
void MdlAnimateNodes(ModelInstance* inst)
{
    ModelLod* lod = IkLevel0(inst);
    if (!lod)
        return;
    for (int i = 0; i < inst->attachCount; i++)
        if (inst->attachments[i].kind != IK_OFF)
            IkRunAttachment(inst, lod, &inst->attachments[i]);
}

void MdlFreeAttachments(ModelInstance* inst)
{
    // Deleting a gizmo instance never touches this one's list.
    IkAttachment* list = inst->attachments;
    const int count = inst->attachCount;
    // The instance is left with an empty list before the gizmos are deleted.
    inst->attachments = nullptr;
    inst->attachCount = 0;
    for (int i = 0; i < count; i++)
        IkDeleteGizmos(&list[i]);
    MemFree(list);
}
