// The three worlds' ticks, each in the order step world -> effects -> game
// frame:
//   client (network step):  world 1, particles and rain, GE_CLI_FRAME
//   server (network step):  world 2, particles, GE_SRV_FRAME
//   garage (engine frame):  world 3; the client frame comes later in the frame
#include "engine/runtime/world_tick.h"

#include "engine/physics/phys_world.h"
#include "engine/runtime/mod_load.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_rain.h"
#include "interface/game_entry.h"
#include "interface/worlds.h"

// The client's effects and game frame always take a whole network step.
constexpr int CLIENT_TICK_MS = 30;

int WorldTickClient(int stepMs, int clockMs)
{
    const int remainder = PhyWorldStep(CLIENT_WORLD, stepMs);
    FxPartUpdateAll(CLIENT_TICK_MS);
    RainUpdateAll(CLIENT_TICK_MS);
    ModCallGame(GE_CLI_FRAME, CLIENT_TICK_MS, clockMs);
    return remainder;
}

int WorldTickClientRest(int stepMs)
{
    return PhyWorldStep(CLIENT_WORLD, stepMs);
}

int WorldTickServer(int stepMs, int tickMs, int clockMs)
{
    const int remainder = PhyWorldStep(SERVER_WORLD, stepMs);
    FxPartUpdateAll(tickMs);
    ModCallGame(GE_SRV_FRAME, tickMs, clockMs);
    return remainder;
}

int WorldTickGarage(int elapsedMs)
{
    return PhyWorldStep(GARAGE_WORLD, elapsedMs);
}
