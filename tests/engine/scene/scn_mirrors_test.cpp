// Mirror views, live-screen visibility and cube faces without a display:
// when a mirror gives a view and what that view is, a video wall seen from
// the front and from behind, and the six faces' axes.
#include "engine/render/gl_front.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_mirrors.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MirrorTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        gRendererSettings = RendererSettings{};
        gRenderOptions = RenderOptions{};
        MdlInit();
        // A 1 x 0.5 mirror facing +z at the origin, its picture 32 x 16.
        Write("mirror.edf", MdlFixtureEdf("edf mirror.edf\ntexture mirror 32 16 solid 1 1 1\n"
                                          "material m mirror 1 1 1\nscene s\nnode a - 0 0 0\n"
                                          "quad a m 0 0 0 1 0.5\n"));
        camera_.used = 1;
        camera_.fov = 60;
        view_.used = 1;
        view_.id = 1;
        view_.camera = &camera_;
        view_.x1 = view_.top = view_.width = view_.height = 1;
        view_.nearDistance = 0.5f;
        view_.farDistance = 1000;
    }
    void TearDown() override
    {
        MdlShutdown();
        TempFolderTest::TearDown();
    }
    // The camera at eye looking along forward (+y up).
    void Look(const Vec3& eye, const Vec3& forward)
    {
        Mat4* m = reinterpret_cast<Mat4*>(camera_.cameraMatrix);
        const Vec3 up = {0, 1, 0};
        Vec3 right;
        Vec3Cross(&right, &up, &forward);
        Mat4FromAxes(m, &right, &up, &forward);
        m->m[3] = eye.x, m->m[7] = eye.y, m->m[11] = eye.z;
        view_.frustumBuilt = 0;
        ScnBuildFrustumAspect(&view_, 1.0f);
    }
    ViewCamera camera_{};
    SceneView view_{};
};

TEST_F(MirrorTest, AMirrorGivesAViewOnlyToACameraInFrontLookingAtItsFace)
{
    int h = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&h, "mirror.edf", nullptr, 0), 0);
    ModelInstance* inst = MdlFindInstance(h);
    ASSERT_EQ(inst->mirrorCount, 1);
    MdlUpdateAllInstances();
    ScnPlaceMirror(inst, 0);
    const struct {
        const char* what;
        Vec3 eye, forward;
        int built;
    } cases[] = {
        {"in front, looking at it", {0, 0, 5}, {0, 0, -1}, 0},
        {"in front, looking at it slanted", {2, 0, 5}, {-0.3f, 0, -1}, 0},
        {"in the mirror plane", {0, 0, 0}, {0, 0, -1}, 1},
        {"behind it", {0, 0, -5}, {0, 0, 1}, 1},
        {"in front, looking away", {0, 0, 5}, {0, 0, 1}, 1},
        {"in front, looking along its plane", {0, 0, 5}, {1, 0, 0}, 1},
        {"just under 200 away", {0, 0, 199.7f}, {0, 0, -1}, 0},
        {"200 away", {0, 0, 199.8f}, {0, 0, -1}, 1},
    };
    for (const auto& c : cases) {
        Vec3 f;
        Vec3Normalize(&f, &c.forward);
        Look(c.eye, f);
        SceneView out{};
        ViewCamera cam{};
        EXPECT_EQ(ScnBuildMirrorView(&view_, inst, 0, &out, &cam), c.built) << c.what;
    }
    // Straight in front at 5: the eye reflected to 5 behind the mirror, its
    // rectangle 5 away framing the mirror, mirrored, far 200.
    Look({0, 0, 5}, {0, 0, -1});
    EXPECT_EQ(ScnMirrorVisible(&view_, inst, 0), 1);
    SceneView out{};
    ViewCamera cam{};
    ASSERT_EQ(ScnBuildMirrorView(&view_, inst, 0, &out, &cam), 0);
    EXPECT_EQ(out.camera, &cam);
    EXPECT_NEAR(cam.cameraMatrix[11], -5, 1e-4);
    EXPECT_NEAR(cam.cameraMatrix[10], 1, 1e-4) << "looks out through the mirror";
    EXPECT_EQ(out.frustumKind, FRUSTUM_EXPLICIT);
    EXPECT_EQ(out.mirrored, 1);
    EXPECT_NEAR(out.nearDistance, 5.2f, 1e-4);
    EXPECT_EQ(out.farDistance, 200);
    EXPECT_NEAR(out.nearLeft, -0.5f, 1e-4);
    EXPECT_NEAR(out.nearRight, 0.5f, 1e-4);
    EXPECT_NEAR(out.nearTop, 0.25f, 1e-4);
    EXPECT_NEAR(out.nearBottom, -0.25f, 1e-4);
    // Turned away, the camera does not see the mirror at all.
    Look({0, 0, 5}, {0, 0, 1});
    EXPECT_EQ(ScnMirrorVisible(&view_, inst, 0), 0);

    // On a node turned half round the mirror faces -z: now the camera
    // behind the origin sees its face.
    ASSERT_EQ(MdlSetNodeRotation(h, 1, 0, 180, 0), 0);
    MdlUpdateAllInstances();
    ScnPlaceMirror(inst, 0);
    Look({0, 0, -5}, {0, 0, 1});
    EXPECT_EQ(ScnBuildMirrorView(&view_, inst, 0, &out, &cam), 0);
    Look({0, 0, 5}, {0, 0, -1});
    EXPECT_EQ(ScnBuildMirrorView(&view_, inst, 0, &out, &cam), 1);
}

