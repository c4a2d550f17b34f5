// Stand-ins for the vehicle models' steps until the models are built: a local
// vehicle that runs advances its clock and asks for the solver, a remote one
// always asks for it, logger and post-steps do nothing, and neither the wheel
// contacts nor the collide modes touch anything.
#include "engine/physics/vehicle_steps.h"

template <class T>
static int VehLocalPreStep(T* v, float dt)
{
    if (!v->running)
        return 1;
    v->clock += dt;
    return 0;
}

int CarPreStep(LocalCar* car, float dt) { return VehLocalPreStep(car, dt); }
int KartPreStep(LocalKart* kart, float dt) { return VehLocalPreStep(kart, dt); }
int BikePreStep(LocalBike* bike, float dt) { return VehLocalPreStep(bike, dt); }
int CarRemotePreStep(RemoteCar*, float) { return 0; }
int KartRemotePreStep(RemoteKart*, float) { return 0; }
int BikeRemotePreStep(RemoteBike*, float) { return 0; }

int CarLoggerStep(LocalCar*) { return 0; }
int KartLoggerStep(LocalKart*) { return 0; }
int BikeLoggerStep(LocalBike*) { return 0; }

int CarPostStep(LocalCar*, float) { return 0; }
int CarRemotePostStep(RemoteCar*, float) { return 0; }
int KartPostStep(LocalKart*, float) { return 0; }
int KartRemotePostStep(RemoteKart*, float) { return 0; }
int BikePostStep(LocalBike*, float) { return 0; }
int BikeRemotePostStep(RemoteBike*, float) { return 0; }

void CarWheelContact(LocalCar*, int, float, const Vec3*) {}
void KartWheelContact(LocalKart*, int, float, const Vec3*, const Vec3*) {}
int BikeSetCollideMode(LocalBike*, int) { return 0; }
int BikeRemoteSetCollideMode(RemoteBike*, int) { return 0; }
