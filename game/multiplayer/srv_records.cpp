// The race-data stream's record builder, its words and its periodic records,
// and the master servers' lap and race results (the records of the event,
// its entries and their timing are in srv_live_events.cpp). Every emitter
// checks the live link first: with the stream closed nothing is built.
#include "game/multiplayer/srv_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_classify.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"

namespace {

// Closes the record as well as sending it, so a caller that goes on must begin the record again.
void SendPeriodic(LiveRecord* r)
{
    LiveRecordEnd(r);
    EngLiveSendPeriodic(r->bytes, r->length);
}

int EventKindOf()
{
    return gRaceSrv.header.kind;
}

// Appends text + line feed to out without the record's room check.
int AppendRaw(char* out, int at, int size, const char* text)
{
    // Returns the new end, or size + 1 when text and line feed do not fit. "AB" at 0 with size 3
    // ends at 3; with size 2 the letters are written but the line feed has no room, and the result
    // is 3, above size. Line breaks inside the text become blanks because a line feed ends a
    // field.
    for (const char* p = text; *p; ++p) {
        if (at >= size)
            return size + 1;
        out[at++] = (*p == '\n' || *p == '\r') ? ' ' : *p;
    }
    if (at >= size)
        return size + 1;
    out[at++] = '\n';
    return at;
}

} // namespace

// Only the length is reset; old bytes stay and are overwritten as fields come in.
void LiveRecordBegin(LiveRecord* r, const char* word)
{
    r->length = 0;
    LiveRecordField(r, word);
}

int LiveRecordField(LiveRecord* r, const char* text)
{
    // One byte always stays free for the closing empty field.
    const int end = AppendRaw(r->bytes, r->length, LIVE_RECORD_SIZE - 1, text);
    // The limit is 999, so an end of 1000 means no room. Length then stays put, and the part
    // already copied lies beyond it and is overwritten by the next field. A shorter field may
    // still fit later.
    if (end > LIVE_RECORD_SIZE - 1)
        return 1;
    r->length = end;
    return 0;
}

int LiveRecordInt(LiveRecord* r, int value)
{
    // The longest int, -2147483648, needs 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return LiveRecordField(r, text);
}

// fmt must take exactly one floating-point value. Text beyond 63 characters is cut.
int LiveRecordFloat(LiveRecord* r, const char* fmt, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, static_cast<double>(value));
    return LiveRecordField(r, text);
}

// Fields stop at 999 bytes, so the closing line feed always finds room and a full record is 1000
// bytes long.
int LiveRecordEnd(LiveRecord* r)
{
    if (r->length < LIVE_RECORD_SIZE)
        r->bytes[r->length++] = '\n';
    return r->length;
}

int LiveTimeMs(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Written as a negated "less than" so that NaN, for which each comparison is false, also gives
    // 0. Converting NaN or a value beyond the int range would be undefined. In range, 0.0625 s is
    // 62.5 and becomes 62.
    if (!(std::fabs(ms) < 2.0e9f))
        return 0;
    return static_cast<int>(ms);
}

// An id starting 0A 1B with only zeros after it becomes "1B0A". Nine bytes give at most 18 digits,
// which with the terminator fill out exactly.
void LiveRiderIdHex(const uint8_t id[9], char out[19])
{
    int last = 8;
    while (last >= 0 && id[last] == 0)
        --last;
    int at = 0;
    for (int i = last; i >= 0; --i) {
        // The 3 covers two digits and a terminator; the next pair overwrites that terminator.
        std::snprintf(out + at, 3, "%02X", id[i]);
        at += 2;
    }
    out[at] = '\0';
}

// The options word is stored whether or not the stream is open, and a null pointer skips it.
int SrvLiveStreaming(int* options)
{
    int state = 0, o = 0;
    EngLiveGetState(&state, &o);
    if (options)
        *options = o;
    return state == LIVE_PEER_STARTED ? 1 : 0;
}

