// The engine's adapters that turn start, frame and stop into GameEntry
// commands, and the physics layer's vehicle-tick callback.
#pragma once

// GE_CLIENT_INIT with the start mode; 1 when the module refused to start.
int ModClientInit(int startMode);
// GE_CLIENT_FRAME; 1 when the module asks to skip the rest of the frame.
int ModClientFrame(int elapsedMs);
int ModClientShutdown();
// GE_DED_INIT; the module's result, nonzero = start-up failed.
int ModDedicatedInit();
int ModDedicatedFrame(int elapsedMs);
int ModDedicatedShutdown();
// GE_DED_CONSOLE: the module reads the line back from the engine. 0.
int ModConsoleCommand();

// The physics callback: parks (world, 0, vehicle id, hundredths) for the
// duration of GE_VEHICLE_TICK and returns the module's result.
int ModSendVehicleTick(int world, int zero, int vehicleId, int hundredths);
// EC_MOD_GET_VEHICLE_TICK: the parked values, zeros outside the call. 0.
int ModGetVehicleTick(int* world, int* zero, int* vehicleId, int* hundredths);
