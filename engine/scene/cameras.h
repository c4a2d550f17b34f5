// Engine cameras: for each rider a camera slot with the target's state and
// the on-board cameras of its bike and helmet ("cameras.cfg"), and the
// current track's trackside cameras in sets by surface, placed along a
// simplified centre line. CamUpdate turns a slot and a camera choice into the
// matrix, field of view and velocity the game renders the view with.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "interface/camera_records.h"

constexpr int CAM_SLOT_COUNT = 50;
constexpr int CAM_ONBOARD_COUNT = 10; // vehicle and helmet cameras of a file
constexpr int CAM_NAME_SIZE = 24;
constexpr int CAM_SET_NAME_SIZE = 32;

enum { CAM_FREE = 0, CAM_FIXED = 1, CAM_RAIL = 2, CAM_ARC = 3 };

struct VehicleCamera {
    char name[CAM_NAME_SIZE];
    int part; // 0 the body, 1 the second matrix, other: world
    Vec3 position;
    float rotation[3]; // pitch about X, yaw about Y (degrees), 0
    float fov;
    int gyro; // non-zero: the horizon is kept level
};

struct HelmetCamera {
    char name[CAM_NAME_SIZE];
    Vec3 position;
    float rotation[3];
    float fov;
};

struct CameraSlot {
    int used;
    int targetType; // 0: no target, the slot serves plain set views only
    Vec3 position;
    int surface; // picks the camera set in automatic mode
    float zoneSize[3];
    Mat4 body;
    Mat4 second;
    Mat4 third; // the helmet's parent
    Vec3 velocity;
    int vehicleCameraCount;
    VehicleCamera vehicleCameras[CAM_ONBOARD_COUNT];
    float referenceRotation[3]; // helmet, degrees
    int helmetCameraCount;
    HelmetCamera helmetCameras[CAM_ONBOARD_COUNT];
    Vec3 zoneCentre; // body space
    float trackDistance;
    float lateralOffset;
};

enum { CAM_FILE_VEHICLE = 0, CAM_FILE_HELMET = 1 };

// A "cameras.cfg" loaded once and applied to any number of slots.
struct CameraFile {
    int kind;
    Vec3 zoneCentre;
    float zoneSize[3];
    int vehicleCameraCount;
    VehicleCamera vehicleCameras[CAM_ONBOARD_COUNT];
    float referenceRotation[3];
    int helmetCameraCount;
    HelmetCamera helmetCameras[CAM_ONBOARD_COUNT];
};

struct TrackCamera {
    int type; // CAM_FREE .. CAM_ARC
    Vec3 pos;
    float pitch;
    float yaw;
    float fov;
    Vec3 pos2;
    Vec3 center;
    int limitEnabled;
    float limitStart; // track distances; a start above the end spans the finish
    float limitEnd;
    int autozoomEnabled;
    float autozoomReference;
    float autozoomMin;
    float autozoomMax;
};

struct TrackCameraSet {
    char name[CAM_SET_NAME_SIZE];
    int surface;
    int cameraCount;
    TrackCamera* cameras;
};

// One piece of the simplified centre line.
struct TrackSegment {
    int type; // 1 a curve, other a straight
    float length;
    float radius; // signed: the side of the turn
    float heading;
    float arc; // curves: degrees turned
    float startX, startZ;
    float endHeight;
    float startDistance;
    Mat2D frame; // (lateral offset, distance into the segment) to (x, z)
};

// Puts p into m's translation (elements 3, 7, 11).
inline void CamSetTranslation(Mat4* m, const Vec3* p)
{
    m->m[3] = p->x;
    m->m[7] = p->y;
    m->m[11] = p->z;
}

// Clears every slot at engine start; shutdown frees the track cameras and
// the loaded camera files.
void CamInit();
void CamShutdown();

// ---- On-board cameras and slots ---------------------------------------------

// Takes the first free slot and fills its on-board cameras from a vehicle and
// a helmet "cameras.cfg" (either may be null; one that does not open is
// skipped). 0 and the slot number, or 1 and -1 when all slots are taken.
int CamLoadVehicleCameras(int* outSlot, const char* vehiclePath, const char* helmetPath);
// Loads a vehicle or helmet "cameras.cfg" under a new handle; 1 and handle 0
// when it does not open or memory runs out.
int CamLoadVehicleFile(int* outHandle, const char* path);
int CamLoadHelmetFile(int* outHandle, const char* path);
// Takes the first free slot and copies the on-board cameras of the loaded
// files (a handle not loaded adds nothing); 1 and -1 when all are taken.
int CamApplyFile(int* outSlot, int vehicleFile, int helmetFile);
// Frees a loaded file; 1 for a handle not loaded.
int CamFreeFile(int handle);
// The target's state for this frame. second and third may be null
// (identity). 1 for a slot outside 0..49.
int CamSetSlot(int slot, int targetType, const Vec3* position, int surface, const Mat4* body, const Mat4* second,
               const Mat4* third, const Vec3* velocity, float trackDistance, float lateralOffset);
// Frees a slot; 1 for a slot outside 0..49.
int CamClearSlot(int slot);
// Selectable cameras of a slot: track sets, then vehicle, then helmet
// cameras. 1 and 0 for a slot outside 0..49.
int CamGetCount(int slot, int* outCount);
// Name of selectable camera index (0-based, the order of CamGetCount) into
// name, which holds CAM_SET_NAME_SIZE bytes; 1 and "" past the end or for a
// slot outside 0..49.
int CamGetName(int slot, int index, char* name);
// The slot for the view code; null outside 0..49.
const CameraSlot* CamGetSlot(int slot);

// ---- Track cameras ------------------------------------------------------------

// Loads the camera sets of the track file at path and lays the centre line
// from segmentCount segments of 7 floats (type, length, radius, heading,
// start x, start z, end height), replacing what was loaded. 1 with nothing
// changed when the file does not open, a count exceeds the file's length or
// memory runs out.
int CamLoadTrackCameras(const char* path, int segmentCount, const float* segments);
// Frees the sets and the centre line.
int CamFreeTrackCameras();
// The loaded sets and centre line.
int CamTrackSetCount();
const TrackCameraSet* CamTrackSet(int index);
float CamTrackLength();

// The world point of the centre line at distance d (negative counts back from
// the finish line) and lateral offset o; 1 and the origin without segments.
int CamTrackDistanceToPlane(float d, float o, Vec3* out);
// A track camera's matrix for a target at point and its squared distance; 1
// for an arc camera whose centre, position and end span no plane.
int CamEvalTrackCamera(const TrackCamera* cam, const Vec3* point, Mat4* outMatrix, float* outDistanceSq);

// The view of camera selection (0 the automatic set, 1..S a track set, then
// the slot's vehicle and helmet cameras) for slot (negative: none). 0, or 1
// when a fallback was given (a set's first camera, the default view).
int CamUpdate(int selection, int slot, CameraView* out);
