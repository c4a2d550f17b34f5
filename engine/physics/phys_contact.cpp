// Contacts inside a world step: the rules that decide each contact by the
// tags of its two geometries, the summaries per pair of parts, and the
// collision-event buffer with its engine operations.
#include "engine/physics/phys_contact.h"

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/vehicle_steps.h"

#include <cmath>
#include <cstring>
#include <iterator>

enum { PHY_MAX_CONTACTS = 100 };

// Tag classes by what they are.
constexpr int kBodyTags = GEOM_BIKE_BODY | GEOM_REMOTE_BIKE_BODY | GEOM_CAR_BODY | GEOM_REMOTE_CAR_BODY |
                          GEOM_KART_BODY | GEOM_REMOTE_KART_BODY;
constexpr int kWheelTags = GEOM_BIKE_WHEEL | GEOM_REMOTE_BIKE_WHEEL | GEOM_CAR_WHEEL | GEOM_REMOTE_CAR_WHEEL |
                           GEOM_KART_WHEEL | GEOM_REMOTE_KART_WHEEL;
constexpr int kLocalRiderTags = GEOM_BIKE_BODY | GEOM_BIKE_WHEEL | GEOM_KART_BODY | GEOM_KART_WHEEL;
constexpr int kRemoteRiderTags =
    GEOM_REMOTE_BIKE_BODY | GEOM_REMOTE_BIKE_WHEEL | GEOM_REMOTE_KART_BODY | GEOM_REMOTE_KART_WHEEL;
constexpr int kObjectTags = GEOM_TRACK_OBJECT_MESH | GEOM_TRACK_OBJECT_BOX;

// Contact material rows.
enum {
    MAT_HARD = 1,
    MAT_GRASS = 2,
    MAT_SOIL = 3,
    MAT_SAND = 4,
    MAT_OBJECT_KIND1 = 5,
    MAT_TYRE = 6,
    MAT_OBJECT_KIND3 = 7,
    MAT_HAYBALE = 8,
    MAT_PLASTIC = 9,
    MAT_VEHICLE = 10,
    MAT_RIDER = 11,
};

GeomTag* PhyGeomTag(dGeomID g)
{
    dSpaceID space = dGeomGetSpace(g);
    if (!space)
        return nullptr;
    return static_cast<GeomTag*>(dGeomGetData(reinterpret_cast<dGeomID>(space)));
}

// Velocity of the geometry's body at a point; at rest without a body.
static Vec3 PhyGeomPointVel(dGeomID g, const Vec3* p)
{
    dBodyID body = dGeomGetBody(g);
    if (!body)
        return Vec3{0.0f, 0.0f, 0.0f};
    dVector3 v;
    dBodyGetPointVel(body, p->x, p->y, p->z, v);
    return Vec3{v[0], v[1], v[2]};
}

// ---- Tags ----

