// Admission of the race server's clients: a newcomer's checks in a fixed
// order and a spectator's wish to ride (the report of installed bikes is
// srv_bike_list.cpp).
// Every refusal returns before a new row is marked in use, so a refused
// newcomer leaves nothing behind; the network layer then drops it and raises
// a departure that finds no row.
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"

#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/race/race_entries.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_random.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"
#include "interface/worlds.h"

namespace {

// How a row was taken for this admission.
enum Return { RETURN_NONE, RETURN_SAME, RETURN_SPECTATOR };

void Copy(char* dst, int size, const char* src)
{
    StrCopy(dst, size, src);
}

// Client texts reach console lines, race-data records and the resume INI,
// where a line feed would start a new field: control bytes and 127 go.
void StripControls(char* text, int size)
{
    text[size - 1] = '\0';
    char* out = text;
    for (const char* in = text; *in; ++in) {
        const unsigned char c = static_cast<unsigned char>(*in);
        if (c >= 32 && c != 127)
            *out++ = *in;
    }
    while (out < text + size)
        *out++ = '\0';
}

// The request from the network layer's data: the first 300 bytes of the
// getter's room, each text cut at its field.
void ReadRequest(JoinRequest* r, const uint8_t* data)
{
    std::memcpy(r, data, sizeof *r);
    char* texts[] = {r->name,   r->bikeId,      r->bikePaint, r->riderModel,
                     r->helmet, r->helmetPaint, r->suitPaint, r->ridingStyle};
    for (char* text : texts)
        StripControls(text, 32);
}

int FindWhitelisted(const uint8_t* userId)
{
    for (int i = 0; i < gWhitelist.count && i < WHITELIST_MAX; ++i)
        if (std::memcmp(gWhitelist.rows[i].riderId, userId, RIDER_ID_SIZE) == 0)
            return i;
    return -1;
}

bool Blacklisted(const uint8_t* userId)
{
    for (int i = 0; gBlacklist.ids && i < gBlacklist.count; ++i)
        if (std::memcmp(gBlacklist.ids[i], userId, RIDER_ID_SIZE) == 0)
            return true;
    return false;
}

// The server's rating class against the request's own rating and count.
// A bike this server's catalogue left out because its engine will not build
// it is refused as such, not as unknown: the rider learns the fault is the
// server's files, not a bike he lacks the name of.
int UnlistedBikeVerdict(const char* bikeId)
{
    return CatFindUnbuiltBike(bikeId) == 0 ? SRV_REFUSE_BIKE_NOT_BUILT : SRV_REFUSE_BIKE_UNKNOWN;
}

bool RatingFits(const JoinRequest& r)
{
    int ratingClass = 0;
    EngNetServerGetOption(&ratingClass);
    if (ratingClass == 0)
        return true;
    if (r.ratedRaces < 10)
        return false;
    switch (ratingClass) {
    case 1:
        return r.rating >= 800 && r.rating < 1200;
    case 2:
        return r.rating >= 1200 && r.rating < 1600;
    case 3:
        return r.rating >= 1600 && r.rating < 2000;
    case 4:
        return r.rating >= 2000;
    default:
        return true;
    }
}

const ResumeEntry* FindResume(const uint8_t* userId, const char* bikeId)
{
    if (!gSrvDedicated)
        return nullptr;
    for (int i = 0; i < gSrvResume.count && i < RESUME_ENTRIES_MAX; ++i) {
        const ResumeEntry& e = gSrvResume.entries[i];
        if (std::memcmp(e.userId, userId, 9) == 0 && (!bikeId || StrICmp1252(e.bikeId, bikeId) == 0))
            return &e;
    }
    return nullptr;
}

void CopyRiderTexts(ServerClient* row, const JoinRequest& r, const BikeInfo& bike)
{
    Copy(row->bikeId, sizeof row->bikeId, bike.folder);
    Copy(row->bikePaint, sizeof row->bikePaint, r.bikePaint);
    Copy(row->riderModel, sizeof row->riderModel, r.riderModel);
    Copy(row->helmet, sizeof row->helmet, r.helmet);
    Copy(row->helmetPaint, sizeof row->helmetPaint, r.helmetPaint);
    Copy(row->suitPaint, sizeof row->suitPaint, r.suitPaint);
    Copy(row->ridingStyle, sizeof row->ridingStyle, r.ridingStyle);
}

void Print(const char* text)
{
    EngSysConsolePrint(text);
}

// The row's data as every client sees it: identifiers zeroed.
void PublishClient(const ServerClient& row, int clientId, const JoinRequest& r)
{
    JoinRequest out{};
    Copy(out.name, sizeof out.name, row.name);
    if (!row.spectator) {
        Copy(out.bikeId, sizeof out.bikeId, row.bikeId);
        Copy(out.bikePaint, sizeof out.bikePaint, row.bikePaint);
        Copy(out.riderModel, sizeof out.riderModel, row.riderModel);
        Copy(out.helmet, sizeof out.helmet, row.helmet);
        Copy(out.helmetPaint, sizeof out.helmetPaint, row.helmetPaint);
        Copy(out.suitPaint, sizeof out.suitPaint, row.suitPaint);
        Copy(out.ridingStyle, sizeof out.ridingStyle, row.ridingStyle);
        out.raceNumber = row.raceNumber;
        out.entityKey = row.entityKey;
    }
    out.rating = r.rating;
    out.ratedRaces = r.ratedRaces;
    out.spectator = row.spectator;
    out.colour = row.colour;
    EngNetServerSetPeerData(clientId, &out, static_cast<int>(sizeof out));
}

// What the client's own installation must report before it may enter.
void SetCheckValues(const ServerClient& row, int clientId)
{
    int sums[3] = {};
    EngPhyTrackGetChecksums(SERVER_WORLD, &sums[0], &sums[1], &sums[2]);
    uint8_t blob[32];
    BinBuffer b;
    BufWriterInit(&b, blob, sizeof blob);
    BufWriteU8(&b, row.spectator ? 1 : 2);
    BufWriteU8(&b, 12);
    for (int s : sums)
        BufWriteS32(&b, s);
    if (!row.spectator) {
        BufWriteU8(&b, 4);
        BufWriteS32(&b, row.bikeChecksum);
    }
    EngNetServerSetPeerInfo(clientId, blob, b.length);
}

void ResetTyreSets(ServerClient* row)
{
    static BikeSetupRanges ranges;
    std::memset(&ranges, 0, sizeof ranges);
    EngBikeStandaloneGetRanges(row->bikeRecord, &ranges);
    auto take = [](SrvTyreSet* sets, int32_t* count, int n, const char(*names)[BIKE_RANGES_NAME]) {
        *count = n < 0 ? 0 : (n > SRV_TYRE_SETS ? SRV_TYRE_SETS : n);
        if (*count > BIKE_RANGES_COMPOUNDS)
            *count = BIKE_RANGES_COMPOUNDS;
        for (int i = 0; i < SRV_TYRE_SETS; ++i) {
            sets[i] = {};
            if (i < *count)
                std::snprintf(sets[i].name, sizeof sets[i].name, "%.*s", BIKE_RANGES_NAME - 1, names[i]);
        }
    };
    take(row->frontTyreSets, &row->frontTyreSetCount, ranges.frontCompoundCount, ranges.frontCompoundNames);
    take(row->rearTyreSets, &row->rearTyreSetCount, ranges.rearCompoundCount, ranges.rearCompoundNames);
    // A resumed rider keeps the wear of the sets he had, whatever his bike.
    const ResumeEntry* resume = FindResume(row->userId, nullptr);
    if (!resume)
        return;
    auto wear = [](SrvTyreSet* sets, int count, const ResumeTyreSet* saved, int savedCount) {
        for (int s = 0; s < savedCount && s < RESUME_TYRE_SETS; ++s)
            for (int i = 0; i < count; ++i)
                if (StrICmp1252(sets[i].name, saved[s].name) == 0)
                    std::memcpy(sets[i].wear, saved[s].wear, 3);
    };
    wear(row->frontTyreSets, row->frontTyreSetCount, resume->frontSets, resume->frontSetCount);
    wear(row->rearTyreSets, row->rearTyreSetCount, resume->rearSets, resume->rearSetCount);
}

// The rider's bike and record given back, for a rider who does not ride.
void DropBike(ServerClient* row)
{
    if (row->bikeRecord)
        EngBikeStandaloneFree(row->bikeRecord);
    if (row->remoteBike)
        EngBikeRemoteDestroy(row->remoteBike);
    row->bikeRecord = 0;
    row->remoteBike = 0;
}

// The rider's bike in the server world and its standalone record: true;
// false, with nothing left behind, when the engine refuses either (its line
// in the log names the file, key and value).
bool CreateBike(ServerClient* row, const BikeInfo& bike, bool resetTyres)
{
    char bikeFile[CAT_PATH_SIZE * 2];
    std::snprintf(bikeFile, sizeof bikeFile, "%sbikes\\%s\\%s.cfg", bike.root, bike.folder, bike.folder);
    char tyreId[ENG_CFG_TEXT_SIZE] = {}, riderSet[ENG_CFG_TEXT_SIZE] = {};
    if (bike.bikeData)
        EngBikeGetNames(bike.bikeData, tyreId, riderSet);
    else
        EngBikeReadDataIds(bikeFile, tyreId, riderSet);
    int tyre = -1, rider = -1;
    const TyreInfo* tyres = CatFindTyre(&tyre, tyreId) == 0 ? &gTyres.items[tyre] : nullptr;
    const RiderSetInfo* riders = CatFindRiderSet(&rider, riderSet) == 0 ? &gRiderSets.items[rider] : nullptr;
    row->bikeRecord = 0;
    row->remoteBike = 0;
    int refused = 0;
    if (bike.bikeData && tyres && tyres->tyreData && riders && riders->riderData) {
        refused |= EngBikeCreateRecord(&row->bikeRecord, bike.bikeData, tyres->tyreData);
        refused |= EngBikeCreateRemote(&row->remoteBike, SERVER_WORLD, bike.bikeData, tyres->tyreData,
                                       riders->riderData, row->bikeId);
    } else {
        char tyreFile[CAT_PATH_SIZE * 2 + ENG_CFG_TEXT_SIZE], riderFile[CAT_PATH_SIZE + ENG_CFG_TEXT_SIZE];
        std::snprintf(tyreFile, sizeof tyreFile, "%styres\\%s\\%s.cfg", tyres ? tyres->root : "", tyreId, tyreId);
        std::snprintf(riderFile, sizeof riderFile, "%srider\\%s.cfg", riders ? riders->root : "", riderSet);
        refused |= EngBikeStandaloneLoad(&row->bikeRecord, bikeFile, tyreFile);
        refused |= EngBikeRemoteCreate(&row->remoteBike, SERVER_WORLD, bikeFile, tyreFile, riderFile, row->bikeId);
    }
    if (refused != 0) {
        DropBike(row);
        return false;
    }
    if (resetTyres)
        ResetTyreSets(row);
    row->bikeChecksum = bike.checksumAll;
    return true;
}

// A dedicated server recording a replay follows the rider's particles and
// gives him a replay row.
void AddToReplay(ServerClient* row, const BikeInfo& bike, int bikeIndex, bool loadExhaustOnly)
{
    if (!gSrvRecordReplay)
        return;
    char folder[CAT_PATH_SIZE + CAT_NAME_SIZE + 8];
    std::snprintf(folder, sizeof folder, "%sbikes\\%s", bike.root, bike.folder);
    if (loadExhaustOnly || RdrInitEmitters(&row->emitters, bikeIndex) != 0)
        RdrLoadExhaust(&row->emitters, folder);
    RplAddRider(&row->replayRider, row->name, row->bikeId, row->bikePaint, row->riderModel, row->helmet,
                row->helmetPaint, row->suitPaint, row->ridingStyle, row->raceNumber);
    int stall = 0;
    RaceSrvGetEntryPitStall(row->raceNumber, &stall);
    RplPutRiderStatus(row->replayRider, stall);
}

// Entry codes of the race event to refusals; 2 is the caller's.
int EntryRefusal(int code, bool newEntry)
{
    if (code == RACE_ADD_NO_STALL)
        return SRV_REFUSE_PITS_FULL;
    if (code == RACE_ADD_NO_NUMBER && newEntry)
        return SRV_REFUSE_NO_NUMBER;
    return SRV_REFUSE_ERROR;
}

void GuidText(char* text, const uint8_t* id)
{
    PrfFormatGuid(text, id);
}

// A name of nothing or blanks alone: such a rider would stand in every list
// and the results as nobody.
bool Nameless(const char* name)
{
    for (; *name; ++name)
        if (*name != ' ')
            return false;
    return true;
}

// Every refusal on the console, so the operator learns why riders are
// turned away ("Refused") or kept spectating ("Refused to ride"); a nameless
// rider by his id alone. A request sent again and again is named once an
// episode.
void PrintRefusal(const char* what, int verdict, const JoinRequest& r)
{
    char guid[24], why[120], head[260];
    GuidText(guid, r.userId);
    SrvRefusalText(verdict, r, why, sizeof why);
    if (Nameless(r.name))
        std::snprintf(head, sizeof head, "%s: GUID: %s - %s", what, guid, why);
    else
        std::snprintf(head, sizeof head, "%s: %s GUID: %s - %s", what, r.name, guid, why);
    SrvTellRefusal(head, gSrvEventState.serverTime);
}

// Row for a newcomer: a free one, else the one gone longest that holds
// nothing results need (a spectator, or a rider whose entry was dropped). A
// reused row is kept in *previous, to be put back should admission refuse.
int TakeFreeRow(ServerClient* previous, int* reused)
{
    *reused = 0;
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i)
        if (gSrvClients[i].inUse != 1)
            return i;
    int best = -1;
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i) {
        const ServerClient& c = gSrvClients[i];
        if (c.state == SRV_CLIENT_CONNECTED || !(c.spectator || c.raceNumber == 0))
            continue;
        if (best < 0 || c.departureNo < gSrvClients[best].departureNo)
            best = i;
    }
    if (best >= 0) {
        *previous = gSrvClients[best];
        *reused = 1;
        std::memset(&gSrvClients[best], 0, sizeof gSrvClients[best]);
    }
    return best;
}

