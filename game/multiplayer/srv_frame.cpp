// The heartbeat of the authoritative race: every network step the riders'
// newest states feed the race event, contacts go to the results and the
// stream, the periodic records leave, and a recording dedicated server
// writes its replay frame. Also the status dump a new live-link peer starts
// from.
#include "game/multiplayer/srv_frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"

#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/mp_replay.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/multiplayer/srv_weather.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_classify.h"
#include "game/race/race_flags.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

// This step's reception of each rider, taken when the entries' tick feeds
// the bikes and read again by the frame that follows it.
struct SrvReception {
    // SrvUpdateEntries sets it and ReadStates clears it on reading, so one reception serves one
    // frame at most.
    int32_t fresh;
    // The key the reception was fetched under. If the row has since passed to another client the
    // keys differ, and ReadStates fetches anew instead of giving him the former rider's state.
    int32_t entityKey;
    SyncRiderReceipt r;
};

// Indexed by the row in gSrvClients, the same in the entries' tick and in the frame.
static struct {
    SrvReception received[SRV_CLIENTS_MAX];
} sFrame;

namespace {

constexpr int CLASSIFICATION_PERIOD_MS = 2000;
constexpr int TRACK_POSITION_PERIOD_MS = 1000;
constexpr int COLLISIONS_MAX = 20;

// The one test of who takes part in the race step. A row in use whose client is not yet connected,
// or who only watches, gets no state, position or contact.
bool ActiveRider(const ServerClient& c)
{
    return c.inUse == 1 && c.state == SRV_CLIENT_CONNECTED && !c.spectator;
}

// The setup is kept as raw bytes in the client's row. Copying it out gives a properly typed object
// without casting the byte array, and the assertion stops the build if the two sizes drift apart.
BikeSetup SetupOf(const ServerClient& c)
{
    BikeSetup setup;
    static_assert(sizeof setup == sizeof c.setup, "the client's setup as it arrived");
    std::memcpy(&setup, c.setup, sizeof setup);
    return setup;
}

// Without a state to blend, on the track while his client says so: a hole
// in his states holds him, counted from the frame it began (the one after a
// frame with a state), and only a silence past the grace takes him off.
bool StillOnTrack(ServerClient& c, const SyncRiderReceipt& r, bool holeBegins, int elapsedMs)
{
    // The count restarts on every frame that is not a continued hole, so separate short holes
    // never add up to one long silence.
    if (!r.active || r.hasState || holeBegins)
        c.heldMs = 0;
    if (!r.active || r.hasState)
        return r.active != 0;
    // The count stops once past the grace and cannot overflow in a long silence. With 4990 held, a
    // step of 20 gives 5010 and the rider is off; later steps leave 5010 alone. A single step of
    // 6000 is stored as 5001, which is off at once.
    if (c.heldMs <= SRV_HOLD_GRACE_MS && elapsedMs > 0)
        c.heldMs = elapsedMs > SRV_HOLD_GRACE_MS ? SRV_HOLD_GRACE_MS + 1 : c.heldMs + elapsedMs;
    // Exactly 5000 ms still counts as on the track; 5001 does not.
    return c.heldMs <= SRV_HOLD_GRACE_MS;
}

// Settles for each active rider the two values the rest of the frame goes by: riderState.free,
// whether there is a pose from this step, and onTrack, whether he counts as on the track.
// FeedPositions and ReplayRider both rely on them, so this runs before either.
void ReadStates(int elapsedMs)
{
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i) {
        ServerClient& c = gSrvClients[i];
        SrvReception& got = sFrame.received[i];
        const bool fresh = got.fresh && got.entityKey == c.entityKey;
        // Cleared before the inactive rows are skipped, so a reception left by a rider who has
        // gone cannot be taken up in a later frame.
        got.fresh = 0;
        if (!ActiveRider(c))
            continue;
        // A frame without the entries' tick (a hub's) fetches for itself.
        if (!fresh)
            SyncReceiveRider(&got.r, SYNC_SERVER_ENTITIES, c.entityKey);
        // Reads the bike back from the server world; its pose is combined below with the decoded
        // state, so both must be there. An inactive bike is treated like a missing pose even when
        // a state has arrived.
        RemoteBikeState model{};
        EngBikeRemoteGetState(c.remoteBike, &model);
        if (got.r.hasState && model.active) {
            const BikeSetup setup = SetupOf(c);
            SyncPoseRiderState(&c.riderState, &got.r.decoded, c.bikeRecord, &setup, &model);
            c.riderState.free = 1;
            c.onTrack = got.r.active ? 1 : 0;
        } else {
            // At this point free still holds the previous frame's result. It has to be read before
            // the next line clears it, or the start of a hole would go unnoticed and the old count
            // would run on.
            const bool holeBegins = c.riderState.free != 0;
            c.riderState.free = 0;
            c.onTrack = StillOnTrack(c, got.r, holeBegins, elapsedMs) ? 1 : 0;
        }
    }
}

