// A VR wrapper library that answers from a script: it exports both the
// Oculus and the OpenVR entry points, and the test copies it under the name
// it wants the renderer to find.
#include "tests/engine/render/fake_vr_wrapper.h"

#include <cstring>

// Static, so it starts all zero: results of 0, no eyes, no GL pointers. Counters add up until the
// test resets them through FakeVrGetScript.
static FakeVrScript sScript;

// GL enumerants the fake needs, without GL's headers.
static const unsigned int kTexture2D = 0x0DE1;
static const unsigned int kRgba = 0x1908;
static const unsigned int kRgba8 = 0x8058;
static const unsigned int kUnsignedByte = 0x1401;

// Allocates an RGBA8 texture without contents through the script's GL pointers, so the window's
// context must be current. Without genTextures it returns name 0; the other two pointers are not
// checked and must be set along with it. The 2D binding is left at 0.
static unsigned int NewTexture(int width, int height)
{
    FakeVrScript& s = sScript;
    if (!s.genTextures)
        return 0;
    unsigned int name = 0;
    s.genTextures(1, &name);
    s.bindTexture(kTexture2D, name);
    s.texImage2D(kTexture2D, 0, static_cast<int>(kRgba8), width, height, 0, kRgba, kUnsignedByte, nullptr);
    s.bindTexture(kTexture2D, 0);
    return name;
}

// Shared by both exported Init functions. The sizes are written even when initResult reports a
// failure.
static int Init(int* rw, int* rh, int* ew, int* eh)
{
    sScript.init++;
    *rw = sScript.renderWidth;
    *rh = sScript.renderHeight;
    *ew = sScript.eyeWidth;
    *eh = sScript.eyeHeight;
    return sScript.initResult;
}

static int Begin(int* mode, int* count, float* records)
{
    sScript.begin++;
    *mode = sScript.mode;
    *count = sScript.frameEyeCount;
    // Each record holds its own index, so records[5] is 5.0 and a misplaced read shows in the
    // value. The caller's array needs room for 32 floats.
    for (int i = 0; i < 32; i++)
        records[i] = static_cast<float>(i);
    return sScript.beginResult;
}

static int End(int* blit, int* x0, int* y0, int* x1, int* y1)
{
    sScript.end++;
    *blit = sScript.blit;
    *x0 = sScript.x0;
    *y0 = sScript.y0;
    *x1 = sScript.x1;
    *y1 = sScript.y1;
    return 0;
}

static int Tracking(float angles[3], float position[3])
{
    sScript.tracking++;
    // The parameters are really pointers, so the size is taken from the script's arrays: three
    // floats each.
    std::memcpy(angles, sScript.angles, sizeof(sScript.angles));
    std::memcpy(position, sScript.position, sizeof(sScript.position));
    return 0;
}

extern "C" {
// C linkage keeps the name unmangled and default visibility keeps it exported, so a lookup by name
// finds it.
__attribute__((visibility("default"))) FakeVrScript* FakeVrGetScript()
{
    return &sScript;
}

#define FAKE_EXPORT __attribute__((visibility("default")))

FAKE_EXPORT int OculusInit(int* rw, int* rh, int* ew, int* eh)
{
    return Init(rw, rh, ew, eh);
}
FAKE_EXPORT int OculusSetup(int ew, int eh, int* count, unsigned int textures[4], int ww, int wh, unsigned int* mirror,
                            int* mirrorFlag)
{
    FakeVrScript& s = sScript;
    s.setup++;
    s.windowWidth = ww;
    s.windowHeight = wh;
    *count = s.eyeCount;
    // Each name goes both to the caller and into the script for comparison. With eyeCount 2, slots
    // 0 and 1 get textures and slots 2 and 3 get 0.
    for (int i = 0; i < 4; i++)
        textures[i] = s.textures[i] = i < s.eyeCount ? NewTexture(ew, eh) : 0;
    *mirror = s.mirrorTexture = s.mirrorFlag ? NewTexture(ww, wh) : 0;
    *mirrorFlag = s.mirrorFlag;
    return s.setupResult;
}
FAKE_EXPORT int OculusShutdown()
{
    // The comma operator counts the call, then returns 0.
    return sScript.shutdown++, 0;
}
FAKE_EXPORT int OculusStereo()
{
    return sScript.stereo++, 0;
}
// The one Oculus entry point that leaves no trace in the script.
FAKE_EXPORT int OculusMono()
{
    return 0;
}
FAKE_EXPORT int Oculus2D()
{
    return sScript.twoD++, 0;
}
FAKE_EXPORT int OculusReset()
{
    return sScript.reset++, sScript.resetResult;
}
// Unlike the OpenVR form, this one also reports an eye index; the rest is shared.
FAKE_EXPORT int OculusBeginFrame(int* mode, int* count, float* records, int* eyeIndex)
{
    *eyeIndex = sScript.eyeIndex;
    return Begin(mode, count, records);
}
FAKE_EXPORT int OculusEndFrame(int* blit, int* x0, int* y0, int* x1, int* y1)
{
    return End(blit, x0, y0, x1, y1);
}
FAKE_EXPORT int OculusGetTracking(float angles[3], float position[3])
{
    return Tracking(angles, position);
}
FAKE_EXPORT int OculusDeinit()
{
    return sScript.deinit++, 0;
}

FAKE_EXPORT int OpenVRInit(int* rw, int* rh, int* ew, int* eh)
{
    return Init(rw, rh, ew, eh);
}
// Here the caller supplies the texture, so its name is just recorded and none is created. Both
// sizes are ignored.
FAKE_EXPORT int OpenVRSetup(unsigned int texture, int, int)
{
    sScript.setup++;
    sScript.openVrTexture = texture;
    return sScript.setupResult;
}
FAKE_EXPORT int OpenVRShutdown()
{
    return sScript.shutdown++, 0;
}
FAKE_EXPORT int OpenVR3D()
{
    return sScript.stereo++, 0;
}
FAKE_EXPORT int OpenVR2D()
{
    return sScript.twoD++, 0;
}
FAKE_EXPORT int OpenVRReset()
{
    return sScript.reset++, sScript.resetResult;
}
FAKE_EXPORT int OpenVRBeginFrame(int* mode, int* count, float* records)
{
    return Begin(mode, count, records);
}
FAKE_EXPORT int OpenVREndFrame(int* blit, int* x0, int* y0, int* x1, int* y1)
{
    return End(blit, x0, y0, x1, y1);
}
FAKE_EXPORT int OpenVRGetTracking(float angles[3], float position[3])
{
    return Tracking(angles, position);
}
FAKE_EXPORT int OpenVRDeinit()
{
    return sScript.deinit++, 0;
}
}
