// What a newly admitted client receives, in a fixed order, to build its copy
// of the race event; the tyre sets re-sent when a spectator starts to ride;
// and what riders send back: their setup, track-surface tiles, tyre wear.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_results.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_entries.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/worlds.h"

namespace {

// Room for one message while it is being put together; each block of laps must fit here with its
// three leading integers.
constexpr int PAYLOAD_ROOM = 2000;
// A rider's laps are split into blocks of this size, so 45 laps go out as 20, 20 and 5.
constexpr int LAPS_PER_MESSAGE = 20;
constexpr int ENTITY_DATA_ROOM = 2000;
constexpr int PEER_DATA_ROOM = 1100;
// Rows 0, 1 and 3 are the groove, marbles and wet layers in SrvOnWorldDataTile; row 2 is turned
// away there.
constexpr int WORLD_ROWS = 4;

// These numbers go out as the message class, so changing one changes what the client sees. The
// subtype is 0 except for the tyre classes, where it is the set's index, and CLASS_LEFT_RIDER,
// where it is the race number.
enum SyncClass {
    CLASS_HEADER = 1,
    CLASS_SESSION = 2,
    CLASS_SESSION_INDEX = 3,
    CLASS_ENTRY = 4,
    CLASS_STATUS = 5,
    CLASS_LAPS = 6,
    CLASS_LEFT_RIDER = 7,
    CLASS_PENALTIES = 8,
    CLASS_WEATHER = 9,
    CLASS_PIT_STALLS = 11,
    CLASS_ENTRY_STALL = 12,
    CLASS_PIT_BOARDS = 13,
    CLASS_TIMING_LINES = 14,
    CLASS_GRID = 15,
    CLASS_FRONT_TYRES = 16,
    CLASS_REAR_TYRES = 17,
};

// Gives the row in gSrvClients, or -1. The inUse test keeps an id left behind in a released row
// from matching.
int FindRow(int clientId)
{
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i)
        if (gSrvClients[i].inUse == 1 && gSrvClients[i].clientId == clientId)
            return i;
    return -1;
}

// Hands no result back, so a message that fails to go out does not stop the sequence its caller is
// sending.
void Send(int clientId, int cls, int subtype, const void* bytes, int length)
{
    EngNetServerSendGameMessage(clientId, cls, subtype, bytes, length);
}

// Sends only the b.length bytes written so far, not the whole room behind the buffer.
void SendBuffer(int clientId, int cls, const BinBuffer& b)
{
    Send(clientId, cls, 0, b.data, b.length);
}

// Writes two int32 values, race number then stall, which fill the eight bytes exactly. With
// broadcast set, clientId is not used.
void SendEntryStall(int clientId, int raceNumber, bool broadcast)
{
    int stall = 0;
    RaceSrvGetEntryPitStall(raceNumber, &stall);
    uint8_t bytes[8];
    BinBuffer b;
    BufWriterInit(&b, bytes, sizeof bytes);
    BufWriteS32(&b, raceNumber);
    BufWriteS32(&b, stall);
    if (broadcast)
        EngNetServerBroadcastGameMessage(CLASS_ENTRY_STALL, 0, bytes, b.length);
    else
        SendBuffer(clientId, CLASS_ENTRY_STALL, b);
}

// Sends one three-byte message per worn set, with the set's index as subtype. A set whose wear is
// all zero is passed over, so the receiver hears nothing of it: wear 0, 0, 5 at index 3 goes out
// as subtype 3, while 0, 0, 0 is not sent.
void SendWornSets(int clientId, const ServerClient& c)
{
    const struct {
        int cls;
        int count;
        const SrvTyreSet* sets;
    } lists[] = {{CLASS_FRONT_TYRES, c.frontTyreSetCount, c.frontTyreSets},
                 {CLASS_REAR_TYRES, c.rearTyreSetCount, c.rearTyreSets}};
    for (const auto& l : lists) {
        // The count is held to 0..SRV_TYRE_SETS so that the loop cannot run past the array,
        // whatever the client's row says.
        const int count = l.count < 0 ? 0 : (l.count > SRV_TYRE_SETS ? SRV_TYRE_SETS : l.count);
        for (int i = 0; i < count; ++i) {
            const uint8_t* w = l.sets[i].wear;
            if (w[0] | w[1] | w[2])
                Send(clientId, l.cls, i, w, 3);
        }
    }
}

