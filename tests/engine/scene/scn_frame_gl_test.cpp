// The demo frame: the demo bike under a sun, drawn by the frame render into
// a 320 x 240 window, compared with a stored picture within a small
// per-channel tolerance and share of pixels. A failure writes the actual and
// difference pictures into the build folder; MORVALE_UPDATE_GOLDEN=1
// (never set in CI) rewrites the stored one on purpose.
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/render.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "tests/engine/render/gl_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/demo_frame_";
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/engine/scene/golden/demo_frame.tga";
constexpr int kW = 320, kH = 240;

// 32-bit uncompressed TGA, rows bottom-up as GL reads them.
void WriteTga(const std::string& path, const std::vector<Rgba>& px)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kW & 255, kW >> 8, kH & 255, kH >> 8, 32, 8};
    std::fwrite(header, 1, sizeof(header), f);
    for (const Rgba& p : px) {
        const uint8_t bgra[4] = {p.b, p.g, p.r, p.a};
        std::fwrite(bgra, 1, 4, f);
    }
    std::fclose(f);
}

std::vector<Rgba> ReadTga(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    uint8_t header[18];
    std::vector<Rgba> px(size_t(kW) * kH);
    bool ok = std::fread(header, 1, 18, f) == 18 && header[12] + 256 * header[13] == kW &&
              header[14] + 256 * header[15] == kH && header[16] == 32;
    for (size_t i = 0; ok && i < px.size(); i++) {
        uint8_t bgra[4];
        ok = std::fread(bgra, 1, 4, f) == 4;
        px[i] = {bgra[2], bgra[1], bgra[0], bgra[3]};
    }
    std::fclose(f);
    return ok ? px : std::vector<Rgba>{};
}

// Share of pixels whose channels differ by more than the tolerance.
double DifferentShare(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance, std::vector<Rgba>* diff)
{
    size_t bad = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        if (d > tolerance)
            bad++;
        if (diff) {
            const uint8_t v = static_cast<uint8_t>(std::min(255, d * 4));
            diff->push_back({v, v, v, 255});
        }
    }
    return a.empty() ? 1.0 : double(bad) / a.size();
}

class DemoFrameTest : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(kW, kH);
        MdlInit();
        ScnViewsInit();
        ScnCamerasInit();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
    }
    void TearDown() override
    {
        ScnEnableStats(0);
        MdlShutdown();
        ScnFreeDrawList();
        MtlFreeStats();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }
    // The scene as the game builds it: sun, ambient, the bike, a view and
    // its camera at the given position, looking along +z.
    void BuildScene(float cameraX)
    {
        int sun = -1;
        ASSERT_EQ(LgtCreate(&sun, 0), 0);
        LgtSetDirection(sun, -0.4f, -1, 0.5f);
        LgtSetColour(sun, 1, 0.95f, 0.9f);
        GlSetAmbient(0.35f, 0.35f, 0.4f);
        int bike = 0;
        ASSERT_EQ(MdlCreateFromFileSimple(&bike, (kGen + "bikes/demo1000/chassis.hrc").c_str(), nullptr, 0), 0)
            << "build the modelgen_content target";
        const float at[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}; // side on to the camera
        MdlSetMatrix(bike, at);
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 500);
        ScnCameraSetFov(c, 60);
        camera_ = c;
        MoveCamera(cameraX);
    }
    void MoveCamera(float x)
    {
        const float m[16] = {1, 0, 0, 0.7f + x, 0, 1, 0, 0.6f, 0, 0, 1, -3.2f, 0, 0, 0, 1};
        ScnCameraSetMatrix(camera_, m);
    }
    std::vector<Rgba> Frame(int timeMs)
    {
        GlBeginFrame();
        EXPECT_EQ(ScnRenderFrame(timeMs), 0);
        return ReadBytes(kW, kH);
    }
    int camera_ = 0;
};

TEST_F(DemoFrameTest, MatchesTheStoredPictureAndCountsStatistics)
{
    BuildScene(0);
    ScnEnableStats(1);
    const std::vector<Rgba> px = Frame(1000);
    int tris = 0, batches[3] = {}, hm = 0, sw = 0, tex[3] = {};
    EXPECT_EQ(ScnQueryStats(&tris, batches, &hm, &sw, tex), 0);
    EXPECT_GT(tris, 0);
    EXPECT_GT(batches[0] + batches[1] + batches[2], 0);
    EXPECT_GT(tex[0] + tex[1] + tex[2], 0);
    int lit = 0;
    for (const Rgba& p : px)
        lit += p.r + p.g + p.b > 30;
    EXPECT_GT(lit, kW * kH / 50) << "the bike covers part of the picture";
    int last = 0;
    ScnGetLastFrameTime(&last);
    EXPECT_EQ(last, 1000);

    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1")
        WriteTga(kGolden, px);
    const std::vector<Rgba> golden = ReadTga(kGolden);
    ASSERT_FALSE(golden.empty()) << "no stored picture at " << kGolden;
    std::vector<Rgba> diff;
    const double share = DifferentShare(px, golden, 8, &diff);
    if (share > 0.01) {
        WriteTga(kOut + "actual.tga", px);
        WriteTga(kOut + "diff.tga", diff);
        ADD_FAILURE() << share * 100 << "% of pixels differ; see " << kOut << "actual.tga";
    }
}

TEST_F(DemoFrameTest, HalfAMetreOfCameraMoveChangesThePicture)
{
    BuildScene(0);
    const std::vector<Rgba> a = Frame(1000);
    MoveCamera(0.5f);
    const std::vector<Rgba> b = Frame(1016);
    EXPECT_GT(DifferentShare(a, b, 8, nullptr), 0.01);
}

TEST_F(DemoFrameTest, NoViewDrawsNothingButStillClearsStatistics)
{
    BuildScene(0);
    ScnViewDelete(0);
    ScnEnableStats(1);
    gRenderStats.batches[0] = 7;
    const std::vector<Rgba> px = Frame(5);
    EXPECT_EQ(gRenderStats.batches[0], 0);
    int lit = 0;
    for (const Rgba& p : px)
        lit += p.r + p.g + p.b > 0;
    EXPECT_EQ(lit, 0);
}

} // namespace
