// The demo bike with rider and helmet on the demo paddock stand, loaded by
// the model loaders through the real engine and drawn by its frame render
// into a 320 x 240 window: compared with a stored picture, and the second
// livery checked to change the bike's pixels but not the tyres'.
// MORVALE_UPDATE_GOLDEN=1 rewrites the picture on purpose.
#include "engine/core/maths.h"
#include "engine/render/render.h"
#include "engine/scene/cameras.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "engine/scene/scn_view.h"
#include "tests/engine/scene/golden_fixture.h"
#include "tests/game/presentation/bgfx_fixture.h"

#include <string>
#include <vector>

namespace {

const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/bike_on_stand_";
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/game/presentation/golden/bike_on_stand.tga";
constexpr int kW = 320, kH = 240;

// Where the bodies carrying the parts rest on the demo bike (geometry.cfg):
// the axles and the rider point; the other parts sit at their gfx.cfg
// offsets. The stands stand on the ground under the links they lift
// (stand_link, stand_linkfront), the rear one lifting the bike by its height
// less the link's.
constexpr Vec3 kFrontAxle = {0, 0.35743f, 1.13564f};
constexpr Vec3 kRearAxle = {0, 0.320f, 0};
constexpr Vec3 kRiderPoint = {0, 0.830f, 0.460f};
constexpr Vec3 kRearStand = {0, 0, 0.060f};
constexpr Vec3 kFrontStand = {0, 0, 1.250f};
constexpr float kLift = 0.40f - 0.340f;

class BgfxPicture : public GlLayerTest {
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
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // The model, shadow and render-texture services are the engine's own.
        for (int op = EC_MDL_CREATE_FROM_FILE_SIMPLE; op <= EC_SHW_SINGLE_ADD_CASTER_ANIMATED; op++)
            FakeEnginePassThroughUnrecorded(op);
        bgfxfix::MakeDemoTree();
        bike_ = bgfxfix::AddBike("demo1000");
        bgfxfix::AddTyre("demo_slicks");
        bgfxfix::AddRider("demo_racer");
        bgfxfix::AddHelmet("demo_helmet");
        bgfxfix::AddAnimation("demo_road");
        bgfxfix::AddPaint(&gBikePaints, bike_, "blue");
        int type = 0;
        EngIniReadInt("misc\\stands\\demo_stand\\demo_stand.ini", "data", "type", &type);
        stand_ = bgfxfix::AddStand("demo_stand", type);
    }
    void TearDown() override
    {
        FakeEngineStop();
        bgfxfix::FreeCatalogues();
        MdlShutdown();
        ScnFreeDrawList();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }

