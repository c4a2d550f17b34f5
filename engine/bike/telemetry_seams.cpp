// The telemetry read-out until the bike model's own lands: the chassis pose
// and motion and the bike's clock, which is what the plug-in feed needs to
// place the bike on the lap and time its records. Everything else stays 0.
#include "engine/bike/telemetry_seams.h"

#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>
#include <cstring>

int BikeGetTelemetry(int bikeId, BikeTelemetry* out, int)
{
    if (!out)
        return 1;
    std::memset(out, 0, sizeof(*out));
    const LocalBike* bike = PhyWorldFindBikeLocal(bikeId);
    if (!bike || !bike->running || !bike->chassis.body)
        return 1;
    const dReal* p = dBodyGetPosition(bike->chassis.body);
    const dReal* r = dBodyGetRotation(bike->chassis.body);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out->chassisPose[row * 4 + col] = static_cast<float>(r[row * 4 + col]);
        out->chassisPose[row * 4 + 3] = static_cast<float>(p[row]);
    }
    out->chassisPose[15] = 1.0f;
    const dReal* v = dBodyGetLinearVel(bike->chassis.body);
    const dReal* w = dBodyGetAngularVel(bike->chassis.body);
    for (int i = 0; i < 3; ++i) {
        out->velocity[i] = static_cast<float>(v[i]);
        out->angularVelocity[i] = static_cast<float>(w[i]);
    }
    out->speed = std::sqrt(out->velocity[0] * out->velocity[0] + out->velocity[1] * out->velocity[1] +
                           out->velocity[2] * out->velocity[2]);
    out->free = 1;
    out->clockMs = static_cast<int32_t>(std::lround(static_cast<double>(bike->clock) * 1000.0));
    return 0;
}