int PhyTagMaterial(const GeomTag* tag, int side, const Vec3* position)
{
    const int cls = tag->tagClass;
    if (cls & kBodyTags)
        return MAT_VEHICLE;
    if (cls & kWheelTags)
        return MAT_TYRE;
    switch (cls) {
    case GEOM_RIDER:
        return MAT_RIDER;
    case GEOM_TRACK_MESH: {
        const auto* surface = static_cast<const TrackSurface*>(tag->owner);
        if (side < 0 || side >= surface->triangleCount || !surface->triangleClasses)
            return 0;
        switch (surface->triangleClasses[side]) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 8:
            return MAT_HARD; // asphalt, concrete, kerbs and the other hard classes
        case 4:
        case 9:
            return MAT_GRASS;
        case 5:
            return MAT_SAND;
        case 7:
            return MAT_SOIL;
        default:
            return 0;
        }
    }
    case GEOM_TRACK_OBJECT_MESH: {
        static const int kByKind[] = {MAT_HARD, MAT_OBJECT_KIND1, MAT_TYRE, MAT_OBJECT_KIND3, MAT_HAYBALE, MAT_PLASTIC};
        const auto* surface = static_cast<const TrackSurface*>(tag->owner);
        if (side < 0 || side >= surface->objectTriangleCount || !surface->objectMaterials)
            return 0;
        const int kind = surface->objectMaterials[side];
        return kind >= 0 && kind < static_cast<int>(std::size(kByKind)) ? kByKind[kind] : 0;
    }
    case GEOM_TRACK_OBJECT_BOX: {
        const auto* w = static_cast<const PhysWorld*>(tag->owner);
        const TrackPhysics& t = w->track;
        if (tag->subIndex < 0 || tag->subIndex >= t.placementCount)
            return 0;
        const int type = t.placements[tag->subIndex].type;
        if (type < 0 || type >= t.typeCount)
            return 0;
        switch (t.types[type].material) {
        case OBJ_MAT_CONCRETE:
            return MAT_HARD;
        case OBJ_MAT_TIRE:
            return MAT_TYRE;
        case OBJ_MAT_HAYBALE:
            return MAT_HAYBALE;
        case OBJ_MAT_PLASTIC:
            return MAT_PLASTIC;
        default:
            return 0;
        }
    }
    case GEOM_TRACK_HEIGHTFIELD: {
        int32_t ground = -1;
        SrfGridQuery(static_cast<const TrackSurface*>(tag->owner), &ground, nullptr, position->x, position->z);
        switch (ground) {
        case 4:
            return MAT_GRASS;
        case 5:
            return MAT_SAND;
        case 13:
            return MAT_HARD;
        default:
            return MAT_SOIL;
        }
    }
    default:
        return 0;
    }
}

// Vehicle kind whose record owns a geometry of the tag class, or -1.
static int PhyTagVehicleKind(int tagClass)
{
    switch (tagClass) {
    case GEOM_BIKE_BODY:
    case GEOM_BIKE_WHEEL:
        return VEH_BIKE_LOCAL;
    case GEOM_REMOTE_BIKE_BODY:
    case GEOM_REMOTE_BIKE_WHEEL:
        return VEH_BIKE_REMOTE;
    case GEOM_CAR_BODY:
    case GEOM_CAR_WHEEL:
        return VEH_CAR_LOCAL;
    case GEOM_REMOTE_CAR_BODY:
    case GEOM_REMOTE_CAR_WHEEL:
        return VEH_CAR_REMOTE;
    case GEOM_KART_BODY:
    case GEOM_KART_WHEEL:
        return VEH_KART_LOCAL;
    case GEOM_REMOTE_KART_BODY:
    case GEOM_REMOTE_KART_WHEEL:
        return VEH_KART_REMOTE;
    default:
        return -1;
    }
}

int PhyTagMass(const GeomTag* tag, float* mass)
{
    *mass = 0.0f;
    if (tag->tagClass == GEOM_RIDER) {
        *mass = static_cast<float>(PhyRiderTagMass(tag));
        return 0;
    }
    const PhyVehicleModel* m = PhyVehicleModelOf(PhyTagVehicleKind(tag->tagClass));
    if (!m || !m->contactMass)
        return 1;
    // A rider who has fallen off no longer weighs on the vehicle.
    const int aboard = !(m->riderFallen && m->riderFallen(tag->owner));
    *mass = static_cast<float>(m->contactMass(tag->owner, aboard));
    return 0;
}

