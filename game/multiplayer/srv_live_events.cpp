// The race-data stream's records of the event, its entries and their timing,
// each sent once as it happens. Every emitter checks the live link first:
// with the stream closed nothing is built.
#include "game/multiplayer/srv_records.h"

#include <cmath>
#include <cstdio>

#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_classify.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"
#include "interface/worlds.h"

namespace {

// Closes the record before sending, so callers only begin it and add fields. The same LiveRecord
// can be begun again afterwards, as SrvLiveEmitTrack does for its segments.
void Send(LiveRecord* r)
{
    LiveRecordEnd(r);
    EngLiveSend(r->bytes, r->length);
}

} // namespace

// ---- Records of the event and its entries ------------------------------------

void SrvLiveEmitEvent(const char* category)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "EVENT");
    LiveRecordField(&r, gRaceSrv.header.kind == RACE_KIND_TESTING_DAY ? "TESTINGDAY" : "RACE");
    char name[101];
    // The precision caps the copy at 100 characters, which with the terminator fills the buffer of
    // 101. The track's name below is cut at 99.
    std::snprintf(name, sizeof name, "%.100s", gRaceSrv.header.name);
    LiveRecordField(&r, name);
    std::snprintf(name, sizeof name, "%.99s", gRaceSrv.trackName);
    LiveRecordField(&r, name);
    LiveRecordFloat(&r, "%.1f", gRaceSrv.trackLength);
    LiveRecordField(&r, category);
    Send(&r);
}

// Takes a row of the client table, not a race number, and describes the rider from what his client
// sent and the bike catalogue. A row outside the table is ignored.
void SrvLiveEmitEntry(int row)
{
    if (row < 0 || row >= SRV_CLIENTS_MAX || !SrvLiveStreaming(nullptr))
        return;
    const ServerClient& c = gSrvClients[row];
    char bikeName[64] = "", shortName[32] = "", categories[4 * 64] = "";
    int bike = -1;
    // A bike the catalogue does not know leaves the three texts empty. They are still sent as
    // fields, so the id and the extra text keep their places in the record.
    if (CatFindBike(&bike, c.bikeId) == 0) {
        const BikeInfo& b = gBikes.items[bike];
        std::snprintf(bikeName, sizeof bikeName, "%s", b.name);
        std::snprintf(shortName, sizeof shortName, "%s", b.shortName);
        int at = 0;
        // Joins the categories with a slash before each but the first: A and B become A/B. The
        // running offset makes each piece overwrite the terminator of the one before.
        for (int i = 0; i < b.categoryCount && i < BIKE_CATEGORY_MAX; ++i)
            at += std::snprintf(categories + at, sizeof categories - static_cast<size_t>(at), "%s%s", i ? "/" : "",
                                b.categories[i]);
    }
    char id[19];
    LiveRiderIdHex(c.userId, id);
    LiveRecord r;
    LiveRecordBegin(&r, "ENTRY");
    LiveRecordInt(&r, c.raceNumber);
    LiveRecordField(&r, c.name);
    LiveRecordField(&r, bikeName);
    LiveRecordField(&r, shortName);
    LiveRecordField(&r, categories);
    LiveRecordField(&r, id);
    LiveRecordField(&r, c.extraText);
    Send(&r);
}

// The same record as SrvLiveEmitEntry, field for field, but filled from the race event by race
// number, so it does not depend on a client's row. An unknown number sends nothing. The link is
// checked by SrvDumpStatus, which calls this.
void SrvLiveEmitDumpEntry(int raceNumber)
{
    char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
    char tag[RACE_TAG_SIZE];
    uint8_t riderId[RACE_RIDER_ID_SIZE];
    if (RaceSrvGetEntryInfo(raceNumber, name, bike, bikeShort, category, riderId, tag) != 0)
        return;
    char id[19];
    LiveRiderIdHex(riderId, id);
    LiveRecord r;
    LiveRecordBegin(&r, "ENTRY");
    LiveRecordInt(&r, raceNumber);
    LiveRecordField(&r, name);
    LiveRecordField(&r, bike);
    LiveRecordField(&r, bikeShort);
    LiveRecordField(&r, category);
    LiveRecordField(&r, id);
    LiveRecordField(&r, tag);
    Send(&r);
}

// Used both for a notice and for the status dump, which fills in only the session and the state;
// those are the only members read here.
void SrvLiveEmitSession(const RaceSessionInfo* info)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    const int kind = gRaceSrv.header.kind;
    const int s = info->session;
    LiveRecord r;
    LiveRecordBegin(&r, "SESSION");
    // A session or state without a word adds no field at all, rather than an empty one, so the
    // record gets shorter and the value moves forward.
    if (const char* word = LiveSessionWord(kind, s))
        LiveRecordField(&r, word);
    if (const char* state = LiveStateWord(kind, s, info->state))
        LiveRecordField(&r, state);
    // The last field depends on the session: its length for sessions 1 to 3 of a weekend, the
    // number of laps for the race. In other cases, a testing day among them, it stays 0.
    int value = 0;
    if (kind == RACE_KIND_RACE_WEEKEND && s >= 1 && s <= 3)
        RaceSrvGetSessionLength(s, &value);
    else if (kind == RACE_KIND_RACE_WEEKEND && s == RACE_SESSION_RACE)
        RaceSrvGetRaceLaps(s, &value);
    LiveRecordInt(&r, value);
    Send(&r);
}

