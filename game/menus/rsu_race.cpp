// The race set-up screen. Host mode keeps the choices in the profile's "ui"
// section; administrator mode reads the running event and the server's
// offer from the admin buffers and never touches the profile. The
// conditions controls and the track lists are the testing set-up's own; the
// event panel is rsu_race_panel.cpp's.
#include "game/menus/rsu_race.h"
#include "game/menus/rsu_race_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/ini_file.h"
#include "engine/core/maths_inline.h"
#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/rsu_testing.h"
#include "game/menus/rsu_track.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

// The profile's int keys beside the shared conditions.
struct IntKey {
    const char* key;
    // Both bounds are inclusive. They apply when the profile is read, and the fallback stands in
    // when a key cannot be read.
    int fallback, low, high;
};
// Rows are matched to RsuRaceValue by position alone, so a new value needs its row at the same
// place as its enumerator. A swapped pair would still compile, and would then store each setting
// under the other's key.
constexpr IntKey kKeys[RSU_RACE_VALUES] = {
    {"race_forcecockpit", 0, 0, 1},    {"race_noaids", 0, 0, 1},         {"race_limitedtyresets", 0, 0, 1},
    {"race_testingday", 0, 0, 1},      {"race_quickrace", 0, 0, 1},      {"race_practicelength", 30, 0, 60},
    {"race_qualifylength", 15, 0, 60}, {"race_warmuplength", 10, 0, 60}, {"race_warmuplap", 0, 0, 1},
    {"race_sightinglap", 0, 0, 1},     {"race_length", 20, 10, 100},     {"race_laps", 10, 1, 100},
    {"race_use_laps", 0, 0, 1},
};
// The conditions' keys, in the order of the shared spins.
constexpr const char* kSpinKeys[RSU_SPIN_COUNT] = {"damage", "race_weather_conditions", "race_temperature",
                                                   "race_wind_direction", "race_wind_speed"};

} // namespace

// Shared by the set-up dialog and the event panel. Both edit it directly, so the profile save and
// the start read the panel's changes without any hand-over.
RsuRaceState gRsuRace;

// Null covers both track -1, which stands until the server's list is known, and an empty
// catalogue, where even index 0 is out of range. Callers write empty texts in that case.
static const TrackInfo* Chosen()
{
    return gRsuRace.track >= 0 && gRsuRace.track < gTracks.count ? &gTracks.items[gRsuRace.track] : nullptr;
}

// ---- Bike category lists ------------------------------------------------------------------

// Appends name with its separator when the list stays below 100 characters.
bool RsuAppendListItem(char* list, const char* name)
{
    // The buffer behind list must hold RSU_LIST_SIZE bytes, since only the text is measured. With
    // 95 characters held, a name of 3 gives 95 + 3 + 1 = 99 and fits with its terminator, while a
    // name of 4 gives 100 and is refused with the list unchanged.
    const size_t len = std::strlen(list), n = std::strlen(name);
    if (len + n + (len ? 1 : 0) >= RSU_LIST_SIZE)
        return false;
    if (len)
        std::strcat(list, "/");
    std::strcat(list, name);
    return true;
}

bool RsuListHolds(const char* list, const char* name)
{
    bool found = false;
    // The walk cannot be stopped early, so a match is latched and later items cannot clear it.
    // Whole items are compared, so "A" is not found in "AB/C".
    RsuForEachListItem(list, [&](const char* item) { found = found || StrICmp1252(item, name) == 0; });
    return found;
}

const BikeCategory* RsuFindBikeCategory(const char* name)
{
    // Entries without a name are passed over first. Otherwise an empty search text would match the
    // unnamed category.
    for (int i = 0; i < gBikeCategories.count; i++)
        if (gBikeCategories.items[i].name[0] && StrICmp1252(gBikeCategories.items[i].name, name) == 0)
            return &gBikeCategories.items[i];
    return nullptr;
}

// ---- Loading and saving --------------------------------------------------------------------

static void LoadDefaults()
{
    // Both loaders call this first, so whatever they fail to read or leave out keeps a defined
    // value. Host mode relies on it for allowedBikes, which is not kept in the profile and so
    // stays empty there.
    gRsuRace.track = 0;
    gRsuRace.category[0] = gRsuRace.bikeList[0] = gRsuRace.allowedBikes[0] = '\0';
    RsuDefaultConditions(&gRsuRace.cond);
    for (int k = 0; k < RSU_RACE_VALUES; k++)
        gRsuRace.value[k] = kKeys[k].fallback;
}

