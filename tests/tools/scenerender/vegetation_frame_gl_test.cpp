// Plants and marbles on Morvale Park, made through EngineCall as the game
// makes them: the MAP file's grass tufts and bushes on the verges, and the
// marbles the physics deposits beside the racing line, scattered over the
// track surface by ops 140 and 141. Pictures are compared with stored ones
// within a per-channel tolerance and against the same view without them, so
// a picture that shows nothing fails; the sprites are checked to be the same
// from frame to frame and to stay in place when the camera moves.
// MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites the stored pictures on
// purpose: look at them before committing.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/mdl_vegetation.h"
#include "engine/scene/scn_view.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
const std::string kTrack = kGenerated + "/tracks/morvalepark/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/vegetation_";
constexpr int kW = 320, kH = 240;
constexpr int kTolerance = 8;
constexpr double kShare = 0.01;
constexpr int kWorld = 1;

using Frame = std::vector<uint8_t>;

std::vector<VegQuad> gQuads;
void KeepQuad(const VegQuad* q)
{
    gQuads.push_back(*q);
}

using Change = SrChange;

Change Compare(const Frame& before, const Frame& after)
{
    return SrCompare(before, after, kW, kH, kTolerance);
}

constexpr auto& Camera = SrLookAt;

class VegetationFrameTest : public SrSceneTest {
protected:
    VegetationFrameTest() : SrSceneTest(kW, kH, kGenerated) {}
    void SetUp() override
    {
        SrSceneTest::SetUp();
        gQuads.clear();
    }
    void TearDown() override
    {
        gVegQuadHook = nullptr;
        SrSceneTest::TearDown();
    }
    float Ground(float x, float z)
    {
        SurfaceContact c{};
        EXPECT_EQ(EngPhyWorldGroundQuery(kWorld, x, z, 20.0f, &c), 0);
        return c.height;
    }
    void Groups(bool on) { ScnViewSetVector(scene_.view, 0, on ? 0 : 1, 0); }
    void ExpectGolden(const Frame& px, const char* name) { SrExpectGolden(px, kW, kH, name, kOut, kTolerance, kShare); }
};

// Where each quad stands: the middle of its two feet.
std::set<std::tuple<float, float, float>> Feet(const std::vector<VegQuad>& quads)
{
    std::set<std::tuple<float, float, float>> out;
    for (const VegQuad& q : quads)
        out.emplace((q.footLeft[0] + q.footRight[0]) / 2, (q.footLeft[1] + q.footRight[1]) / 2,
                    (q.footLeft[2] + q.footRight[2]) / 2);
    return out;
}

TEST_F(VegetationFrameTest, VergesShowPlantsThatStayInPlace)
{
    // From the main straight's edge across the right-hand verge, its grass
    // and the bushes along its outer edge.
    const float g = Ground(0, 150);
    const SrCamera camera = Camera(4, g + 1.6f, 140, 14, g + 0.2f, 158, 60);
    Groups(false);
    const Frame bare = Render(camera);
    Groups(true);
    gVegQuadHook = KeepQuad;
    const Frame plants = Render(camera);
    const std::vector<VegQuad> first = gQuads;
    gQuads.clear();
    const Frame again = Render(camera);
    const std::vector<VegQuad> second = gQuads;
    const Change c = Compare(bare, plants);
    EXPECT_GT(c.pixels, kW * kH / 20) << "plants on the verge";
    EXPECT_GT(c.right, c.pixels / 2) << "on the right, where the verge is";
    ASSERT_GT(first.size(), 500u);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof(VegQuad) * first.size()), 0)
        << "the same view writes the same vertices";
    EXPECT_EQ(plants, again) << "and the same pixels";
    // Not a leaf on the asphalt: every foot lies beyond the paint at 6.3 m.
    for (const VegQuad& q : first)
        EXPECT_GT(std::fabs(q.footLeft[0] + q.footRight[0]) / 2, 6.3f) << q.footLeft[2];
    ExpectGolden(plants, "vegetation_verge.tga");

    // A step to the side: the sprites still in reach stand where they stood.
    gQuads.clear();
    Render(Camera(3.5f, g + 1.6f, 140.5f, 14, g + 0.2f, 158, 60));
    const auto before = Feet(first), after = Feet(gQuads);
    size_t kept = 0;
    for (const auto& f : after)
        kept += before.count(f);
    EXPECT_GT(kept, after.size() * 9 / 10);

    // A display change makes the buffers and textures again.
    gVegQuadHook = nullptr;
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    EXPECT_EQ(Compare(plants, Render(camera)).pixels, 0);
}