void EmitEntryWhenStreaming(int row)
{
    int state = 0, unused = 0;
    EngLiveGetState(&state, &unused);
    if (state == LIVE_PEER_STARTED)
        SrvLiveEmitEntry(row);
}

// The request as admission read it (the whitelist's name applied) is left
// in r.
int Admit(int clientId, JoinRequest& r, ServerClient* previous, int* reusedRow)
{
    static uint8_t data[JOIN_DATA_ROOM];
    std::memset(data, 0, sizeof data);
    EngNetServerGetPeerData(clientId, data);
    ReadRequest(&r, data);

    const int listed = FindWhitelisted(r.userId);
    if (gWhitelist.count > 0 && listed < 0)
        return SRV_REFUSE_NOT_WHITELISTED;
    if (Blacklisted(r.userId))
        return SRV_REFUSE_BLACKLISTED;
    const WhitelistEntry* entry = listed >= 0 ? &gWhitelist.rows[listed] : nullptr;
    if (entry) {
        if (entry->raceNumber >= 0)
            r.raceNumber = entry->raceNumber;
        if (entry->name[0])
            Copy(r.name, sizeof r.name, entry->name);
        if (entry->namePrefix[0] && std::strlen(entry->namePrefix) + std::strlen(r.name) + 1 < 32) {
            // Wider than the fits check needs: GCC cannot see that check.
            char named[64];
            std::snprintf(named, sizeof named, "%s %s", entry->namePrefix, r.name);
            Copy(r.name, sizeof r.name, named);
        }
        if (entry->bikeId[0])
            Copy(r.bikeId, sizeof r.bikeId, entry->bikeId);
        if (entry->spectator)
            r.spectator = 1;
    }
    if (Nameless(r.name))
        return SRV_REFUSE_NO_NAME;

    // A user who left comes back to his row.
    int rowIndex = -1;
    Return kind = RETURN_NONE;
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i) {
        const ServerClient& c = gSrvClients[i];
        if (c.inUse != 1 || c.state != SRV_CLIENT_LEFT || std::memcmp(c.userId, r.userId, 9) != 0)
            continue;
        if (!r.spectator && !c.spectator) {
            if (StrICmp1252(c.bikeId, r.bikeId) == 0) {
                rowIndex = i;
                kind = RETURN_SAME;
            }
        } else if (!r.spectator && c.spectator) {
            if (rowIndex < 0) {
                rowIndex = i;
                kind = RETURN_SPECTATOR;
            }
        } else if (r.spectator && c.spectator) {
            rowIndex = i;
            kind = RETURN_SAME;
        }
    }
    if (rowIndex < 0) {
        int reused = 0;
        rowIndex = TakeFreeRow(previous, &reused);
        if (rowIndex < 0)
            return SRV_REFUSE_NO_ROW;
        if (reused)
            *reusedRow = rowIndex;
    }
    ServerClient* row = &gSrvClients[rowIndex];

    int bikeIndex = -1;
    bool reserved = false;
    if (r.spectator) {
        Copy(row->name, sizeof row->name, r.name);
    } else {
        if (CatFindBike(&bikeIndex, r.bikeId) != 0)
            return UnlistedBikeVerdict(r.bikeId);
        if (CatBikeMatches(bikeIndex, gSrvEvent.categoryList, gSrvEvent.allowedBikes) != 0)
            return SRV_REFUSE_CATEGORY;
        const BikeInfo& bike = gBikes.items[bikeIndex];
        if (kind != RETURN_SAME) {
            if (const ResumeEntry* resume = FindResume(r.userId, r.bikeId)) {
                row->raceNumber = resume->raceNumber;
                Copy(row->name, sizeof row->name, resume->name);
                CopyRiderTexts(row, r, bike);
                reserved = true;
            } else {
                if (!RatingFits(r))
                    return SRV_REFUSE_RATING;
                if (kind != RETURN_SPECTATOR)
                    Copy(row->name, sizeof row->name, r.name);
                CopyRiderTexts(row, r, bike);
            }
        }
    }
    if (kind == RETURN_NONE)
        row->colour = SrvRandomEntryColour(0.7f + 0.3f * GamRandomFloat());
    row->clientId = clientId;
    std::memcpy(row->userId, r.userId, 9);
    std::memcpy(row->secondId, r.secondId, 9);
    Copy(row->extraText, sizeof row->extraText, entry ? entry->extra : "");
    row->spectator = r.spectator ? 1 : 0;

    if (!row->spectator) {
        const BikeInfo& bike = gBikes.items[bikeIndex];
        // Built before the entry is made, so that a bike the engine refuses
        // leaves no entry behind.
        if (!CreateBike(row, bike, kind != RETURN_SAME))
            return SRV_REFUSE_BIKE_NOT_BUILT;
        // The bike is given back when the rider ends up not riding.
        auto refuse = [row](int verdict) {
            DropBike(row);
            return verdict;
        };
        char category[CAT_NAME_SIZE];
        CatGetBikeFirstCategory(bike.folder, category);
        bool added = true;
        if (kind == RETURN_SAME && row->raceNumber != 0) {
            added = false;
            const int code = RaceSrvReassignPitStall(row->raceNumber);
            if (code != 0)
                return refuse(code == RACE_ADD_NO_STALL ? SRV_REFUSE_PITS_FULL : SRV_REFUSE_ERROR);
        } else if (reserved) {
            const int code = RaceSrvAddReservedEntry(row->raceNumber, row->name, bike.name, bike.shortName, category,
                                                     row->userId, row->extraText);
            if (code == RACE_ADD_CLOSED) {
                row->spectator = 1;
                row->raceNumber = 0;
                added = false;
                DropBike(row);
            } else if (code == RACE_ADD_FULL) {
                return refuse(SRV_REFUSE_FULL);
            } else if (code != 0) {
                return refuse(EntryRefusal(code, false));
            }
        } else {
            int number = 0;
            const int code = RaceSrvAddEntry(&number, row->name, bike.name, bike.shortName, category, row->userId,
                                             row->extraText, r.raceNumber, listed + 1);
            if (code == RACE_ADD_CLOSED) {
                row->spectator = 1;
                added = false;
                DropBike(row);
            } else if (code == RACE_ADD_FULL) {
                return refuse(SRV_REFUSE_FULL);
            } else if (code != 0) {
                return refuse(EntryRefusal(code, true));
            }
            row->raceNumber = number;
        }
        if (added)
            EmitEntryWhenStreaming(rowIndex);
    }
    row->entityKey = 0;
    if (!row->spectator)
        EngNetServerAllocEntity(&row->entityKey, clientId);
    PublishClient(*row, clientId, r);
    if (!row->spectator)
        AddToReplay(row, gBikes.items[bikeIndex], bikeIndex, false);
    SetCheckValues(*row, clientId);
    row->inUse = 1;
    row->state = SRV_CLIENT_CONNECTED;
    SrvPublishServerInfo();

    char guid[24], line[160];
    GuidText(guid, row->userId);
    if (row->spectator)
        std::snprintf(line, sizeof line, "Spectator: %s GUID: %s - %s", row->name, guid, CliFormatClock());
    else
        std::snprintf(line, sizeof line, "Connection: %d %s GUID: %s - %s", row->raceNumber, row->name, guid,
                      CliFormatClock());
    Print(line);
    SrvPrintClientCount();
    return SRV_ADMITTED;
}

} // namespace

