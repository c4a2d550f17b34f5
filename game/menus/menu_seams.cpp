#include "game/menus/menu_seams.h"

int MenuShowroomSetInput(int)
{
    return 0;
}

int MenuShowroomHandleInput(int)
{
    return 0;
}

int PrvReset()
{
    return 0;
}

int PrvHandleInput(PreviewCamera*, int)
{
    return 0;
}