static void ReadProfile()
{
    char path[260];
    MenuProfilePath(path);
    LoadDefaults();
    char id[CAT_NAME_SIZE] = "", layout[CAT_NAME_SIZE] = "";
    if (EngIniReadString(path, "ui", "race_track", id, sizeof id) != 0)
        id[0] = '\0';
    if (EngIniReadString(path, "ui", "race_track_layout", layout, sizeof layout) != 0)
        layout[0] = '\0';
    int index = 0;
    // The search writes to a local index, so a track that is no longer in the catalogue leaves the
    // default of 0 in place.
    if (CatFindTrack(&index, id, layout) == 0)
        gRsuRace.track = index;

    if (EngIniReadString(path, "ui", "race_trackcategory", gRsuRace.category, sizeof gRsuRace.category) != 0)
        gRsuRace.category[0] = '\0';
    // An empty category counts as known and skips the search. A saved one that matches no track
    // group prefix is dropped to empty, so the lists do not start from a group that is not
    // installed.
    bool known = gRsuRace.category[0] == '\0';
    for (int i = 0; i < gTrackGroups.count && !known; i++)
        known = StrICmp1252(gTrackGroups.items[i].prefix, gRsuRace.category) == 0;
    if (!known)
        gRsuRace.category[0] = '\0';

    // Only the categories this catalogue knows, spelled as it spells them.
    char saved[RSU_LIST_SIZE] = "";
    if (EngIniReadString(path, "ui", "race_category", saved, sizeof saved) != 0)
        saved[0] = '\0';
    // Going through the catalogue also removes duplicates. If the catalogue has "GP" alone, a
    // saved "gp/GP/Old" becomes "GP": the first item takes the catalogue's spelling, the second is
    // already held, and the third is unknown.
    RsuForEachListItem(saved, [](const char* item) {
        if (const BikeCategory* c = RsuFindBikeCategory(item))
            if (!RsuListHolds(gRsuRace.bikeList, c->name))
                RsuAppendListItem(gRsuRace.bikeList, c->name);
    });

    for (int s = 0; s < RSU_SPIN_COUNT; s++) {
        // Read into a local, so a failed read keeps the default already in cond.
        int v = 0;
        if (EngIniReadInt(path, "ui", kSpinKeys[s], &v) == 0)
            gRsuRace.cond.spin[s] = v;
    }
    int realistic = 1;
    if (EngIniReadInt(path, "ui", "race_weather_realistic", &realistic) == 0)
        gRsuRace.cond.realistic = realistic;
    float wet = 0.0f;
    if (EngIniReadFloat(path, "ui", "race_track_conditions", &wet) == 0)
        gRsuRace.cond.wetness = wet;
    // Has to follow all the condition reads above, so that it works on the profile's values and
    // not on the defaults.
    RsuHoldConditions(&gRsuRace.cond);

    // Hand-edited values are held to the ranges the spins offer.
    for (int k = 0; k < RSU_RACE_VALUES; k++) {
        // A failed read gives the fallback and an out-of-range value the nearest bound: race_laps
        // of 250 becomes 100, and a missing race_laps becomes 10.
        int v = kKeys[k].fallback;
        if (EngIniReadInt(path, "ui", kKeys[k].key, &v) != 0)
            v = kKeys[k].fallback;
        gRsuRace.value[k] = MthClamp(v, kKeys[k].low, kKeys[k].high);
    }
}

static void WriteProfile()
{
    char path[260];
    MenuProfilePath(path);
    const TrackInfo* t = Chosen();
    // The writes below go ahead even when the hold could not be started. The result is remembered
    // so that the commit is made only for a hold that began.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteString(path, "ui", "race_track", t ? t->id : "");
    EngIniWriteString(path, "ui", "race_track_layout", t ? t->layout : "");
    EngIniWriteString(path, "ui", "race_trackcategory", gRsuRace.category);
    EngIniWriteString(path, "ui", "race_category", gRsuRace.bikeList);
    for (int s = 0; s < RSU_SPIN_COUNT; s++)
        EngIniWriteInt(path, "ui", kSpinKeys[s], gRsuRace.cond.spin[s]);
    EngIniWriteInt(path, "ui", "race_weather_realistic", gRsuRace.cond.realistic);
    for (int k = 0; k < RSU_RACE_VALUES; k++)
        EngIniWriteInt(path, "ui", kKeys[k].key, gRsuRace.value[k]);
    EngIniWriteFloat(path, "ui", "race_track_conditions", gRsuRace.cond.wetness);
    if (held)
        IniHoldCommit();
}

