// The VR wrappers and the renderer's side of them.
#include "engine/render/vr_output.h"

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_process.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_log.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_target.h"

#include <cstdio>
#include <cstring>

// Routes the renderer's VR work to two optional wrapper libraries, each described by one VrApi
// record whose module pointer tells whether it is loaded. Loading fills the record, and the
// forwarding calls test module before they use an entry point. Eye targets take their sizes from
// the record, a frame begin pushes one eye set, and the present resolves it, ends the wrapper's
// frame and may copy a picture into the window. gVrFrameState ties begin to present, so the order
// is load, eye setup, begin and present in turn, eye deletion, unload.
VrEyes gVrEyes;
VrFrameInfo gVrFrameInfo;
int gVrFrameState;
int gVrFrameEye;

namespace {
// One wrapper's entry points, sizes and poses. Pointers that belong to the other wrapper stay
// null, so a call has to go through the record of its own library.
struct VrApi {
    void* module;
    VrInitFn init;
    VrOculusSetupFn oculusSetup;
    VrOpenVrSetupFn openVrSetup;
    VrCallFn shutdown, stereo, mono, twoD, reset;
    VrOculusBeginFrameFn oculusBeginFrame;
    VrOpenVrBeginFrameFn openVrBeginFrame;
    VrEndFrameFn endFrame;
    VrGetTrackingFn getTracking;
    VrCallFn deinit;
    int renderWidth, renderHeight, eyeWidth, eyeHeight;
    // The reference is stored with the same sign changes as the last pose, so the two can be
    // subtracted directly.
    float refYaw;
    float refPosition[3];
    float lastAngles[3];
    float lastPosition[3];
};
} // namespace

static struct {
    VrApi oculus, openVr;
    // One flag for both wrappers; while it is non-zero, HeadPose works from the stored last pose.
    int hold;
    char folder[STR_PATH_SIZE];
    int folderSet;
    // The begun frame pushed an eye set that DspPresent must pop.
    int eyePushed;
} sVr;

void VrSetLibraryFolder(const char* folder)
{
    sVr.folderSet = folder != nullptr;
    StrCopy(sVr.folder, sizeof(sVr.folder), folder ? folder : "");
}

// 1 when found. An int: the results are joined by '&', so that every entry
// is resolved, where '&&' would stop at the first missing one.
template <typename Fn> static int Resolve(void* module, Fn& out, const char* name)
{
    out = reinterpret_cast<Fn>(PlatLibSymbol(module, name));
    return out != nullptr ? 1 : 0;
}

// Opens the library by its full path only: a wrapper is the file in the
// program's folder, never one the loader's search path would offer.
static int Load(VrApi& api, const char* file, bool oculus)
{
    // A second load succeeds without running init again, which keeps the sizes and the recentred
    // reference.
    if (api.module)
        return 0;
    char folder[STR_PATH_SIZE] = "";
    if (sVr.folderSet)
        StrCopy(folder, sizeof(folder), sVr.folder);
    else if (PlatGetProgramFolder(folder, sizeof(folder)) != 0)
        return 1;
    // The 32 extra bytes hold the slash, the file name and the terminator, so even the longest
    // folder is not cut.
    char path[STR_PATH_SIZE + 32];
    const size_t n = std::strlen(folder);
    // The slash is added only where it is needed: "/games/x" and "/games/x/" both lead to
    // "/games/x/OpenVR.so".
    std::snprintf(path, sizeof(path), "%s%s%s", folder, n && folder[n - 1] != '/' ? "/" : "", file);
    void* m = PlatLibOpen(path);
    if (!m)
        return 1;
    // Filled as a local copy, so a failed load leaves the caller's record untouched and still
    // marked as not loaded.
    VrApi a{};
    bool ok;
    if (oculus) {
        ok = Resolve(m, a.init, "OculusInit") & Resolve(m, a.oculusSetup, "OculusSetup") &
             Resolve(m, a.shutdown, "OculusShutdown") & Resolve(m, a.stereo, "OculusStereo") &
             Resolve(m, a.mono, "OculusMono") & Resolve(m, a.twoD, "Oculus2D") & Resolve(m, a.reset, "OculusReset") &
             Resolve(m, a.oculusBeginFrame, "OculusBeginFrame") & Resolve(m, a.endFrame, "OculusEndFrame") &
             Resolve(m, a.getTracking, "OculusGetTracking") & Resolve(m, a.deinit, "OculusDeinit");
    } else {
        // This wrapper has no mono entry, so a.mono stays null and does not count as missing.
        ok = Resolve(m, a.init, "OpenVRInit") & Resolve(m, a.openVrSetup, "OpenVRSetup") &
             Resolve(m, a.shutdown, "OpenVRShutdown") & Resolve(m, a.stereo, "OpenVR3D") &
             Resolve(m, a.twoD, "OpenVR2D") & Resolve(m, a.reset, "OpenVRReset") &
             Resolve(m, a.openVrBeginFrame, "OpenVRBeginFrame") & Resolve(m, a.endFrame, "OpenVREndFrame") &
             Resolve(m, a.getTracking, "OpenVRGetTracking") & Resolve(m, a.deinit, "OpenVRDeinit");
    }
    // The short circuit matters: init runs only once every entry point is resolved. It also
    // delivers the four sizes that the size getters report later.
    if (!ok || a.init(&a.renderWidth, &a.renderHeight, &a.eyeWidth, &a.eyeHeight) != 0) {
        GlLog("%s: %s\n", path, ok ? "init failed" : "entry point missing");
        PlatLibClose(m);
        return 1;
    }
    a.module = m;
    api = a;
    return 0;
}

