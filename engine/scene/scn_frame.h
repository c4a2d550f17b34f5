// The frame render: one complete 3D frame. It advances the per-frame state of
// every instance, works out the views of the frame (scene views or VR eyes,
// extra monitors) as private copies, and renders each scene view and monitor.
#pragma once

#include "engine/render/dsp_display.h"
#include "engine/render/vr_output.h"
#include "engine/scene/scn_view.h"

constexpr int SCN_MAX_SLOTS = 42;
// Mirrors and live screens considered per frame.
constexpr int SCN_MAX_MIRROR_SLOTS = 10;
constexpr int SCN_MAX_SCREEN_SLOTS = 10;

enum ViewSlotKind {
    SLOT_VIEW = 0,
    SLOT_MONITOR = 1,
    SLOT_MIRROR = 2,
    SLOT_LIVE_SCREEN = 3,
};

// A view of this frame: copies of a stored view and its camera, changed
// freely; the stored ones never are.
struct ViewSlot {
    ViewCamera camera;
    SceneView view; // view.camera points at camera above
    int kind;
    int clearOwnViewport;
    int skip;
};

// The frame's working list.
struct FrameSlots {
    ViewSlot slots[SCN_MAX_SLOTS];
    int count;
    int mainCount; // count0: scene views or VR eyes
    int eyeView;   // index of the view the VR eyes or monitors follow; -1 none
    // Slot of each extra monitor; -1 for one whose screen centre lies behind
    // its eye.
    int monitorSlot[DSP_MAX_MONITORS];
};

// Copies view into the next free slot (its camera with it); null when the
// list is full.
ViewSlot* ScnAddSlot(FrameSlots* frame, const SceneView* view, int kind);
// The main slots: drawable views in index order, or the VR eyes of the view
// chosen for them. targetAspect is width / height of the current target.
void ScnBuildMainSlots(FrameSlots* frame, int vrState, const VrFrameInfo* vr, const MonitorConfig* monitors,
                       float targetAspect);
// The main slots of one view alone, as the frame builds them: its VR eyes,
// or outside VR the view with keep-aspect and monitor-frustum handling.
void ScnBuildEyeSlots(FrameSlots* frame, int viewIndex, int vrState, const VrFrameInfo* vr,
                      const MonitorConfig* monitors, float targetAspect);
// One slot per extra monitor whose screen lies in front of its eye.
void ScnBuildMonitorSlots(FrameSlots* frame, const MonitorConfig* monitors);

// The image a live screen shows at frame time t: t x rate / 1000, saturated
// to the int range (NaN gives 0).
int ScnLiveScreenImageIndex(int timeMs, float rate);
// R(k) of a slot: within this distance a thing counts as within k of it.
float ScnNearRadius(const ViewSlot* slot, float k);
// Refresh, keep, nearness and far flags of every cube render texture.
void ScnDecideCubeTextures(FrameSlots* frame);

// Detail level of every shadow object by the slots that see its casters
// near, then its update with the sun (two-level) or straight down.
void ScnDecideShadowDetail(FrameSlots* frame);

// Renders one frame; timeMs is the absolute millisecond clock of the frame.
int ScnRenderFrame(int timeMs);
// The time of the last frame render.
int ScnGetLastFrameTime(int* out);
// The slots the last frame rendered.
const FrameSlots* ScnLastFrameSlots();
