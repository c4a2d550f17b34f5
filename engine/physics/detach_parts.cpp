// Detachable parts: loading, building in a world, damage and breaking off.
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/cfg_file.h"
#include "engine/core/cfg_refusal.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"

#include <cmath>
#include <cstring>

// Carries a vehicle's parts from configuration records to spaces and bodies of the dynamics
// library, then from gathered impacts to damage and free flight. Geometry is loaded before
// parameters, since the latter are matched to loaded names, and both come before creation, where
// the breakable flag decides whether a part gets a second body and space. Contacts add to each
// part's impact sum, and the break check turns those sums into damage levels or a detachment. The
// detached flag then moves a part from the impact and offset code to the drag and read-back code.
enum { PHY_DETACHED_CATEGORY = 8192, PHY_DETACHED_COLLIDE = 3 };

int PhyPartsLoadGeometry(DetachableParts* parts, int handle)
{
    int n = 0;
    CfgReadInt(handle, &n, "detachable/numparts");
    if (n == 0)
        return 0;
    // The limit is the room left, so 30 parts already loaded allow 70 more. The inner choice keeps
    // it from going below 0.
    if (CfgCheckIndex(handle, n, 0, PHY_MAX_PARTS - (parts->count < PHY_MAX_PARTS ? parts->count : PHY_MAX_PARTS),
                      "detachable/numparts") != 0)
        return 1;
    const int total = parts->count + n;
    // The result goes into a separate pointer so that a failed call does not lose the old array.
    auto* grown =
        static_cast<DetachablePart*>(MemRealloc(parts->parts, total * static_cast<int>(sizeof(DetachablePart))));
    if (!grown)
        return CfgNameRefusedKey(handle, "no memory for the detachable parts; the file is refused",
                                 "detachable/numparts");
    // Stored before any key is read, because the old address may be stale by now and a later
    // refusal must still leave a valid pointer to free.
    parts->parts = grown;
    DetachablePart* added = grown + parts->count;
    // Grown memory has no defined content. Zeroing gives a part null spaces and bodies and no
    // breakable flag, which the later tests rely on.
    memset(added, 0, static_cast<size_t>(n) * sizeof(DetachablePart));
    for (int i = 0; i < n; i++) {
        DetachablePart& p = added[i];
        CfgReadString(handle, p.name, sizeof(p.name), "detachable/part%d/name", i);
        CfgReadFloats(handle, &p.joint.x, 3, "detachable/part%d/joint", i);
        CfgReadFloats(handle, &p.massPosition.x, 3, "detachable/part%d/mass_pos", i);
        if (PhyCollSetLoad(&p.attached, handle, p.name) != 0)
            return 1; // the grown array keeps the old count: nothing appended
    }
    parts->count = total;
    return 0;
}

// With duplicate names only the first entry is ever found. The pointer leads into the array, so it
// holds only until the next load grows it.
static DetachablePart* PhyPartsFind(DetachableParts* parts, const char* name)
{
    for (int i = 0; i < parts->count; i++) {
        if (StrICmp1252(parts->parts[i].name, name) == 0)
            return &parts->parts[i];
    }
    return nullptr;
}

int PhyPartsLoadParams(DetachableParts* parts, int handle, int parentBody)
{
    int n = 0;
    CfgReadInt(handle, &n, "detachable/numparts");
    if (CfgCheckIndex(handle, n, 0, PHY_MAX_PARTS, "detachable/numparts") != 0)
        return 1;
    // The index i numbers the parts of this file, not the array. Entry 0 here may fill array entry
    // 5 if the names agree, and a name that was not loaded is skipped without an error.
    for (int i = 0; i < n; i++) {
        char name[PHY_PART_NAME_SIZE];
        CfgReadString(handle, name, sizeof(name), "detachable/part%d/name", i);
        DetachablePart* p = PhyPartsFind(parts, name);
        if (!p)
            continue;
        // The key's spelling is the one the files use.
        CfgReadFloat(handle, &p->scratchSpeed, "detachable/part%d/scracth_speed", i);
        // Counting restarts so that a second load replaces the thresholds. Reading stops at the
        // first missing key: damage0 and damage2 without damage1 give one threshold.
        p->thresholdCount = 0;
        while (p->thresholdCount < PHY_PART_THRESHOLDS &&
               CfgReadFloat(handle, &p->thresholds[p->thresholdCount], "detachable/part%d/damage%d/force", i,
                            p->thresholdCount) == 0)
            p->thresholdCount++;
        CfgReadFloat(handle, &p->mass, "detachable/part%d/mass", i);
        CfgReadFloats(handle, &p->inertiaBox.x, 3, "detachable/part%d/inertiabox", i);
        // The key's presence decides, not its value, so a break force of 0 still makes the part
        // breakable.
        p->breakable = CfgReadFloat(handle, &p->breakForce, "detachable/part%d/break_force", i) == 0;
        p->parentConfigured = parentBody;
    }
    return 0;
}

