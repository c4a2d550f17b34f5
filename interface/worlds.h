// The three physics worlds by number, as both modules address them: every
// EngineCall on a world and every engine caller of the world step names them
// here, so a number means one world everywhere.
#pragma once

// The client's race world, stepped from the network client tick.
constexpr int CLIENT_WORLD = 1;
// The server's simulation, stepped from the network server tick.
constexpr int SERVER_WORLD = 2;
// The free-running world of the menus, stepped from the frame tick: the
// showroom's background and the garage's preview bike.
constexpr int GARAGE_WORLD = 3;