void SendLeftRider(int clientId, const ServerClient& c)
{
    // Zeroed first because strncpy below writes no terminator when a text has 31 characters or
    // more; the zero already in the field ends it.
    JoinRequest j{};
    // The two arrays are paired by position: a text added to one needs its field at the same place
    // in the other.
    const char* texts[8] = {c.name,   c.bikeId,      c.bikePaint, c.riderModel,
                            c.helmet, c.helmetPaint, c.suitPaint, c.ridingStyle};
    char* fields[8] = {j.name,   j.bikeId,      j.bikePaint, j.riderModel,
                       j.helmet, j.helmetPaint, j.suitPaint, j.ridingStyle};
    for (int i = 0; i < 8; ++i)
        std::strncpy(fields[i], texts[i], 31);
    j.raceNumber = c.raceNumber;
    Send(clientId, CLASS_LEFT_RIDER, c.raceNumber, &j, sizeof j);
}

} // namespace

// For each entry sends an entry message and then its pit stall. The entry message holds the
// number, four texts and a flag; the rider id and tag are fetched because the getter fills them,
// but they are not sent.
int SrvSendEntriesToClient(int clientId)
{
    int count = 0;
    RaceSrvGetEntryCount(&count);
    uint8_t bytes[PAYLOAD_ROOM];
    for (int i = 0; i < count; ++i) {
        int n = 0;
        RaceSrvGetEntryNumber(i, &n);
        // Declared inside the loop, so an entry for which the getter writes nothing does not
        // inherit the texts of the entry before it.
        char name[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE] = "", bikeShort[RACE_BIKE_SHORT_SIZE] = "";
        char category[RACE_CATEGORY_SIZE] = "", tag[RACE_TAG_SIZE] = "";
        uint8_t riderId[RACE_RIDER_ID_SIZE] = {};
        RaceSrvGetEntryInfo(n, name, bike, bikeShort, category, riderId, tag);
        int present = 0;
        RaceSrvIsEntryPresent(n, &present);
        BinBuffer b;
        BufWriterInit(&b, bytes, sizeof bytes);
        BufWriteS32(&b, n);
        BufWriteString(&b, name);
        BufWriteString(&b, bike);
        BufWriteString(&b, bikeShort);
        BufWriteString(&b, category);
        // The flag is inverted on the wire: 0 for a present entry, 1 for an absent one.
        BufWriteS32(&b, present ? 0 : 1);
        SendBuffer(clientId, CLASS_ENTRY, b);
        SendEntryStall(clientId, n, false);
    }
    return 0;
}

