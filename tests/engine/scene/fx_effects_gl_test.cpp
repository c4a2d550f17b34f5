// The effects with a GL context: environment cubes read back face by face,
// draw systems drawn with known inputs and read back, trail vertices as the
// draw writes them, and all of it across a context change.
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/img_file.h"
#include "engine/render/render.h"
#include "engine/scene/fx_env.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "engine/scene/lights.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_render.h"
#include "engine/scene/scn_view.h"
#include "tests/engine/render/gl_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 64, kH = 64;

class FxEffectsGl : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        GlHooks h{};
        h.start[0] = EnvInit;
        h.release[0] = EnvReleaseAll;
        h.upload[0] = EnvRecreateAll;
        h.release[5] = FxSpriteReleaseAll;
        h.upload[5] = FxSpriteRecreateAll;
        h.release[6] = FxTrailReleaseAll;
        h.upload[6] = FxTrailRecreateAll;
        GlSetHooks(&h);
        Open(kW, kH);
        EnvInit();
        ScnViewsInit();
        ScnCamerasInit();
        for (int i = 0; i < LGT_COUNT; i++)
            LgtDelete(i);
    }
    void TearDown() override
    {
        FxSpriteDeleteAll();
        FxTrailDeleteAll();
        for (int i = 1; i <= 8; i++)
            EnvDelete(i);
        for (int i = 0; i < LGT_COUNT; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlSetHooks(nullptr);
        GlLayerTest::TearDown();
    }
    void ChangeContext()
    {
        GlReleaseAll();
        DspDestroyWindow(TestDestroyWindow);
        ASSERT_EQ(DspCreateWindow(kW, kH, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        GlUploadAll();
    }
    static void Face(const std::string& path, int size, const uint8_t rgb[3])
    {
        std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            std::memcpy(&px[i], rgb, 3);
            px[i + 3] = 77;
        }
        ASSERT_EQ(ImgWrite(path.c_str(), IMG_WRITE_TGA, 32, px.data(), size, size, 0, IMG_ORDER_RGBA, 0), 0);
    }
    // A camera at the origin looking along +z, its view drawn into the
    // whole window.
    SceneView* View()
    {
        int v = -1, c = 0;
        EXPECT_EQ(ScnViewCreate(&v), 0);
        EXPECT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.1f, 100);
        ScnCameraSetFov(c, 60);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ScnCameraSetMatrix(c, identity);
        SceneView* view = &gViews[v];
        ScnBuildFrustum(view);
        ScnSetProjection(view);
        return view;
    }
    static Rgba Centre() { return ReadBytes(kW, kH)[static_cast<size_t>(kH / 2) * kW + kW / 2]; }
};

const uint8_t kFaceColours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
const char* const kFaceNames[6] = {"right", "left", "top", "bottom", "front", "rear"};

