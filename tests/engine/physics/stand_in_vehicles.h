// Plain car and kart models for the world's own tests, which step vehicles
// without building one: a local vehicle that runs advances its clock and
// asks for the solver, a remote one always asks for it, both weigh their
// record's mass, and nothing else is done. The real models register over
// these in their own test programs.
#pragma once

#include "engine/physics/phys_world.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/vehicle_steps.h"

// Stand-in records of the four car and kart kinds: the world's head, the
// contact mass, and for local ones the parts and poses the impact rules act
// on and the timer block.
struct CarLocalHead {
    int32_t globalId;
    PhysWorld* world;
    float mass;
    DetachableParts parts;
    Mat4 chassisPose;
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

struct KartLocalHead {
    int32_t globalId;
    PhysWorld* world;
    float mass;
    DetachableParts parts;
    Mat4 bodyPoses[3];
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

struct CarRemoteHead {
    int32_t globalId;
    PhysWorld* world;
    float mass;
};

struct KartRemoteHead {
    int32_t globalId;
    PhysWorld* world;
    float mass;
};

namespace stand_in {

template <class T> int LocalPreStep(void* vehicle, float dt)
{
    auto* v = static_cast<T*>(vehicle);
    if (!v->running)
        return 1;
    v->clock += dt;
    return 0;
}

inline int RemotePreStep(void*, float)
{
    return 0;
}

template <class T> double ContactMass(const void* vehicle, int)
{
    return static_cast<const T*>(vehicle)->mass;
}

template <class T> void Timer(void* vehicle, VehicleTimer* out)
{
    auto* v = static_cast<T*>(vehicle);
    *out = VehicleTimer{&v->running, &v->clock, &v->lastHundredths, &v->timerReport};
}

template <class T> PhyVehicleModel Local()
{
    PhyVehicleModel m{};
    m.preStep = LocalPreStep<T>;
    m.recordSize = static_cast<int>(sizeof(T));
    m.contactMass = ContactMass<T>;
    m.timer = Timer<T>;
    return m;
}

template <class T> PhyVehicleModel Remote()
{
    PhyVehicleModel m{};
    m.preStep = RemotePreStep;
    m.recordSize = static_cast<int>(sizeof(T));
    m.contactMass = ContactMass<T>;
    return m;
}

} // namespace stand_in

// Registers the plain models for the four car and kart kinds; again changes
// nothing.
inline void RegisterStandInVehicles()
{
    const PhyVehicleModel carLocal = stand_in::Local<CarLocalHead>(), kartLocal = stand_in::Local<KartLocalHead>();
    const PhyVehicleModel carRemote = stand_in::Remote<CarRemoteHead>(),
                          kartRemote = stand_in::Remote<KartRemoteHead>();
    PhyVehicleRegister(VEH_CAR_LOCAL, &carLocal);
    PhyVehicleRegister(VEH_CAR_REMOTE, &carRemote);
    PhyVehicleRegister(VEH_KART_LOCAL, &kartLocal);
    PhyVehicleRegister(VEH_KART_REMOTE, &kartRemote);
}