static int Unload(VrApi& api)
{
    // deinit has to run before the library is closed, because its code lives there. Resetting the
    // record drops the now dangling pointers and also the reference pose, so a later load starts
    // with a zero reference.
    if (!api.module)
        return 1;
    api.deinit();
    PlatLibClose(api.module);
    api = VrApi{};
    return 0;
}

int VrOculusLoad()
{
    return Load(sVr.oculus, "Oculus.so", true);
}

int VrOpenVrLoad()
{
    return Load(sVr.openVr, "OpenVR.so", false);
}

int VrOculusUnload()
{
    return Unload(sVr.oculus);
}

int VrOpenVrUnload()
{
    return Unload(sVr.openVr);
}

// A wrapper that reports no picture does not size the window.
static int Size(const VrApi& api, int w, int h, int* width, int* height)
{
    *width = *height = 0;
    // The outputs are already zero here, so a caller that ignores the result sees 0 by 0. A result
    // of 0 guarantees both values are positive, which SetEyeAspect relies on for its division.
    if (!api.module || w <= 0 || h <= 0)
        return 1;
    *width = w;
    *height = h;
    return 0;
}

int VrOculusGetRenderSize(int* width, int* height)
{
    return Size(sVr.oculus, sVr.oculus.renderWidth, sVr.oculus.renderHeight, width, height);
}

int VrOpenVrGetRenderSize(int* width, int* height)
{
    return Size(sVr.openVr, sVr.openVr.renderWidth, sVr.openVr.renderHeight, width, height);
}

int VrOculusGetEyeSize(int* width, int* height)
{
    return Size(sVr.oculus, sVr.oculus.eyeWidth, sVr.oculus.eyeHeight, width, height);
}

int VrOpenVrGetEyeSize(int* width, int* height)
{
    return Size(sVr.openVr, sVr.openVr.eyeWidth, sVr.openVr.eyeHeight, width, height);
}

int VrOculusSetup(int eyeWidth, int eyeHeight, int* eyeCount, unsigned int textures[4], int windowWidth,
                  int windowHeight, unsigned int* mirrorTexture, int* mirrorFlag)
{
    if (!sVr.oculus.module)
        return 1;
    return sVr.oculus.oculusSetup(eyeWidth, eyeHeight, eyeCount, textures, windowWidth, windowHeight, mirrorTexture,
                                  mirrorFlag);
}

int VrOpenVrSetup(unsigned int eyeTexture, int eyeWidth, int eyeHeight)
{
    return sVr.openVr.module ? sVr.openVr.openVrSetup(eyeTexture, eyeWidth, eyeHeight) : 1;
}

static int Call(const VrApi& api, VrCallFn fn)
{
    // fn is null when the wrapper is not loaded; it may be passed along because it is called only
    // after the module test.
    return api.module ? fn() : 1;
}

int VrOculusShutdown()
{
    return Call(sVr.oculus, sVr.oculus.shutdown);
}

int VrOpenVrShutdown()
{
    return Call(sVr.openVr, sVr.openVr.shutdown);
}

int VrOculusStereo()
{
    return Call(sVr.oculus, sVr.oculus.stereo);
}

