/*
 * Each handler ignores its arguments and answers 0, as the replay list's handler does for messages
 * it leaves alone.
 */
#include "game/replayui/rpl_seams.h"

int RplLapPanelProc(int, int, int, const char*)
{
    return 0;
}
int RplClassificationProc(int, int, int, const char*)
{
    return 0;
}
int RplTelemetryProc(int, int, int, const char*)
{
    return 0;
}
int RplNamePanelProc(int, int, int, const char*)
{
    return 0;
}