// Copies a field that came from the network, always terminated.
static void TakeText(char* dst, size_t size, const char* src, size_t srcSize)
{
    // The source may fill its whole field without a terminator, so the length search stops at
    // srcSize. A text too long for dst is cut: 120 characters into a 100-byte field keep the first
    // 99. The size must be at least 1, or size - 1 would wrap around.
    const size_t n = strnlen(src, srcSize);
    const size_t m = n < size - 1 ? n : size - 1;
    std::memcpy(dst, src, m);
    dst[m] = '\0';
}

// Brings any non-zero number from the server to 1, so 7 is held as 1. That matches the 0 to 1
// range the profile's flags are clamped to.
static int Flag(int v)
{
    return v != 0 ? 1 : 0;
}

// The event the server runs, from admin buffer 0. Without it (or with one of
// another size) the screen starts from the defaults and says so.
static void ReadServerEvent()
{
    LoadDefaults();
    gRsuRace.haveServerEvent = 0;
    std::memset(&gRsuRace.serverEvent, 0, sizeof gRsuRace.serverEvent);
    // The fetch is not told how much room there is, so the buffer must have the full
    // RSU_ADMIN_BUFFER_ROOM and not just the size of an EventSettings.
    static uint8_t bytes[RSU_ADMIN_BUFFER_ROOM];
    std::memset(bytes, 0, sizeof bytes);
    int count = 0, length = 0;
    // The tests run in order, so buffer 0 is fetched only when the count says it exists. The
    // length must match exactly because the bytes are then taken as an EventSettings in one copy.
    if (EngNetClientCountAdminBuffers(&count) != 0 || count < 1 || EngNetClientGetAdminBuffer(0, bytes, &length) != 0 ||
        length != static_cast<int>(sizeof(EventSettings))) {
        gRsuRace.track = -1; // the server's first listed track, once known
        return;
    }
    EventSettings& e = gRsuRace.serverEvent;
    // Copied rather than read through a cast pointer, because a byte array promises no alignment
    // for the structure.
    std::memcpy(&e, bytes, sizeof e);
    // The texts are closed off before their first use, since a sender need not have terminated
    // them and the catalogue search below reads them as C strings. The same structure is later the
    // base of the restart request.
    e.eventName[sizeof e.eventName - 1] = '\0';
    e.trackId[sizeof e.trackId - 1] = '\0';
    e.layoutId[sizeof e.layoutId - 1] = '\0';
    e.trackPaint[sizeof e.trackPaint - 1] = '\0';
    e.categoryList[sizeof e.categoryList - 1] = '\0';
    e.allowedBikes[sizeof e.allowedBikes - 1] = '\0';
    // Set only once the buffer has passed its checks. OnStart uses it to decide whether there is
    // an event to build on, and the dialog to decide whether to show the "no event" text.
    gRsuRace.haveServerEvent = 1;

    int index = 0;
    // A track missing from the local catalogue falls back to 0. ReadServerTracks may move it again
    // when the dialog opens, if the server does not offer that one.
    gRsuRace.track = CatFindTrack(&index, e.trackId, e.layoutId) == 0 ? index : 0;
    TakeText(gRsuRace.bikeList, sizeof gRsuRace.bikeList, e.categoryList, sizeof e.categoryList);
    TakeText(gRsuRace.allowedBikes, sizeof gRsuRace.allowedBikes, e.allowedBikes, sizeof e.allowedBikes);
    // The codes index the panel's texts; temperature and wind speed are only
    // numbers shown and stay as the server runs them.
    RsuConditions& c = gRsuRace.cond;
    c.spin[RSU_DAMAGE] = MthClamp(e.damage, 0, 1);
    c.spin[RSU_CONDITIONS] = MthClamp(e.fixedCondition, 0, 2);
    c.spin[RSU_TEMPERATURE] = e.fixedTemperature;
    c.spin[RSU_WIND_DIRECTION] = MthClamp(e.fixedWindDirection, 0, 7);
    c.spin[RSU_WIND_SPEED] = e.fixedWindSpeed;
    c.realistic = Flag(e.realisticWeather);
    // The finite test is needed as well as the clamp: a NaN compares false with both bounds and
    // would pass through the next line unchanged.
    c.wetness = std::isfinite(e.fixedTrackConditions) ? e.fixedTrackConditions : 0.0f;
    c.wetness = c.wetness < 0.0f ? 0.0f : c.wetness > 1.0f ? 1.0f : c.wetness;
    gRsuRace.value[RSU_RACE_FORCE_COCKPIT] = Flag(e.forceCockpit);
    gRsuRace.value[RSU_RACE_NO_AIDS] = Flag(e.noAids);
    gRsuRace.value[RSU_RACE_LIMITED_TYRES] = Flag(e.limitedTyreSets);
    // Offline testing is shown as a testing day as well. The session values are left at the
    // defaults from LoadDefaults, so they are sensible if the box is then cleared.
    if (e.eventKind == EVENT_TESTING_DAY || e.eventKind == EVENT_OFFLINE_TESTING) {
        gRsuRace.value[RSU_RACE_TESTING_DAY] = 1;
        return;
    }
    gRsuRace.value[RSU_RACE_QUICK_RACE] = Flag(e.quickRace);
    gRsuRace.value[RSU_RACE_PRACTICE] = e.practiceMinutes;
    gRsuRace.value[RSU_RACE_QUALIFY] = e.qualifyMinutes;
    gRsuRace.value[RSU_RACE_WARMUP] = e.warmupMinutes;
    gRsuRace.value[RSU_RACE_WARMUP_LAP] = Flag(e.warmupLap);
    gRsuRace.value[RSU_RACE_SIGHTING_LAP] = Flag(e.sightingLap);
    gRsuRace.value[RSU_RACE_USE_LAPS] = Flag(e.raceLengthInLaps);
    // The event has one length field whose unit is the flag, while the screen keeps a value for
    // each unit. A raceLength of 12 in laps sets the laps to 12 and leaves the percentage at its
    // default of 20.
    gRsuRace.value[e.raceLengthInLaps ? RSU_RACE_LAPS : RSU_RACE_PERCENT] = e.raceLength;
}

