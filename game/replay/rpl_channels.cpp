// One put and one get per replay channel, the records as the files store
// them, the rider samples, and the marks. Puts and gets hand the recorder's
// result on; without a stream they fail quietly.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/replay/rpl_sample.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"

namespace {

// Rider timing (channel 8), 40 bytes.
struct TimingRecord {
    float lastLap;
    // The 16-bit fields carry 0 to 65535; the put narrows them from int.
    uint16_t lapCount;
    // Keeps bestLap at byte 8 and is written as 0, so no byte of the record is left undefined.
    uint16_t zero;
    float bestLap;
    uint16_t bestLapNumber;
    uint16_t position;
    float raceTime;
    float gap;
    int32_t lapsBehind;
    int32_t status;
    int32_t offTrack;
    int32_t finished;
};
static_assert(sizeof(TimingRecord) == 40, "rider timing record of the replay file");

// The setup words the rider extra record (channel 9) carries.
constexpr int kExtraWords[12] = {0, 1, 2, 3, 4, 25, 26, 32, 33, 34, 35, 36};
constexpr int kSetupBytes = 716;

bool RowValid(int row)
{
    return row >= 0 && row < RPL_MAX_RIDERS;
}

int PutSparse(int key, int slot, const void* item)
{
    if (gRplStream == 0)
        return 1;
    return EngRecPutSparse(gRplStream, key, slot, item);
}

int GetSparse(int key, int slot, void* item)
{
    if (gRplStream == 0)
        return 1;
    return EngRecGetSparse(gRplStream, key, slot, item);
}

int PutArray(int key, const void* records, int count, int most)
{
    if (gRplStream == 0)
        return 1;
    // A negative count becomes 0 and a count above most is cut, so only the first records are
    // stored.
    return EngRecPutArray(gRplStream, key, std::clamp(count, 0, most), records);
}

// Clears the count first, so without a stream the caller sees an empty array.
int GetArray(int key, void* records, int* count)
{
    *count = 0;
    if (gRplStream == 0)
        return 1;
    return EngRecGetArray(gRplStream, key, count, records);
}

// Layer 0 is the groove, 1 the marbles and 2 the wetness; the getters must use the same numbers.
int PutLayer(int layer, const uint8_t* cells, const uint8_t* bandFlags)
{
    if (gRplStream == 0)
        return 1;
    // Each tile is one band of full rows, so the bands' flags are the tiles'.
    return EngRecPutGrid(gRplStream, RPL_CH_TRACK_LAYERS, layer, cells, bandFlags);
}

int GetLayer(int layer, uint8_t** cells, uint8_t** tileFlags)
{
    *cells = nullptr;
    if (tileFlags)
        *tileFlags = nullptr;
    if (gRplStream == 0)
        return 1;
    return EngRecGetGrid(gRplStream, RPL_CH_TRACK_LAYERS, layer, cells, tileFlags);
}

// Sizes travel in thousandths as 16 bits: 0.25 becomes 250, while 70 would be 70000 and is held at
// 65535, read back as 65.535.
uint16_t Milli(float size)
{
    const float v = size * 1000.0f;
    // Written as a negated test so that NaN also gives 0; converting NaN to an integer is
    // undefined.
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
}

// Copies rather than casts, so the point needs no alignment and no aliasing rule is broken; w must
// hold a whole point.
void Words(uint32_t* w, const void* point)
{
    std::memcpy(w, point, RPL_TRAIL_POINT_BYTES);
}

// Moves the bits, not the value: the words of a point hold floats and ints alike.
float AsFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

uint32_t FromFloat(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

void PutU16(uint8_t* at, uint16_t v)
{
    std::memcpy(at, &v, 2);
}

uint16_t GetU16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Only alpha is recorded, so both colours come back white: 0x80123456 is stored as 128 and returns
// as 0x80ffffff.
uint32_t White(uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | 0xffffffu;
}

} // namespace

// ---- Records of the trail channels -----------------------------------------------
// A trail point is 22 words: 4 ints, 2 sizes, 12 corner floats, 2 colours, 2 ints.

void RplSkidFromPoint(uint8_t* record, const void* point)
{
    uint32_t w[22];
    Words(w, point);
    // Bytes 70 and 71 are not filled below, so clearing first keeps them 0 in the record.
    std::memset(record, 0, 80);
    // The twelve corner floats, words 6 to 17, go first; the sizes follow at byte 48, the four
    // ints at 52, the alphas at 68 and the last two ints at 72.
    std::memcpy(record, &w[6], 48);
    PutU16(record + 48, Milli(AsFloat(w[4])));
    PutU16(record + 50, Milli(AsFloat(w[5])));
    std::memcpy(record + 52, &w[0], 16);
    record[68] = static_cast<uint8_t>(w[18] >> 24);
    record[69] = static_cast<uint8_t>(w[19] >> 24);
    std::memcpy(record + 72, &w[20], 8);
}

void RplSkidToPoint(void* point, const uint8_t* record)
{
    // All 22 words are filled below, from the offsets RplSkidFromPoint uses; a layout change must
    // be made in both.
    uint32_t w[22] = {};
    std::memcpy(&w[6], record, 48);
    // Comes back in steps of a thousandth: 0.1234 was stored as 123 and returns as 0.123.
    w[4] = FromFloat(GetU16(record + 48) / 1000.0f);
    w[5] = FromFloat(GetU16(record + 50) / 1000.0f);
    std::memcpy(&w[0], record + 52, 16);
    w[18] = White(record[68]);
    w[19] = White(record[69]);
    std::memcpy(&w[20], record + 72, 8);
    std::memcpy(point, w, RPL_TRAIL_POINT_BYTES);
}

// Differs from the skid record only in the four leading ints: word 0 shrinks to one byte and words
// 1 to 3 start at byte 56.
void RplWakeFromPoint(uint8_t* record, const void* point)
{
    uint32_t w[22];
    Words(w, point);
    std::memset(record, 0, 80);
    std::memcpy(record, &w[6], 48);
    PutU16(record + 48, Milli(AsFloat(w[4])));
    PutU16(record + 50, Milli(AsFloat(w[5])));
    // Only the low byte is kept, so values 0 to 255 survive.
    record[52] = static_cast<uint8_t>(w[0]);
    std::memcpy(record + 56, &w[1], 12);
    record[68] = static_cast<uint8_t>(w[18] >> 24);
    record[69] = static_cast<uint8_t>(w[19] >> 24);
    std::memcpy(record + 72, &w[20], 8);
}

void RplWakeToPoint(void* point, const uint8_t* record)
{
    uint32_t w[22] = {};
    std::memcpy(&w[6], record, 48);
    w[4] = FromFloat(GetU16(record + 48) / 1000.0f);
    w[5] = FromFloat(GetU16(record + 50) / 1000.0f);
    w[0] = record[52];
    std::memcpy(&w[1], record + 56, 12);
    w[18] = White(record[68]);
    w[19] = White(record[69]);
    std::memcpy(&w[20], record + 72, 8);
    std::memcpy(point, w, RPL_TRAIL_POINT_BYTES);
}

// ---- Session and track channels -----------------------------------------------------

int RplPutWeather(int code, float windSpeed, float windDirection)
{
    uint8_t rec[12];
    std::memcpy(rec, &code, 4);
    std::memcpy(rec + 4, &windSpeed, 4);
    std::memcpy(rec + 8, &windDirection, 4);
    return PutSparse(RPL_CH_WEATHER, 0, rec);
}

int RplGetWeather(int* code, float* windSpeed, float* windDirection)
{
    // Zeroed so that a get without a stream bounds and returns known values; the outputs are
    // written whatever the result.
    uint8_t rec[12] = {};
    const int r = GetSparse(RPL_CH_WEATHER, 0, rec);
    // Held as a world holds its weather: the scene has sky and light for
    // clear, cloudy and rain only, and turns its objects by the wind.
    SessionWeather w{};
    std::memcpy(&w.condition, rec, 4);
    std::memcpy(&w.windSpeed, rec + 4, 4);
    std::memcpy(&w.windDirection, rec + 8, 4);
    SessionWeatherBound(&w);
    *code = w.condition;
    *windSpeed = w.windSpeed;
    *windDirection = w.windDirection;
    return r;
}

int RplPutWetness(float wetness, const uint8_t* cells, const uint8_t* bandFlags)
{
    // Wetness is split: the single value in its own channel, the cells in layer 2. Both puts run
    // even when the first fails, and the result is nonzero if either failed.
    const int r = PutSparse(RPL_CH_TRACK_WETNESS, 0, &wetness);
    return r | PutLayer(2, cells, bandFlags);
}

int RplGetWetness(float* wetness, uint8_t** cells, uint8_t** tileFlags)
{
    *wetness = 0.0f;
    const int r = GetSparse(RPL_CH_TRACK_WETNESS, 0, wetness);
    return r | GetLayer(2, cells, tileFlags);
}

int RplPutGroove(const uint8_t* cells, const uint8_t* bandFlags)
{
    return PutLayer(0, cells, bandFlags);
}

int RplGetGroove(uint8_t** cells, uint8_t** tileFlags)
{
    return GetLayer(0, cells, tileFlags);
}

int RplPutMarbles(const uint8_t* cells, const uint8_t* bandFlags)
{
    return PutLayer(1, cells, bandFlags);
}

int RplGetMarbles(uint8_t** cells, uint8_t** tileFlags)
{
    return GetLayer(1, cells, tileFlags);
}

int RplPutEventKind(int kind)
{
    return PutSparse(RPL_CH_EVENT_KIND, 0, &kind);
}

int RplGetEventKind(int* kind)
{
    *kind = 0;
    return GetSparse(RPL_CH_EVENT_KIND, 0, kind);
}

int RplPutSession(int session, int state, int clock, int boardValue, int leaderLaps, int raceLaps)
{
    const int32_t rec[6] = {session, state, clock, boardValue, leaderLaps, raceLaps};
    return PutSparse(RPL_CH_SESSION, 0, rec);
}

int RplGetSession(int* session, int* state, int* clock, int* boardValue, int* leaderLaps, int* raceLaps)
{
    int32_t rec[6] = {};
    const int r = GetSparse(RPL_CH_SESSION, 0, rec);
    *session = rec[0];
    *state = rec[1];
    *clock = rec[2];
    *boardValue = rec[3];
    *leaderLaps = rec[4];
    *raceLaps = rec[5];
    return r;
}

int RplPutSessionData(int pitExitLight, int startLights, const int32_t* raceNumbers)
{
    // Lights at 0 and 1, ten race numbers from 2 to 11. The rest starts at 0, so a null
    // raceNumbers stores ten zeros.
    int32_t rec[12] = {pitExitLight, startLights};
    if (raceNumbers)
        std::memcpy(rec + 2, raceNumbers, 10 * sizeof(int32_t));
    return PutSparse(RPL_CH_SESSION_DATA, 0, rec);
}

int RplGetSessionData(int* pitExitLight, int* startLights, int32_t* raceNumbers)
{
    int32_t rec[12] = {};
    const int r = GetSparse(RPL_CH_SESSION_DATA, 0, rec);
    *pitExitLight = rec[0];
    *startLights = rec[1];
    // raceNumbers must have room for ten ints and, unlike in the put, may not be null; after a get
    // without a stream it receives zeros.
    std::memcpy(raceNumbers, rec + 2, 10 * sizeof(int32_t));
    return r;
}

int RplPutValue7(int flagLevel)
{
    return PutSparse(RPL_CH_VALUE_7, 0, &flagLevel);
}

int RplGetValue7(int* flagLevel)
{
    *flagLevel = 0;
    return GetSparse(RPL_CH_VALUE_7, 0, flagLevel);
}

// ---- Rider channels -------------------------------------------------------------------

int RplPutRiderTiming(int row, float lastLap, int lapCount, float bestLap, int bestLapNumber, int position,
                      float raceTime, float gap, int lapsBehind, int status, int offTrack, int finished)
{
    if (!RowValid(row))
        return 1;
    TimingRecord t{lastLap,
                   static_cast<uint16_t>(lapCount),
                   0,
                   bestLap,
                   static_cast<uint16_t>(bestLapNumber),
                   static_cast<uint16_t>(position),
                   raceTime,
                   gap,
                   lapsBehind,
                   status,
                   offTrack,
                   finished};
    // A position of 0 leaves the flag as it was; once raised, nothing here lowers it.
    if (position != 0)
        gReplayHeader.riders[row].timedPending = 1;
    return PutSparse(RPL_CH_RIDER_TIMING, row, &t);
}

int RplGetRiderTiming(int row, float* lastLap, int* lapCount, float* bestLap, int* bestLapNumber, int* position,
                      float* raceTime, float* gap, int* lapsBehind, int* status, int* offTrack, int* finished)
{
    TimingRecord t{};
    // An invalid row or no stream leaves the zeroed record, so each output is set to 0 and the
    // result is 1.
    const int r = RowValid(row) ? GetSparse(RPL_CH_RIDER_TIMING, row, &t) : 1;
    *lastLap = t.lastLap;
    *lapCount = t.lapCount;
    *bestLap = t.bestLap;
    *bestLapNumber = t.bestLapNumber;
    *position = t.position;
    *raceTime = t.raceTime;
    *gap = t.gap;
    *lapsBehind = t.lapsBehind;
    *status = t.status;
    *offTrack = t.offTrack;
    *finished = t.finished;
    return r;
}

int RplPutRiderExtra(int row, const void* setup)
{
    uint8_t rec[48];
    // Packs scattered setup words side by side: k = 5 takes word 25, bytes 100 to 103, to record
    // bytes 20 to 23.
    for (int k = 0; k < 12; ++k)
        std::memcpy(rec + 4 * k, static_cast<const uint8_t*>(setup) + 4 * kExtraWords[k], 4);
    return PutSparse(RPL_CH_RIDER_EXTRA, row, rec);
}

int RplGetRiderExtra(int row, void* setup)
{
    uint8_t rec[48] = {};
    const int r = GetSparse(RPL_CH_RIDER_EXTRA, row, rec);
    // On failure the setup stays untouched. On success only the twelve carried words change; the
    // others keep what the caller had there.
    if (r != 0)
        return r;
    // The highest word carried is 36, ending at byte 148. Raise the 36 here when a higher word
    // joins kExtraWords.
    static_assert(4 * 36 + 4 <= kSetupBytes);
    for (int k = 0; k < 12; ++k)
        std::memcpy(static_cast<uint8_t*>(setup) + 4 * kExtraWords[k], rec + 4 * k, 4);
    return 0;
}

int RplPutRiderStatus(int row, int status)
{
    if (status == -1 && RowValid(row))
        gReplayHeader.riders[row].leftPending = 1;
    // Shifted by one so that -1 is stored as 0; a zeroed record then reads back as -1, which is
    // what RplGetRiderStatus gives without a stream.
    const int stored = status + 1;
    return PutSparse(RPL_CH_RIDER_STATUS, row, &stored);
}

int RplGetRiderStatus(int row, int* status)
{
    int stored = 0;
    const int r = GetSparse(RPL_CH_RIDER_STATUS, row, &stored);
    *status = stored - 1;
    return r;
}

int RplPutRiderValue(int row, int value)
{
    return PutSparse(RPL_CH_RIDER_VALUE, row, &value);
}

int RplGetRiderValue(int row, int* value)
{
    *value = 0;
    return GetSparse(RPL_CH_RIDER_VALUE, row, value);
}

int RplEncodeRider(int row, int skip, const BikeTelemetry* telemetry)
{
    // A skipped rider counts as success, even without a stream.
    if (skip != 0)
        return 0;
    if (gRplStream == 0)
        return 1;
    uint8_t sample[RPL_SAMPLE_BYTES];
    RplPackSample(RPL_SAMPLE_REPLAY, sample, telemetry);
    // Playback blends two frames only where this id agrees: a bike placed
    // anew snaps instead of sliding across the track.
    const uint8_t id = static_cast<uint8_t>(telemetry->placeSequence & 0xff);
    // The id is only the low byte, so sequences 5 and 261 share the id 5.
    return EngRecPutState(gRplStream, RPL_CH_RIDER_SAMPLES, row, id, sample);
}

int RplDecodeRider(int row, BikeTelemetry* telemetry, int standaloneBike, const BikeSetup* setup)
{
    // Cleared before anything can fail, so the caller is not left with the previous frame's
    // values.
    std::memset(telemetry, 0, sizeof *telemetry);
    if (gRplStream == 0)
        return 1;
    int present = 0;
    uint8_t sample[RPL_SAMPLE_BYTES] = {};
    const int r = EngRecGetState(gRplStream, RPL_CH_RIDER_SAMPLES, row, &present, sample);
    // A rider without a sample gives 0 with telemetry all zero. The free field tells the two
    // successes apart: RplUnpackSample sets it to 1 for a replay sample.
    if (r != 0 || present == 0)
        return r;
    return RplUnpackSample(RPL_SAMPLE_REPLAY, telemetry, sample, standaloneBike, setup);
}

// ---- Effects and contacts ----------------------------------------------------------------

int RplPutSkidQuad(int slot, const void* point)
{
    // One quad per slot, 0 to RPL_SKID_SLOTS - 1; any other slot is refused before the point is
    // read.
    if (slot < 0 || slot >= RPL_SKID_SLOTS)
        return 1;
    uint8_t rec[80];
    RplSkidFromPoint(rec, point);
    return PutSparse(RPL_CH_SKID_QUADS, slot, rec);
}

int RplPutParticles14(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_A, records, count, RPL_PARTICLES_MAX);
}
int RplPutParticles15(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_B, records, count, RPL_PARTICLES_MAX);
}
int RplPutParticles16(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_C, records, count, RPL_PARTICLES_MAX);
}
int RplPutParticles17(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_D, records, count, RPL_PARTICLES_MAX);
}
// The names skip 18, so 19 and 20 go with channels E and F, and the gets must pair the same way.
int RplPutParticles19(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_E, records, count, RPL_PARTICLES_MAX);
}
int RplPutParticles20(const void* records, int count)
{
    return PutArray(RPL_CH_PARTICLES_F, records, count, RPL_PARTICLES_MAX);
}
int RplGetParticles14(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_A, records, count);
}
int RplGetParticles15(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_B, records, count);
}
int RplGetParticles16(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_C, records, count);
}
int RplGetParticles17(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_D, records, count);
}
int RplGetParticles19(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_E, records, count);
}
int RplGetParticles20(void* records, int* count)
{
    return GetArray(RPL_CH_PARTICLES_F, records, count);
}

