// Contact rules by tag: materials, masses and the mixed surface, contacts
// that bounce and slide as their materials say, the summaries with their two
// reader slots, collision events and their life, and the dispatch to the
// detachable parts of cars and karts.
#include "engine/physics/phys_contact.h"

#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/physics/test_bikes.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class PhysContactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandInVehicles();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        w_ = PhyWorldGet(1);
        // Object types: concrete, tire, haybale, plastic, and one placement of each.
        const int materials[] = {OBJ_MAT_CONCRETE, OBJ_MAT_TIRE, OBJ_MAT_HAYBALE, OBJ_MAT_PLASTIC};
        for (int i = 0; i < 4; i++) {
            w_->track.types[i].material = materials[i];
            placements_[i].type = i;
            placements_[i].tag = GeomTag{GEOM_TRACK_OBJECT_BOX, w_, i};
        }
        w_->track.typeCount = 4;
        w_->track.placementCount = 4;
        w_->track.placements = placements_;
        int id = 0;
        bike_ = TestAddBikeLocal(&id, 1);
        bike_->chassis.mass = 150.0;
        bike_->rider.bodyMass = 75.0;
        remote_ = TestAddBikeRemote(&id, 1);
        remote_->mass = 200.0f;
        other_ = TestAddBikeRemote(&id, 1);
        other_->mass = 210.0f;
    }
    void TearDown() override
    {
        w_->track = TrackPhysics{};
        PhyShutdown();
    }

    // A sub-space of the world's space carrying tag (null: no tag).
    dSpaceID Space(GeomTag* tag, unsigned category, unsigned collide)
    {
        dSpaceID s = dSimpleSpaceCreate(w_->space);
        dGeomSetData(reinterpret_cast<dGeomID>(s), tag);
        dGeomSetCategoryBits(reinterpret_cast<dGeomID>(s), category);
        dGeomSetCollideBits(reinterpret_cast<dGeomID>(s), collide);
        return s;
    }
    // A static box geometry in space, its top at y = 0.
    dGeomID Ground(dSpaceID space, unsigned category)
    {
        dGeomID g = dCreateBox(space, 20.0f, 1.0f, 20.0f);
        dGeomSetPosition(g, 0.0f, -0.5f, 0.0f);
        dGeomSetCategoryBits(g, category);
        dGeomSetCollideBits(g, 0);
        return g;
    }
    // A box body of the remote bike's mass in space at height y.
    dBodyID Box(dSpaceID space, float y, unsigned category, unsigned collide)
    {
        dBodyID b = dBodyCreate(w_->world);
        dMass m;
        dMassSetBoxTotal(&m, remote_->mass, 0.4f, 0.4f, 0.4f);
        dBodySetMass(b, &m);
        dBodySetPosition(b, 0.0f, y, 0.0f);
        dGeomID g = dCreateBox(space, 0.4f, 0.4f, 0.4f);
        dGeomSetBody(g, b);
        dGeomSetCategoryBits(g, category);
        dGeomSetCollideBits(g, collide);
        return b;
    }
    // A geometry in a tagged space, for calling the rules directly.
    dGeomID Tagged(GeomTag* tag)
    {
        dSpaceID s = Space(tag, 0, 0);
        return dCreateSphere(s, 0.1f);
    }
    static dContactGeom Contact(int side1 = -1, int side2 = -1)
    {
        dContactGeom c{};
        c.normal[1] = 1.0f;
        c.side1 = side1;
        c.side2 = side2;
        return c;
    }

    PhysWorld* w_ = nullptr;
    TrackObjectPlacement placements_[4] = {};
    TestBike* bike_ = nullptr;
    TestRemoteBike* remote_ = nullptr;
    TestRemoteBike* other_ = nullptr;
};

struct SurfaceCase {
    const char* what;
    int tag1; // index into the tags of the test
    int tag2;
    int side2;
    int result;
    float mu;
    float bounce;
};