// Box mass of the part's own body. Its inertia is taken about the mass
// position, then the centre is put back on the body origin as the library
// wants. A mass the library would refuse (a part file without one) leaves the
// body's default mass.
static void PhyPartSetMass(DetachablePart* p)
{
    dMass m;
    dMassSetBoxTotal(&m, p->mass, p->inertiaBox.x, p->inertiaBox.y, p->inertiaBox.z);
    // Moving the mass adds mass times squared distance to the inertia, and that stays when the
    // centre is zeroed. A mass of 2 moved by 1 along x adds 2 about y and about z.
    dMassTranslate(&m, p->massPosition.x, p->massPosition.y, p->massPosition.z);
    m.c[0] = m.c[1] = m.c[2] = 0.0f;
    if (p->mass > 0.0f && dMassCheck(&m))
        PhyBodySetMass(p->detachedBody, &m);
}

void PhyPartsCreate(DetachableParts* parts, PhysWorld* world, dSpaceID parentSpace, unsigned int categoryBits,
                    int tagClass, void* owner, const dBodyID* bodies, int bodyCount)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        // Numbers start at 1 so that 0 can mean no part touched. Both spaces of a part point to
        // this one tag.
        p.tag = GeomTag{tagClass, owner, i + 1};
        p.attachedSpace = dSimpleSpaceCreate(parentSpace);
        dGeomSetCategoryBits(reinterpret_cast<dGeomID>(p.attachedSpace), categoryBits);
        dGeomSetData(reinterpret_cast<dGeomID>(p.attachedSpace), &p.tag);
        const bool inRange = p.parentConfigured >= 0 && p.parentConfigured < bodyCount;
        // With 2 bodies, a configured parent of 2 falls back to 0. The result also indexes the
        // pose and mass centre arrays passed in later, so those must follow the order of bodies.
        p.parentBody = inRange ? p.parentConfigured : 0;
        dBodyID parent = bodyCount > 0 ? bodies[p.parentBody] : nullptr;
        PhyCollSetCreateGeoms(&p.attached, p.attachedSpace, parent, nullptr, categoryBits);
        p.isDetached = 0;
        if (!p.breakable)
            continue;
        p.detachedBody = dBodyCreate(world->world);
        p.detachedSpace = dSimpleSpaceCreate(parentSpace);
        dGeomSetCategoryBits(reinterpret_cast<dGeomID>(p.detachedSpace), PHY_DETACHED_CATEGORY);
        dGeomSetData(reinterpret_cast<dGeomID>(p.detachedSpace), &p.tag);
        // The copy also brings over the attached geometry handles. The creation call that follows
        // resets the count and overwrites them, so the two sets do not share geometry.
        p.detached = p.attached;
        // Offsets are taken from the mass position, where this body has its origin: a sphere at x
        // 1.5 with the mass position at 1.0 sits at 0.5.
        PhyCollSetCreateGeoms(&p.detached, p.detachedSpace, p.detachedBody, &p.massPosition, PHY_DETACHED_CATEGORY);
        PhyPartSetMass(&p);
        // Off until the part breaks: no falling body, no geometry at the origin.
        dBodyDisable(p.detachedBody);
        dGeomDisable(reinterpret_cast<dGeomID>(p.detachedSpace));
    }
}