int VrOpenVr3D()
{
    return Call(sVr.openVr, sVr.openVr.stereo);
}

int VrOculus2D()
{
    return Call(sVr.oculus, sVr.oculus.twoD);
}

int VrOpenVr2D()
{
    return Call(sVr.openVr, sVr.openVr.twoD);
}

int VrOculusReset()
{
    return Call(sVr.oculus, sVr.oculus.reset);
}

int VrOpenVrReset()
{
    return Call(sVr.openVr, sVr.openVr.reset);
}

int VrOculusBeginFrame(int* mode, int* eyeCount, float* eyeRecords, int* eyeIndex)
{
    return sVr.oculus.module ? sVr.oculus.oculusBeginFrame(mode, eyeCount, eyeRecords, eyeIndex) : 1;
}

int VrOpenVrBeginFrame(int* mode, int* eyeCount, float* eyeRecords)
{
    return sVr.openVr.module ? sVr.openVr.openVrBeginFrame(mode, eyeCount, eyeRecords) : 1;
}

int VrOculusEndFrame(int* blit, int* x0, int* y0, int* x1, int* y1)
{
    return sVr.oculus.module ? sVr.oculus.endFrame(blit, x0, y0, x1, y1) : 1;
}

int VrOpenVrEndFrame(int* blit, int* x0, int* y0, int* x1, int* y1)
{
    return sVr.openVr.module ? sVr.openVr.endFrame(blit, x0, y0, x1, y1) : 1;
}

// ---- Head pose --------------------------------------------------------------

static int HeadPose(VrApi& api, float angles[3], float position[3])
{
    if (!api.module)
        return 1;
    float a[3] = {}, p[3] = {};
    // The wrapper is asked even during a hold; its answer is then dropped and the stored pose is
    // used.
    api.getTracking(a, p);
    if (!sVr.hold) {
        // All three angles and the Z coordinate change sign between the wrapper's convention and
        // the one used here. Recentre must flip the same components, or the reference would no
        // longer cancel.
        api.lastAngles[0] = -a[0];
        api.lastAngles[1] = -a[1];
        api.lastAngles[2] = -a[2];
        api.lastPosition[0] = p[0];
        api.lastPosition[1] = p[1];
        api.lastPosition[2] = -p[2];
    }
    // Only the yaw is taken relative to the reference. The difference is not wrapped: a last yaw
    // of 3.0 against a reference of -3.0 gives 6.0.
    angles[0] = api.lastAngles[0] - api.refYaw;
    angles[1] = api.lastAngles[1];
    angles[2] = api.lastAngles[2];
    // The position in the reference frame: the reference's turn about Y and
    // its offset, undone.
    Mat4 m, inverse;
    Mat4Identity(&m);
    // refYaw is kept in radians, while the rotation takes degrees.
    Mat4RotateY(&m, static_cast<float>(api.refYaw * MTH_RAD_TO_DEG));
    Mat4AddTranslation(&m, api.refPosition[0], api.refPosition[1], api.refPosition[2]);
    // The rigid inverse is enough because the matrix holds only a turn and an offset. With a
    // reference yaw of 0 and offset (1, 0, 1), a last position of (1, 2, 3) comes out as (0, 2,
    // 2).
    Mat4InverseRigid(&inverse, &m);
    const Vec3 last{api.lastPosition[0], api.lastPosition[1], api.lastPosition[2]};
    Vec3 out;
    Mat4TransformPoint(&out, &inverse, &last);
    position[0] = out.x;
    position[1] = out.y;
    position[2] = out.z;
    return 0;
}

// Reads the tracking afresh, even during a hold, so a held pose is then measured against the new
// reference.
static int Recentre(VrApi& api)
{
    float a[3] = {}, p[3] = {};
    if (api.module)
        api.getTracking(a, p);
    // A tracked yaw of 0.5 is stored as -0.5; HeadPose turns the same reading into -0.5 and
    // subtracts -0.5, which gives 0. The other two angles are not part of the reference.
    api.refYaw = -a[0];
    api.refPosition[0] = p[0];
    api.refPosition[1] = p[1];
    api.refPosition[2] = -p[2];
    return 0;
}

int VrOculusGetHeadPose(float angles[3], float position[3])
{
    return HeadPose(sVr.oculus, angles, position);
}

int VrOpenVrGetHeadPose(float angles[3], float position[3])
{
    return HeadPose(sVr.openVr, angles, position);
}

