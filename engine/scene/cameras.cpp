// Camera slots and the on-board camera files of bikes and helmets.
#include "engine/scene/cameras.h"

#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/str.h"

#include <cstring>

namespace {

// Keeps a fixed table of camera slots and a handle table of parsed camera files, both held in
// sCam. On-board cameras reach a slot either straight from disk through CamLoadVehicleCameras, or
// parsed once by LoadFile and then copied in by CamApplyFile, so freeing a file leaves the slots
// filled from it intact. CamSetSlot then supplies the target's pose, and CamUpdate reads the whole
// slot through CamGetSlot. The selectable cameras are numbered across three lists joined end to
// end, and CamUpdate has to walk them in the same order as CamGetCount and CamGetName.
struct {
    CameraSlot slots[CAM_SLOT_COUNT];
    HandleTable* files;
} sCam;

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < CAM_SLOT_COUNT;
}

void ReadName(int cfg, char* name, int i)
{
    // The value is read at full line size and then copied under the smaller bound of the record's
    // name field. Callers test HasCamera first, so the key is known to be there.
    char text[CFG_LINE_SIZE];
    CfgReadString(cfg, text, sizeof(text), "camera%d/name", i);
    StrCopy(name, CAM_NAME_SIZE, text);
}

// The name key alone decides whether a camera exists; one with a position but no name ends the
// list.
bool HasCamera(int cfg, int i)
{
    char text[CFG_LINE_SIZE];
    return CfgReadString(cfg, text, sizeof(text), "camera%d/name", i) == 0;
}

// Reads two rotation values; the third stays 0.
void ReadRotation(int cfg, float* rotation, int i)
{
    rotation[0] = rotation[1] = rotation[2] = 0;
    CfgReadFloats(cfg, rotation, 2, "camera%d/rotation", i);
}

// The zone and the vehicle cameras of a bike's "cameras.cfg"; 1 when it does
// not open.
int ReadVehicle(const char* path, Vec3* zoneCentre, float* zoneSize, int* count, VehicleCamera* cams)
{
    int cfg = 0;
    // Returning here leaves every output as the caller had it, which is a count of 0 in both a
    // fresh slot and a fresh CameraFile.
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    CfgReadFloat(cfg, &zoneCentre->x, "center/x");
    CfgReadFloat(cfg, &zoneCentre->y, "center/y");
    CfgReadFloat(cfg, &zoneCentre->z, "center/z");
    CfgReadFloat(cfg, &zoneSize[0], "size/x");
    CfgReadFloat(cfg, &zoneSize[1], "size/y");
    CfgReadFloat(cfg, &zoneSize[2], "size/z");
    *count = 0;
    // Cameras must be numbered from 0 without gaps: with camera0, camera1 and camera3 in the file,
    // the loop stops at 2 and the count is 2.
    for (int i = 0; i < CAM_ONBOARD_COUNT && HasCamera(cfg, i); i++) {
        VehicleCamera& c = cams[i];
        // A field that no read fills is then 0, which for part means the body and for gyro means
        // no levelling.
        std::memset(&c, 0, sizeof(c));
        ReadName(cfg, c.name, i);
        CfgReadInt(cfg, &c.part, "camera%d/part", i);
        // Passing the address of x for three floats relies on Vec3 holding x, y and z next to each
        // other.
        CfgReadFloats(cfg, &c.position.x, 3, "camera%d/position", i);
        ReadRotation(cfg, c.rotation, i);
        CfgReadFloat(cfg, &c.fov, "camera%d/fov", i);
        CfgReadInt(cfg, &c.gyro, "camera%d/gyro", i);
        *count = i + 1;
    }
    CfgClose(cfg);
    return 0;
}

