/*
 * Wraps two engine calls: a track query whose failure becomes 1, and a log write given text
 * formatted on the stack.
 */
#include "game/race/race_track.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/str.h"
#include "interface/engine_call.h"

int RaceQueryGround(int track, int line, float along, float lat, RaceGround* ground)
{
    std::memset(ground, 0, sizeof(*ground));
    if (EngPhyTrackLayerQuery(track, line, along, lat, ground) != 0) {
        // Cleared again because a failing query may already have written part of the record.
        std::memset(ground, 0, sizeof(*ground));
        return 1;
    }
    return 0;
}

void RaceLog(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    StrVPrintfC(text, sizeof(text), format, args);
    va_end(args);
    EngSysLogWrite(text);
}
