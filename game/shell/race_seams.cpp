/*
 * Answers the finish-line query from a global that starts at 0.
 */
#include "game/shell/race_seams.h"

float gRaceCliFinishLinePos = 0.0f;

int RaceCliGetFinishLinePos(float* position)
{
    *position = gRaceCliFinishLinePos;
    return 0;
}
