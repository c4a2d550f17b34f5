// The frame order of the three physics worlds in one place: each tick steps
// its world, then the effects that follow the world, then the game's frame
// of that world. The network layers and the frame tick say when.
#pragma once

// One whole network step of the client's race world: the world by stepMs
// (the step less the remainder carried from the last one), the particles and
// rain by a step, then GE_CLI_FRAME with the client clock. Returns the
// world's remainder in ms.
int WorldTickClient(int stepMs, int clockMs);

// The part of a step since the last whole one, so that the client's world
// reaches the present: the world alone. Returns its remainder in ms.
int WorldTickClientRest(int stepMs);

// One network step of the server's world: the world by stepMs, the particles
// by tickMs, then GE_SRV_FRAME with the tick and the server clock. Returns
// the world's remainder in ms.
int WorldTickServer(int stepMs, int tickMs, int clockMs);

// The menus' garage world by elapsedMs; it has no effects of its own, and its
// game frame is the engine frame's client frame that follows. Returns the
// world's remainder in ms.
int WorldTickGarage(int elapsedMs);