void PhyTagEventId(const GeomTag* tag, int* partyClass, int* partyId)
{
    *partyClass = EVENT_PARTY_NONE;
    *partyId = -1;
    const int cls = tag->tagClass;
    if (cls & kObjectTags) {
        *partyClass = EVENT_PARTY_OBJECT;
        *partyId = 0;
        return;
    }
    if (cls & (GEOM_BIKE_BODY | GEOM_BIKE_WHEEL))
        *partyClass = EVENT_PARTY_LOCAL_BIKE;
    else if (cls & (GEOM_REMOTE_BIKE_BODY | GEOM_REMOTE_BIKE_WHEEL))
        *partyClass = EVENT_PARTY_REMOTE_BIKE;
    else if (cls & (GEOM_KART_BODY | GEOM_KART_WHEEL))
        *partyClass = EVENT_PARTY_LOCAL_KART;
    else if (cls & (GEOM_REMOTE_KART_BODY | GEOM_REMOTE_KART_WHEEL))
        *partyClass = EVENT_PARTY_REMOTE_KART;
    else
        return;
    // Every vehicle record starts with its global id.
    *partyId = *static_cast<const int32_t*>(tag->owner);
}

void PhyContactDispatch(const GeomTag* tag, int, int, float normalSpeed, const Vec3* position, const Vec3* normal,
                        const Vec3* tangential)
{
    const PhyVehicleModel* m = PhyVehicleModelOf(PhyTagVehicleKind(tag->tagClass));
    if (m && m->impact)
        m->impact(tag->owner, (tag->tagClass & kWheelTags) != 0, tag->subIndex, normalSpeed, position, normal,
                  tangential);
}

// ---- Events ----

// Event role of a tag: 2 a local rider, 3 a remote one, 1 a track object
// (from event mode 2 on), 0 none.
static int PhyEventRole(const GeomTag* tag, int mode)
{
    if (tag->tagClass & kLocalRiderTags)
        return 2;
    if (tag->tagClass & kRemoteRiderTags)
        return 3;
    if ((tag->tagClass & kObjectTags) && mode >= 2)
        return 1;
    return 0;
}

// The pending events are the newest ones of the array in use.
static void PhyEventBufferCheck(const WorldEventBuffer& b)
{
    MRV_ASSERT(b.pending >= 0 && b.pending <= b.count && b.count <= b.capacity && (b.count == 0 || b.entries));
}

// Refreshes the pending event of the two parties, or starts one.
static void PhyEventRecord(WorldEventBuffer* b, const int party[4], float normalSpeed)
{
    PhyEventBufferCheck(*b);
    for (int i = b->count - b->pending; i < b->count; i++) {
        WorldEvent& e = b->entries[i];
        const bool same =
            e.party1Class == party[0] && e.party1Id == party[1] && e.party2Class == party[2] && e.party2Id == party[3];
        const bool swapped =
            e.party1Class == party[2] && e.party1Id == party[3] && e.party2Class == party[0] && e.party2Id == party[1];
        if (same || swapped) {
            e.lastContact = b->time;
            return;
        }
    }
    if (b->count == b->capacity) {
        const int capacity = b->capacity > 0 ? 2 * b->capacity : 1;
        if (capacity > INT32_MAX / static_cast<int>(sizeof(WorldEvent)))
            return;
        auto* grown = static_cast<WorldEvent*>(MemRealloc(b->entries, capacity * static_cast<int>(sizeof(WorldEvent))));
        if (!grown)
            return; // the event goes unrecorded; the contact itself is not affected
        b->entries = grown;
        b->capacity = capacity;
    }
    b->entries[b->count] = WorldEvent{party[0], party[1], party[2], party[3], normalSpeed, b->time, 1, b->time, 0};
    b->count++;
    b->pending++;
    PhyEventBufferCheck(*b);
}

// ---- Contact rules ----