// ---- Screen -------------------------------------------------------------------------------

int RsuRaceSetupScreenEnter(int arg)
{
    // Any argument other than 1 means host mode.
    gRsuRace.admin = arg == 1 ? 1 : 0;
    gRsuRace.serverTracks.clear();
    gRsuRace.serverGroups.clear();
    if (gRsuRace.admin)
        ReadServerEvent();
    else
        ReadProfile();
    // The state has to be loaded before this call, because the open handlers of both dialogs fill
    // their controls from gRsuRace.
    RsuScreenOpen(&gRsuRace.setupDialog, &gRsuRace.imageDialog, &gRsuRace.panelDialog, "idd_race_setup",
                  RsuRaceSetupProc, "idd_host_racesetup", RsuHostRaceSetupProc);
    return 0;
}

int RsuRaceSetupScreenUpdate()
{
    return 0;
}

int RsuRaceSetupScreenLeave()
{
    // Administrator mode must not save, or the server's event would replace the player's own
    // hosting choices.
    if (!gRsuRace.admin)
        WriteProfile();
    RsuScreenClose(&gRsuRace.setupDialog, &gRsuRace.imageDialog, &gRsuRace.panelDialog);
    return 0;
}

// ---- Track and category --------------------------------------------------------------------

// Reads admin buffer i into bytes; its length, or -1 when there is none.
int RsuAdminBuffer(int i, uint8_t* bytes)
{
    // Clears the full room, so bytes must point to at least RSU_ADMIN_BUFFER_ROOM bytes. Nothing
    // from the previous buffer remains behind a shorter one.
    std::memset(bytes, 0, RSU_ADMIN_BUFFER_ROOM);
    int length = 0;
    // An empty buffer counts as none, so a caller that gets a length can read the kind byte.
    if (EngNetClientGetAdminBuffer(i, bytes, &length) != 0 || length < 1)
        return -1;
    return length < RSU_ADMIN_BUFFER_ROOM ? length : RSU_ADMIN_BUFFER_ROOM;
}

