// The renderer's start, display changes, frames and stop on a real context
// (Xvfb with Mesa), read back where the picture matters.
#include "tests/support/gl_window.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_buffers.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_log.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The hooks and DestroyWindow append to this log in the order they run, and a test compares it
// with the sequence it expects. It sits at file scope because callbacks without captures can reach
// nothing else, and SetUp empties it so that no entry carries over from an earlier test.
static std::vector<std::string> gCalls;
// Handle of the window last opened by CreateWindow, with 0 for none; DestroyWindow takes it from
// here.
static int gWindow;
static int gAskedWidth, gAskedHeight, gAskedMode;

// Callback for DspCreateWindow. A zero return means failure, and the client size is then left at 0
// x 0, whether the requested size was refused or the window did not open.
static int CreateWindow(int width, int height, int mode, int* cw, int* ch, const DspRect*)
{
    gAskedWidth = width;
    gAskedHeight = height;
    gAskedMode = mode;
    *cw = *ch = 0;
    if (width <= 0 || height <= 0)
        return 0;
    PlatWindowDesc d{};
    d.title = "test";
    d.width = width;
    d.height = height;
    gWindow = TestWindowOpen(&d);
    if (gWindow) {
        PlatWindowShow(gWindow);
        // The client size is asked of the window, not copied from the request, since the two may
        // differ.
        PlatWindowGetClientSize(gWindow, cw, ch);
    }
    return gWindow;
}

// The log entry is made even when gWindow is 0: the display code runs this callback without a
// window too, as the first "destroy" in the expected sequence shows.
static void DestroyWindow()
{
    gCalls.push_back("destroy");
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}

// A file that cannot be opened gives an empty string, not an error.
static std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The name is pasted into the lambda as a literal, so nothing is captured and the result converts
// to a plain function pointer.
#define HOOK(name) [] { gCalls.push_back(name); }

// Fills only a few slots of each table. The others stay empty, so a run with these hooks also
// takes the renderer past slots that have nothing to call.
static GlHooks RecordingHooks()
{
    GlHooks h{};
    h.start[0] = HOOK("start Env");
    h.start[6] = HOOK("start ScnViews");
    h.stop[0] = HOOK("stop Env");
    h.stop[5] = HOOK("stop ScnCameras");
    h.release[0] = HOOK("release Env");
    h.release[1] = HOOK("release Mdl");
    h.release[7] = HOOK("release ScnViews");
    h.upload[0] = HOOK("upload Env");
    h.upload[1] = HOOK("upload Mdl");
    h.upload[7] = HOOK("upload ScnViews");
    // Seconds are logged as whole milliseconds to keep the text exact: GlTick(40) arrives as about
    // 0.04 and becomes "clocks 40".
    h.sprAdvanceClocks = [](float s) { gCalls.push_back("clocks " + std::to_string(static_cast<int>(s * 1000))); };
    return h;
}

