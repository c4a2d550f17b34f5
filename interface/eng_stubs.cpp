// The game-side stubs, one per value of the opcode table that has one.
#include "interface/engine_call.h"

// The stub column is pasted onto this macro's name, so each row selects one of the two expansions
// below.
#define EC_STUB_DEFINITION(value, NAME, Name, stub, kinds, handler) EC_STUB_DEFINITION_##stub(NAME, Name, kinds)
// Opcode 16, with (i,i), becomes int EngSysSetFpsOverlay(int a1, int a2), which returns
// gEngineCall(EC_SYS_SET_FPS_OVERLAY, a1, a2).
#define EC_STUB_DEFINITION_STUB(NAME, Name, kinds)                                                                     \
    int Eng##Name(EC_STUB_PARAMS(kinds))                                                                               \
    {                                                                                                                  \
        return gEngineCall(EC_##NAME EC_EACH(EC_PASS, kinds));                                                         \
    }
// Empty on purpose: a NOSTUB row keeps its enumerator but gets no function.
#define EC_STUB_DEFINITION_NOSTUB(NAME, Name, kinds)
ENGINE_OPCODES(EC_STUB_DEFINITION)