static void ReadServerTracks()
{
    // The lists are built anew at each opening. Without the clearing, a second opening would
    // append every track again.
    gRsuRace.serverTracks.clear();
    gRsuRace.serverGroups.clear();
    // Kind 1 buffers each offer one track, as a line with its id followed by a line with its
    // layout.
    RsuForEachAdminBuffer(1, [](BinBuffer* b) {
        char id[CAT_NAME_SIZE] = "", layout[CAT_NAME_SIZE] = "";
        BufReadLine(b, id, sizeof id);
        BufReadLine(b, layout, sizeof layout);
        int index = 0;
        // A track that is not installed here is skipped. The return leaves just this call, and the
        // walk goes on with the next buffer.
        if (CatFindTrack(&index, id, layout) != 0)
            return;
        gRsuRace.serverTracks.push_back(index);
        for (int g = 0; g < gTrackGroups.count; g++) {
            if (StrICmp1252(gTrackGroups.items[g].prefix, gTracks.items[index].group) != 0)
                continue;
            // Several tracks can share a group, so it is added only the first time. The groups end
            // up in the order in which the server's tracks first name them.
            bool listed = false;
            for (int have : gRsuRace.serverGroups)
                listed = listed || have == g;
            if (!listed)
                gRsuRace.serverGroups.push_back(g);
            break;
        }
    });
    bool offered = false;
    for (int t : gRsuRace.serverTracks)
        offered = offered || t == gRsuRace.track;
    // The choice moves only when the server offers something else to move to. This is also where
    // the -1 left by ReadServerEvent becomes the first offered track.
    if (!offered && !gRsuRace.serverTracks.empty())
        gRsuRace.track = gRsuRace.serverTracks[0];
    // Reached with -1 when there was no event and no offered track is installed. The list and
    // picture routines are then given 0 instead of a negative index.
    if (gRsuRace.track < 0)
        gRsuRace.track = 0;
}

// The fill routines read a null list as "every local one"; an empty server
// list must offer nothing, whatever an empty vector's storage happens to be.
static const int* ServerList(const std::vector<int>& v)
{
    static const int kNone = -1;
    // The count passed beside the pointer is still 0 for an empty list. The pointer only has to be
    // non-null.
    return v.empty() ? &kNone : v.data();
}

static void FillTracks(int dialog)
{
    if (gRsuRace.admin)
        RsuFillTrackList(dialog, gRsuRace.category, ServerList(gRsuRace.serverTracks),
                         static_cast<int>(gRsuRace.serverTracks.size()), gRsuRace.track);
    else
        RsuFillTrackList(dialog, gRsuRace.category, nullptr, 0, gRsuRace.track);
}

static void ChooseTrack(int track)
{
    gRsuRace.track = track;
    RsuLoadTrackPicture(gRsuRace.imageDialog, track);
}

static void OnTrackChanged(int dialog)
{
    const int track = RsuPulledTrack(dialog);
    // A negative result means no track could be taken from the pull-down, and the present choice
    // stays.
    if (track >= 0)
        ChooseTrack(track);
}

static void OnCategoryChanged(int dialog)
{
    // The category buffer is passed in to be updated along with the track returned, so both must
    // be settled before the list is refilled below.
    const int track =
        gRsuRace.admin
            ? RsuPulledCategory(dialog, gRsuRace.category, sizeof gRsuRace.category, gRsuRace.track,
                                ServerList(gRsuRace.serverTracks), static_cast<int>(gRsuRace.serverTracks.size()))
            : RsuPulledCategory(dialog, gRsuRace.category, sizeof gRsuRace.category, gRsuRace.track, nullptr, 0);
    // The picture is loaded again only for a different track. The list is refilled either way,
    // because its contents depend on the category.
    if (track != gRsuRace.track)
        ChooseTrack(track);
    FillTracks(dialog);
}

// ---- Start --------------------------------------------------------------------------------

// The event from the state. The event name and the polls flag keep what
// they hold, and a testing day keeps the race-session fields too.
static void FillEventSettings()
{
    // Writes into the shared session set-up in place, so fields not assigned here keep their
    // earlier contents. OnStart uses that to carry over the server's values.
    EventSettings& s = gSessionSetup;
    const TrackInfo* t = Chosen();
    RsuFillEventBase(&s, t, t ? t->paintRace : "", gRsuRace.bikeList, gRsuRace.allowedBikes, &gRsuRace.cond);
    s.forceCockpit = gRsuRace.value[RSU_RACE_FORCE_COCKPIT];
    s.noAids = gRsuRace.value[RSU_RACE_NO_AIDS];
    s.limitedTyreSets = gRsuRace.value[RSU_RACE_LIMITED_TYRES];
    if (gRsuRace.value[RSU_RACE_TESTING_DAY]) {
        s.eventKind = EVENT_TESTING_DAY;
        return;
    }
    s.eventKind = EVENT_RACE_WEEKEND;
    s.quickRace = gRsuRace.value[RSU_RACE_QUICK_RACE];
    s.practiceMinutes = gRsuRace.value[RSU_RACE_PRACTICE];
    s.qualifyMinutes = gRsuRace.value[RSU_RACE_QUALIFY];
    s.warmupMinutes = gRsuRace.value[RSU_RACE_WARMUP];
    s.sightingLap = gRsuRace.value[RSU_RACE_SIGHTING_LAP];
    s.warmupLap = gRsuRace.value[RSU_RACE_WARMUP_LAP];
    s.raceLengthInLaps = gRsuRace.value[RSU_RACE_USE_LAPS];
    // Picks the number that belongs to the unit sent in raceLengthInLaps, the reverse of what
    // ReadServerEvent does. With 12 laps and 20 percent held, the event gets 12 when the flag is
    // set and 20 when it is not.
    s.raceLength = gRsuRace.value[RSU_RACE_USE_LAPS] ? gRsuRace.value[RSU_RACE_LAPS] : gRsuRace.value[RSU_RACE_PERCENT];
}