// Session 0 is waiting for every kind of event. A testing day has only session 1 besides, and
// other kinds use the weekend table. BeginClassification leaves the field out on null.
const char* LiveSessionWord(int kind, int session)
{
    static const char* const weekend[] = {"WAITING", "PRACTICE", "QUALIFY", "WARMUP", "RACE"};
    if (session == 0)
        return "WAITING";
    if (kind == RACE_KIND_TESTING_DAY)
        return session == 1 ? "TESTINGDAY" : nullptr;
    return session > 0 && session <= 4 ? weekend[session] : nullptr;
}

// Waiting and testing days have no phases to tell and give "--". Otherwise the session matters
// too: most phases have a word only in the race and give null elsewhere.
const char* LiveStateWord(int kind, int session, int phase)
{
    if (session == 0 || kind == RACE_KIND_TESTING_DAY)
        return "--";
    const bool race = session == RACE_SESSION_RACE;
    switch (phase) {
    case RACE_PHASE_RUNNING:
        return "INPROGRESS";
    // The one phase value with two meanings: the start sequence in the race, the finished session
    // in the others.
    case 32:
        return race ? "STARTSEQUENCE" : "COMPLETE";
    case RACE_PHASE_SIGHTING_LAP:
        return race ? "SIGHTINGLAP" : nullptr;
    case RACE_PHASE_WARMUP_LAP:
        return race ? "WARMUPLAP" : nullptr;
    case RACE_PHASE_PRE_START:
        return race ? "PRESTART" : nullptr;
    case RACE_PHASE_RACE_OVER:
        return race ? "RACEOVER" : nullptr;
    case RACE_PHASE_COMPLETE:
        return race ? "COMPLETE" : nullptr;
    default:
        return nullptr;
    }
}

const char* LiveStatusWord(int status)
{
    switch (status) {
    case RIDER_STATUS_DNS:
        return "DNS";
    case RIDER_STATUS_RET:
        return "RET";
    case RIDER_STATUS_DSQ:
        return "DSQ";
    default:
        return "";
    }
}

// Reasons count from 0 here but from 1 in LivePenaltyWord, so the two tables cannot share an
// index.
const char* LiveDsqWord(int reason)
{
    static const char* const words[] = {"JUMPSTART", "TOOMANYOFFENCES", "DRIVETHROUGHNOTCLEARED", "DIRECTOR"};
    return reason >= 0 && reason < 4 ? words[reason] : "UNKNOWN";
}

const char* LivePenaltyWord(int reason)
{
    static const char* const words[] = {"JUMPSTART", "PITLANESPEEDING", "CUTTING"};
    // Shifted by one: reason 1 is "JUMPSTART", and reason 0 is "UNKNOWN".
    return reason >= 1 && reason <= 3 ? words[reason - 1] : "UNKNOWN";
}

// ---- Periodic records --------------------------------------------------------

