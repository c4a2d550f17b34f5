// View selection and the per-frame camera pipeline: the saved and cycled
// view, its fading name, the look axis with corner anticipation, the VR and
// free-look head poses handed to the rigs, the wind heard from the camera
// and the head yaw published for the rider's gesture.
#include "game/ontrack/view.h"

#include <cmath>
#include <cstdio>

#include "engine/core/maths_inline.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/view_rig.h"
#include "game/ontrack/visor.h"
#include "game/presentation/bike_sound.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

// Look axis: the full deflection turns the head this far, and the look
// angle follows its target at this rate.
constexpr float LOOK_RANGE_DEG = 60.0f;
constexpr float LOOK_RATE_DEG_PER_S = 600.0f;
constexpr int NAME_SHOWN_MS = 3000;
constexpr float NAME_SIZE = 0.03f;

const char* const kViewNames[3] = {"Dynamic Onboard View", "Static Onboard View", "External View"};

// State kept between frames. vrBase, vrVelocity and fallenMs are handed to the rigs by pointer
// through ViewFrame, so the rigs can carry values from one frame to the next.
struct ViewState {
    int index;
    int onboardOnly;
    int nameTimeLeftMs;
    float lookYaw;
    int paused;
    int fallenMs;
    Mat4 vrBase;
    Vec3 vrVelocity;
    int font;
    int scene;
    ViewTuning tuning;
    WindSound wind;
};
ViewState gView;

void ProfileFile(char* path, size_t size)
{
    std::snprintf(path, size, "%sprofiles\\%s\\profile.ini", gGameFolders.userDir, gGameFolders.profileName);
}

// The external view has the last index, so a count of 2 is enough to leave it out of the modulo
// when cycling and loading.
int ViewCount()
{
    return gView.onboardOnly ? 2 : 3;
}

void SetTuningDefaults(ViewTuning* t)
{
    t->shiftLatFactor = 0.015f;
    t->shiftLatLimit = 0.045f;
    t->shiftVertFactor = 0.015f;
    t->shiftVertLimit = 0.045f;
    t->shiftLongFactor = 0.025f;
    t->shiftLongLimit = 0.075f;
    t->lookDeadZone = 0.15f;
    t->lookExponentBase = 1.0f;
    t->anticipationSpeedExponent = 1.0f;
    t->anticipationFactor = 1.2f;
    t->anticipationMinDistance = 10.0f;
}

// The look axis past its dead zone, squared and kept signed, in degrees.
float LookTarget(float heading, const ViewTuning* t)
{
    const float d = t->lookDeadZone;
    const float magnitude = std::fabs(heading);
    // The negated comparison also sends a NaN axis to 0.
    if (!(magnitude >= d))
        return 0.0f;
    // Rescaling from the edge of the dead zone makes the angle start at 0 without a jump. With a
    // dead zone of 0.15, a heading of 0.575 gives s = 0.5, squared 0.25, so 15 degrees.
    const float s = (magnitude - d) / (1.0f - d);
    const float shaped = std::pow(s, t->lookExponentBase + 1.0f);
    return (heading < 0 ? -shaped : shaped) * LOOK_RANGE_DEG;
}

// Returns degrees to add to the look axis; the caller clamps the sum. Mode 1 aims along the racing
// line, mode 2 follows the rider's or the bike's lean, and other values give none.
float Anticipation(const BikeTelemetry* state, int effective)
{
    const ProfileSettings& p = gProfileSettings;
    if (TelFallen(state) || (effective == VIEW_EXTERNAL && !p.extCornerAnticipation))
        return 0.0f;
    switch (p.cornerAnticipation) {
    case 1:
        return ViewRacingLineAim(state, &gView.tuning) * p.cornerAnticipationScale;
    case 2: {
        // A lean angle of 25 gives 0.5, and from 50 on the clamp holds the result at the full
        // leanHeadingScale.
        const float x = p.riderLeanHeading ? TelRiderLateral(state) : TelViewLeanAngle(state) / 50.0f;
        return MthClamp(x, -1.0f, 1.0f) * p.leanHeadingScale;
    }
    default:
        return 0.0f;
    }
}

void SmoothLook(float target, float dt)
{
    // At 16 ms a frame the look moves at most 9.6 degrees. The fmin and fmax stop it on the
    // target, so it does not swing past and oscillate.
    const float step = LOOK_RATE_DEG_PER_S * dt;
    if (target > gView.lookYaw)
        gView.lookYaw = std::fmin(gView.lookYaw + step, target);
    else
        gView.lookYaw = std::fmax(gView.lookYaw - step, target);
}

