/*
 * Wraps the engine's random calls; the signed draw maps 0.25 to -0.5, 0.75 to 0.5.
 */
#include "game/shell/game_random.h"

#include "interface/engine_call.h"

float GamRandomFloat()
{
    float value = 0.0f;
    EngMthRandomUnit(&value);
    return value;
}

float GamRandomFloatSigned()
{
    return (GamRandomFloat() - 0.5f) * 2.0f;
}

int GamRandomInt()
{
    int value = 0;
    EngMthRandomNext(&value);
    return value;
}
