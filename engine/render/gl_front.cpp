// Renderer start and stop, the GL start and stop sequences, context loss,
// frame begin and the scene environment.
#include "engine/render/gl_front.h"

#include "engine/core/maths.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_log.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_state.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/render/shd_programs.h"
#include "engine/render/vr_output.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_object.h"

#include <algorithm>
#include <cmath>

// Runs the renderer's start and stop, the set-up and teardown of each GL context, and the store of
// settings, quality words and scene environment. GlRendererInit and GlRendererShutdown enclose the
// whole run; GlInit and GlShutdown enclose one context and build or delete its targets, programs
// and plain textures. Scene and GUI modules are reached through sFront.hooks, so GlSetHooks has to
// come before GlRendererInit, or the start hooks are missed.
RendererSettings gRendererSettings;
RenderOptions gRenderOptions;
SceneEnvironment gSceneEnvironment;
int gWindowMode;
unsigned int gWhiteTexture;
unsigned int gBlackTexture;

static struct {
    GlHooks hooks;
} sFront;

void GlSetHooks(const GlHooks* hooks)
{
    sFront.hooks = hooks ? *hooks : GlHooks{};
}

// Makes an empty slot harmless, so a partly filled hook table can be walked in full.
static void Call(GlHookFn fn)
{
    if (fn)
        fn();
}

void GlRenderVrEyes()
{
    Call(sFront.hooks.scnRenderVrEyes);
}

void GlRendererInit(const RendererSettings* settings)
{
    GlLogOpen();
    gRendererSettings = settings ? *settings : RendererSettings{};
    gAspectMode = 0;
    RtInitRenderTextures();
    for (GlHookFn fn : sFront.hooks.start)
        Call(fn);
    // Reset after the start hooks, so anything a hook writes to the environment or the render
    // options is lost.
    gSceneEnvironment = SceneEnvironment{};
    // Zero initialisation would leave the ambient light black; mid grey is the default until
    // GlSetAmbient is called.
    for (float& a : gSceneEnvironment.ambient)
        a = 0.5f;
    gRenderOptions = RenderOptions{};
    GlSetUiAspect(4.0f / 3.0f);
}

// The modules stop before the texture cache index is written and the log closes. The result is the
// log's closing status.
int GlRendererShutdown()
{
    RtShutdownRenderTextures();
    for (GlHookFn fn : sFront.hooks.stop)
        Call(fn);
    TexCacheWriteIndex();
    // The statistics' texture list lives from frame to frame until here.
    MtlFreeStats();
    const int status = GlLogClose();
    DspShutdown();
    return status;
}

void GlReleaseAll()
{
    RtReleaseRenderTextures();
    for (GlHookFn fn : sFront.hooks.release)
        Call(fn);
}

void GlUploadAll()
{
    RtUploadRenderTextures();
    for (GlHookFn fn : sFront.hooks.upload)
        Call(fn);
}

void GlTick(int elapsedMs)
{
    // Dividing by 1000.0 keeps the fraction: 16 ms becomes 0.016 s, where integer division would
    // give 0.
    if (sFront.hooks.sprAdvanceClocks)
        sFront.hooks.sprAdvanceClocks(static_cast<float>(elapsedMs / 1000.0));
}

void GlBeginFrame()
{
    // Without a current GL state there is nothing to clear, so the frame begin is skipped.
    if (!gGlState)
        return;
    VrFrameBegin();
    const float* c = gSceneEnvironment.frameClearColor;
    GlSetClearColor(c[0], c[1], c[2]);
    GlClearColorDepth();
}

