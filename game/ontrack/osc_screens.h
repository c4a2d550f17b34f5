// The on-track screens: "mtrack", where a rider tests alone through the
// in-program server, its covering HUD dialog that draws the whole frame and
// its pause panel; and the reset button, reset guide and placing shared with
// the race screen.
#pragma once

#include "interface/bike_records.h"

// The state one on-track screen keeps; the testing and race screens each
// have their own.
// Text of a breakdown message, its end mark included.
constexpr int OSC_BREAKDOWN_TEXT_SIZE = 200;

struct OnTrackScreenState {
    int hudDialog;
    int panelDialog;
    int view;       // 0-based scene view index
    int lightGroup; // 1-based
    int guideLearnt;
    int downMs;
    int guideActive;
    int resetDown;
    int resetPressing;
    int resetHoldMs;
    int resetRingMs;
    int resetMessage; // 0 none, 1 bike not stopped, 2 track not clear, -1 nothing to reset
    int resetMessageMs;
    int grooveMessageMs;
    // Breakdowns of the rider's bike since its last clean lap (0 or 1: the
    // second takes it out), the session and laps completed at the last one,
    // and the message that names it on screen.
    int breakdowns;
    int breakdownSession;
    int breakdownLaps;
    int breakdownMessageMs;
    char breakdownText[OSC_BREAKDOWN_TEXT_SIZE];
};

// The testing screen's state.
extern OnTrackScreenState gOscTesting;

// The screen "mtrack": enter (argument unused), once a frame, leave. 0.
int OscTestingEnter(int arg);
int OscTestingUpdate();
int OscTestingLeave();
// Binds "mtrack" and "mtrackm" into the shell's screen table.
void OscBindScreens();

// Dialog callbacks of "testing_hud" and "test_panel": 1 for an event
// handled (the draw event answers 0 so the items draw over the frame).
int OscTestingHudProc(int dialog, int message, int arg, const char* item);
int OscTestPanelProc(int dialog, int message, int arg, const char* item);

// ---- Shared with the race screen -------------------------------------------

// The bike pose at a track point (distance, lateral) turned by angle
// degrees: position and heading in degrees. 1 when the surface has no point
// there (outputs 0).
int OscTrackPointPose(float distance, float lateral, float angle, float pos[3], float* heading);
// The pose of the pit stall of the rider with raceNumber; 1 when the entry
// has none on the track.
int OscStallPose(int raceNumber, float pos[3], float* heading);
// The plug-ins' run record of the session being entered.
void OscSendRunInit();
// The plug-ins' frame: every rider's track position, the local rider's
// vehicle data, then their drawing.
struct RiderSlot;
void OscSendPluginRecords(const RiderSlot& local);
// Moves the bike of slot (0-based) to the reset guide point: 0 placed, 1
// when another rider makes the track there unsafe.
int OscComputeGuidePoint(int slot);
// A bike the physics stopped, once a frame for the rider's slot (0-based):
// put back as the reset key puts it and named in the log and on screen;
// stopped again before it completes a lap begun after that, it is named and
// 1 is returned: the caller takes it out of the session, back to the pit,
// where OscTakenOutMessage names it.
int OscHandleBreakdown(OnTrackScreenState* s, int slot);
// The put-back message over the frame while it lasts.
void OscDrawBreakdownMessage(const OnTrackScreenState* s);
void OscFreeBreakdownFont();
// The pit's message for a bike taken out, null when none; cleared when the
// rider goes out again.
const char* OscTakenOutMessage();
void OscClearTakenOutMessage();
// Has the shell tell the frame of bikes the physics stopped.
void OscBindBreakdowns();
// The reset guide for one frame: the rider down for 5 s shows the guide
// button until he has once reset with it.
void OscUpdateResetGuide(OnTrackScreenState* s, const BikeTelemetry* tel, int frameMs);
// The reset button for one frame, pressed or not, for the bike of slot
// (0-based).
void OscUpdateResetButton(OnTrackScreenState* s, int slot, int pressed, int frameMs);

// Entering: the HUD, its message font, the light group, the scene view (made
// here unless the engine hands back index 0, which is never deleted), the
// views with the cockpit forced or not, the bike's cockpit settings and the
// reset guide's learnt flag. *viewMade says whether leaving deletes the view.
void OscLoadScreen(OnTrackScreenState* s, bool* viewMade, int forceCockpit, int bike);
// Leaving: the guide flag, cockpit settings and views saved, then everything
// OscLoadScreen made and both dialogs freed.
void OscFreeScreen(OnTrackScreenState* s, bool* viewMade);

// A frame's camera: the view control (once a press, unless held), the
// dashboard of the view shown, the camera from the rider's telemetry, the
// light group following it and the network viewpoint the client sends.
struct DashboardData;
struct ViewCamera;
void OscFrameCamera(const OnTrackScreenState& s, const RiderSlot& local, bool viewChangeAllowed, float* lastChangeView,
                    DashboardData* dash, ViewCamera* camera);
// A frame's impacts played and the listener put at the camera.
void OscFrameSounds(const ViewCamera& camera);