void ExpectFaces(GLuint cube, int size)
{
    ASSERT_NE(cube, 0u);
    GlExtProcs& gl = gGlProcs;
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int f = 0; f < 6; f++) {
        std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
        gl.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        EXPECT_EQ(px[0], kFaceColours[f][0]) << kFaceNames[f];
        EXPECT_EQ(px[1], kFaceColours[f][1]) << kFaceNames[f];
        EXPECT_EQ(px[2], kFaceColours[f][2]) << kFaceNames[f];
        EXPECT_EQ(px[3], 255) << "stored without alpha";
    }
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(FxEffectsGl, EnvironmentCubeFacesInTheirOrder)
{
    ASSERT_EQ(system("mkdir -p maps"), 0);
    std::string cfg = "environment\n{\n";
    for (int f = 0; f < 6; f++) {
        Face(std::string("maps/") + kFaceNames[f] + ".tga", 4, kFaceColours[f]);
        cfg += std::string(kFaceNames[f]) + " = " + kFaceNames[f] + ".tga\n";
    }
    Write("maps/env.cfg", cfg + "}\n");
    int h = 0;
    ASSERT_EQ(EnvLoad(&h, "maps/env.cfg", 0), 0);
    int kind = -1;
    unsigned int tex = 0;
    ASSERT_EQ(EnvGetMap(h, &kind, &tex), 0);
    EXPECT_EQ(kind, 0);
    ExpectFaces(tex, 4);
    // A new context: a new cube from the kept faces, the handle unchanged.
    ChangeContext();
    ASSERT_EQ(EnvGetMap(h, &kind, &tex), 0);
    ExpectFaces(tex, 4);

    // Faces that disagree: nothing kept.
    const uint8_t grey[3] = {9, 9, 9};
    Face("maps/small.tga", 2, grey);
    std::vector<uint8_t> wide(8 * 4 * 4, 1);
    ASSERT_EQ(ImgWrite("maps/wide.tga", IMG_WRITE_TGA, 32, wide.data(), 8, 4, 0, IMG_ORDER_RGBA, 0), 0);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {{"a left face of another size", "environment\n{\nright = right.tga\nleft = small.tga\n}\n"},
                 {"a face not square", "environment\n{\nright = wide.tga\n}\n"},
                 {"a face missing", "environment\n{\nright = right.tga\nleft = left.tga\n}\n"}};
    for (const Case& c : cases) {
        Write("maps/bad.cfg", c.text);
        int bad = -1;
        EXPECT_EQ(EnvLoad(&bad, "maps/bad.cfg", 0), 1) << c.what;
        EXPECT_EQ(bad, 0) << c.what;
        EXPECT_EQ(EnvFind(h + 1), nullptr) << c.what;
    }
    int bad = -1;
    EXPECT_EQ(EnvLoad(&bad, "maps/none.cfg", 0), 1);

    // Past the driver's largest cube: a map without a texture.
    const int most = gGlCaps.maxCubeSize;
    gGlCaps.maxCubeSize = 2;
    int big = 0;
    ASSERT_EQ(EnvLoad(&big, "maps/env.cfg", 0), 0);
    gGlCaps.maxCubeSize = most;
    EXPECT_EQ(big, h + 1);
    ASSERT_EQ(EnvGetMap(big, &kind, &tex), 0);
    EXPECT_EQ(tex, 0u);
    EXPECT_EQ(EnvDelete(big), 0);
    EXPECT_EQ(EnvDelete(big), 1);
    EXPECT_EQ(EnvGetMap(big, &kind, &tex), 1);
}

// One particle 2 m ahead of the camera, filling the window's centre.
SpriteParticle Ahead(uint32_t colour)
{
    SpriteParticle p{};
    p.position[2] = 2;
    p.colour = colour;
    p.size = 1;
    return p;
}

TEST_F(FxEffectsGl, DrawSystemsDrawTheirColoursAndLight)
{
    SceneView* view = View();
    int unlit = 0, lit = 0;
    ASSERT_EQ(FxSpriteCreate(&unlit, 4), 0);
    FxSpriteSetUnlit(unlit);
    // Its texture failed: drawn untextured with vertex colours.
    EXPECT_EQ(FxSpriteSetTexture(unlit, "missing.tga", 0), 1);
    const SpriteParticle red = Ahead(0xFF0000FFu);
    FxSpriteSetParticles(unlit, &red, 1);
    // A sun far behind the quads, lighting their back.
    int sun = -1;
    ASSERT_EQ(LgtCreate(&sun, 0), 0);
    LgtSetColour(sun, 1, 1, 1);
    LgtSetDirection(sun, 0, 0, 1);
    GlClearColorDepth();
    FxSpriteDraw(view);
    Rgba c = Centre();
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    // Lit white smoke is darker with the light turned from the camera's
    // side of the quads than towards it.
    FxSpriteDelete(unlit);
    ASSERT_EQ(FxSpriteCreate(&lit, 4), 0);
    const SpriteParticle white = Ahead(0xFFFFFFFFu);
    FxSpriteSetParticles(lit, &white, 1);
    const float toward[4] = {0, 0, -1, 0}, colour[4] = {1, 1, 1, 1};
    auto litFrom = [&](float z) {
        LgtSetDirection(sun, 0, 0, z);
        GlClearColorDepth();
        // The GL light shines from the camera's side; the quads' normal
        // follows light record 0.
        gGlProcs.glMatrixMode(GL_MODELVIEW);
        gGlProcs.glLoadIdentity();
        gGlProcs.glLightfv(GL_LIGHT0, GL_POSITION, toward);
        gGlProcs.glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
        gGlProcs.glEnable(GL_LIGHT0);
        FxSpriteDraw(view);
        return Centre();
    };
    const Rgba front = litFrom(-1), back = litFrom(1);
    EXPECT_GT(front.r, back.r);
    GlSetLighting(0);

    // Through a context change the system draws the same.
    ChangeContext();
    view = View();
    const Rgba again = litFrom(-1);
    EXPECT_EQ(again.r, front.r);
}