int PhyContactSurface(PhysWorld* world, dGeomID g1, dGeomID g2, const dContactGeom* contact, ContactSurfaceValues* out)
{
    GeomTag* tag1 = PhyGeomTag(g1);
    GeomTag* tag2 = PhyGeomTag(g2);
    if (!tag1 || !tag2)
        return 1;
    const Vec3 position{contact->pos[0], contact->pos[1], contact->pos[2]};
    const Vec3 normal{contact->normal[0], contact->normal[1], contact->normal[2]};
    Vec3 v;
    const Vec3 v1 = PhyGeomPointVel(g1, &position);
    const Vec3 v2 = PhyGeomPointVel(g2, &position);
    Vec3Sub(&v, &v1, &v2);
    float vn;
    Vec3Dot(&vn, &v, &normal);

    const int mode = world->events.mode;
    if (mode != 0) {
        const int role1 = PhyEventRole(tag1, mode);
        const int role2 = PhyEventRole(tag2, mode);
        if (role1 && role2) {
            int party[4];
            PhyTagEventId(tag1, &party[0], &party[1]);
            PhyTagEventId(tag2, &party[2], &party[3]);
            PhyEventRecord(&world->events, party, vn);
            // Without a local rider the pair is an event, never a contact.
            if (role1 != 2 && role2 != 2)
                return -1;
        }
    }

    const int m1 = PhyTagMaterial(tag1, contact->side1, &position);
    const int m2 = PhyTagMaterial(tag2, contact->side2, &position);
    if (m1 == 0 || m2 == 0)
        return 1;
    float mass1;
    float mass2;
    const int none1 = PhyTagMass(tag1, &mass1);
    const int none2 = PhyTagMass(tag2, &mass2);
    if (none1)
        mass1 = mass2;
    if (none2)
        mass2 = mass1;

    const ContactMaterial* c1 = PhyContactMaterialGet(m1);
    const ContactMaterial* c2 = PhyContactMaterialGet(m2);
    const float h = static_cast<float>(PhyStepMs()) * 0.001f;
    const float kp = 0.5f * (mass1 * c1->stiffness + mass2 * c2->stiffness);
    const float kd = 1.8f * std::sqrt((mass1 + mass2) * kp);
    out->mu = std::sqrt(c1->mu * c2->mu);
    out->bounce = std::sqrt(c1->bounce * c2->bounce);
    out->erp = h * kp / (h * kp + kd);
    out->cfm = 1.0f / (h * kp + kd);

    Vec3 tangential;
    Vec3MulAdd(&tangential, &v, &normal, -vn);
    PhyContactDispatch(tag1, m1, m2, vn, &position, &normal, &tangential);
    PhyContactDispatch(tag2, m1, m2, vn, &position, &normal, &tangential);
    PhyContactSumAdd(world, tag1, tag2, m1, m2, vn, &position, &normal, &tangential);
    return 0;
}

// What colliding g1 with g2 (one of them a space) would have done to the
// spaces besides calling back: the space iterated against is cleaned, which
// moves its geometries that moved since to the front of its list. The order
// of later passes, and so of their contacts, stays as without the skip.
static void PhySpacesCleanAsCollided(dGeomID g1, dGeomID g2)
{
    dSpaceID s1 = dGeomIsSpace(g1) ? reinterpret_cast<dSpaceID>(g1) : nullptr;
    dSpaceID s2 = dGeomIsSpace(g2) ? reinterpret_cast<dSpaceID>(g2) : nullptr;
    if (s1 && s2) {
        // Spaces at different depths: the deeper one counts as a geometry.
        const int l1 = dSpaceGetSublevel(s1), l2 = dSpaceGetSublevel(s2);
        if (l1 > l2)
            s2 = nullptr;
        else if (l1 < l2)
            s1 = nullptr;
    }
    if (s1 && s2) {
        // The space with fewer geometries is walked; the other is collided
        // against, and so cleaned, when there was anything to walk.
        const int n1 = dSpaceGetNumGeoms(s1), n2 = dSpaceGetNumGeoms(s2);
        if (n1 < n2 && n1 > 0)
            dSpaceClean(s2);
        else if (n1 >= n2 && n2 > 0)
            dSpaceClean(s1);
        return;
    }
    if (s1)
        dSpaceClean(s1);
    else if (s2)
        dSpaceClean(s2);
}