int VrOculusGetOffsets()
{
    return Recentre(sVr.oculus);
}

int VrOpenVrGetOffsets()
{
    return Recentre(sVr.openVr);
}

int VrSetTrackingOption(int hold)
{
    sVr.hold = hold;
    return 0;
}

// ---- The game's calls -------------------------------------------------------

int GlSetStereo(int on)
{
    if (on) {
        // Both wrappers are told without asking which is loaded, since the call does nothing for
        // an absent one. Their results do not affect the return value.
        VrOculusStereo();
        VrOpenVr3D();
    } else {
        VrOculus2D();
        VrOpenVr2D();
    }
    if (gScreenTarget.exists)
        gScreenTarget.stereoOverlay = on ? 1 : 0;
    return 0;
}

int GlSetHeadMatrix(const float* matrix, float width)
{
    // Without a screen target or a matrix nothing is changed, so an earlier placement stays in
    // force.
    if (!gScreenTarget.exists || !matrix)
        return 1;
    // The sixteen values are copied, so the caller's array need not outlive the call.
    for (int i = 0; i < 16; i++)
        gScreenTarget.placement[i] = matrix[i];
    gScreenTarget.placementWidth = width;
    gScreenTarget.placementSet = 1;
    return 0;
}

// ---- Eye targets and frames -------------------------------------------------

static void SetEyeAspect(int (*renderSize)(int*, int*))
{
    // The aspect follows the wrapper's render size, not the eye texture's size: 1600 by 1200 gives
    // about 1.33 whatever the texture measures. When no size is available the aspect stays as the
    // target's creation left it.
    int w = 0, h = 0;
    if (renderSize(&w, &h) != 0)
        return;
    for (int i = 0; i < gVrEyes.eyeCount; i++)
        gVrEyes.sets[i].main.aspect = static_cast<float>(w) / static_cast<float>(h);
}

int VrSetupEyeTargets(int windowWidth, int windowHeight, int samples, int flags)
{
    // Clears the records without calling RtDeleteTarget; targets of an earlier setup are released
    // by VrDeleteEyeTargets, which has to come first.
    gVrEyes = VrEyes{};
    sVr.eyePushed = 0;
    VrEyes& e = gVrEyes;
    // Oculus takes precedence when both are loaded. If its setup fails there are no eyes, and
    // OpenVR is not tried instead.
    if (sVr.oculus.module) {
        VrOculusGetEyeSize(&e.eyeWidth, &e.eyeHeight);
        int count = 0;
        if (VrOculusSetup(e.eyeWidth, e.eyeHeight, &count, e.textures, windowWidth, windowHeight, &e.mirrorTexture,
                          &e.mirrorFlag) == 0) {
            // A count the renderer has no room for means no eyes.
            e.eyeCount = count >= 1 && count <= VR_MAX_EYES ? count : 0;
            for (int i = 0; i < e.eyeCount; i++) {
                TargetSet& s = e.sets[i];
                // Here the wrapper supplies the colour textures and each target is built around
                // one of them. The OpenVR branch goes the other way: it passes 0, then hands the
                // created texture to the wrapper.
                if (RtCreateTarget(&s.main, e.textures[i], e.eyeWidth, e.eyeHeight, 0, 0, 0, 1, 0) == 0) {
                    s.samples = 0;
                    RtCreateSecondaryTarget(&s.secondary, e.eyeWidth, e.eyeHeight, 0);
                }
            }
            SetEyeAspect(VrOculusGetRenderSize);
            if (e.mirrorFlag)
                RtCreateTarget(&e.mirror, e.mirrorTexture, windowWidth, windowHeight, 0, 0, 0, 0, 0);
        }
    } else if (sVr.openVr.module) {
        VrOpenVrGetEyeSize(&e.eyeWidth, &e.eyeHeight);
        // Multisampling needs the format's support, a non-zero request and no glow: a request for
        // 4 samples together with GL_INIT_GLOW gives 0.
        const int s = gGlCaps.multisampleFormat && samples != 0 && !(flags & GL_INIT_GLOW) ? samples : 0;
        e.eyeCount = 1;
        TargetSet& set = e.sets[0];
        if (RtCreateTarget(&set.main, 0, e.eyeWidth, e.eyeHeight, 0, s, 0, 1, 0) == 0) {
            set.samples = s;
            RtCreateSecondaryTarget(&set.secondary, e.eyeWidth, e.eyeHeight, s);
        }
        // Must follow the target's creation, because the wrapper is given that target's texture
        // name.
        if (VrOpenVrSetup(set.main.texture, e.eyeWidth, e.eyeHeight) == 0)
            SetEyeAspect(VrOpenVrGetRenderSize);
    }
    int made = 0;
    // Counts the targets that exist, which can be fewer than eyeCount: two eyes with one failed
    // creation return 1, while eyeCount stays 2.
    for (int i = 0; i < e.eyeCount; i++)
        made += e.sets[i].main.id != 0;
    return made;
}