static void OpenBikeChoice()
{
    // The filter is filled before the screen changes, so that the bike choice finds the current
    // track and lists when it opens.
    BikeChoiceFilter& f = gBikeChoiceFilter;
    const TrackInfo* t = Chosen();
    RsuCopyField(f.trackId, sizeof f.trackId, t ? t->id : "");
    RsuCopyField(f.layoutId, sizeof f.layoutId, t ? t->layout : "");
    RsuCopyField(f.categoryList, sizeof f.categoryList, gRsuRace.bikeList);
    RsuCopyField(f.bikeList, sizeof f.bikeList, gRsuRace.allowedBikes);
    GamScreenGoTo("home/bike_choose", BIKE_CHOICE_HOST);
}

static void OnStart(int dialog)
{
    // The restart keeps the server's own name and polls flag.
    if (gRsuRace.admin && gRsuRace.haveServerEvent)
        gSessionSetup = gRsuRace.serverEvent;
    FillEventSettings();
    if (gRsuRace.admin) {
        EngNetClientSendServerRestart(&gSessionSetup, static_cast<int>(sizeof gSessionSetup));
        return;
    }
    // A non-zero result means the player's bike is not accepted by the lists. Two empty lists set
    // no restriction, so that case goes straight on to the server start.
    if (CatBikeNameMatches(gProfileSettings.bikeId, gRsuRace.bikeList, gRsuRace.allowedBikes) != 0 &&
        !(gRsuRace.bikeList[0] == '\0' && gRsuRace.allowedBikes[0] == '\0')) {
        OpenBikeChoice();
        return;
    }
    // A taken port keeps the page, saying so, rather than waiting on a
    // connection that never comes.
    if (MpdStartHostedServer() != 0)
        EngGuiSetItemTextId(GamDialogItem(dialog, "ID_MESSAGE"), "bikechoose_nostart");
}

int RsuRaceSetupProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        EngGuiSetItemText(GamDialogItem(dialog, "ID_MESSAGE"), "");
        if (gRsuRace.admin) {
            // Comes before the lists are filled, because it builds the server's track and group
            // lists and may change the chosen track.
            ReadServerTracks();
            if (!gRsuRace.haveServerEvent)
                EngGuiSetItemTextId(GamDialogItem(dialog, "ID_MESSAGE"), "racesetup_noevent");
        }
        FillTracks(dialog);
        if (gRsuRace.admin) {
            RsuFillCategoryList(dialog, gRsuRace.category, ServerList(gRsuRace.serverGroups),
                                static_cast<int>(gRsuRace.serverGroups.size()));
            EngGuiHideItem(GamDialogItem(dialog, "ID_BIKECHOOSE"));
        } else {
            RsuFillCategoryList(dialog, gRsuRace.category, nullptr, 0);
        }
        return 1;
    case GUI_MSG_ACTIVATE:
        // Loaded here rather than at opening, by which time ReadServerTracks has settled the
        // track. It is repeated on each activation.
        RsuLoadTrackPicture(gRsuRace.imageDialog, gRsuRace.track);
        return 1;
    case GUI_MSG_PULL:
        if (StrICmp1252(item, "ID_CHANGETRACK") == 0) {
            OnTrackChanged(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_CATEGORY") == 0) {
            OnCategoryChanged(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_BIKECHOOSE") == 0) {
            // The button is hidden in administrator mode, and a click that still arrives is
            // reported as not handled.
            if (gRsuRace.admin)
                return 0;
            // The session set-up is completed before leaving, since the bike choice screen takes
            // over from here without passing through OnStart.
            FillEventSettings();
            OpenBikeChoice();
            return 1;
        }
        if (StrICmp1252(item, "ID_START") == 0) {
            OnStart(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_BACK") == 0) {
            GamScreenBack();
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}