// The near callback for a vehicle's children (g1) against the track's (g2)
// once PhyTrackSpaceClear found them clear: what it would do with them, the
// cleaning of the spaces, and no pair test. A child space would be the one
// cleaned, against a track space of one mesh, and it was, with the vehicle's.
static void PhyClearCallback(void*, dGeomID g1, dGeomID g2)
{
    if (dGeomIsEnabled(g1) && dGeomIsEnabled(g2) && !dGeomIsSpace(g1))
        PhySpacesCleanAsCollided(g1, g2);
}

void PhyNearCallback(void* context, dGeomID g1, dGeomID g2)
{
    auto* w = static_cast<PhysWorld*>(context);
    if (!dGeomIsEnabled(g1) || !dGeomIsEnabled(g2))
        return;
    if (dGeomIsSpace(g1) || dGeomIsSpace(g2)) {
        // A bike part's space well clear of a track mesh: each of its
        // geometries would be found clear below, one by one.
        if (PhyMeshPairClear(&w->track.clearance, &w->surface, g1, g2) ||
            PhyMeshPairClear(&w->track.objectClearance, &w->surface, g1, g2)) {
            PhySpacesCleanAsCollided(g1, g2);
            return;
        }
        // A whole vehicle clear of the track: the pass still walks the two
        // spaces, which cleans and bounds them as before, but every pair it
        // finds is one the callback would only clean for. The walk goes over
        // the track's children against the vehicle's space, cleaned by now:
        // with the track's child spaces clean and bounded as well (nothing
        // of the track moved), it would change nothing at all.
        if (!PhyTrackSpaceClear(w, g1, g2))
            dSpaceCollide2(g1, g2, context, PhyNearCallback);
        else if (!OdeSpaceChildrenClean(w->track.trackSpace))
            dSpaceCollide2(g1, g2, context, PhyClearCallback);
        return;
    }
    // A body part well clear of a track mesh would find no triangle there.
    if (PhyMeshPairClear(&w->track.clearance, &w->surface, g1, g2) ||
        PhyMeshPairClear(&w->track.objectClearance, &w->surface, g1, g2))
        return;
    // Colliders other than the triangle mesh leave the sides as they find them.
    dContact contacts[PHY_MAX_CONTACTS];
    for (dContact& c : contacts) {
        c.geom.side1 = -1;
        c.geom.side2 = -1;
    }
    const int n = dCollide(g1, g2, PHY_MAX_CONTACTS, &contacts[0].geom, sizeof(dContact));
    MRV_ASSERT(n >= 0 && n <= PHY_MAX_CONTACTS);
    for (int i = 0; i < n; i++) {
        dContact& c = contacts[i];
        // The triangle-mesh collider now and then hands back a contact of
        // no finite depth: as a joint it would turn both bodies' state into
        // NaN in the solve.
        const dContactGeom& g = c.geom;
        if (!(std::isfinite(g.depth) && std::isfinite(g.pos[0]) && std::isfinite(g.pos[1]) && std::isfinite(g.pos[2]) &&
              std::isfinite(g.normal[0]) && std::isfinite(g.normal[1]) && std::isfinite(g.normal[2])))
            continue;
        ContactSurfaceValues values;
        const int r = PhyContactSurface(w, g1, g2, &c.geom, &values);
        if (r < 0)
            continue;
        memset(&c.surface, 0, sizeof(c.surface));
        if (r == 0) {
            c.surface.mode = dContactBounce | dContactSoftERP | dContactSoftCFM;
            c.surface.mu = values.mu;
            c.surface.bounce = values.bounce;
            c.surface.bounce_vel = 1.0f;
            c.surface.soft_erp = values.erp;
            c.surface.soft_cfm = values.cfm;
        } else {
            c.surface.mode = dContactSoftERP | dContactSoftCFM;
            c.surface.mu = 300.0f;
            c.surface.soft_erp = 0.005f;
            c.surface.soft_cfm = 0.00005f;
        }
        dJointID j = dJointCreateContact(w->world, w->contactGroup, &c);
        dJointAttach(j, dGeomGetBody(g1), dGeomGetBody(g2));
    }
}

// ---- Summaries ----

