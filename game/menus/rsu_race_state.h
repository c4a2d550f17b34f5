// The race set-up screen's state and the list helpers its two dialogs
// share: rsu_race.cpp the set-up dialog with the profile and the server's
// offer, rsu_race_panel.cpp the event panel.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "game/menus/rsu_testing.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/event_settings.h"
#include "interface/engine_call.h"

constexpr int RSU_LIST_SIZE = 100;
// The network layer copies an admin buffer whole; none is longer than a
// datagram.
constexpr int RSU_ADMIN_BUFFER_ROOM = 2048;

// The values the profile keeps beside the shared conditions.
enum RsuRaceValue {
    RSU_RACE_FORCE_COCKPIT,
    RSU_RACE_NO_AIDS,
    RSU_RACE_LIMITED_TYRES,
    RSU_RACE_TESTING_DAY,
    RSU_RACE_QUICK_RACE,
    RSU_RACE_PRACTICE,
    RSU_RACE_QUALIFY,
    RSU_RACE_WARMUP,
    RSU_RACE_WARMUP_LAP,
    RSU_RACE_SIGHTING_LAP,
    RSU_RACE_PERCENT,
    RSU_RACE_LAPS,
    RSU_RACE_USE_LAPS,
    RSU_RACE_VALUES
};

// The screen's choices in either mode, and its dialogs.
struct RsuRaceState {
    int admin;
    int track; // index into gTracks
    char category[100];
    char bikeList[RSU_LIST_SIZE];
    char allowedBikes[RSU_LIST_SIZE];
    RsuConditions cond;
    int value[RSU_RACE_VALUES];
    // Administrator mode: the running event, when the server sent it.
    int haveServerEvent;
    EventSettings serverEvent;
    std::vector<int> serverTracks; // catalogue indices, server order
    std::vector<int> serverGroups; // indices into gTrackGroups
    int setupDialog, imageDialog, panelDialog;
};
extern RsuRaceState gRsuRace;

// Calls fn with each "/"-separated item of list, cut to 32 characters.
template <typename Fn> void RsuForEachListItem(const char* list, Fn fn)
{
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        char item[CAT_NAME_SIZE];
        const size_t m = n < sizeof item - 1 ? n : sizeof item - 1;
        std::memcpy(item, p, m);
        item[m] = '\0';
        fn(item);
        if (!end)
            break;
        p = end + 1;
    }
}

// Appends name with its separator when the list stays below 100 characters.
bool RsuAppendListItem(char* list, const char* name);
// Whether list holds name, in any case.
bool RsuListHolds(const char* list, const char* name);
// The catalogue's bike category of that name; null for none or the unnamed one.
const BikeCategory* RsuFindBikeCategory(const char* name);

// Reads admin buffer i into bytes; its length, or -1 when there is none.
int RsuAdminBuffer(int i, uint8_t* bytes);
// Calls fn with a reader past the kind byte of each of the admin buffers
// 1 .. count-1 whose kind is the one asked for: the server's offer.
template <typename Fn> void RsuForEachAdminBuffer(int kind, Fn fn)
{
    static uint8_t bytes[RSU_ADMIN_BUFFER_ROOM];
    int count = 0;
    EngNetClientCountAdminBuffers(&count);
    for (int i = 1; i < count; i++) {
        const int length = RsuAdminBuffer(i, bytes);
        if (length < 0)
            continue;
        BinBuffer b;
        BufReaderInit(&b, bytes, length);
        if (BufReadU8(&b) == kind)
            fn(&b);
    }
}
