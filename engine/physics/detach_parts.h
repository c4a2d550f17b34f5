// Detachable parts of cars and karts: body panels that ride on a parent body
// of the vehicle, collect damage from the impacts the contact rules report,
// get scratched, and (when breakable) break off to fly as bodies of their own.
#pragma once

#include "engine/physics/coll_set.h"
#include "engine/physics/phys_contact.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

enum {
    PHY_PART_NAME_SIZE = 100,
    PHY_PART_THRESHOLDS = 3,
    // A vehicle file asking for more parts than this is refused.
    PHY_MAX_PARTS = 100,
    PHY_PART_EXPORT_MAX = 15,
};

struct DetachablePart {
    char name[PHY_PART_NAME_SIZE]; // also the name of its collision set
    Vec3 joint;                    // where impacts are measured from, in the parent's frame
    Vec3 massPosition;             // where the part's own body sits, in the parent's frame
    float mass;
    Vec3 inertiaBox;    // side lengths of the box giving the inertia
    float scratchSpeed; // tangential contact speed that scratches it
    int32_t thresholdCount;
    float thresholds[PHY_PART_THRESHOLDS]; // impact sums of the damage levels
    int32_t breakable;
    float breakForce;
    float impactSum;
    int32_t scratched;
    int32_t damageLevel; // 0..thresholdCount
    int32_t parentConfigured;
    int32_t parentBody; // in use: the configured one, or 0 when out of range
    dSpaceID attachedSpace;
    CollisionSet attached;
    GeomTag tag; // {vehicle's class, vehicle, part number from 1}
    dSpaceID detachedSpace;
    CollisionSet detached;
    dBodyID detachedBody;
    int32_t isDetached;
    Mat4 detachedPose;
    Vec3 detachedVelocity;
    Mat4 attachedPose; // parent pose x translation(massPosition)
};

// The parts of one vehicle. The array must not move once the parts are
// created: their tags are the user data of their spaces.
struct DetachableParts {
    void* owner;
    int32_t count;
    DetachablePart* parts;
};

// What the game module reads of one part; 244 bytes.
struct DetachablePartInfo {
    char name[PHY_PART_NAME_SIZE];
    int32_t scratched;
    int32_t damageLevel;
    int32_t detached;
    Mat4 detachedPose; // detached parts only
    Mat4 attachedPose;
    int32_t atRest; // detached and slower than 0.1 m/s
};
static_assert(sizeof(DetachablePartInfo) == 244, "part entry of the export record");

struct DetachablePartState {
    int32_t count; // at most 15
    DetachablePartInfo parts[PHY_PART_EXPORT_MAX];
};
static_assert(sizeof(DetachablePartState) == 4 + 15 * 244, "export record of the parts");

// Appends "detachable/numparts" parts with name (cut to 99 characters),
// joint, mass position and the collision set of that name. 0 (also for no
// parts); 1 with nothing appended when the count is negative or above
// PHY_MAX_PARTS, a collision set is refused or memory runs out.
int PhyPartsLoadGeometry(DetachableParts* parts, int handle);

// For each part the file names that matches a loaded part (first match,
// case ignored): scratch speed, damage thresholds, mass, inertia box, break
// force (present = breakable); its configured parent becomes parentBody.
// 0; 1 when the file's part count is negative or above PHY_MAX_PARTS.
int PhyPartsLoadParams(DetachableParts* parts, int handle, int parentBody);

// Builds every part in world: its attached sub-space in parentSpace with the
// category bits and tag {tagClass, owner, number}, the set's geometries on
// its parent body (bodies[parentConfigured], else bodies[0]); a breakable
// part also gets its own body and detached sub-space (category 8192, same
// tag), both switched off until it breaks.
void PhyPartsCreate(DetachableParts* parts, PhysWorld* world, dSpaceID parentSpace, unsigned int categoryBits,
                    int tagClass, void* owner, const dBodyID* bodies, int bodyCount);

// Attached geometry gets bits; the detached geometry of breakable parts
// meets the track and objects only (3).
void PhyPartsSetCollideBits(DetachableParts* parts, unsigned int bits);

// Repaired: no scratch, damage, detachment or impacts.
void PhyPartsReset(DetachableParts* parts);

// One contact of the vehicle (normal speed negative while closing). The part
// touched (number from 1, 0 = none) may be scratched and takes the impact
// along its joint direction; every other attached part takes |speed| faded by
// its distance from the contact.
void PhyPartsApplyImpact(DetachableParts* parts, const Mat4* parentPoses, float normalSpeed, const Vec3* position,
                         const Vec3* normal, const Vec3* tangential, int partTouched);

// Attached pose of every part = its parent pose x translation(mass position).
void PhyPartsStep(DetachableParts* parts, const Mat4* parentPoses);

// Attached geometry follows its parent's mass centre.
void PhyPartsUpdatePose(DetachableParts* parts, const Vec3* parentMassCentres);

// Damage levels from the impact sums; breakable parts whose sum of this step
// passed their break force come off (their sums restart every step); the
// poses and velocities of detached parts are read back.
void PhyPartsCheckBreak(DetachableParts* parts, const Mat4* parentPoses, const dBodyID* parentBodies);

// Breaks part index (0-based) off at parent pose x translation(mass position)
// with the parent's velocity there. 1 for a bad index or a part that cannot
// break, or a pose refused (the vehicle holding parentBody, or else the part,
// stopped as the world's guard stops one, named); else 0.
int PhyPartsDetach(DetachableParts* parts, int index, const Mat4* parentPose, dBodyID parentBody);

// Air drag on the detached parts: -0.1 x velocity.
void PhyPartsApplyDrag(DetachableParts* parts);

// The first 15 parts for the game module (record cleared first).
void PhyPartsExportState(const DetachableParts* parts, DetachablePartState* out);

// Destroys the parts' spaces and bodies (before the vehicle's own space),
// then frees the array.
void PhyPartsDestroy(DetachableParts* parts);

// Frees the array of parts that were never created.
void PhyPartsFree(DetachableParts* parts);
