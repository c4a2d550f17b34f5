// Track physics in a world: the demo circuit and the height-grid patch as
// collision ground, object types and placements, occluders, loading and
// unloading, and the world services around a track.
#include "engine/physics/track_load.h"

#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_line.h"
#include "engine/physics/world_services.h"
#include "tests/engine/core/maths_expect.h"
#include "tests/engine/physics/cfg_fixture.h"
#include "tests/engine/physics/test_bikes.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const std::string kDemo = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
const std::string kPatch = std::string(MORVALE_BINARY_DIR "/testdata/gravel_patch.trh");

class TrackLoadTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        RegisterStandInVehicles();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        w_ = PhyWorldGet(1);
    }
    void TearDown() override
    {
        PhyShutdown();
        CfgFolderTest::TearDown();
    }
    int Load(const std::string& surface, const char* layout = nullptr, const char* types = nullptr,
             const char* occluders = nullptr, int withDelta = 0)
    {
        return PhyWorldLoadTrack(1, surface.c_str(), nullptr, nullptr, nullptr, nullptr, layout, types, occluders,
                                 withDelta, 0);
    }
    void WriteObjects()
    {
        Write("objs.cfg", CfgText({
                              "obj0/name = Barrier",
                              "obj0/coll/box0 = 4, 1, 0.5",
                              "obj0/material = concrete",
                              "obj1/name = Tyres",
                              "obj1/coll/box0 = 1, 0.8, 1",
                              "obj1/coll/box1 = 2, 0.4, 1",
                              "obj1/coll/box2 = 9, 9, 9",
                              "obj1/material = TIRE",
                              "obj2/name = Hay",
                              "obj2/coll/box0 = 1, 1, 2",
                              "obj2/coll/box1 = 1.2, 0.6, 2.4",
                              "obj2/material = haybale",
                              "obj2/soft = 1",
                              "obj3/name = Flag",
                              "obj3/material = plastic", // no boxes
                              "obj4/name = " + std::string(120, 'L'),
                              "obj4/material = rubber",
                          }));
        Write("track.lyt", CfgText({
                               // Replaces the standard barrier, whatever the case.
                               "customobj0/name = BARRIER",
                               "customobj0/coll/box0 = 2, 2, 2",
                               "customobj0/material = plastic",
                               "customobj1/name = Cone",
                               "customobj1/coll/box0 = 0.3, 0.5, 0.3",
                               "customobj1/material = plastic",
                               "customobj1/soft = 3",
                               "obj0/name = barrier",
                               "obj0/pos/x = 10",
                               "obj0/pos/y = 1",
                               "obj0/pos/z = 20",
                               "obj0/rot/y = 90",
                               "obj1/name = Tyres",
                               "obj1/pos/x = -5",
                               "obj2/name = hay",
                               "obj2/pos/z = 3",
                               "obj3/name = Flag",
                               "obj4/name = Cone",
                               "obj4/pos/x = 1",
                               "obj5/name = Nothing",
                               "obj6/name = Tyres", // the unknown name ends the list
                           }));
        Write("track.roc",
              CfgText({
                  "occluder0/pos/x = 0", "occluder0/pos/y = 5", "occluder0/pos/z = 50", "occluder0/rot = 90",
                  "occluder0/size/x = 10", "occluder0/size/z = 2", "occluder1/pos/x = 0", "occluder1/pos/y = 5",
                  "occluder1/pos/z = 60", "occluder1/rot = 0",
                  "occluder1/size/x = 10", // no size/z: the list ends here
              }));
    }
    // A running local bike whose body is a box in its own space, tagged and
    // with the bits of a bike body. The bike model steps itself from a
    // library above this one: a remote kart makes the world collide and solve.
    dBodyID DropBox(float x, float y, float z, GeomTag* tag)
    {
        int id = 0;
        if (!PhyWorldAddVehicle(VEH_KART_REMOTE, nullptr, 1))
            return nullptr;
        TestBike* bike = TestAddBikeLocal(&id, 1);
        bike->running = 1;
        bike->chassis.mass = 50.0;
        *tag = GeomTag{GEOM_BIKE_BODY, bike, 0};
        dSpaceID space = dSimpleSpaceCreate(w_->space);
        dGeomSetData(reinterpret_cast<dGeomID>(space), tag);
        dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), 0x300);
        dGeomSetCollideBits(reinterpret_cast<dGeomID>(space), 771);
        dBodyID b = dBodyCreate(w_->world);
        dMass m;
        dMassSetBoxTotal(&m, 50.0f, 0.4f, 0.4f, 0.4f);
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        dGeomID g = dCreateBox(space, 0.4f, 0.4f, 0.4f);
        dGeomSetBody(g, b);
        dGeomSetCategoryBits(g, 0x100);
        dGeomSetCollideBits(g, 771);
        return b;
    }
    // Material of the ground in the newest first-contact report of slot 0.
    int GroundMaterial()
    {
        CollisionReport r[20];
        int n = 0;
        PhyWorldGetCollisions(1, r, &n, 20, 0);
        return n > 0 ? r[n - 1].material2 : 0;
    }
    // Resting on ground at height h, a 0.4 m box sinks in a little (vehicle
    // contacts are soft), never more than 10 cm.
    static void ExpectRestingOn(dBodyID b, float h)
    {
        EXPECT_NEAR(dBodyGetLinearVel(b)[1], 0.0f, 0.01f);
        EXPECT_LT(dBodyGetPosition(b)[1], h + 0.2f + 0.005f);
        EXPECT_GT(dBodyGetPosition(b)[1], h + 0.1f);
    }
    PhysWorld* w_ = nullptr;
};

