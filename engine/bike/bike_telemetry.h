// The read-back of a local bike and its rider after the physics has stepped:
// poses, velocities, engine and driveline, wheels, suspension, electronics,
// rider and setup read-outs, with three channels of steering means and gear
// events so that up to three readers each see what happened since their own
// last read.
#pragma once

#include "engine/bike/local_bike.h"
#include "interface/bike_records.h"

enum {
    BIKE_TELEMETRY_CHANNELS = 3,
};

// Zero-fills out, then fills it from bike; a channel in 0..2 takes that
// channel's means and gear event and clears them, any other reads none.
void BikeFillTelemetry(LocalBike* bike, BikeTelemetry* out, int channel);

// Engine call: 0; 1 (out all zero) for an unknown id or a bike not running.
int BikeGetTelemetry(int id, BikeTelemetry* out, int channel);

// Sum of the masses of bike and rider that the wheel loads are measured
// against: chassis, steering, fork, front wheel and disc, swingarm, rear
// wheel and disc, rider, added in single precision in that order.
float BikeTotalMass(const LocalBike* bike);
