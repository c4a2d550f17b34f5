// Stand-ins for the steering until its model lands: they apply nothing.
// The steering stand-in keeps the contact-line frame and the mass-centre
// lean, which the hold mode reads to keep a held bike upright.
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_file.h"

#include <cmath>

int BikeGravityMoment(LocalBike* bike)
{
    bike->step.gravityMoment = 0.0f;
    return 0;
}

int BikeSteerStep(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    Mat4 chassis;
    // Everything below is worked out in the chassis frame first and then turned to the world, so
    // the pose must be read before the tyre points.
    PhyGetBodyMatrix(bike->chassis.body, &chassis, &bike->massState.chassisCentre);
    Vec3 p[2];
    for (int i = 0; i < 2; i++) {
        p[i] = PointToFrame(chassis, Origin(bike->contact[i].tyre_frame));
        p[i].y = 0.0f;
    }
    // From the rear tyre to the front one; if the two points coincide, the chassis's own forward
    // axis stands in.
    const Vec3 dl = Unit(p[0] - p[1], Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 d = FromFrame(chassis, dl);
    const Vec3 lift = FromFrame(chassis, Cross(dl, Vec3{1.0f, 0.0f, 0.0f}));
    const TyreData* ft = bike->wheels[0].tyre;
    const Vec3 front = PointFromFrame(chassis, p[0]) - lift * (ft ? static_cast<float>(ft->radius) : 0.0f);
    Vec3 side;
    if (std::fabs(d.y) <= 0.8f) {
        Vec3 u = {0.0f, 1.0f, 0.0f};
        // Reads the lean of the previous step, so this must run before leanVertical is rewritten
        // below. A chassis upside down with little lean has pitched over rather than rolled, and
        // flipping u keeps side from swapping ends.
        if (chassis.m[5] < 0.0f && std::fabs(s.leanVertical) < 45.0)
            u = Vec3{0.0f, -1.0f, 0.0f};
        side = Cross(u, d);
        side.y = 0.0f;
        side = Unit(side, Col(chassis, 0));
        s.keptUp = Cross(d, side);
    } else {
        // Near vertical, world up is almost parallel to d and gives no steady side, so the up kept
        // from the last flatter step is used.
        side = Cross(s.keptUp, d);
        side.y = 0.0f;
        side = Unit(side, Col(chassis, 0));
    }
    const Vec3 up = Cross(d, side);
    s.contactLine = Frame(side, up, d, front);
    const Vec3 cy = ToFrame(s.contactLine, Col(chassis, 1));
    // Upright gives 0; a chassis up of (0.5, 0.87) in this frame gives about 30 degrees.
    s.leanVertical = std::atan2(cy.x, cy.y) * MTH_RAD_TO_DEG;
    (void)dt;
    if (s.massCentreValid) {
        const Vec3 mc = PointToFrame(s.contactLine, s.massCentre);
        s.massCentreLean = std::atan2(mc.x, mc.y) * MTH_RAD_TO_DEG;
    }
    s.steerTorque = 0.0;
    return 0;
}
