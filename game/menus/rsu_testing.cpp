// The testing set-up screen and its conditions panel. The choices are read
// from profile.ini at every enter and written back at every leave, so they
// survive a visit to the bike choice and a restart of the program.
#include "game/menus/rsu_testing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/maths_inline.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/rsu_track.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

// Holds one rider's testing set-up in sTst while the screen is open: a track index, a category
// filter and the conditions. Entering reads the profile into sTst before the dialogs open, because
// their handlers fill the lists and controls from it, and leaving writes it back. In between,
// dialog messages change sTst, and a click on start or on the bike choice copies it into
// gSessionSetup. The shared helpers that take their lists or an RsuConditions from the caller
// leave sTst alone, so another set-up screen can use them on its own values.
constexpr const char* kAllCategories = "--------";

// The spins of the conditions panel: their ranges, and the profile keys
// with the defaults a fresh profile starts from.
struct Spin {
    const char* item;
    const char* key;
    // Both ends belong to the range. The fallback must lie between them, because
    // RsuDefaultConditions stores it without clamping.
    int low, high, fallback;
};
// Equal to the RSU_ indices, so one number picks a row of kSpins, a slot of RsuConditions::spin
// and a case in ShowSpin.
enum {
    SPIN_DAMAGE = RSU_DAMAGE,
    SPIN_CONDITIONS = RSU_CONDITIONS,
    SPIN_TEMPERATURE = RSU_TEMPERATURE,
    SPIN_WIND_DIRECTION = RSU_WIND_DIRECTION,
    SPIN_WIND_SPEED = RSU_WIND_SPEED,
    SPIN_COUNT = RSU_SPIN_COUNT
};
// Rows must stand in the order of the RSU_ indices, since only its position ties a row to its
// value. A new spin also needs its own write in WriteChoices and a case in ShowSpin, whose default
// branch formats a wind speed.
constexpr Spin kSpins[SPIN_COUNT] = {
    {"ID_DAMAGE", "damage", 0, 1, 0},
    {"ID_CONDITIONS", "weather_conditions", 0, 2, 0},
    {"ID_TEMPERATURE", "temperature", 10, 38, 20},
    {"ID_WINDDIRECTION", "wind_direction", 0, 7, 0},
    {"ID_WINDSPEED", "wind_speed", 0, 12, 0},
};

// Indexed by the conditions spin. The spin handler tests for 2, rainy, to wet the track, so the
// order cannot change here alone.
constexpr const char* kConditionKeys[] = {"CC_Clear", "CC_Cloudy", "CC_Rainy"};
// Indexed by the wind direction spin, clockwise in steps of 45 degrees: 2 is east, 5 is southwest.
constexpr const char* kCompassKeys[] = {"CC_North", "CC_Northeast", "CC_East", "CC_Southeast",
                                        "CC_South", "CC_Southwest", "CC_West", "CC_Northwest"};
// Damage is left out, so it stays adjustable whether the weather is realistic or fixed.
constexpr const char* kFixedItems[] = {"ID_CONDITIONS", "ID_TEMPERATURE", "ID_WINDDIRECTION", "ID_WINDSPEED",
                                       "ID_TRACKCONDITIONS"};

} // namespace

static struct {
    int track; // index into gTracks
    // Empty means all categories; the dashes of kAllCategories belong to the pull-down and are
    // turned into an empty string when read from it.
    char category[100];
    RsuConditions cond;
    // Nonzero once the user has pressed the bike choice or its guide; kept in the profile's
    // "guide" section, apart from the choices.
    int guideSeen;
    int setupDialog, imageDialog, conditionsDialog;
} sTst;

// Null when the index is outside the catalogue. ReadChoices falls back to index 0 even if there
// are no tracks, so callers must test the result.
static const TrackInfo* Chosen()
{
    return sTst.track >= 0 && sTst.track < gTracks.count ? &gTracks.items[sTst.track] : nullptr;
}

// ---- Profile ---------------------------------------------------------------------------

