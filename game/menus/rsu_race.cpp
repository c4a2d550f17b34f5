// The race set-up screen and its event panel. Host mode keeps the choices
// in the profile's "ui" section; administrator mode reads the running event
// and the server's offer from the admin buffers and never touches the
// profile. The conditions controls and the track lists are the testing
// set-up's own.
#include "game/menus/rsu_race.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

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

constexpr int LIST_SIZE = 100;
// The network layer copies an admin buffer whole; none is longer than a
// datagram.
constexpr int ADMIN_BUFFER_ROOM = 2048;

// The profile's int keys beside the shared conditions.
struct IntKey {
    const char* key;
    int fallback, low, high;
};
enum {
    KEY_FORCE_COCKPIT,
    KEY_NO_AIDS,
    KEY_LIMITED_TYRES,
    KEY_TESTING_DAY,
    KEY_QUICK_RACE,
    KEY_PRACTICE,
    KEY_QUALIFY,
    KEY_WARMUP,
    KEY_WARMUP_LAP,
    KEY_SIGHTING_LAP,
    KEY_PERCENT,
    KEY_LAPS,
    KEY_USE_LAPS,
    KEY_COUNT
};
constexpr IntKey kKeys[KEY_COUNT] = {
    {"race_forcecockpit", 0, 0, 1},    {"race_noaids", 0, 0, 1},         {"race_limitedtyresets", 0, 0, 1},
    {"race_testingday", 0, 0, 1},      {"race_quickrace", 0, 0, 1},      {"race_practicelength", 30, 0, 60},
    {"race_qualifylength", 15, 0, 60}, {"race_warmuplength", 10, 0, 60}, {"race_warmuplap", 0, 0, 1},
    {"race_sightinglap", 0, 0, 1},     {"race_length", 20, 10, 100},     {"race_laps", 10, 1, 100},
    {"race_use_laps", 0, 0, 1},
};
// The conditions' keys, in the order of the shared spins.
constexpr const char* kSpinKeys[RSU_SPIN_COUNT] = {"damage", "race_weather_conditions", "race_temperature",
                                                   "race_wind_direction", "race_wind_speed"};

// The checkboxes of the panel and the values they toggle.
struct Box {
    const char* item;
    int key;
    bool sessions; // changes which session controls are enabled
};
constexpr Box kBoxes[] = {
    {"ID_TESTINGDAY", KEY_TESTING_DAY, true},         {"ID_QUICKRACE", KEY_QUICK_RACE, true},
    {"ID_WARMUPLAP", KEY_WARMUP_LAP, true},           {"ID_SIGHTINGLAP", KEY_SIGHTING_LAP, false},
    {"ID_FORCECOCKPIT", KEY_FORCE_COCKPIT, false},    {"ID_NOAIDS", KEY_NO_AIDS, false},
    {"ID_LIMITEDTYRESETS", KEY_LIMITED_TYRES, false},
};
constexpr struct {
    const char* item;
    int key;
} kSessions[] = {{"ID_PRACTICE", KEY_PRACTICE}, {"ID_QUALIFY", KEY_QUALIFY}, {"ID_WARMUP", KEY_WARMUP}};

} // namespace

static struct {
    int admin;
    int track; // index into gTracks
    char category[100];
    char bikeList[LIST_SIZE];
    char allowedBikes[LIST_SIZE];
    RsuConditions cond;
    int value[KEY_COUNT];
    // Administrator mode: the running event, when the server sent it.
    int haveServerEvent;
    EventSettings serverEvent;
    std::vector<int> serverTracks; // catalogue indices, server order
    std::vector<int> serverGroups; // indices into gTrackGroups
    int setupDialog, imageDialog, panelDialog;
} sRace;

static const TrackInfo* Chosen()
{
    return sRace.track >= 0 && sRace.track < gTracks.count ? &gTracks.items[sRace.track] : nullptr;
}

// ---- Bike category lists ------------------------------------------------------------------