int RplPutWake(int count, const void* points)
{
    if (gRplStream == 0)
        return 1;
    // Static, so the conversion buffer takes no stack, but two calls at once would overwrite each
    // other's records.
    static uint8_t records[RPL_WAKE_MAX][80];
    const int n = std::clamp(count, 0, RPL_WAKE_MAX);
    // The strides differ: points are RPL_TRAIL_POINT_BYTES apart, records 80. For a negative count
    // n is 0 and points is not read.
    for (int i = 0; i < n; ++i)
        RplWakeFromPoint(records[i], static_cast<const uint8_t*>(points) + i * RPL_TRAIL_POINT_BYTES);
    return EngRecPutArray(gRplStream, RPL_CH_WAKE, n, records);
}

int RplPutArray21(const void* records, int count)
{
    return PutArray(RPL_CH_ARRAY_21, records, count, RPL_COLLISIONS_MAX);
}

int RplGetArray21(void* records, int* count)
{
    return GetArray(RPL_CH_ARRAY_21, records, count);
}

// ---- Marks ----------------------------------------------------------------------------------

int RplMarkSession(int session)
{
    if (gRplStream == 0)
        return 1;
    int id = 0;
    // The mark is added and closed at once, since it stands for an instant; the session number
    // goes in value 0, not in a key.
    if (EngRecAddMark(gRplStream, &id, RPL_MARK_SESSION, 0, 0, 0) != 0)
        return 1;
    return EngRecCloseMark(gRplStream, id, session, 0, 0, 0);
}

