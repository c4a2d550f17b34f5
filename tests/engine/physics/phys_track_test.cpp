// The world operations over a loaded track surface, on the demo circuit.
#include "engine/physics/phys_track.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/surface_bumps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

class PhysTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
        // Shutdown releases what is left loaded.
        ASSERT_EQ(SrfOpen(&PhyWorldGet(2)->surface, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    }
    void TearDown() override { PhyShutdown(); }
};

} // namespace

TEST_F(PhysTrackTest, CentreLengthAndBounds)
{
    float length = -1;
    EXPECT_EQ(PhyTrackGetCentreLength(2, &length), 0);
    EXPECT_FLOAT_EQ(length, PhyWorldGet(2)->surface.main.length);
    EXPECT_EQ(PhyTrackGetCentreLength(1, &length), 1); // nothing loaded there
    EXPECT_EQ(length, 0);
    length = -1;
    EXPECT_EQ(PhyTrackGetCentreLength(4, &length), 1);
    EXPECT_EQ(length, 0);

    Vec3 a{}, b{};
    ASSERT_EQ(PhyTrackGetBounds(2, &a, &b), 0);
    const float* bounds = PhyWorldGet(2)->surface.bounds;
    EXPECT_EQ(a.x, bounds[0]);
    EXPECT_EQ(a.z, bounds[2]);
    EXPECT_EQ(b.y, bounds[4]);
    EXPECT_LT(a.x, b.x);
    EXPECT_EQ(PhyTrackGetBounds(0, &a, &b), 1);
}

TEST_F(PhysTrackTest, ChecksumsAddTheObjectsAndOccluders)
{
    const TrackSurface& s = PhyWorldGet(2)->surface;
    int count = 0, a = 0, b = 0;
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, &b), 0);
    EXPECT_EQ(count, s.checkCount);
    EXPECT_EQ(a, s.checkSumA);
    EXPECT_EQ(b, s.checkSumB);

    PhyWorldGet(2)->objectCheck = 1000;
    PhyWorldGet(2)->occluderCheck = 0x7fffffff; // the sum wraps
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, &b), 0);
    EXPECT_EQ(static_cast<uint32_t>(b), static_cast<uint32_t>(s.checkSumB) + 1000u + 0x7fffffffu);
    // Without the third output only the first two are written.
    ASSERT_EQ(PhyTrackGetChecksums(2, &count, &a, nullptr), 0);
    EXPECT_EQ(PhyTrackGetChecksums(-1, &count, &a, &b), 1);
}

// ---- Queries between world points and track positions ----
//
// Facts from the circuit's description (data/tracks/morvalepark/trackgen.txt):
// the main line starts at the origin heading along +z, so on the 800 m
// start-finish straight a track position (d, l) is the world point (l, 0, d);
// asphalt reaches 6 m either side; the hairpin is a 180-degree arc of radius
// 25 m turning towards +x right after that straight, with a 1.2 m kerb
// inside and gravel from 10.2 m to 40.2 m outside; the fifth segment climbs
// from 2 m to 8 m over 260 m; the pit lane, 10 m wide, runs 8 m beyond the
// painted edge on the negative side of the start-finish straight between 150
// m and 600 m.

namespace {

enum { kAsphalt = 0, kGrass = 4, kKerb = 6, kPaint = 8, kGravel = 12 };

// The bump of the material that class cls binds to (0 without one).
float BumpOf(const TrackSurface& s, int cls, float x, float z)
{
    if (s.classBinding[cls] == 0)
        return 0;
    float bump;
    SrfNoiseOctaves(&bump, &s.materials[s.classBinding[cls] - 1], x, z);
    return bump;
}

} // namespace

