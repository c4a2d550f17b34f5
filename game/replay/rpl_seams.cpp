/*
 * Answers 0 at once, reading no stream and changing no state.
 */
#include "game/replay/rpl_seams.h"

int RplRestoreSkidMarks()
{
    return 0;
}