void PhyPartsSetCollideBits(DetachableParts* parts, unsigned int bits)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        // The library tests the bits of a space before looking inside it, so the space needs them
        // as well as its geometries.
        if (p.attachedSpace)
            dGeomSetCollideBits(reinterpret_cast<dGeomID>(p.attachedSpace), bits);
        PhyCollSetSetCollideBits(&p.attached, bits);
        if (!p.breakable || !p.detachedSpace)
            continue;
        dGeomSetCollideBits(reinterpret_cast<dGeomID>(p.detachedSpace), PHY_DETACHED_COLLIDE);
        PhyCollSetSetCollideBits(&p.detached, PHY_DETACHED_COLLIDE);
    }
}

void PhyPartsReset(DetachableParts* parts)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        p.scratched = 0;
        p.damageLevel = 0;
        p.isDetached = 0;
        p.impactSum = 0.0f;
    }
}

void PhyPartsApplyImpact(DetachableParts* parts, const Mat4* parentPoses, float normalSpeed, const Vec3* position,
                         const Vec3* normal, const Vec3* tangential, int partTouched)
{
    const float speed = std::fabs(normalSpeed);
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        if (p.isDetached)
            continue;
        Vec3 w;
        Mat4TransformPoint(&w, &parentPoses[p.parentBody], &p.joint);
        Vec3 d;
        Vec3Sub(&d, &w, position);
        // Distance from contact to joint, which also sets the fading below: a closing speed of 10
        // adds 10 at distance 0, but 10 / 21, about 0.48, at distance 1.
        float a;
        Vec3Length(&a, &d);
        // A contact exactly at the joint leaves d zero, which avoids a division by zero and gives
        // the touched part no impact.
        if (a > 0.0f)
            Vec3Scale(&d, &d, 1.0f / a);
        if (i + 1 == partTouched) {
            float t;
            Vec3Length(&t, tangential);
            if (t > p.scratchSpeed)
                p.scratched = 1;
            float n;
            // For a unit normal this is the cosine between it and the direction to the joint.
            // Closing at 10 with a cosine of 0.5 adds 5; a joint on the other side of the contact
            // adds nothing.
            Vec3Dot(&n, &d, normal);
            if (n > 0.0f && normalSpeed < 0.0f)
                p.impactSum += n * speed;
        } else if (normalSpeed < 0.0f) {
            // Felt less the farther the contact lies from the part's joint.
            p.impactSum += speed / (20.0f * a * a + 1.0f);
        }
    }
}

static void PhyPartAttachedPose(DetachablePart* p, const Mat4* parentPose)
{
    Mat4 t;
    Mat4Identity(&t);
    Mat4AddTranslation(&t, p->massPosition.x, p->massPosition.y, p->massPosition.z);
    // The parent stands on the left, so the mass position turns with it and the part takes the
    // parent's orientation.
    Mat4Mul(&p->attachedPose, parentPose, &t);
}

void PhyPartsStep(DetachableParts* parts, const Mat4* parentPoses)
{
    // Detached parts are included, so their attached pose keeps following the vehicle.
    for (int i = 0; i < parts->count; i++)
        PhyPartAttachedPose(&parts->parts[i], &parentPoses[parts->parts[i].parentBody]);
}

void PhyPartsUpdatePose(DetachableParts* parts, const Vec3* parentMassCentres)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        // Offsets are worked out afresh from the stored positions, so repeated calls do not add
        // up.
        if (!p.isDetached)
            PhyCollSetShiftOffsets(&p.attached, &parentMassCentres[p.parentBody]);
    }
}

void PhyPartsCheckBreak(DetachableParts* parts, const Mat4* parentPoses, const dBodyID* parentBodies)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        if (p.isDetached)
            continue;
        // Starting at the current level means damage never falls here. With thresholds 10, 20 and
        // 30, a sum of 25 goes from level 0 straight to 2. This must run before the next loop
        // clears the sums of breakable parts; other parts keep adding up until a reset.
        for (int k = p.damageLevel; k < p.thresholdCount; k++) {
            if (p.impactSum > p.thresholds[k])
                p.damageLevel = k + 1;
        }
    }
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        if (p.isDetached || !p.breakable)
            continue;
        if (p.impactSum > p.breakForce)
            PhyPartsDetach(parts, i, &parentPoses[p.parentBody], parentBodies[p.parentBody]);
        // A breakable part judges the impacts of one step alone.
        p.impactSum = 0.0f;
    }
    // Runs after the breaking loop so that a part that has just come off has its pose and velocity
    // read in the same call.
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        if (!p.isDetached || !p.detachedBody)
            continue;
        PhyGetBodyMatrix(p.detachedBody, &p.detachedPose, nullptr);
        const dReal* v = dBodyGetLinearVel(p.detachedBody);
        p.detachedVelocity = Vec3{v[0], v[1], v[2]};
    }
}

