// The replay screen's frame beyond the clock: the plug-ins' spectator
// choices, the riders' samples at the clock, the impact sounds, the riders
// on track or parked at their stalls with their name tags, the camera and
// listener, the render and the plug-in records.
#include "game/replayui/rpl_frame.h"

#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_plugin_positions.h"
#include "game/multiplayer/cli_display.h"
#include "game/multiplayer/sync_rider.h"
#include "game/ontrack/tsc_scene.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_panels.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/settings.h"
#include "interface/camera_records.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/world_records.h"

namespace {

// Builds one picture of the replay around the moved clock and tells the plug-ins about it. Samples
// come either from the running session or from the recording, chosen by gReplayClock.live, and
// land in the client's rider slots and in sFrame, which the later steps read. RplFrameEnter must
// run first, since it creates the light group and view the frame draws with; RplFrameBeforeClock
// and RplFrameAfterClock then bracket the clock's advance, and RplFrameLeave undoes the setup.
// Within a frame the order matters: riders are read before they are heard, posed or followed by
// the camera, and the camera is set before the render.
constexpr int TRACK_WORLD = 1;
constexpr float REPLAY_LIGHT_VALUE = 80.0f;
constexpr int IMPACTS_MAX = 20;
constexpr int STALLS_MAX = 64;

struct FrameState {
    int lightGroup;
    int view;
    int track; // catalogue index, -1 unknown
    // Written from the recording only; following live leaves it alone. 0 lets Riders look for a
    // stall when the rider has no sample.
    int trackState[CLI_SLOTS];
    int weather;
    // Filled afresh by ReadRiders and played by Sounds in the same frame; only the first
    // impactCount entries count.
    CollisionEvent impacts[IMPACTS_MAX];
    int impactCount;
};
FrameState sFrame;

bool Drawn(const RiderSlot& s)
{
    return RplHasSample(&s) != 0;
}

// Finds the slot of the n-th rider in use, counting from 0, or -1. With slots 0, 3 and 5 in use, n
// = 1 gives 3. A negative n never meets the test, because it is only counted further down.
int Occupied(int n)
{
    for (int i = 0; i < CLI_SLOTS; ++i)
        if (CliSlots()[i].inUse && n-- == 0)
            return i;
    return -1;
}

// Leaves the name empty when neither the race copy nor the recording knows the rider, so a caller
// can use the buffer without a check.
void RiderName(const RiderSlot& s, char* name, int size)
{
    name[0] = '\0';
    if (gReplayClock.live) {
        char entry[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE] = "", shortName[RACE_BIKE_SHORT_SIZE] = "",
             category[RACE_CATEGORY_SIZE] = "";
        if (RaceCliGetEntryInfo(s.raceNumber, entry, bike, shortName, category) == 0) {
            entry[sizeof entry - 1] = '\0';
            StrCopy(name, size, entry);
        }
        return;
    }
    int raceNumber = 0;
    char names[8][RPL_NAME_SIZE] = {};
    if (s.replayRow >= 0 && RplGetRiderNames(s.replayRow, &raceNumber, names) == 0) {
        names[0][RPL_NAME_SIZE - 1] = '\0';
        StrCopy(name, size, names[0]);
    }
}

// Step 1: the plug-ins may pick the rider to follow.
void AskSpectateVehicles()
{
    PluginSpectateVehicle entries[CLI_SLOTS] = {};
    int count = 0, current = -1;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = CliSlots()[i];
        if (!s.inUse)
            continue;
        // The plug-ins see a list without gaps, so the target is given as its place in that list
        // and not as its slot. It stays -1 when the target slot is not in use.
        if (i == gReplayView.targetSlot)
            current = count;
        PluginSpectateVehicle& e = entries[count++];
        // The slot's number stands unless the recording supplies its own through the pointer
        // below.
        int raceNumber = s.raceNumber;
        char names[8][RPL_NAME_SIZE] = {};
        if (s.replayRow >= 0 && RplGetRiderNames(s.replayRow, &raceNumber, names) == 0) {
            names[0][RPL_NAME_SIZE - 1] = '\0';
            StrCopy(e.riderName, sizeof e.riderName, names[0]);
        }
        e.raceNumber = raceNumber;
    }
    int chosen = -1;
    if (EngPlgAskSpectateVehicles(count, entries, current, &chosen) == 1) {
        // The answer is a place in the list just sent; Occupied counts the slots in the same order
        // to turn it back. An answer outside the list gives -1 and keeps the present target.
        const int slot = Occupied(chosen);
        if (slot >= 0)
            gReplayView.targetSlot = slot;
    }
}

