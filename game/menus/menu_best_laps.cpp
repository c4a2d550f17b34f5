// The best laps of the profile over every track layout, all bikes or one
// category's, with their export; and the technical data of a bike.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Lists the best lap of each track layout in a table and fills a second page with a bike's engine,
// power and weight. The screen functions open and close the dialogs and keep their handles in
// sLaps; the dialog procedures answer the messages through those handles. Activating the frame
// shows the table dialog and fills it, and a spin moves gBestLapsFilter and fills it again. The
// filter is 0 for all bikes and n for category n - 1. An export click copies the filter into
// gExportRequest before the export dialog is shown.
int gBestLapsFilter;

// The handles are 0 while their screen is closed. infoMode picks the bike of the information page:
// 1 takes the local rider's multiplayer slot, other values the profile.
static struct {
    int frame;
    int table;
    int exportDialog;
    int infoDialog;
    int infoMode;
} sLaps;

// ---- Best laps ----------------------------------------------------------------------

namespace {

// The date of a calendar time in the profile's order; an order outside 0..2
// reads as year/month/day.
void FormatDate(char* text, int size, int when)
{
    int year = 0, month = 0, day = 0;
    EngSysGetLocalDate(&when, &year, &month, &day);
    // 5 March 2024 reads 3/5/2024 in order 0, 5/3/2024 in order 1 and 2024/3/5 otherwise.
    switch (gProfileSettings.date) {
    case 0:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", month, day, year);
        break;
    case 1:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", day, month, year);
        break;
    default:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", year, month, day);
        break;
    }
}

} // namespace

int MenuBestLapsFill(int frameDialog, int filter, int tableDialog)
{
    // The spin text sits in the frame and the rows in the table dialog, so both handles are
    // needed.
    const int spin = GamDialogItem(frameDialog, "ID_CURBIKE");
    const char* category = nullptr;
    // Filter 1 is items[0]. Any filter outside 1..count leaves category null and shows the overall
    // text.
    if (filter >= 1 && filter <= gBikeCategories.count) {
        category = gBikeCategories.items[filter - 1].name;
        EngGuiSetItemText(spin, category);
    } else {
        EngGuiSetItemTextId(spin, "CC_Overall");
    }
    const int table = GamDialogItem(tableDialog, "ID_TABLE");
    // Old rows go first, or a second fill would append below them.
    EngGuiListTruncate(table, 0);
    char records[CAT_PATH_SIZE];
    // A path that does not fit is no failure of the page: the tracks are still listed, without
    // records.
    const bool haveRecords =
        CatFormatPath(records, "%sprofiles\\%s\\records.ini", gGameFolders.userDir, gGameFolders.profileName) == 0;
    for (int i = 0; i < gTracks.count; ++i) {
        const TrackInfo& track = gTracks.items[i];
        int row = 0;
        // Without a new row, row is not a valid target and the cells below could land in the first
        // row.
        if (EngGuiListAddRow(table, &row, track.shortName) != 0)
            continue;
        const ExpLayoutBest best = haveRecords ? ExpFindLayoutBest(records, i, category) : ExpLayoutBest{};
        // A negative bike means there is no lap to show, so the row keeps just the track name. The
        // test also guards the gBikes index below.
        if (best.bike < 0)
            continue;
        char text[TXT_TIME_TEXT_SIZE];
        TxtFormatLapTime(text, best.seconds);
        EngGuiListSetCellText(table, row, 1, text);
        char date[48];
        FormatDate(date, sizeof date, best.when);
        EngGuiListSetCellText(table, row, 2, date);
        EngGuiListSetCellText(table, row, 3, gBikes.items[best.bike].name);
    }
    return 0;
}

int MenuBestLapsScreenEnter(int)
{
    sLaps.frame = sLaps.table = sLaps.exportDialog = 0;
    GamOpenDialog(&sLaps.frame, "idd_bestlaps", MenuBestLapsProc);
    GamOpenDialog(&sLaps.table, "idd_bestoverall", MenuBestOverallProc);
    GamOpenDialog(&sLaps.exportDialog, "idd_export_save", ExpExportDialogProc);
    // Shown after the other dialogs are open, because the frame's activation handler shows and
    // fills sLaps.table.
    EngGuiDialogShow(sLaps.frame, 0, 0);
    return 0;
}

int MenuBestLapsScreenUpdate()
{
    return 0;
}

int MenuBestLapsScreenLeave()
{
    GamCloseDialog(sLaps.exportDialog);
    GamCloseDialog(sLaps.table);
    GamCloseDialog(sLaps.frame);
    sLaps.frame = sLaps.table = sLaps.exportDialog = 0;
    return 0;
}

int MenuBestLapsProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Each opening starts again at all bikes.
        gBestLapsFilter = 0;
        return 1;
    case GUI_MSG_ACTIVATE:
        EngGuiDialogShow(sLaps.table, 0, 0);
        MenuBestLapsFill(dialog, gBestLapsFilter, sLaps.table);
        return 1;
    case GUI_MSG_SPIN:
        if (StrICmp1252(item, "ID_CURBIKE") != 0)
            return 0;
        // The spin stops at both ends instead of wrapping: with 3 categories the filter runs 0 to
        // 3, and a further step up leaves it at 3.
        if (arg == 0 && gBestLapsFilter > 0)
            gBestLapsFilter--;
        else if (arg == 1 && gBestLapsFilter < gBikeCategories.count)
            gBestLapsFilter++;
        MenuBestLapsFill(dialog, gBestLapsFilter, sLaps.table);
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_EXPORT") == 0) {
            // The request is complete before the dialog that works on it is shown. bestLapsBike
            // receives the filter number, not an index into gBikes.
            ExportRequest& r = gExportRequest;
            r.kind = EXPORT_DOC_BEST_LAPS;
            r.bestLapsBike = gBestLapsFilter;
            StrCopy(r.riderName, sizeof r.riderName, gProfileSettings.name);
            StrCopy(r.profileFolder, sizeof r.profileFolder, gGameFolders.profileName);
            EngGuiDialogShow(sLaps.exportDialog, 1, 0);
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

int MenuBestOverallProc(int, int message, int, const char*)
{
    return message == GUI_MSG_ACTIVATE ? 1 : 0;
}

// ---- Bike information -------------------------------------------------------------------

static void FillBikeInfo(int dialog)
{
    const char* folder = gProfileSettings.bikeId;
    const char* paint = gProfileSettings.bikePaint;
    if (sLaps.infoMode == 1) {
        // Slots count from 1, so slot 1 reads CliSlots()[0]. Without a valid slot the page is left
        // unfilled.
        if (gLocalRiderSlot < 1 || gLocalRiderSlot > CLI_SLOTS)
            return;
        folder = CliSlots()[gLocalRiderSlot - 1].bikeId;
        paint = CliSlots()[gLocalRiderSlot - 1].bikePaint;
    }
    int b = -1;
    if (CatFindBike(&b, folder) != 0)
        return;
    const BikeInfo& bike = gBikes.items[b];
    const int units = gProfileSettings.units;
    char text[128];
    EngGuiSetItemText(GamDialogItem(dialog, "ID_ENGINETYPE"), bike.engineType);
    std::snprintf(text, sizeof text, "%d cc", bike.engineDisplacement);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_ENGINEDISPLACEMENT"), text);
    // The factors turn kilowatts into horsepower and the cast drops the fraction: 40 gives 53.64,
    // shown as 53 bhp, or 54.384, shown as 54 hp.
    if (units == 2)
        std::snprintf(text, sizeof text, "%d bhp", static_cast<int>(bike.maxPower * 1.341));
    else
        std::snprintf(text, sizeof text, "%d hp", static_cast<int>(bike.maxPower * 1.3596));
    EngGuiSetItemText(GamDialogItem(dialog, "ID_MAXPOWER"), text);
    // Pounds belong to units 1 alone, so units 2 pairs bhp with kilograms. A weight of 100 reads
    // 220 lb or 100.0 kg.
    if (units == 1)
        std::snprintf(text, sizeof text, "%d lb", static_cast<int>(bike.weight * 2.20462));
    else
        std::snprintf(text, sizeof text, "%.1f kg", static_cast<double>(bike.weight));
    EngGuiSetItemText(GamDialogItem(dialog, "ID_WEIGHT"), text);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_AUTHOR"), bike.author);
    MenuSetBikeLogo(GamDialogItem(dialog, "ID_LOGO"), b, paint);
}

int MenuBikeInfoScreenEnter(int mode)
{
    // Set before the dialog opens, since the open message fills the page according to infoMode.
    sLaps.infoMode = mode;
    sLaps.infoDialog = 0;
    GamOpenDialog(&sLaps.infoDialog, "idd_bikeinfo", MenuBikeInfoProc);
    EngGuiDialogShow(sLaps.infoDialog, 0, 0);
    return 0;
}

int MenuBikeInfoScreenUpdate()
{
    return 0;
}

int MenuBikeInfoScreenLeave()
{
    GamCloseDialog(sLaps.infoDialog);
    sLaps.infoDialog = 0;
    return 0;
}

int MenuBikeInfoProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        FillBikeInfo(dialog);
        return 1;
    case GUI_MSG_ACTIVATE:
    case GUI_MSG_DEACTIVATE:
        // Mode 0 alone moves the showroom camera, to 1 on activation and back to 0 on
        // deactivation. In other modes the messages are taken without touching it.
        if (sLaps.infoMode == 0)
            MenuShowroomSelectCamera(message == GUI_MSG_ACTIVATE ? 1 : 0);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_BACK") != 0)
            return 0;
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}
