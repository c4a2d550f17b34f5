// The replay camera list and its keys. The list is read again every frame,
// as the target and its load level change under it.
#include "game/replayui/rpl_cameras.h"

#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/replayui/rpl_screen.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"
#include "interface/plugin_api.h"
#include "interface/world_records.h"

// Camera choice is one index, gReplayView.camera, decoded the same way throughout: 0 is automatic,
// 1 to n are the target's own, orbit and free follow when b is 2, then free roam at n + 1 + b and
// the headset last. RplCameraListRead sets that shape, and the naming, key and plug-in functions
// take it as their argument, so it has to be read first and again whenever the target changes.
// RplCameraKeys finally clamps the index to the list. RplCamerasReset separately gives the
// player-driven cameras their start values.
ReplayCameras gReplayCameras;

namespace {

constexpr int TRACK_WORLD = 1;

bool Pressed(int key)
{
    return EngInpWasKeyPressed(key) != 0;
}

bool Held(int key)
{
    return EngInpIsKeyDown(key) != 0;
}

const RiderSlot* Target()
{
    const int t = gReplayView.targetSlot;
    if (t < 0 || t >= CLI_SLOTS || !CliSlots()[t].inUse)
        return nullptr;
    return &CliSlots()[t];
}

// The looked-up text goes through a large buffer that is terminated by hand, then is cut to the
// caller's size.
void Lookup(const char* key, char* name, int size)
{
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(name, size, text);
}

} // namespace

void RplCameraListRead(ReplayCameraList* list)
{
    *list = ReplayCameraList{};
    const RiderSlot* t = Target();
    if (t && t->loadLevel == 1) {
        int n = 0;
        // The cut at 58 leaves room for the automatic, orbit, free, free-roam and headset entries:
        // 58 + 2 + 2 + 1 is 63, within RPL_CAMERA_MAX, which also sizes the plug-ins' name buffer.
        if (EngCamGetCount(t->cameraSlot, &n) == 0 && n > 0)
            list->n = n < RPL_CAMERA_MAX - 6 ? n : RPL_CAMERA_MAX - 6;
        list->b = 2;
    }
    float angles[3] = {}, position[3] = {};
    // Only the call's result matters here; the pose itself is dropped.
    list->vr = EngSysVrGetHeadPose(angles, position) == 0 ? 1 : 0;
}

int RplCameraCount(const ReplayCameraList* list)
{
    return list->n + 2 + list->b + list->vr;
}

int RplCameraName(const ReplayCameraList* list, int index, char* name, int size)
{
    if (size > 0)
        name[0] = '\0';
    const int n = list->n, b = list->b;
    if (index < 0 || index >= RplCameraCount(list) || size <= 0)
        return 1;
    if (index == 0)
        Lookup("cc_autocamset", name, size);
    else if (index <= n) {
        char own[RPL_CAMERA_NAME_SIZE] = "";
        const RiderSlot* t = Target();
        // The engine counts the target's cameras from 0, the list from 1. Without a target the
        // name stays empty but the entry still counts as valid.
        if (t)
            EngCamGetName(t->cameraSlot, index - 1, own);
        own[sizeof own - 1] = '\0';
        StrCopy(name, size, own);
    } else if (b == 2 && index == n + 1)
        Lookup("cc_orbitcam", name, size);
    else if (b == 2 && index == n + 2)
        Lookup("cc_freecam", name, size);
    else if (index == n + 1 + b)
        Lookup("cc_freeroamcam", name, size);
    else
        StrCopy(name, size, "VR");
    return 0;
}

// The key number k is the decade times ten plus the digit. Numpad 4 in decade 0 gives k = 4 and
// camera 1; numpad 5 in decade 2 gives k = 25 and camera 22, if the target has that many.
int RplCameraForKey(const ReplayCameraList* list, int k, int camera)
{
    return k - 4 >= 0 && k - 4 < list->n ? k - 3 : camera;
}