// The channel-21 contacts widened to the impact sounds' records.
void RecordedImpacts()
{
    struct Recorded {
        int32_t identifier;
        int8_t codes[3];
        uint8_t zero;
        float position[3];
        float values[4];
    };
    static_assert(sizeof(Recorded) == 36, "channel 21's record");
    Recorded recorded[IMPACTS_MAX] = {};
    int count = 0;
    // A failed read counts as no contacts, so an earlier frame's impacts are not played again.
    if (RplGetArray21(recorded, &count) != 0 || count < 0)
        count = 0;
    // The loop below writes into sFrame.impacts, which holds no more than this.
    if (count > IMPACTS_MAX)
        count = IMPACTS_MAX;
    for (int i = 0; i < count; ++i) {
        const Recorded& r = recorded[i];
        CollisionEvent& e = sFrame.impacts[i];
        e = CollisionEvent{};
        e.serial = r.identifier;
        e.continuing = r.codes[0];
        e.material1 = r.codes[1];
        e.material2 = r.codes[2];
        e.position = {r.position[0], r.position[1], r.position[2]};
        // The first three recorded values are the tangential vector, the fourth the speed along
        // the normal.
        e.tangential = {r.values[0], r.values[1], r.values[2]};
        e.normalSpeed = r.values[3];
    }
    sFrame.impactCount = count;
}

// Step 5 beyond the clock: the weather and the riders at the clock.
void ReadRiders()
{
    int condition = 0;
    float windSpeed = 0.0f, windDirection = 0.0f;
    if (gReplayClock.live) {
        // Without a session weather the zeros above stand for condition and wind.
        const SessionWeather* w = CliWeatherForSession(-1);
        if (w) {
            condition = w->condition;
            windSpeed = w->windSpeed;
            windDirection = w->windDirection;
        }
        SyncUpdateRemoteRiders(1);
        int count = 0;
        EngPhyWorldGetCollisions(TRACK_WORLD, sFrame.impacts, &count, IMPACTS_MAX, 1);
        sFrame.impactCount = count < 0 || count > IMPACTS_MAX ? 0 : count;
    } else {
        RplGetWeather(&condition, &windSpeed, &windDirection);
        for (int i = 0; i < CLI_SLOTS; ++i) {
            const RiderSlot& s = CliSlots()[i];
            // Cleared before the checks, so a slot that lost its rider or its replay row keeps no
            // state from an earlier frame.
            sFrame.trackState[i] = 0;
            if (!s.inUse || s.replayRow < 0)
                continue;
            // The slot's setup is fetched ahead of RplDecodeRider, which takes the rider's setup
            // as an argument.
            RplGetRiderExtra(s.replayRow, CliSlotSetup(i));
            RplDecodeRider(s.replayRow, CliSlotTelemetry(i), s.standaloneBike, &s.setup);
            RplGetRiderValue(s.replayRow, &sFrame.trackState[i]);
        }
        RecordedImpacts();
    }
    sFrame.weather = condition;
    // An unknown track has no catalogue index to apply the weather to; the condition is still kept
    // for the riders' visuals.
    if (sFrame.track >= 0) {
        TscApplyAmbience(sFrame.track, condition);
        TscSetWind(windSpeed, windDirection);
    }
}

// Impacts, engines and the track's ambience are heard at speed 1 only.
bool Audible()
{
    return gReplayClock.speed == 1;
}

// Step 6.
void Sounds()
{
    // Run on every frame, so a change of playback speed switches the sounds on or off without the
    // commands having to do it.
    if (Audible()) {
        BsndEnableImpacts();
        BsndUpdateImpacts(sFrame.impactCount, sFrame.impacts);
        TscStartAmbientSounds();
    } else {
        BsndDisableImpacts();
        TscStopAmbientSounds();
    }
}

// Blanks the tag of a rider who is not drawn from a sample; otherwise the last name would stay
// hanging where he was. Tags are touched at load level 1 only, here and in SetTag.
void ClearTag(const RiderSlot& s)
{
    if (s.loadLevel != 1)
        return;
    const float origin[3] = {0, 0, 0};
    EngFxTagSet(RplNameTagSet(), s.nameTag, origin, 0.0f, "", 0, 0);
}

// Puts the rider's name above the middle of his bike.
void SetTag(const RiderSlot& s)
{
    if (s.loadLevel != 1)
        return;
    float at[3] = {};
    // Each wheel counts half, so the two give their midpoint: wheels at x 10 and 12 put the tag at
    // 11.
    for (const BikeTelemetryWheel& w : s.telemetry.wheels) {
        // The wheel matrix applied to the origin: its translation.
        at[0] += w.pose[3] * 0.5f;
        at[1] += w.pose[7] * 0.5f;
        at[2] += w.pose[11] * 0.5f;
    }
    at[1] += 2.0f;
    char name[RPL_NAME_SIZE];
    RiderName(s, name, sizeof name);
    EngFxTagSet(RplNameTagSet(), s.nameTag, at, 0.3f, name, static_cast<int>(0xccf2f2f2u), 0x330c0c0c);
}