void SrvLiveEmitWeather(int session)
{
    // A session without weather sends no record, which also covers session numbers the weather
    // part does not accept.
    const SessionWeather* w = SrvGetSessionWeather(session);
    if (!w || !SrvLiveStreaming(nullptr))
        return;
    static const char* const words[] = {"CLEAR", "CLOUDY", "RAIN"};
    LiveRecord r;
    LiveRecordBegin(&r, "WEATHER");
    // Conditions 0 to 2 index the words. Anything else is sent as an empty field, so the two
    // temperatures keep their places.
    LiveRecordField(&r, w->condition >= 0 && w->condition < 3 ? words[w->condition] : "");
    LiveRecordFloat(&r, "%.1f", w->airTemperature);
    LiveRecordFloat(&r, "%.1f", w->trackTemperature);
    Send(&r);
}

// ---- Timing --------------------------------------------------------------------

void SrvLiveEmitLap(const RaceLapNotice* n)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "LAP");
    LiveRecordInt(&r, n->raceNumber);
    // Only bit 0 of the flags is passed on, as text: flags of 3 send 1, flags of 2 send 0.
    LiveRecordField(&r, (n->lapFlags & 1) ? "1" : "0");
    LiveRecordInt(&r, LiveTimeMs(n->totalTime));
    LiveRecordInt(&r, LiveTimeMs(n->lapTime));
    // One field for each element of the split array, so the number of fields before the top speed
    // is the same for every lap.
    for (float split : n->split)
        LiveRecordInt(&r, LiveTimeMs(split));
    LiveRecordFloat(&r, "%.1f", n->topSpeed);
    Send(&r);
}

void SrvLiveEmitSplit(const RaceSplitNotice* n)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "SPLIT");
    LiveRecordInt(&r, n->raceNumber);
    LiveRecordInt(&r, n->split);
    LiveRecordInt(&r, LiveTimeMs(n->time));
    Send(&r);
}

void SrvLiveEmitSpeed(const RaceSpeedNotice* n)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "SPEED");
    LiveRecordInt(&r, n->raceNumber);
    LiveRecordFloat(&r, "%.1f", n->speed);
    Send(&r);
}

// Leaves the link check to its callers, SrvLiveEmitComm and SrvDumpStatus, which both make it
// first. A new caller has to do the same.
void SrvLiveEmitDriverStatus(int raceNumber, int status, int reason)
{
    LiveRecord r;
    LiveRecordBegin(&r, "DRIVERSTATUS");
    LiveRecordInt(&r, raceNumber);
    LiveRecordField(&r, LiveStatusWord(status));
    // The reason has a word only for a disqualification. With other statuses the field is sent
    // empty, so the record keeps its three fields.
    LiveRecordField(&r, status == RIDER_STATUS_DSQ ? LiveDsqWord(reason) : "");
    Send(&r);
}

// Also relies on the caller's link check. The index is the penalty's place in the rider's list;
// PENALTYCLEAR and PENALTYCHANGE name the penalty by race number and index again.
void SrvLiveEmitPenalty(int raceNumber, int index, int type, int seconds, int reason)
{
    LiveRecord r;
    LiveRecordBegin(&r, "PENALTY");
    LiveRecordInt(&r, raceNumber);
    LiveRecordInt(&r, index);
    // The record's length follows the type: a drive-through has no seconds, so its reason comes
    // right after the type word, while a time penalty has the seconds in between. A reader must
    // look at the type first.
    if (type == PENALTY_DRIVE_THROUGH) {
        LiveRecordField(&r, "DRIVETHROUGH");
    } else {
        LiveRecordField(&r, "TIME");
        LiveRecordInt(&r, seconds);
    }
    LiveRecordField(&r, LivePenaltyWord(reason));
    Send(&r);
}

// Sorts a notice by kind. New statuses and penalties go through the emitters the status dump uses,
// so a peer sees the same records live and in the dump; the other two kinds have their records
// built here.
void SrvLiveEmitComm(const RaceCommNotice* n)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    switch (n->kind) {
    case RACE_COMM_STATUS:
        SrvLiveEmitDriverStatus(n->raceNumber, n->status, n->reason);
        break;
    case RACE_COMM_PENALTY_ADDED:
        SrvLiveEmitPenalty(n->raceNumber, n->penaltyIndex, n->penaltyType, n->penaltySeconds, n->penaltyReason);
        break;
    case RACE_COMM_DRIVE_THROUGH_SERVED:
        LiveRecordBegin(&r, "PENALTYCLEAR");
        LiveRecordInt(&r, n->raceNumber);
        LiveRecordInt(&r, n->penaltyIndex);
        Send(&r);
        break;
    // Carries the penalty's new seconds, not the difference.
    case RACE_COMM_PENALTY_CHANGED:
        LiveRecordBegin(&r, "PENALTYCHANGE");
        LiveRecordInt(&r, n->raceNumber);
        LiveRecordInt(&r, n->penaltyIndex);
        LiveRecordInt(&r, n->penaltySeconds);
        Send(&r);
        break;
    // Other kinds of notice have no record and are dropped.
    default:
        break;
    }
}

