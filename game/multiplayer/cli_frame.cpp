// The client's network tick: the per-tick update of the slots, the race copy
// and the own entity (the local rider's controls are in cli_controls.cpp); and
// leaving the race world.
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/mp_replay.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/sync_rider.h"
#include "game/multiplayer/cli_trainers.h"
#include "game/race/race_classify.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/race_flags.h"
#include "game/race/race_timing.h"
#include "game/race/race_gates.h"
#include "game/race/race_queries.h"
#include "game/race/track_markers.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/game_main.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "game/shell/session_setup.h"
#include "game/multiplayer/mp_records.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

namespace {

// Runs one client tick in a fixed order and takes the race world down again. CliUpdateFrame first
// takes in the remote riders, derives track positions from them, then feeds the race copy, the
// effects and the replay, and last sends the local rider's own state. The steps share gRiderSlots:
// inUse marks a slot that holds a rider, bikePresent one whose bike still exists, and
// telemetry.free one whose pose may be used. CliLeaveWorld releases what the slots hold before it
// unloads the worlds beneath them.
constexpr int PIT_STALLS = 50;

// A stall's box blocks the local rider only while its remote owner is not
// on track.
void UpdatePitStallBoxes()
{
    // One flag per stall, handed over as a whole. A stall without an entry, or whose entry matches
    // no remote slot with a bike, keeps 0, so the local rider's own stall does not block him.
    int32_t mask[PIT_STALLS];
    for (int stall = 0; stall < PIT_STALLS; ++stall) {
        mask[stall] = 0;
        int raceNumber = 0;
        if (RaceCliFindEntryByPitStall(stall, &raceNumber) != 0)
            continue;
        for (const RiderSlot& s : gRiderSlots)
            if (s.inUse && s.remote && s.bikePresent && s.raceNumber == raceNumber) {
                mask[stall] = s.entityPresent ? 0 : 1;
                break;
            }
    }
    EngPhyWorldEnableStaticBoxes2(CLIENT_WORLD, mask);
}

// A departed rider's slot is let go in three stages, as the replay
// recording stops needing each part of it.
void ReleaseDepartedRiders()
{
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse || s.bikePresent)
            continue;
        // The three stages are separate tests rather than an else chain, so a slot whose replay
        // parts have all ended falls from level 1 to an empty slot within one tick. A stage that
        // is still needed by the recording holds back the ones after it.
        if (s.loadLevel == 1 && RplRiderEnded(s.replayRow, 0)) {
            EngCamClearSlot(s.cameraSlot);
            EngFxTagRemove(gCliNameTagSet, s.nameTag);
            s.loadLevel = 2;
        }
        if (s.loadLevel == 2 && RplRiderEnded(s.replayRow, 1)) {
            if (s.standaloneBike)
                EngBikeStandaloneFree(s.standaloneBike);
            // The handle is zeroed because the slot lives on at level 3 and CliLeaveWorld tests it
            // again; a stale value would be freed twice.
            s.standaloneBike = 0;
            BgfxFreeModelPair(&s.standVisual);
            RdrFree(&s.visual);
            s.loadLevel = 3;
        }
        if (s.loadLevel == 3 && RplRiderTimingEnded(s.replayRow)) {
            RplClearRider(s.replayRow);
            // Only a positive value is a loaded sprite. CompletePendingVisuals uses -1 for a logo
            // still to be loaded, which must not be released.
            if (s.teamLogo > 0)
                EngSprRelease(s.teamLogo);
            // Clearing the slot also clears inUse, which makes it free for another rider. It has
            // to come last, since replayRow and teamLogo are read just above.
            std::memset(&s, 0, sizeof s);
        }
    }
}