static void ReadChoices()
{
    char path[260];
    MenuProfilePath(path);
    char id[CAT_NAME_SIZE] = "", layout[CAT_NAME_SIZE] = "";
    if (EngIniReadString(path, "ui", "testing_track", id, sizeof id) != 0)
        id[0] = '\0';
    if (EngIniReadString(path, "ui", "testing_track_layout", layout, sizeof layout) != 0)
        layout[0] = '\0';
    // The profile names a track by id and layout rather than by index, so it is still found when
    // the catalogue's order changes. A pair that is no longer there leaves the first entry chosen.
    sTst.track = 0;
    int index = 0;
    if (CatFindTrack(&index, id, layout) == 0)
        sTst.track = index;

    if (EngIniReadString(path, "ui", "testing_trackcategory", sTst.category, sizeof sTst.category) != 0)
        sTst.category[0] = '\0';
    // A saved category survives only if a track group still carries that prefix, whatever its
    // case; otherwise the filter would match no group and leave the track list empty. An empty
    // category counts as known and skips the search.
    bool known = sTst.category[0] == '\0';
    for (int i = 0; i < gTrackGroups.count && !known; i++)
        known = StrICmp1252(gTrackGroups.items[i].prefix, sTst.category) == 0;
    if (!known)
        sTst.category[0] = '\0';

    for (int s = 0; s < SPIN_COUNT; s++) {
        int v = kSpins[s].fallback;
        if (EngIniReadInt(path, "ui", kSpins[s].key, &v) != 0)
            v = kSpins[s].fallback;
        sTst.cond.spin[s] = v;
    }
    int realistic = 1;
    if (EngIniReadInt(path, "ui", "weather_realistic", &realistic) != 0)
        realistic = 1;
    sTst.cond.realistic = realistic;
    float wet = 0.0f;
    if (EngIniReadFloat(path, "ui", "track_conditions", &wet) != 0)
        wet = 0.0f;
    sTst.cond.wetness = wet;
    // Comes last, when every value is in place. A wind speed of 99 typed into the profile becomes
    // 12 here, before a control or the server sees it.
    RsuHoldConditions(&sTst.cond);
}

// The spin keys are spelled out here while ReadChoices takes them from kSpins; the two must agree,
// or a value is saved under a name that is not read back.
static void WriteChoices()
{
    char path[260];
    MenuProfilePath(path);
    const TrackInfo* t = Chosen();
    // Groups the writes into one commit. If the hold cannot begin, the writes below still run and
    // there is nothing to commit.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteString(path, "ui", "testing_track", t ? t->id : "");
    EngIniWriteString(path, "ui", "testing_track_layout", t ? t->layout : "");
    EngIniWriteString(path, "ui", "testing_trackcategory", sTst.category);
    EngIniWriteInt(path, "ui", "damage", sTst.cond.spin[SPIN_DAMAGE]);
    EngIniWriteInt(path, "ui", "weather_realistic", sTst.cond.realistic);
    EngIniWriteInt(path, "ui", "weather_conditions", sTst.cond.spin[SPIN_CONDITIONS]);
    EngIniWriteInt(path, "ui", "temperature", sTst.cond.spin[SPIN_TEMPERATURE]);
    EngIniWriteInt(path, "ui", "wind_direction", sTst.cond.spin[SPIN_WIND_DIRECTION]);
    EngIniWriteInt(path, "ui", "wind_speed", sTst.cond.spin[SPIN_WIND_SPEED]);
    EngIniWriteFloat(path, "ui", "track_conditions", sTst.cond.wetness);
    if (held)
        IniHoldCommit();
}

// ---- Screen ----------------------------------------------------------------------------

int RsuTestingSetupScreenEnter(int)
{
    // Must come before the dialogs open: their GUI_MSG_OPEN handlers fill the lists, spins and
    // slider from sTst.
    ReadChoices();
    RsuScreenOpen(&sTst.setupDialog, &sTst.imageDialog, &sTst.conditionsDialog, "idd_testing_setup",
                  RsuTestingSetupProc, "idd_testing_set", RsuConditionsProc);
    return 0;
}

int RsuTestingSetupScreenUpdate()
{
    return 0;
}

int RsuTestingSetupScreenLeave()
{
    // Needs nothing from the dialogs, since each handler has already stored its change in sTst.
    WriteChoices();
    RsuScreenClose(&sTst.setupDialog, &sTst.imageDialog, &sTst.conditionsDialog);
    return 0;
}

// ---- Track and category ------------------------------------------------------------------