    // Loads the bike in that livery ("" its own) with its stand, as the
    // instance's creation from files does, and puts every part at rest.
    void Load(const char* paint)
    {
        gfx_ = BikeGfx{};
        char paintPath[260];
        RdrBikePaintPath(bike_, paint, paintPath, sizeof paintPath);
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "bikes\\demo1000\\gfx.cfg"), 0);
        char tyres[ENG_CFG_TEXT_SIZE] = {};
        EngCfgReadString(cfg, tyres, "tyres");
        BgfxLoadBikeModel(&gfx_, &gfx_.external.parts, cfg, "", paintPath, tyres, "demo_racer", "demo_helmet", "", "",
                          "demo_road", "bikes\\demo1000", BGFX_NO_SHADOWS);
        EngCfgClose(cfg);
        BgfxCreateStand(&gfx_, bike_, paint, &standModel_, stand_);
        const BgfxParts& p = gfx_.external.parts;
        ASSERT_NE(p.chassis, 0) << "build the modelgen_content target";
        ASSERT_NE(p.rider, 0);
        ASSERT_NE(p.helmet, 0);
        const Vec3 zero = {0, 0, 0}, lift = {0, kLift, 0};
        Place(p.chassis, p.chassisXform, zero, lift);
        Place(p.wheel[0], p.frontWheelXform, kFrontAxle, lift);
        Place(p.tyre[0], p.frontWheelXform, kFrontAxle, lift);
        Place(p.wheel[1], p.rearWheelXform, kRearAxle, lift);
        Place(p.tyre[1], p.rearWheelXform, kRearAxle, lift);
        Place(p.steer, p.steerXform, zero, lift);
        Place(p.frontSusp, p.frontSuspXform, zero, lift);
        Place(p.rearSusp, p.rearSuspXform, zero, lift);
        Place(p.rider, p.riderXform, kRiderPoint, lift);
        Place(standModel_.model, kRearStand, zero, zero);
        Place(standModel_.frontModel, kFrontStand, zero, zero);
    }
    static void Place(int instance, const Vec3& offset, const Vec3& body, const Vec3& lift)
    {
        Mat4 m;
        Mat4Identity(&m);
        m.m[3] = offset.x + body.x + lift.x, m.m[7] = offset.y + body.y + lift.y, m.m[11] = offset.z + body.z + lift.z;
        MdlSetMatrix(instance, m.m);
    }
    // Sun, ambient, a camera ahead and to the bike's left looking back at it.
    void BuildScene()
    {
        int sun = -1;
        ASSERT_EQ(LgtCreate(&sun, 0), 0);
        LgtSetDirection(sun, -0.4f, -1, -0.5f);
        LgtSetColour(sun, 1, 0.95f, 0.9f);
        GlSetAmbient(0.35f, 0.35f, 0.4f);
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.3f, 200);
        ScnCameraSetFov(c, 50);
        const Vec3 eye = {2.9f, 1.5f, 3.3f}, at = {0, 0.55f, 0.55f};
        Mat4 look, camera;
        Mat4Identity(&look);
        Mat4LookAt(&look, &eye, &at, 0);
        Mat4Transpose(&camera, &look);
        camera.m[3] = eye.x, camera.m[7] = eye.y, camera.m[11] = eye.z;
        ScnCameraSetMatrix(c, camera.m);
    }
    std::vector<Rgba> Frame(int timeMs)
    {
        GlBeginFrame();
        EXPECT_EQ(ScnRenderFrame(timeMs), 0);
        return ReadBytes(kW, kH);
    }
    // The frame with only the two tyres shown.
    std::vector<Rgba> TyresFrame(int timeMs)
    {
        BgfxParts& p = gfx_.external.parts;
        BgfxHide(&p);
        BgfxHideModelPair(&standModel_);
        MdlSetHidden(p.tyre[0], 0);
        MdlSetHidden(p.tyre[1], 0);
        std::vector<Rgba> px = Frame(timeMs);
        BgfxShow(&p, 0);
        BgfxClearModelPairMark(&standModel_);
        MdlSetHidden(standModel_.model, 0);
        MdlSetHidden(standModel_.frontModel, 0);
        return px;
    }
    void Free()
    {
        BgfxFreeModels(&gfx_.external.parts);
        BgfxFreeModelPair(&standModel_);
    }

    int bike_ = -1, stand_ = -1;
    BikeGfx gfx_{};
    StandModel standModel_{};
};

TEST_F(BgfxPicture, BikeWithRiderOnItsStandMatchesTheStoredPicture)
{
    BuildScene();
    Load("");
    EXPECT_NE(standModel_.model, 0) << "the demo stand";
    golden::Compare(Frame(1000), kW, kH, kGolden, kOut);
}

TEST_F(BgfxPicture, TheSecondLiveryRepaintsTheBikeButNotTheTyres)
{
    BuildScene();
    Load("");
    const std::vector<Rgba> own = Frame(1000), ownTyres = TyresFrame(1016);
    Free();
    Load("blue");
    const std::vector<Rgba> blue = Frame(1032), blueTyres = TyresFrame(1048);
    EXPECT_GT(golden::DifferentShare(own, blue, 24, nullptr), 0.01) << "the livery shows";
    EXPECT_EQ(golden::DifferentShare(ownTyres, blueTyres, 8, nullptr), 0.0) << "the tyres keep their textures";
    // The tyres are in the picture at all.
    int drawn = 0;
    for (size_t i = 0; i < ownTyres.size(); i++)
        drawn += ownTyres[i].r != ownTyres[0].r || ownTyres[i].g != ownTyres[0].g || ownTyres[i].b != ownTyres[0].b;
    EXPECT_GT(drawn, kW * kH / 50);
}

} // namespace
