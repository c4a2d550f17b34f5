#include "game/shell/screen_seams.h"

#define SCREEN_SEAM(Enter, Update, Leave)                                                                              \
    int Enter(int)                                                                                                     \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int Update()                                                                                                       \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int Leave()                                                                                                        \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }

// Menus: front end, garage, pit, set-up and options pages (game/menus).
SCREEN_SEAM(MenuHomeScreenEnter, MenuHomeScreenUpdate, MenuHomeScreenLeave)
SCREEN_SEAM(MenuViewerScreenEnter, MenuViewerScreenUpdate, MenuViewerScreenLeave)
SCREEN_SEAM(PitTestingDayScreenEnter, PitTestingDayScreenUpdate, PitTestingDayScreenLeave)

// Multiplayer pages and the server browser (game/multiplayer).
SCREEN_SEAM(BrwOpenMultiSetup, BrwUpdateMultiSetup, BrwCloseMultiSetup)
SCREEN_SEAM(BrwOpenMultiWorld, BrwUpdateMultiWorld, BrwCloseMultiWorld)
SCREEN_SEAM(BrwOpenPassword, BrwUpdatePassword, BrwClosePassword)

// On-track screens (game/ontrack).
SCREEN_SEAM(OscRaceEnter, OscRaceUpdate, OscRaceLeave)