namespace {

// One classification group as fields, each ended by a line feed.
int ClassificationGroup(char* out, int size, int mode, int session, int place, int raceNumber)
{
    // Mode 1 fills 7 fields and the race 5, whatever data is there: missing values become "--"
    // instead of being left out. A reader can thus step from rider to rider by counting. An eighth
    // field still fits, a ninth would need a larger array.
    char f[8][32];
    int n = 0;
    std::snprintf(f[n++], 32, "%d", raceNumber);
    if (mode == 1) {
        LapRecord best{};
        int bestNumber = 0, laps = 0;
        RaceSrvGetBestLap(raceNumber, session, &best, &bestNumber);
        RaceSrvGetLapCount(raceNumber, session, &laps);
        const int bestMs = LiveTimeMs(best.lapTime);
        std::snprintf(f[n++], 32, "%d", bestMs);
        // Without a best lap the time is sent as 0, and the lap number, lap count, gap and speed
        // are dashes.
        if (bestMs > 0) {
            std::snprintf(f[n++], 32, "%d", bestNumber);
            std::snprintf(f[n++], 32, "%d", laps);
            float gap = 0.0f;
            // The first place has no one ahead to measure against, and a failed gap query is shown
            // the same way.
            if (place == 0 || RaceSrvGetBestLapGap(raceNumber, session, 0, &gap) != 0)
                std::snprintf(f[n++], 32, "--");
            else
                std::snprintf(f[n++], 32, "%d", LiveTimeMs(gap));
            std::snprintf(f[n++], 32, "%.1f", static_cast<double>(best.topSpeed * 3.6f));
        } else {
            for (int i = 0; i < 4; ++i)
                std::snprintf(f[n++], 32, "--");
        }
        // The index must be tested before the entry is read; a number not found counts as on
        // track.
        const int index = RaceFindEntry(&gRaceSrv, raceNumber);
        std::snprintf(f[n++], 32, "%s", index >= 0 && gRaceSrv.entries[index].pos.inPitLane ? "PIT" : "TRK");
    } else {
        int status = 0, reason = 0;
        RaceSrvGetEntryStatus(raceNumber, session, &status, &reason);
        // A retired rider is not caught here and goes on to the timed branch with the time and
        // laps the event gives.
        if (status == RIDER_STATUS_DNS || status == RIDER_STATUS_DSQ) {
            std::snprintf(f[n++], 32, "%s", LiveStatusWord(status));
            for (int i = 0; i < 3; ++i)
                std::snprintf(f[n++], 32, "--");
        } else {
            float time = 0.0f;
            int laps = 0;
            RaceSrvGetRaceTime(raceNumber, session, &time, &laps);
            const int ms = LiveTimeMs(time);
            std::snprintf(f[n++], 32, "%d", ms);
            if (ms > 0) {
                std::snprintf(f[n++], 32, "%d", laps);
                float gap = 0.0f;
                int behind = 0;
                // A gap in laps wins over one in time: two laps behind reads "L 2", none behind
                // gives milliseconds.
                if (place == 0 || RaceSrvGetRaceGap(raceNumber, session, 0, &gap, &behind) != 0)
                    std::snprintf(f[n++], 32, "--");
                else if (behind > 0)
                    std::snprintf(f[n++], 32, "L %d", behind);
                else
                    std::snprintf(f[n++], 32, "%d", LiveTimeMs(gap));
            } else {
                std::snprintf(f[n++], 32, "--");
                std::snprintf(f[n++], 32, "--");
            }
            // The sum refuses when no time penalty counts; for a known
            // entry that is 0 seconds, not a value the event cannot give.
            float penalty = 0.0f;
            int penalties = 0;
            if (RaceSrvGetPenaltyCount(raceNumber, session, &penalties) != 0)
                std::snprintf(f[n++], 32, "--");
            else {
                RaceSrvGetPenaltyTime(raceNumber, session, &penalty);
                std::snprintf(f[n++], 32, "%d", static_cast<int>(penalty));
            }
        }
    }
    // A group is passed on whole or not at all; size + 1 tells the caller to leave it out.
    int at = 0;
    for (int i = 0; i < n; ++i) {
        at = AppendRaw(out, at, size, f[i]);
        if (at > size)
            return size + 1;
    }
    return at;
}

// What every part of a split classification repeats at its head. The integers go out in array
// order, so their order is part of the record's format.
struct ClassHeader {
    const char* word;
    const char* state;
    int ints[5];
};

// Also restarts a record that was just sent. The session and state words are left out when null,
// while the five integers always follow.
void BeginClassification(LiveRecord* r, const ClassHeader& h)
{
    LiveRecordBegin(r, "CLASSIFICATION");
    if (h.word)
        LiveRecordField(r, h.word);
    if (h.state)
        LiveRecordField(r, h.state);
    for (int v : h.ints)
        LiveRecordInt(r, v);
}

} // namespace