void SrvLiveEmitEntryRemove(int raceNumber)
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "ENTRYREMOVE");
    LiveRecordInt(&r, raceNumber);
    Send(&r);
}

// Sends two records of the same layout for one rider. The laps are zeroed first and the results of
// the queries are not tested, so both records go out even for a rider without a lap. SrvDumpStatus
// has checked the link before calling.
void SrvLiveEmitBestAndLast(int raceNumber, int session)
{
    LapRecord best{}, last{};
    int bestNumber = 0, laps = 0;
    RaceSrvGetBestLap(raceNumber, session, &best, &bestNumber);
    RaceSrvGetLastLap(raceNumber, session, &last);
    RaceSrvGetLapCount(raceNumber, session, &laps);
    // The number differs in meaning: the best lap has its own lap number, the last lap the count
    // of laps. With a best lap number of 5 and a count of 7, BESTLAP ends up with 5 and LASTLAP
    // with 7.
    const struct {
        const char* word;
        const LapRecord* lap;
        int number;
    } rows[] = {{"BESTLAP", &best, bestNumber}, {"LASTLAP", &last, laps}};
    for (const auto& row : rows) {
        LiveRecord r;
        LiveRecordBegin(&r, row.word);
        LiveRecordInt(&r, raceNumber);
        LiveRecordInt(&r, LiveTimeMs(row.lap->totalTime));
        LiveRecordInt(&r, LiveTimeMs(row.lap->lapTime));
        LiveRecordInt(&r, row.number);
        for (float split : row.lap->split)
            LiveRecordInt(&r, LiveTimeMs(split));
        LiveRecordFloat(&r, "%.1f", row.lap->topSpeed);
        Send(&r);
    }
}

// First one TRACKDATA record with the timing lines and the number of segments, then one
// TRACKSEGMENT record for each, numbered from 0, so the peer knows how many to expect.
void SrvLiveEmitTrack()
{
    int count = 0, stride = 0, rows = 0, perTile = 0;
    const SrvCentreSegment* segments = nullptr;
    float latMin = 0, latMax = 0;
    EngPhyTrackGetLayerInfo(SERVER_WORLD, 0, &count, &segments, &latMin, &latMax, &stride, &rows, &perTile);
    // Without a centre line the count becomes 0: the timing lines are still sent and no segment is
    // read.
    if (!segments || count < 0)
        count = 0;
    RaceTimingLinesRecord lines{};
    RaceSrvGetTimingLines(&lines);
    LiveRecord r;
    LiveRecordBegin(&r, "TRACKDATA");
    // Only the first element of each timing line is sent, here and for the splits and the speed
    // trap.
    LiveRecordFloat(&r, "%.1f", lines.finish[0]);
    for (const auto& split : lines.splits)
        LiveRecordFloat(&r, "%.1f", split[0]);
    LiveRecordFloat(&r, "%.1f", lines.speedTrap[0]);
    LiveRecordInt(&r, count);
    Send(&r);
    for (int i = 0; i < count; ++i) {
        LiveRecordBegin(&r, "TRACKSEGMENT");
        LiveRecordInt(&r, i);
        const SrvCentreSegment& s = segments[i];
        // Rounded to the nearest whole number before the cast, so a kind held as 0.9999 is sent as
        // 1 and not cut to 0.
        LiveRecordInt(&r, static_cast<int>(std::lround(s.kind)));
        for (float v : {s.length, s.radius, s.heading, s.startX, s.startZ, s.endHeight})
            LiveRecordFloat(&r, "%.3f", v);
        Send(&r);
    }
}

// Called for each contact StreamPeriodic lets through, with the link already checked there. When
// contacts with only one known rider are asked for, the other number is sent as -1.
void SrvLiveEmitContact(int timeMs, int raceNumberA, int raceNumberB, float speed)
{
    LiveRecord r;
    LiveRecordBegin(&r, "CONTACT");
    LiveRecordInt(&r, timeMs);
    LiveRecordInt(&r, raceNumberA);
    LiveRecordInt(&r, raceNumberB);
    LiveRecordFloat(&r, "%.1f", speed);
    Send(&r);
}

void SrvLiveEmitEnd()
{
    if (!SrvLiveStreaming(nullptr))
        return;
    LiveRecord r;
    LiveRecordBegin(&r, "END");
    Send(&r);
}
