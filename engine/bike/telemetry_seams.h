// The bike's telemetry read-out as the engine-call table serves it, by the
// name the bike model gives it. Until the bike model's read-out is built
// this is the least body beside this header; the bike model replaces both.
#pragma once

#include "interface/bike_records.h"

// EC_BIKE_GET_TELEMETRY: zero-fills out, then fills it from the local bike
// with that id; 1 when no running local bike has the id. channel picks the
// reader's averaging set.
int BikeGetTelemetry(int bikeId, BikeTelemetry* out, int channel);