int RplCountSessionMarks(int* count)
{
    *count = 0;
    if (gRplStream == 0)
        return 1;
    // The keys are 0 as at the add, so marks of every session are counted.
    return EngRecCountMarks(gRplStream, count, RPL_MARK_SESSION, 0, 0, 0);
}

namespace {

// The n-th closed mark matching kind and keys: its clock and four values;
// 1 (outs untouched) when there is none.
int FindMark(int n, int kind, int key1, int key2, int* clock, int* v)
{
    if (gRplStream == 0)
        return 1;
    int id = 0;
    // An id of 0 means no such mark, even when the call itself succeeds.
    if (EngRecFindMark(gRplStream, &id, n, kind, key1, key2, 0) != 0 || id == 0)
        return 1;
    return EngRecGetMark(gRplStream, id, clock, &v[0], &v[1], &v[2], &v[3]);
}

} // namespace

int RplGetSessionMark(int n, int* session, int* clock)
{
    int at = 0, v[4] = {};
    if (FindMark(n, RPL_MARK_SESSION, 0, 0, &at, v) != 0)
        return 1;
    if (session)
        *session = v[0];
    if (clock)
        *clock = at;
    return 0;
}

// Adds a mark keyed by session and row and leaves it open; RplCloseMark must later get the id
// returned here to store its two values.
int RplOpenLapMark(int* id, int session, int row)
{
    *id = 0;
    if (gRplStream == 0)
        return 1;
    return EngRecAddMark(gRplStream, id, RPL_MARK_LAP, session, row, 0);
}