TEST_F(PhysContactTest, SurfacesMixTheTwoMaterials)
{
    int32_t classes[] = {0, 4, 5, 7, 10, 8};
    int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6};
    TrackSurface surface{};
    surface.triangleCount = 6;
    surface.triangleClasses = classes;
    surface.objectTriangleCount = 7;
    surface.objectMaterials = kinds;
    double riderMass = 80.0;
    GeomTag tags[] = {
        {GEOM_BIKE_BODY, bike_, 0},            // 0
        {GEOM_BIKE_WHEEL, bike_, 1},           // 1
        {GEOM_TRACK_MESH, &surface, 0},        // 2
        PhyRiderTag(&riderMass, 0),            // 3
        {GEOM_TRACK_OBJECT_MESH, &surface, 0}, // 4
        {GEOM_TRACK_HEIGHTFIELD, &surface, 0}, // 5
    };
    std::vector<GeomTag*> all = {&tags[0],
                                 &tags[1],
                                 &tags[2],
                                 &tags[3],
                                 &tags[4],
                                 &tags[5],
                                 &placements_[0].tag,
                                 &placements_[1].tag,
                                 &placements_[2].tag,
                                 &placements_[3].tag,
                                 nullptr};
    const SurfaceCase cases[] = {
        {"bike on a tire box", 0, 7, -1, 0, 100.0f, std::sqrt(0.4f * 0.8f)},
        {"wheel on grass", 1, 2, 1, 0, std::sqrt(1000.0f * 10000.0f), 0.0f},
        {"wheel on asphalt", 1, 2, 0, 0, 1000.0f, std::sqrt(0.8f * 0.1f)},
        {"body on sand", 0, 2, 2, 0, std::sqrt(10.0f * 20000.0f), 0.0f},
        {"body on soil", 0, 2, 3, 0, std::sqrt(10.0f * 10000.0f), 0.0f},
        {"body on kerb class 8", 0, 2, 5, 0, 100.0f, std::sqrt(0.4f * 0.1f)},
        {"rider on a haybale", 3, 8, -1, 0, std::sqrt(100.0f * 10000.0f), 0.0f},
        {"rider on plastic", 3, 9, -1, 0, std::sqrt(100.0f * 50.0f), std::sqrt(0.1f * 0.2f)},
        {"body on object kind 1", 0, 4, 1, 0, std::sqrt(10.0f * 200.0f), std::sqrt(0.4f * 0.2f)},
        {"body on object kind 3", 0, 4, 3, 0, std::sqrt(10.0f * 2000.0f), 0.4f},
        {"body on a concrete box", 0, 6, -1, 0, 100.0f, std::sqrt(0.4f * 0.1f)},
        {"body on the height field", 0, 5, -1, 0, std::sqrt(10.0f * 10000.0f), 0.0f}, // no grid there: soil
        // The fallback: a class or kind without material, a side out of range,
        // a side without a tag.
        {"unknown triangle class", 0, 2, 4, 1, 300.0f, 0.0f},
        {"unknown object kind", 0, 4, 6, 1, 300.0f, 0.0f},
        {"triangle out of range", 0, 2, 6, 1, 300.0f, 0.0f},
        {"untagged", 0, 10, -1, 1, 300.0f, 0.0f},
    };
    for (const SurfaceCase& c : cases) {
        dGeomID g1 = Tagged(all[c.tag1]);
        dGeomID g2 = Tagged(all[c.tag2]);
        dContactGeom contact = Contact(-1, c.side2);
        ContactSurfaceValues v{300.0f, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(PhyContactSurface(w_, g1, g2, &contact, &v), c.result) << c.what;
        EXPECT_NEAR(v.mu, c.mu, c.mu * 1e-5f) << c.what;
        EXPECT_NEAR(v.bounce, c.bounce, 1e-6f) << c.what;
    }

    // Softness from the masses: the bike with its rider (225 kg) on tire
    // (stiffness 50 and 25); the massless box takes the bike's mass.
    dGeomID g1 = Tagged(&tags[0]);
    dGeomID g2 = Tagged(&placements_[1].tag);
    dContactGeom contact = Contact();
    ContactSurfaceValues v{};
    ASSERT_EQ(PhyContactSurface(w_, g1, g2, &contact, &v), 0);
    const double kp = 0.5 * (225.0 * 50.0 + 225.0 * 25.0);
    const double kd = 1.8 * std::sqrt(450.0 * kp);
    EXPECT_NEAR(v.erp, 0.002 * kp / (0.002 * kp + kd), 1e-5);
    EXPECT_NEAR(v.cfm, 1.0 / (0.002 * kp + kd), 1e-8);
}

