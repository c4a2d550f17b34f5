// The home screen's showroom: the profile's bike on its paddock stand (or on
// its wheels) with the rider standing by in idle animations, seen through
// one of two preview cameras the profile keeps, and the viewer page that
// lets the user fly the home camera around it. In the pit the same bike
// stands at the event's last pit stall on the race track instead.
#pragma once

#include "engine/core/maths.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/prv_camera.h"
#include "interface/bike_records.h"

constexpr int SHOWROOM_NAME_SIZE = 32;
constexpr int SHOWROOM_ANIMS = 10;
// A looping idle yields to the next one after this long, whatever its length.
constexpr int SHOWROOM_LOOP_MS = 8090;
constexpr int SHOWROOM_BLEND_MS = 875;

// The seven profile choices the showroom shows, by their loaded-name slot.
enum ShowroomName {
    SHOWROOM_BIKE,
    SHOWROOM_BIKE_PAINT,
    SHOWROOM_RIDER,
    SHOWROOM_STYLE,
    SHOWROOM_HELMET,
    SHOWROOM_HELMET_PAINT,
    SHOWROOM_SUIT_PAINT,
    SHOWROOM_NAMES
};

enum ShowroomReload {
    SHOWROOM_RELOAD_BIKE = 1,
    SHOWROOM_RELOAD_STAND = 2,
    SHOWROOM_RELOAD_RIDER = 4,
    SHOWROOM_RELOAD_HELMET = 8,
};

struct StandAnimation {
    int animation; // index in the rider model's animation list
    int length;    // ms
    int loop;
    int transition[SHOWROOM_ANIMS]; // 1 forbids entry j to follow this one
};

struct ShowroomState {
    int inPit;
    int view, lightGroup, light, background;
    int sceneModel; // the floor and backdrop
    int trackLoaded;
    BikeGfx gfx;
    int standaloneBike;
    int bikeIndex; // catalogue index of the loaded bike, -1 none
    StandModel stand;
    int standIndex; // -1 no stand
    float frontSusp, rearSusp;
    int riderModel, helmetModel, shadow;
    float riderHeight;
    PrvCamera homeCamera, camera2;
    int cameraSelect; // 0 home camera, 1 second camera
    char loaded[SHOWROOM_NAMES][SHOWROOM_NAME_SIZE];
    StandAnimation anims[SHOWROOM_ANIMS];
    int animCount;
    int animState; // 0 playing, 1 blending
    int animCurrent, animPrevious;
    int playMs, blendMs;
    BikeTelemetry telemetry; // the posed bike of the last frame
    Mat4 ground;             // its ground frame
};
extern ShowroomState gShowroom;

// ---- Screens -----------------------------------------------------------------

// Argument 5 is the in-pit showroom.
int MenuHomeScreenEnter(int arg);
int MenuHomeScreenUpdate();
int MenuHomeScreenLeave();
int MenuHomeProc(int dialog, int message, int arg, const char* item);

int MenuViewerScreenEnter(int arg);
int MenuViewerScreenUpdate();
int MenuViewerScreenLeave();
int MenuViewerProc(int dialog, int message, int arg, const char* item);
int MenuViewerInputProc(int dialog, int message, int arg, const char* item);
// 1 once the user clicked the viewer's guide.
extern int gViewerGuideSeen;

// ---- Showroom ----------------------------------------------------------------

// View, light group, cameras from the profile and, outside the pit, the
// scene; empties what is loaded. 0.
int MenuShowroomLoad();
// Loads what the profile now chooses and is not loaded; force reloads all. 0.
int MenuShowroomLoadBike(int force);
// Poses, animates and renders one frame. 0.
int MenuShowroomUpdate();
// Frees everything and writes the camera keys to the profile. 0.
int MenuShowroomUnload();
// 1 the second camera (bike choice and information pages), 0 the home one.
int MenuShowroomSelectCamera(int set);
// The dialog's mouse and keys move the second camera this frame. 0.
int MenuShowroomCamera2Input(int dialog);

// The ShowroomReload flags the profile's choices call for now.
int ShowroomReloadFlags(int force);
// Both cameras at their defaults.
void ShowroomDefaultCameras(PrvCamera* home, PrvCamera* second);
// The bike pose that stands the bike of tel (its identity-pose geometry) on
// its supports over groundTurn, and the stand poses under them (rear, then
// front for a type-1 stand); stand is null for none. 0.
int ShowroomPose(const BikeTelemetry* tel, int standType, float standHeight, float standFrontHeight,
                 const Mat4* groundTurn, Mat4* pose, Mat4* rearStand, Mat4* frontStand);
// One frame of the stand animation player: advance by frameMs, pick the
// next entry with GamRandomFloat, then play the result on the rider. 0.
int ShowroomStandStep(int frameMs);