void RsuFillTrackList(int dialog, const char* category, const int* tracks, int count, int chosen)
{
    const int pull = GamDialogItem(dialog, "ID_CHANGETRACK");
    EngGuiPullClear(pull);
    // With tracks null, count is ignored and the whole catalogue is walked, k being the index
    // itself. Otherwise k is a position in the caller's list.
    const int n = tracks ? count : gTracks.count;
    for (int k = 0; k < n; k++) {
        const int i = tracks ? tracks[k] : k;
        // A caller's list may name entries this catalogue does not have; they are passed over.
        if (i < 0 || i >= gTracks.count)
            continue;
        const TrackInfo& t = gTracks.items[i];
        if (category[0] == '\0' || StrICmp1252(t.group, category) == 0)
            EngGuiPullAddItem(pull, t.name);
    }
    // Selects by name, because a catalogue index is not a row number once the filter has skipped
    // entries.
    if (chosen >= 0 && chosen < gTracks.count)
        EngGuiPullSelectText(pull, gTracks.items[chosen].name);
}

void RsuFillCategoryList(int dialog, const char* category, const int* groups, int count)
{
    const int pull = GamDialogItem(dialog, "ID_CATEGORY");
    EngGuiPullClear(pull);
    EngGuiPullAddItem(pull, kAllCategories);
    const int n = groups ? count : gTrackGroups.count;
    for (int k = 0; k < n; k++) {
        const int i = groups ? groups[k] : k;
        if (i >= 0 && i < gTrackGroups.count)
            EngGuiPullAddItem(pull, gTrackGroups.items[i].prefix);
    }
    // An empty category has no row of its own, so it is shown as the dashes.
    EngGuiPullSelectText(pull, category[0] ? category : kAllCategories);
}

static void FillTracks(int dialog)
{
    RsuFillTrackList(dialog, sTst.category, nullptr, 0, sTst.track);
}

static void FillCategories(int dialog)
{
    RsuFillCategoryList(dialog, sTst.category, nullptr, 0);
}

// The profile's bike with its categories, as the garage and the pit name
// it: the category pull-down above lists tracks, not bikes.
static void ShowBike(int dialog)
{
    char text[256] = "";
    int index = -1;
    if (CatFindBike(&index, gProfileSettings.bikeId) == 0 && index >= 0 && index < gBikes.count) {
        const BikeInfo& b = gBikes.items[index];
        std::snprintf(text, sizeof text, "%s", b.name);
        // Builds "name (first, second)": the first category opens the bracket and later ones bring
        // a comma. A long text is cut but stays terminated, so used is at most 255 and the size
        // left for the next piece is at least 1.
        for (int c = 0; c < b.categoryCount && c < BIKE_CATEGORY_MAX; c++) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "%s%s", c == 0 ? " (" : ", ", b.categories[c]);
        }
        if (b.categoryCount > 0) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, ")");
        }
    }
    // Also runs when the bike is not in the catalogue, and then clears the name shown before.
    EngGuiSetItemText(GamDialogItem(dialog, "ID_BIKE"), text);
}

// Keeps the index and the picture in step; both pull-downs change the track through here.
static void ChooseTrack(int track)
{
    sTst.track = track;
    RsuLoadTrackPicture(sTst.imageDialog, track);
}

// The pull-down gives back only its text, so the catalogue index is found by comparing display
// names, ignoring case.
int RsuPulledTrack(int dialog)
{
    char name[256] = "";
    EngGuiPullGetText(GamDialogItem(dialog, "ID_CHANGETRACK"), name);
    // Of two entries with one name, the first is the one chosen.
    for (int i = 0; i < gTracks.count; i++)
        if (StrICmp1252(gTracks.items[i].name, name) == 0)
            return i;
    return -1;
}

// Suppose entry 4, of group A, is chosen and the user pulls group B. Entry 4 does not match, so
// the first listed entry of group B is returned. If the list has none, the result is still 4, so a
// caller cannot take the returned track to lie in the category.
int RsuPulledCategory(int dialog, char* category, int size, int chosen, const int* tracks, int count)
{
    char text[256] = "";
    EngGuiPullGetText(GamDialogItem(dialog, "ID_CATEGORY"), text);
    if (std::strcmp(text, kAllCategories) == 0) {
        category[0] = '\0';
        return chosen;
    }
    // Stored before the search, so the caller's category changes even when the returned track
    // stays the same.
    StrCopy(category, size, text);
    if (chosen >= 0 && chosen < gTracks.count && StrICmp1252(gTracks.items[chosen].group, category) == 0)
        return chosen;
    const int n = tracks ? count : gTracks.count;
    for (int k = 0; k < n; k++) {
        const int i = tracks ? tracks[k] : k;
        if (i >= 0 && i < gTracks.count && StrICmp1252(gTracks.items[i].group, category) == 0)
            return i;
    }
    return chosen;
}

static void OnTrackChanged(int dialog)
{
    const int track = RsuPulledTrack(dialog);
    if (track >= 0)
        ChooseTrack(track);
}