int PhyContactSumAdd(PhysWorld* world, GeomTag* tag1, GeomTag* tag2, int material1, int material2, float normalSpeed,
                     const Vec3* position, const Vec3* normal, const Vec3* tangential)
{
    MRV_ASSERT(world && tag1 && tag2 && position && normal && tangential);
    ContactSummary* cs = nullptr;
    for (ContactSummary& s : world->contacts) {
        if (s.tag1 == tag1 && s.tag2 == tag2) {
            cs = &s;
            break;
        }
    }
    if (!cs) {
        for (ContactSummary& s : world->contacts) {
            if (s.count == 0 && s.age == 0 && !s.slots[0].filled && !s.slots[1].filled) {
                cs = &s;
                break;
            }
        }
        if (!cs)
            return 1;
        cs->tag1 = tag1;
        cs->tag2 = tag2;
        cs->serial = world->nextSerial++;
    }
    MRV_ASSERT(cs->count >= 0 && cs->age >= 0);
    world->contactsBusy = 1;
    cs->count++;
    cs->normalSpeed += normalSpeed;
    Vec3Add(&cs->position, &cs->position, position);
    Vec3Add(&cs->normal, &cs->normal, normal);
    Vec3Add(&cs->tangential, &cs->tangential, tangential);
    cs->material1 = material1;
    cs->material2 = material2;
    return 0;
}

static void PhyContactSumClear(ContactSummary* cs)
{
    cs->count = 0;
    cs->normalSpeed = 0.0f;
    cs->position = Vec3{0.0f, 0.0f, 0.0f};
    cs->normal = Vec3{0.0f, 0.0f, 0.0f};
    cs->tangential = Vec3{0.0f, 0.0f, 0.0f};
}

// Sums become means; a pair without contacts this step drops its age to 0.
static void PhyContactSumFinish(ContactSummary* cs)
{
    MRV_ASSERT(cs->count >= 0 && cs->age >= 0);
    if (cs->count > 0) {
        const float k = 1.0f / static_cast<float>(cs->count);
        cs->normalSpeed *= k;
        Vec3Scale(&cs->position, &cs->position, k);
        Vec3Scale(&cs->normal, &cs->normal, k);
        Vec3Normalize(&cs->normal, &cs->normal);
        Vec3Scale(&cs->tangential, &cs->tangential, k);
        cs->age++;
    } else {
        cs->age = 0;
    }
    if (cs->age != 1)
        return;
    // First step of a contact: every reader slot gets the first-contact report.
    for (ContactReportSlot& slot : cs->slots) {
        if (slot.filled)
            continue;
        slot.filled = 1;
        slot.material1 = cs->material1;
        slot.material2 = cs->material2;
        slot.position = cs->position;
        slot.normal = cs->normal;
        slot.normalSpeed = cs->normalSpeed;
    }
}

void PhyWorldContactsBegin(PhysWorld* world)
{
    if (!world->contactsBusy)
        return;
    for (ContactSummary& cs : world->contacts)
        PhyContactSumClear(&cs);
}

// A summary that took no contact this step ends with age 0 and sums already
// cleared, idle; when all do, the next steps may pass them over until one
// takes a contact again.
void PhyWorldContactsEnd(PhysWorld* world)
{
    if (!world->contactsBusy)
        return;
    int busy = 0;
    for (ContactSummary& cs : world->contacts) {
        PhyContactSumFinish(&cs);
        busy |= cs.age > 0;
    }
    world->contactsBusy = busy;
}

int PhyContactSumGet(const ContactSummary* summary, int slot, CollisionReport* out)
{
    MRV_ASSERT(slot == 0 || slot == 1);
    memset(out, 0, sizeof(*out));
    const ContactReportSlot& s = summary->slots[slot];
    out->serial = summary->serial;
    if (s.filled) {
        out->continuing = 0;
        out->material1 = s.material1;
        out->material2 = s.material2;
        out->position = s.position;
        out->normal = s.normal;
        out->normalSpeed = s.normalSpeed;
        return 0;
    }
    if (summary->age == 0)
        return 1;
    out->continuing = 1;
    out->material1 = summary->material1;
    out->material2 = summary->material2;
    out->position = summary->position;
    out->normal = summary->normal;
    out->tangential = summary->tangential;
    out->normalSpeed = summary->normalSpeed;
    out->duration = static_cast<float>(summary->age * PhyStepMs()) / 1000.0f;
    return 0;
}