TEST_F(PhysTrackTest, GroundMatchesTheDescription)
{
    TrackSurface* s = &PhyWorldGet(2)->surface;
    const struct {
        const char* where;
        float x, z;
        int cls;
        float height;
        int section;
        float lateral;
    } cases[] = {
        {"straight, asphalt", 3, 400, kAsphalt, 0, 0, 3},
        {"straight, painted edge", 6.15f, 400, kPaint, 0, 0, 6.15f},
        {"straight, grass", 10, 400, kGrass, 0, 0, 10},
        {"straight, grass before the lane", -10, 400, kGrass, 0, 0, -10},
        {"pit lane", -19.3f, 400, kAsphalt, 0, 1, 0},
        {"hairpin, asphalt", 25, 800 + 25 - 2.0f, kAsphalt, 0, 0, 2},
        {"hairpin, inside kerb", 25, 800 + 25 - 6.6f, kKerb, 0, 0, 6.6f},
        {"hairpin, outside gravel", 25, 800 + 25 + 20.0f, kGravel, 0, 0, -20},
    };
    for (const auto& c : cases) {
        SurfaceContact k;
        std::memset(&k, 0, sizeof(k));
        ASSERT_EQ(SrfQueryRadius(s, c.x, c.z, 1.0f, 0, &k), 0) << c.where;
        EXPECT_EQ(k.cls, c.cls) << c.where;
        EXPECT_NEAR(k.height, c.height + BumpOf(*s, c.cls, c.x, c.z), 1e-4f) << c.where;
        EXPECT_NEAR(k.normal[1], 1, 1e-6f) << c.where;
        EXPECT_EQ(k.section, c.section) << c.where;
        EXPECT_NEAR(k.lateral, c.lateral, 0.05f) << c.where;
        EXPECT_EQ(k.fromGrid, 0);
    }
    // The class of gravel binds to the material with the empty name; its
    // bumps are the roughest.
    EXPECT_GT(s->classBinding[kGravel], 0);
    EXPECT_EQ(s->materials[s->classBinding[kGravel] - 1].name[0], '\0');

    // The climb: 5 m up at its middle, the normal leaning back against the
    // slope of 6 m in 260 m.
    const CentreSegment& climb = s->main.segments[4];
    ASSERT_EQ(climb.kind, CENTRE_SEG_STRAIGHT);
    ASSERT_NEAR(climb.length, 260, 1e-3f);
    SurfaceContact c;
    ASSERT_EQ(PhyTrackLayerQuery(2, 0, climb.startDistance + 130, 1.5f, &c), 0);
    EXPECT_NEAR(c.height, 5, 1e-3f);
    const float slope = 6.0f / 260;
    const float along = c.normal[0] * c.direction[0] + c.normal[2] * c.direction[2];
    EXPECT_NEAR(along, -slope / std::sqrt(1 + slope * slope), 1e-4f);
    EXPECT_NEAR(c.normal[1], 1 / std::sqrt(1 + slope * slope), 1e-5f);
    EXPECT_EQ(c.cls, kAsphalt);
}

TEST_F(PhysTrackTest, TrackPositionsAndPointsRoundTripAllRoundTheLap)
{
    const TrackSurface& s = PhyWorldGet(2)->surface;
    const float length = s.main.length;
    int checked = 0;
    for (float d = 0; d < length; d += 23.7f) {
        for (float lateral : {-5.5f, -2.0f, 0.0f, 3.0f, 5.5f}) {
            SurfaceContact c;
            ASSERT_EQ(PhyTrackLayerQuery(2, 0, d, lateral, &c), 0) << d << " " << lateral;
            EXPECT_EQ(c.cls, kAsphalt);
            float back = -1, side = -1;
            ASSERT_EQ(PhyTrackContactQuery(2, c.x, c.z, c.height, &back, &side), 0) << d << " " << lateral;
            const float gap = std::fabs(back - d);
            EXPECT_LT(std::fmin(gap, length - gap), 0.01f) << d << " " << lateral;
            EXPECT_NEAR(side, lateral, 1e-3f) << d;
            checked++;
        }
    }
    EXPECT_GT(checked, 500);

    // Bad world indexes, no ground: 1 and the outputs as they were.
    float d = -1, l = -1;
    SurfaceContact c;
    EXPECT_EQ(PhyTrackContactQuery(3, 0, 400, 0, &d, &l), 1);
    EXPECT_EQ(PhyTrackContactQuery(0, 0, 400, 0, &d, &l), 1);
    EXPECT_EQ(PhyTrackContactQuery(2, 5000, 400, 0, &d, &l), 1);
    EXPECT_EQ(d, -1.0f);
    EXPECT_EQ(l, -1.0f);
    EXPECT_EQ(PhyTrackLayerQuery(4, 0, 400, 0, &c), 1);
    EXPECT_EQ(PhyTrackLayerQuery(2, 2, 400, 0, &c), 1); // no second extra line
}