// The fitted sets' wear, sent whenever a byte of it changed.
void SendTyreWear(const RiderSlot& local)
{
    BikeStateInfo info{};
    if (EngBikeGetState(local.physicsBike, &info, 0, 0) != 0)
        return;
    const int32_t sets[2] = {info.frontTyreSet, info.rearTyreSet};
    const float* wear[2] = {info.frontZoneWear, info.rearZoneWear};
    for (int wheel = 0; wheel < 2; ++wheel) {
        // The index comes from the bike model: one outside the table is not ours to store.
        if (sets[wheel] < 0 || sets[wheel] >= 25)
            continue;
        uint8_t bytes[3];
        for (int i = 0; i < 3; ++i) {
            // Wear is clamped to 0..1 before the cast, as a float outside a byte's range has no
            // defined conversion; fmax also turns a NaN into 0. The product is cut, not rounded:
            // 0.5 gives 127 and 1.0 gives 255.
            const float w = std::fmin(std::fmax(wear[wheel][i], 0.0f), 1.0f);
            bytes[i] = static_cast<uint8_t>(w * 255.0f);
        }
        uint8_t* entry = gTyreSetWear[wheel][sets[wheel]];
        // The table holds the bytes last sent, so wear that moves by less than one byte step sends
        // nothing. It is updated before the send, and the next tick compares against the new
        // values.
        if (std::memcmp(entry, bytes, 3) == 0)
            continue;
        std::memcpy(entry, bytes, 3);
        // Layout of the 8 bytes: the set index in 0 to 3, the three zone bytes in 4 to 6, and a
        // zero in 7. The wheel is told by the message type, not by the contents.
        uint8_t message[8] = {};
        std::memcpy(message, &sets[wheel], 4);
        std::memcpy(message + 4, bytes, 3);
        EngNetClientSendData(wheel == 0 ? DATA_FRONT_TYRE_WEAR : DATA_REAR_TYRE_WEAR, message, 8, 0);
    }
}

// Contacts between riders become replay spans; the buffer is then cleared
// for the next tick.
void MarkContactSpans()
{
    int session = 0, state = 0;
    // Spans are filed under the session that is current now, read once for the whole buffer.
    RaceCliGetCurrentSession(&session, &state);
    int position = 0;
    CliContactEvent e{};
    // The buffer holds at most its own capacity: the bound only guards a
    // position that never ends.
    for (int guard = 0; guard < 10000 && EngPhyEventBufferNext(CLIENT_WORLD, &position, &e) == 0; ++guard) {
        int a = -1, b = -1;
        CliContactRaceNumbers(&e, &a, &b);
        // One known rider is enough for a span: a rider against something that is no rider's bike
        // gives his number and -1. Contacts with no rider on either side are dropped.
        if (a != -1 || b != -1)
            RplMarkSpan(session, e.startTime, a, b);
    }
    RplFlushRiders();
    EngPhyEventBufferClear(CLIENT_WORLD);
}

// Track positions from the chassis position of every riding slot.
void UpdateTrackPositions(float dt)
{
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        // The pose is a 3x4 matrix stored row by row, so elements 3, 7 and 11 are the position.
        // The query takes the height, element 7, after the two ground coordinates.
        const float* pose = s.telemetry.chassisPose;
        float along = 0.0f, lateral = 0.0f;
        if (!s.bikePresent || !s.telemetry.free ||
            EngPhyTrackContactQuery(CLIENT_WORLD, pose[3], pose[11], pose[7], &along, &lateral) != 0) {
            s.trackValid = 0;
            continue;
        }
        float delta = 0.0f;
        // A speed needs a valid sample from the tick before. After a gap, trackAlong is stale and
        // would turn the whole distance into one tick's movement, so the first sample back gets
        // speed 0. With dt 0.01 and a delta of 0.25 the speed is 25.
        if (s.trackValid && dt > 0.0f) {
            RaceTrackDelta(CLIENT_WORLD, &delta, along, s.trackAlong);
            s.trackSpeed = delta / dt;
        } else {
            s.trackSpeed = 0.0f;
        }
        // Stored only after the delta was taken, because RaceTrackDelta needs the previous value.
        s.trackAlong = along;
        s.trackLateral = lateral;
        s.trackValid = 1;
    }
}