// Returns 1 and sends nothing when the session is not active or cannot be queried. Otherwise each
// entry gets a status message, its laps in blocks, and one penalty message if it has penalties.
int SrvSendSessionTimingToClient(int clientId, int session)
{
    int active = 0;
    if (RaceSrvIsSessionActive(session, &active) != 0 || !active)
        return 1;
    int count = 0;
    RaceSrvGetEntryCount(&count);
    uint8_t bytes[PAYLOAD_ROOM];
    for (int i = 0; i < count; ++i) {
        int n = 0;
        RaceSrvGetEntryNumber(i, &n);
        int status = 0, reason = 0;
        RaceSrvGetEntryStatus(n, session, &status, &reason);
        BinBuffer b;
        BufWriterInit(&b, bytes, sizeof bytes);
        BufWriteS32(&b, session);
        BufWriteS32(&b, n);
        BufWriteS32(&b, status);
        BufWriteS32(&b, reason);
        SendBuffer(clientId, CLASS_STATUS, b);

        int laps = 0;
        RaceSrvGetLapCount(n, session, &laps);
        // With 45 laps, first takes 0, 20 and 40 and chunk is 20, 20 and 5. A rider without laps
        // gets no lap message.
        for (int first = 0; first < laps; first += LAPS_PER_MESSAGE) {
            const int chunk = laps - first < LAPS_PER_MESSAGE ? laps - first : LAPS_PER_MESSAGE;
            // The same bytes are used again for each message, so the previous one must have been
            // sent before the buffer is restarted here.
            BufWriterInit(&b, bytes, sizeof bytes);
            BufWriteS32(&b, session);
            BufWriteS32(&b, n);
            // The block says how many laps follow but not which lap is the first, so the blocks
            // have to go out in lap order.
            BufWriteS32(&b, chunk);
            for (int k = first; k < first + chunk; ++k) {
                LapRecord lap{};
                // The getter fills the marks as well, but they are left out of the message.
                int marks[RACE_LAP_MARKS] = {};
                RaceSrvGetLap(n, session, k, &lap, marks);
                BufWriteFloat(&b, lap.lapTime);
                BufWriteFloat(&b, lap.totalTime);
                for (float split : lap.split)
                    BufWriteFloat(&b, split);
                BufWriteFloat(&b, lap.topSpeed);
                BufWriteS32(&b, lap.flags);
            }
            SendBuffer(clientId, CLASS_LAPS, b);
        }

        int penalties = 0;
        RaceSrvGetPenaltyCount(n, session, &penalties);
        if (penalties > 0) {
            // Three leading integers, then four for each penalty: reason, lap, type, seconds.
            BufWriterInit(&b, bytes, sizeof bytes);
            BufWriteS32(&b, session);
            BufWriteS32(&b, n);
            BufWriteS32(&b, penalties);
            for (int k = 0; k < penalties; ++k) {
                int preason = 0, lap = 0, type = 0, seconds = 0;
                RaceSrvGetPenalty(n, session, k, &preason, &lap, &type, &seconds);
                BufWriteS32(&b, preason);
                BufWriteS32(&b, lap);
                BufWriteS32(&b, type);
                BufWriteS32(&b, seconds);
            }
            SendBuffer(clientId, CLASS_PENALTIES, b);
        }
    }
    return 0;
}