// The game's two queries about a point where a vehicle's ground slot lies
// read that slot: the answers are those of a world whose cache has no
// vehicle in it, the shared slots stay untouched, the vehicle's own record of
// where and when it asked is as it was, and no owner is left set; asked
// within a vehicle's step they stay that vehicle's.
TEST_F(PhysTrackTest, QueriesWhereAVehicleRidesUseItsGroundSlot)
{
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(SrfOpen(&PhyWorldGet(1)->surface, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    TrackSurface* s = &PhyWorldGet(2)->surface;
    ASSERT_NE(s->walkCache, nullptr);
    SurfaceWalkCache& cache = *s->walkCache;
    // A vehicle on the hairpin's exit asks about its wheel's ground.
    const float x = 51.0f, z = 790.0f;
    constexpr int kVehicle = 77;
    SrfCacheSetOwner(s, kVehicle);
    s->hitCount = 0;
    SrfMeshCollectHits(s, 1, x, z);
    SrfCacheSetOwner(s, 0);
    const SurfaceCacheOwner* row = nullptr;
    for (const SurfaceCacheOwner& o : cache.owners)
        row = o.key == kVehicle ? &o : row;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->slot->state, SRF_CACHE_FILLED);
    const SurfaceCacheOwner before = *row;

    for (float dx : {-0.4f, 0.0f, 0.7f}) {
        float d1 = 0, l1 = 0, d2 = 0, l2 = 0;
        ASSERT_EQ(PhyTrackContactQuery(1, x + dx, z, 2.0f, &d1, &l1), 0);
        ASSERT_EQ(PhyTrackContactQuery(2, x + dx, z, 2.0f, &d2, &l2), 0);
        EXPECT_EQ(d2, d1);
        EXPECT_EQ(l2, l1);
        SurfaceContact c1, c2;
        std::memset(&c1, 0, sizeof(c1));
        std::memset(&c2, 0, sizeof(c2));
        ASSERT_EQ(PhyTrackLayerQuery(1, 0, d1, l1, &c1), 0);
        ASSERT_EQ(PhyTrackLayerQuery(2, 0, d1, l1, &c2), 0);
        EXPECT_EQ(std::memcmp(&c1, &c2, sizeof(c1)), 0) << dx;
    }
    EXPECT_EQ(row->used, before.used);
    EXPECT_EQ(std::memcmp(row->asked, before.asked, sizeof(before.asked)), 0);
    EXPECT_EQ(std::memcmp(row->bounds, before.bounds, sizeof(before.bounds)), 0);
    EXPECT_EQ(cache.owner, 0);
    EXPECT_EQ(cache.missCount, 0);
    for (const SurfaceCacheSlot& slot : cache.slots)
        EXPECT_EQ(slot.state, SRF_CACHE_EMPTY);

    // Within another vehicle's step the query is that vehicle's.
    SrfCacheSetOwner(s, kVehicle + 1);
    float d = 0, l = 0;
    ASSERT_EQ(PhyTrackContactQuery(2, x, z, 2.0f, &d, &l), 0);
    EXPECT_EQ(cache.owner, kVehicle + 1);
    SrfCacheSetOwner(s, 0);
}