int RplCloseMark(int id, int value0, int value1)
{
    if (gRplStream == 0)
        return 1;
    return EngRecCloseMark(gRplStream, id, value0, value1, 0, 0);
}

int RplLapMarkMs(float seconds)
{
    const double ms = std::round(static_cast<double>(seconds) * 1000.0);
    // 83.4567 seconds gives 83457. The bound stays under int's 2147483647, and NaN fails the
    // comparison, so both overflow and NaN give 0.
    return std::fabs(ms) < 2.0e9 ? static_cast<int>(ms) : 0;
}

int RplCountLapMarks(int* count, int session, int row)
{
    *count = 0;
    if (gRplStream == 0)
        return 1;
    return EngRecCountMarks(gRplStream, count, RPL_MARK_LAP, session, row, 0);
}

int RplGetLapMark(int n, int session, int row, int* value0, int* value1, int* clock)
{
    // v has four places because FindMark fills four; a lap mark uses the first two.
    int at = 0, v[4] = {};
    if (FindMark(n, RPL_MARK_LAP, session, row, &at, v) != 0)
        return 1;
    if (value0)
        *value0 = v[0];
    if (value1)
        *value1 = v[1];
    if (clock)
        *clock = at;
    return 0;
}

int RplMarkSpan(int session, int value0, int value1, int value2)
{
    if (gRplStream == 0)
        return 1;
    int id = 0;
    if (EngRecAddMark(gRplStream, &id, RPL_MARK_SPAN, session, 0, 0) != 0)
        return 1;
    // Value 0 is later taken off the mark's clock by RplGetSpanMark; values 1 and 2 are handed
    // back as they are.
    return EngRecCloseMark(gRplStream, id, value0, value1, value2, 0);
}

int RplCountSpanMarks(int* count, int session)
{
    *count = 0;
    if (gRplStream == 0)
        return 1;
    return EngRecCountMarks(gRplStream, count, RPL_MARK_SPAN, session, 0, 0);
}

int RplGetSpanMark(int n, int session, int* value1, int* value2, int* target)
{
    int at = 0, v[4] = {};
    if (FindMark(n, RPL_MARK_SPAN, session, 0, &at, v) != 0)
        return 1;
    *value1 = v[1];
    *value2 = v[2];
    // The stored value 0 is a distance back from the mark: clock 90000 with 5000 gives 85000.
    if (target)
        *target = at - v[0];
    return 0;
}
