// Start, frame and stop adapters. The dialog, UI-query, network and message
// ring adapters join with the engine call interface.
#include "engine/runtime/mod_adapters.h"

#include "engine/runtime/mod_load.h"
#include "engine/physics/phys_world.h"
#include "interface/game_entry.h"
#include "interface/vehicle_records.h"

// Ties constants from two headers together at compile time: if either value changes so that the
// sum no longer matches, the build stops.
static_assert(PHY_TICK_STOPPED + VEH_BIKE_LOCAL == VEH_TICK_BIKE_STOPPED, "the world's notice of a stopped bike");

// GameEntry takes only two ints besides the command, so the four tick values wait here for the
// module to fetch through ModGetVehicleTick.
static struct {
    int tick[4];
} sAdapt;

int ModClientInit(int startMode)
{
    // With no module bound ModCallGame returns 1, so the start counts as refused.
    return ModCallGame(GE_CLIENT_INIT, startMode, 0) != 0 ? 1 : 0;
}

int ModClientFrame(int elapsedMs)
{
    return ModCallGame(GE_CLIENT_FRAME, elapsedMs, 0) != 0 ? 1 : 0;
}

int ModClientShutdown()
{
    ModCallGame(GE_CLIENT_SHUTDOWN, 0, 0);
    return 0;
}

int ModDedicatedInit()
{
    // The module's result passes through unchanged, where ModClientInit folds every nonzero value
    // to 1.
    return ModCallGame(GE_DED_INIT, 0, 0);
}

int ModDedicatedFrame(int elapsedMs)
{
    ModCallGame(GE_DED_FRAME, elapsedMs, 0);
    return 0;
}

int ModDedicatedShutdown()
{
    ModCallGame(GE_DED_SHUTDOWN, 0, 0);
    return 0;
}

int ModConsoleCommand()
{
    ModCallGame(GE_DED_CONSOLE, 0, 0);
    return 0;
}

int ModSendVehicleTick(int world, int zero, int vehicleId, int hundredths)
{
    sAdapt.tick[0] = world;
    sAdapt.tick[1] = zero;
    sAdapt.tick[2] = vehicleId;
    sAdapt.tick[3] = hundredths;
    const int result = ModCallGame(GE_VEHICLE_TICK, 0, 0);
    // Cleared only after the module has returned, since it reads the values during the call.
    sAdapt.tick[0] = sAdapt.tick[1] = sAdapt.tick[2] = sAdapt.tick[3] = 0;
    return result;
}

int ModGetVehicleTick(int* world, int* zero, int* vehicleId, int* hundredths)
{
    *world = sAdapt.tick[0];
    *zero = sAdapt.tick[1];
    *vehicleId = sAdapt.tick[2];
    *hundredths = sAdapt.tick[3];
    return 0;
}