// The reference rotation and the cameras of a helmet's "cameras.cfg"; 1 when
// it does not open.
int ReadHelmet(const char* path, float* reference, int* count, HelmetCamera* cams)
{
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    CfgReadFloat(cfg, &reference[0], "ref_rot/x");
    CfgReadFloat(cfg, &reference[1], "ref_rot/y");
    CfgReadFloat(cfg, &reference[2], "ref_rot/z");
    *count = 0;
    for (int i = 0; i < CAM_ONBOARD_COUNT && HasCamera(cfg, i); i++) {
        HelmetCamera& c = cams[i];
        std::memset(&c, 0, sizeof(c));
        ReadName(cfg, c.name, i);
        CfgReadFloats(cfg, &c.position.x, 3, "camera%d/position", i);
        ReadRotation(cfg, c.rotation, i);
        CfgReadFloat(cfg, &c.fov, "camera%d/fov", i);
        *count = i + 1;
    }
    CfgClose(cfg);
    return 0;
}

// The first free slot, cleared and marked used; -1 when all are taken.
int TakeSlot()
{
    for (int i = 0; i < CAM_SLOT_COUNT; i++) {
        if (!sCam.slots[i].used) {
            // Clearing sets targetType to 0, so CamUpdate gives only plain set views for this slot
            // until CamSetSlot names a target. The matrices are all zero until then, not identity.
            std::memset(&sCam.slots[i], 0, sizeof(CameraSlot));
            sCam.slots[i].used = 1;
            return i;
        }
    }
    return -1;
}

int LoadFile(int* outHandle, const char* path, int kind)
{
    *outHandle = 0;
    // Parsing goes into a local record and the table entry is added only on success, so a file
    // that does not open leaves no handle to undo. The half that does not belong to kind stays
    // zero.
    CameraFile file{};
    file.kind = kind;
    const int failed =
        kind == CAM_FILE_VEHICLE
            ? ReadVehicle(path, &file.zoneCentre, file.zoneSize, &file.vehicleCameraCount, file.vehicleCameras)
            : ReadHelmet(path, file.referenceRotation, &file.helmetCameraCount, file.helmetCameras);
    if (failed)
        return 1;
    int handle = 0;
    auto* block = static_cast<CameraFile*>(HndAdd(sCam.files, &handle, sizeof(CameraFile)));
    if (!block)
        return 1;
    *block = file;
    *outHandle = handle;
    return 0;
}

} // namespace

void CamInit()
{
    std::memset(sCam.slots, 0, sizeof(sCam.slots));
}

void CamShutdown()
{
    // The slots need no release of their own, because they hold their cameras by value.
    CamFreeTrackCameras();
    HndFreeAll(sCam.files);
}

int CamLoadVehicleCameras(int* outSlot, const char* vehiclePath, const char* helmetPath)
{
    *outSlot = -1;
    const int n = TakeSlot();
    if (n < 0)
        return 1;
    CameraSlot& s = sCam.slots[n];
    // Neither result is checked: when a file does not open, its count stays 0 from TakeSlot, and
    // the slot is still handed out with a return of 0.
    ReadVehicle(vehiclePath, &s.zoneCentre, s.zoneSize, &s.vehicleCameraCount, s.vehicleCameras);
    ReadHelmet(helmetPath, s.referenceRotation, &s.helmetCameraCount, s.helmetCameras);
    *outSlot = n;
    return 0;
}

int CamLoadVehicleFile(int* outHandle, const char* path)
{
    return LoadFile(outHandle, path, CAM_FILE_VEHICLE);
}

int CamLoadHelmetFile(int* outHandle, const char* path)
{
    return LoadFile(outHandle, path, CAM_FILE_HELMET);
}