// A video wall's rectangle counts only from its front.
TEST_F(MirrorTest, ALiveScreenSeenFromBehindIsNotVisible)
{
    Write("screen.map", MdlFixtureMap("texture screen_live 16 16 solid 1 1 1\nmaterial s screen_live 1 1 1\n",
                                      "site wall 0 2 5\nquad wall s 0 0 0 2 1\n"));
    int h = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&h, "screen.map", nullptr, 0), 0);
    ModelInstance* inst = MdlFindInstance(h);
    ASSERT_EQ(inst->screenCount, 1);
    ASSERT_EQ(inst->screens[0].rectCount, 1);
    const float* m = inst->screens[0].rects[0].matrix;
    const Vec3 centre = {m[3], m[7], m[11]}, normal = {m[2], m[6], m[10]};
    for (int side : {1, -1}) {
        const Vec3 eye = {centre.x + 6 * side * normal.x, centre.y + 6 * side * normal.y,
                          centre.z + 6 * side * normal.z};
        const Vec3 look = {-side * normal.x, -side * normal.y, -side * normal.z};
        Look(eye, look);
        EXPECT_EQ(ScnLiveScreenVisible(&view_, inst, 0), side == 1 ? 1 : 0) << "side " << side;
        // Turned away from it: outside the view either way.
        Look(eye, {-look.x, -look.y, -look.z});
        EXPECT_EQ(ScnLiveScreenVisible(&view_, inst, 0), 0) << "side " << side << " turned away";
    }
    EXPECT_EQ(ScnLiveScreenVisible(&view_, inst, 1), 0) << "no second screen";
}

// The faces in cube-map order look along +X, -X, +Y, -Y, +Z, -Z from the
// texture's position, 90 degrees wide, with the cube map's up vectors.
TEST_F(MirrorTest, CubeFacesLookAlongTheAxesFromThePosition)
{
    RenderTexture t{};
    t.position[0] = 1, t.position[1] = 2, t.position[2] = 3;
    const float forward[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float up[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; f++) {
        SceneView v{};
        ViewCamera c{};
        ScnCubeFaceView(&t, f, &v, &c);
        const float* m = c.cameraMatrix;
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(m[4 * k + 2], forward[f][k]) << "face " << f;
            EXPECT_FLOAT_EQ(m[4 * k + 1], up[f][k]) << "face " << f;
        }
        EXPECT_FLOAT_EQ(m[3], 1);
        EXPECT_FLOAT_EQ(m[7], 2);
        EXPECT_FLOAT_EQ(m[11], 3);
        EXPECT_EQ(c.fov, 90);
        EXPECT_EQ(v.mirrored, 1);
        EXPECT_EQ(v.noWetReflection, 1);
        EXPECT_FLOAT_EQ(v.nearDistance, 0.1f);
        EXPECT_FLOAT_EQ(v.farDistance, 100);
        // Square, 90 degrees: the near rectangle is as wide as it is far.
        EXPECT_NEAR(v.nearRight - v.nearLeft, 2 * v.nearUsed, 1e-5);
        EXPECT_NEAR(v.nearTop - v.nearBottom, 2 * v.nearUsed, 1e-5);
    }
}

} // namespace
