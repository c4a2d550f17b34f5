// EngineCall: the game module's one entry into the engine's services.
#pragma once

// Runs the service of opcode with that opcode's arguments and returns its
// result; 0 for an opcode without a service, without reading any argument.
int EngineCall(int opcode, ...);