// Hands each active rider to the race event in one of three ways: a reset when he is off the
// track, a hold when he is on it without a pose, and otherwise his wheels, heading and speed.
// RaceSrvUpdate runs after this and works on these samples.
void FeedPositions()
{
    for (ServerClient& c : gSrvClients) {
        if (!ActiveRider(c))
            continue;
        if (!c.onTrack) {
            RaceSrvSetEntryPosition(c.raceNumber, RACE_SAMPLE_RESET, nullptr, nullptr, 0.0f, 0);
            // Forgets the last placement byte along with the position, so a rider coming back is
            // compared with zero and not with a byte from before he left.
            c.placementSeen = 0;
            continue;
        }
        if (!c.riderState.free) {
            RaceSrvSetEntryPosition(c.raceNumber, RACE_SAMPLE_HOLD, nullptr, nullptr, 0.0f, 0);
            continue;
        }
        const BikeTelemetry& t = c.riderState;
        // The poses are rows of four floats: elements 3, 7 and 11 are the position column, first
        // for wheel 0, then for wheel 1. The heading below takes the third column, elements 2, 6
        // and 10, of the chassis.
        const float wheels[6] = {t.wheels[0].pose[3], t.wheels[0].pose[7], t.wheels[0].pose[11],
                                 t.wheels[1].pose[3], t.wheels[1].pose[7], t.wheels[1].pose[11]};
        const float heading[3] = {t.chassisPose[2], t.chassisPose[6], t.chassisPose[10]};
        // Speed over the ground only: the vertical component is left out, so a velocity of (3, 10,
        // 4) gives 5.
        const float speed = std::sqrt(t.velocity[0] * t.velocity[0] + t.velocity[2] * t.velocity[2]);
        // The placement byte the rider's client sends with his state: the
        // bike put elsewhere by the reset key or a marker.
        RaceSrvSetRidingPosition(c.raceNumber, t.placeSequence, &c.placementSeen, wheels, heading, speed,
                                 t.riderFallen);
    }
}

// Walks the server world's collision events; need 1 both riders known, 2 at
// least one, else none is taken.
template <typename F> void ForEachContact(int need, F take)
{
    if (need != 1 && need != 2)
        return;
    int position = 0;
    SrvCollisionEvent e{};
    // The position is the walk's cursor, private to each call, so several walks in one frame see
    // the same events. The guard ends the loop should the engine never report the end of the
    // buffer.
    for (int guard = 0; guard < 100000 && EngPhyEventBufferNext(SERVER_WORLD, &position, &e) == 0; ++guard) {
        int a = -1, b = -1;
        SrvContactRaceNumbers(&e, &a, &b);
        // With race numbers 7 and -1 the contact is skipped for need 1 and taken for need 2.
        if (need == 1 ? (a >= 0 && b >= 0) : (a >= 0 || b >= 0))
            take(e, a, b);
    }
}

// Files this step's contacts in the results under the current session. When the race event cannot
// name a session nothing is filed.
void ExportContacts()
{
    if (!gSrvDedicated)
        return;
    int session = 0, state = 0;
    if (RaceSrvGetCurrentSession(&session, &state) != 0)
        return;
    ForEachContact(gDedSettings.exportContacts, [session](const SrvCollisionEvent& e, int a, int b) {
        RaceSrvAddContact(session, e.startTime, a, b, e.normalSpeed);
    });
}

void StreamPeriodic(int elapsedMs, int options)
{
    SrvEventState& st = gSrvEventState;
    st.classTimerMs += elapsedMs;
    if (st.classTimerMs >= CLASSIFICATION_PERIOD_MS) {
        SrvLiveEmitClassification();
        // The remainder is kept so the period does not drift: 1990 plus a step of 20 gives 2010,
        // one record leaves and 10 stays. A step of 4500 from zero still sends a single record and
        // keeps 500.
        st.classTimerMs %= CLASSIFICATION_PERIOD_MS;
    }
    // Bit 0 of the stream's options asks for track positions, bits 1 and 2 hold the contact need.
    // Options 5 thus means positions plus contacts with at least one known rider; options 3 asks
    // for both riders known.
    if (options & 1) {
        st.trackPosTimerMs += elapsedMs;
        if (st.trackPosTimerMs >= TRACK_POSITION_PERIOD_MS) {
            SrvLiveEmitTrackPositions();
            st.trackPosTimerMs %= TRACK_POSITION_PERIOD_MS;
        }
    }
    ForEachContact((options >> 1) & 3, [](const SrvCollisionEvent& e, int a, int b) {
        SrvLiveEmitContact(e.startTime, a, b, e.normalSpeed);
    });
}