void VrDeleteEyeTargets()
{
    // The wrappers stop first, while the textures they were set up with still exist.
    VrOculusShutdown();
    VrOpenVrShutdown();
    // A present that comes after this finds no begun frame and returns at once.
    gVrFrameState = VR_FRAME_NONE;
    sVr.eyePushed = 0;
    // Goes over all VR_MAX_EYES sets, not just the first eyeCount.
    for (TargetSet& s : gVrEyes.sets) {
        RtDeleteTarget(&s.main);
        RtDeleteTarget(&s.secondary);
        RtDeleteGlowChain(&s);
    }
    RtDeleteTarget(&gVrEyes.mirror);
    gVrEyes = VrEyes{};
}

// Pushes eye set i when it was made; a frame without one goes to the window.
static void PushEye(int i)
{
    // Cleared first, so each early return leaves the frame marked as having nothing to pop.
    sVr.eyePushed = 0;
    // The index can come straight from the wrapper, so it is checked against the eyes set up: with
    // two eyes, index 2 is refused.
    if (i < 0 || i >= gVrEyes.eyeCount || gVrEyes.sets[i].main.id == 0)
        return;
    sVr.eyePushed = RtPushRenderTexture(&gVrEyes.sets[i]) == 0;
}

void VrFrameBegin()
{
    // A frame begins once per present: the high-resolution screenshot begins
    // its own picture inside the game's frame and must not begin (and push)
    // another wrapper frame over its target.
    if (gVrFrameState != VR_FRAME_NONE)
        return;
    VrFrameInfo& f = gVrFrameInfo;
    int eye = 0;
    // The records are passed as one flat run of floats, eight per eye, so eye 1 starts at float 8.
    // Any non-zero result, including that of an absent wrapper, moves on to OpenVR.
    if (VrOculusBeginFrame(&f.mode, &f.eyeCount, &f.eyes[0][0], &eye) == 0) {
        gVrFrameEye = eye;
        PushEye(eye);
        gVrFrameState = VR_FRAME_OCULUS;
    } else if (VrOpenVrBeginFrame(&f.mode, &f.eyeCount, &f.eyes[0][0]) == 0) {
        // OpenVR reports no eye index; its setup makes a single set, number 0.
        gVrFrameEye = 0;
        PushEye(0);
        gVrFrameState = VR_FRAME_OPENVR;
    } else {
        sVr.eyePushed = 0;
        gVrFrameState = VR_FRAME_NONE;
    }
}

void VrFramePresent()
{
    if (gVrFrameState == VR_FRAME_NONE)
        return;
    // Remembered in a local because the flag is cleared before the blit decisions below need it.
    const bool pushed = sVr.eyePushed;
    if (pushed) {
        // Resolving works on the current target, so it comes before the unbind; both come before
        // the wrapper ends the frame, so that it finds the finished picture.
        RtResolveCurrent();
        RtUnbind();
        sVr.eyePushed = 0;
    }
    int blit = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (gVrFrameState == VR_FRAME_OCULUS) {
        // Runs even when no eye was pushed, so a begun frame is still ended. blit starts at 0, so
        // a wrapper that leaves it alone causes no copy.
        VrOculusEndFrame(&blit, &x0, &y0, &x1, &y1);
        if (blit && pushed)
            RtBlitToWindow(&gVrEyes.mirror, x0, y0, x1, y1, 0);
    } else {
        VrOpenVrEndFrame(&blit, &x0, &y0, &x1, &y1);
        // There is no separate mirror texture for OpenVR, so the window copy is taken from the eye
        // target itself.
        if (blit && pushed)
            RtBlitToWindow(&gVrEyes.sets[0].main, x0, y0, x1, y1, 1);
    }
    // Lets the next VrFrameBegin start a new wrapper frame.
    gVrFrameState = VR_FRAME_NONE;
}