int PhyPartsDetach(DetachableParts* parts, int index, const Mat4* parentPose, dBodyID parentBody)
{
    if (index < 0 || index >= parts->count)
        return 1;
    DetachablePart& p = parts->parts[index];
    if (!p.breakable || !p.detachedBody || p.isDetached)
        return 1;
    // Worked out anew from the given parent pose, so the result does not depend on when the poses
    // were last stepped.
    PhyPartAttachedPose(&p, parentPose);
    // A part that comes off at no pose stops its vehicle, the part on it.
    if (PhyGuardSetBodyPose(p.detachedBody, &p.attachedPose, nullptr, parentBody) != 0)
        return 1;
    // Nothing is switched over until the pose has been accepted, so a refusal leaves the part
    // attached.
    dGeomDisable(reinterpret_cast<dGeomID>(p.attachedSpace));
    dVector3 v = {0.0f, 0.0f, 0.0f, 0.0f};
    // Elements 3, 7 and 11 hold the world position. The velocity there includes the parent's spin:
    // at 2 rad/s, a point 1 from the axis gains 2. Without a parent the part starts at rest.
    if (parentBody)
        dBodyGetPointVel(parentBody, p.attachedPose.m[3], p.attachedPose.m[7], p.attachedPose.m[11], v);
    dBodySetLinearVel(p.detachedBody, v[0], v[1], v[2]);
    dBodyEnable(p.detachedBody);
    dGeomEnable(reinterpret_cast<dGeomID>(p.detachedSpace));
    p.isDetached = 1;
    return 0;
}

void PhyPartsApplyDrag(DetachableParts* parts)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        if (!p.isDetached || !p.detachedBody)
            continue;
        const dReal* v = dBodyGetLinearVel(p.detachedBody);
        // The library gathers forces until its next world step and then clears them, so this is
        // meant for one call per step. A velocity of 10 gives a force of -1.
        dBodyAddForce(p.detachedBody, -0.1f * v[0], -0.1f * v[1], -0.1f * v[2]);
    }
}

void PhyPartsExportState(const DetachableParts* parts, DetachablePartState* out)
{
    // Clearing first leaves the detached pose and rest flag of attached parts at zero.
    memset(out, 0, sizeof(*out));
    out->count = parts->count < PHY_PART_EXPORT_MAX ? parts->count : PHY_PART_EXPORT_MAX;
    for (int i = 0; i < out->count; i++) {
        const DetachablePart& p = parts->parts[i];
        DetachablePartInfo& e = out->parts[i];
        StrCopy(e.name, sizeof(e.name), p.name);
        e.scratched = p.scratched;
        e.damageLevel = p.damageLevel;
        e.detached = p.isDetached;
        e.attachedPose = p.attachedPose;
        if (!p.isDetached)
            continue;
        e.detachedPose = p.detachedPose;
        float speed;
        Vec3Length(&speed, &p.detachedVelocity);
        // Uses the velocity stored by the last break check, not the body's present one.
        e.atRest = speed < 0.1f ? 1 : 0;
    }
}

void PhyPartsDestroy(DetachableParts* parts)
{
    for (int i = 0; i < parts->count; i++) {
        DetachablePart& p = parts->parts[i];
        // By default, destroying a space destroys its geometries too, so the handles in the
        // collision sets are dead afterwards.
        if (p.attachedSpace)
            dSpaceDestroy(p.attachedSpace);
        if (p.detachedSpace)
            dSpaceDestroy(p.detachedSpace);
        if (p.detachedBody)
            dBodyDestroy(p.detachedBody);
    }
    // Freed last, since the handles and the tags the spaces point to live in this array.
    PhyPartsFree(parts);
}

void PhyPartsFree(DetachableParts* parts)
{
    MemFree(parts->parts);
    parts->parts = nullptr;
    // A zero count makes the loops over the parts do nothing once the array is gone.
    parts->count = 0;
}
