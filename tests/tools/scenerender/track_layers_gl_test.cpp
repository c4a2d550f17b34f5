// The track's changing layers and scenery on Morvale Park, made through
// EngineCall as the game makes them: groove laid by the physics along a line
// and uploaded, the wet pass over soaked asphalt, the demo bike under the
// pit roof's light volume, and the turning sign and wind flags at two times.
// Each picture is compared with a stored one within a per-channel tolerance
// and must differ from the scene without its effect, so a picture that shows
// nothing fails. MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites the
// stored pictures on purpose: look at them before committing.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "engine/core/random.h"
#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
const std::string kTrack = kGenerated + "/tracks/morvalepark/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/layers_";
constexpr int kW = 320, kH = 240;
constexpr int kTolerance = 8;
constexpr double kShare = 0.01;
constexpr int kWorld = 1;

using Frame = std::vector<uint8_t>;

using Change = SrChange;

Change Compare(const Frame& before, const Frame& after)
{
    return SrCompare(before, after, kW, kH, kTolerance);
}

// Mean brightness (0..765) of the pixels where mask differs from bare.
double MeanWhere(const Frame& px, const Frame& mask, const Frame& bare)
{
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, std::abs(mask[i + k] - bare[i + k]));
        if (d <= kTolerance)
            continue;
        sum += px[i] + px[i + 1] + px[i + 2];
        n++;
    }
    return n ? sum / n : -1;
}

constexpr auto& Camera = SrLookAt;

class TrackLayersTest : public SrSceneTest {
protected:
    TrackLayersTest() : SrSceneTest(kW, kH, kGenerated) {}
    void SetUp() override
    {
        MthRandomSeed(2024);
        SrSceneTest::SetUp();
    }
    float Ground(float x, float z)
    {
        SurfaceContact c{};
        EXPECT_EQ(EngPhyWorldGroundQuery(kWorld, x, z, 20.0f, &c), 0);
        return c.height;
    }
    // Off the physics' ribbon (the pit building, its apron) the floor stands
    // at the height of the straight beside it.
    float Floor(float x, float z)
    {
        SurfaceContact c{};
        return EngPhyWorldGroundQuery(kWorld, x, z, 20.0f, &c) == 0 ? c.height : Ground(0, z);
    }
    void PlaceBikeAt(float x, float y, float z)
    {
        const float at[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
        EngMdlSetMatrix(scene_.bike, at);
    }
    void PlaceBike(float x, float z) { PlaceBikeAt(x, Floor(x, z), z); }
    void ExpectGolden(const Frame& px, const char* name) { SrExpectGolden(px, kW, kH, name, kOut, kTolerance, kShare); }
};

bool GroundSeen(const SrCamera& c, int column, int row, float y, float* x, float* z)
{
    return SrGroundSeen(c, column, row, y, kW, kH, x, z);
}

// Looking down the main straight from above its middle, the bike behind.
SrCamera StraightCamera(float ground)
{
    return Camera(0, ground + 5, 135, 0, ground, 165, 60);
}

TEST_F(TrackLayersTest, GrooveLaidByThePhysicsDarkensItsLine)
{
    const SrCamera camera = StraightCamera(Ground(0, 150));
    const Frame bare = Render(camera);
    // A line 1.5 m left of the centre (world x -1.5 on the straight heading
    // +z), deposited by tyres into the world's groove deltas, added into its
    // cells tile by tile as the server adds a client's deltas, then exported.
    PhysWorld* world = PhyWorldGet(kWorld);
    for (float d = 140; d < 200; d += 0.05f)
        ASSERT_EQ(PhyTrackGrooveDeposit(world, 0, d, -1.5f, 1.0), 0);
    uint8_t* deltaTiles = nullptr;
    ASSERT_EQ(PhyTrackGetGridPointer(kWorld, SGC_GROOVE | SGC_DELTA, &deltaTiles, nullptr), 0);
    const SurfaceGrid& g = world->surface.grids[0];
    int tiles = 0;
    for (int t = 0; t < g.tileCount; t++)
        if (deltaTiles[t]) {
            ASSERT_EQ(EngPhyTrackGrooveAddRows(kWorld, 0, g.groove.delta + t * g.cellsPerTile, t), 0);
            tiles++;
        }
    ASSERT_GT(tiles, 0);
    uint8_t *bytes = nullptr, *changed = nullptr;
    ASSERT_EQ(EngPhyTrackGrooveExport(kWorld, 0, &bytes, &changed), 0);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(EngMdlTrackUploadLayerMap1(scene_.track, bytes, changed), 0);
    const Frame grooved = Render(camera);
    const Change c = Compare(bare, grooved);
    EXPECT_GT(c.pixels, 100);
    EXPECT_GT(c.darker, c.pixels * 95 / 100) << "groove only darkens";
    EXPECT_LT(c.pixels, kW * kH / 8) << "and only along its line";
    EXPECT_LT(c.column, kW / 2) << "on the left, where the physics laid it, not mirrored";
    EXPECT_LT(c.row, kH / 2) << "on the road";
    // Every darkened pixel shows the road within a grid cell (0.3 m across,
    // 2 m along) of where the physics laid the line; the picture's cells
    // sit half a cell on from the physics' cell corners.
    const float ground = Ground(0, 150);
    double meanX = 0;
    int seen = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; k++)
                d = std::max(d, std::abs(grooved[i + k] - bare[i + k]));
            float gx = 0, gz = 0;
            if (d <= kTolerance)
                continue;
            ASSERT_TRUE(GroundSeen(camera, x, y, ground, &gx, &gz)) << x << " " << y;
            EXPECT_NEAR(gx, -1.5f, 0.3f) << x << " " << y;
            EXPECT_TRUE(gz > 140 - 2 && gz < 200 + 2) << gz;
            meanX += gx;
            seen++;
        }
    EXPECT_NEAR(meanX / std::max(seen, 1), -1.5 + 0.15, 0.1);
    ExpectGolden(grooved, "layers_groove.tga");
}

