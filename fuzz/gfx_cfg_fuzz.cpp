// The gfx.cfg files of a bike, its tyre set, the rider model, helmet and
// riding style hung on it and its paddock stand, content a user installs:
// read as a bike's visual instance reads them (outside and cockpit part
// sets, rider links, limits and animation tracks), as the catalogue reads
// them ahead (with a substitute level under "misc\temporary"), as the stand
// is built, and as the showroom loads its rider, helmet and idles and
// plays them for a few frames; everything is then freed.
//   byte 0: shadows off (bit 0), no cockpit (bit 1), a temporary instance
//   (bit 2), a stand of type 1 (bit 3), link markers (bit 4), the preload
//   taking substitutes only (bit 5); byte 1: the showroom's frame in 16 ms
//   the rest: the bike's, tyre's, rider's, helmet's, style's and stand's
//   gfx.cfg in that order, split at zero bytes; the bike's and tyre's are
//   also the substitutes named "x"
#include <cstdint>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/menus/showroom.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/preload.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"

namespace {

int gNextHandle;

// Every model, resource, shadow, light, view, node, material, animation and
// link is made or found with a fresh handle; the bike's data names the
// tyre "t"; the rest fails as an engine without those files would.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_MDL_CREATE_FROM_FILE_SIMPLE:
    case EC_MDL_CREATE_FROM_FILE:
    case EC_MDL_CREATE_FROM_NODE_SIMPLE:
    case EC_MDL_CREATE_FROM_NODE:
    case EC_MDL_CREATE_HELPER:
    case EC_MDL_FIND_MATERIAL:
    case EC_MDL_FIND_NODE:
    case EC_MDL_LOAD_RESOURCE_SIMPLE:
    case EC_MDL_LOAD_RESOURCE:
    case EC_MDL_CREATE_FROM_RESOURCE:
    case EC_MDL_CREATE_FROM_RESOURCE_NODE:
    case EC_SCN_VIEW_CREATE:
    case EC_LGT_GROUP_CREATE:
    case EC_LGT_CREATE:
    case EC_RT_CREATE_RENDER_TEXTURE_OBJ:
    case EC_SHW_CREATE:
    case EC_SHW_CREATE_SINGLE:
    case EC_BIKE_STANDALONE_LOAD:
        *va_arg(args, int*) = ++gNextHandle;
        return 0;
    case EC_MDL_FIND_ANIMATION:
    case EC_MDL_ADD_ATTACHMENT:
        va_arg(args, int);
        *va_arg(args, int*) = ++gNextHandle;
        return 0;
    case EC_MDL_LOAD_INSTANCE_ANIMATIONS:
        return 0;
    case EC_MTH_RANDOM_UNIT:
        *va_arg(args, float*) = static_cast<float>(gNextHandle % 7) / 7.0f;
        return 0;
    case EC_BIKE_READ_DATA_IDS: {
        va_arg(args, const char*);
        std::strcpy(va_arg(args, char*), "t");
        std::strcpy(va_arg(args, char*), "r");
        return 0;
    }
    case EC_MDL_MAT_SET_TEXTURE:
        return GameFuzzAddStamp(args, gNextHandle++ % 4);
    default:
        return GameFuzzSoundService(opcode, args);
    }
}

const char* const kFiles[] = {"bikes/b/gfx.cfg",
                              "tyres/t/gfx.cfg",
                              "rider/riders/r/gfx.cfg",
                              "rider/helmets/h/gfx.cfg",
                              "rider/animations/a/gfx.cfg",
                              "misc/stands/s/gfx.cfg",
                              "misc/temporary/bikes/x/gfx.cfg",
                              "misc/temporary/tyres/x/gfx.cfg"};

template <class T> T Named(const char* folder)
{
    T item{};
    std::strcpy(item.folder, folder);
    return item;
}

void FillCatalogue(int standType)
{
    CatArrayAppend(&gBikes, Named<BikeInfo>("b"));
    CatArrayAppend(&gTyres, Named<TyreInfo>("t"));
    CatArrayAppend(&gRiderModels, Named<RiderModelInfo>("r"));
    CatArrayAppend(&gHelmets, Named<HelmetInfo>("h"));
    CatArrayAppend(&gAnimations, Named<AnimationInfo>("a"));
    StandInfo stand = Named<StandInfo>("s");
    stand.type = standType;
    CatArrayAppend(&gStands, stand);
}

void FreeCatalogue()
{
    CatArrayFree(&gBikes);
    CatArrayFree(&gTyres);
    CatArrayFree(&gRiderModels);
    CatArrayFree(&gHelmets);
    CatArrayFree(&gAnimations);
    CatArrayFree(&gStands);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    GameFuzzStart(Service);
    const int mode = data[0], frameMs = data[1] * 16;
    data += 2;
    size -= 2;
    const uint8_t* parts[6];
    size_t partSizes[6];
    for (int i = 0; i < 6; ++i)
        FuzzTakePart(&data, &size, &parts[i], &partSizes[i]);
    for (int i = 0; i < 8; ++i) {
        FuzzMakeParents(kFiles[i]);
        GameFuzzWriteFile(kFiles[i], parts[i < 6 ? i : i - 6], partSizes[i < 6 ? i : i - 6]);
    }
    gNextHandle = 100;
    gGlobalSettings.debugLinks = (mode >> 4) & 1;
    FillCatalogue((mode >> 3) & 1);

    const int flags = BGFX_NO_SOUNDS | (mode & 1 ? BGFX_NO_SHADOWS : 0) | (mode & 2 ? BGFX_NO_COCKPIT : 0) |
                      (mode & 4 ? BGFX_TEMPORARY : 0);
    static BikeGfx gfx;
    BgfxCreateBike(&gfx, 0, nullptr, "r", "h", nullptr, nullptr, "a", flags);
    static BikeTelemetry t;
    std::memset(&t, 0, sizeof t);
    DashboardData dash{};
    for (int cockpit = 0; cockpit < 3; ++cockpit)
        RdrUpdate(&gfx, &t, cockpit, &dash, cockpit, 1);
    StandModel stand;
    BgfxCreateStand(&gfx, 0, nullptr, &stand, 0);
    BgfxFreeModelPair(&stand);
    RdrFree(&gfx);

    const int substituteOnly = (mode >> 5) & 1;
    BgfxPreloadBike(0, substituteOnly);
    BgfxPreloadRider(0, flags);
    BgfxPreloadHelmet(0);
    BgfxPreloadAnimations(0);
    BgfxPreloadStand(0);
    RdrCreateSlotVisual(&gfx, 0, "r", "h", "a", flags);
    RdrCreateStandFromCatalog(&gfx, &stand, 0);
    BgfxFreeModelPair(&stand);
    RdrFree(&gfx);
    BgfxReleaseCatalog(0, "", "");

    ProfileSettings& p = gProfileSettings;
    std::strcpy(p.bikeId, "b");
    std::strcpy(p.riderModel, "r");
    std::strcpy(p.helmet, "h");
    std::strcpy(p.ridingStyle, "a");
    gShowroom = ShowroomState{};
    MenuShowroomLoad();
    MenuShowroomLoadBike(1);
    for (int frame = 0; frame < 4; ++frame) {
        gGameClocks.frameMs = frameMs * frame;
        MenuShowroomUpdate();
    }
    MenuShowroomUnload();
    FreeCatalogue();
    return 0;
}
