// The three descriptions of the race server the network layer keeps and
// sends for it: the server data every client receives, the server
// information and the host data for the master servers.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/race_event.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

constexpr int INFO_ROOM = 300;

// Server data: 324 bytes, texts zero-padded.
//   0 track id[32]  32 layout id[32]  64 track paint[32]  96 categories[100]
//   196 allowed bikes[100]  296 damage  300 dynamic surface disabled
//   304 realistic weather  308 force cockpit  312 no aids
//   316 limited tyre sets  320 event kind (int32 each)
void PutText(uint8_t* dst, int size, const char* text)
{
    const size_t n = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(dst, text, n);
}

void PutInt(uint8_t* dst, int value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A session length in the host data's byte: a longer one reads as the
// longest the byte holds rather than wrapping to a short one.
int LengthByte(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

bool AllZero(const uint8_t* id)
{
    for (int i = 0; i < 9; ++i)
        if (id[i])
            return false;
    return true;
}

} // namespace

int SrvPublishServerInfo()
{
    const EventSettings& s = gSrvEvent;
    uint8_t data[324] = {};
    PutText(data + 0, 32, s.trackId);
    PutText(data + 32, 32, s.layoutId);
    PutText(data + 64, 32, s.trackPaint);
    PutText(data + 96, 100, s.categoryList);
    PutText(data + 196, 100, s.allowedBikes);
    const int ints[] = {s.damage, s.dynamicSurfaceDisabled, s.realisticWeather, s.forceCockpit,
                        s.noAids, s.limitedTyreSets,        s.eventKind};
    for (int i = 0; i < 7; ++i)
        PutInt(data + 296 + 4 * i, ints[i]);
    EngNetServerSetServerData(data, static_cast<int>(sizeof data));

    // Server information: track and layout lines, the surface checks (the
    // third plus the race event's lines checksum), then the riders' second
    // ids. The count is of the ids written, so a reader never looks past
    // the blob for ids that did not fit.
    uint8_t info[INFO_ROOM];
    BinBuffer b;
    BufWriterInit(&b, info, sizeof info);
    BufWriteLine(&b, s.trackId);
    BufWriteLine(&b, s.layoutId);
    int sums[3] = {};
    EngPhyTrackGetChecksums(SERVER_WORLD, &sums[0], &sums[1], &sums[2]);
    int lines = 0;
    RaceSrvGetLinesChecksum(&lines);
    BufWriteS32(&b, sums[0]);
    BufWriteS32(&b, sums[1]);
    BufWriteS32(&b, static_cast<int>(static_cast<uint32_t>(sums[2]) + static_cast<uint32_t>(lines)));
    uint8_t* countAt = BufReserve(&b, 4);
    int written = 0;
    for (const ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.state != SRV_CLIENT_CONNECTED || c.spectator || AllZero(c.secondId))
            continue;
        if (BufWriteBytes(&b, c.secondId, 9) != 0)
            break;
        ++written;
    }
    if (countAt)
        PutInt(countAt, written);
    EngNetServerSetServerInfo(info, b.length);

    // Host data: flags and numbers truncated to their low byte, lengths
    // held at 255.
    uint8_t host[INFO_ROOM];
    BufWriterInit(&b, host, sizeof host);
    BufWriteU8(&b, gSrvDedicated ? 1 : 0);
    BufWriteString(&b, s.trackId);
    BufWriteString(&b, s.layoutId);
    BufWriteString(&b, s.categoryList);
    BufWriteString(&b, s.allowedBikes);
    BufWriteU8(&b, s.eventKind);
    const int session = gRaceSrv.currentSession;
    if (s.eventKind == EVENT_OFFLINE_TESTING || s.eventKind == EVENT_TESTING_DAY) {
        BufWriteU8(&b, session);
    } else if (s.quickRace) {
        const int bytes[] = {
            0,      LengthByte(s.qualifyMinutes), 0, s.warmupLap ? 1 : 0, LengthByte(s.raceLength), s.raceLengthInLaps,
            session};
        for (int v : bytes)
            BufWriteU8(&b, v);
    } else {
        const int flags = (s.sightingLap ? 2 : 0) | (s.warmupLap ? 1 : 0);
        const int bytes[] = {LengthByte(s.practiceMinutes),
                             LengthByte(s.qualifyMinutes),
                             LengthByte(s.warmupMinutes),
                             flags,
                             LengthByte(s.raceLength),
                             s.raceLengthInLaps,
                             session};
        for (int v : bytes)
            BufWriteU8(&b, v);
    }
    const int tail[] = {s.realisticWeather, s.fixedCondition, s.forceCockpit, s.noAids, s.limitedTyreSets};
    for (int v : tail)
        BufWriteU8(&b, v);
    EngNetServerSetHostData(host, b.length);
    return 0;
}