// Calls fn with each "/"-separated item of list, cut to 32 characters.
template <typename Fn> static void ForEachItem(const char* list, Fn fn)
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
static bool AppendItem(char* list, const char* name)
{
    const size_t len = std::strlen(list), n = std::strlen(name);
    if (len + n + (len ? 1 : 0) >= LIST_SIZE)
        return false;
    if (len)
        std::strcat(list, "/");
    std::strcat(list, name);
    return true;
}

static bool ListHolds(const char* list, const char* name)
{
    bool found = false;
    ForEachItem(list, [&](const char* item) { found = found || StrICmp1252(item, name) == 0; });
    return found;
}

static const BikeCategory* FindBikeCategory(const char* name)
{
    for (int i = 0; i < gBikeCategories.count; i++)
        if (gBikeCategories.items[i].name[0] && StrICmp1252(gBikeCategories.items[i].name, name) == 0)
            return &gBikeCategories.items[i];
    return nullptr;
}

// ---- Loading and saving --------------------------------------------------------------------

static void LoadDefaults()
{
    sRace.track = 0;
    sRace.category[0] = sRace.bikeList[0] = sRace.allowedBikes[0] = '\0';
    RsuDefaultConditions(&sRace.cond);
    for (int k = 0; k < KEY_COUNT; k++)
        sRace.value[k] = kKeys[k].fallback;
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
    if (CatFindTrack(&index, id, layout) == 0)
        sRace.track = index;

    if (EngIniReadString(path, "ui", "race_trackcategory", sRace.category, sizeof sRace.category) != 0)
        sRace.category[0] = '\0';
    bool known = sRace.category[0] == '\0';
    for (int i = 0; i < gTrackGroups.count && !known; i++)
        known = StrICmp1252(gTrackGroups.items[i].prefix, sRace.category) == 0;
    if (!known)
        sRace.category[0] = '\0';

    // Only the categories this catalogue knows, spelled as it spells them.
    char saved[LIST_SIZE] = "";
    if (EngIniReadString(path, "ui", "race_category", saved, sizeof saved) != 0)
        saved[0] = '\0';
    ForEachItem(saved, [](const char* item) {
        if (const BikeCategory* c = FindBikeCategory(item))
            if (!ListHolds(sRace.bikeList, c->name))
                AppendItem(sRace.bikeList, c->name);
    });

    for (int s = 0; s < RSU_SPIN_COUNT; s++) {
        int v = 0;
        if (EngIniReadInt(path, "ui", kSpinKeys[s], &v) == 0)
            sRace.cond.spin[s] = v;
    }
    int realistic = 1;
    if (EngIniReadInt(path, "ui", "race_weather_realistic", &realistic) == 0)
        sRace.cond.realistic = realistic;
    float wet = 0.0f;
    if (EngIniReadFloat(path, "ui", "race_track_conditions", &wet) == 0)
        sRace.cond.wetness = wet;
    RsuHoldConditions(&sRace.cond);

    // Hand-edited values are held to the ranges the spins offer.
    for (int k = 0; k < KEY_COUNT; k++) {
        int v = kKeys[k].fallback;
        if (EngIniReadInt(path, "ui", kKeys[k].key, &v) != 0)
            v = kKeys[k].fallback;
        sRace.value[k] = MthClamp(v, kKeys[k].low, kKeys[k].high);
    }
}

static void WriteProfile()
{
    char path[260];
    MenuProfilePath(path);
    const TrackInfo* t = Chosen();
    EngIniWriteString(path, "ui", "race_track", t ? t->id : "");
    EngIniWriteString(path, "ui", "race_track_layout", t ? t->layout : "");
    EngIniWriteString(path, "ui", "race_trackcategory", sRace.category);
    EngIniWriteString(path, "ui", "race_category", sRace.bikeList);
    for (int s = 0; s < RSU_SPIN_COUNT; s++)
        EngIniWriteInt(path, "ui", kSpinKeys[s], sRace.cond.spin[s]);
    EngIniWriteInt(path, "ui", "race_weather_realistic", sRace.cond.realistic);
    for (int k = 0; k < KEY_COUNT; k++)
        EngIniWriteInt(path, "ui", kKeys[k].key, sRace.value[k]);
    EngIniWriteFloat(path, "ui", "race_track_conditions", sRace.cond.wetness);
}

