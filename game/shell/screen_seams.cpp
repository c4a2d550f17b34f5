/*
 * Defines, through one macro, enter, update and leave functions that do nothing and return 0.
 */
#include "game/shell/screen_seams.h"

// Takes three names and defines a function for each; the first ignores its int argument. The
// signatures must match the header's declarations: with another parameter list C++ would define an
// overload and leave the declared function without a body. The expansion ends with the last
// function's own brace, so a use of the macro needs no semicolon.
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
SCREEN_SEAM(PitTestingDayScreenEnter, PitTestingDayScreenUpdate, PitTestingDayScreenLeave)