// The stall a parked rider stands at: 0 found.
int StallOf(const RiderSlot& s, float* stall)
{
    if (gReplayClock.live)
        return RaceCliGetEntryStallPos(s.raceNumber, &stall[0], &stall[1], &stall[2]) == 0 ? 0 : 1;
    // Recorded stalls are packed as three floats each, and the rider's status serves as the index:
    // status 2 copies floats 6 to 8.
    float stalls[STALLS_MAX * 3] = {};
    int count = 0, status = -1;
    if (s.replayRow < 0 || RplGetPitStalls(&count, stalls) != 0 || RplGetRiderStatus(s.replayRow, &status) != 0)
        return 1;
    // A recorded stall index beyond the header's stalls places no bike.
    if (status < 0 || status >= count || status >= STALLS_MAX)
        return 1;
    std::memcpy(stall, &stalls[status * 3], 3 * sizeof(float));
    return 0;
}

// Step 8: each rider on track, at its stall, or hidden.
void Riders()
{
    const bool sound = Audible();
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = CliSlots()[i];
        // A slot at load level 3 is passed over whole: neither its visual nor its tag is touched.
        if (!s.inUse || s.loadLevel == 3)
            continue;
        BikeGfx* visual = CliSlotVisual(i);
        if (Drawn(s)) {
            RdrClearHidden(visual);
            RdrUpdate(visual, &s.telemetry, 0, nullptr, sFrame.weather, 0);
            BgfxHideModelPair(CliSlotStand(i));
            if (sound)
                RdrStartSounds(visual, 0.0f, 0.0f);
            else
                RdrStopSounds(visual);
            SetTag(s);
            continue;
        }
        float stall[3] = {};
        // Without a sample a rider is parked only if his state is 0 and a stall is found; in every
        // other case the visual and the stand are hidden.
        if (sFrame.trackState[i] == 0 && StallOf(s, stall) == 0) {
            // Parked first, then updated, so that the visual is posed from the slot as parking
            // left it.
            CliParkSlot(i, stall, nullptr);
            RdrClearHidden(visual);
            RdrUpdate(visual, &s.telemetry, 0, nullptr, sFrame.weather, 0);
        } else {
            RdrHide(visual);
            BgfxHideModelPair(CliSlotStand(i));
        }
        RdrStopSounds(visual);
        ClearTag(s);
    }
    // After the loop, so the cameras are fed the slots as this frame has placed them.
    RplCameraFeedSlots();
}

// Step 10: the frame's camera lights the scene, is published to the
// server live and is where the sounds are heard.
void Camera(const ReplayCameraList& cameras)
{
    const int t = gReplayView.targetSlot;
    // Checked here because the target slot may be out of range or no longer in use.
    const RiderSlot* target = t >= 0 && t < CLI_SLOTS && CliSlots()[t].inUse ? &CliSlots()[t] : nullptr;
    const int camera = gReplayView.camera;
    CameraView view{};
    RplCameraOutput(&cameras, &view);
    EngLgtGroupSetMatrix(sFrame.lightGroup, view.matrix.m);
    // Replaces the value RplFrameEnter gave the light group with this frame's field of view.
    EngLgtGroupSetValue(sFrame.lightGroup, view.fov);
    if (gReplayClock.live) {
        gCliViewpoint = CliViewpoint{};
        // Two camera numbers report no followed rider: with n = 4 and b = 1 they are 6 and 7.
        const bool follows = camera != cameras.n + 1 + cameras.b && camera != cameras.n + 2 + cameras.b;
        gCliViewpoint.followedEntity = follows && RplHasSample(target) ? target->entityKey : 0;
        std::memcpy(gCliViewpoint.matrix, view.matrix.m, sizeof gCliViewpoint.matrix);
        gCliViewpoint.velocity[0] = view.velocity.x;
        gCliViewpoint.velocity[1] = view.velocity.y;
        gCliViewpoint.velocity[2] = view.velocity.z;
    }
    RdrSetListener(&view.matrix, &view.velocity);
}