// Every slot's position sample into the race copy.
void SamplePositions()
{
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        const BikeTelemetry& t = s.telemetry;
        // Three cases feed the race copy: no entity resets the entry's sample, an entity without
        // free telemetry holds it, and a riding one gives a full position. The reset also forgets
        // the placement last seen, so the next ride starts afresh.
        if (!s.entityPresent) {
            RaceCliSetEntryPosition(s.raceNumber, RACE_SAMPLE_RESET, nullptr, nullptr, 0.0f, 0);
            s.placementSeen = 0;
            continue;
        }
        if (!t.free) {
            RaceCliSetEntryPosition(s.raceNumber, RACE_SAMPLE_HOLD, nullptr, nullptr, 0.0f, 0);
            continue;
        }
        const float wheels[6] = {t.wheels[0].pose[3], t.wheels[0].pose[7], t.wheels[0].pose[11],
                                 t.wheels[1].pose[3], t.wheels[1].pose[7], t.wheels[1].pose[11]};
        const float heading[3] = {t.chassisPose[2], t.chassisPose[6], t.chassisPose[10]};
        // Ground speed only: the vertical part is left out, so a velocity of (3, 1, 4) counts as
        // 5.
        const float speed = std::sqrt(t.velocity[0] * t.velocity[0] + t.velocity[2] * t.velocity[2]);
        // The same placement byte the server reads from this rider's state.
        RaceCliSetRidingPosition(s.raceNumber, t.placeSequence, &s.placementSeen, wheels, heading, speed,
                                 t.riderFallen);
    }
}

// The classification of the current session for the plug-ins.
void SendClassification()
{
    PluginRaceClassification h{};
    int state = 0, clock = 0, count = 0;
    RaceCliGetCurrentSession(&h.session, &state);
    h.state = state;
    RaceCliGetSessionClock(&clock);
    h.clock = clock;
    RaceCliGetEntryCount(&count);
    // The count bounds the writes into rows, which has RACE_MAX_ENTRIES places, so a value outside
    // that range is pulled back into it.
    count = count < 0 ? 0 : count > RACE_MAX_ENTRIES ? RACE_MAX_ENTRIES : count;
    h.entryCount = count;
    static PluginRaceClassificationEntry rows[RACE_MAX_ENTRIES];
    // The array is static and keeps the last tick's values. Fields skipped below, such as the best
    // lap of a rider who has none or the penalty outside a race, must read as 0.
    std::memset(rows, 0, sizeof rows);
    const bool race = h.session == 4;
    for (int i = 0; i < count; ++i) {
        PluginRaceClassificationEntry& r = rows[i];
        int n = 0;
        // With session 0 there is no classification to ask for: rows follow the entry order, carry
        // only the number, and count as off track.
        if (h.session == 0) {
            RaceCliGetEntryNumber(i, &n);
            r.raceNumber = n;
            r.offTrack = 1;
            continue;
        }
        RaceCliGetClassifiedEntry(h.session, i, &n);
        r.raceNumber = n;
        LapRecord best{};
        int bestNumber = 0, laps = 0, offTrack = 0;
        if (RaceCliGetBestLap(n, h.session, &best, &bestNumber) == 0) {
            // Times go out as whole milliseconds, with the rest cut off: 92.5 seconds becomes
            // 92500.
            r.bestLapTime = static_cast<int32_t>(best.lapTime * 1000.0f);
            r.bestLapSpeed = best.topSpeed;
            r.bestLap = bestNumber;
        }
        RaceCliGetLapCount(n, h.session, &laps);
        r.laps = laps;
        float gap = 0.0f;
        // In session 4 the gap comes from the race order and may include whole laps; in the others
        // it is the difference between best laps, and status, gapLaps and penaltyTime stay 0.
        if (race) {
            int status = 0, reason = 0, gapLaps = 0;
            RaceCliGetEntryStatus(n, h.session, &status, &reason);
            r.status = status;
            RaceCliGetRaceGap(n, h.session, 0, &gap, &gapLaps);
            r.gapLaps = gapLaps;
            float penalty = 0.0f;
            RaceCliGetPenaltyTime(n, h.session, &penalty);
            r.penaltyTime = static_cast<int32_t>(penalty * 1000.0f);
        } else {
            RaceCliGetBestLapGap(n, h.session, 0, &gap);
        }
        r.gap = static_cast<int32_t>(gap * 1000.0f);
        RaceCliIsEntryOffTrack(n, &offTrack);
        r.offTrack = offTrack;
    }
    EngPlgSendRaceClassification(&h, static_cast<int>(sizeof h), rows, static_cast<int>(sizeof rows[0]));
}