int PhyWorldGetCollisions(int worldIndex, CollisionReport* out, int* count, int capacity, int slot)
{
    *count = 0;
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || slot < 0 || slot > 1)
        return 1;
    for (ContactSummary& cs : w->contacts) {
        if (*count >= capacity)
            break;
        if (PhyContactSumGet(&cs, slot, &out[*count]) == 0)
            (*count)++;
        cs.slots[slot].filled = 0;
    }
    return 0;
}

int PhyWorldSetCollideMode(int worldIndex, int mode)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    w->collideMode = mode;
    // Every vehicle model hears of it; those without collide modes ignore it.
    for (int k = 0; k < VEH_KIND_COUNT; k++) {
        const PhyVehicleModel* m = PhyVehicleModelOf(k);
        for (int i = 0; i < HndCount(w->vehicles[k]); i++)
            m->setCollideMode(HndGetAt(w->vehicles[k], i, nullptr), mode);
    }
    return 0;
}

// ---- Event buffer ----

int PhyEventBufferEnable(int worldIndex, int mode)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    if (w->events.mode == 0)
        w->events.mode = mode;
    return 0;
}

// The buffer of a world whose event mode is on, else null.
static WorldEventBuffer* PhyEventBuffer(int worldIndex)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || w->events.mode == 0)
        return nullptr;
    return &w->events;
}

int PhyEventBufferReset(int worldIndex, int timeMs)
{
    WorldEventBuffer* b = PhyEventBuffer(worldIndex);
    if (!b)
        return 1;
    b->time = timeMs;
    b->count = 0;
    b->pending = 0;
    return 0;
}

int PhyEventBufferNext(int worldIndex, int* position, WorldEventInfo* out)
{
    WorldEventBuffer* b = PhyEventBuffer(worldIndex);
    if (!b)
        return 1;
    PhyEventBufferCheck(*b);
    for (int i = *position > 0 ? *position : 0; i < b->count; i++) {
        const WorldEvent& e = b->entries[i];
        if (!e.ended)
            continue;
        *out = WorldEventInfo{e.party1Class, e.party1Id,  e.party2Class,        e.party2Id,
                              e.normalSpeed, e.startTime, b->time - e.startTime};
        *position = i + 1;
        return 0;
    }
    return 1;
}

int PhyEventBufferClear(int worldIndex)
{
    WorldEventBuffer* b = PhyEventBuffer(worldIndex);
    if (!b)
        return 1;
    PhyEventBufferCheck(*b);
    for (int i = 0; i < b->count; i++)
        b->entries[i].ended = 0;
    return 0;
}

int PhyEventBufferAdvance(int worldIndex, int ms)
{
    WorldEventBuffer* bp = PhyEventBuffer(worldIndex);
    if (!bp)
        return 1;
    WorldEventBuffer& b = *bp;
    PhyEventBufferCheck(b);
    int first = b.count - b.pending;
    for (int i = first; i < b.count; i++) {
        WorldEvent e = b.entries[i];
        if (e.lastContact > b.time - 1000)
            continue;
        // A second without contact ends the event: it leaves the pending
        // region at its front, the others keeping their order.
        e.active = 0;
        e.ended = 1;
        memmove(&b.entries[first + 1], &b.entries[first], static_cast<size_t>(i - first) * sizeof(WorldEvent));
        b.entries[first] = e;
        first++;
        b.pending--;
    }
    PhyEventBufferCheck(b);
    b.time += ms;
    return 0;
}