void RplCamerasReset()
{
    ReplayCameras& c = gReplayCameras;
    c = ReplayCameras{};
    c.freeRoam.fov = 60.0f;
    c.freeRoam.speedLevel = 4;
    SurfaceContact p{};
    if (EngPhyTrackLayerQuery(TRACK_WORLD, 0, 0.0f, 0.0f, &p) == 0) {
        c.freeRoam.position[0] = p.x;
        c.freeRoam.position[1] = p.height + 2.0f;
        c.freeRoam.position[2] = p.z;
        const float* d = p.direction;
        // Rounding can push a unit vector's height just past 1, where asin has no result.
        const float dy = d[1] < -1.0f ? -1.0f : (d[1] > 1.0f ? 1.0f : d[1]);
        c.freeRoam.yaw = std::atan2(d[0], d[2]) * MTH_RAD_TO_DEG_F;
        c.freeRoam.pitch = -std::asin(dy) * MTH_RAD_TO_DEG_F;
    }
    c.orbit.pitch = 20.0f;
    c.orbit.distance = 4.5f;
    c.orbit.fov = 60.0f;
    c.orbit.speedLevel = 4;
    c.free.offset[1] = 0.5f;
    c.free.offset[2] = -3.0f;
    c.free.fov = 60.0f;
    c.free.speedLevel = 4;
}

void RplCameraKeys(const ReplayCameraList* list)
{
    ReplayView& v = gReplayView;
    const int n = list->n, b = list->b;
    if (Held(KEY_RALT) && !Held(KEY_RSHIFT)) {
        if (Pressed(KEY_RALT) || Pressed(KEY_0))
            v.cameraDecade = 0;
        const int decadeKeys[4] = {KEY_1, KEY_2, KEY_3, KEY_4};
        const int needs[4] = {6, 16, 26, 36};
        for (int d = 0; d < 4; ++d)
            if (Pressed(decadeKeys[d]) && n >= needs[d])
                v.cameraDecade = d + 1;
        // Taken after the decade keys, so a decade chosen this frame already applies to the numpad
        // keys below.
        const int tens = v.cameraDecade * 10;
        if (Pressed(KEY_NUMPADMINUS) && v.camera > 0)
            --v.camera;
        if (Pressed(KEY_NUMPADPLUS))
            ++v.camera;
        if (Pressed(KEY_NUMPAD1))
            v.camera = tens == 0 ? 0 : RplCameraForKey(list, tens + 1, v.camera);
        if (Pressed(KEY_NUMPAD2))
            v.camera = tens == 0 ? (b == 2 ? n + 1 : v.camera) : RplCameraForKey(list, tens + 2, v.camera);
        if (Pressed(KEY_NUMPAD3))
            v.camera = tens == 0 ? (b == 2 ? n + 2 : v.camera) : RplCameraForKey(list, tens + 3, v.camera);
        const int higher[6] = {KEY_NUMPAD4, KEY_NUMPAD5, KEY_NUMPAD6, KEY_NUMPAD7, KEY_NUMPAD8, KEY_NUMPAD9};
        for (int i = 0; i < 6; ++i)
            if (Pressed(higher[i]))
                v.camera = RplCameraForKey(list, tens + 4 + i, v.camera);
        if (Pressed(KEY_NUMPAD0))
            v.camera = tens == 0 ? n + 1 + b : RplCameraForKey(list, tens, v.camera);
    }
    // This runs without any key held, because the list can shrink under the index: orbit at 9 with
    // n = 8 falls to 1, free roam, once the target is no longer loaded.
    const int top = n + 1 + b + list->vr;
    if (v.camera > top)
        v.camera = top;
    if (v.camera < 0)
        v.camera = 0;
}

void RplAskSpectateCameras(const ReplayCameraList* list)
{
    const bool full = list->b == 2;
    const int count = full ? list->n + 4 : 2;
    char names[RPL_CAMERA_MAX * RPL_CAMERA_NAME_SIZE];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        char name[RPL_CAMERA_NAME_SIZE] = "";
        // Without a loaded target the second entry is the free-roam camera.
        RplCameraName(list, full || i == 0 ? i : list->n + 1 + list->b, name, sizeof name);
        const int length = static_cast<int>(std::strlen(name)) + 1;
        // Names are packed back to back, each with its terminating zero, not in fixed-width cells.
        std::memcpy(names + used, name, static_cast<size_t>(length));
        used += length;
    }
    int selection = 0;
    // The selection is usable as a camera index in both cases: with a short list n and b are 0, so
    // its second entry is index 1, free roam.
    if (EngPlgAskSpectateCameras(count, names, gReplayView.camera, &selection) == 1)
        gReplayView.camera = selection;
}
