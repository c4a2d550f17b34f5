/*
 * Binds screen names to their enter, update and leave functions, and runs the main menu with its
 * two popups, the exit question and the list of unreadable paints. Entering the screen opens the
 * dialogs and shows the menu, whose activate message picks a guide highlight and may raise the
 * paint list; clicks lead to other screens by path. One static struct holds the dialog handles and
 * guide flags. The flags are read from the profile when the menu dialog opens and written back
 * when it closes.
 */
#include <cstdio>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/menus/garage.h"
#include "game/menus/menus.h"
#include "game/menus/opt_options.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_race.h"
#include "game/menus/rsu_testing.h"
#include "game/menus/showroom.h"
#include "game/shell/cat_paints.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

static struct {
    int mainDialog;
    int exitDialog;
    int paintsDialog; // open only while the paint scan found unreadable files
    // 0 until the player has clicked the item or its guide, then 1; kept in the profile under
    // "guide".
    int guideProfiles;
    int guideSettings;
    int showAllPaints; // 1: the list was asked for and shows every entry
} sMain;

// ---- Shared by the pages -----------------------------------------------------------

void MenuProfilePath(char* path)
{
    GamProfilePath(path, "profile.ini");
}

// The paths used for navigation join such names: "home/best_laps" is made of two that are bound
// here.
int MenuBindEntries()
{
    GamScreenBind("splash", MenuSplashScreenEnter, MenuSplashScreenUpdate, MenuSplashScreenLeave);
    GamScreenBind("testing_setup", RsuTestingSetupScreenEnter, RsuTestingSetupScreenUpdate, RsuTestingSetupScreenLeave);
    GamScreenBind("home", MenuHomeScreenEnter, MenuHomeScreenUpdate, MenuHomeScreenLeave);
    GamScreenBind("viewer", MenuViewerScreenEnter, MenuViewerScreenUpdate, MenuViewerScreenLeave);
    GamScreenBind("multi_racesetup", RsuRaceSetupScreenEnter, RsuRaceSetupScreenUpdate, RsuRaceSetupScreenLeave);
    GamScreenBind("main_menu", MenuMainScreenEnter, MenuMainScreenUpdate, MenuMainScreenLeave);
    GamScreenBind("bike_choose", MenuBikeChooseScreenEnter, MenuBikeChooseScreenUpdate, MenuBikeChooseScreenLeave);
    GamScreenBind("best_laps", MenuBestLapsScreenEnter, MenuBestLapsScreenUpdate, MenuBestLapsScreenLeave);
    GamScreenBind("bike_info", MenuBikeInfoScreenEnter, MenuBikeInfoScreenUpdate, MenuBikeInfoScreenLeave);
    GamScreenBind("connection", MenuConnectionScreenEnter, MenuConnectionScreenUpdate, MenuConnectionScreenLeave);
    GamScreenBind("multi_pit", PitMultiScreenEnter, PitMultiScreenUpdate, PitMultiScreenLeave);
    GamScreenBind("pit", PitBoxScreenEnter, PitBoxScreenUpdate, PitBoxScreenLeave);
    GamScreenBind("time_trial", PitTimeTrialScreenEnter, PitTimeTrialScreenUpdate, PitTimeTrialScreenLeave);
    GamScreenBind("testingday_pit", PitTestingDayScreenEnter, PitTestingDayScreenUpdate, PitTestingDayScreenLeave);
    GamScreenBind("photo", MenuPhotoScreenEnter, MenuPhotoScreenUpdate, MenuPhotoScreenLeave);
    GamScreenBind("setup", GarSetupScreenEnter, GarSetupScreenUpdate, GarSetupScreenLeave);
    GamScreenBind("data_mismatch", MenuDataMismatchScreenEnter, MenuDataMismatchScreenUpdate,
                  MenuDataMismatchScreenLeave);
    GamScreenBind("settings", OptSettingsScreenEnter, OptSettingsScreenUpdate, OptSettingsScreenLeave);
    return 0;
}

// ---- Main menu -------------------------------------------------------------------------