// Describes the window as the bottom render target, pushes it, and only then creates what needs a
// context. Target sets are overwritten without deleting their contents, so GlShutdown must have
// run for the previous context.
int GlInit(int width, int height, int windowMode, int samples, int flags)
{
    gWindowTargets = TargetSet{};
    gWindowTargets.samples = samples;
    RenderTarget& w = gWindowTargets.main;
    w.kind = RT_WINDOW;
    w.width = width;
    w.height = height;
    w.state = &gWindowGlState;
    gWindowMode = windowMode;
    // A window of height 0 gets aspect 1 instead of a division by zero.
    w.aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    GlUpdateAspect();
    RtResetStack();
    const RtStackEntry bottom{&w, &gWindowTargets.secondary, &gWindowTargets};
    RtPush(&bottom);
    GlInitDefaultState(&gWindowGlState, width, height, 0);
    // Any flag, glow or VR, keeps multisampling off here, even with a multisampled format.
    if (gGlCaps.multisampleFormat && samples != 0 && flags == 0)
        gGlProcs.glEnable(GL_MULTISAMPLE_ARB);
    // VR skips the window's secondary target, which leaves it in the empty state set above.
    if (!(flags & GL_INIT_VR))
        RtCreateSecondaryTarget(&gWindowTargets.secondary, width, height, samples);
    RtCreateGlowChain(&gWindowTargets);
    ShdBuildBasePrograms();
    for (int i = 0; i < gMonitorConfig.count; i++) {
        MonitorConfigEntry& m = gMonitorConfig.monitors[i];
        m.targets = TargetSet{};
        RtCreateOffscreenTarget(&m.targets, m.resX, m.resY, m.multisample);
        m.packBuffer = 0;
        TexCreatePackPbo(&m.packBuffer, m.resX, m.resY);
    }
    gVrFrameState = VR_FRAME_NONE;
    RtCreateScreenTarget(VrSetupEyeTargets(width, height, samples, flags) > 0 ? 1 : 0);
    ShdBuildEnvPrograms();
    const uint8_t white[4] = {255, 255, 255, 255};
    TexCreateRgbaMipmapped(&gWhiteTexture, 1, 1, white, 0, TEX_MIP_CHAIN);
    const uint8_t black[4] = {0, 0, 0, 255};
    TexCreateRgbaMipmapped(&gBlackTexture, 1, 1, black, 0, TEX_MIP_CHAIN);
    // Unit 0 is left holding the white texture, as before the black one.
    GlBindTexture(static_cast<int>(gWhiteTexture));
    return 0;
}

// Deletes what GlInit made and pops the window entry last, so the window's state stays current
// during the deletions. Returns at once when there is no GL state.
int GlShutdown()
{
    if (!gGlState)
        return 0;
    if (gWhiteTexture) {
        // Deleting also clears the name from every unit record.
        TexDelete(gWhiteTexture);
        gWhiteTexture = 0;
    }
    if (gBlackTexture) {
        TexDelete(gBlackTexture);
        gBlackTexture = 0;
    }
    ShdDeleteEnvPrograms();
    RtDeleteScreenTarget();
    VrDeleteEyeTargets();
    for (int i = 0; i < gMonitorConfig.count; i++) {
        MonitorConfigEntry& m = gMonitorConfig.monitors[i];
        RtDeleteTarget(&m.targets.main);
        RtDeleteTarget(&m.targets.secondary);
        RtDeleteGlowChain(&m.targets);
        TexDeletePbo(m.packBuffer);
        m.packBuffer = 0;
    }
    RtDeleteGlowChain(&gWindowTargets);
    ShdDeleteBasePrograms();
    RtDeleteTarget(&gWindowTargets.secondary);
    RtPop();
    return 0;
}

int GlSetRenderOptions(const int* words)
{
    if (!words)
        return 0;
    // Copied as raw bits: the caller passes the float words as their bit patterns, not as
    // converted integers.
    for (int i = 0; i < RENDER_OPTION_WORDS; i++)
        gRenderOptions.words[i].i = words[i];
    return 0;
}

