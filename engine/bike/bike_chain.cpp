// The driveline between gearbox and rear wheel: the chain that turns the
// output shaft's torque into a force on the rear sprocket, and after the
// solver the coupling of the shafts to the rear wheel's spin.
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_file.h"

#include <cmath>

namespace {

Mat4 BodyPose(dBodyID body, const Vec3* centre)
{
    Mat4 m;
    PhyGetBodyMatrix(body, &m, centre);
    return m;
}

// Tooth count of the chosen sprocket, with the index held inside the list: index 5 in a list of 3
// picks the last. An empty list gives 0 teeth and so a radius of 0.
int Sprocket(const int32_t* list, int count, int current)
{
    if (count <= 0)
        return 0;
    return list[current < 0 ? 0 : (current >= count ? count - 1 : current)];
}

// Rotates frame m about its own x axis by a degrees.
Vec3 TurnedUp(const Mat4& m, double a)
{
    const float c = static_cast<float>(std::cos(a * MTH_DEG_TO_RAD)),
                s = static_cast<float>(std::sin(a * MTH_DEG_TO_RAD));
    // The y axis of m turned towards its z axis; 0 degrees gives y itself.
    return Col(m, 1) * c + Col(m, 2) * s;
}

} // namespace

int BikeChainStep(LocalBike* bike, float dt)
{
    (void)dt;
    const BikeGearbox& cfg = bike->gearbox;
    BikeDriveState& d = bike->drive;
    // Ratios here are output speed over input speed, so torque is divided by them. A clutch torque
    // of 10 through gear 0.5 gives 20 at the output shaft, and through a final ratio of 0.25 gives
    // 80 at the wheel, before efficiency.
    const double f = bike->setupValues.finalDrive;
    double T = 0.0;
    d.shafts.outputTorque = 0.0;
    if (cfg.gearCount <= 0) {
        T = f != 0.0 ? d.engine.clutchTorque / f : 0.0;
    } else if (BikeGearEngaged(bike)) {
        d.shafts.outputTorque = d.engine.clutchTorque / bike->setupValues.gearRatio[d.gearbox.gear - 1];
        T = f != 0.0 ? d.shafts.outputTorque / f : 0.0;
    }
    T *= cfg.efficiency;
    d.shafts.clutchTorqueCopy = static_cast<float>(d.engine.clutchTorque);

    const BikeGeometry& g = bike->geometry;
    // Teeth times pitch is the sprocket's circumference, so this turns a tooth count into a
    // radius: 13 teeth at a pitch of 0.016 m give about 0.033 m.
    const double toRadius = g.chainPitch / (2.0 * MTH_PI);
    const double rf = Sprocket(cfg.frontSprockets, cfg.frontSprocketCount, cfg.frontSprocketCurrent) * toRadius;
    const double rr = Sprocket(cfg.rearSprockets, cfg.rearSprocketCount, cfg.rearSprocketCurrent) * toRadius;
    d.chain.frontRadius = rf;
    d.chain.rearRadius = rr;
    dBodyID wheel = bike->wheels[BIKE_WHEEL_REAR].body;
    d.chain.wheelTorque = static_cast<float>(T);
    // Cleared ahead of the early returns, so a step that applies no chain force leaves no old
    // value behind.
    d.chain.axleTorque = 0.0f;
    if (!wheel || !bike->chassis.body)
        return 0;
    const Mat4 chassis = BikeChassisPoseAt(bike, &bike->massState.chassisCentre);
    const Mat4 rear = BodyPose(wheel, nullptr);
    // Both centres take the same sideways offset, which keeps the chain in one plane.
    const Vec3 pf = PointFromFrame(chassis, Vec3{g.rearSprocket, g.frontSprocket.y, g.frontSprocket.z});
    const Vec3 pr = PointFromFrame(rear, Vec3{g.rearSprocket, 0.0f, 0.0f});
    const double dist = Length(pf - pr), delta = rr - rf;
    // Sprockets closer than their radius difference leave no straight run.
    if (!(dist * dist - delta * delta > 0.0) || !(rr > 0.0))
        return 0;
    // The angle by which the straight run tilts because the sprockets differ in size: radii 0.10
    // and 0.04 at a distance of 0.6 give about 5.7 degrees.
    const double a = std::atan(delta / std::sqrt(dist * dist - delta * delta)) * MTH_RAD_TO_DEG;
    const Vec3 xa = Unit(Col(rear, 0), Vec3{1.0f, 0.0f, 0.0f});
    const Vec3 u = Unit(pf - pr, Col(chassis, 2));
    const Vec3 y = Unit(Cross(u, xa), Col(chassis, 1));
    const Mat4 M = Frame(xa, y, u, pr);
    // The normal of the run under tension. The angle changes sign because the lower run tilts the
    // opposite way to the upper one.
    const Vec3 n = TurnedUp(M, T < 0.0 ? -a : a);
    Vec3 A, B, dir;
    const float f1 = static_cast<float>(rf), f2 = static_cast<float>(rr);
    // Driving torque tightens the upper run, engine braking the lower one.
    if (T >= 0.0) {
        A = pf + n * f1;
        B = pr + n * f2;
        dir = Unit(A - B, u);
    } else {
        A = pf - n * f1;
        B = pr - n * f2;
        // This points backwards, and the negative T below turns the force forwards again, so the
        // chain pulls in both cases.
        dir = Unit(B - A, -u);
    }
    d.chain.frontTangent = A;
    d.chain.rearTangent = B;
    const Vec3 F = dir * static_cast<float>(T / rr);
    const Vec3 before = V3(dBodyGetTorque(wheel));
    dBodyAddForceAtPos(wheel, F.x, F.y, F.z, B.x, B.y, B.z);
    // The opposite force acts at the same point B, so the pair adds no net force or moment to the
    // bike as a whole.
    dBodyAddForceAtPos(bike->chassis.body, -F.x, -F.y, -F.z, B.x, B.y, B.z);
    // The wheel may already carry other torques, so the difference around the call isolates the
    // chain's share along the axle.
    d.chain.axleTorque = Dot(V3(dBodyGetTorque(wheel)) - before, xa);
    return 0;
}

