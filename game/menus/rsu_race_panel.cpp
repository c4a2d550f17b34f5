// The race set-up's event panel ("idd_host_racesetup"): the bike categories
// the event takes, the conditions, the hardcore options and the sessions
// with their lengths. Its values are the set-up screen's (rsu_race_state.h).
#include "game/menus/rsu_race.h"

#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/rsu_race_state.h"
#include "game/menus/rsu_testing.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

// The checkboxes of the panel and the values they toggle.
struct Box {
    const char* item;
    int key;
    bool sessions; // changes which session controls are enabled
};
// Drives both the initial box states and the toggling, so a plain flag needs just a row here.
// ID_RACEUSELAPS is handled apart because it also changes the race length text.
constexpr Box kBoxes[] = {
    {"ID_TESTINGDAY", RSU_RACE_TESTING_DAY, true},         {"ID_QUICKRACE", RSU_RACE_QUICK_RACE, true},
    {"ID_WARMUPLAP", RSU_RACE_WARMUP_LAP, true},           {"ID_SIGHTINGLAP", RSU_RACE_SIGHTING_LAP, false},
    {"ID_FORCECOCKPIT", RSU_RACE_FORCE_COCKPIT, false},    {"ID_NOAIDS", RSU_RACE_NO_AIDS, false},
    {"ID_LIMITEDTYRESETS", RSU_RACE_LIMITED_TYRES, false},
};
// The three session lengths share the same spin rule and text, and differ only in the item and the
// value they edit.
constexpr struct {
    const char* item;
    int key;
} kSessions[] = {{"ID_PRACTICE", RSU_RACE_PRACTICE}, {"ID_QUALIFY", RSU_RACE_QUALIFY}, {"ID_WARMUP", RSU_RACE_WARMUP}};

} // namespace

// A testing day disables everything here. A quick race without a testing day keeps the qualifying,
// warm-up lap and race length controls, but greys practice, warm-up and the sighting lap.
void RsuEnableSessionControls(int dialog, int testingDay, int quickRace, int warmupLap)
{
    const int race = testingDay ? 0 : 1;
    const int sessions = !testingDay && !quickRace ? 1 : 0;
    for (const char* item : {"ID_QUICKRACE", "ID_QUALIFY", "ID_WARMUPLAP", "ID_RACE", "ID_RACEUSELAPS"})
        EngGuiEnableItem(GamDialogItem(dialog, item), race);
    for (const char* item : {"ID_PRACTICE", "ID_WARMUP"})
        EngGuiEnableItem(GamDialogItem(dialog, item), sessions);
    // The sighting lap needs a full weekend and the warm-up lap box as well, which is why toggling
    // that box also refreshes the controls.
    EngGuiEnableItem(GamDialogItem(dialog, "ID_SIGHTINGLAP"), sessions && warmupLap ? 1 : 0);
}

static void EnableSessions(int dialog)
{
    RsuEnableSessionControls(dialog, gRsuRace.value[RSU_RACE_TESTING_DAY], gRsuRace.value[RSU_RACE_QUICK_RACE],
                             gRsuRace.value[RSU_RACE_WARMUP_LAP]);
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
    // Laps and percentage are separate values, so switching the unit shows the other number as it
    // was last set. One lap takes its own word.
    if (gRsuRace.value[RSU_RACE_USE_LAPS]) {
        const int laps = gRsuRace.value[RSU_RACE_LAPS];
        CliText(laps == 1 ? "CC_lap" : "CC_laps", word, sizeof word);
        std::snprintf(text, sizeof text, "%d %s", laps, word);
    } else {
        std::snprintf(text, sizeof text, "%d%%", gRsuRace.value[RSU_RACE_PERCENT]);
    }
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RACE"), text);
}