TEST_F(TrackLoadTest, ABoxComesToRestOnTheDemoCircuit)
{
    ASSERT_EQ(Load(kDemo), 0);
    const TrackPhysics& t = w_->track;
    ASSERT_NE(t.trackSpace, nullptr);
    ASSERT_NE(t.meshSpace, nullptr);
    EXPECT_EQ(t.fieldSpace, nullptr); // a mesh track
    EXPECT_EQ(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(t.trackSpace)), 3u);
    EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(t.trackSpace)), 0u);
    EXPECT_EQ(dGeomGetData(reinterpret_cast<dGeomID>(t.meshSpace)), &t.meshTag);
    EXPECT_EQ(t.meshTag.tagClass, GEOM_TRACK_MESH);
    EXPECT_EQ(t.meshTag.owner, &w_->surface);
    EXPECT_EQ(w_->wetUpdate, 1);

    // On the start straight, on asphalt.
    SurfaceContact ground{};
    ASSERT_EQ(PhyWorldGroundQuery(1, 0.5f, 100.0f, 10.0f, &ground), 0);
    GeomTag tag;
    dBodyID b = DropBox(0.5f, ground.height + 1.0f, 100.0f, &tag);
    PhyWorldStep(1, 3000);
    ExpectRestingOn(b, ground.height);
    EXPECT_EQ(GroundMaterial(), 1);

    // Off the track, on grass.
    ASSERT_EQ(PhyWorldGroundQuery(1, 12.0f, 100.0f, 10.0f, &ground), 0);
    dBodySetPosition(b, 12.0f, ground.height + 0.5f, 100.0f);
    PhyWorldStep(1, 1000);
    ExpectRestingOn(b, ground.height);
    EXPECT_EQ(GroundMaterial(), 2);
}

TEST_F(TrackLoadTest, HeightFieldGroundFollowsTheGrid)
{
    ASSERT_EQ(Load(kPatch), 0);
    ASSERT_NE(w_->track.fieldSpace, nullptr);
    EXPECT_EQ(w_->track.fieldTag.tagClass, GEOM_TRACK_HEIGHTFIELD);
    GeomTag tag;
    dBodyID b = DropBox(3.0f, 5.0f, 2.0f, &tag);
    // The slope rises along x: the grid's own orientation.
    const float spots[][2] = {{3.0f, 2.0f}, {12.0f, 7.5f}, {18.0f, 13.0f}};
    const int materials[] = {2, 3, 2}; // grass; the gravel patch counts as soil
    for (int i = 0; i < 3; i++) {
        const float x = spots[i][0], z = spots[i][1];
        dBodySetPosition(b, x, 5.0f, z);
        dBodySetLinearVel(b, 0, 0, 0);
        PhyWorldStep(1, 3000);
        float h = 0, n[3];
        ASSERT_EQ(SrfHeightAt(&w_->surface, &h, n, x, z), 1);
        SCOPED_TRACE(i);
        ExpectRestingOn(b, h);
        EXPECT_EQ(GroundMaterial(), materials[i]) << i;
    }
}