static void OnCategoryChanged(int dialog)
{
    const int track = RsuPulledCategory(dialog, sTst.category, sizeof sTst.category, sTst.track, nullptr, 0);
    // The picture changes only with the track, but the list is refilled in both cases because the
    // filter has changed.
    if (track != sTst.track)
        ChooseTrack(track);
    FillTracks(dialog);
}

// ---- Start ----------------------------------------------------------------------------------

void RsuCopyField(char* field, size_t size, const char* text)
{
    // Zeroing the whole field leaves no remains of a longer earlier text behind the terminator.
    // The size must be the field's true size, since that many bytes are written.
    std::memset(field, 0, size);
    StrCopy(field, static_cast<int>(size), text);
}

// Copies the conditions without checking them, so c must already be within its ranges. The fixed
// values go along even when realistic weather is on. Fields not set here are left to the caller.
void RsuFillEventBase(EventSettings* s, const TrackInfo* t, const char* paint, const char* categoryList,
                      const char* allowedBikes, const RsuConditions* c)
{
    RsuCopyField(s->trackId, sizeof s->trackId, t ? t->id : "");
    RsuCopyField(s->layoutId, sizeof s->layoutId, t ? t->layout : "");
    RsuCopyField(s->trackPaint, sizeof s->trackPaint, paint);
    RsuCopyField(s->categoryList, sizeof s->categoryList, categoryList);
    RsuCopyField(s->allowedBikes, sizeof s->allowedBikes, allowedBikes);
    s->damage = c->spin[RSU_DAMAGE];
    s->dynamicSurfaceDisabled = 0;
    s->persistentSurface = 0;
    s->realisticWeather = c->realistic;
    s->fixedCondition = c->spin[RSU_CONDITIONS];
    s->fixedTrackConditions = c->wetness;
    s->fixedTemperature = c->spin[RSU_TEMPERATURE];
    s->fixedWindDirection = c->spin[RSU_WIND_DIRECTION];
    s->fixedWindSpeed = c->spin[RSU_WIND_SPEED];
}

// The event of one rider alone; the event name, the polls flag and the race
// session fields keep what they hold.
static void FillEventSettings()
{
    // The two empty strings are the category and bike lists. Without a track the ids and the paint
    // are empty as well.
    EventSettings& s = gSessionSetup;
    const TrackInfo* t = Chosen();
    RsuFillEventBase(&s, t, t ? t->paintTesting : "", "", "", &sTst.cond);
    s.forceCockpit = 0;
    s.noAids = 0;
    s.limitedTyreSets = 0;
    s.eventKind = EVENT_OFFLINE_TESTING;
}

// Pressing the guide and pressing the button itself both end here. The mark reaches the profile
// when the dialog closes.
static void DropGuide(int dialog)
{
    EngGuiClearFocusItem(GamDialogItem(dialog, "ID_BIKECHOOSE"));
    sTst.guideSeen = 1;
}

// Returns 1 for each button it knows, even when the start fails, and 0 to leave the click
// unhandled.
static int OnSetupClick(int dialog, const char* item)
{
    if (StrICmp1252(item, "ID_BIKECHOOSE") == 0) {
        if (!sTst.guideSeen)
            DropGuide(dialog);
        // Filled here as well as at start, so gSessionSetup already describes this track and these
        // conditions when the bike choice opens.
        FillEventSettings();
        BikeChoiceFilter& f = gBikeChoiceFilter;
        const TrackInfo* t = Chosen();
        RsuCopyField(f.trackId, sizeof f.trackId, t ? t->id : "");
        RsuCopyField(f.layoutId, sizeof f.layoutId, t ? t->layout : "");
        // The filter is a global shared with other uses of the bike choice, so lists left from an
        // earlier visit are emptied.
        f.categoryList[0] = '\0';
        f.bikeList[0] = '\0';
        GamScreenGoTo("home/bike_choose", BIKE_CHOICE_TESTING);
        return 1;
    }
    if (StrICmp1252(item, "ID_START") == 0) {
        FillEventSettings();
        // A taken port keeps the page, saying so, rather than waiting on a
        // connection that never comes.
        if (GamStartTestingServer() != 0)
            EngGuiSetItemTextId(GamDialogItem(dialog, "ID_MESSAGE"), "bikechoose_nostart");
        return 1;
    }
    if (StrICmp1252(item, "ID_BACK") == 0) {
        GamScreenBack();
        return 1;
    }
    return 0;
}