static bool UnshownPaints()
{
    // The paint popup sets the reported mark as it lists an entry, so this turns false once each
    // one has been listed. An empty array gives false as well.
    for (int i = 0; i < gCorruptPaints.count; i++) {
        if (!gCorruptPaints.items[i].reported)
            return true;
    }
    return false;
}

int MenuMainScreenEnter(int)
{
    GamOpenDialog(&sMain.mainDialog, "main_menu", MenuMainProc);
    GamOpenDialog(&sMain.exitDialog, "exit_confirm", MenuExitConfirmProc);
    // 0 means the popup was not opened; ShowPaints and the leave function both test for it.
    sMain.paintsDialog = 0;
    if (gCorruptPaints.count > 0)
        GamOpenDialog(&sMain.paintsDialog, "idd_corruptedpaints", MenuCorruptedPaintsProc);
    // Shown last, because the menu's activate handler may call ShowPaints, which does nothing
    // while the popup's handle is 0.
    EngGuiDialogShow(sMain.mainDialog, 0, 0);
    return 0;
}

int MenuMainScreenUpdate()
{
    return 0;
}

int MenuMainScreenLeave()
{
    // This popup exists only if there were corrupt paints on entry, so it is the one close that
    // needs a test.
    if (sMain.paintsDialog)
        GamCloseDialog(sMain.paintsDialog);
    GamCloseDialog(sMain.exitDialog);
    GamCloseDialog(sMain.mainDialog);
    sMain.paintsDialog = sMain.exitDialog = sMain.mainDialog = 0;
    return 0;
}

static void GuideFlagsRead()
{
    char path[260];
    MenuProfilePath(path);
    // Cleared first, so that a read which leaves its output alone cannot keep the flags of an
    // earlier profile.
    sMain.guideProfiles = 0;
    sMain.guideSettings = 0;
    EngIniReadInt(path, "guide", "profiles", &sMain.guideProfiles);
    EngIniReadInt(path, "guide", "settings", &sMain.guideSettings);
}

static void GuideFlagsWrite()
{
    char path[260];
    MenuProfilePath(path);
    // The two writes go ahead whether or not the hold begins; the commit is paired only with a
    // begin that returned 0.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteInt(path, "guide", "profiles", sMain.guideProfiles);
    EngIniWriteInt(path, "guide", "settings", sMain.guideSettings);
    if (held)
        IniHoldCommit();
}

static void ShowPaints(int all)
{
    if (!sMain.paintsDialog)
        return;
    // Set before the popup is shown, since its activate handler reads this to choose the rows.
    sMain.showAllPaints = all;
    EngGuiDialogShow(sMain.paintsDialog, 1, 0);
}

static int OnMainClick(int dialog, const char* item)
{
    // Items that only change the screen; those handled after the loop have something to do first.
    static const struct {
        const char* item;
        const char* path;
    } kTargets[] = {
        {"ID_TESTING", "home/testing_setup"},
        {"ID_MULTIPLAYER", "home/multisetup"},
        {"ID_VIEWREPLAYS", "home/view_replay"},
        {"ID_BESTLAPS", "home/best_laps"},
        {"ID_HOME", "home/viewer"},
    };
    for (const auto& t : kTargets) {
        if (StrICmp1252(item, t.item) == 0) {
            GamScreenGoTo(t.path, 0);
            return 1;
        }
    }
    if (StrICmp1252(item, "ID_PROFILES") == 0) {
        // Clicking the item itself also counts as following its guide. The flag is set before the
        // screen changes, so that it is already 1 when the menu's close message writes it.
        if (sMain.guideProfiles == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_PROFILES"));
            sMain.guideProfiles = 1;
        }
        GamScreenGoTo("home/profiles", 0);
        return 1;
    }
    if (StrICmp1252(item, "ID_SETTINGS") == 0) {
        // The two flags are independent: with both at 0, a click here leaves 0 and 1, and the next
        // activation highlights the profiles item again.
        if (sMain.guideSettings == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_SETTINGS"));
            sMain.guideSettings = 1;
        }
        GamScreenGoTo("home/settings", 0);
        return 1;
    }
    if (StrICmp1252(item, "ID_BIKE") == 0) {
        // Both filter strings are emptied before the page opens, so that no restriction from an
        // earlier choice carries over.
        gBikeChoiceFilter.categoryList[0] = '\0';
        gBikeChoiceFilter.bikeList[0] = '\0';
        GamScreenGoTo("home/bike_choose", BIKE_CHOICE_GARAGE);
        return 1;
    }
    if (StrICmp1252(item, "ID_EXIT") == 0) {
        EngGuiDialogShow(sMain.exitDialog, 1, 0);
        return 1;
    }
    if (StrICmp1252(item, "ID_ERROR") == 0) {
        // 1 lists entries already reported too, as the player asked for them.
        ShowPaints(1);
        return 1;
    }
    return 0;
}

int MenuMainProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        GuideFlagsRead();
        return 1;
    case GUI_MSG_CLOSE:
        GuideFlagsWrite();
        return 1;
    case GUI_MSG_ACTIVATE:
        // Without corrupt paints there is no popup for this item to open.
        if (gCorruptPaints.count == 0)
            EngGuiHideItem(GamDialogItem(dialog, "ID_ERROR"));
        // One guide at a time: settings gets its highlight only once profiles is done.
        if (sMain.guideProfiles == 0)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_PROFILES"));
        else if (sMain.guideSettings == 0)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_SETTINGS"));
        // Raises the popup unasked only for entries not listed yet; listing them marks them, so
        // later activations stay quiet.
        if (UnshownPaints())
            ShowPaints(0);
        return 1;
    case GUI_MSG_ESCAPE:
        EngGuiDialogShow(sMain.exitDialog, 1, 0);
        return 1;
    case GUI_MSG_CLICK:
        return OnMainClick(dialog, item);
    case GUI_MSG_GUIDE_CLICK:
        // A click on the guide marks it as seen without leaving the page, so the next highlight
        // has to be set here rather than by an activation.
        if (StrICmp1252(item, "ID_PROFILES") == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_PROFILES"));
            sMain.guideProfiles = 1;
            if (sMain.guideSettings == 0)
                EngGuiSetFocusItem(GamDialogItem(dialog, "ID_SETTINGS"));
            return 1;
        }
        if (StrICmp1252(item, "ID_SETTINGS") == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_SETTINGS"));
            sMain.guideSettings = 1;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int MenuExitConfirmProc(int dialog, int message, int, const char* item)
{
    // Enter counts as yes, and Escape below as no.
    if (message == GUI_MSG_ENTER || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_YES") == 0)) {
        GamRequestQuit();
        return 1;
    }
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_NO") == 0)) {
        // Hidden, not closed: the handle stays valid for the next exit request until the screen is
        // left.
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

int MenuCorruptedPaintsProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_ACTIVATE) {
        const int list = GamDialogItem(dialog, "ID_LIST");
        // The same dialog is shown repeatedly, so old rows are dropped before the list is filled
        // again.
        EngGuiListTruncate(list, 0);
        for (int i = 0; i < gCorruptPaints.count; i++) {
            CorruptPaint& p = gCorruptPaints.items[i];
            // With three entries, two of them reported, an unasked showing lists one row and a
            // requested one lists three.
            if (p.reported && !sMain.showAllPaints)
                continue;
            // Any kind other than bike or helmet is labelled as a suit.
            const char* kind = p.kind == PAINT_BIKE ? "Bike" : p.kind == PAINT_HELMET ? "Helmet" : "Suit";
            int row = 0;
            EngGuiListAddRow(list, &row, kind);
            EngGuiListSetCellText(list, row, 1, p.owner);
            // The size of p.file already counts the terminator and ".pnt" adds four characters, so
            // eight extra bytes hold the whole name.
            char file[sizeof p.file + 8];
            std::snprintf(file, sizeof file, "%s.pnt", p.file);
            EngGuiListSetCellText(list, row, 2, file);
            // Set in both modes, through the reference into the global array, which is where
            // UnshownPaints looks.
            p.reported = 1;
        }
        return 1;
    }
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_CLOSE") == 0)) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}
