// Collision sets: the spheres and boxes that give one rigid body its
// collision shape, read from a vehicle's configuration file and turned into
// geometries of the dynamics library riding on the body.
#pragma once

#include "engine/core/maths.h"

#include <ode/ode.h>

#include <cstdint>

enum { COLL_SET_MAX_SPHERES = 10, COLL_SET_MAX_BOXES = 10 };

struct CollSphere {
    Vec3 position; // relative to the body
    float radius;
};

struct CollBox {
    Vec3 position;
    Vec3 size;
    float pitch; // degrees
    float yaw;   // degrees
};

struct CollisionSet {
    int32_t sphereCount;
    CollSphere spheres[COLL_SET_MAX_SPHERES];
    int32_t boxCount;
    CollBox boxes[COLL_SET_MAX_BOXES];
    int32_t geomCount;
    dGeomID geoms[COLL_SET_MAX_SPHERES + COLL_SET_MAX_BOXES]; // spheres first
};

// Reads the set called name ("coll/<name>/numspheres" and the rest; missing
// values read 0). 0; 1 with an empty set when a count is negative or above
// 10, or a radius or box size is negative, the key named (CfgNameRefusedKey).
int PhyCollSetLoad(CollisionSet* set, int handle, const char* name);

// Creates the set's geometries in space with the category bits, riding on
// body at offset (position - centre), or position alone without a centre;
// boxes are turned by their pitch about x, then their yaw about y. Without a
// body the geometries are placed at those poses in the world.
void PhyCollSetCreateGeoms(CollisionSet* set, dSpaceID space, dBodyID body, const Vec3* centre,
                           unsigned int categoryBits);

// Collide bits of every geometry of the set.
void PhyCollSetSetCollideBits(CollisionSet* set, unsigned int bits);

// Offset positions become (position - point): the geometries follow a body
// whose mass centre, and so its origin, moved to point.
void PhyCollSetShiftOffsets(CollisionSet* set, const Vec3* point);

// Offset positions become b x (a x position); boxes turn by b x a x their own
// pitch and yaw.
void PhyCollSetSetOffsets(CollisionSet* set, const Mat4* a, const Mat4* b);
// Its two halves: the positions, with b x a into *ba, and then the boxes'
// turns by ba. Nothing but a collision pass reads the turns, so a caller may
// leave them until one could.
void PhyCollSetSetOffsetPositions(CollisionSet* set, const Mat4* a, const Mat4* b, Mat4* ba);
void PhyCollSetSetOffsetTurns(CollisionSet* set, const Mat4* ba);