TEST_F(VegetationFrameTest, MarblesShowWhereThePhysicsLaidThem)
{
    // The marbles' file as the program folder holds it: the hand-written
    // cfg beside the texture modelgen draws.
    std::filesystem::create_directories("effects/marbles");
    std::filesystem::copy_file(std::string(MORVALE_SOURCE_DIR) + "/data/effects/marbles/marbles.cfg",
                               "effects/marbles/marbles.cfg");
    std::filesystem::copy_file(kGenerated + "/effects/marbles/marbles.tga", "effects/marbles/marbles.tga");
    // Grid 0's description, the circuit loaded again with its layers where
    // the scene's world has none, and the layer mesh built from it unless the
    // scene has built it already: the marbles follow right after.
    int count = 0, columns = 0, rows = 0, tileRows = 0;
    const CentreSummary* summary = nullptr;
    float lo = 0, hi = 0;
    if (EngPhyTrackGetLayerInfo(kWorld, 0, &count, &summary, &lo, &hi, &columns, &rows, &tileRows) != 0 || count <= 0 ||
        rows <= 0) {
        ASSERT_EQ(EngPhyWorldLoadTrack(kWorld, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, 0, 0),
                  0);
        ASSERT_EQ(EngPhyTrackGetLayerInfo(kWorld, 0, &count, &summary, &lo, &hi, &columns, &rows, &tileRows), 0);
    }
    ASSERT_GT(count, 0);
    float length = 0;
    for (int i = 0; i < count; i++)
        length += summary[i].length;
    auto* list = const_cast<float*>(&summary[0].kind);
    EngMdlTrackBuildLayout(scene_.track, count, list, lo, hi, columns, rows, tileRows);
    const TrackLayers* layers = MdlFindInstance(scene_.track)->track->layers;
    ASSERT_TRUE(layers && layers->built);
    // Without its file the marbles stay off.
    EXPECT_EQ(EngMdlTrackGenerateVegetation(scene_.track, count, list, lo, hi, columns, rows, tileRows,
                                            "effects\\marbles\\none.cfg"),
              1);
    ASSERT_EQ(EngMdlTrackGenerateVegetation(scene_.track, count, list, lo, hi, columns, rows, tileRows,
                                            "effects\\marbles\\marbles.cfg"),
              0);
    EXPECT_EQ(EngMdlTrackGenerateVegetation(scene_.track, count, list, lo, hi, columns, rows, tileRows,
                                            "effects\\marbles\\marbles.cfg"),
              1)
        << "built once";

    // Looking down the straight; the plants off, so only marbles change.
    const float g = Ground(0, 150);
    const SrCamera camera = Camera(0, g + 1.7f, 142, 0, g, 156, 60);
    Groups(false);
    const Frame clean = Render(camera);
    // Marbles 2 to 4 m right of the centre from 146 m to 170 m, laid into
    // grid 0's cells as tyres would, then exported.
    TrackSurface* s = &PhyWorldGet(kWorld)->surface;
    SurfaceGrid* grid = &s->grids[0];
    for (float d = 146; d < 170; d += 0.05f)
        ASSERT_EQ(SrfLayerSplatSpan(grid, grid->marbles.cells, d, 3.0f, length, 1.0, 1.0f, grid->marbles.exportDirty),
                  0);
    uint8_t *bytes = nullptr, *changed = nullptr;
    ASSERT_EQ(EngPhyTrackMarblesExport(kWorld, 0, &bytes, &changed), 0);
    ASSERT_NE(bytes, nullptr);
    // An empty grid first: nothing shows.
    const std::vector<uint8_t> zeros(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    ASSERT_EQ(EngMdlTrackSetWorldData(scene_.track, zeros.data(), nullptr), 0);
    EXPECT_EQ(Compare(clean, Render(camera)).pixels, 0) << "a grid of zeros shows no sprite";
    ASSERT_EQ(EngMdlTrackSetWorldData(scene_.track, bytes, changed), 0);
    const Frame marbles = Render(camera);
    const Change c = Compare(clean, marbles);
    EXPECT_GT(c.pixels, 100) << "marbles show";
    EXPECT_GT(c.right, c.pixels * 95 / 100) << "right of the line, where the physics laid them, and nowhere else";
    EXPECT_GT(c.low, c.pixels * 95 / 100) << "on the road";
    EXPECT_EQ(marbles, Render(camera)) << "the same frame twice";
    ExpectGolden(marbles, "vegetation_marbles.tga");
    EXPECT_EQ(EngMdlTrackSetWorldData(0, bytes, changed), 1) << "no track";
}

} // namespace