// Copies a field that came from the network, always terminated.
static void TakeText(char* dst, size_t size, const char* src, size_t srcSize)
{
    const size_t n = strnlen(src, srcSize);
    const size_t m = n < size - 1 ? n : size - 1;
    std::memcpy(dst, src, m);
    dst[m] = '\0';
}

static int Flag(int v)
{
    return v != 0 ? 1 : 0;
}

// The event the server runs, from admin buffer 0. Without it (or with one of
// another size) the screen starts from the defaults and says so.
static void ReadServerEvent()
{
    LoadDefaults();
    sRace.haveServerEvent = 0;
    std::memset(&sRace.serverEvent, 0, sizeof sRace.serverEvent);
    static uint8_t bytes[ADMIN_BUFFER_ROOM];
    std::memset(bytes, 0, sizeof bytes);
    int count = 0, length = 0;
    if (EngNetClientCountAdminBuffers(&count) != 0 || count < 1 || EngNetClientGetAdminBuffer(0, bytes, &length) != 0 ||
        length != static_cast<int>(sizeof(EventSettings))) {
        sRace.track = -1; // the server's first listed track, once known
        return;
    }
    EventSettings& e = sRace.serverEvent;
    std::memcpy(&e, bytes, sizeof e);
    e.eventName[sizeof e.eventName - 1] = '\0';
    e.trackId[sizeof e.trackId - 1] = '\0';
    e.layoutId[sizeof e.layoutId - 1] = '\0';
    e.trackPaint[sizeof e.trackPaint - 1] = '\0';
    e.categoryList[sizeof e.categoryList - 1] = '\0';
    e.allowedBikes[sizeof e.allowedBikes - 1] = '\0';
    sRace.haveServerEvent = 1;

    int index = 0;
    sRace.track = CatFindTrack(&index, e.trackId, e.layoutId) == 0 ? index : 0;
    TakeText(sRace.bikeList, sizeof sRace.bikeList, e.categoryList, sizeof e.categoryList);
    TakeText(sRace.allowedBikes, sizeof sRace.allowedBikes, e.allowedBikes, sizeof e.allowedBikes);
    // The codes index the panel's texts; temperature and wind speed are only
    // numbers shown and stay as the server runs them.
    RsuConditions& c = sRace.cond;
    c.spin[RSU_DAMAGE] = MthClamp(e.damage, 0, 1);
    c.spin[RSU_CONDITIONS] = MthClamp(e.fixedCondition, 0, 2);
    c.spin[RSU_TEMPERATURE] = e.fixedTemperature;
    c.spin[RSU_WIND_DIRECTION] = MthClamp(e.fixedWindDirection, 0, 7);
    c.spin[RSU_WIND_SPEED] = e.fixedWindSpeed;
    c.realistic = Flag(e.realisticWeather);
    c.wetness = std::isfinite(e.fixedTrackConditions) ? e.fixedTrackConditions : 0.0f;
    c.wetness = c.wetness < 0.0f ? 0.0f : c.wetness > 1.0f ? 1.0f : c.wetness;
    sRace.value[KEY_FORCE_COCKPIT] = Flag(e.forceCockpit);
    sRace.value[KEY_NO_AIDS] = Flag(e.noAids);
    sRace.value[KEY_LIMITED_TYRES] = Flag(e.limitedTyreSets);
    if (e.eventKind == EVENT_TESTING_DAY || e.eventKind == EVENT_OFFLINE_TESTING) {
        sRace.value[KEY_TESTING_DAY] = 1;
        return;
    }
    sRace.value[KEY_QUICK_RACE] = Flag(e.quickRace);
    sRace.value[KEY_PRACTICE] = e.practiceMinutes;
    sRace.value[KEY_QUALIFY] = e.qualifyMinutes;
    sRace.value[KEY_WARMUP] = e.warmupMinutes;
    sRace.value[KEY_WARMUP_LAP] = Flag(e.warmupLap);
    sRace.value[KEY_SIGHTING_LAP] = Flag(e.sightingLap);
    sRace.value[KEY_USE_LAPS] = Flag(e.raceLengthInLaps);
    sRace.value[e.raceLengthInLaps ? KEY_LAPS : KEY_PERCENT] = e.raceLength;
}

