/*
 * Two showroom input hooks that ignore their argument and return 0.
 */
#include "game/menus/menu_seams.h"

int MenuShowroomSetInput(int)
{
    return 0;
}

int MenuShowroomHandleInput(int)
{
    return 0;
}