// Sessions 1 to 4 give 0 to 3, others -1; a testing day gives 0 whatever the session. ReplayFrame
// uses only the sign, to decide whether there is weather to write.
int CurrentWeatherIndex(int session)
{
    if (gRaceSrv.header.kind == RACE_KIND_TESTING_DAY)
        return 0;
    return session >= 1 && session <= 4 ? session - 1 : -1;
}

void ReplayRider(ServerClient& c, int elapsedMs, int session)
{
    MpReplayRiderTiming(&gRaceSrv, c.replayRider, c.raceNumber, session);
    RplPutRiderValue(c.replayRider, c.onTrack);
    // Also without a state: a bike no longer riding freely pauses its
    // emitters instead of spawning on where it was last seen.
    PfxUpdateSlot(&c.emitters, &c.riderState, static_cast<float>(elapsedMs) / 1000.0f);
    // The second argument is the reverse of free: 1 marks a rider whose state is the last one seen
    // and not a new one.
    RplEncodeRider(c.replayRider, c.riderState.free ? 0 : 1, &c.riderState);
    RplPutRiderExtra(c.replayRider, c.setup);
}

// Writes one replay frame in a fixed sequence: slots of ended riders are cleared, then come
// surface, session, weather, riders and contacts, and the flush closes it. It reads the race event
// after its update, so the timing written belongs to this step.
void ReplayFrame(int elapsedMs)
{
    for (ServerClient& c : gSrvClients)
        if (c.inUse == 1 && !c.spectator && RplRiderTimingEnded(c.replayRider))
            RplClearRider(c.replayRider);

    uint8_t* bytes = nullptr;
    uint8_t* flags = nullptr;
    EngPhyTrackGrooveExport(SERVER_WORLD, 0, &bytes, &flags);
    RplPutGroove(bytes, flags);
    EngPhyTrackMarblesExport(SERVER_WORLD, 0, &bytes, &flags);
    RplPutMarbles(bytes, flags);
    float* level = nullptr;
    EngPhyTrackWetExport(SERVER_WORLD, 0, &level, &bytes, &flags);
    // Without a level from the engine the track is recorded as dry, 0.
    RplPutWetness(level ? *level : 0.0f, bytes, flags);

    int session = 0, state = 0, riderCount = 0;
    int riders[SRV_CLIENTS_MAX];
    RaceSrvGetCurrentSession(&session, &state);
    for (const ServerClient& c : gSrvClients)
        if (c.inUse == 1 && !c.spectator && riderCount < SRV_CLIENTS_MAX)
            riders[riderCount++] = c.raceNumber;
    MpReplaySession(&gRaceSrv, session, state, riders, riderCount);

    if (const SessionWeather* w = CurrentWeatherIndex(session) >= 0 ? SrvGetSessionWeather(session) : nullptr)
        RplPutWeather(w->condition, w->windSpeed, w->windDirection);

    for (ServerClient& c : gSrvClients)
        if (c.inUse == 1 && !c.spectator)
            ReplayRider(c, elapsedMs, session);

    CollisionEvent summaries[COLLISIONS_MAX];
    int count = 0;
    EngPhyWorldGetCollisions(SERVER_WORLD, summaries, &count, COLLISIONS_MAX, 0);
    // A count outside the array is taken as no contacts, which keeps the effects and the replay
    // from reading beyond the 20 summaries.
    if (count < 0 || count > COLLISIONS_MAX)
        count = 0;
    PfxUpdateContacts(count, summaries);
    PfxUpdateAll(static_cast<float>(elapsedMs) / 1000.0f);
    MpReplayContacts(summaries, count);

    ForEachContact(1, [session](const SrvCollisionEvent& e, int a, int b) { RplMarkSpan(session, e.duration, a, b); });
    RplFlushRiders();
}

} // namespace

int SrvContactRaceNumbers(const SrvCollisionEvent* event, int* raceNumberA, int* raceNumberB)
{
    *raceNumberA = *raceNumberB = -1;
    const int kinds[2] = {event->party1Class, event->party2Class};
    const int handles[2] = {event->party1Id, event->party2Id};
    int* out[2] = {raceNumberA, raceNumberB};
    for (int p = 0; p < 2; ++p) {
        if (kinds[p] != EVENT_PARTY_REMOTE_BIKE) // the server holds every rider as one
            continue;
        // An engine handle is matched to the row that owns the bike. A bike whose client is no
        // longer an active rider finds no row and leaves -1.
        for (const ServerClient& c : gSrvClients) {
            if (ActiveRider(c) && c.remoteBike == handles[p]) {
                *out[p] = c.raceNumber;
                break;
            }
        }
    }
    return 0;
}

