// The "password" page: asks for the password of the server the browser or
// the command-line connect chose, then carries on with what led here (a
// rider join, a bike choice or spectating). The server judges the password
// when the client connects; the page only passes it on.
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/brw_browser.h"
#include "game/multiplayer/cli_files.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

struct {
    int mode; // BrwAction
    int dialog;
} sPassword;

void ContentFromPending()
{
    const PasswordPageServer& p = gPasswordPageServer;
    BikeChoiceFilter& f = gBikeChoiceFilter;
    StrCopy(f.trackId, sizeof f.trackId, p.trackId);
    StrCopy(f.layoutId, sizeof f.layoutId, p.layoutId);
    StrCopy(f.categoryList, sizeof f.categoryList, p.categoryList);
    StrCopy(f.bikeList, sizeof f.bikeList, p.bikeList);
}

void Confirm(int dialog)
{
    char password[BRW_PASSWORD_SIZE] = "";
    EngGuiEditGetText(GamDialogItem(dialog, "ID_PASSWORD"), sizeof password, password);
    password[sizeof password - 1] = '\0';
    StrCopy(gCliJoinPassword, sizeof gCliJoinPassword, password);
    const PasswordPageServer& p = gPasswordPageServer;
    switch (sPassword.mode) {
    case BRW_ACTION_JOIN:
        if (CatBikeNameMatches(gProfileSettings.bikeId, p.categoryList, p.bikeList) != 0) {
            ContentFromPending();
            GamScreenGoTo("home/bike_choose", 2);
        } else if (gGameRun.startMode != GAM_START_MENUS) {
            GamScreenPushLayer("ui", "world_connection", 0);
        } else {
            GamScreenPushLayer("race", "connection", 0);
        }
        break;
    case BRW_ACTION_BIKE_CHOICE:
        ContentFromPending();
        GamScreenGoTo("home/bike_choose", 2);
        break;
    case BRW_ACTION_SPECTATE:
        GamScreenPushLayer("spectate", "connection", 0);
        break;
    default:
        break;
    }
}

} // namespace

int BrwPasswordProc(int dialog, int message, int arg, const char* text)
{
    switch (message) {
    case GUI_MSG_OPEN:
        EngGuiSetItemText(GamDialogItem(dialog, "ID_SERVERNAME"), gPasswordPageServer.serverName);
        return 1;
    case GUI_MSG_ACTIVATE:
        // The password is all the page asks for: typing goes there at once.
        EngGuiSetItemState(GamDialogItem(dialog, "ID_PASSWORD"), 1);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(text, "ID_OK") == 0) {
            Confirm(dialog);
            return 1;
        }
        if (StrICmp1252(text, "ID_CANCEL") == 0) {
            GamScreenBack();
            return 1;
        }
        return 0;
    case GUI_MSG_EDIT:
        // Enter after the password is its OK, as in the name dialogs; the
        // field takes Escape, which is then the page's own.
        if (GamEscapedFromField(message, arg, text, "ID_PASSWORD")) {
            GamScreenBack();
            return 1;
        }
        if (!GamEnteredInField(message, arg, text, "ID_PASSWORD"))
            return 0;
        Confirm(dialog);
        return 1;
    default:
        return 0;
    }
}

int BrwOpenPassword(int mode)
{
    sPassword.mode = mode;
    sPassword.dialog = 0;
    GamOpenDialog(&sPassword.dialog, "idd_password", BrwPasswordProc);
    EngGuiDialogShow(sPassword.dialog, 0, 0);
    return 0;
}

int BrwPasswordAgain()
{
    // The bike is chosen by now: a bike choice goes on as a join.
    const int mode = gBrwPage.joinAction == BRW_ACTION_SPECTATE ? BRW_ACTION_SPECTATE : BRW_ACTION_JOIN;
    gCliJoinPassword[0] = '\0';
    GamScreenBack();
    GamScreenGoTo("home/password", mode);
    return 0;
}

int BrwUpdatePassword()
{
    return 0;
}

int BrwClosePassword()
{
    if (sPassword.dialog)
        GamCloseDialog(sPassword.dialog);
    sPassword.dialog = 0;
    return 0;
}
