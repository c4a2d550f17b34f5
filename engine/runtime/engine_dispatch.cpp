// The dispatcher: one case per value of the opcode table, each reading its
// slots and calling its handler. It keeps nothing between calls, so a
// service may call back into the game module and the game module into
// EngineCall again before the first call returns.
#include "engine/runtime/engine_dispatch.h"

#include "engine/runtime/engine_call_handlers.h"
#include "interface/engine_call.h"

int EngineCall(int opcode, ...)
{
    if (static_cast<unsigned>(opcode) >= ENGINE_OPCODE_COUNT)
        return 0;
    va_list args;
    va_start(args, opcode);
    const int result = EngineCallV(opcode, args);
    va_end(args);
    return result;
}

#define NO_SERVICE nullptr
#define EC_CASE(value, NAME, Name, stub, kinds, handler)                                                               \
    case value:                                                                                                        \
        result = EcRunCase<handler EC_EACH(EC_SLOT_TYPE, kinds)>(&slots);                                              \
        break;

static int Dispatch(int opcode, va_list args)
{
    va_list slots;
    va_copy(slots, args);
    int result = 0;
    switch (opcode) {
        ENGINE_OPCODES(EC_CASE)
    default:
        break;
    }
    va_end(slots);
    return result;
}

// The GUI's 2D primitives and what leaves GL alone between them; any other
// service may draw or change GL state, so it runs with what the UI gathered
// drawn and without gathering its own primitives.
static bool Gathers(int opcode)
{
    switch (opcode) {
    case EC_FNT_DRAW_TEXT_JUSTIFIED:
    case EC_FNT_DRAW_TEXT_RAW:
    case EC_FNT_TEXT_WIDTH:
    case EC_SPR_DRAW:
    case EC_SPR_DRAW_FRAME:
    case EC_SPR_SET_ANIM_POS:
    case EC_DRW_POLY:
    case EC_DRW_TEX_QUAD:
    case EC_DRW_RECT_FILLED:
    case EC_DRW_RECT_OUTLINE:
    case EC_DRW_QUAD_RAW:
    case EC_DRW_LINE:
    case EC_DRW_LINE_RAW:
        return true;
    default:
        return false;
    }
}

int EngineCallV(int opcode, va_list args)
{
    if (static_cast<unsigned>(opcode) >= ENGINE_OPCODE_COUNT)
        return 0;
    if (!DrwBatching() || Gathers(opcode))
        return Dispatch(opcode, args);
    const int was = DrwBatchSet(0);
    const int result = Dispatch(opcode, args);
    DrwBatchSet(was);
    return result;
}
