// Stand-in for the rider model until it is built: the body is a box of the
// rider's mass pinned to the chassis by a fixed joint, with no geometry, so
// the pinned rider never crashes and the step has nothing to do.
#include "engine/bike/rider_body.h"

#include "engine/bike/local_bike.h"
#include "engine/physics/phys_world.h"

#include <cmath>

int BikeCreateRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    dMass m;
    dMassSetZero(&m);
    const Vec3& box = r->bodyBox;
    if (!(std::isfinite(r->bodyMass) && r->bodyMass > 0.0 && box.x > 0.0f && box.y > 0.0f && box.z > 0.0f &&
          std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.z)))
        return 1;
    dMassSetBoxTotal(&m, static_cast<dReal>(r->bodyMass), box.x, box.y, box.z);
    if (!dMassCheck(&m))
        return 1;
    dWorldID world = bike->world->world;
    r->body = dBodyCreate(world);
    dBodySetMass(r->body, &m);
    r->joint = dJointCreateFixed(world, nullptr);
    dJointAttach(r->joint, r->body, bike->chassis.body);
    dJointSetFixed(r->joint);
    return 0;
}

void BikeEnableRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    if (!r->body || !bike->chassis.body)
        return;
    // The geometry's points are in the bike's frame, whose origin lies the
    // chassis centre behind the chassis body's own.
    const Vec3& p = bike->geometry.riderMass;
    const Vec3 c = bike->massState.set ? bike->massState.chassisCentre : bike->geometry.chassisMass;
    dVector3 seat;
    dBodyGetRelPointPos(bike->chassis.body, p.x - c.x, p.y - c.y, p.z - c.z, seat);
    dBodySetPosition(r->body, seat[0], seat[1], seat[2]);
    dBodySetRotation(r->body, dBodyGetRotation(bike->chassis.body));
    const dReal* v = dBodyGetLinearVel(bike->chassis.body);
    dBodySetLinearVel(r->body, v[0], v[1], v[2]);
    dBodySetAngularVel(r->body, 0, 0, 0);
    dJointAttach(r->joint, r->body, bike->chassis.body);
    dJointSetFixed(r->joint);
    // A rider taken off the bike (hold mode 2) stays out until placed again.
    if (r->fallen)
        return;
    dBodyEnable(r->body);
    dJointEnable(r->joint);
}

void BikeDisableRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    if (r->body)
        dBodyDisable(r->body);
    if (r->joint)
        dJointDisable(r->joint);
}

void BikeDestroyRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    if (r->joint)
        dJointDestroy(r->joint);
    if (r->body)
        dBodyDestroy(r->body);
    r->joint = nullptr;
    r->body = nullptr;
}

void BikeRiderStep(LocalBike*, float) {}