// ---- Screen -------------------------------------------------------------------------------

int RsuRaceSetupScreenEnter(int arg)
{
    sRace.admin = arg == 1 ? 1 : 0;
    sRace.serverTracks.clear();
    sRace.serverGroups.clear();
    if (sRace.admin)
        ReadServerEvent();
    else
        ReadProfile();
    RsuScreenOpen(&sRace.setupDialog, &sRace.imageDialog, &sRace.panelDialog, "idd_race_setup", RsuRaceSetupProc,
                  "idd_host_racesetup", RsuHostRaceSetupProc);
    return 0;
}

int RsuRaceSetupScreenUpdate()
{
    return 0;
}

int RsuRaceSetupScreenLeave()
{
    if (!sRace.admin)
        WriteProfile();
    RsuScreenClose(&sRace.setupDialog, &sRace.imageDialog, &sRace.panelDialog);
    return 0;
}

// ---- Track and category --------------------------------------------------------------------

// Reads admin buffer i into bytes; its length, or -1 when there is none.
static int AdminBuffer(int i, uint8_t* bytes)
{
    std::memset(bytes, 0, ADMIN_BUFFER_ROOM);
    int length = 0;
    if (EngNetClientGetAdminBuffer(i, bytes, &length) != 0 || length < 1)
        return -1;
    return length < ADMIN_BUFFER_ROOM ? length : ADMIN_BUFFER_ROOM;
}

// Calls fn with a reader past the kind byte of each of the admin buffers
// 1 .. count-1 whose kind is the one asked for: the server's offer.
template <typename Fn> static void ForEachAdminBuffer(int kind, Fn fn)
{
    static uint8_t bytes[ADMIN_BUFFER_ROOM];
    int count = 0;
    EngNetClientCountAdminBuffers(&count);
    for (int i = 1; i < count; i++) {
        const int length = AdminBuffer(i, bytes);
        if (length < 0)
            continue;
        BinBuffer b;
        BufReaderInit(&b, bytes, length);
        if (BufReadU8(&b) == kind)
            fn(&b);
    }
}

static void ReadServerTracks()
{
    sRace.serverTracks.clear();
    sRace.serverGroups.clear();
    ForEachAdminBuffer(1, [](BinBuffer* b) {
        char id[CAT_NAME_SIZE] = "", layout[CAT_NAME_SIZE] = "";
        BufReadLine(b, id, sizeof id);
        BufReadLine(b, layout, sizeof layout);
        int index = 0;
        if (CatFindTrack(&index, id, layout) != 0)
            return;
        sRace.serverTracks.push_back(index);
        for (int g = 0; g < gTrackGroups.count; g++) {
            if (StrICmp1252(gTrackGroups.items[g].prefix, gTracks.items[index].group) != 0)
                continue;
            bool listed = false;
            for (int have : sRace.serverGroups)
                listed = listed || have == g;
            if (!listed)
                sRace.serverGroups.push_back(g);
            break;
        }
    });
    bool offered = false;
    for (int t : sRace.serverTracks)
        offered = offered || t == sRace.track;
    if (!offered && !sRace.serverTracks.empty())
        sRace.track = sRace.serverTracks[0];
    if (sRace.track < 0)
        sRace.track = 0;
}

// The fill routines read a null list as "every local one"; an empty server
// list must offer nothing, whatever an empty vector's storage happens to be.
static const int* ServerList(const std::vector<int>& v)
{
    static const int kNone = -1;
    return v.empty() ? &kNone : v.data();
}

