// A track's scenery files, content a user downloads with the track: the
// ambience (".amb": sky, light and fog of each weather), the layout's object
// placements (".lyt") over the shared object list ("misc\objs\objs.cfg"),
// the clock board and position tower ("gfx.cfg") and the flagman, marshal
// posts and flag lights ("marshals.cfg"). The scene is loaded as the race
// world does, its boards and flag posts driven for a few frames, the weather
// changed, and freed.
//   byte 0: the weather loaded (modulo 3), the one changed to (bits 2-3),
//   the grid slots (bits 4-6); byte 1: the sky value in 255ths
//   bytes 2-3: the clock shown in seconds; byte 4: the rider's flags
//   the rest: the five files in that order, split at zero bytes
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/race/race_flags.h"
#include "game/shell/cat_tracks.h"
#include "interface/world_records.h"

namespace {

int gNextHandle;

// Models, lights, materials and animations are found; the track answers
// every point with a level road running along z.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_MDL_CREATE_FROM_FILE_SIMPLE:
    case EC_LGT_CREATE:
    case EC_MDL_FIND_MATERIAL:
        *va_arg(args, int*) = ++gNextHandle;
        return 0;
    case EC_MDL_FIND_ANIMATION:
        va_arg(args, int);
        *va_arg(args, int*) = 1;
        return 0;
    case EC_MDL_MAT_SET_TEXTURE:
        return GameFuzzAddStamp(args, 0);
    case EC_PHY_TRACK_LAYER_QUERY: {
        va_arg(args, int);
        va_arg(args, int);
        const float distance = static_cast<float>(va_arg(args, double));
        const float lateral = static_cast<float>(va_arg(args, double));
        SurfaceContact* c = va_arg(args, SurfaceContact*);
        std::memset(c, 0, sizeof *c);
        c->x = lateral;
        c->z = distance;
        c->normal[1] = 1.0f;
        c->direction[2] = 1.0f;
        return 0;
    }
    case EC_PHY_TRACK_GET_CENTRE_LENGTH:
        va_arg(args, int);
        *va_arg(args, float*) = 2000.0f;
        return 0;
    case EC_SYS_LOG_WRITE:
        return 0;
    default:
        return -1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    GameFuzzStart(Service);
    const int condition = data[0] % 3, changed = (data[0] >> 2) & 3, grid = (data[0] >> 4) & 7;
    const float sky = static_cast<float>(data[1]) / 255.0f;
    const int clockMs = (data[2] | data[3] << 8) * 1000;
    const int positionFlags = data[4] & 7, finishFlag = data[4] >> 3;
    data += 5;
    size -= 5;
    GameFuzzWriteParts({"tracks/fuzzpark/fuzzpark.amb", "tracks/fuzzpark/fuzzpark.lyt", "misc/objs/objs.cfg",
                        "tracks/fuzzpark/gfx.cfg", "tracks/fuzzpark/marshals.cfg"},
                       &data, &size);

    if (gTracks.count == 0) {
        TrackInfo track = {};
        std::snprintf(track.id, sizeof track.id, "fuzzpark");
        CatArrayAppend(&gTracks, track);
    }
    gNextHandle = 0;
    static const float kSlots[14] = {10, -2, 12, 2, 14, -2, 16, 2, 18, -2, 20, 2, 22, -2};
    if (OntTscLoad(0, sky, condition, grid, kSlots, nullptr) == 0) {
        const int numbers[TSC_MAX_TOWER_ROWS] = {7, 21, 0, 3, 99, 100, 1, 46, 5, 12};
        for (int frame = 0; frame < 3; ++frame) {
            TscDrawBoardClock(frame == 0 ? 1 : (frame == 1 ? 2 : 0), frame == 1 ? 5 : clockMs);
            TscDrawBoardPositions(numbers);
            TscSetStartLights(frame + 3);
            TscUpdateFlagPosts(100.0f * static_cast<float>(frame), positionFlags, finishFlag,
                               static_cast<float>(frame) * 0.4f);
        }
        TscHideFlagPosts();
        OntTscApplyAmbience(0, changed);
    }
    OntTscFree();
    return 0;
}