static void FillBikeCategories(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_CATEGORY");
    EngGuiPullClear(pull);
    const char* first = nullptr;
    if (gRsuRace.admin) {
        // Kind 2 buffers each carry one bike category name. Those missing from the local catalogue
        // are not listed, and the others are shown in the catalogue's spelling.
        RsuForEachAdminBuffer(2, [&](BinBuffer* b) {
            char name[CAT_NAME_SIZE] = "";
            BufReadLine(b, name, sizeof name);
            if (const BikeCategory* c = RsuFindBikeCategory(name)) {
                EngGuiPullAddItem(pull, c->name);
                // Points at the catalogue's name and not at the local one, which is gone when this
                // call returns while first is still needed below.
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
    // The text call is given no size, so the buffer is kept well above the length of a category
    // name.
    char name[256] = "";
    if (EngGuiPullGetText(GamDialogItem(dialog, "ID_CATEGORY"), name) != 0 || !name[0])
        return;
    // The list row is added only after the name has gone into bikeList. A duplicate or a full list
    // therefore changes neither, and the two stay in step.
    if (RsuListHolds(gRsuRace.bikeList, name) || !RsuAppendListItem(gRsuRace.bikeList, name))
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
    // Up to CAT_NAME_SIZE characters are asked for, and the buffer has one byte more for the
    // terminator.
    if (EngGuiListGetCellText(list, row, 0, CAT_NAME_SIZE, text) != 0)
        text[0] = '\0';
    // The rest joined again: the first equal item goes with one separator.
    char kept[RSU_LIST_SIZE] = "";
    bool removed = false;
    // Rebuilding avoids handling the separator at the start, middle or end as separate cases.
    // Removing "A" from "A/B/A" gives "B/A", as only the first match is dropped. The result is no
    // longer than the original, so the appends fit.
    RsuForEachListItem(gRsuRace.bikeList, [&](const char* entry) {
        if (!removed && StrICmp1252(entry, text) == 0) {
            removed = true;
            return;
        }
        RsuAppendListItem(kept, entry);
    });
    if (removed)
        StrCopy(gRsuRace.bikeList, sizeof gRsuRace.bikeList, kept);
    EngGuiListDeleteRow(list, row);
}

static int OnPanelSpin(int dialog, int right, const char* item)
{
    for (const auto& s : kSessions) {
        if (StrICmp1252(item, s.item) != 0)
            continue;
        // A reference, so the step changes the shared state directly. Steps are 5 minutes: 55 goes
        // up to 60 and stays there, and 0 does not go down.
        int& v = gRsuRace.value[s.key];
        if (right && v < 60)
            v += 5;
        else if (!right && v > 0)
            v -= 5;
        ShowMinutes(dialog, s.item, v);
        return 1;
    }
    if (StrICmp1252(item, "ID_RACE") == 0) {
        const bool laps = gRsuRace.value[RSU_RACE_USE_LAPS] != 0;
        int& v = gRsuRace.value[laps ? RSU_RACE_LAPS : RSU_RACE_PERCENT];
        // Laps move by 1 from 1 to 100, and the percentage by 10 from 10 to 100. At 20 percent a
        // right step gives 30, and at 10 a left step changes nothing.
        const int step = laps ? 1 : 10, low = laps ? 1 : 10;
        if (right && v < 100)
            v += step;
        else if (!right && v > low)
            v -= step;
        ShowRace(dialog);
        return 1;
    }
    // Items not matched above belong to the shared conditions controls, whose handler also decides
    // the result returned.
    return RsuConditionsMessage(&gRsuRace.cond, dialog, GUI_MSG_SPIN, right, item);
}

static int OnPanelCheckbox(int dialog, const char* item)
{
    for (const Box& b : kBoxes) {
        if (StrICmp1252(item, b.item) != 0)
            continue;
        // The new value comes from the stored one, not from the control. This depends on the
        // opening code having set each box from the same value.
        gRsuRace.value[b.key] = gRsuRace.value[b.key] ? 0 : 1;
        if (b.sessions)
            EnableSessions(dialog);
        return 1;
    }
    if (StrICmp1252(item, "ID_RACEUSELAPS") == 0) {
        gRsuRace.value[RSU_RACE_USE_LAPS] = gRsuRace.value[RSU_RACE_USE_LAPS] ? 0 : 1;
        // The length text has to be redrawn, since the number and its unit both come from the
        // other value now.
        ShowRace(dialog);
        return 1;
    }
    return RsuConditionsMessage(&gRsuRace.cond, dialog, GUI_MSG_CHECKBOX, 0, item);
}

int RsuHostRaceSetupProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN: {
        FillBikeCategories(dialog);
        const int list = GamDialogItem(dialog, "ID_LIST");
        // Shows the saved categories in the order of bikeList, which is the order OnAdd appends
        // to.
        RsuForEachListItem(gRsuRace.bikeList, [list](const char* name) {
            int row = 0;
            EngGuiListAddRow(list, &row, name);
        });
        // The conditions controls take their starting values from the same cond that the later
        // spin, slider and checkbox messages edit.
        RsuConditionsMessage(&gRsuRace.cond, dialog, GUI_MSG_OPEN, 0, "");
        for (const Box& b : kBoxes)
            EngGuiSetItemState(GamDialogItem(dialog, b.item), gRsuRace.value[b.key]);
        for (const auto& s : kSessions)
            ShowMinutes(dialog, s.item, gRsuRace.value[s.key]);
        ShowRace(dialog);
        EngGuiSetItemState(GamDialogItem(dialog, "ID_RACEUSELAPS"), gRsuRace.value[RSU_RACE_USE_LAPS]);
        // Applies the greying for the loaded flags. Otherwise a saved testing day would open with
        // its session controls enabled until a box was clicked.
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
        return RsuConditionsMessage(&gRsuRace.cond, dialog, message, arg, item);
    case GUI_MSG_CHECKBOX:
        return OnPanelCheckbox(dialog, item);
    default:
        return 0;
    }
}