static void FillTracks(int dialog)
{
    if (sRace.admin)
        RsuFillTrackList(dialog, sRace.category, ServerList(sRace.serverTracks),
                         static_cast<int>(sRace.serverTracks.size()), sRace.track);
    else
        RsuFillTrackList(dialog, sRace.category, nullptr, 0, sRace.track);
}

static void ChooseTrack(int track)
{
    sRace.track = track;
    RsuLoadTrackPicture(sRace.imageDialog, track);
}

static void OnTrackChanged(int dialog)
{
    const int track = RsuPulledTrack(dialog);
    if (track >= 0)
        ChooseTrack(track);
}

static void OnCategoryChanged(int dialog)
{
    const int track =
        sRace.admin ? RsuPulledCategory(dialog, sRace.category, sizeof sRace.category, sRace.track,
                                        ServerList(sRace.serverTracks), static_cast<int>(sRace.serverTracks.size()))
                    : RsuPulledCategory(dialog, sRace.category, sizeof sRace.category, sRace.track, nullptr, 0);
    if (track != sRace.track)
        ChooseTrack(track);
    FillTracks(dialog);
}

// ---- Start --------------------------------------------------------------------------------

// The event from the state. The event name and the polls flag keep what
// they hold, and a testing day keeps the race-session fields too.
static void FillEventSettings()
{
    EventSettings& s = gSessionSetup;
    const TrackInfo* t = Chosen();
    RsuFillEventBase(&s, t, t ? t->paintRace : "", sRace.bikeList, sRace.allowedBikes, &sRace.cond);
    s.forceCockpit = sRace.value[KEY_FORCE_COCKPIT];
    s.noAids = sRace.value[KEY_NO_AIDS];
    s.limitedTyreSets = sRace.value[KEY_LIMITED_TYRES];
    if (sRace.value[KEY_TESTING_DAY]) {
        s.eventKind = EVENT_TESTING_DAY;
        return;
    }
    s.eventKind = EVENT_RACE_WEEKEND;
    s.quickRace = sRace.value[KEY_QUICK_RACE];
    s.practiceMinutes = sRace.value[KEY_PRACTICE];
    s.qualifyMinutes = sRace.value[KEY_QUALIFY];
    s.warmupMinutes = sRace.value[KEY_WARMUP];
    s.sightingLap = sRace.value[KEY_SIGHTING_LAP];
    s.warmupLap = sRace.value[KEY_WARMUP_LAP];
    s.raceLengthInLaps = sRace.value[KEY_USE_LAPS];
    s.raceLength = sRace.value[KEY_USE_LAPS] ? sRace.value[KEY_LAPS] : sRace.value[KEY_PERCENT];
}

static void OpenBikeChoice()
{
    BikeChoiceFilter& f = gBikeChoiceFilter;
    const TrackInfo* t = Chosen();
    RsuCopyField(f.trackId, sizeof f.trackId, t ? t->id : "");
    RsuCopyField(f.layoutId, sizeof f.layoutId, t ? t->layout : "");
    RsuCopyField(f.categoryList, sizeof f.categoryList, sRace.bikeList);
    RsuCopyField(f.bikeList, sizeof f.bikeList, sRace.allowedBikes);
    GamScreenGoTo("home/bike_choose", BIKE_CHOICE_HOST);
}

