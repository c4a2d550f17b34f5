// Collision inside a world step: the tag behind every geometry, the contact
// rules that choose and mix the surface of every contact from the two sides'
// materials and masses, the contact summaries each world keeps per pair of
// parts for its readers, and the buffer of collision events between riders
// and obstacles.
#pragma once

#include "engine/core/maths.h"
#include "interface/world_records.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

// What a tagged geometry is; one bit each. The owner behind the tag and the
// material its contacts use follow from the class.
enum GeomTagClass {
    GEOM_BIKE_BODY = 1,
    GEOM_BIKE_WHEEL = 2,
    GEOM_REMOTE_BIKE_BODY = 8,
    GEOM_REMOTE_BIKE_WHEEL = 16,
    GEOM_TRACK_MESH = 32,        // owner the TrackSurface; side = triangle
    GEOM_TRACK_OBJECT_MESH = 64, // owner the TrackSurface; side = triangle
    GEOM_TRACK_OBJECT_BOX = 128, // owner the PhysWorld; sub-index = placement
    GEOM_CAR_BODY = 256,
    GEOM_CAR_WHEEL = 512,
    GEOM_REMOTE_CAR_BODY = 1024,
    GEOM_REMOTE_CAR_WHEEL = 2048,
    GEOM_KART_BODY = 4096,
    GEOM_KART_WHEEL = 8192,
    GEOM_REMOTE_KART_BODY = 0x4000,
    GEOM_REMOTE_KART_WHEEL = 0x8000,
    GEOM_RIDER = 0x10000, // owner the rider body's mass (PhyRiderTag)
    GEOM_TRACK_HEIGHTFIELD = 0x20000,
};

// Category bits of geometries and spaces; a pair is tested when one side's
// category meets the other's collide bits.
enum CollisionCategory {
    COLL_CAT_TRACK = 1,
    COLL_CAT_OBJECTS = 2,
    COLL_CAT_BIKE_BODY = 0x100,
    COLL_CAT_BIKE_WHEEL = 0x200,
    COLL_CAT_REMOTE_BIKE_BODY = 0x400,
    COLL_CAT_REMOTE_BIKE_WHEEL = 0x800,
    COLL_CAT_RIDER = 0x1000,
};

// Identifies a collision geometry; kept as the user data of the space that
// holds it.
struct GeomTag {
    int32_t tagClass; // one class bit
    void* owner;      // vehicle record, track surface, world or rider mass
    int32_t subIndex; // body part, wheel or placement number
};

// A rider body's tag, made and read only through these two: its owner is the
// body's mass in kg, which the contact rules weigh the rider with.
inline GeomTag PhyRiderTag(double* mass, int subIndex)
{
    return GeomTag{GEOM_RIDER, mass, subIndex};
}

inline double PhyRiderTagMass(const GeomTag* tag)
{
    return *static_cast<const double*>(tag->owner);
}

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
    int32_t age; // steps in contact; 0 = none in the last step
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
    int32_t startTime; // ms of the buffer clock
    int32_t active;
    int32_t lastContact;
    int32_t ended;
};
static_assert(sizeof(WorldEvent) == 36);

// A world's collision events: ended entries first, then the pending ones.
struct WorldEventBuffer {
    int32_t mode; // 0 = off
    int32_t time; // ms
    int32_t capacity;
    int32_t count;
    int32_t pending;
    WorldEvent* entries;
};

// Surface values of one contact.
struct ContactSurfaceValues {
    float mu;
    float bounce;
    float erp;
    float cfm;
};

// The collision callback the step hands to dSpaceCollide; context is the
// world. Descends into spaces, collides geometries (at most 100 contacts a
// pair) and makes a contact joint per contact the rules let through.
void PhyNearCallback(void* context, dGeomID g1, dGeomID g2);

// The tag of a geometry (the user data of its space), or null.
GeomTag* PhyGeomTag(dGeomID g);

// The rules of one contact: -1 no contact, 0 use the values, 1 use the
// fallback surface (a side without tag or material). Records collision events,
// tells the vehicle models and sums the contact into the world's summaries.
int PhyContactSurface(PhysWorld* world, dGeomID g1, dGeomID g2, const dContactGeom* contact, ContactSurfaceValues* out);

// Contact material row 1..11 of a tag; side is the contact's side index for
// the tag's geometry (the triangle of a mesh). 0 when there is none.
int PhyTagMaterial(const GeomTag* tag, int side, const Vec3* position);

// Mass of the tag's owner: 0, or 1 (mass 0) when the tag has none.
int PhyTagMass(const GeomTag* tag, float* mass);

// Event party of a tag: its class and id, or EVENT_PARTY_NONE and -1.
void PhyTagEventId(const GeomTag* tag, int* partyClass, int* partyId);

// Hands a contact to the impact entry of the owner's kind (cars and karts:
// their detachable parts and wheels; bikes act through the joints and
// summaries alone).
void PhyContactDispatch(const GeomTag* tag, int material1, int material2, float normalSpeed, const Vec3* position,
                        const Vec3* normal, const Vec3* tangential);

// Adds a contact to the summary of the ordered pair (tag1, tag2), taking a
// free summary with a new serial for a new pair. 0, or 1 when all 20 are busy.
int PhyContactSumAdd(PhysWorld* world, GeomTag* tag1, GeomTag* tag2, int material1, int material2, float normalSpeed,
                     const Vec3* position, const Vec3* normal, const Vec3* tangential);

// The report a summary holds for reader slot 0 or 1: the first-contact report
// while the slot is filled, else the continuing contact. 0, or 1 when the pair
// is not in contact and the slot is empty.
int PhyContactSumGet(const ContactSummary* summary, int slot, CollisionReport* out);

// Called by the step around collision: clear the 20 summaries before it,
// finish them after it (whether or not collision ran).
void PhyWorldContactsBegin(PhysWorld* world);
void PhyWorldContactsEnd(PhysWorld* world);

// ---- Engine operations (world index 1..3; 1 for another) ----

// Reports of the summaries for reader slot 0 or 1, at most capacity; every
// slot looked at is emptied. 1 also for another slot.
int PhyWorldGetCollisions(int worldIndex, CollisionReport* out, int* count, int capacity, int slot);

// Stores the collide mode and applies it to every bike of the world: nonzero
// keeps local bikes off remote ones and remote bikes off everything.
int PhyWorldSetCollideMode(int worldIndex, int mode);

// Sets the event mode, only while it is still 0 (the first call wins).
// Bit 0: remote bikes meet each other; bit 1: they meet track objects; 2 and
// above: track objects are event parties.
int PhyEventBufferEnable(int worldIndex, int mode);

// The next four return 1 also while the event mode is 0.

// Sets the buffer clock to timeMs and forgets every event.
int PhyEventBufferReset(int worldIndex, int timeMs);

// From *position on, the first ended event: copied out, *position moved
// behind it, 0; 1 when there is none.
int PhyEventBufferNext(int worldIndex, int* position, WorldEventInfo* out);

// Clears the ended flag of every event: its readers have seen them.
int PhyEventBufferClear(int worldIndex);

// Ends events whose pair has not touched for a second, then advances the
// buffer clock by ms. The step calls it after every step.
int PhyEventBufferAdvance(int worldIndex, int ms);