// Corrects by a single turn, which is enough for inputs from -540 to 540.
float WrapDegrees(float a)
{
    if (a > 180.0f)
        a -= 360.0f;
    else if (a < -180.0f)
        a += 360.0f;
    return a;
}

} // namespace

int ViewLoad(int view, int onboardOnly)
{
    gView.wind = WindSound{};
    // Defaults go in before the file is read, since the file supplies just the three anticipation
    // values and may not open at all.
    SetTuningDefaults(&gView.tuning);
    gView.lookYaw = 0.0f;
    gView.fallenMs = 0;
    gView.scene = view;
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\view.cfg") == 0) {
        EngCfgReadFloat(cfg, &gView.tuning.anticipationSpeedExponent, "corner_anticipation/speed_factor");
        EngCfgReadFloat(cfg, &gView.tuning.anticipationFactor, "corner_anticipation/factor");
        EngCfgReadFloat(cfg, &gView.tuning.anticipationMinDistance, "corner_anticipation/min_distance");
        BsndLoadWind(cfg, &gView.wind, "aerodynamic");
        EngCfgClose(cfg);
    }
    VisorLoad(view);
    EngInpRecenterMouseLook();

    gView.index = 0;
    char path[600];
    ProfileFile(path, sizeof path);
    EngIniReadInt(path, "view", "curview", &gView.index);
    // Has to be set before ViewCount is used below: a saved external view (2) becomes 2 % 2 = 0,
    // the dynamic onboard view, when only onboard views are allowed.
    gView.onboardOnly = onboardOnly != 0;
    gView.index %= ViewCount();
    // A stored negative view stays negative under the modulo and matches no
    // rig; it starts from the first view instead.
    if (gView.index < 0)
        gView.index = 0;

    gView.paused = 0;
    gView.nameTimeLeftMs = 0;
    gView.font = 0;
    EngFntLoad(&gView.font, "misc\\misc.fnt");
    return 0;
}

// Counterpart of ViewLoad: besides writing the index it releases the visor, wind and font, so it
// belongs at the end of the session and not after each view change.
int ViewSave()
{
    char path[600];
    ProfileFile(path, sizeof path);
    EngIniWriteInt(path, "view", "curview", gView.index);
    VisorFree();
    BsndFreeWind(&gView.wind);
    EngFntRelease(gView.font);
    gView.font = 0;
    return 0;
}

int ViewNextView()
{
    gView.index = (gView.index + 1) % ViewCount();
    EngInpRecenterMouseLook();
    // The look angle restarts from the centre, so the new view does not open turned to the side.
    gView.lookYaw = 0.0f;
    gView.nameTimeLeftMs = NAME_SHOWN_MS;
    return 0;
}

int ViewGetViewCode(int* code)
{
    // Indexed by ViewIndex, so the order must match that enum. The platform setting overrides the
    // chosen view.
    static const int kCodes[3] = {1, 2, 0};
    *code = gProfileSettings.simPlatform ? 3 : kCodes[gView.index];
    return 0;
}

int ViewSetPaused(int paused)
{
    // Just stores the flag; the wind stops at the next ViewUpdateCamera.
    gView.paused = paused;
    return 0;
}

int ViewDrawViewName()
{
    // The countdown runs here, so it advances only in frames where this function is called.
    gView.nameTimeLeftMs -= gGameClocks.frameMs;
    if (gView.nameTimeLeftMs <= 0) {
        gView.nameTimeLeftMs = 0;
        return 0;
    }
    const char* name = kViewNames[gView.index];
    // Full strength until the last second, then linear: at 500 ms fade is 0.5, giving alpha 63 for
    // the box and 127 for the text.
    const float fade = gView.nameTimeLeftMs > 999 ? 1.0f : static_cast<float>(gView.nameTimeLeftMs) / 1000.0f;
    char padded[64];
    // The spaces are there for measuring: they widen the box at both sides, while the name itself
    // is drawn without them.
    std::snprintf(padded, sizeof padded, " %s ", name);
    float w = 0;
    EngFntTextWidth(&w, gView.font, NAME_SIZE, padded);
    // The cast to unsigned comes before the shift because an alpha above 127 would not fit a
    // signed int once moved to the top byte.
    const unsigned back = static_cast<unsigned>(static_cast<int>(127 * fade)) << 24;
    const unsigned text = static_cast<unsigned>(static_cast<int>(255 * fade)) << 24 | 0xFFFFFFu;
    EngDrwRectFilled(0.5f - w / 2, 0.85f, 0.5f + w / 2, 0.88f, static_cast<int>(back));
    EngFntDrawTextJustified(gView.font, 0.5f, 0.85f, NAME_SIZE, static_cast<int>(text), name, 1);
    return 0;
}