TEST_F(TrackLayersTest, WetPassChangesTheSoakedAsphalt)
{
    const SrCamera camera = StraightCamera(Ground(0, 150));
    const Frame dry = Render(camera);
    ASSERT_EQ(EngPhyTrackSetWetLevel(kWorld, 1.0f), 0);
    float* level = nullptr;
    uint8_t *bytes = nullptr, *changed = nullptr;
    ASSERT_EQ(EngPhyTrackWetExport(kWorld, 0, &level, &bytes, &changed), 0);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(EngMdlTrackUploadWetMap(scene_.track, bytes, changed), 0);
    ASSERT_EQ(EngMdlTrackSetWet(scene_.track, 1, 0.6f, 0.6f, *level), 0);
    const Frame wet = Render(camera);
    const Change c = Compare(dry, wet);
    EXPECT_GT(c.pixels, kW * kH / 20);
    EXPECT_LT(c.row, kH / 2) << "the road changes, not the sky";
    // The asphalt and kerbs, out to grid 0's 7.2 m each side, not the grass
    // beside them (the far end of the frame, where the road bends, aside).
    const float ground = Ground(0, 150);
    int off = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; k++)
                d = std::max(d, std::abs(wet[i + k] - dry[i + k]));
            float gx = 0, gz = 0;
            if (d > kTolerance && GroundSeen(camera, x, y, ground, &gx, &gz) && gz < 400)
                off += std::fabs(gx) > 7.5f;
        }
    EXPECT_EQ(off, 0);
    ExpectGolden(wet, "layers_wet.tga");
    // The wet pass off: dry again.
    ASSERT_EQ(EngMdlTrackSetWet(scene_.track, 0, 0.6f, 0.6f, *level), 0);
    EXPECT_EQ(Compare(dry, Render(camera)).pixels, 0);
}

// The same view of the bike, once in a garage under the pit roof (the light
// volume's shaded cells) and once out in the sun on the pit apron.
TEST_F(TrackLayersTest, BikeInThePitGarageIsDarker)
{
    auto view = [&](float x, float z) {
        const float g = Floor(x, z);
        return Camera(x + 3.0f, g + 1.4f, z - 3.5f, x, g + 0.6f, z, 60);
    };
    auto bikeAt = [&](float x, float z, Frame* bare) {
        const SrCamera camera = view(x, z);
        PlaceBikeAt(x, 0, -4000); // out of sight
        *bare = Render(camera);
        PlaceBike(x, z);
        return Render(camera);
    };
    Frame insideBare, outsideBare;
    const Frame inside = bikeAt(-31, 370, &insideBare);
    const Frame outside = bikeAt(-20, 370, &outsideBare);
    const double dark = MeanWhere(inside, inside, insideBare);
    const double lit = MeanWhere(outside, outside, outsideBare);
    ASSERT_GT(Compare(insideBare, inside).pixels, 500) << "the bike is in view";
    ASSERT_GT(Compare(outsideBare, outside).pixels, 500);
    EXPECT_LT(dark, lit * 0.8) << "shaded under the roof";
    ExpectGolden(inside, "layers_garage.tga");
    ExpectGolden(outside, "layers_apron.tga");
}

TEST_F(TrackLayersTest, SignTurnsAndFlagsFollowTheWind)
{
    ASSERT_EQ(EngMdlTrackLoadObjects(scene_.track, (kTrack + "morvalepark.scr").c_str(),
                                     (kGenerated + "/misc/flags/").c_str()),
              0);
    // The sign on the race-control roof, a quarter turn apart (12 s a turn).
    const SrCamera sign = Camera(-23, 14, 362, -31, 12, 370, 50);
    const Frame early = Render(sign, 1000), late = Render(sign, 4000);
    EXPECT_GT(Compare(early, late).pixels, 100) << "the sign turned";
    ExpectGolden(early, "layers_sign_1s.tga");
    ExpectGolden(late, "layers_sign_4s.tga");
    // The flag on the garage roof in calm air, then in a gale.
    const SrCamera flag = Camera(-29, 10, 322, -37, 10.5f, 330, 50);
    ASSERT_EQ(EngMdlTrackSetWind(scene_.track, 0.0f, 0.0f), 0);
    const Frame calm = Render(flag, 1000);
    ASSERT_EQ(EngMdlTrackSetWind(scene_.track, 20.0f, 90.0f), 0);
    const Frame gale = Render(flag, 1000);
    EXPECT_GT(Compare(calm, gale).pixels, 100) << "the flag follows the wind";
    ExpectGolden(calm, "layers_flag_calm.tga");
    ExpectGolden(gale, "layers_flag_gale.tga");
}

} // namespace