TEST_F(PhysContactTest, TagMassesAndParties)
{
    double riderMass = 72.5;
    GeomTag bike{GEOM_BIKE_WHEEL, bike_, 0};
    GeomTag remote{GEOM_REMOTE_BIKE_BODY, remote_, 0};
    GeomTag rider = PhyRiderTag(&riderMass, 0);
    GeomTag track{GEOM_TRACK_MESH, &w_->surface, 0};
    float m = -1.0f;
    EXPECT_EQ(PhyTagMass(&bike, &m), 0);
    EXPECT_FLOAT_EQ(m, 225.0f);
    bike_->rider.fallen = 1;
    EXPECT_EQ(PhyTagMass(&bike, &m), 0);
    EXPECT_FLOAT_EQ(m, 150.0f); // the rider has left the bike
    EXPECT_EQ(PhyTagMass(&remote, &m), 0);
    EXPECT_FLOAT_EQ(m, 200.0f);
    EXPECT_EQ(PhyTagMass(&rider, &m), 0);
    EXPECT_FLOAT_EQ(m, 72.5f);
    EXPECT_EQ(PhyTagMass(&track, &m), 1);

    int cls = 0, id = 0;
    PhyTagEventId(&bike, &cls, &id);
    EXPECT_EQ(cls, EVENT_PARTY_LOCAL_BIKE);
    EXPECT_EQ(id, bike_->globalId);
    PhyTagEventId(&remote, &cls, &id);
    EXPECT_EQ(cls, EVENT_PARTY_REMOTE_BIKE);
    EXPECT_EQ(id, remote_->globalId);
    PhyTagEventId(&placements_[2].tag, &cls, &id);
    EXPECT_EQ(cls, EVENT_PARTY_OBJECT);
    EXPECT_EQ(id, 0);
    PhyTagEventId(&rider, &cls, &id);
    EXPECT_EQ(cls, EVENT_PARTY_NONE);
    EXPECT_EQ(id, -1);
}

class PhysContactStepTest : public PhysContactTest {
protected:
    // Drops a remote-bike-tagged box on an object box of placement (null:
    // untagged ground), lets it settle, then slides it along x at 3 m/s for
    // 0.1 s: the speed left.
    float DropAndSlide(GeomTag* groundTag)
    {
        GeomTag body{GEOM_REMOTE_BIKE_BODY, remote_, 0};
        dSpaceID groundSpace = Space(groundTag, COLL_CAT_OBJECTS, 0);
        Ground(groundSpace, COLL_CAT_OBJECTS);
        dSpaceID bikeSpace = Space(&body, COLL_CAT_REMOTE_BIKE_BODY, 768 | COLL_CAT_OBJECTS);
        dBodyID b = Box(bikeSpace, 0.7f, COLL_CAT_REMOTE_BIKE_BODY, 768 | COLL_CAT_OBJECTS);
        PhyWorldStep(1, 2000);
        // At rest on the ground; vehicle contacts are soft: it sinks in a little.
        EXPECT_NEAR(dBodyGetLinearVel(b)[1], 0.0f, 0.01f);
        EXPECT_GT(dBodyGetPosition(b)[1], 0.1f);
        EXPECT_LT(dBodyGetPosition(b)[1], 0.2f);
        dBodySetLinearVel(b, 3.0f, 0.0f, 0.0f);
        PhyWorldStep(1, 100);
        const float left = dBodyGetLinearVel(b)[0];
        dSpaceDestroy(bikeSpace);
        dSpaceDestroy(groundSpace);
        dBodyDestroy(b);
        return left;
    }
};