// Visuals that light loading left cached, reduced or failed are completed,
// stands painted or built and team logos loaded, while nobody here rides.
void CompletePendingVisuals()
{
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        int bike = -1;
        const bool known = CatFindBike(&bike, s.bikeId) == 0;
        if (known && s.visualState >= 1 && s.visualState <= 3) {
            char rider[CAT_NAME_SIZE] = "", helmet[CAT_NAME_SIZE] = "", style[CAT_NAME_SIZE] = "";
            CatResolveRiderModel(s.riderModel, rider);
            const bool helmetReplaced = CatResolveHelmet(s.helmet, helmet) != 0;
            // A helmet paint belongs to the helmet it was chosen for, so it is dropped when
            // CatResolveHelmet put another helmet in place.
            const char* helmetPaint = helmetReplaced ? "" : s.helmetPaint;
            CatResolveAnimation(rider, s.ridingStyle, style);
            // State 1 has its models and only needs the paints. States 2 and 3 are built anew, and
            // 2 first gives up the reduced visual it still holds.
            if (s.visualState == 1) {
                RdrApplyPaints(&s.visual, bike, s.bikePaint, rider, helmet, helmetPaint, s.suitPaint, style, 4);
            } else {
                if (s.visualState == 2)
                    RdrFree(&s.visual);
                BgfxCreateBike(&s.visual, bike, s.bikePaint, rider, helmet, helmetPaint, s.suitPaint, style, 4);
            }
            s.visualState = 0;
        }
        // Stands come after the rider's visual because BgfxCreateStand works from s.visual, which
        // the step above may just have rebuilt. State 2 builds the stand, state 1 only paints it.
        if (s.standState == 1 || s.standState == 2) {
            if (known && s.standIndex >= 0) {
                if (s.standState == 2)
                    BgfxCreateStand(&s.visual, bike, s.bikePaint, &s.standVisual, s.standIndex);
                else
                    RdrApplyStaticPaint(bike, s.bikePaint, &s.standVisual);
            }
            s.standState = 0;
        }
        if (known && s.teamLogo == -1)
            CliLoadTeamLogo(&s, bike);
    }
}

constexpr int COLLISIONS_MAX = 20;

// The three surface layers of world 1: to the track scene unless particles
// are frozen, and to the replay.
void SurfaceLayers(bool record)
{
    uint8_t* groove = nullptr;
    uint8_t* grooveFlags = nullptr;
    uint8_t* marbles = nullptr;
    uint8_t* marblesFlags = nullptr;
    uint8_t* wet = nullptr;
    uint8_t* wetFlags = nullptr;
    float* level = nullptr;
    EngPhyTrackGrooveExport(CLIENT_WORLD, 0, &groove, &grooveFlags);
    EngPhyTrackMarblesExport(CLIENT_WORLD, 0, &marbles, &marblesFlags);
    EngPhyTrackWetExport(CLIENT_WORLD, 0, &level, &wet, &wetFlags);
    // Called twice a tick: with false for the scene, and from RecordReplay with true. Frozen
    // particles stop only the scene's upload, so the replay keeps receiving the layers.
    if (!record) {
        if (!PfxIsFrozen()) {
            TscUploadGroove(groove, grooveFlags);
            TscUploadMarbles(marbles, marblesFlags);
            // The wetness level comes as a pointer that may still be null after the export; it
            // then counts as 0.
            TscSetRainEffect(level ? *level : 0.0f, wet, wetFlags);
        }
        return;
    }
    RplPutGroove(groove, grooveFlags);
    RplPutMarbles(marbles, marblesFlags);
    RplPutWetness(level ? *level : 0.0f, wet, wetFlags);
}

// Particles, contacts and rain of every slot; the tick's collision
// summaries are returned for the replay.
int UpdateEffects(float dt, CollisionEvent* summaries)
{
    for (RiderSlot& s : gRiderSlots)
        if (s.bikePresent)
            PfxUpdateSlot(&s.emitters, &s.telemetry, dt);
    int count = 0;
    EngPhyWorldGetCollisions(CLIENT_WORLD, summaries, &count, COLLISIONS_MAX, 0);
    // A count outside the array would make the contact and replay code read past summaries, so it
    // is treated as no collisions at all.
    if (count < 0 || count > COLLISIONS_MAX)
        count = 0;
    PfxUpdateContacts(count, summaries);
    PfxUpdateAll(dt);
    const SessionWeather* w = CliWeatherForSession(-1);
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        if (w && w->condition == 2 && s.bikePresent && s.telemetry.free) {
            const float* pose = s.telemetry.chassisPose;
            const float position[3] = {pose[3], pose[7], pose[11]};
            float covered = 0.0f;
            TscIsUnderCover(position, &covered);
            // The share under cover is taken off the rain: 0.25 covered leaves an intensity of
            // 0.75.
            const float intensity = 1.0f - covered;
            const float a = w->windDirection * MTH_DEG_TO_RAD_F;
            // The direction is in degrees and names where the wind comes from, hence the minus
            // signs: 5 units of wind at 0 degrees give (0, 0, -5), and at 90 degrees about (-5, 0,
            // 0).
            const float wind[3] = {-w->windSpeed * std::sin(a), 0.0f, -w->windSpeed * std::cos(a)};
            EngRainSetState(s.visual.windshieldRain, pose, s.telemetry.velocity, 0.0f, intensity, wind);
        } else {
            // Slots in use that are dry, parked or without a bike are cleared each tick, so drops
            // do not stay on a windshield after the rain or the ride ends.
            EngRainClear(s.visual.windshieldRain);
        }
    }
    return count;
}

