// Compiled, never run, by the typed-call checks of tests/CMakeLists.txt: with
// TYPED_CALL_RIGHT it must compile; with TYPED_CALL_WRONG_RECORD (a game
// caller handing a setup where the opcode takes telemetry) or
// TYPED_CALL_WRONG_HANDLER (a handler whose record is not the table's) it
// must not.
#include "engine/runtime/engine_call_cases.h"
#include "interface/engine_call.h"

int TypedCallGame(int bike)
{
    BikeTelemetry telemetry{};
    BikeSetup setup{};
#if defined(TYPED_CALL_WRONG_RECORD)
    (void)telemetry;
    return EngBikeGetTelemetry(bike, &setup, 0);
#else
    (void)setup;
    return EngBikeGetTelemetry(bike, &telemetry, 0);
#endif
}

int TypedCallTelemetry(int, BikeTelemetry*, int)
{
    return 0;
}

int TypedCallSetup(int, BikeSetup*, int)
{
    return 0;
}

// A case as the dispatcher builds it from the row of EC_BIKE_GET_TELEMETRY.
int TypedCallEngine(va_list* args)
{
#if defined(TYPED_CALL_WRONG_HANDLER)
    return EcRunCase<TypedCallSetup, int, BikeTelemetry*, int>(args);
#else
    return EcRunCase<TypedCallTelemetry, int, BikeTelemetry*, int>(args);
#endif
}