TEST_F(PhysContactStepTest, FrictionFollowsTheMaterials)
{
    // The friction bounds are forces: rows 10 with 9, 6, 8 give 22, 100 and
    // 316; the fallback surface 300.
    const float plastic = DropAndSlide(&placements_[3].tag);
    const float tire = DropAndSlide(&placements_[1].tag);
    const float hay = DropAndSlide(&placements_[2].tag);
    const float untagged = DropAndSlide(nullptr);
    EXPECT_GT(plastic, tire + 0.1f);
    EXPECT_GT(tire, untagged + 0.1f);
    EXPECT_GT(tire, hay + 0.1f);
    EXPECT_GT(untagged, hay);
}

// A ground whose collider answers one contact of no finite depth under the
// other geometry, as the triangle-mesh collider now and then does.
int NanDepthCollide(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int)
{
    if ((flags & 0xffff) < 1)
        return 0;
    const dReal* p = dGeomGetPosition(o2);
    *contact = dContactGeom{};
    contact->pos[0] = p[0];
    contact->pos[2] = p[2];
    contact->normal[1] = 1.0f;
    contact->depth = NAN;
    contact->g1 = o1;
    contact->g2 = o2;
    contact->side1 = contact->side2 = -1;
    return 1;
}

dColliderFn* NanDepthCollider(int)
{
    return NanDepthCollide;
}

void WideAabb(dGeomID, dReal aabb[6])
{
    const dReal box[6] = {-10, 10, -1, 0, -10, 10};
    std::memcpy(aabb, box, sizeof(box));
}

TEST_F(PhysContactStepTest, ContactsOfNoFiniteDepthAreLeftOut)
{
    dGeomClass kind{0, NanDepthCollider, WideAabb, nullptr, nullptr};
    const int cls = dCreateGeomClass(&kind);
    GeomTag body{GEOM_REMOTE_BIKE_BODY, remote_, 0};
    dSpaceID groundSpace = Space(&placements_[0].tag, COLL_CAT_OBJECTS, 0);
    dGeomID ground = dCreateGeom(cls);
    dSpaceAdd(groundSpace, ground);
    dGeomSetCategoryBits(ground, COLL_CAT_OBJECTS);
    dGeomSetCollideBits(ground, 0);
    dSpaceID bikeSpace = Space(&body, COLL_CAT_REMOTE_BIKE_BODY, 768 | COLL_CAT_OBJECTS);
    dBodyID b = Box(bikeSpace, 0.1f, COLL_CAT_REMOTE_BIKE_BODY, 768 | COLL_CAT_OBJECTS);
    PhyWorldStep(1, 10);
    // The bad contact is no joint: the box falls freely, its state finite.
    const dReal* p = dBodyGetPosition(b);
    const dReal* v = dBodyGetLinearVel(b);
    EXPECT_TRUE(std::isfinite(p[1]) && std::isfinite(v[1]));
    EXPECT_LT(v[1], -0.01f);
    dSpaceDestroy(bikeSpace);
    dSpaceDestroy(groundSpace);
    dBodyDestroy(b);
}

