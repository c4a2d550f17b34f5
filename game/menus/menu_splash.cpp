// The splash: the program's name over a full-screen picture for three
// seconds of game clock, or until Escape, and then the main menu. The
// pointer is off while it shows.
#include "game/menus/menus.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

static struct {
    int dialog;
    int startMs; // game clock when the dialog opened
} sSplash;

constexpr int kSplashMs = 3000;

int MenuSplashScreenEnter(int)
{
    sSplash.dialog = 0;
    GamOpenDialog(&sSplash.dialog, "IDD_SPLASH", MenuSplashProc);
    EngGuiDialogShow(sSplash.dialog, 2, 0);
    return 0;
}

int MenuSplashScreenUpdate()
{
    return 0;
}

int MenuSplashScreenLeave()
{
    GamCloseDialog(sSplash.dialog);
    sSplash.dialog = 0;
    return 0;
}

int MenuSplashProc(int, int message, int, const char*)
{
    switch (message) {
    case GUI_MSG_OPEN:
        EngGuiShowPointer(0);
        sSplash.startMs = gGameClocks.runMs;
        return 1;
    case GUI_MSG_CLOSE:
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_DRAW:
        // The clock is the sum of whole frames, so one long frame counts
        // as fully as many short ones.
        if (gGameClocks.runMs - sSplash.startMs >= kSplashMs)
            GamScreenGoTo("home/main_menu", 0);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenGoTo("home/main_menu", 0);
        return 1;
    default:
        return 0;
    }
}