// Gives each test its own working directory and default hooks, because the log file and the hook
// settings are shared by the whole process.
class RenderGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        // The process number keeps test processes running side by side out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("render_gl_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // Must come before the renderer starts, since its log is read back by the bare name
        // e3dlog.txt.
        fs::current_path(dir_);
        gCalls.clear();
        GlSetHooks(nullptr);
        GlSetExtensionListHook(nullptr);
        DspSetDisplaySource(nullptr);
    }
    void TearDown() override
    {
        // Runs after a failed or skipped test as well, so both calls must accept a window or
        // renderer that is already gone. The window goes first, while the renderer is still up.
        DspDestroyWindow(DestroyWindow);
        GlRendererShutdown();
        GlSetHooks(nullptr);
        GlSetExtensionListHook(nullptr);
        DspSetDisplaySource(nullptr);
        // Leave the directory before deleting it; some platforms refuse to remove the current one.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Renderer started and a window of w x h made.
    void Start(int w = 320, int h = 240, const RendererSettings* rs = nullptr, const char* setup = "")
    {
        GlRendererInit(rs);
        // A failed ASSERT returns from Start only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(DspInit(0, setup), 0);
        ASSERT_EQ(DspCreateWindow(w, h, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    }
    std::vector<uint8_t> Frame(int w, int h)
    {
        // Four bytes a pixel, filled with 0x55, which is neither black nor full alpha, so a read
        // that writes nothing cannot pass for a correct frame.
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x55);
        EXPECT_EQ(GlReadBackBuffer(w, h, px.data()), 0);
        return px;
    }
    fs::path old_, dir_;
};

TEST_F(RenderGl, StartDisplayChangesFramesAndStop)
{
    const GlHooks hooks = RecordingHooks();
    // Set before the renderer starts, so that the start hooks are in the log.
    GlSetHooks(&hooks);
    GlRendererInit(nullptr);
    ASSERT_EQ(DspInit(0, ""), 0);
    // The cached GL state goes with the window: it is null before the first one is made and again
    // after the last is destroyed.
    EXPECT_EQ(gGlState, nullptr);
    // The first window comes through the same path as every display change.
    GlReleaseAll();
    DspDestroyWindow(DestroyWindow);
    ASSERT_EQ(DspCreateWindow(320, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    DspSetVsync(1);
    GlUploadAll();
    // Round 0 uses the window made above; rounds 1 and 2 replace it with 360 x 270 and 400 x 300.
    for (int change = 0; change < 3; change++) {
        const int w = 320 + 40 * change, h = 240 + 30 * change;
        if (change > 0) {
            // GL objects are released while the old context still exists and uploaded once the new
            // one does. The expected log fixes this order.
            GlReleaseAll();
            DspDestroyWindow(DestroyWindow);
            ASSERT_EQ(DspCreateWindow(w, h, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
            DspSetVsync(0);
            GlUploadAll();
        }
        // Impossible starting values make a DspGetMode that writes nothing fail the checks below.
        int gw = 0, gh = 0, samples = -1, mode = -1;
        DspGetMode(&gw, &gh, &samples, &mode);
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        EXPECT_EQ(mode, WINDOW_MODE_WINDOWED);
        // Whatever was drawn or set before, the frame begins opaque black.
        GlSetBackground(nullptr, 0, 0, nullptr, 0, 0, 0, std::array<float, 3>{1, 0, 0}.data());
        // White here and red above tell faults apart: a skipped clear reads back 255 in every
        // channel, a clear to the background colour 255 in red alone.
        gGlProcs.glClearColor(1, 1, 1, 1);
        gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
        GlTick(40);
        GlBeginFrame();
        const std::vector<uint8_t> px = Frame(w, h);
        // The OR of three colour bytes is 0 only if all are 0. A failure prints the byte offset,
        // so the pixel is i / 4.
        for (size_t i = 0; i < px.size(); i += 4) {
            ASSERT_EQ(px[i] | px[i + 1] | px[i + 2], 0) << i;
            ASSERT_EQ(px[i + 3], 255) << i;
        }
        DspPresent();
        // GlSetBackground refuses a second background while one is set, so without this the next
        // round's call would have no effect.
        GlClearBackground();
    }
    DspDestroyWindow(DestroyWindow);
    EXPECT_EQ(gGlState, nullptr);
    GlRendererShutdown();

    // The first release and destroy come before any window exists. Each of the three rounds adds
    // one "clocks 40", and the final destroy comes ahead of the stop hooks.
    const std::vector<std::string> expected = {
        "start Env",        "start ScnViews", "release Env",      "release Mdl", "release ScnViews", "destroy",
        "upload Env",       "upload Mdl",     "upload ScnViews",  "clocks 40",   "release Env",      "release Mdl",
        "release ScnViews", "destroy",        "upload Env",       "upload Mdl",  "upload ScnViews",  "clocks 40",
        "release Env",      "release Mdl",    "release ScnViews", "destroy",     "upload Env",       "upload Mdl",
        "upload ScnViews",  "clocks 40",      "destroy",          "stop Env",    "stop ScnCameras"};
    EXPECT_EQ(gCalls, expected);

    // Read after the shutdown, which writes the closing line.
    const std::string log = ReadFile("e3dlog.txt");
    // rfind from position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(log.rfind("Starting log...\nvendor: ", 0), 0u) << log;
    for (const char* line : {"\nversion: ", "\nrenderer: ", "\nextensions: ", "\ntexture max size: ",
                             "\nmax texture image units: ", "\nmax texture coords: "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    const std::string last = "End log...\n";
    // Guards the subtraction below, which would wrap round for a log shorter than the closing
    // line.
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    // A second stop of a stopped renderer and a destroy without a window are harmless.
    DspDestroyWindow(DestroyWindow);
    // The log ended with "stop ScnCameras" before, so "destroy" at the back shows that the
    // callback ran again.
    EXPECT_TRUE(gCalls.back() == "destroy");
}

// Spoils the global settings first, then checks that GlRendererInit alone, with no window, puts
// back the defaults.
TEST_F(RenderGl, FreshStartValues)
{
    RenderOptions dirty;
    for (auto& w : dirty.words)
        w.i = 7;
    // The option words are handed over as one int array starting at the first word.
    GlSetRenderOptions(&dirty.words[0].i);
    GlSetAmbient(0.1f, 0.1f, 0.1f);
    GlSetAspectMode(3);
    GlRendererInit(nullptr);
    for (float a : gSceneEnvironment.ambient)
        EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(GlGetUiAspect(), 4.0f / 3.0f);
    EXPECT_EQ(gAspectMode, 0);
    for (auto& w : gRenderOptions.words)
        EXPECT_EQ(w.i, 0);
    EXPECT_EQ(gSceneEnvironment.fogOn, 0);
}

// Needs no window: these calls are checked only through gSceneEnvironment, their return values and
// the hooks.
TEST_F(RenderGl, SceneEnvironmentCalls)
{
    GlRendererInit(nullptr);
    // Ambient is clamped to 0..1: 1.5 becomes 1, -2 becomes 0 and 0.25 passes unchanged.
    GlSetAmbient(1.5f, -2, 0.25f);
    EXPECT_FLOAT_EQ(gSceneEnvironment.ambient[0], 1);
    EXPECT_FLOAT_EQ(gSceneEnvironment.ambient[1], 0);
    EXPECT_FLOAT_EQ(gSceneEnvironment.ambient[2], 0.25f);
    // Density comes first, then the colour, clamped in the same way: (2, 0.5, -1) is stored as (1,
    // 0.5, 0) with alpha 1. The call also turns fog on.
    GlSetFog(0.02f, 2, 0.5f, -1);
    const float* f = gSceneEnvironment.fogColor;
    EXPECT_EQ((std::array<float, 4>{f[0], f[1], f[2], f[3]}), (std::array<float, 4>{1, 0.5f, 0, 1}));
    EXPECT_EQ(gSceneEnvironment.fogOn, 1);
    EXPECT_FLOAT_EQ(gSceneEnvironment.fogDensity, 0.02f);

    GlHooks h{};
    // Only "sky.edf" loads, as handle 5; any other name gives handle 0 and the failure code 1.
    h.mdlCreateFromFileSimple = [](int* handle, const char* file) {
        *handle = std::string(file) == "sky.edf" ? 5 : 0;
        return *handle ? 0 : 1;
    };
    h.mdlDelete = [](int handle) {
        gCalls.push_back("delete " + std::to_string(handle));
        return 0;
    };
    h.mdlRebuildTrackModels = [] {
        gCalls.push_back("rebuild");
        return 0;
    };
    GlSetHooks(&h);
    const float colour[3] = {0.2f, 0.3f, 0.4f};
    // Nothing is set yet, so there is nothing to clear and the answer is 1.
    EXPECT_EQ(GlClearBackground(), 1);
    EXPECT_EQ(GlSetBackground("sky.edf", 0, 0, nullptr, 0, 0, 0, colour), 0);
    EXPECT_EQ(gSceneEnvironment.skyModel, 5);
    // Refused because a background is already set. The sky model staying 5 shows that the refusal
    // leaves the old one in place.
    EXPECT_EQ(GlSetBackground("other.edf", 0, 0, nullptr, 0, 0, 0, colour), 1);
    EXPECT_EQ(gSceneEnvironment.skyModel, 5);
    EXPECT_EQ(GlClearBackground(), 0);
    EXPECT_EQ(gSceneEnvironment.backgroundSet, 0);
    // A model that does not load is reported, and the background can still be cleared.
    EXPECT_EQ(GlSetBackground("missing.edf", 0, 0, nullptr, 0, 0, 0, colour), 1);
    EXPECT_EQ(gSceneEnvironment.backgroundSet, 1);
    EXPECT_EQ(gSceneEnvironment.skyModel, 0);
    EXPECT_EQ(GlClearBackground(), 0);
    GlRebuildTrackModels();
    // One delete for two successful clears: the background whose model failed to load had handle
    // 0, so there was no model to delete.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"delete 5", "rebuild"}));
}

// Stands in for the driver's extension list.
static const char* gFakeList;
static const char* FakeList(const char*)
{
    return gFakeList;
}

// Starts the renderer three times, each with its own switches or extension list, and reads the
// capabilities the probe records.
TEST_F(RenderGl, ProbeHonoursSwitchesAndMissingFeatures)
{
    RendererSettings rs{};
    rs.nofbo = 1;
    rs.novbo = 1;
    GlRendererInit(&rs);
    ASSERT_EQ(DspInit(0, ""), 0);
    EXPECT_EQ(gGlCaps.fbo, 0);
    EXPECT_EQ(gGlCaps.fboMultisample, 0);
    EXPECT_EQ(gGlCaps.vbo, 0);
    // Pixel buffers go off with vertex buffers, although nopbo is not set; the second start shows
    // that the reverse does not hold.
    EXPECT_EQ(gGlCaps.pbo, 0);
    EXPECT_EQ(gGlProcs.glGenFramebuffersEXT, nullptr);
    EXPECT_EQ(gGlCaps.glsl, 1);
    GlRendererShutdown();

    // Cleared so that nofbo and novbo from the first start do not carry over.
    rs = RendererSettings{};
    rs.nopbo = 1;
    GlRendererInit(&rs);
    ASSERT_EQ(DspInit(0, ""), 0);
    EXPECT_EQ(gGlCaps.vbo, 1);
    EXPECT_EQ(gGlCaps.pbo, 0);
    EXPECT_EQ(gGlCaps.fbo, 1);
    GlRendererShutdown();

    // A driver without GLSL: the probe goes as far as it can, start-up ends.
    gFakeList = "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic GL_ARB_shader_objects GL_ARB_vertex_shader";
    // Must be in place before DspInit, whose probe reads it. The list names shader objects and
    // vertex shaders but no fragment shaders, so GLSL counts as missing.
    GlSetExtensionListHook(FakeList);
    GlRendererInit(nullptr);
    EXPECT_EQ(DspInit(0, ""), 1);
    EXPECT_EQ(gGlCaps.glsl, 0);
    EXPECT_EQ(gGlCaps.multitexture, 1);
    GlRendererShutdown();
    const std::string log = ReadFile("e3dlog.txt");
    // The extension is listed; a software rasteriser leaves it unused and
    // says so once, a graphics card reads its limit.
    const size_t at = log.find("renderer: ");
    ASSERT_NE(at, std::string::npos);
    // "renderer: " is 10 characters long. With it at 50 and the line end at 65, the name starts at
    // 60 and has 65 - 50 - 10 = 5 characters.
    const std::string renderer = log.substr(at + 10, log.find('\n', at) - at - 10);
    const std::string unused = "anisotropic filtering not used on a software rasteriser";
    const size_t said = log.find(unused);
    if (GlSoftwareRasteriser(renderer.c_str())) {
        EXPECT_NE(said, std::string::npos) << renderer;
        // Searching on from one past the first hit proves that the message is not repeated.
        EXPECT_EQ(log.find(unused, said + 1), std::string::npos);
        EXPECT_EQ(log.find("max texture max anisotropy: "), std::string::npos);
        EXPECT_EQ(gGlCaps.anisotropy, 0);
    } else {
        EXPECT_EQ(said, std::string::npos) << renderer;
        EXPECT_NE(log.find("max texture max anisotropy: "), std::string::npos);
        EXPECT_EQ(gGlCaps.anisotropy, 1);
    }
    EXPECT_EQ(log.find("max texture image units"), std::string::npos);
    ShaderProgram none{};
    EXPECT_EQ(GlBuildProgram(&none, "void main(){}", nullptr), 1);
}

TEST_F(RenderGl, BuildProgram)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ShaderProgram p{};
    EXPECT_EQ(
        GlBuildProgram(&p, "void main() { gl_Position = ftransform(); }", "void main() { gl_FragColor = vec4(1.0); }"),
        0);
    EXPECT_NE(p.program, 0u);
    EXPECT_NE(p.vertexShader, 0u);
    EXPECT_NE(p.fragmentShader, 0u);
    // Building into a program already filled replaces it whole: the vertex shader of the first
    // build must not linger in the struct.
    EXPECT_EQ(GlBuildProgram(&p, nullptr, "void main() { gl_FragColor = vec4(1.0); }"), 0);
    EXPECT_EQ(p.vertexShader, 0u);
    EXPECT_EQ(GlBuildProgram(&p, nullptr, nullptr), 1);
    EXPECT_EQ(GlBuildProgram(&p, "void main() { broken", nullptr), 1);
    // A failed build leaves 0, not the handle of the program built before it.
    EXPECT_EQ(p.program, 0u);
    // The renderer is still running, so the message must reach the file without waiting for the
    // stop.
    EXPECT_NE(ReadFile("e3dlog.txt").find("vertex shader does not compile"), std::string::npos);
}

// Counted entry points: the cache must keep repeated requests off the driver.
static int gEnables, gDisables, gBinds, gUses;
// The driver's own entry points, kept so that the counting versions can forward to them and be
// taken out afterwards.
static decltype(gGlProcs) gReal;

TEST_F(RenderGl, CachedSettersSkipRepeats)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    gReal = gGlProcs;
    gEnables = gDisables = gBinds = gUses = 0;
    gGlProcs.glEnable = [](GLenum c) { gEnables++, gReal.glEnable(c); };
    gGlProcs.glDisable = [](GLenum c) { gDisables++, gReal.glDisable(c); };
    gGlProcs.glBindTexture = [](GLenum t, GLuint n) { gBinds++, gReal.glBindTexture(t, n); };
    gGlProcs.glUseProgramObjectARB = [](GLhandleARB p) { gUses++, gReal.glUseProgramObjectARB(p); };

    // The setters return 0 when they make a change and 1 when the request is skipped or refused.
    EXPECT_EQ(GlSetBlend(1), 0);
    EXPECT_EQ(GlSetBlend(1), 1);
    EXPECT_EQ(gEnables, 1);
    // Mode 2 is treated as blending off: the call counts as a change, the cache holds 0 and GL has
    // blending disabled.
    EXPECT_EQ(GlSetBlend(2), 0);
    EXPECT_EQ(gGlState->blendMode, 0);
    EXPECT_EQ(gReal.glIsEnabled(GL_BLEND), GL_FALSE);

    GlSetAlphaTest(1, 0.5f);
    // The skip goes by the on switch alone, so a new reference value for a test already on is
    // dropped and GL keeps 0.5.
    EXPECT_EQ(GlSetAlphaTest(1, 0.8f), 1);
    float ref = 0;
    gReal.glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_FLOAT_EQ(ref, 0.5f);

    for (int i = 0; i < 3; i++) {
        GlSetLighting(1);
        GlSetFogEnabled(1);
        GlSetDepthTestOff(1);
        GlSetDepthWriteOff(1);
    }
    // Enables are blend, alpha test, then lighting and fog: 1 + 1 + 2. Disables are blend and
    // depth test. Depth writes are not a glEnable switch and count in neither; rounds two and
    // three add nothing.
    EXPECT_EQ(gEnables, 1 + 1 + 2);
    EXPECT_EQ(gDisables, 1 + 1);
    EXPECT_EQ(gGlState->depthWritesOff, 1);

    // A negative name is refused before it reaches the driver, so gBinds counts only the first
    // bind of 3.
    EXPECT_EQ(GlBindTexture(-1), 1);
    GlBindTexture(3);
    GlBindTexture(3);
    EXPECT_EQ(gBinds, 1);

    EXPECT_EQ(GlUseProgram(-1), 1);
    EXPECT_EQ(gGlState->program, 0);
    // Program 0 is already current, so this is a repeat, and gUses stays 0.
    EXPECT_EQ(GlUseProgram(0), 1);
    EXPECT_EQ(gUses, 0);
    gGlProcs = gReal;
}

static int gSelects, gClientSelects, gMaterials;

// Units are selected only for a change on them and left at unit 0; material
// colours reach GL only when they differ from what GL holds.
TEST_F(RenderGl, UnitsAndMaterialsChangeOnlyWhenTheyDiffer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    if (!gGlCaps.multitexture)
        GTEST_SKIP() << "no multitexture";
    gReal = gGlProcs;
    gSelects = gClientSelects = gMaterials = 0;
    gGlProcs.glActiveTextureARB = [](GLenum u) { gSelects++, gReal.glActiveTextureARB(u); };
    gGlProcs.glClientActiveTextureARB = [](GLenum u) { gClientSelects++, gReal.glClientActiveTextureARB(u); };
    gGlProcs.glMaterialfv = [](GLenum f, GLenum n, const GLfloat* v) { gMaterials++, gReal.glMaterialfv(f, n, v); };
    // Asks GL itself, past the cache and the counters, for the selected server and client units.
    auto active = [] {
        GLint a = 0, c = 0;
        gReal.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &a);
        gReal.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &c);
        return std::array<GLint, 2>{a, c};
    };
    const std::array<GLint, 2> unit0 = {GL_TEXTURE0_ARB, GL_TEXTURE0_ARB};

    MeshBuffer mesh{};
    TexUnitSetup two{};
    two.units[0] = TexUnitDesc{1, gWhiteTexture, 0, 0};
    // Unit 1 is left off between two used units, so the setup has to cope with a gap.
    two.units[2] = TexUnitDesc{1, gBlackTexture, 0, 0};
    TexUnitSetup one{};
    one.units[0] = TexUnitDesc{1, gWhiteTexture, 0, 0};
    struct Step {
        const TexUnitSetup* setup;
        int selects; // at most
        GLboolean unit2On;
    };
    // The first setup may select any unit it changes; the same again none;
    // dropping unit 2 selects it to switch it off, and back to unit 0.
    for (const Step& k :
         {Step{&two, 8, GL_TRUE}, Step{&two, 0, GL_TRUE}, Step{&one, 2, GL_FALSE}, Step{&one, 0, GL_FALSE}}) {
        gSelects = 0;
        ASSERT_EQ(GlSetupTexUnits(&mesh, k.setup), 0);
        EXPECT_LE(gSelects, k.selects);
        EXPECT_EQ(active(), unit0);
        // The texture switch belongs to the selected unit, so unit 2 is selected to read it. This
        // goes behind the cache, so unit 0 must be put back afterwards to keep its record true.
        gReal.glActiveTextureARB(GL_TEXTURE2_ARB);
        EXPECT_EQ(gReal.glIsEnabled(GL_TEXTURE_2D), k.unit2On);
        gReal.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // The other users of units leave unit 0 selected, as recorded.
    GlDisableTexUnits(1);
    EXPECT_EQ(active(), unit0);
    EXPECT_EQ(gGlState->activeUnit, 0);
    gSelects = gClientSelects = 0;
    GlSelectUnit(0);
    GlSelectClientUnit(0);
    EXPECT_EQ(gSelects + gClientSelects, 0);

    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    EXPECT_EQ(GlSetMaterial(GL_DIFFUSE, red), 0);
    EXPECT_EQ(GlSetMaterial(GL_DIFFUSE, red), 1);
    EXPECT_EQ(GlSetMaterial(GL_AMBIENT, red), 0);
    // Shininess is a single number, not a colour, and is refused here; GlSetShininess handles it.
    EXPECT_EQ(GlSetMaterial(GL_SHININESS, red), 1);
    // Diffuse and ambient are remembered separately, so the same red reached GL once for each.
    EXPECT_EQ(gMaterials, 2);
    // Colour-driven material: GL's diffuse follows glColor, so the next
    // setting must reach GL even with the value last set.
    gReal.glEnable(GL_COLOR_MATERIAL);
    gReal.glColor4f(blue[0], blue[1], blue[2], blue[3]);
    gReal.glDisable(GL_COLOR_MATERIAL);
    // Without this the remembered red would match the next request, which would be skipped while
    // GL still held blue.
    GlForgetMaterial();
    EXPECT_EQ(GlSetMaterial(GL_DIFFUSE, red), 0);
    EXPECT_EQ(gMaterials, 3);
    EXPECT_EQ(GlSetShininess(20), 0);
    EXPECT_EQ(GlSetShininess(20), 1);
    // Teardown and later tests must not run through the counting versions.
    gGlProcs = gReal;
}