int BikeDrivelineCouple(LocalBike* bike, float dt)
{
    const BikeGearbox& cfg = bike->gearbox;
    BikeDriveState& d = bike->drive;
    const double f = bike->setupValues.finalDrive, u = bike->run.primaryRatio;
    const double Ir = BikeRearSpinInertia(bike), I1 = cfg.firstAxisInertia, I2 = cfg.secondAxisInertia;
    const double Ie = bike->engine.inertia;
    const bool noClutch = !bike->engine.clutch;
    const double wr = bike->step.wheelSpin[BIKE_WHEEL_REAR];
    const bool engaged = cfg.gearCount > 0 && BikeGearEngaged(bike);
    const double r = engaged ? bike->setupValues.gearRatio[d.gearbox.gear - 1] : 0.0;

    // The shafts' inertia and speed seen at the rear wheel; a final ratio of
    // 0 (a zero tooth count) transmits nothing.
    double J = 0.0, w = 0.0;
    if (f != 0.0) {
        if (cfg.gearCount <= 0) {
            w = f * d.shafts.inputSpeed;
            // Inertia seen through a ratio is divided by its square: 0.01 behind a ratio of 0.25
            // counts as 0.16 at the wheel.
            J = I1 / (f * f);
            if (noClutch && u != 0.0)
                J += Ie / ((f * u) * (f * u));
        } else {
            w = f * d.shafts.outputSpeed;
            J = I2 / (f * f);
            if (engaged) {
                J += I1 / ((r * f) * (r * f));
                if (noClutch && u != 0.0)
                    J += Ie / ((r * u * f) * (r * u * f));
            }
        }
    }
    dBodyID wheel = bike->wheels[BIKE_WHEEL_REAR].body;
    if (wheel && Ir + J > 0.0) {
        // The torque that brings the wheel to the speed it would share with the shafts, momentum
        // kept. With Ir 0.6 at 46 rad/s and J 0.2 at 50, that speed is 47, and a dt of 0.01 needs
        // 0.6 * 1 / 0.01 = 60.
        const double T = (J * w * Ir - wr * J * Ir) / ((Ir + J) * dt);
        dBodyAddRelTorque(wheel, static_cast<float>(T), 0.0f, 0.0f);
    }

    if (cfg.gearCount <= 0) {
        d.shafts.inputSpeed = f != 0.0 ? wr / f : 0.0;
    } else {
        d.shafts.outputSpeed = f != 0.0 ? wr / f : 0.0;
        // In gear the wheel dictates the input shaft's speed. Out of gear the shaft spins freely
        // under the clutch torque, and without inertia it keeps its speed.
        if (engaged)
            d.shafts.inputSpeed = d.shafts.outputSpeed / r;
        else if (I1 > 0.0)
            d.shafts.inputSpeed += dt * d.engine.clutchTorque / I1;
        d.shafts.inputAngle += d.shafts.inputSpeed * dt;
    }
    // Without a clutch the engine is tied to the input shaft, so its speed is derived from the
    // shaft: engineOmega in radians per second, engineSpeed in turns per second.
    if (noClutch && u != 0.0) {
        d.engine.engineOmega = static_cast<float>(d.shafts.inputSpeed / u);
        bike->run.engineSpeed = d.engine.engineOmega / (2.0 * MTH_PI);
    }
    return 0;
}