// Runs ahead of SrvUpdateFrame in a step: the bikes are fed here, and ReadStates then reads them
// back from the world to build the pose.
int SrvUpdateEntries(int)
{
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i) {
        const ServerClient& c = gSrvClients[i];
        if (!ActiveRider(c))
            continue;
        SrvReception& got = sFrame.received[i];
        SyncReceiveRider(&got.r, SYNC_SERVER_ENTITIES, c.entityKey);
        got.fresh = 1;
        got.entityKey = c.entityKey;
        const BikeSetup setup = SetupOf(c);
        RemoteBikeState s;
        SyncFeedState(&s, &got.r, c.bikeRecord, &setup);
        EngBikeRemoteSetState(c.remoteBike, &s);
    }
    return 0;
}

// The order matters: states are read, positions fed from them, and only then does the race event
// advance. Results, stream and replay follow, so they describe the race as it stands after this
// step.
int SrvUpdateFrame(int elapsedMs, int serverTimeMs)
{
    SrvEventState& st = gSrvEventState;
    st.serverTime = serverTimeMs;
    ReadStates(elapsedMs);
    FeedPositions();
    RaceSrvUpdate(elapsedMs, serverTimeMs);
    if (gSrvDedicated && (gDedSettings.exportContacts == 1 || gDedSettings.exportContacts == 2))
        ExportContacts();
    int options = 0;
    if (SrvLiveStreaming(&options))
        StreamPeriodic(elapsedMs, options);
    if (gSrvDedicated && gSrvRecordReplay)
        ReplayFrame(elapsedMs);
    // Cleared only here, as the export, the stream and the replay each walk the same events;
    // clearing earlier would leave the later ones without contacts.
    if (st.collisionMode)
        EngPhyEventBufferClear(SERVER_WORLD);
    SrvTellDueRefusals(serverTimeMs, 0);
    return 0;
}

// Sends a new peer the state so far in an order it can build on: the event, its entries, the
// session, then weather and timing for a session that is running, and the track last.
int SrvDumpStatus()
{
    int options = 0;
    if (!SrvLiveStreaming(&options))
        return 0;
    char category[210];
    SrvCategoryText(category, sizeof category, "OPEN");
    SrvLiveEmitEvent(category);
    int count = 0;
    RaceSrvGetEntryCount(&count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        if (RaceSrvGetEntryNumber(i, &n) == 0)
            SrvLiveEmitDumpEntry(n);
    }
    int session = 0, state = 0;
    RaceSrvGetCurrentSession(&session, &state);
    RaceSessionInfo info{};
    info.session = session;
    info.state = state;
    SrvLiveEmitSession(&info);
    const int kind = gRaceSrv.header.kind;
    // A testing day has the single session 1, a race weekend sessions 1 to 4. Outside these there
    // is no weather or classification to send.
    const bool running = kind == RACE_KIND_TESTING_DAY ? session == 1 : (session >= 1 && session <= 4);
    if (running) {
        SrvLiveEmitWeather(session);
        for (int place = 0; place < count; ++place) {
            int n = 0;
            // Riders are sent in classified order. The first place without an entry ends the list,
            // which may be shorter than the entry count.
            if (RaceSrvGetClassifiedEntry(session, place, &n) != 0)
                break;
            SrvLiveEmitBestAndLast(n, session);
            // Status and penalties are sent only for the race of a weekend; in other sessions a
            // rider's laps are all he gets.
            if (kind != RACE_KIND_RACE_WEEKEND || session != RACE_SESSION_RACE)
                continue;
            int status = 0, reason = 0;
            RaceSrvGetEntryStatus(n, session, &status, &reason);
            if (status != 0)
                SrvLiveEmitDriverStatus(n, status, reason);
            int penalties = 0;
            RaceSrvGetPenaltyCount(n, session, &penalties);
            for (int k = 0; k < penalties; ++k) {
                int preason = 0, lap = 0, type = 0, seconds = 0;
                if (RaceSrvGetPenalty(n, session, k, &preason, &lap, &type, &seconds) == 0)
                    SrvLiveEmitPenalty(n, k, type, seconds, preason);
            }
        }
    }
    // Any option bit, positions or contacts, brings the track's description with it.
    if (options != 0)
        SrvLiveEmitTrack();
    return 0;
}

int SrvIsEventOver()
{
    return RaceSrvIsEventOver() ? 1 : 0;
}