// Sends the whole event to one client: header, track records and weather, then entries, session
// infos, the session index, timing, the riders and finally the client's own worn tyres. Returns 1
// if the client has no row.
int SrvSendRaceDataToClient(int clientId)
{
    const int row = FindRow(clientId);
    if (row < 0)
        return 1;
    // These records are static and shared between calls, so one call has to finish before another
    // begins.
    static RaceEventHeader header;
    static RaceTimingLinesRecord lines;
    static RacePitStallsRecord stalls;
    static RacePitBoardsRecord boards;
    static RaceGridSlotsRecord grid;
    static EventWeather weather;
    RaceSrvGetHeader(&header);
    RaceSrvGetTimingLines(&lines);
    RaceSrvGetPitStalls(&stalls);
    RaceSrvGetPitBoards(&boards);
    RaceSrvGetGridSlots(&grid);
    // Without a weather table the client still gets a weather message, filled with zeros.
    const EventWeather* w = SrvGetEventWeather();
    if (w)
        weather = *w;
    else
        std::memset(&weather, 0, sizeof weather);
    Send(clientId, CLASS_HEADER, 0, &header, sizeof header);
    // On the wire the splits come before the speed trap, as the client
    // reads them: not the getter's order.
    float wire[15];
    // Floats 0 to 2 are the finish line, 3 to 11 the splits and 12 to 14 the speed trap.
    std::memcpy(wire, lines.finish, sizeof lines.finish);
    std::memcpy(wire + 3, lines.splits, sizeof lines.splits);
    std::memcpy(wire + 12, lines.speedTrap, sizeof lines.speedTrap);
    // Stops the build if the record grows or shrinks, since the offsets above are written out by
    // hand for 15 floats.
    static_assert(sizeof wire == sizeof lines);
    Send(clientId, CLASS_TIMING_LINES, 0, wire, sizeof wire);
    Send(clientId, CLASS_PIT_STALLS, 0, &stalls, sizeof stalls);
    Send(clientId, CLASS_PIT_BOARDS, 0, &boards, sizeof boards);
    Send(clientId, CLASS_GRID, 0, &grid, sizeof grid);
    Send(clientId, CLASS_WEATHER, 0, &weather, sizeof weather);

    SrvSendEntriesToClient(clientId);

    const int kind = header.kind;
    // A testing day has sessions 0 and 1, a race weekend 0 to 4. For another kind the limit is -1
    // and the loop below does not run.
    const int lastSession = kind == RACE_KIND_TESTING_DAY ? 1 : (kind == RACE_KIND_RACE_WEEKEND ? 4 : -1);
    static RaceSessionInfo info;
    for (int s = 0; s <= lastSession; ++s)
        if (RaceSrvGetSessionInfo(s, &info) == 0)
            Send(clientId, CLASS_SESSION, 0, &info, sizeof info);

    // Sent after the session infos it points into.
    int index = 0;
    RaceSrvGetSessionIndex(&index);
    uint8_t bytes[4];
    BinBuffer b;
    BufWriterInit(&b, bytes, sizeof bytes);
    BufWriteS32(&b, index);
    SendBuffer(clientId, CLASS_SESSION_INDEX, b);

    if (kind == RACE_KIND_TESTING_DAY) {
        SrvSendSessionTimingToClient(clientId, 1);
    } else {
        // Inactive sessions are refused inside the call, so trying all four sends only those that
        // have timing.
        for (int s = 1; s <= 4; ++s)
            SrvSendSessionTimingToClient(clientId, s);
    }

    // Takes riders who are past the connected state and hold a race number. The receiving client's
    // own row is not excluded.
    for (const ServerClient& c : gSrvClients)
        if (c.inUse == 1 && !c.spectator && c.state != SRV_CLIENT_CONNECTED && c.raceNumber != 0)
            SendLeftRider(clientId, c);

    // A spectator has no need of worn sets yet; SrvSendTyreSets delivers them when he starts to
    // ride.
    if (!gSrvClients[row].spectator)
        SendWornSets(clientId, gSrvClients[row]);
    return 0;
}

// The worn sets go to this client alone, while his pit stall is broadcast. Returns 1 if the client
// has no row.
int SrvSendTyreSets(int clientId)
{
    const int row = FindRow(clientId);
    if (row < 0)
        return 1;
    SendWornSets(clientId, gSrvClients[row]);
    SendEntryStall(clientId, gSrvClients[row].raceNumber, true);
    return 0;
}

// Stores a rider's setup in the row whose entity key matches. Only a rider still in the connected
// state is considered; data for any other row is ignored, and the result is 0 in every case.
int SrvOnEntityData(int entityKey)
{
    for (ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.state != SRV_CLIENT_CONNECTED || c.spectator || c.entityKey != entityKey)
            continue;
        static uint8_t data[ENTITY_DATA_ROOM];
        int length = 0;
        if (EngNetServerGetEntityData(entityKey, &length, data) != 0)
            return 0;
        // Held at zero because a negative length would turn into a huge size_t in the copy below.
        if (length < 0)
            length = 0;
        // Bytes beyond the setup's size are dropped.
        if (length > SRV_SETUP_SIZE)
            length = SRV_SETUP_SIZE;
        // A shorter setup leaves the rest zero, never the previous bytes.
        std::memset(c.setup, 0, sizeof c.setup);
        std::memcpy(c.setup, data, static_cast<size_t>(length));
        return 0;
    }
    return 0;
}