TEST_F(TrackLoadTest, MissingSurfaceBuildsNothing)
{
    EXPECT_EQ(Load("nowhere.trp"), 1);
    EXPECT_EQ(w_->track.trackSpace, nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(w_->space), 0);
    EXPECT_EQ(w_->surface.kind, SURF_NONE);
    EXPECT_EQ(w_->wetUpdate, 0);
    EXPECT_EQ(PhyWorldLoadTrack(4, kDemo.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
              1);
    EXPECT_EQ(PhyWorldLoadTrack(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), 1);

    // A loaded track stays when the next one cannot be read.
    ASSERT_EQ(Load(kDemo, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(w_->wetUpdate, 0); // the client's wetness comes from the server
    dSpaceID space = w_->track.trackSpace;
    EXPECT_EQ(Load("nowhere.trp"), 1);
    EXPECT_EQ(w_->track.trackSpace, space);
    EXPECT_EQ(w_->surface.kind, SURF_MESH);
}

TEST_F(TrackLoadTest, ObjectsFromTypesAndLayout)
{
    WriteObjects();
    ASSERT_EQ(Load(kDemo, "track.lyt", "objs.cfg", "track.roc"), 0);
    const TrackPhysics& t = w_->track;
    ASSERT_EQ(t.typeCount, 6);
    EXPECT_EQ(std::string(t.types[4].name), std::string(99, 'L')); // cut to the record
    EXPECT_EQ(t.types[4].material, OBJ_MAT_CONCRETE);              // unknown name
    EXPECT_EQ(t.types[1].material, OBJ_MAT_TIRE);
    EXPECT_EQ(t.types[1].boxCount, 2);
    // The custom barrier replaced the standard one.
    EXPECT_STREQ(t.types[0].name, "Barrier");
    EXPECT_EQ(t.types[0].material, OBJ_MAT_PLASTIC);
    EXPECT_EQ(t.types[0].boxCount, 1);
    ExpectVecNear(t.types[0].boxSizes[0], 2.0f, 2.0f, 2.0f);
    EXPECT_STREQ(t.types[5].name, "Cone");
    EXPECT_EQ(t.types[5].soft, 3);

    ASSERT_EQ(t.placementCount, 5);
    EXPECT_EQ(t.placements[0].type, 0);
    ExpectVecNear(t.placements[0].rotation, 0.0f, 90.0f, 0.0f);
    // Solid types with boxes get a tagged sub-space; the box stands on the
    // placement point.
    const TrackObjectPlacement& barrier = t.placements[0];
    ASSERT_NE(barrier.space, nullptr);
    EXPECT_EQ(barrier.tag.tagClass, GEOM_TRACK_OBJECT_BOX);
    EXPECT_EQ(barrier.tag.owner, w_);
    EXPECT_EQ(barrier.tag.subIndex, 0);
    ASSERT_EQ(dSpaceGetNumGeoms(barrier.space), 1);
    dGeomID box = dSpaceGetGeom(barrier.space, 0);
    const dReal* p = dGeomGetPosition(box);
    ExpectVecNear(Vec3{p[0], p[1], p[2]}, 10.0f, 2.0f, 20.0f);
    EXPECT_EQ(dGeomGetCategoryBits(box), 2u);
    const TrackObjectPlacement& tyres = t.placements[1];
    ASSERT_EQ(dSpaceGetNumGeoms(tyres.space), 2);
    EXPECT_EQ(tyres.tag.subIndex, 1);
    // Soft, or without boxes: no collision. The soft ones become drag boxes:
    // soft 1 with value 0 and soft 3 with value 1, of their last box's size.
    EXPECT_EQ(t.placements[2].space, nullptr);
    EXPECT_EQ(t.placements[3].space, nullptr);
    EXPECT_EQ(t.placements[4].space, nullptr);
    const int first = w_->surface.dragInitial;
    ASSERT_EQ(w_->surface.dragCount, first + 2);
    const DragBox& hay = w_->surface.drags[first];
    EXPECT_EQ(hay.kind, OBJ_MAT_HAYBALE);
    EXPECT_EQ(hay.value, 0.0f);
    EXPECT_FLOAT_EQ(hay.size[0], 1.2f);
    EXPECT_FLOAT_EQ(hay.centre[1], 0.3f);
    EXPECT_FLOAT_EQ(hay.centre[2], 3.0f);
    EXPECT_FLOAT_EQ(hay.axisA[1], 1.0f);
    EXPECT_FLOAT_EQ(hay.axisB[2], 1.0f);
    EXPECT_EQ(w_->surface.drags[first + 1].value, 1.0f);

    // Check value: placements whose type has boxes, by their bytes.
    uint32_t want = 0;
    auto add = [&want](const void* data, int n) {
        for (int i = 0; i < n; i++)
            want += static_cast<const uint8_t*>(data)[i];
    };
    for (int i : {0, 1, 2, 4}) {
        const TrackObjectPlacement& pl = t.placements[i];
        const TrackObjectType& type = t.types[pl.type];
        add(&type.boxCount, 4);
        add(type.boxSizes, 12 * type.boxCount);
        add(&type.material, 4);
        add(&type.soft, 4);
        add(&pl.position, 12);
        add(&pl.rotation, 12);
    }
    EXPECT_EQ(static_cast<uint32_t>(w_->objectCheck), want);
    EXPECT_NE(want, 0u);

    // A layout alone leaves the custom types only; no layout, no objects.
    ASSERT_EQ(Load(kDemo, "track.lyt"), 0);
    EXPECT_EQ(w_->track.typeCount, 2);
    EXPECT_EQ(w_->track.placementCount, 1); // "Tyres" is unknown now and ends the list
    ASSERT_EQ(Load(kDemo, "missing.lyt", "objs.cfg"), 0);
    EXPECT_EQ(w_->track.placementCount, 0);
    EXPECT_EQ(w_->objectCheck, 0);
    EXPECT_EQ(w_->track.objectSpace, nullptr);
}

TEST_F(TrackLoadTest, ObjectBoxesCollideWithTheirMaterial)
{
    WriteObjects();
    ASSERT_EQ(Load(kDemo, "track.lyt", "objs.cfg"), 0);
    // Onto the tyre stack at (-5, 0, 0): its first box is 0.8 high.
    GeomTag tag;
    dBodyID b = DropBox(-5.0f, 2.0f, 0.0f, &tag);
    PhyWorldStep(1, 2000);
    ExpectRestingOn(b, 0.8f);
    EXPECT_EQ(GroundMaterial(), 6);
}

TEST_F(TrackLoadTest, OccludersKeepTheRainOff)
{
    WriteObjects();
    ASSERT_EQ(Load(kDemo, nullptr, nullptr, "track.roc"), 0);
    ASSERT_EQ(w_->occluderCount, 1);
    EXPECT_NE(w_->occluderCheck, 0);
    int count = 0;
    OccluderInfo info[PHY_MAX_OCCLUDERS];
    ASSERT_EQ(PhyWorldGetOccluders(1, &count, info), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(info[0].rotation, 90.0f);
    EXPECT_EQ(info[0].sizeZ, 2.0f);

    struct FactorCase {
        Vec3 p;
        float factor;
    };
    // Turned by 90 degrees: its 10 m side runs along z.
    const FactorCase cases[] = {
        {{0.0f, 4.0f, 50.0f}, 0.0f}, // 1 m below the centre
        {{0.0f, 6.0f, 50.0f}, 1.0f}, // 1 m above
        {{0.0f, 4.0f, 54.0f}, 0.0f},
        {{4.0f, 4.0f, 50.0f}, 1.0f},
    };
    for (const FactorCase& c : cases) {
        float f = -1.0f;
        EXPECT_EQ(PhyOccluderFactor(w_, c.p.x, c.p.y, c.p.z, &f), 0);
        EXPECT_EQ(f, c.factor) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // Unloading takes them along.
    ASSERT_EQ(PhyWorldUnloadTrack(1), 0);
    EXPECT_EQ(PhyWorldGetOccluders(1, &count, info), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(TrackLoadTest, WeatherAndFlatGround)
{
    const SessionWeather weather{2, 15.0f, 22.0f, 1.2f, 10.0f, 90.0f};
    ASSERT_EQ(PhyWorldSetWeather(1, &weather), 0);
    EXPECT_EQ(w_->weather.condition, 2);
    EXPECT_EQ(w_->weather.trackTemperature, 22.0f);
    ExpectVecNear(w_->weather.wind, -10.0f, 0.0f, 0.0f);
    EXPECT_EQ(PhyWorldSetWeather(0, &weather), 1);

    // What the world keeps of weathers outside its bounds: the nearer bound,
    // or the default for a value that is not finite.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Held {
        SessionWeather given;
        WorldWeather kept;
    };
    const Held held[] = {
        {{1, 1000.0f, 1815.0f, 0.28f, 1000.0f, 0.0f}, {1, 300.0f, 530.0f, 0.3f, {0.0f, 0.0f, -100.0f}}},
        {{2, -300.0f, -544.5f, -13.4f, -5.0f, 0.0f}, {2, -273.0f, -273.0f, 0.3f, {0.0f, 0.0f, 0.0f}}},
        {{7, nan, nan, nan, nan, nan}, {0, 20.0f, 30.0f, 1.225f, {0.0f, 0.0f, 0.0f}}},
        {{-1, inf, -inf, inf, inf, inf}, {0, 20.0f, 30.0f, 1.225f, {0.0f, 0.0f, 0.0f}}},
        {{0, 20.0f, 36.3f, 5.0f, 10.0f, nan}, {0, 20.0f, 36.3f, 2.0f, {0.0f, 0.0f, -10.0f}}},
    };
    for (const Held& h : held) {
        SCOPED_TRACE(h.given.airTemperature);
        ASSERT_EQ(PhyWorldSetWeather(1, &h.given), 0);
        EXPECT_EQ(w_->weather.condition, h.kept.condition);
        EXPECT_EQ(w_->weather.airTemperature, h.kept.airTemperature);
        EXPECT_EQ(w_->weather.trackTemperature, h.kept.trackTemperature);
        EXPECT_EQ(w_->weather.airDensity, h.kept.airDensity);
        ExpectVecNear(w_->weather.wind, h.kept.wind.x, h.kept.wind.y, h.kept.wind.z);
    }

    const Vec3 point{0.0f, 2.0f, 0.0f};
    const Vec3 normal{0.6f, 0.8f, 0.0f};
    ASSERT_EQ(PhyWorldSetGroundPlane(1, &point, &normal), 0);
    for (float reference : {-100.0f, 0.0f, 100.0f}) {
        SurfaceContact c;
        memset(&c, 0x55, sizeof(c));
        ASSERT_EQ(PhyWorldGroundQuery(1, 1.0f, 7.0f, reference, &c), 0);
        EXPECT_FLOAT_EQ(c.height, 1.25f);
        EXPECT_FLOAT_EQ(c.x, 1.0f);
        EXPECT_FLOAT_EQ(c.z, 7.0f);
        EXPECT_FLOAT_EQ(c.normal[0], 0.6f);
        EXPECT_EQ(c.cls, 3);
        EXPECT_EQ(c.wetness, 0.0f);
        EXPECT_EQ(c.section, 0);
    }
    ASSERT_EQ(PhyWorldUnloadTrack(1), 0);
    EXPECT_EQ(w_->flatGround, 0);
    SurfaceContact c{};
    EXPECT_EQ(PhyWorldGroundQuery(1, 1.0f, 7.0f, 0.0f, &c), 1); // nothing to stand on
    EXPECT_EQ(PhyWorldGroundQuery(5, 1.0f, 7.0f, 0.0f, &c), 1);
    EXPECT_EQ(PhyWorldUnloadTrack(0), 1);
}

TEST_F(TrackLoadTest, StaticBoxSets)
{
    const StaticBoxRecord boxes[3] = {
        {0.0f, 1.0f, 5.0f, 90.0f, 4.0f, 2.0f, 1.0f},
        {3.0f, 1.0f, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {6.0f, 1.0f, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    // Only inside a loaded track, and at most 50.
    EXPECT_EQ(PhyWorldCreateStaticBoxes(1, 3, boxes), 1);
    EXPECT_EQ(PhyWorldEnableStaticBoxes(1, 1), 1);
    ASSERT_EQ(Load(kDemo), 0);
    std::vector<StaticBoxRecord> many(51, boxes[1]);
    EXPECT_EQ(PhyWorldCreateStaticBoxes2(1, 51, many.data()), 1);
    EXPECT_EQ(PhyWorldCreateStaticBoxes(1, -1, boxes), 1);
    EXPECT_EQ(PhyWorldCreateStaticBoxes(4, 1, boxes), 1);
    EXPECT_EQ(PhyWorldEnableStaticBoxes(1, 1), 1); // never created
    EXPECT_EQ(PhyWorldEnableStaticBoxes2(1, nullptr), 1);

    ASSERT_EQ(PhyWorldCreateStaticBoxes(1, 3, boxes), 0);
    const StaticBoxSet& set1 = w_->boxSets[0];
    auto* space1 = reinterpret_cast<dGeomID>(set1.space);
    EXPECT_FALSE(dGeomIsEnabled(space1));     // created switched off
    EXPECT_EQ(dGeomGetData(space1), nullptr); // no tag: the fallback surface
    EXPECT_EQ(dGeomGetSpace(space1), w_->track.trackSpace);
    const dReal* r = dGeomGetRotation(set1.boxes[0].geom);
    EXPECT_NEAR(r[2], 1.0f, 1e-6f); // turned by its yaw about y
    ASSERT_EQ(PhyWorldEnableStaticBoxes(1, 1), 0);
    EXPECT_TRUE(dGeomIsEnabled(space1));

    ASSERT_EQ(PhyWorldCreateStaticBoxes2(1, 3, boxes), 0);
    const StaticBoxSet& set2 = w_->boxSets[1];
    const int some[3] = {0, 1, 0};
    ASSERT_EQ(PhyWorldEnableStaticBoxes2(1, some), 0);
    EXPECT_TRUE(dGeomIsEnabled(reinterpret_cast<dGeomID>(set2.space)));
    EXPECT_FALSE(dGeomIsEnabled(set2.boxes[0].geom));
    EXPECT_TRUE(dGeomIsEnabled(set2.boxes[1].geom));
    const int none[3] = {0, 0, 0};
    ASSERT_EQ(PhyWorldEnableStaticBoxes2(1, none), 0);
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(set2.space)));

    // Made again: the old set goes.
    const int before = dSpaceGetNumGeoms(w_->track.trackSpace);
    ASSERT_EQ(PhyWorldCreateStaticBoxes2(1, 1, boxes), 0);
    EXPECT_EQ(dSpaceGetNumGeoms(w_->track.trackSpace), before);
    EXPECT_EQ(w_->boxSets[1].count, 1);

    ASSERT_EQ(PhyWorldUnloadTrack(1), 0);
    EXPECT_EQ(w_->boxSets[0].space, nullptr);
    EXPECT_EQ(w_->boxSets[1].count, 0);
    EXPECT_EQ(PhyWorldEnableStaticBoxes(1, 1), 1);
}

TEST_F(TrackLoadTest, TrackLinesOfTheLoadedTrack)
{
    int handle = -1;
    EXPECT_EQ(PhyTrackLoadLine(4, &handle, "x.tl", 1, 1), 1);
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(Load(kDemo), 0);
    const std::string best = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/bestline.tl");
    ASSERT_EQ(PhyTrackLoadLine(1, &handle, best.c_str(), 1, 0), 0);
    EXPECT_GT(handle, 0);
    float lateral = 100.0f;
    EXPECT_EQ(TlnEval(handle, 100.0f, &lateral), 0);
    EXPECT_LT(std::fabs(lateral), 10.0f); // on the track
    TlnFree(handle);
    // A missing file: refused, or with the flag a line on the centre line.
    EXPECT_EQ(PhyTrackLoadLine(1, &handle, "missing.tl", 0, 1), 1);
    ASSERT_EQ(PhyTrackLoadLine(1, &handle, "missing.tl", 1, 1), 0);
    EXPECT_EQ(TlnEval(handle, 100.0f, &lateral), 0);
    EXPECT_NEAR(lateral, 0.0f, 1e-4f);
    TlnFree(handle);
}

TEST_F(TrackLoadTest, LoadingAgainAndUnloadingLeakNothing)
{
    WriteObjects();
    ASSERT_EQ(PhyEventBufferEnable(1, 1), 0);
    const StaticBoxRecord box{0.0f, 1.0f, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(Load(i % 2 ? kPatch : kDemo, "track.lyt", "objs.cfg", "track.roc"), 0);
        ASSERT_EQ(PhyWorldCreateStaticBoxes(1, 1, &box), 0);
        ASSERT_EQ(PhyWorldCreateStaticBoxes2(1, 1, &box), 0);
        if (i % 3 == 0) {
            // A flat ground set over a track: the unload still takes the track.
            const Vec3 p{0, 0, 0}, n{0, 1, 0};
            PhyWorldSetGroundPlane(1, &p, &n);
        }
        if (i % 5 == 0) {
            // Loading over a loaded track releases the old one.
            ASSERT_EQ(Load(kDemo, "track.lyt", "objs.cfg", "track.roc"), 0);
        }
        ASSERT_EQ(PhyWorldUnloadTrack(1), 0);
        EXPECT_EQ(dSpaceGetNumGeoms(w_->space), 0) << i;
        EXPECT_EQ(w_->surface.kind, SURF_NONE);
        EXPECT_EQ(w_->track.placements, nullptr);
    }
    EXPECT_EQ(w_->events.mode, 1); // the mode outlives the track
    // A track left loaded goes with the layer's shutdown.
    ASSERT_EQ(Load(kPatch, "track.lyt", "objs.cfg", "track.roc"), 0);
}

} // namespace