// Loads the optional sky and parallax models and stores the colour. It refuses while a background
// is set, so GlClearBackground must come first. A model that fails to load does not undo the rest:
// the background still counts as set although 1 is returned.
int GlSetBackground(const char* skyFile, float skyYaw, float skyHeight, const char* parallaxFile, float parallaxYaw,
                    float parallaxHeight, float parallaxFactor, const float* colour)
{
    SceneEnvironment& env = gSceneEnvironment;
    if (env.backgroundSet)
        return 1;
    const GlHooks& h = sFront.hooks;
    int failed = 0;
    env.skyModel = env.parallaxModel = 0;
    if (skyFile) {
        // A missing hook, an error status and a zero handle all count as failure, and the handle
        // is put back to 0 so that it is not deleted later.
        if (!h.mdlCreateFromFileSimple || h.mdlCreateFromFileSimple(&env.skyModel, skyFile) != 0 || !env.skyModel) {
            env.skyModel = 0;
            failed = 1;
        }
    }
    if (parallaxFile) {
        if (!h.mdlCreateFromFileSimple || h.mdlCreateFromFileSimple(&env.parallaxModel, parallaxFile) != 0 ||
            !env.parallaxModel) {
            env.parallaxModel = 0;
            failed = 1;
        } else if (h.mdlSetMatrix) {
            // Identity turned about Y by the yaw; row-major, translation 0.
            const double a = MthDegToRadFull(parallaxYaw);
            const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
            // At yaw 0, c is 1 and s is 0, which leaves the identity. At a quarter turn the first
            // row becomes 0, 0, 1 and the third -1, 0, 0.
            const float m[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
            h.mdlSetMatrix(env.parallaxModel, m);
        }
    }
    env.backgroundSet = 1;
    // Called even without a sky model, in which case the handle passed is 0.
    if (h.mdlSetSkyLayer)
        h.mdlSetSkyLayer(env.skyModel, skyYaw, skyHeight);
    if (h.mdlSetSkyRotation)
        h.mdlSetSkyRotation(env.parallaxModel, parallaxYaw, parallaxHeight, parallaxFactor);
    for (int i = 0; i < 3; i++)
        env.backgroundColor[i] = colour ? colour[i] : 0.0f;
    return failed;
}

int GlClearBackground()
{
    SceneEnvironment& env = gSceneEnvironment;
    if (!env.backgroundSet)
        return 1;
    if (sFront.hooks.mdlDelete) {
        if (env.skyModel)
            sFront.hooks.mdlDelete(env.skyModel);
        if (env.parallaxModel)
            sFront.hooks.mdlDelete(env.parallaxModel);
    }
    env.backgroundSet = 0;
    // Handles are forgotten even when no delete hook is registered, so the next GlSetBackground
    // starts from empty ones.
    env.skyModel = env.parallaxModel = 0;
    env.backgroundColor[0] = env.backgroundColor[1] = env.backgroundColor[2] = 0;
    // Only the divisor is reset; fog density, colour and switch stay as GlSetFog left them.
    env.fogDensityDivisor = 0;
    return 0;
}

// Limits a colour channel: 1.5 becomes 1 and -0.2 becomes 0.
static float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

int GlSetAmbient(float red, float green, float blue)
{
    float* a = gSceneEnvironment.ambient;
    a[0] = Clamp01(red);
    a[1] = Clamp01(green);
    a[2] = Clamp01(blue);
    return 0;
}

int GlSetFog(float density, float red, float green, float blue)
{
    SceneEnvironment& env = gSceneEnvironment;
    env.fogColor[0] = Clamp01(red);
    env.fogColor[1] = Clamp01(green);
    env.fogColor[2] = Clamp01(blue);
    env.fogColor[3] = 1;
    // Stored as given, without the limit applied to the colours. Fog is switched on even for
    // density 0.
    env.fogDensity = density;
    env.fogOn = 1;
    return 0;
}

int GlRebuildTrackModels()
{
    if (sFront.hooks.mdlRebuildTrackModels)
        sFront.hooks.mdlRebuildTrackModels();
    return 0;
}