// Step 13: where everyone is on the lap and what the followed bike does.
void PluginRecords()
{
    float finish = 0.0f, length = 0.0f;
    if (gReplayClock.live)
        RaceCliGetFinishLinePos(&finish);
    else {
        RplGetTrackValues(&finish, nullptr, nullptr);
    }
    EngPhyTrackGetCentreLength(TRACK_WORLD, &length);
    PluginRaceTrackPosition positions[CLI_SLOTS] = {};
    int count = 0;
    for (const RiderSlot& s : CliSlots()) {
        if (!Drawn(s))
            continue;
        // count moves on only when a position was made, so the next rider overwrites a failed
        // entry and the list sent has no gaps.
        if (CliPluginTrackPosition(TRACK_WORLD, s, finish, length, &positions[count]))
            ++count;
    }
    EngPlgSendRaceTrackPosition(count, positions, static_cast<int>(sizeof(PluginRaceTrackPosition)));
    PluginRaceVehicleData data{};
    // -1 tells the plug-ins that no rider is followed; the record is sent all the same.
    data.raceNumber = -1;
    const int t = gReplayView.targetSlot;
    if (t >= 0 && t < CLI_SLOTS && CliSlots()[t].inUse) {
        const BikeTelemetry& b = CliSlots()[t].telemetry;
        data.raceNumber = CliSlots()[t].raceNumber;
        data.active = b.free;
        // Turns per second become turns per minute: 150 gives 9000.
        data.engineSpeed = static_cast<int>(b.engineSpeed * 60.0f);
        data.gear = b.gear;
        data.speed = b.speed;
        data.throttle = b.throttleInput;
        data.frontBrake = b.frontBrakeInput;
        data.lean = b.riderFallen ? 0.0f : b.contactLineLean;
    }
    EngPlgSendRaceVehicleData(&data, static_cast<int>(sizeof data));
}

} // namespace

int RplFrameEnter()
{
    sFrame = FrameState{};
    // 0 is a valid catalogue index, so the cleared state alone would name a track.
    sFrame.track = -1;
    char id[RPL_NAME_SIZE] = "", layout[RPL_NAME_SIZE] = "", paint[RPL_NAME_SIZE] = "";
    int check1 = 0, check2 = 0;
    if (RplGetNames(id, layout, &check1, &check2, paint) == 0) {
        id[RPL_NAME_SIZE - 1] = layout[RPL_NAME_SIZE - 1] = '\0';
        int track = -1;
        if (CatFindTrack(&track, id, layout) == 0)
            sFrame.track = track;
    }
    EngLgtGroupCreate(&sFrame.lightGroup);
    EngLgtGroupSetValue(sFrame.lightGroup, REPLAY_LIGHT_VALUE);
    EngScnViewCreate(&sFrame.view);
    // A draw distance of 0 or less falls back to 1000, which keeps the far plane beyond the near
    // one at 0.1.
    const float far = gProfileSettings.drawDistance > 0.0f ? gProfileSettings.drawDistance : 1000.0f;
    EngScnViewSetViewport(sFrame.view, 0, 1, 0, 1, 0.1f, far);
    EngScnViewSetLightGroup(sFrame.view, sFrame.lightGroup);
    return 0;
}

int RplFrameBeforeClock()
{
    AskSpectateVehicles();
    return 0;
}

int RplFrameAfterClock()
{
    ReplayCameraList cameras{};
    // Read once and handed to both the camera keys and Camera, so the two work from one list in a
    // frame.
    RplCameraListRead(&cameras);
    ReadRiders();
    Sounds();
    RplCameraKeys(&cameras);
    Riders();
    EngFxTagSetShow(RplNameTagSet(), gReplayView.nameTagsShown);
    // Particles, skid marks, wake and track layers are brought back from the recording; following
    // live, the session's own are left as they are.
    if (!gReplayClock.live) {
        PfxRestoreFromReplay();
        RplRestoreSkidMarksPresent();
        RplRestoreWake();
        RplRestoreTrackLayers();
    }
    Camera(cameras);
    RplUpdateTrackside();
    EngScnRenderFrame(gReplayClock.clockMs);
    // Runs after the render, so a panel toggled here changes in the next picture.
    RplPanelKeys();
    PluginRecords();
    EngPlgDraw(gReplayClock.live ? 1 : 2);
    return 0;
}

int RplFrameLeave()
{
    EngGlSetStereo(0);
    EngSysVrFreezePose(1);
    for (int i = 0; i < CLI_SLOTS; ++i)
        if (CliSlots()[i].inUse)
            RdrStopSounds(CliSlotVisual(i));
    BsndDisableImpacts();
    TscStopAmbientSounds();
    EngFxTagSetShow(RplNameTagSet(), 0);
    // Over the running session the scene takes its own weather back.
    const int mode = gReplayView.mode;
    const SessionWeather* w = CliWeatherForSession(-1);
    // Only the modes entered over the running session need this; a replay file or an intro leaves
    // the scene's weather as it was last applied.
    if ((mode == RPL_MODE_RECENT || mode == RPL_MODE_LIVE || mode == RPL_MODE_INSTANT) && w && sFrame.track >= 0) {
        TscApplyAmbience(sFrame.track, w->condition);
        TscSetWind(w->windSpeed, w->windDirection);
    }
    if (sFrame.lightGroup)
        EngLgtGroupDelete(sFrame.lightGroup);
    if (sFrame.view)
        EngScnViewDelete(sFrame.view);
    // Zeroed so that a second call finds nothing to delete.
    sFrame.lightGroup = sFrame.view = 0;
    return 0;
}