// Collects the header once, then adds the riders in classified order and sends a further record
// whenever the current one is full.
void SrvLiveEmitClassification()
{
    const int kind = EventKindOf();
    int session = 0, phase = 0;
    RaceSrvGetCurrentSession(&session, &phase);
    // 0 is waiting, 1 a session ranked by best lap, 2 a race weekend's race. The value picks the
    // layout in ClassificationGroup and is sent as the last header integer.
    const int mode = session == 0 ? 0 : (kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_RACE ? 2 : 1);
    ClassHeader h{};
    h.word = LiveSessionWord(kind, session);
    h.state = (kind == RACE_KIND_TESTING_DAY || session == 0) ? "--" : LiveStateWord(kind, session, phase);
    // Values not queried or not given stay 0, such as length and race laps outside a race weekend.
    int elapsed = 0, minutes = 0, leaderLaps = 0, raceLaps = 0, leader = 0;
    RaceSrvGetSessionElapsed(session, &elapsed);
    if (kind == RACE_KIND_RACE_WEEKEND) {
        RaceSrvGetSessionLength(session, &minutes);
        RaceSrvGetRaceLaps(RACE_SESSION_RACE, &raceLaps);
    }
    // The leader's laps are asked for only if someone holds first place; place 0 is the leader.
    if (RaceSrvGetClassifiedEntry(session, 0, &leader) == 0)
        RaceSrvGetLapCount(leader, session, &leaderLaps);
    h.ints[0] = elapsed;
    h.ints[1] = minutes;
    h.ints[2] = leaderLaps;
    h.ints[3] = raceLaps;
    h.ints[4] = mode;
    LiveRecord r;
    BeginClassification(&r, h);
    // The waiting session has no ranking, so the header goes alone, without the start place and
    // count.
    if (mode == 0) {
        SendPeriodic(&r);
        return;
    }
    int count = 0;
    RaceSrvGetEntryCount(&count);
    // The first place in this record, counted from 1, and the total over all records, which let a
    // reader put split parts together.
    LiveRecordInt(&r, 1);
    LiveRecordInt(&r, count);
    char group[LIVE_RECORD_SIZE];
    for (int place = 0; place < count; ++place) {
        int raceNumber = 0;
        // The ranking may end before the entry count does; the riders gathered so far are still
        // sent.
        if (RaceSrvGetClassifiedEntry(session, place, &raceNumber) != 0)
            break;
        const int length = ClassificationGroup(group, sizeof group, mode, session, place, raceNumber);
        if (length > static_cast<int>(sizeof group))
            continue;
        // One byte is kept for the closing line feed. With 960 bytes used, a 45-byte group would
        // reach 1005, above 999, so the record is sent and a new one begun. If that rider has
        // place 12 in the loop, the new record starts at 13.
        if (r.length + length > LIVE_RECORD_SIZE - 1) {
            SendPeriodic(&r);
            BeginClassification(&r, h);
            LiveRecordInt(&r, place + 1);
            LiveRecordInt(&r, count);
            if (r.length + length > LIVE_RECORD_SIZE - 1)
                continue;
        }
        // Copied directly, as the group already has its line feeds and its room was just checked.
        std::memcpy(r.bytes + r.length, group, static_cast<size_t>(length));
        r.length += length;
    }
    // Sends the last part, or the header and counts alone when no one is classified.
    SendPeriodic(&r);
}

// Each rider adds four fields: race number and three pose values with two decimals. Spectators,
// clients not fully connected and riders whose free field is 0 are passed over.
void SrvLiveEmitTrackPositions()
{
    LiveRecord r;
    LiveRecordBegin(&r, "TRACKPOSITION");
    for (const ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.state != SRV_CLIENT_CONNECTED || c.spectator || c.riderState.free == 0)
            continue;
        LiveRecordInt(&r, c.raceNumber);
        LiveRecordFloat(&r, "%.2f", c.riderState.chassisPose[3]);
        LiveRecordFloat(&r, "%.2f", c.riderState.chassisPose[7]);
        LiveRecordFloat(&r, "%.2f", c.riderState.chassisPose[11]);
    }
    SendPeriodic(&r);
}

// ---- Master-server messages ----------------------------------------------------

