// Collision inside a world step: the tag behind every geometry, the contact
// summaries each world keeps per pair of parts, and the buffer of collision
// events between riders and obstacles.
#pragma once

#include "engine/core/maths.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

// Identifies a collision geometry; kept as the user data of the space that
// holds it.
struct GeomTag {
    int32_t tagClass;  // one class bit
    void* owner;       // vehicle record, track surface, world or rider mass
    int32_t subIndex;  // body part, wheel or placement number
};

// A first contact kept until a reader takes it.
struct ContactReportSlot {
    int32_t filled;
    int32_t material1;
    int32_t material2;
    Vec3 position;
    Vec3 normal;
    float normalSpeed;
};

// Contacts of one ordered pair of tags, summed over a step, then averaged.
struct ContactSummary {
    GeomTag* tag1;
    GeomTag* tag2;
    int32_t serial;
    int32_t age;  // steps in contact; 0 = none in the last step
    int32_t material1;
    int32_t material2;
    int32_t count;
    float normalSpeed;
    Vec3 position;
    Vec3 normal;
    Vec3 tangential;
    ContactReportSlot slots[2];
};

enum { PHY_CONTACT_SUMMARIES = 20 };

// One collision between two parties; nine four-byte fields.
struct WorldEvent {
    int32_t party1Class;
    int32_t party1Id;
    int32_t party2Class;
    int32_t party2Id;
    float normalSpeed;
    int32_t startTime;  // ms of the buffer clock
    int32_t active;
    int32_t lastContact;
    int32_t ended;
};
static_assert(sizeof(WorldEvent) == 36);

// A world's collision events: ended entries first, then the pending ones.
struct WorldEventBuffer {
    int32_t mode;  // 0 = off
    int32_t time;  // ms
    int32_t capacity;
    int32_t count;
    int32_t pending;
    WorldEvent* entries;
};

// The collision callback the step hands to dSpaceCollide; context is the world.
void PhyNearCallback(void* context, dGeomID g1, dGeomID g2);

// Called by the step around collision: clear the 20 summaries before it,
// finish them after it (whether or not collision ran).
void PhyWorldContactsBegin(PhysWorld* world);
void PhyWorldContactsEnd(PhysWorld* world);

// Ends events whose pair has not touched for a second, then advances the
// buffer clock by ms. 1 for a bad world index or while the event mode is 0.
int PhyEventBufferAdvance(int worldIndex, int ms);