int CamApplyFile(int* outSlot, int vehicleFile, int helmetFile)
{
    *outSlot = -1;
    const int n = TakeSlot();
    if (n < 0)
        return 1;
    CameraSlot& s = sCam.slots[n];
    // Which part is copied follows the argument, not the file's kind.
    if (const auto* v = static_cast<const CameraFile*>(HndFind(sCam.files, vehicleFile))) {
        s.zoneCentre = v->zoneCentre;
        std::memcpy(s.zoneSize, v->zoneSize, sizeof(s.zoneSize));
        s.vehicleCameraCount = v->vehicleCameraCount;
        std::memcpy(s.vehicleCameras, v->vehicleCameras, sizeof(s.vehicleCameras));
    }
    // A vehicle file passed as the helmet argument has no helmet cameras and a zero reference
    // rotation, so it just copies an empty helmet part.
    if (const auto* h = static_cast<const CameraFile*>(HndFind(sCam.files, helmetFile))) {
        std::memcpy(s.referenceRotation, h->referenceRotation, sizeof(s.referenceRotation));
        s.helmetCameraCount = h->helmetCameraCount;
        std::memcpy(s.helmetCameras, h->helmetCameras, sizeof(s.helmetCameras));
    }
    *outSlot = n;
    return 0;
}

int CamFreeFile(int handle)
{
    if (!HndFind(sCam.files, handle))
        return 1;
    HndRemove(sCam.files, handle);
    return 0;
}

// Replaces only the target's state. The cameras, the zone and the used flag stay, so it can be
// called each frame after the slot was loaded.
int CamSetSlot(int slot, int targetType, const Vec3* position, int surface, const Mat4* body, const Mat4* second,
               const Mat4* third, const Vec3* velocity, float trackDistance, float lateralOffset)
{
    if (!ValidSlot(slot))
        return 1;
    CameraSlot& s = sCam.slots[slot];
    s.targetType = targetType;
    s.position = position ? *position : Vec3{0, 0, 0};
    s.surface = surface;
    if (body)
        s.body = *body;
    else
        Mat4Identity(&s.body);
    // With identity here, a camera of part 1 keeps its local placement as its world placement,
    // just like a camera of a part other than 0 or 1.
    if (second)
        s.second = *second;
    else
        Mat4Identity(&s.second);
    if (third)
        s.third = *third;
    else
        Mat4Identity(&s.third);
    s.velocity = velocity ? *velocity : Vec3{0, 0, 0};
    s.trackDistance = trackDistance;
    s.lateralOffset = lateralOffset;
    return 0;
}

int CamClearSlot(int slot)
{
    if (!ValidSlot(slot))
        return 1;
    // Zeroing used makes the slot available again, and since TakeSlot scans from 0, a low number
    // is soon reused. Holders of the old number must drop it.
    std::memset(&sCam.slots[slot], 0, sizeof(CameraSlot));
    return 0;
}

// The pointer leads into the table itself, so what it shows changes with later calls on that slot.
const CameraSlot* CamGetSlot(int slot)
{
    return ValidSlot(slot) ? &sCam.slots[slot] : nullptr;
}

int CamGetCount(int slot, int* outCount)
{
    *outCount = 0;
    if (!ValidSlot(slot))
        return 1;
    const CameraSlot& s = sCam.slots[slot];
    *outCount = CamTrackSetCount() + s.vehicleCameraCount + s.helmetCameraCount;
    return 0;
}

int CamGetName(int slot, int index, char* name)
{
    name[0] = 0;
    if (!ValidSlot(slot) || index < 0)
        return 1;
    const CameraSlot& s = sCam.slots[slot];
    const int sets = CamTrackSetCount();
    if (index < sets) {
        StrCopy(name, CAM_SET_NAME_SIZE, CamTrackSet(index)->name);
        return 0;
    }
    // Each subtraction makes index relative to the next list. With 3 sets, 2 vehicle cameras and 1
    // helmet camera, index 4 becomes 1, the second vehicle camera; index 5 becomes 2 and then 0,
    // the helmet camera; index 6 fails. CamUpdate's selection is one higher, so index 4 here is
    // selection 5 there.
    index -= sets;
    if (index < s.vehicleCameraCount) {
        StrCopy(name, CAM_SET_NAME_SIZE, s.vehicleCameras[index].name);
        return 0;
    }
    index -= s.vehicleCameraCount;
    if (index < s.helmetCameraCount) {
        StrCopy(name, CAM_SET_NAME_SIZE, s.helmetCameras[index].name);
        return 0;
    }
    return 1;
}