int SrvBuildLapData(uint8_t* out, int size, int row, const LapRecord* lap)
{
    // row is used unchecked, so the caller must pass a valid one, as OnLap does.
    const ServerClient& c = gSrvClients[row];
    BinBuffer b;
    BufWriterInit(&b, out, size);
    // Failures are gathered and tested once at the end, so a message that did not fit is given up
    // whole with 0.
    int fail = BufWriteLine(&b, "LAPDATA");
    fail |= BufWriteBytes(&b, c.secondId, 9);
    fail |= BufWriteLine(&b, c.bikeId);
    fail |= BufWriteS32(&b, c.bikeChecksum);
    fail |= BufWriteFloat(&b, lap->lapTime);
    fail |= BufWriteU8(&b, 3);
    for (float split : lap->split)
        fail |= BufWriteFloat(&b, split);
    fail |= BufWriteFloat(&b, lap->topSpeed);
    // The bits say what is allowed, the reverse of the settings: bit 0 when noAids is off, bit 1
    // when forceCockpit is off. Both off gives 3, only noAids on gives 2.
    fail |= BufWriteU8(&b, (gSrvEvent.noAids ? 0 : 1) | (gSrvEvent.forceCockpit ? 0 : 2));
    return fail ? 0 : b.length;
}

// A head with laps, condition and entry count, then one block per place in classified order.
// Unlike the lap message it may be returned with fewer blocks when the buffer fills up.
int SrvBuildRaceData(uint8_t* out, int size)
{
    const int session = RACE_SESSION_RACE;
    int count = 0, laps = 0;
    RaceSrvGetEntryCount(&count);
    RaceSrvGetRaceLaps(session, &laps);
    const SessionWeather* w = SrvGetSessionWeather(session);
    BinBuffer b;
    BufWriterInit(&b, out, size);
    int fail = BufWriteLine(&b, "RACEDATA");
    fail |= BufWriteU8(&b, laps);
    fail |= BufWriteU8(&b, w ? w->condition : 0);
    fail |= BufWriteU8(&b, count);
    // Without a complete head nothing can be read, so no message is built.
    if (fail)
        return 0;
    for (int place = 0; place < count; ++place) {
        // The point to go back to if this entry fails halfway.
        const int before = b.length;
        int raceNumber = 0;
        RaceSrvGetClassifiedEntry(session, place, &raceNumber);
        // A classified rider may have no connected row any more. The id, bike and checksum are
        // then written as blanks, which keeps the block's fields in step.
        const int row = SrvFindConnectedRider(raceNumber);
        static const uint8_t noId[9] = {};
        fail |= BufWriteBytes(&b, row >= 0 ? gSrvClients[row].secondId : noId, 9);
        fail |= BufWriteLine(&b, row >= 0 ? gSrvClients[row].bikeId : "");
        fail |= BufWriteS32(&b, row >= 0 ? gSrvClients[row].bikeChecksum : 0);
        int grid = -1;
        RaceSrvFindGridPosition(raceNumber, &grid);
        fail |= BufWriteU8(&b, grid);
        float time = 0.0f;
        int done = 0;
        RaceSrvGetRaceTime(raceNumber, session, &time, &done);
        fail |= BufWriteU8(&b, done);
        fail |= BufWriteFloat(&b, time);
        LapRecord best{};
        int bestNumber = 0, fastest = -1;
        RaceSrvGetBestLap(raceNumber, session, &best, &bestNumber);
        RaceSrvFindFastestLapPosition(raceNumber, session, &fastest);
        fail |= BufWriteFloat(&b, best.lapTime);
        fail |= BufWriteU8(&b, bestNumber);
        fail |= BufWriteU8(&b, fastest);
        int status = 0, reason = 0;
        RaceSrvGetEntryStatus(raceNumber, session, &status, &reason);
        // A status outside 1 to 3 is sent as 0.
        fail |= BufWriteU8(&b, status >= 1 && status <= 3 ? status : 0);
        float penalty = 0.0f;
        RaceSrvGetPenaltyTime(raceNumber, session, &penalty);
        // Whole seconds, the fraction cut off; it stays 0 when the query gives no sum.
        fail |= BufWriteU8(&b, static_cast<int>(penalty));
        // An entry that does not fit the message is left out whole.
        if (fail) {
            b.length = before;
            break;
        }
    }
    return b.length;
}
