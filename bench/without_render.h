// The engine's entry with the scene render (op 62) answered at once, for
// benchmarks of a frame's game side: what the game asks of the engine
// before the picture is drawn, without the drawing.
#pragma once

#include <cstdarg>

#include "engine/runtime/engine_dispatch.h"
#include "interface/engine_call.h"

inline int WithoutRender(int opcode, ...)
{
    if (opcode == EC_SCN_RENDER_FRAME)
        return 0;
    va_list args;
    va_start(args, opcode);
    const int result = EngineCallV(opcode, args);
    va_end(args);
    return result;
}