// Timing goes on for a rider who left while his slot waits in ReleaseDepartedRiders, but under
// number 0 in place of his race number.
void ReplaySlot(const RiderSlot& s, int session)
{
    MpReplayRiderTiming(&gRaceCli, s.replayRow, s.left ? 0 : s.raceNumber, session);
    RplPutRiderValue(s.replayRow, s.entityPresent);
}

// Writes the tick's replay data from state the earlier steps settled: the race copy after
// RaceCliUpdate, and the collision summaries from UpdateEffects. Riders who left are kept out of
// the session's list, yet their rows still get timing.
void RecordReplay(const CollisionEvent* summaries, int count)
{
    SurfaceLayers(true);
    int session = 0, state = 0, riderCount = 0;
    int riders[CLI_SLOTS];
    RaceCliGetCurrentSession(&session, &state);
    for (const RiderSlot& s : gRiderSlots)
        if (s.inUse && !s.left && riderCount < CLI_SLOTS)
            riders[riderCount++] = s.raceNumber;
    MpReplaySession(&gRaceCli, session, state, riders, riderCount);
    for (const RiderSlot& s : gRiderSlots)
        if (s.inUse)
            ReplaySlot(s, session);
    if (const SessionWeather* w = CliWeatherForSession(-1))
        RplPutWeather(w->condition, w->windSpeed, w->windDirection);
    for (const RiderSlot& s : gRiderSlots) {
        if (!s.bikePresent)
            continue;
        // A pose is encoded only while the telemetry is free; the setup is written for a parked
        // bike too.
        if (s.telemetry.free)
            RplEncodeRider(s.replayRow, 0, &s.telemetry);
        RplPutRiderExtra(s.replayRow, &s.setup);
    }
    MpReplayContacts(summaries, count);
}

} // namespace

int gCliNameTagSet;
CliViewpoint gCliViewpoint;

// Returns 0 in every case. The order matters: received states feed the track positions, the
// samples must be in the race copy before RaceCliUpdate, and the classification and replay read
// the result.
int CliUpdateFrame(int tickMs, int networkTime)
{
    const float dt = tickMs / 1000.0f;
    UpdatePitStallBoxes();
    SyncReceiveRemoteRiders();
    UpdateTrackPositions(dt);
    RiderSlot* local = CliOwnLocalSlot();
    const bool riding = local && local->telemetry.free;
    // A changed session's setup waits until the local rider is off the track, so his bike is not
    // altered under him.
    if (local && !riding && gLocalSetup.sessionChanged)
        CliSwitchSessionSetup();
    ReleaseDepartedRiders();
    // Building models can take long, so it is left to ticks in which the local rider is not riding
    // or there is none.
    if (!riding)
        CompletePendingVisuals();
    SurfaceLayers(false);
    SamplePositions();
    RaceCliUpdate(networkTime);
    SendClassification();
    gGameClocks.clientTimeMs += tickMs;
    static CollisionEvent summaries[COLLISIONS_MAX];
    const int collisions = UpdateEffects(dt, summaries);
    RecordReplay(summaries, collisions);
    MarkContactSpans();
    const float* camera = gCliViewpoint.matrix;
    // As in the bike poses, the fourth column of the matrix is the position and the third the
    // forward direction.
    const float eye[3] = {camera[3], camera[7], camera[11]};
    const float forward[3] = {camera[2], camera[6], camera[10]};
    EngNetClientSetViewpoint(gCliViewpoint.followedEntity, eye, forward);
    if (!gLocalClient.spectator && local) {
        static uint8_t packed[264];
        if (riding) {
            SyncPackRiderState(packed, &local->telemetry);
            // Only the low byte of the placement counter is sent, so 257 arrives as 1. Receivers
            // can compare it for change, not for size.
            EngNetClientSetOwnEntity(local->entityKey, 1, local->telemetry.placeSequence & 0xFF, packed);
        } else {
            EngNetClientSetOwnEntity(local->entityKey, 0, 0, packed);
        }
        if (riding)
            SendTyreWear(*local);
    }
    if (gProfileSettings.trainer) {
        // Reached on each tick of offline testing, not once, so CliTrainerStart has to cope with a
        // trainer that already runs.
        if (gCliServerData.eventKind == EVENT_OFFLINE_TESTING)
            CliTrainerStart();
        CliTrainerRecordFrame();
    }
    return 0;
}