// The set-up dialog's handler; 1 means the message was dealt with, 0 that it was not.
int RsuTestingSetupProc(int dialog, int message, int, const char* item)
{
    char path[260];
    switch (message) {
    case GUI_MSG_OPEN:
        EngGuiSetItemText(GamDialogItem(dialog, "ID_MESSAGE"), "");
        FillTracks(dialog);
        FillCategories(dialog);
        MenuProfilePath(path);
        sTst.guideSeen = 0;
        // A profile without the key counts as not seen, so the guide appears.
        if (EngIniReadInt(path, "guide", "testing_bikechoose", &sTst.guideSeen) != 0)
            sTst.guideSeen = 0;
        return 1;
    case GUI_MSG_CLOSE:
        MenuProfilePath(path);
        EngIniWriteInt(path, "guide", "testing_bikechoose", sTst.guideSeen);
        return 1;
    // The picture is loaded here and not at GUI_MSG_OPEN, because RsuScreenOpen opens this dialog
    // first and the image dialog has no handle yet at that point.
    case GUI_MSG_ACTIVATE:
        ShowBike(dialog);
        RsuLoadTrackPicture(sTst.imageDialog, sTst.track);
        if (!sTst.guideSeen)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_BIKECHOOSE"));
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
    // Dismisses the guide without going on to the bike choice; that takes a click on the button.
    case GUI_MSG_GUIDE_CLICK:
        if (StrICmp1252(item, "ID_BIKECHOOSE") != 0)
            return 0;
        DropGuide(dialog);
        return 1;
    case GUI_MSG_CLICK:
        return OnSetupClick(dialog, item);
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}

// ---- Conditions panel ---------------------------------------------------------------------

void RsuFormatTemperature(int dialog, int celsius)
{
    // In units 1, 20 C shows as 68 F, and 21 C, which is 69.8, as 69 F.
    char text[32];
    // Truncated, as the pits' weather line is not: each keeps its own rule.
    if (gProfileSettings.units == 1)
        std::snprintf(text, sizeof text, "%d F", static_cast<int>(celsius * 1.8 + 32.0));
    else
        std::snprintf(text, sizeof text, "%d C", celsius);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_TEMPERATURE"), text);
}

void RsuFormatWindSpeed(int dialog, int metresPerSecond)
{
    char text[32];
    // Units 2 gets miles per hour here but Celsius in RsuFormatTemperature. A speed of 5 m/s is
    // 11.18 mph, shown as 11, or 18 km/h; fractions are cut off.
    const int units = gProfileSettings.units;
    if (units == 1 || units == 2)
        std::snprintf(text, sizeof text, "%d mph", static_cast<int>(metresPerSecond * 2.23694));
    else
        std::snprintf(text, sizeof text, "%d km/h", static_cast<int>(metresPerSecond * 3.6));
    EngGuiSetItemText(GamDialogItem(dialog, "ID_WINDSPEED"), text);
}

// Only changes whether the controls can be used; their values stay in RsuConditions and count
// again once realistic is off.
void RsuEnableConditions(int dialog, int realistic)
{
    for (const char* item : kFixedItems)
        EngGuiEnableItem(GamDialogItem(dialog, item), realistic ? 0 : 1);
}

// Writes one spin's text from its value. The two table lookups clamp their index, so they stay
// inside the tables even for conditions that have not been through RsuHoldConditions.
static void ShowSpin(const RsuConditions* c, int dialog, int s)
{
    const int v = c->spin[s];
    const int item = GamDialogItem(dialog, kSpins[s].item);
    switch (s) {
    case SPIN_DAMAGE:
        EngGuiSetItemText(item, v == 0 ? "On" : "Off");
        break;
    case SPIN_CONDITIONS:
        EngGuiSetItemTextId(item, kConditionKeys[MthClamp(v, 0, 2)]);
        break;
    case SPIN_TEMPERATURE:
        RsuFormatTemperature(dialog, v);
        break;
    case SPIN_WIND_DIRECTION:
        EngGuiSetItemTextId(item, kCompassKeys[MthClamp(v, 0, 7)]);
        break;
    default:
        RsuFormatWindSpeed(dialog, v);
        break;
    }
}

static void ShowWetness(const RsuConditions* c, int dialog)
{
    char word[128], text[160];
    if (c->wetness == 0.0f) {
        CliText("CC_Dry", text, sizeof text);
    } else {
        CliText("CC_Wet", word, sizeof word);
        std::snprintf(text, sizeof text, "%d%% %s", MthRoundInt(100.0 * c->wetness), word);
    }
    EngGuiSetItemText(GamDialogItem(dialog, "ID_TRACKCONDITIONSLABEL"), text);
}

// Moves the slider, whose message writes the label; the label is written
// here as well, for a GUI that answers the move later.
static void SetSlider(const RsuConditions* c, int dialog)
{
    const int slider = GamDialogItem(dialog, "ID_TRACKCONDITIONS");
    // One step is one per cent, the scale on which the slider message turns a position back into
    // 0..1.
    EngGuiSliderSetSteps(slider, 100);
    EngGuiSliderSetValue(slider, MthRoundInt(100.0 * c->wetness));
    ShowWetness(c, dialog);
}

void RsuHoldConditions(RsuConditions* c)
{
    // Values edited by hand are held to their spins' ranges: the language
    // tables are indexed by them and the server takes them as they are.
    for (int s = 0; s < SPIN_COUNT; s++)
        c->spin[s] = MthClamp(c->spin[s], kSpins[s].low, kSpins[s].high);
    c->realistic = c->realistic != 0 ? 1 : 0;
    // Tested before the clamp, because NaN fails both comparisons there and would pass through. An
    // infinite value also becomes 0, not 1.
    if (!std::isfinite(c->wetness))
        c->wetness = 0.0f;
    c->wetness = c->wetness < 0.0f ? 0.0f : c->wetness > 1.0f ? 1.0f : c->wetness;
}

// Dry agrees with the conditions fallback of 0, clear, in the same way as the spin handler pairs
// them.
void RsuDefaultConditions(RsuConditions* c)
{
    for (int s = 0; s < SPIN_COUNT; s++)
        c->spin[s] = kSpins[s].fallback;
    c->realistic = 1;
    c->wetness = 0.0f;
}

// Works only on c and the given dialog, so a screen can call it from its own handler and go on
// with its own controls when it returns 0.
int RsuConditionsMessage(RsuConditions* c, int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        for (int s = 0; s < SPIN_COUNT; s++)
            ShowSpin(c, dialog, s);
        // The box must start equal to c->realistic, because a click flips the stored flag instead
        // of reading the box.
        EngGuiSetItemState(GamDialogItem(dialog, "ID_REALISTIC"), c->realistic);
        SetSlider(c, dialog);
        RsuEnableConditions(dialog, c->realistic);
        return 1;
    case GUI_MSG_SPIN:
        for (int s = 0; s < SPIN_COUNT; s++) {
            if (StrICmp1252(item, kSpins[s].item) != 0)
                continue;
            // A value from outside the range moves one step back towards it.
            const int v = c->spin[s];
            // A nonzero arg steps up, zero steps down. At an end the value stays: wind speed 12
            // stepped up is still 12, it does not wrap to 0.
            c->spin[s] = arg ? (v < kSpins[s].high ? v + 1 : v) : (v > kSpins[s].low ? v - 1 : v);
            ShowSpin(c, dialog, s);
            if (s == SPIN_CONDITIONS) {
                // Choosing the sky also sets the track: rainy gives fully wet, clear or cloudy
                // fully dry. This replaces what the slider held; the user can move it again
                // afterwards.
                c->wetness = c->spin[s] == 2 ? 1.0f : 0.0f;
                SetSlider(c, dialog);
            }
            return 1;
        }
        return 0;
    case GUI_MSG_SLIDER: {
        if (StrICmp1252(item, "ID_TRACKCONDITIONS") != 0)
            return 0;
        int value = 0;
        // A failed read keeps the old wetness, but the message still counts as handled.
        if (EngGuiSliderGetValue(GamDialogItem(dialog, "ID_TRACKCONDITIONS"), &value) != 0)
            return 1;
        // Clamped before the division, so position 37 gives 0.37 and the result cannot leave 0..1.
        c->wetness = static_cast<float>(MthClamp(value, 0, 100)) / 100.0f;
        ShowWetness(c, dialog);
        return 1;
    }
    case GUI_MSG_CHECKBOX:
        if (StrICmp1252(item, "ID_REALISTIC") != 0)
            return 0;
        c->realistic = c->realistic ? 0 : 1;
        RsuEnableConditions(dialog, c->realistic);
        return 1;
    default:
        return 0;
    }
}

// Ties the shared handler to this screen's own values.
int RsuConditionsProc(int dialog, int message, int arg, const char* item)
{
    return RsuConditionsMessage(&sTst.cond, dialog, message, arg, item);
}