int ViewUpdateCamera(const BikeTelemetry* state, const float seat[2], int lookBack, float heading, ViewCamera* camera)
{
    *camera = ViewCamera{};
    const ProfileSettings& p = gProfileSettings;
    const int fallen = TelFallen(state) != 0;
    int effective = p.simPlatform ? VIEW_PLATFORM : gView.index;
    // A fall overrides both the chosen view and the platform, and cancels looking back, for as
    // long as it lasts; gView.index is untouched, so the rider's view returns afterwards.
    if (fallen) {
        effective = VIEW_EXTERNAL;
        lookBack = 0;
    }

    // The axis and the anticipation can add up past the range, as 50 + 30 degrees would, so the
    // sum is clamped before smoothing.
    const float target =
        MthClamp(LookTarget(heading, &gView.tuning) + Anticipation(state, effective), -LOOK_RANGE_DEG, LOOK_RANGE_DEG);
    SmoothLook(target, static_cast<float>(gGameClocks.frameMs) / 1000.0f);

    ViewFrame frame{};
    frame.state = state;
    frame.seat[0] = seat[0];
    frame.seat[1] = seat[1];
    frame.lookBack = lookBack;
    frame.lookYaw = gView.lookYaw;
    frame.tuning = &gView.tuning;
    frame.vrBase = &gView.vrBase;
    frame.vrVelocity = &gView.vrVelocity;
    frame.fallenMs = &gView.fallenMs;
    frame.elapsedMs = gGameClocks.frameMs;
    float angles[3] = {}, position[3] = {};
    // frame.vr stays 0 when no head pose is available. The angles are converted to degrees here,
    // the unit of the look yaw.
    if (EngSysVrGetHeadPose(angles, position) == 0) {
        frame.vr = 1;
        for (int i = 0; i < 3; i++) {
            frame.vrAngles[i] = angles[i] * MTH_RAD_TO_DEG_F;
            frame.vrPosition[i] = position[i];
        }
    }
    // Taken from the chosen view, not the effective one, so a fallen rider seen from outside still
    // counts as onboard.
    const int onboard = p.simPlatform || gView.index != VIEW_EXTERNAL ? 1 : 0;
    // In VR a fall goes to the glide instead of a rig. This path returns early, so it has to set
    // onboard and stop the wind itself, and gViewHeadYaw keeps its last value.
    if (frame.vr && fallen) {
        ViewFallGlide(&frame, camera);
        camera->onboard = onboard;
        BsndStopWind(&gView.wind);
        return 0;
    }
    // Reached in VR only while not fallen, so the next fall starts its timing from 0.
    if (frame.vr)
        gView.fallenMs = 0;

    ViewHead used{};
    // The rig reports the head yaw it applied through this local, which is read after the switch;
    // it starts at zero in case a rig leaves it alone.
    frame.used = &used;
    switch (effective) {
    case VIEW_DYNAMIC_ONBOARD:
        ViewRigDynamicOnboard(&frame, camera);
        break;
    case VIEW_STATIC_ONBOARD:
        ViewRigStaticOnboard(&frame, camera);
        break;
    case VIEW_PLATFORM:
        ViewRigPlatform(&frame, camera);
        break;
    default:
        ViewRigExternal(&frame, camera);
        break;
    }
    camera->onboard = onboard;

    // Tests the camera's kind and not the view index, so the external camera of a fall silences
    // the wind too.
    if (camera->kind == VIEW_KIND_EXTERNAL || gView.paused) {
        BsndStopWind(&gView.wind);
    } else {
        BsndUpdateWind(&gView.wind, state, p.aeroVolume);
        BsndPlayWind(&gView.wind);
    }
    // In VR the headset's yaw is published alone; otherwise the look axis and the rig's yaw are
    // summed. 170 + 20 gives 190, which wraps to -170.
    gViewHeadYaw = WrapDegrees(frame.vr ? frame.vrAngles[0] : gView.lookYaw + used.yaw);
    return 0;
}