static void OnStart(int dialog)
{
    // The restart keeps the server's own name and polls flag.
    if (sRace.admin && sRace.haveServerEvent)
        gSessionSetup = sRace.serverEvent;
    FillEventSettings();
    if (sRace.admin) {
        EngNetClientSendServerRestart(&gSessionSetup, static_cast<int>(sizeof gSessionSetup));
        return;
    }
    if (CatBikeNameMatches(gProfileSettings.bikeId, sRace.bikeList, sRace.allowedBikes) != 0 &&
        !(sRace.bikeList[0] == '\0' && sRace.allowedBikes[0] == '\0')) {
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
        if (sRace.admin) {
            ReadServerTracks();
            if (!sRace.haveServerEvent)
                EngGuiSetItemTextId(GamDialogItem(dialog, "ID_MESSAGE"), "racesetup_noevent");
        }
        FillTracks(dialog);
        if (sRace.admin) {
            RsuFillCategoryList(dialog, sRace.category, ServerList(sRace.serverGroups),
                                static_cast<int>(sRace.serverGroups.size()));
            EngGuiHideItem(GamDialogItem(dialog, "ID_BIKECHOOSE"));
        } else {
            RsuFillCategoryList(dialog, sRace.category, nullptr, 0);
        }
        return 1;
    case GUI_MSG_ACTIVATE:
        RsuLoadTrackPicture(sRace.imageDialog, sRace.track);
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
            if (sRace.admin)
                return 0;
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

// ---- Event panel ----------------------------------------------------------------------------

void RsuEnableSessionControls(int dialog, int testingDay, int quickRace, int warmupLap)
{
    const int race = testingDay ? 0 : 1;
    const int sessions = !testingDay && !quickRace ? 1 : 0;
    for (const char* item : {"ID_QUICKRACE", "ID_QUALIFY", "ID_WARMUPLAP", "ID_RACE", "ID_RACEUSELAPS"})
        EngGuiEnableItem(GamDialogItem(dialog, item), race);
    for (const char* item : {"ID_PRACTICE", "ID_WARMUP"})
        EngGuiEnableItem(GamDialogItem(dialog, item), sessions);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_SIGHTINGLAP"), sessions && warmupLap ? 1 : 0);
}

static void EnableSessions(int dialog)
{
    RsuEnableSessionControls(dialog, sRace.value[KEY_TESTING_DAY], sRace.value[KEY_QUICK_RACE],
                             sRace.value[KEY_WARMUP_LAP]);
}

static void ShowMinutes(int dialog, const char* item, int minutes)
{
    char word[64], text[96];
    CliText("CC_minute", word, sizeof word);
    std::snprintf(text, sizeof text, "%d %s", minutes, word);
    EngGuiSetItemText(GamDialogItem(dialog, item), text);
}

static void ShowRace(int dialog)
{
    char word[64], text[96];
    if (sRace.value[KEY_USE_LAPS]) {
        const int laps = sRace.value[KEY_LAPS];
        CliText(laps == 1 ? "CC_lap" : "CC_laps", word, sizeof word);
        std::snprintf(text, sizeof text, "%d %s", laps, word);
    } else {
        std::snprintf(text, sizeof text, "%d%%", sRace.value[KEY_PERCENT]);
    }
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RACE"), text);
}

static void FillBikeCategories(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_CATEGORY");
    EngGuiPullClear(pull);
    const char* first = nullptr;
    if (sRace.admin) {
        ForEachAdminBuffer(2, [&](BinBuffer* b) {
            char name[CAT_NAME_SIZE] = "";
            BufReadLine(b, name, sizeof name);
            if (const BikeCategory* c = FindBikeCategory(name)) {
                EngGuiPullAddItem(pull, c->name);
                first = first ? first : c->name;
            }
        });
    } else {
        // The catalogue's unnamed category cannot be listed by name.
        for (int i = 0; i < gBikeCategories.count; i++) {
            const char* name = gBikeCategories.items[i].name;
            if (!name[0])
                continue;
            EngGuiPullAddItem(pull, name);
            first = first ? first : name;
        }
    }
    if (first)
        EngGuiPullSelectText(pull, first);
}

static void OnAdd(int dialog)
{
    char name[256] = "";
    if (EngGuiPullGetText(GamDialogItem(dialog, "ID_CATEGORY"), name) != 0 || !name[0])
        return;
    if (ListHolds(sRace.bikeList, name) || !AppendItem(sRace.bikeList, name))
        return;
    int row = 0;
    EngGuiListAddRow(GamDialogItem(dialog, "ID_LIST"), &row, name);
}

static void OnRemove(int dialog)
{
    const int list = GamDialogItem(dialog, "ID_LIST");
    int row = -1;
    if (EngGuiListGetSelection(list, &row) != 0 || row < 0)
        return;
    char text[CAT_NAME_SIZE + 1] = "";
    if (EngGuiListGetCellText(list, row, 0, CAT_NAME_SIZE, text) != 0)
        text[0] = '\0';
    // The rest joined again: the first equal item goes with one separator.
    char kept[LIST_SIZE] = "";
    bool removed = false;
    ForEachItem(sRace.bikeList, [&](const char* entry) {
        if (!removed && StrICmp1252(entry, text) == 0) {
            removed = true;
            return;
        }
        AppendItem(kept, entry);
    });
    if (removed)
        StrCopy(sRace.bikeList, sizeof sRace.bikeList, kept);
    EngGuiListDeleteRow(list, row);
}

static int OnPanelSpin(int dialog, int right, const char* item)
{
    for (const auto& s : kSessions) {
        if (StrICmp1252(item, s.item) != 0)
            continue;
        int& v = sRace.value[s.key];
        if (right && v < 60)
            v += 5;
        else if (!right && v > 0)
            v -= 5;
        ShowMinutes(dialog, s.item, v);
        return 1;
    }
    if (StrICmp1252(item, "ID_RACE") == 0) {
        const bool laps = sRace.value[KEY_USE_LAPS] != 0;
        int& v = sRace.value[laps ? KEY_LAPS : KEY_PERCENT];
        const int step = laps ? 1 : 10, low = laps ? 1 : 10;
        if (right && v < 100)
            v += step;
        else if (!right && v > low)
            v -= step;
        ShowRace(dialog);
        return 1;
    }
    return RsuConditionsMessage(&sRace.cond, dialog, GUI_MSG_SPIN, right, item);
}

static int OnPanelCheckbox(int dialog, const char* item)
{
    for (const Box& b : kBoxes) {
        if (StrICmp1252(item, b.item) != 0)
            continue;
        sRace.value[b.key] = sRace.value[b.key] ? 0 : 1;
        if (b.sessions)
            EnableSessions(dialog);
        return 1;
    }
    if (StrICmp1252(item, "ID_RACEUSELAPS") == 0) {
        sRace.value[KEY_USE_LAPS] = sRace.value[KEY_USE_LAPS] ? 0 : 1;
        ShowRace(dialog);
        return 1;
    }
    return RsuConditionsMessage(&sRace.cond, dialog, GUI_MSG_CHECKBOX, 0, item);
}

int RsuHostRaceSetupProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN: {
        FillBikeCategories(dialog);
        const int list = GamDialogItem(dialog, "ID_LIST");
        ForEachItem(sRace.bikeList, [list](const char* name) {
            int row = 0;
            EngGuiListAddRow(list, &row, name);
        });
        RsuConditionsMessage(&sRace.cond, dialog, GUI_MSG_OPEN, 0, "");
        for (const Box& b : kBoxes)
            EngGuiSetItemState(GamDialogItem(dialog, b.item), sRace.value[b.key]);
        for (const auto& s : kSessions)
            ShowMinutes(dialog, s.item, sRace.value[s.key]);
        ShowRace(dialog);
        EngGuiSetItemState(GamDialogItem(dialog, "ID_RACEUSELAPS"), sRace.value[KEY_USE_LAPS]);
        EnableSessions(dialog);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_ADD") == 0) {
            OnAdd(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_REMOVE") == 0) {
            OnRemove(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_SPIN:
        return OnPanelSpin(dialog, arg, item);
    case GUI_MSG_SLIDER:
        return RsuConditionsMessage(&sRace.cond, dialog, message, arg, item);
    case GUI_MSG_CHECKBOX:
        return OnPanelCheckbox(dialog, item);
    default:
        return 0;
    }
}
