// The demo scene through EngineCall. The engine side here (window, renderer,
// physics worlds, the renderer's model hooks) is what the program's start-up
// does; everything the scene holds is made through the game module's stubs.
#include "tools/scenerender/scene_render.h"

#include "engine/core/maths.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_query.h"
#include "engine/platform/plat_window.h"
#include "engine/render/gl_front.h"
#include "engine/render/img_file.h"
#include "engine/render/render.h"
#include "engine/scene/scn_cull.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

static struct {
    int window;
    int open;
} sSr;

static int CreateWindow(int width, int height, int, int* clientWidth, int* clientHeight, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "scenerender";
    d.width = width;
    d.height = height;
    sSr.window = PlatWindowCreate(&d);
    *clientWidth = *clientHeight = 0;
    if (sSr.window)
        PlatWindowGetClientSize(sSr.window, clientWidth, clientHeight);
    return sSr.window;
}

static void DestroyWindow()
{
    PlatWindowDestroy(sSr.window);
    sSr.window = 0;
}

static int OpenOnce(int width, int height, EngineCallFn engineCall, void (*bindRendererHooks)())
{
    if (PhyInit(PHY_STEP_MS, nullptr) != 0)
        return 1;
    bindRendererHooks();
    GlRendererInit(nullptr);
    if (DspInit(0, "") != 0 || DspCreateWindow(width, height, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow) != 0) {
        DspDestroyWindow(DestroyWindow);
        GlRendererShutdown();
        GlSetHooks(nullptr);
        PhyShutdown();
        return 1;
    }
    ModStoreEngineCall(engineCall);
    sSr.open = 1;
    return 0;
}