int SrvOnClientConnect(int clientId, int)
{
    static ServerClient previous;
    int reusedRow = -1;
    JoinRequest r{};
    const int verdict = Admit(clientId, r, &previous, &reusedRow);
    if (verdict != SRV_ADMITTED) {
        PrintRefusal("Refused", verdict, r);
        // A refused newcomer leaves the departed user's row as it was.
        if (reusedRow >= 0)
            gSrvClients[reusedRow] = previous;
    }
    return verdict;
}

namespace {

int SpectatorJoin(int clientId, JoinRequest& r)
{
    static uint8_t data[JOIN_DATA_ROOM];
    std::memset(data, 0, sizeof data);
    EngNetServerGetPeerInfo(clientId, data);
    ReadRequest(&r, data);
    const int listed = FindWhitelisted(r.userId);
    if (gWhitelist.count > 0) {
        if (listed < 0 || gWhitelist.rows[listed].spectator)
            return SRV_REFUSE_NOT_WHITELISTED;
        const WhitelistEntry& entry = gWhitelist.rows[listed];
        if (entry.raceNumber >= 0)
            r.raceNumber = entry.raceNumber;
        if (entry.bikeId[0])
            Copy(r.bikeId, sizeof r.bikeId, entry.bikeId);
    }
    int rowIndex = -1;
    for (int i = 0; i < SRV_CLIENTS_MAX && rowIndex < 0; ++i)
        if (gSrvClients[i].inUse == 1 && gSrvClients[i].clientId == clientId && gSrvClients[i].spectator)
            rowIndex = i;
    if (rowIndex < 0)
        return SRV_REFUSE_ERROR;
    ServerClient* row = &gSrvClients[rowIndex];
    int bikeIndex = -1;
    if (CatFindBike(&bikeIndex, r.bikeId) != 0)
        return UnlistedBikeVerdict(r.bikeId);
    if (CatBikeMatches(bikeIndex, gSrvEvent.categoryList, gSrvEvent.allowedBikes) != 0)
        return SRV_REFUSE_CATEGORY;
    const BikeInfo& bike = gBikes.items[bikeIndex];
    const ResumeEntry* resume = FindResume(r.userId, r.bikeId);
    if (!resume && !RatingFits(r))
        return SRV_REFUSE_RATING;
    char category[CAT_NAME_SIZE];
    CatGetBikeFirstCategory(bike.folder, category);
    const char* name = resume ? resume->name : r.name;
    if (Nameless(name))
        return SRV_REFUSE_NO_NAME;
    // Built before the entry is made, as at admission.
    CopyRiderTexts(row, r, bike);
    if (!CreateBike(row, bike, true))
        return SRV_REFUSE_BIKE_NOT_BUILT;
    int number = 0, code;
    if (resume) {
        number = resume->raceNumber;
        code = RaceSrvAddReservedEntry(number, name, bike.name, bike.shortName, category, row->userId, row->extraText);
    } else {
        code = RaceSrvAddEntry(&number, name, bike.name, bike.shortName, category, row->userId, row->extraText,
                               r.raceNumber, listed + 1);
    }
    if (code != 0)
        DropBike(row);
    if (code == RACE_ADD_CLOSED)
        return SRV_REFUSE_RACE_STARTED;
    if (code != 0)
        return EntryRefusal(code, !resume);
    row->raceNumber = number;
    Copy(row->name, sizeof row->name, name);
    row->spectator = 0;
    EmitEntryWhenStreaming(rowIndex);
    EngNetServerAllocEntity(&row->entityKey, clientId);
    PublishClient(*row, clientId, r);
    AddToReplay(row, bike, bikeIndex, true);
    SetCheckValues(*row, clientId);
    SrvPublishServerInfo();
    char guid[24], line[160];
    GuidText(guid, row->userId);
    std::snprintf(line, sizeof line, "Spectator Join: %d %s GUID: %s - %s", row->raceNumber, row->name, guid,
                  CliFormatClock());
    Print(line);
    SrvPrintClientCount();
    return SRV_ADMITTED;
}

} // namespace

int SrvOnSpectatorJoin(int clientId, int)
{
    JoinRequest r{};
    const int verdict = SpectatorJoin(clientId, r);
    if (verdict != SRV_ADMITTED)
        PrintRefusal("Refused to ride", verdict, r);
    return verdict;
}
