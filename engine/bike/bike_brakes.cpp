// The brakes of a local bike: lever to pressure to torque on each wheel's
// hinge motor, and the disc temperature that sets the pads' bite.
#include "engine/bike/bike_step.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_world.h"

#include <cmath>

namespace {

int Chosen(int current, int count)
{
    return count <= 0 || current < 0 ? 0 : (current >= count ? count - 1 : current);
}

} // namespace

int BikeBrakeStep(LocalBike* bike, float dt)
{
    const float air = bike->world ? bike->world->weather.airTemperature : 20.0f;
    for (int i = 0; i < 2; i++) {
        const BikeWheel& w = bike->wheels[i];
        const BrakeDisc& disc = w.discs[Chosen(w.discCurrent, w.discCount)];
        const double lever = w.leverageCount > 0 ? w.leverages[Chosen(w.leverageCurrent, w.leverageCount)].ratio : 0.0;
        // A dead zone that covers the whole lever leaves the brake open.
        const double l = i == 0 ? bike->step.frontBrake : bike->step.rearBrake;
        const double z = w.brakeDeadzone * lever;
        const double share = l < z || z >= 1.0 ? 0.0 : (l - z) / (1.0 - z);
        const double p = share * bike->setupValues.brakeFactor[i];

        const double Td = bike->run.discTemperature[i];
        const double sigma = disc.optTemp * disc.tempFactor;
        double eta;
        if (sigma == 0.0) {
            eta = Td == disc.optTemp ? 1.0 : 0.0; // the limit of the bell
        } else {
            const double e = -((Td - disc.optTemp) * (Td - disc.optTemp)) / (2.0 * sigma * sigma);
            // The bell of an exponent not above 0 lies in [0, 1], and with no
            // pressure it only scales the torque's signed zero (or a NaN),
            // which any such factor leaves as it is: a brake let go, as most
            // of the time, spends no power on it.
            eta = p == 0.0 && e <= 0.0 ? 1.0 : std::pow(2.71828, e);
        }
        const double T = p * disc.pressureToTorque * eta + w.friction;
        bike->drive.brakes.pressure[i] = p;
        bike->drive.brakes.torque[i] = T;
        if (w.hinge) {
            dJointSetHingeParam(w.hinge, dParamVel, 0.0f);
            dJointSetHingeParam(w.hinge, dParamFMax, static_cast<float>(T + w.friction));
        }

        double t = Td + std::fabs(bike->step.wheelSpin[i]) * T * disc.heating * dt;
        t -= (bike->derived.speed * disc.coolingFactor + disc.coolingBase) * dt;
        bike->run.discTemperature[i] = static_cast<float>(t < air ? air : t);
    }
    return 0;
}