TEST_F(FxEffectsGl, TrailVerticesAsDrawn)
{
    uint8_t px[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_EQ(ImgWrite("t.tga", IMG_WRITE_TGA, 32, px, 2, 2, 0, IMG_ORDER_RGBA, 0), 0);
    SceneView* view = View();
    int plain = 0, boxed = 0, line = 0;
    const float lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
    ASSERT_EQ(FxTrailCreate(&plain, 4, "t.tga", 1, nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(FxTrailCreate(&boxed, 4, "t.tga", 1, lo, hi, 5, 0), 0);
    ASSERT_EQ(FxTrailCreate(&line, 4, "t.tga", 1, nullptr, nullptr, 0, 1), 0);
    TrailPoint p{};
    p.start[2] = 2;
    p.end[2] = 3;
    p.startWidth = p.endWidth = 0.5f;
    p.startUp[1] = p.endUp[1] = 1;
    p.startColour = 0xFF0000FFu;
    p.endColour = 0xFF00FF00u;
    p.length = 1;
    for (int set : {plain, boxed, line})
        ASSERT_EQ(FxTrailAddPoint(set, 2, &p), 0);
    // The override colour holds on a set without a tree only.
    FxTrailSetColour(plain, 0xFF123456u);
    FxTrailSetColour(boxed, 0xFF123456u);
    FxTrailDrawAll(view, 0, 1);
    auto colours = [](int set) {
        const TrailSet* t = FxTrailGet(set);
        const MeshBuffer& b = t->buffer;
        std::vector<uint32_t> out(4);
        std::memcpy(out.data(), b.clientBlock + FxQuadsArrayOffset(VERTEX_LAYOUT_TRAIL, 2, b.vertexCount), 16);
        return out;
    };
    ASSERT_EQ(FxTrailGet(plain)->drawnTriangles, 2);
    ASSERT_EQ(FxTrailGet(boxed)->drawnTriangles, 2);
    // Dynamic blocks stay in client memory unless buffers are mapped.
    ASSERT_NE(FxTrailGet(plain)->buffer.clientBlock, nullptr);
    EXPECT_EQ(colours(plain), std::vector<uint32_t>(4, 0xFF123456u));
    const std::vector<uint32_t> kept = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu};
    EXPECT_EQ(colours(boxed), kept);
    // The racing line (skip flag) stays out of passes drawn with the flag.
    EXPECT_EQ(FxTrailGet(line)->drawnTriangles, 0);
    FxTrailDrawAll(view, 0, 0);
    EXPECT_EQ(FxTrailGet(line)->drawnTriangles, 2);
    // Disabled sets are not drawn; a new context keeps the rest drawing.
    FxTrailEnable(plain, 0);
    FxTrailAddPoint(plain, 3, &p);
    FxTrailDrawAll(view, 0, 0);
    EXPECT_EQ(FxTrailGet(plain)->drawnTriangles, 2);
    ChangeContext();
    view = View();
    FxTrailEnable(plain, 1);
    FxTrailDrawAll(view, 0, 0);
    EXPECT_EQ(FxTrailGet(plain)->drawnTriangles, 4);
    EXPECT_NE(FxTrailGet(plain)->texture, 0u);
}

} // namespace