int SrOpen(int width, int height, EngineCallFn engineCall, void (*bindRendererHooks)())
{
    if (sSr.open)
        return 1;
    if (OpenOnce(width, height, engineCall, bindRendererHooks) == 0)
        return 0;
    // A loaded Xvfb now and then refuses a window or its context once; one
    // more try after a pause, named on stderr so a flaky display shows.
    std::fprintf(stderr, "scenerender: no window with a GL context; trying once more\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return OpenOnce(width, height, engineCall, bindRendererHooks);
}

void SrClose()
{
    if (!sSr.open)
        return;
    ModStoreEngineCall(nullptr);
    DspDestroyWindow(DestroyWindow);
    GlRendererShutdown();
    GlSetHooks(nullptr);
    ScnFreeDrawList();
    PhyShutdown();
    sSr.open = 0;
}

// A camera matrix (row-major; x right, y up, z forward along the line of
// sight) at eye looking at target.
static int LookAt(const float* eye, const float* target, float* m)
{
    Vec3 f = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float len = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (!(len > 1e-6f))
        return 1;
    f = {f.x / len, f.y / len, f.z / len};
    // Straight up or down: any right axis will do.
    Vec3 r = {f.z, 0, -f.x};
    float rl = std::sqrt(r.x * r.x + r.z * r.z);
    if (rl < 1e-6f) {
        r = {1, 0, 0};
        rl = 1;
    }
    r = {r.x / rl, 0, r.z / rl};
    const Vec3 u = {f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    const float out[16] = {r.x, u.x, f.x, eye[0], r.y, u.y, f.y, eye[1], r.z, u.z, f.z, eye[2], 0, 0, 0, 1};
    std::memcpy(m, out, sizeof(out));
    return 0;
}

SrCamera SrDefaultCamera(const SrScene* scene)
{
    const float* p = scene->spot;
    SrCamera c{};
    c.eye[0] = p[0] - 2.4f;
    c.eye[1] = p[1] + 1.3f;
    c.eye[2] = p[2] - 3.2f;
    c.target[0] = p[0] + 0.6f;
    c.target[1] = p[1] + 0.55f;
    c.target[2] = p[2] + 1.2f;
    c.fov = 60;
    return c;
}

int SrSetCamera(const SrScene* scene, const SrCamera* camera)
{
    float m[16];
    if (LookAt(camera->eye, camera->target, m) != 0)
        return 1;
    if (EngLgtGroupSetValue(scene->camera, camera->fov) != 0)
        return 1;
    return EngLgtGroupSetMatrix(scene->camera, m);
}

static int Fail(std::string* error, const std::string& what, SrScene* scene)
{
    if (error)
        *error = what;
    SrFreeScene(scene);
    return 1;
}

int SrBuildDemoScene(const std::string& generatedDir, SrScene* s, std::string* error)
{
    std::memset(s, 0, sizeof(*s));
    s->sun = -1;
    s->view = -1;
    const std::string track = generatedDir + "/tracks/morvalepark/";
    const std::string bike = generatedDir + "/bikes/demo1000/demo1000.edf";
    const std::string tyres = generatedDir + "/tyres/demo_slicks/demo_slicks.edf";

    // The surface with its layers and tyre deltas, as a client's world holds
    // it. The bike stands on the main straight, 120 m after the line starts,
    // where the physics puts its ground.
    if (EngPhyWorldLoadTrack(CLIENT_WORLD, (track + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 1, 0) != 0)
        return Fail(error, "cannot load the circuit's surface from " + track, s);
    SurfaceContact ground{};
    if (EngPhyWorldGroundQuery(CLIENT_WORLD, 0.0f, 120.0f, 10.0f, &ground) != 0)
        return Fail(error, "no ground under the main straight", s);
    s->spot[0] = 0;
    s->spot[1] = ground.height;
    s->spot[2] = 120;

    // Sky, haze and light of a clear afternoon.
    const float horizon[3] = {0.62f, 0.72f, 0.84f};
    if (EngGlSetBackground((track + "sky.edf").c_str(), 0, 0, nullptr, 0, 0, 0, horizon) != 0)
        return Fail(error, "cannot load the sky " + track + "sky.edf", s);
    EngGlSetFog(0.0025f, horizon[0], horizon[1], horizon[2]);
    EngGlSetAmbient(0.38f, 0.38f, 0.42f);
    if (EngLgtCreate(&s->sun, 0) != 0)
        return Fail(error, "no light slot for the sun", s);
    // A light's direction points towards it: the sun stands high behind the
    // default camera, before the track is loaded and lit for it.
    EngLgtSetDirection(s->sun, 0.45f, 1.0f, -0.6f);
    EngLgtSetColour(s->sun, 1.0f, 0.96f, 0.9f);

    if (EngMdlCreateFromFileSimple(&s->track, (track + "morvalepark.map").c_str(), nullptr, 0) != 0)
        return Fail(error, "cannot load " + track + "morvalepark.map", s);
    // The road is the layer mesh: built, as the game builds it, from grid
    // 0's description.
    int segments = 0, columns = 0, rows = 0, tileRows = 0;
    const CentreSummary* summary = nullptr;
    float lateralMin = 0, lateralMax = 0;
    const int info = EngPhyTrackGetLayerInfo(CLIENT_WORLD, 0, &segments, &summary, &lateralMin, &lateralMax, &columns,
                                             &rows, &tileRows);
    if (info != 0 || segments <= 0 || !summary)
        return Fail(error, "no layer grid on the circuit's surface", s);
    if (EngMdlTrackBuildLayout(s->track, segments, const_cast<float*>(&summary[0].kind), lateralMin, lateralMax,
                               columns, rows, tileRows) != 0)
        return Fail(error, "cannot build the track's layout", s);
    if (EngMdlCreateFromFile(&s->bike, bike.c_str(), "bike", nullptr, 0) != 0)
        return Fail(error, "cannot load the bike from " + bike, s);
    // Heading 0: the bike faces along +z, as the straight runs.
    const float at[16] = {1, 0, 0, s->spot[0], 0, 1, 0, s->spot[1], 0, 0, 1, s->spot[2], 0, 0, 0, 1};
    EngMdlSetMatrix(s->bike, at);
    // The tyres ride on the wheels' nodes (no game-side stub for this one).
    const char* scenes[2] = {"front", "rear"};
    const char* nodes[2] = {"front_wheel", "rear_wheel"};
    for (int i = 0; i < 2; i++) {
        if (gEngineCall(EC_MDL_CREATE_FROM_NODE, &s->tyres[i], tyres.c_str(), scenes[i], nullptr, s->bike, nodes[i],
                        0) != 0)
            return Fail(error, "cannot load the tyres from " + tyres, s);
    }

    if (EngScnViewCreate(&s->view) != 0)
        return Fail(error, "no free view", s);
    if (EngLgtGroupCreate(&s->camera) != 0)
        return Fail(error, "no free view camera", s);
    EngScnViewSetLightGroup(s->view, s->camera);
    EngScnViewSetViewport(s->view, 0, 1, 0, 1, 0.3f, 1500);
    const SrCamera c = SrDefaultCamera(s);
    SrSetCamera(s, &c);
    return 0;
}

void SrFreeScene(SrScene* s)
{
    if (s->camera)
        EngLgtGroupDelete(s->camera);
    if (s->view >= 0)
        EngScnViewDelete(s->view);
    for (int& t : s->tyres)
        if (t)
            EngMdlDelete(t);
    if (s->bike)
        EngMdlDelete(s->bike);
    if (s->track)
        EngMdlDelete(s->track);
    if (s->sun >= 0)
        EngLgtDelete(s->sun);
    EngGlClearBackground();
    EngPhyWorldUnloadTrack(CLIENT_WORLD);
    std::memset(s, 0, sizeof(*s));
    s->sun = -1;
    s->view = -1;
}

int SrChangeContext(int width, int height)
{
    if (!sSr.open)
        return 1;
    GlReleaseAll();
    DspDestroyWindow(DestroyWindow);
    if (DspCreateWindow(width, height, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow) != 0)
        return 1;
    GlUploadAll();
    return 0;
}

int SrRenderFrame(int timeMs)
{
    GlBeginFrame();
    return EngScnRenderFrame(timeMs);
}

std::vector<uint8_t> SrReadFrame(int width, int height)
{
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    if (GlReadBackBuffer(width, height, px.data()) != 0)
        px.clear();
    return px;
}

double SrDifferentShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance,
                        std::vector<uint8_t>* diff)
{
    if (diff)
        diff->clear();
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t bad = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; c++)
            d = std::max(d, std::abs(a[i + c] - b[i + c]));
        bad += d > tolerance;
        if (diff) {
            const uint8_t v = static_cast<uint8_t>(std::min(255, d * 4));
            diff->insert(diff->end(), {v, v, v, 255});
        }
    }
    return static_cast<double>(bad) / static_cast<double>(a.size() / 4);
}

int SrWriteTga(const char* path, const std::vector<uint8_t>& rgba, int width, int height)
{
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return 1;
    return ImgWrite(path, IMG_WRITE_TGA, 32, rgba.data(), width, height, 0, IMG_ORDER_RGBA, IMG_FLAG_BOTTOM_UP);
}

int SrReadTga(const char* path, int width, int height, std::vector<uint8_t>* rgba)
{
    rgba->clear();
    Image image{};
    if (ImgOpen(&image, path, 0) != 0)
        return 1;
    int status = 1;
    if (image.width == width && image.height == height) {
        rgba->resize(static_cast<size_t>(width) * height * 4);
        status = ImgCopyAll(&image, rgba->data(), 0, IMG_CHANNELS_RGBA, IMG_FLAG_BOTTOM_UP);
        if (status != 0)
            rgba->clear();
    }
    ImgClose(&image);
    return status;
}