// Adds one tile of track-surface rows to the server world. The layer is the low byte of rowArg, so
// 0x103 selects row 3. Tiles that do not fit the layer are ignored and 0 is returned all the same.
int SrvOnWorldDataTile(int rowArg, int tile)
{
    const int row = rowArg & 0xFF;
    if (row >= WORLD_ROWS || row == 2 || tile < 0)
        return 0;
    // Everything starts at 0, so if the engine fills nothing in, the rowsPerTile test below
    // rejects the tile before the division.
    int stride = 0, rows = 0, cellBytes = 0, rowsPerTile = 0;
    EngPhyTrackGetLayerSize(SERVER_WORLD, 0, &stride, &rows, &cellBytes, &rowsPerTile);
    // The tile count is rounded up so that a partly filled last tile is accepted: 100 rows at 16
    // per tile give 115 / 16 = 7, so tiles 0 to 6 pass.
    if (rowsPerTile <= 0 || tile >= (rows + rowsPerTile - 1) / rowsPerTile)
        return 0;
    uint8_t* tileBytes = nullptr;
    if (EngNetServerGetWorldTile(row, &tileBytes) != 0 || !tileBytes)
        return 0;
    // The tile holds the layer's int32 cells as the client sent them.
    const int32_t* values = reinterpret_cast<const int32_t*>(tileBytes);
    if (row == 0)
        EngPhyTrackGrooveAddRows(SERVER_WORLD, 0, values, tile);
    else if (row == 1)
        EngPhyTrackMarblesAddRows(SERVER_WORLD, 0, values, tile);
    else
        EngPhyTrackWetAddRows(SERVER_WORLD, 0, nullptr, values, tile);
    return 0;
}

// Stores a rider's report of wear on one tyre set, which SendWornSets can later send back. An
// unknown client gives 1; a message that is no valid report gives 0 and changes nothing.
int SrvStoreTyreSet(int clientId)
{
    const int row = FindRow(clientId);
    if (row < 0)
        return 1;
    static uint8_t data[PEER_DATA_ROOM];
    int kind = 0, length = 0;
    if (EngNetServerGetPeerDataMsg(clientId, &kind, &length, data) != 0)
        return 0;
    // Index and three wear bytes; anything shorter is not a tyre report.
    if (length < 7 || (kind != DATA_FRONT_TYRE_WEAR && kind != DATA_REAR_TYRE_WEAR))
        return 0;
    BinBuffer b;
    BufReaderInit(&b, data, length);
    const int index = BufReadS32(&b);
    ServerClient& c = gSrvClients[row];
    const int count = kind == DATA_FRONT_TYRE_WEAR ? c.frontTyreSetCount : c.rearTyreSetCount;
    // Checked against the array size as well as the count, because the count itself is not known
    // to stay within SRV_TYRE_SETS.
    if (index < 0 || index >= count || index >= SRV_TYRE_SETS)
        return 0;
    SrvTyreSet& set = kind == DATA_FRONT_TYRE_WEAR ? c.frontTyreSets[index] : c.rearTyreSets[index];
    // The wear starts after the four-byte index, at bytes 4 to 6, hence the minimum length of 7
    // above.
    std::memcpy(set.wear, data + 4, 3);
    return 0;
}

// Connects the engine's entry points to the handlers; the small functions drop arguments a handler
// does not take. Some ids do not match by name: GE_SRV_SEND_ENTRY leads to SrvOnEntityData and
// GE_SRV_FORWARD_REQUEST to SrvOnWorldDataTile.
void SrvBindRaceEntries()
{
    GameEntryBind(GE_SRV_FRAME, [](int a, int b) { return SrvUpdateFrame(a, b); });
    GameEntryBind(GE_SRV_CLIENT_SYNC, [](int a, int) { return SrvSendRaceDataToClient(a); });
    GameEntryBind(GE_SRV_SEND_TYRE_SETS, [](int a, int) { return SrvSendTyreSets(a); });
    GameEntryBind(GE_SRV_SEND_ENTRY, [](int a, int) { return SrvOnEntityData(a); });
    GameEntryBind(GE_SRV_FORWARD_REQUEST, [](int a, int b) { return SrvOnWorldDataTile(a, b); });
    GameEntryBind(GE_SRV_STORE_TYRE_SET, [](int a, int) { return SrvStoreTyreSet(a); });
    GameEntryBind(GE_SRV_DUMP_STATUS, [](int, int) { return SrvDumpStatus(); });
    GameEntryBind(GE_SRV_SAVE_TESTING, SrvSaveTestingDay);
}
