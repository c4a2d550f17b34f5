// The dispatcher: one case per value of the opcode table, each reading its
// slots and calling its handler. It keeps nothing between calls, so a
// service may call back into the game module and the game module into
// EngineCall again before the first call returns.
#include "engine/runtime/engine_call.h"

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

int EngineCallV(int opcode, va_list args)
{
    if (static_cast<unsigned>(opcode) >= ENGINE_OPCODE_COUNT)
        return 0;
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