TEST_F(PhysContactStepTest, SummarySlotsAndReports)
{
    // The ground first: a space whose body moves goes to the front of the
    // world space, so the pair keeps this order.
    GeomTag body{GEOM_REMOTE_BIKE_BODY, remote_, 0};
    dSpaceID groundSpace = Space(&placements_[0].tag, COLL_CAT_OBJECTS, 0);
    Ground(groundSpace, COLL_CAT_OBJECTS);
    dSpaceID bikeSpace = Space(&body, COLL_CAT_REMOTE_BIKE_BODY, COLL_CAT_OBJECTS);
    dBodyID b = Box(bikeSpace, 0.199f, COLL_CAT_REMOTE_BIKE_BODY, COLL_CAT_OBJECTS);

    CollisionReport reports[20];
    int count = -1;
    PhyWorldStep(1, 2);
    ASSERT_EQ(PhyWorldGetCollisions(1, reports, &count, 20, 1), 0);
    ASSERT_EQ(count, 1);
    const CollisionReport first = reports[0];
    EXPECT_EQ(first.serial, 123);
    EXPECT_EQ(first.continuing, 0);
    EXPECT_EQ(first.material1, 10);
    EXPECT_EQ(first.material2, 1);
    EXPECT_EQ(first.duration, 0.0f);
    EXPECT_NEAR(first.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(first.position.y, 0.0f, 0.01f);

    PhyWorldStep(1, 4); // steps two and three of the contact
    ASSERT_EQ(PhyWorldGetCollisions(1, reports, &count, 20, 1), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(reports[0].serial, 123);
    EXPECT_EQ(reports[0].continuing, 1);
    EXPECT_NEAR(reports[0].duration, 0.006f, 1e-7f);
    // Slot 0, never read, still holds the first contact.
    ASSERT_EQ(PhyWorldGetCollisions(1, reports, &count, 20, 0), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(reports[0].continuing, 0);
    EXPECT_EQ(reports[0].normalSpeed, first.normalSpeed);

    // The contact ends: nothing to report, and the summary is free again.
    dBodySetPosition(b, 0.0f, 5.0f, 0.0f);
    PhyWorldStep(1, 2);
    for (int slot = 0; slot < 2; slot++) {
        ASSERT_EQ(PhyWorldGetCollisions(1, reports, &count, 20, slot), 0);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(PhyWorldGetCollisions(1, reports, &count, 20, 2), 1);
    EXPECT_EQ(PhyWorldGetCollisions(4, reports, &count, 20, 0), 1);
    dSpaceDestroy(bikeSpace);
    dSpaceDestroy(groundSpace);
}

TEST_F(PhysContactTest, SummariesKeyedByOrderedPairUpToTwenty)
{
    GeomTag a{GEOM_BIKE_BODY, bike_, 0};
    GeomTag tags[21];
    const Vec3 p{0, 0, 0}, n{0, 1, 0}, t{0, 0, 0};
    EXPECT_EQ(PhyContactSumAdd(w_, &a, &placements_[0].tag, 10, 1, -1.0f, &p, &n, &t), 0);
    EXPECT_EQ(PhyContactSumAdd(w_, &placements_[0].tag, &a, 1, 10, -1.0f, &p, &n, &t), 0);
    EXPECT_EQ(PhyContactSumAdd(w_, &a, &placements_[0].tag, 10, 1, -3.0f, &p, &n, &t), 0);
    EXPECT_EQ(w_->contacts[0].count, 2);
    EXPECT_EQ(w_->contacts[1].count, 1);
    EXPECT_EQ(w_->contacts[1].serial, 124);
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(PhyContactSumAdd(w_, &a, &tags[i], 10, 1, -1.0f, &p, &n, &t), 0);
    EXPECT_EQ(PhyContactSumAdd(w_, &a, &tags[20], 10, 1, -1.0f, &p, &n, &t), 1);
    PhyWorldContactsEnd(w_);
    EXPECT_FLOAT_EQ(w_->contacts[0].normalSpeed, -2.0f);
    EXPECT_EQ(w_->contacts[0].age, 1);
}

// Quiet steps after a contact: its summary is cleared and ends, stays idle
// while the steps pass the summaries over, and a new contact takes it again
// with sums of its own step alone.
TEST_F(PhysContactTest, SummaryIdleAfterQuietStepsTakesANewContactAfresh)
{
    GeomTag a{GEOM_BIKE_BODY, bike_, 0};
    const Vec3 p{1, 2, 3}, n{0, 1, 0}, t{4, 0, 0};
    PhyWorldContactsBegin(w_);
    EXPECT_EQ(PhyContactSumAdd(w_, &a, &placements_[0].tag, 10, 1, -1.0f, &p, &n, &t), 0);
    PhyWorldContactsEnd(w_);
    EXPECT_EQ(w_->contacts[0].age, 1);
    for (int step = 0; step < 3; step++) {
        PhyWorldContactsBegin(w_);
        PhyWorldContactsEnd(w_);
        const ContactSummary& cs = w_->contacts[0];
        EXPECT_EQ(cs.age, 0) << step;
        EXPECT_EQ(cs.count, 0) << step;
        EXPECT_EQ(cs.normalSpeed, 0.0f) << step;
        EXPECT_EQ(cs.position.x, 0.0f) << step;
        EXPECT_EQ(cs.tangential.x, 0.0f) << step;
    }
    const Vec3 q{5, 0, 0};
    PhyWorldContactsBegin(w_);
    EXPECT_EQ(PhyContactSumAdd(w_, &a, &placements_[0].tag, 10, 1, -3.0f, &q, &n, &t), 0);
    PhyWorldContactsEnd(w_);
    const ContactSummary& cs = w_->contacts[0];
    EXPECT_EQ(cs.age, 1);
    EXPECT_EQ(cs.count, 1);
    EXPECT_FLOAT_EQ(cs.normalSpeed, -3.0f);
    EXPECT_FLOAT_EQ(cs.position.x, 5.0f);
    EXPECT_FLOAT_EQ(cs.position.y, 0.0f);
    EXPECT_FLOAT_EQ(cs.tangential.x, 4.0f);
}

TEST_F(PhysContactTest, EventsBetweenRiders)
{
    GeomTag local{GEOM_BIKE_BODY, bike_, 0};
    GeomTag remote{GEOM_REMOTE_BIKE_WHEEL, remote_, 1};
    GeomTag other{GEOM_REMOTE_BIKE_BODY, other_, 0};
    dGeomID gl = Tagged(&local);
    dGeomID gr = Tagged(&remote);
    dGeomID go = Tagged(&other);
    dGeomID gbox = Tagged(&placements_[0].tag);
    dContactGeom c = Contact();
    ContactSurfaceValues v;

    // Event mode 0: contacts as usual, no events, and the buffer refuses.
    EXPECT_EQ(PhyContactSurface(w_, gr, go, &c, &v), 0);
    EXPECT_EQ(w_->events.count, 0);
    int position = 0;
    WorldEventInfo info;
    EXPECT_EQ(PhyEventBufferNext(1, &position, &info), 1);
    EXPECT_EQ(PhyEventBufferReset(1, 0), 1);
    EXPECT_EQ(PhyEventBufferClear(1), 1);
    EXPECT_EQ(PhyEventBufferAdvance(1, 2), 1);

    ASSERT_EQ(PhyEventBufferEnable(1, 1), 0);
    EXPECT_EQ(PhyEventBufferEnable(1, 3), 0); // the first call wins
    EXPECT_EQ(w_->events.mode, 1);
    EXPECT_EQ(PhyEventBufferEnable(0, 1), 1);
    ASSERT_EQ(PhyEventBufferReset(1, 5000), 0);

    // Two remote bikes: one event, no contact; again: still one.
    EXPECT_EQ(PhyContactSurface(w_, gr, go, &c, &v), -1);
    EXPECT_EQ(PhyContactSurface(w_, go, gr, &c, &v), -1);
    EXPECT_EQ(w_->events.count, 1);
    EXPECT_EQ(w_->events.entries[0].party1Class, EVENT_PARTY_REMOTE_BIKE);
    EXPECT_EQ(w_->events.entries[0].party1Id, remote_->globalId);
    EXPECT_EQ(w_->events.entries[0].party2Id, other_->globalId);
    EXPECT_EQ(w_->events.entries[0].startTime, 5000);
    // Local against remote: an event and a contact.
    EXPECT_EQ(PhyContactSurface(w_, gl, gr, &c, &v), 0);
    EXPECT_EQ(w_->events.count, 2);
    EXPECT_EQ(w_->events.pending, 2);
    // Objects are parties from mode 2 only.
    EXPECT_EQ(PhyContactSurface(w_, gr, gbox, &c, &v), 0);
    EXPECT_EQ(w_->events.count, 2);

    // 900 ms later the remote pair touches again and stays one event; the
    // local pair ends a second after its last contact.
    for (int i = 0; i < 450; i++)
        PhyEventBufferAdvance(1, 2);
    EXPECT_EQ(PhyContactSurface(w_, go, gr, &c, &v), -1);
    EXPECT_EQ(w_->events.count, 2);
    for (int i = 0; i < 51; i++)
        PhyEventBufferAdvance(1, 2);
    EXPECT_EQ(w_->events.pending, 1);
    EXPECT_EQ(w_->events.entries[0].party1Class, EVENT_PARTY_LOCAL_BIKE); // moved to the ended front
    EXPECT_EQ(w_->events.entries[0].ended, 1);
    EXPECT_EQ(w_->events.entries[0].active, 0);
    position = 0;
    ASSERT_EQ(PhyEventBufferNext(1, &position, &info), 0);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(info.party1Class, EVENT_PARTY_LOCAL_BIKE);
    EXPECT_EQ(info.duration, 1002); // includes the second it took to end
    EXPECT_EQ(PhyEventBufferNext(1, &position, &info), 1);
    ASSERT_EQ(PhyEventBufferClear(1), 0);
    position = 0;
    EXPECT_EQ(PhyEventBufferNext(1, &position, &info), 1);

    // A second after the remote pair's last contact its event ends; touching
    // after that starts a new one.
    for (int i = 0; i < 450; i++)
        PhyEventBufferAdvance(1, 2);
    EXPECT_EQ(w_->events.pending, 0);
    EXPECT_EQ(PhyContactSurface(w_, gr, go, &c, &v), -1);
    EXPECT_EQ(w_->events.count, 3);
    EXPECT_EQ(w_->events.pending, 1);

    ASSERT_EQ(PhyEventBufferReset(1, 0), 0);
    EXPECT_EQ(w_->events.count, 0);
}

TEST_F(PhysContactTest, ObjectsAreEventPartiesFromModeTwo)
{
    ASSERT_EQ(PhyEventBufferEnable(1, 2), 0);
    GeomTag remote{GEOM_REMOTE_BIKE_BODY, remote_, 0};
    GeomTag local{GEOM_BIKE_WHEEL, bike_, 0};
    dGeomID gr = Tagged(&remote);
    dGeomID gl = Tagged(&local);
    dGeomID gbox = Tagged(&placements_[1].tag);
    dContactGeom c = Contact();
    ContactSurfaceValues v;
    EXPECT_EQ(PhyContactSurface(w_, gr, gbox, &c, &v), -1); // reported, no contact
    EXPECT_EQ(PhyContactSurface(w_, gl, gbox, &c, &v), 0);
    ASSERT_EQ(w_->events.count, 2);
    EXPECT_EQ(w_->events.entries[1].party2Class, EVENT_PARTY_OBJECT);
    EXPECT_EQ(w_->events.entries[1].party2Id, 0);
}

TEST_F(PhysContactTest, EventSpeedIsTheClosingSpeedAlongTheNormal)
{
    ASSERT_EQ(PhyEventBufferEnable(1, 1), 0);
    GeomTag local{GEOM_BIKE_BODY, bike_, 0};
    GeomTag remote{GEOM_REMOTE_BIKE_BODY, remote_, 0};
    dGeomID gl = Tagged(&local);
    dGeomID gr = Tagged(&remote);
    dBodyID b = dBodyCreate(w_->world);
    dGeomSetBody(gl, b);
    dBodySetLinearVel(b, 1.0f, -4.0f, 0.0f);
    dContactGeom c = Contact();
    ContactSurfaceValues v;
    EXPECT_EQ(PhyContactSurface(w_, gl, gr, &c, &v), 0);
    ASSERT_EQ(w_->events.count, 1);
    EXPECT_FLOAT_EQ(w_->events.entries[0].normalSpeed, -4.0f);
    // The summary keeps the same speed and the sliding part.
    EXPECT_FLOAT_EQ(w_->contacts[0].normalSpeed, -4.0f);
    EXPECT_FLOAT_EQ(w_->contacts[0].tangential.x, 1.0f);
    EXPECT_FLOAT_EQ(w_->contacts[0].tangential.y, 0.0f);
}

TEST_F(PhysContactTest, DispatchReachesTheImpactEntryOfTheOwnersKind)
{
    struct Impact {
        void* owner;
        int wheel, sub;
        float normalSpeed;
    };
    static std::vector<Impact> impacts;
    impacts.clear();
    PhyVehicleModel model{};
    model.impact = [](void* v, int wheel, int sub, float vn, const Vec3*, const Vec3*, const Vec3*) {
        impacts.push_back({v, wheel, sub, vn});
    };
    PhyVehicleRegister(VEH_KART_LOCAL, &model);
    PhyVehicleRegister(VEH_CAR_LOCAL, &model);
    int id = 0;
    auto* kart = static_cast<KartLocalHead*>(PhyWorldAddVehicle(VEH_KART_LOCAL, &id, 1));
    kart->mass = 160.0f;
    auto* car = static_cast<CarLocalHead*>(PhyWorldAddVehicle(VEH_CAR_LOCAL, &id, 1));

    const Vec3 p{0, 0, 0}, n{0, 1, 0}, t{0, 0, 0};
    const GeomTag kartPart{GEOM_KART_BODY, kart, 2};
    const GeomTag kartWheel{GEOM_KART_WHEEL, kart, 3};
    const GeomTag carWheel{GEOM_CAR_WHEEL, car, 0};
    const GeomTag bike{GEOM_BIKE_BODY, bike_, 0};
    const GeomTag track{GEOM_TRACK_MESH, w_, 0};
    PhyContactDispatch(&kartPart, 10, 1, -2.0f, &p, &n, &t);
    PhyContactDispatch(&kartWheel, 6, 1, -2.5f, &p, &n, &t);
    PhyContactDispatch(&carWheel, 6, 1, -3.0f, &p, &n, &t);
    PhyContactDispatch(&bike, 10, 1, -3.0f, &p, &n, &t);  // bikes register no impact entry
    PhyContactDispatch(&track, 1, 10, -3.0f, &p, &n, &t); // not a vehicle
    ASSERT_EQ(impacts.size(), 3u);
    EXPECT_TRUE(impacts[0].owner == kart && impacts[0].wheel == 0 && impacts[0].sub == 2);
    EXPECT_TRUE(impacts[1].owner == kart && impacts[1].wheel == 1 && impacts[1].sub == 3);
    EXPECT_TRUE(impacts[2].owner == car && impacts[2].wheel == 1 && impacts[2].sub == 0);
    EXPECT_FLOAT_EQ(impacts[2].normalSpeed, -3.0f);

    GeomTag kartTag{GEOM_KART_WHEEL, kart, 0};
    float m = 0;
    EXPECT_EQ(PhyTagMass(&kartTag, &m), 0);
    EXPECT_FLOAT_EQ(m, 160.0f);
}

TEST_F(PhysContactTest, CollideModeIsStored)
{
    EXPECT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    EXPECT_EQ(w_->collideMode, 1);
    EXPECT_EQ(PhyWorldSetCollideMode(4, 1), 1);
}

} // namespace
