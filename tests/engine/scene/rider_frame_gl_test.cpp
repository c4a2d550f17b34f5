// The rider picture: the demo rider seated on the leaning demo bike, his
// leaning track at 0.5, skinned and with his hands held on the grips, a race
// number stamped on the bike's editable number board; drawn by the frame
// render into a 320 x 240 window and compared with a stored picture.
#include "engine/render/render.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_stamps.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/cameras.h"
#include "tests/engine/scene/golden_fixture.h"
#include "tests/engine/scene/rider_fixture.h"
#include "tests/engine/scene/stamp_fixture.h"

#include <string>
#include <vector>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/rider_frame_";
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/engine/scene/golden/rider_frame.tga";
constexpr int kW = 320, kH = 240;

// A bold "7" in black on a clear ground, 48 x 60.
uint32_t Seven(int x, int y)
{
    const bool bar = y >= 2 && y < 14 && x >= 4 && x < 44;
    const int stem = 43 - (y - 14) * 24 / 44; // leaning down to the left
    const bool diagonal = y >= 14 && y < 58 && x >= stem - 10 && x < stem + 1;
    return bar || diagonal ? 0xFF000000u : 0x00000000u;
}

class RiderFrameTest : public GlLayerTest {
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
        MdlShutdown();
        ScnFreeDrawList();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }
    // Sun, ambient, the rider on the bike leaning 15 degrees away from a
    // camera ahead and to the bike's left, looking back at the fairing.
    void BuildScene()
    {
        int sun = -1;
        ASSERT_EQ(LgtCreate(&sun, 0), 0);
        LgtSetDirection(sun, -0.4f, -1, -0.5f);
        LgtSetColour(sun, 1, 0.95f, 0.9f);
        GlSetAmbient(0.35f, 0.35f, 0.4f);
        ASSERT_EQ(riderfix::Seat(&rider_, kGen), 0) << "build the modelgen_content target";
        const float origin[3] = {0, 0, 0};
        riderfix::Pose(rider_, origin, 0, -15, 0.5f);
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.3f, 200);
        ScnCameraSetFov(c, 50);
        const Vec3 eye = {1.3f, 1.4f, 3.4f}, at = {0, 0.85f, 0.6f};
        Mat4 look, camera;
        Mat4Identity(&look);
        Mat4LookAt(&look, &eye, &at, 0);
        Mat4Transpose(&camera, &look);
        camera.m[3] = eye.x, camera.m[7] = eye.y, camera.m[11] = eye.z;
        ScnCameraSetMatrix(c, camera.m);
    }
    void StampNumber()
    {
        int board = 0, stamp = -1;
        ASSERT_EQ(MdlFindMaterial(&board, rider_.bike, "W_number"), 0);
        Write("seven.tga", stampfix::Tga(48, 60, Seven));
        ASSERT_EQ(MdlTexAddStamp(rider_.bike, board, "seven.tga", 0, &stamp), 0);
        // A clean board, then the number over it.
        ASSERT_EQ(MdlTexFill(rider_.bike, board, static_cast<int>(0xFFF0F0F0u)), 0);
        ASSERT_EQ(MdlTexStampOver(rider_.bike, board, 40, 2, stamp, 0, 0), 0);
    }
    std::vector<Rgba> Frame(int timeMs)
    {
        GlBeginFrame();
        EXPECT_EQ(ScnRenderFrame(timeMs), 0);
        return ReadBytes(kW, kH);
    }
    riderfix::RiderOnBike rider_;
};

TEST_F(RiderFrameTest, SeatedRiderWithStampedNumberMatchesTheStoredPicture)
{
    BuildScene();
    const std::vector<Rgba> plain = Frame(1000);
    StampNumber();
    const std::vector<Rgba> px = Frame(1016);
    // The number shows: a small patch of the picture, darker than before.
    int darker = 0;
    for (size_t i = 0; i < px.size(); i++)
        darker += plain[i].r + plain[i].g + plain[i].b > px[i].r + px[i].g + px[i].b + 60;
    EXPECT_GT(darker, 15) << "the stamped number is visible";
    EXPECT_LT(darker, kW * kH / 20) << "and only the number changed";
    // The hands are on the grips in the drawn pose too.
    const char* hands[2] = {"l_hand", "r_hand"};
    for (int s = 0; s < 2; s++) {
        const Vec3 hand = riderfix::NodeOrigin(rider_.rider, hands[s]);
        const Vec3 grip = riderfix::Grip(rider_, s);
        EXPECT_LT(Vec3DistanceF(&hand, &grip), 0.01f) << hands[s];
    }
    golden::Compare(px, kW, kH, kGolden, kOut);
}

} // namespace
