// Camera files: a bike's or helmet's "cameras.cfg", or a track's camera sets
// with centre-line segments taken from the input, loaded and then asked for
// every view of a posed target at a few places along the line.
//   byte 0: 0 bike, 1 helmet, 2 track (modulo 3)
//   track: byte 1 the segment count (modulo 16), then 28 bytes a segment
//   the rest: the file
#include "engine/scene/cameras.h"
#include "fuzz/fuzz_util.h"

namespace {

constexpr char kZone[] = "center\n{\ny = 0.6\nz = 0.7\n}\nsize\n{\nx = 0.8\ny = 1.3\nz = 2.1\n}\n";

void CheckName(int slot, int index)
{
    char name[CAM_SET_NAME_SIZE];
    CamGetName(slot, index, name);
    if (std::memchr(name, 0, sizeof(name)) == nullptr)
        __builtin_trap();
}

// Every selection of the slot, and two past them, for a target at d.
void AllViews(int slot, float d, int surface)
{
    Mat4 body;
    Mat4Identity(&body);
    Mat4RotateY(&body, d);
    Mat4RotateZ(&body, 20);
    Vec3 at{};
    CamTrackDistanceToPlane(d, 1, &at);
    CamSetTranslation(&body, &at);
    const Vec3 velocity = {3, 0, 40};
    CamSetSlot(slot, 1, &at, surface, &body, &body, &body, &velocity, d, 1);
    int count = 0;
    CamGetCount(slot, &count);
    CameraView view;
    for (int k = -1; k <= count + 2; k++) {
        CamUpdate(k, slot, &view);
        CamUpdate(k, -1, &view);
        CheckName(slot, k);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    CamInit();
    const int mode = FuzzTakeByte(&data, &size) % 3;
    float segments[16 * 7] = {};
    int segmentCount = 0;
    if (mode == 2) {
        segmentCount = FuzzTakeByte(&data, &size) % 16;
        if (static_cast<size_t>(segmentCount) * 28 > size)
            segmentCount = static_cast<int>(size / 28);
        std::memcpy(segments, data, static_cast<size_t>(segmentCount) * 28);
        data += segmentCount * 28;
        size -= static_cast<size_t>(segmentCount) * 28;
    }
    FuzzWriteFile("fuzz.cfg", data, size);
    FuzzWriteFile("zone.cfg", kZone, sizeof(kZone) - 1);
    int slot = -1, file = 0, applied = -1;
    if (mode == 0) {
        CamLoadVehicleCameras(&slot, "fuzz.cfg", nullptr);
        if (CamLoadVehicleFile(&file, "fuzz.cfg") == 0)
            CamApplyFile(&applied, file, 0);
    } else if (mode == 1) {
        CamLoadVehicleCameras(&slot, "zone.cfg", "fuzz.cfg");
        if (CamLoadHelmetFile(&file, "fuzz.cfg") == 0)
            CamApplyFile(&applied, 0, file);
    } else {
        CamLoadVehicleCameras(&slot, "zone.cfg", nullptr);
        if (CamLoadTrackCameras("fuzz.cfg", segmentCount, segments) != 0)
            CamLoadTrackCameras("zone.cfg", segmentCount, segments);
    }
    const float length = CamTrackLength();
    for (float d : {-50.0f, 0.0f, 10.0f, length / 2, length, length + 100})
        for (int surface = 0; surface < 2; surface++)
            AllViews(slot, d, surface);
    if (applied >= 0)
        AllViews(applied, 5, 1);
    CamShutdown();
    return 0;
}
