/*
 * Turns catalogue entries into file paths and engine data, and takes in the text fields that come
 * with join requests and server data. The bike, tyre and rider lookups go through the shared
 * catalogues, where showroom values and helmet cameras are also kept after their first read.
 * Server data ends up in gCliServerData with its text fields terminated.
 */
#include "game/multiplayer/cli_files.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"

char gCliJoinPassword[100];
CliHooter gCliHooter;

// The index is not checked, so it must be valid in gBikes. The result is 0 even when the tyre or
// rider set is not found; the caller sees that as a zero tyreData or riderData and a path without
// its root, such as tyres\x\x.cfg for the id x.
int CliGetBikeFiles(CliBikeFiles* f, int bike)
{
    *f = CliBikeFiles{};
    const BikeInfo& b = gBikes.items[bike];
    std::snprintf(f->bikeFile, sizeof f->bikeFile, "%sbikes\\%s\\%s.cfg", b.root, b.folder, b.folder);
    char tyreId[ENG_CFG_TEXT_SIZE] = {}, riderSet[ENG_CFG_TEXT_SIZE] = {};
    // Loaded bike data supplies the ids directly; otherwise they are read from the config file,
    // which is why bikeFile is built first.
    if (b.bikeData)
        EngBikeGetNames(b.bikeData, tyreId, riderSet);
    else
        EngBikeReadDataIds(f->bikeFile, tyreId, riderSet);
    StrCopy(f->tyreId, sizeof f->tyreId, tyreId);
    StrCopy(f->riderSet, sizeof f->riderSet, riderSet);
    int tyre = -1, rider = -1;
    const TyreInfo* tyres = CatFindTyre(&tyre, f->tyreId) == 0 ? &gTyres.items[tyre] : nullptr;
    const RiderSetInfo* riders = CatFindRiderSet(&rider, f->riderSet) == 0 ? &gRiderSets.items[rider] : nullptr;
    std::snprintf(f->tyreFile, sizeof f->tyreFile, "%styres\\%s\\%s.cfg", tyres ? tyres->root : "", f->tyreId,
                  f->tyreId);
    std::snprintf(f->riderFile, sizeof f->riderFile, "%srider\\%s.cfg", riders ? riders->root : "", f->riderSet);
    f->bikeData = b.bikeData;
    f->tyreData = tyres ? tyres->tyreData : 0;
    f->riderData = riders ? riders->riderData : 0;
    return 0;
}

int CliReadShowroom(int bike)
{
    BikeInfo& b = gBikes.items[bike];
    if (b.showroomRead)
        return 0;
    // Set before the reads, so each bike's file is tried once, even if it is missing.
    b.showroomRead = 1;
    char ini[CAT_PATH_SIZE * 2];
    std::snprintf(ini, sizeof ini, "%sbikes\\%s\\%s.ini", b.root, b.folder, b.folder);
    EngIniReadFloat(ini, "showroom", "frontsusp_length", &b.showroomFrontSusp);
    EngIniReadFloat(ini, "showroom", "rearsusp_length", &b.showroomRearSusp);
    char stand[CAT_NAME_SIZE] = "";
    EngIniReadString(ini, "showroom", "stand", stand, sizeof stand);
    StrCopy(b.showroomStand, sizeof b.showroomStand, stand);
    return 0;
}

int CliHelmetCameras(int helmet)
{
    if (helmet < 0 || helmet >= gHelmets.count)
        return 0;
    HelmetInfo& h = gHelmets.items[helmet];
    // Marked loaded whatever the load returns, so later calls hand back the stored value without
    // reading the file again.
    if (!h.camerasLoaded) {
        char path[CAT_PATH_SIZE * 2];
        std::snprintf(path, sizeof path, "%srider\\helmets\\%s\\cameras.cfg", h.root, h.folder);
        EngCamLoadHelmetFile(&h.camerasFile, path);
        h.camerasLoaded = 1;
    }
    return h.camerasFile;
}

bool CliJoinTextsEnded(const JoinRequest& j)
{
    const char* fields[] = {j.name,   j.bikeId,      j.bikePaint, j.riderModel,
                            j.helmet, j.helmetPaint, j.suitPaint, j.ridingStyle};
    // Each field is searched over the size of name, so all of them must be at least that long. One
    // field without a terminator rejects the whole request.
    for (const char* field : fields)
        if (std::memchr(field, 0, sizeof j.name) == nullptr)
            return false;
    return true;
}

int CliReadServerData()
{
    // The network layer fills its whole field; the record is its start.
    static uint8_t room[400];
    // Cleared first, so bytes the network layer does not fill read as zero and not as the previous
    // server's data.
    std::memset(room, 0, sizeof room);
    EngNetClientGetServerData(room);
    ServerData& sd = gCliServerData;
    std::memcpy(&sd, room, sizeof sd);
    // The last byte of each text is forced to zero, so later string calls stop inside the field; a
    // text that filled it completely loses its final character.
    sd.trackId[sizeof sd.trackId - 1] = '\0';
    sd.layoutId[sizeof sd.layoutId - 1] = '\0';
    sd.trackPaint[sizeof sd.trackPaint - 1] = '\0';
    sd.categories[sizeof sd.categories - 1] = '\0';
    sd.allowedBikes[sizeof sd.allowedBikes - 1] = '\0';
    return 0;
}