// Turns both parties of a contact into race numbers, -1 for a party that is no rider's bike. Local
// and remote bikes have separate handles, so the kind is matched along with the id: the same id
// may occur in both. A remote handle counts only while bikePresent is set.
int CliContactRaceNumbers(const CliContactEvent* event, int* a, int* b)
{
    auto find = [](int kind, int id) {
        for (const RiderSlot& s : gRiderSlots) {
            if (!s.inUse)
                continue;
            if (kind == EVENT_PARTY_LOCAL_BIKE && !s.remote && s.physicsBike == id)
                return static_cast<int>(s.raceNumber);
            if (kind == EVENT_PARTY_REMOTE_BIKE && s.remote && s.bikePresent && s.remoteBike == id)
                return static_cast<int>(s.raceNumber);
        }
        return -1;
    };
    *a = find(event->party1Class, event->party1Id);
    *b = find(event->party2Class, event->party2Id);
    return 0;
}

// Order matters here: the trainer is saved before it is stopped, slots give up their bikes, tags
// and models before the tag set and worlds go, and the race copy is cleared last. Handles held in
// globals are zeroed after release, so a second call does not free them again.
int CliLeaveWorld()
{
    CliFreeMismatches();
    EngPlgSendEventDeinit();
    EngPlgSendRaceDeinit();
    CliTrainerSave();
    CliTrainerStop();
    if (gCliHooter.sample)
        EngSndDeleteSamples(1, &gCliHooter.sample);
    if (gCliHooter.voice)
        EngSndDeleteVoices(1, &gCliHooter.voice);
    gCliHooter = CliHooter{};
    GateFree();
    if (gCliServerData.eventKind == EVENT_OFFLINE_TESTING)
        MrkSave();
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        if (s.loadLevel == 1) {
            // The local bike and the remote ones have different destroy calls, each for its own
            // kind of handle.
            if (!s.remote && s.physicsBike)
                EngBikeDestroy(s.physicsBike);
            if (s.remote && s.bikePresent && s.remoteBike)
                EngBikeRemoteDestroy(s.remoteBike);
            RdrRemoveEmitters(&s.emitters);
        }
        if (s.loadLevel <= 2) {
            EngCamClearSlot(s.cameraSlot);
            EngFxTagRemove(gCliNameTagSet, s.nameTag);
        }
        if (s.loadLevel <= 3) {
            if (s.standaloneBike)
                EngBikeStandaloneFree(s.standaloneBike);
            BgfxFreeModelPair(&s.standVisual);
            RdrFree(&s.visual);
        }
        if (s.teamLogo > 0)
            EngSprRelease(s.teamLogo);
    }
    if (gLocalSetup.garageBike)
        EngBikeDestroy(gLocalSetup.garageBike);
    gLocalSetup.garageBike = 0;
    BgfxReleaseCatalog(1, "", "");
    if (gCliNameTagSet)
        EngFxTagSetDelete(gCliNameTagSet);
    gCliNameTagSet = 0;
    // The slots are wiped only after the loop above, which needs their handles to release what
    // they hold.
    CliClearSlots();
    CliFreeQueue();
    RplReset();
    EngCamFreeTrackCameras();
    PfxFreeAll();
    HudFreeDashboard();
    TscFree();
    EngPhyWorldUnloadTrack(GARAGE_WORLD);
    EngPhyWorldUnloadTrack(CLIENT_WORLD);
    RaceCliClear();
    return 0;
}
