// Construction and destruction of a local car. A car is built whole or not
// at all: every failure after the record was added frees what the loaders
// and the build made and removes the record with its id. The chassis carries
// a beam body per beam axle or, per side of an independent axle, a spindle
// and two arms (the upper one a strut on a MacPherson axle); one body per
// wheel. Springs and dampers are forces of the axle step, not joints.
#include "engine/vehicles/car/car_create.h"
#include "engine/physics/phys_guard.h"
#include "engine/vehicles/car/car_park.h"
#include "engine/vehicles/car/car_logger.h"
#include "engine/vehicles/car/car_post_step.h"
#include "engine/vehicles/car/car_step.h"

#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_cfg.h"
#include "engine/vehicles/veh_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>

// Category and collide bits of the car's geometry.
static constexpr unsigned kCarSpaceCategory = 768, kCarBodyCategory = 256, kCarWheelCategory = 512;
// The body mask is the wheel mask plus the lowest bit; both contain 256 and 512. The space
// category 768 is 256 + 512, so a mask that asks for either bodies or wheels also matches the
// car's space.
static constexpr unsigned kCarBodyCollide = 3843, kCarWheelCollide = 3842;

// The full-droop search steps the travel by a millimetre and gives up a metre
// out: a side that never reaches the end of its ratio curve keeps that travel.
static constexpr float kDroopStep = 0.001f;
static constexpr int kDroopSteps = 1000;
// Kept as floats so that the divisions by them, such as a step number over the step count, are not
// integer divisions.
static constexpr float kRatioSteps = CAR_RATIO_POINTS;
static constexpr float kTreads = CAR_TREAD_BOXES;

// World code reads these fields through VehicleHead, so a field put in front of them in LocalCar
// alone stops the build here.
static_assert(offsetof(LocalCar, globalId) == offsetof(VehicleHead, globalId) &&
                  offsetof(LocalCar, world) == offsetof(VehicleHead, world),
              "the car record starts with the head the world reads");

// The car's parts all ride on the chassis.
static const Mat4* CarPartPoses(const LocalCar* car)
{
    // One pose is enough because CarBuildBodies creates the parts with the chassis as their only
    // parent body.
    return &car->chassisPose;
}

static struct {
    // Handles from this table are separate from the world's car ids; one can't be used in place of
    // the other.
    HandleTable* records; // standalone records of the setup screens
} s;

static int CarWheelCount(const LocalCar* car);

// The guard's view of a car: chassis, axles, wheels and the parts that came
// off.
static int CarModelBodies(void* vehicle, dBodyID* out, int capacity)
{
    const LocalCar* car = static_cast<const LocalCar*>(vehicle);
    // Each call gets the same counter, so the bodies land in out one after another and the final
    // count is the result.
    int n = 0;
    VehPutBody(car->chassisBody, out, capacity, &n);
    for (int a = 0; a < CarWheelCount(car) / 2; a++) {
        const CarAxle& axle = car->axles[a];
        VehPutBody(axle.beam, out, capacity, &n);
        for (const CarAxleSide& sd : axle.sides) {
            VehPutBody(sd.spindle, out, capacity, &n);
            VehPutBody(sd.lowerArm, out, capacity, &n);
            VehPutBody(sd.upperArm, out, capacity, &n);
        }
    }
    // Wheels are walked over the whole array, while the axles above stop at the number in use.
    for (const CarWheel& w : car->wheels)
        VehPutBody(w.body, out, capacity, &n);
    for (int p = 0; p < car->parts.count; p++)
        VehPutBody(car->parts.parts[p].detachedBody, out, capacity, &n);
    return n;
}

static void CarModelStop(void* vehicle)
{
    // The stop goes through the id because CarDisable looks the record up itself; a stopped car
    // thus ends in the same state as a newly created one.
    CarDisable(static_cast<LocalCar*>(vehicle)->globalId);
}

// Hands the world the callbacks for local cars. CarCreate calls it before adding its record, so
// the callbacks are there before the first car is.
void CarRegisterModel()
{
    // Starts zeroed, so a callback not set below is null and not garbage.
    PhyVehicleModel model = {};
    model.preStep = VehStepEntry<LocalCar, CarPreStep>;
    model.loggerStep = VehLoggerEntry<LocalCar, CarLoggerStep>;
    model.postStep = VehStepEntry<LocalCar, CarPostStep>;
    model.release = VehReleaseEntry<LocalCar, CarRelease>;
    model.impact = VehImpactEntry<LocalCar, CarPartPoses, CarWheelContact, false>;
    model.contactMass = VehContactMassEntry<LocalCar>;
    model.timer = VehTimerEntry<LocalCar>;
    model.bodies = CarModelBodies;
    model.stop = CarModelStop;
    model.name = VehNameEntry<LocalCar>;
    model.modelFault = VehModelFaultEntry<LocalCar, CarModelFault>;
    model.beforeCollide = CarParkAll;
    VehRegisterModel<LocalCar>(VEH_CAR_LOCAL, model);
}

LocalCar* PhyWorldAddCarLocal(int* outId, int worldIndex)
{
    return VehWorldAdd<LocalCar>(VEH_CAR_LOCAL, outId, worldIndex);
}

void PhyWorldRemoveCarLocal(int globalId)
{
    PhyWorldRemoveVehicle(VEH_CAR_LOCAL, globalId);
}

LocalCar* PhyWorldFindCarLocal(int globalId)
{
    return VehWorldFind<LocalCar>(VEH_CAR_LOCAL, globalId);
}

static int CarWheelCount(const LocalCar* car)
{
    // The clamp keeps loops within the axle and wheel arrays whatever the data says. The result is
    // always even: axle a owns wheels 2a (left) and 2a + 1 (right), and callers halve it to get
    // the axle count.
    return 2 * std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// ---- tyres ----------------------------------------------------------------------

void CarTakeTypeTyres(LocalCar* car)
{
    // Clamped because the value indexes the type array directly.
    const int type = std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1);
    const VehTyreSetType* t = &car->tyres.types[type];
    for (int w = 0; w < CarWheelCount(car); w++) {
        // A wheel whose index is negative, past the type's tyre count or past the array keeps the
        // tyre it had. The tyre is copied into the wheel, so later edits of the type reach it only
        // through another call.
        const int i = VehWheelTyre(t, w);
        if (i >= 0 && i < t->tyreCount && i < VEH_TYRES_PER_TYPE)
            car->wheels[w].tyre = t->tyres[i];
    }
}

// The first set of the current type fitted, each wheel its tyre;
// withPressure starts its pressure at the tyre's default.
static void CarFitTyres(LocalCar* car, int withPressure)
{
    const int type = std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1);
    car->fittedSet = VehFirstTyreSet(&car->tyres, type);
    // Must come before the pressures, since each default is read from the tyre the wheel has just
    // been given.
    CarTakeTypeTyres(car);
    // CarCreate asks for starting pressures; the standalone load does not.
    if (withPressure) {
        for (int w = 0; w < CarWheelCount(car); w++)
            car->wheels[w].pressureSetting = car->wheels[w].tyre.pressure.defaultPos;
    }
}

// ---- suspension curves ----------------------------------------------------------

struct CarBottomLine {
    Vec3 front;
    Vec3 dir; // unit, front to rear
};

// Takes the midpoints of the front and the rear corner pair of the floor, so left and right
// differences average out. The points pass through the chassis pose, so that pose must be set
// before the call.
static CarBottomLine CarMakeBottomLine(const LocalCar* car)
{
    const CarGeometry& g = car->geometry;
    Vec3 p[4];
    const float* src[4] = {g.bottomFrontLeft, g.bottomFrontRight, g.bottomRearLeft, g.bottomRearRight};
    for (int i = 0; i < 4; i++) {
        const Vec3 q = {src[i][0], src[i][1], src[i][2]};
        Mat4TransformPoint(&p[i], &car->chassisPose, &q);
    }
    CarBottomLine line;
    line.front = {(p[0].x + p[1].x) * 0.5f, (p[0].y + p[1].y) * 0.5f, (p[0].z + p[1].z) * 0.5f};
    const Vec3 rear = {(p[2].x + p[3].x) * 0.5f, (p[2].y + p[3].y) * 0.5f, (p[2].z + p[3].z) * 0.5f};
    Vec3 d = {rear.x - line.front.x, rear.y - line.front.y, rear.z - line.front.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Front and rear midpoints closer than a micrometre give no direction, so the line then runs
    // straight back along -z instead of dividing by almost zero.
    line.dir = len > 1e-6f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{0.0f, 0.0f, -1.0f};
    return line;
}

// How far the floor stands above the ground past its design height, with the
// tyre standing on the ground: the tyre radius less the wheel centre's
// distance from the bottom line, less the side's reference height.
static float CarSideHeight(const LocalCar* car, int a, int side, const CarBottomLine& line)
{
    const CarWheel& wheel = car->wheels[2 * a + side];
    // Elements 7 and 11 are the frame's y and z position. x is set to zero so that the track width
    // doesn't enter the distance.
    const Vec3 c = {0.0f, wheel.frame.m[7], wheel.frame.m[11]};
    const Vec3 d = {c.x - line.front.x, c.y - line.front.y, c.z - line.front.z};
    Vec3 x;
    // The cross product's length is the perpendicular distance to the line only because dir has
    // unit length.
    Vec3Cross(&x, &d, &line.dir);
    const float dist = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    // A radius of 0.33, a distance of 0.25 and a reference height of 0.05 give 0.03 m. A wheel
    // centre nearer the line gives a larger height.
    return wheel.tyre.radius - dist - car->axles[a].sides[side].motionRatioRefHeight;
}

static void CarSetTravels(LocalCar* car, int a, float left, float right)
{
    car->axles[a].sides[0].travel = left;
    car->axles[a].sides[1].travel = right;
    // The pose must be rebuilt after each change of travel, as the height and ratio code reads the
    // wheel frames it leaves behind.
    CarAxlePose(car, a);
}

// Lets both sides out together from zero and notes for each the first travel at which its height
// reaches the last x of its ratio curve. If the height starts at 0.03 m, the curve ends at 0.08 m
// and height grows as fast as travel, the search stops near 0.05 m, about step 50.
static void CarDroopSearch(LocalCar* car, int a, const CarBottomLine& line)
{
    CarAxle* axle = &car->axles[a];
    bool done[2];
    for (int i = 0; i < 2; i++) {
        axle->sides[i].droopTravel = 0.0f;
        // An empty curve has no last abscissa to reach.
        done[i] = axle->sides[i].motionRatio.count <= 0;
    }
    // Runs until both sides are finished, so a side already done keeps being posed while the other
    // one searches.
    for (int k = 0; k <= kDroopSteps && !(done[0] && done[1]); k++) {
        const float t = static_cast<float>(k) * kDroopStep;
        CarSetTravels(car, a, t, t);
        for (int i = 0; i < 2; i++) {
            const CurveTable& c = axle->sides[i].motionRatio;
            // Written before the test, so the step that reaches the end is the one kept; a
            // finished side holds its earlier value.
            axle->sides[i].droopTravel = done[i] ? axle->sides[i].droopTravel : t;
            // The done test has to come first: it keeps an empty curve from being indexed at -1.
            if (!done[i] && CarSideHeight(car, a, i, line) >= c.points[c.count - 1].x)
                done[i] = true;
        }
    }
}

// Replaces a curve's points with a new array that the caller must fill. When the memory can't be
// had the count becomes 0, so the curve never claims points it lacks, and the result is 1.
static int CarSetCurve(CurveTable* curve, int count)
{
    // Releasing the old array first lets the suspension be initialised again on the same record
    // without leaking it.
    MemFree(curve->points);
    curve->points = static_cast<CurvePoint*>(MemAlloc(static_cast<size_t>(count) * sizeof(CurvePoint)));
    curve->count = curve->points ? count : 0;
    curve->flags = CURVE_CUBIC | CURVE_EXTRAPOLATE;
    return curve->points ? 0 : 1;
}

// The generated curves: the wheel centre's drop per unit of travel over the
// data ratio at that height, in twenty steps out to full droop.
static int CarGenerateRatios(LocalCar* car, int a, const CarBottomLine& line)
{
    CarAxle* axle = &car->axles[a];
    // If either side lacks a data curve there is no ratio to compare with, so both sides get a
    // single point of value 1.
    if (axle->sides[0].motionRatio.count <= 0 || axle->sides[1].motionRatio.count <= 0) {
        for (CarAxleSide& side : axle->sides) {
            if (CarSetCurve(&side.ratioGen, 1) != 0)
                return 1;
            side.ratioGen.points[0] = {0.0f, 1.0f};
        }
        return 0;
    }
    for (CarAxleSide& side : axle->sides) {
        if (CarSetCurve(&side.ratioGen, CAR_RATIO_POINTS) != 0)
            return 1;
    }
    // The pass with l = 0 only fills these heights and stores no point; each later pass measures
    // its drop against the one before.
    float prevY[2] = {0.0f, 0.0f};
    for (int l = 0; l <= CAR_RATIO_POINTS; l++) {
        // A fraction of the side's own full droop, so the two sides may have different lengths. It
        // is also the x of the stored point: with twenty points the first lies at 0.05 and the
        // last at 1.
        const float f = static_cast<float>(l) / kRatioSteps;
        CarSetTravels(car, a, f * axle->sides[0].droopTravel, f * axle->sides[1].droopTravel);
        for (int i = 0; i < 2; i++) {
            CarAxleSide& side = axle->sides[i];
            const float y = car->wheels[2 * a + i].frame.m[7];
            if (l >= 1) {
                float r = 0.0f;
                VehCurveEval(&side.motionRatio, CarSideHeight(car, a, i, line), &r);
                // With 0.1 m of droop in twenty steps one step is 0.005 m. At a data ratio of 1.2
                // the divisor is 0.006, and a wheel that drops 0.006 m in that step gives a value
                // of 1.
                const float divisor = r * (side.droopTravel / kRatioSteps);
                const float v = (prevY[i] - y) / divisor;
                // A side with no droop or a ratio of zero makes the divisor zero; that case and
                // any result that is not finite are stored as 1, so neither infinity nor NaN
                // enters the curve.
                side.ratioGen.points[l - 1] = {f, divisor != 0.0f && std::isfinite(v) ? v : 1.0f};
            }
            prevY[i] = y;
        }
    }
    // The axle is left posed at full droop, so later code must set the travel it wants.
    return 0;
}

// Derives droop travel and generated ratio curves from the geometry. Tyres must be fitted
// beforehand, because the heights use their radius. 1 means a curve could not be allocated.
int CarInitSuspension(LocalCar* car)
{
    // Pose, steering and wheel rotation are cleared so that the wheel frames follow from
    // suspension travel alone, and the measurements come out in chassis coordinates.
    Mat4Identity(&car->chassisPose);
    car->steering.value = 0.0f;
    car->steering.rearSteerPos = 0.0f;
    for (int w = 0; w < CAR_MAX_WHEELS; w++) {
        car->wheels[w].rotation = 0.0f;
        car->wheels[w].spin = 0.0f;
    }
    // One line serves every axle, since it depends on the chassis pose and not on any travel.
    const CarBottomLine line = CarMakeBottomLine(car);
    for (int a = 0; a < CarWheelCount(car) / 2; a++) {
        // The search comes first because the ratio curves are spread over the droop travel it
        // finds.
        CarDroopSearch(car, a, line);
        if (CarGenerateRatios(car, a, line) != 0)
            return 1;
    }
    return 0;
}

// ---- checks and bodies --------------------------------------------------------

static Vec3 CarVec(const float* v)
{
    return {v[0], v[1], v[2]};
}

static bool CarBoxMass(dMass* m, double mass, const float* box)
{
    return VehBoxMass(m, mass, CarVec(box));
}

static bool CarWheelMass(dMass* m, const TyreParams& t)
{
    // Cleared first, so a refused tyre leaves a zero mass and not an undefined one.
    dMassSetZero(m);
    if (!VehFinitePositive(t.mass) || !VehFinitePositive(t.radius) || !VehFinitePositive(t.width))
        return false;
    // Direction 1 lays the cylinder along x, the axis the tread boxes are also arranged around.
    dMassSetCylinderTotal(m, t.mass, 1, t.radius, t.width);
    return VehMassOk(*m);
}

static bool CarIndependent(int kind)
{
    // Beam and solid axles answer false: they have no spindle or arm bodies.
    return kind == CAR_SUSP_DOUBLE_WISHBONE || kind == CAR_SUSP_MACPHERSON;
}

// A body of the data file (mass and box or moments keys) that cannot be
// built, named with both keys and values: false.
static bool CarNameBody(const char* file, const char* massKey, const char* boxKey)
{
    char written[CFG_QUOTE_SIZE];
    // The box value is quoted as written while the refusal itself is placed on the mass key, so
    // the message shows both. The result is false in every case, which lets CarBuildable return it
    // directly.
    CfgQuotePathKey(written, file, boxKey);
    char why[CFG_LINE_SIZE];
    std::snprintf(why, sizeof(why), "with %s = %s no body can be built (mass and each above 0); the car is refused",
                  boxKey, written);
    CfgNameRefusedPathKey(file, massKey, why);
    return false;
}

// Every mass and wheel size checked before anything is built; a refusal is
// named with the data file's keys.
static bool CarBuildable(const LocalCar* car, const char* file)
{
    // Scratch space: the masses are worked out here only to see whether they are usable, and again
    // when the bodies are made.
    dMass m;
    if (!VehParameterMass(&m, car->chassisMass, CarVec(car->chassisInertia)))
        return CarNameBody(file, "Chassis/Mass", "Chassis/Inertia");
    char mass[CFG_KEY_SIZE];
    char box[CFG_KEY_SIZE];
    for (int a = 0; a < CarWheelCount(car) / 2; a++) {
        const CarAxle& axle = car->axles[a];
        const int kind = car->geometry.axles[a].kind;
        // Only parts that become bodies are tested. The spindle mass of a beam or solid axle, for
        // instance, is read from the file but not checked here.
        if (kind == CAR_SUSP_BEAM && !CarBoxMass(&m, axle.beamMass, axle.beamInertiaBox)) {
            std::snprintf(mass, sizeof(mass), "axle%d/Mass", a);
            std::snprintf(box, sizeof(box), "axle%d/InertiaBox", a);
            return CarNameBody(file, mass, box);
        }
        if (CarIndependent(kind)) {
            for (int i = 0; i < 2; i++) {
                const CarAxleSide& sd = axle.sides[i];
                // Pairs each part's key name with its values, so that a refusal can name the exact
                // keys, such as axle1/side0/LowerMass.
                const struct {
                    const char* part;
                    float mass;
                    const float* box;
                } parts[] = {{"Spindle", sd.spindleMass, sd.spindleInertiaBox},
                             {"Lower", sd.lowerMass, sd.lowerInertiaBox},
                             {"Upper", sd.upperMass, sd.upperInertiaBox}};
                for (const auto& p : parts) {
                    if (CarBoxMass(&m, p.mass, p.box))
                        continue;
                    std::snprintf(mass, sizeof(mass), "axle%d/side%d/%sMass", a, i, p.part);
                    std::snprintf(box, sizeof(box), "axle%d/side%d/%sInertiaBox", a, i, p.part);
                    return CarNameBody(file, mass, box);
                }
            }
        }
        // The wheels are tested for each kind of axle, since each wheel gets a body of its own.
        for (int i = 0; i < 2; i++) {
            if (!CarWheelMass(&m, car->wheels[2 * a + i].tyre)) {
                CfgNameRefusedFile(file, "a tyre's mass, radius or width makes no body; the car is refused");
                return false;
            }
        }
    }
    return true;
}

static dBodyID CarBoxBody(dWorldID world, double mass, const float* box)
{
    dMass m;
    // The result is not looked at, so the mass and box must already have passed CarBuildable.
    CarBoxMass(&m, mass, box);
    dBodyID b = dBodyCreate(world);
    PhyBodySetMass(b, &m);
    return b;
}

// Twelve boxes around the tyre, their outer faces on the polygon inside the
// tyre's circle, on a body of its own space.
static void CarBuildTreads(LocalCar* car, int w)
{
    CarWheel* wheel = &car->wheels[w];
    // The tag carries the car and the wheel number, so a contact on one of these boxes can be
    // traced to its wheel. The space sits inside the car's space and goes with it.
    wheel->space = VehTaggedSpace(car->space, kCarWheelCategory, kCarWheelCollide, &wheel->tag, GEOM_CAR_WHEEL, car, w);
    const float r = wheel->tyre.radius;
    // The edge of the twelve-sided polygon whose corners lie on the tyre's circle: a radius of
    // 0.33 gives about 0.171 m.
    const float side = 2.0f * std::sin(MTH_PI_F / kTreads) * r;
    // The 0.05 is half the box height of 0.1 used below, and the two must change together. For a
    // radius of 0.33 the outer face lies at about 0.319 m and the box centre at about 0.269 m.
    const float dist = std::cos(MTH_PI_F / kTreads) * r - 0.05f;
    for (int j = 0; j < CAR_TREAD_BOXES; j++) {
        dGeomID g = dCreateBox(wheel->space, wheel->tyre.width, 0.1f, side);
        dGeomSetCategoryBits(g, kCarWheelCategory);
        dGeomSetCollideBits(g, kCarWheelCollide);
        // ODE accepts an offset only for a geometry that already has a body, so this must precede
        // the two offset calls.
        dGeomSetBody(g, wheel->body);
        // The boxes are 30 degrees apart around x: box 0 sits at +y and box 3 at +z.
        const float angle = 2.0f * MTH_PI_F * static_cast<float>(j) / kTreads;
        dMatrix3 rot;
        dRFromAxisAndAngle(rot, 1, 0, 0, angle);
        dGeomSetOffsetRotation(g, rot);
        // The box's local y points away from the hub once turned.
        dGeomSetOffsetPosition(g, 0.0f, dist * std::cos(angle), dist * std::sin(angle));
        wheel->treads[j] = g;
    }
}

// Makes the bodies and joints between the chassis and this axle's wheels. The joints are only
// created and attached here; no anchor or axis is set. The chassis and wheel bodies must already
// exist.
static void CarBuildAxle(LocalCar* car, int a)
{
    dWorldID world = car->world->world;
    CarAxle* axle = &car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    dBodyID chassis = car->chassisBody;
    // The chassis stays the parent for a solid axle, whose wheels are therefore joined to it
    // directly.
    dBodyID parent[2] = {chassis, chassis};
    if (d.kind == CAR_SUSP_BEAM) {
        axle->beam = CarBoxBody(world, axle->beamMass, axle->beamInertiaBox);
        // Clamped so that the data's link count can't run past the joint array.
        const int links = std::clamp(static_cast<int>(d.linkageCount), 0, static_cast<int>(CAR_MAX_LINKAGES));
        for (int j = 0; j < links; j++) {
            // An ODE double ball joint holds two anchors at a fixed distance, so each link acts as
            // a rigid rod without needing a body.
            axle->linkJoints[j] = dJointCreateDBall(world, nullptr);
            dJointAttach(axle->linkJoints[j], axle->beam, chassis);
        }
        for (dJointID& j : axle->shockJoints) {
            j = dJointCreateDBall(world, nullptr);
            dJointAttach(j, axle->beam, chassis);
        }
        parent[0] = parent[1] = axle->beam;
    } else if (CarIndependent(d.kind)) {
        for (int i = 0; i < 2; i++) {
            CarAxleSide* sd = &axle->sides[i];
            sd->spindle = CarBoxBody(world, sd->spindleMass, sd->spindleInertiaBox);
            sd->lowerArm = CarBoxBody(world, sd->lowerMass, sd->lowerInertiaBox);
            sd->upperArm = CarBoxBody(world, sd->upperMass, sd->upperInertiaBox);
            // The lower arm is the same for both kinds: it swings on a hinge at the chassis and
            // carries the spindle on a ball joint.
            sd->lowerHinge = dJointCreateHinge(world, nullptr);
            dJointAttach(sd->lowerHinge, chassis, sd->lowerArm);
            sd->lowerBall = dJointCreateBall(world, nullptr);
            dJointAttach(sd->lowerBall, sd->lowerArm, sd->spindle);
            // An upper wishbone swings on a hinge and ends in a ball joint. The MacPherson strut
            // pivots on a ball at the chassis and lets the spindle slide along it instead.
            if (d.kind == CAR_SUSP_DOUBLE_WISHBONE) {
                sd->upperJoint = dJointCreateHinge(world, nullptr);
                sd->upperLink = dJointCreateBall(world, nullptr);
            } else {
                sd->upperJoint = dJointCreateBall(world, nullptr);
                sd->upperLink = dJointCreateSlider(world, nullptr);
            }
            dJointAttach(sd->upperJoint, chassis, sd->upperArm);
            dJointAttach(sd->upperLink, sd->upperArm, sd->spindle);
            // Anchor 1 on the spindle, anchor 2 on the chassis.
            sd->tieRod = dJointCreateDBall(world, nullptr);
            dJointAttach(sd->tieRod, sd->spindle, chassis);
            parent[i] = sd->spindle;
        }
    }
    // A steered beam or solid axle has no turning spindle, so the wheel joint itself needs a
    // second axis. On an independent axle the wheel turns with its spindle and a plain hinge is
    // enough.
    const bool hinge2 = (d.kind == CAR_SUSP_BEAM || d.kind == CAR_SUSP_SOLID) && d.steerLink != CAR_LINK_NONE;
    for (int i = 0; i < 2; i++) {
        CarWheel* wheel = &car->wheels[2 * a + i];
        wheel->joint = hinge2 ? dJointCreateHinge2(world, nullptr) : dJointCreateHinge(world, nullptr);
        // The order matters for the hinge2: ODE ties its first axis to the first body and its
        // second to the second, so steering follows the parent and spin follows the wheel.
        dJointAttach(wheel->joint, parent[i], wheel->body);
    }
}

int CarBuildBodies(LocalCar* car, const char* file)
{
    // Checked before the first body or space is made, so a refusal at this point leaves nothing to
    // take down.
    if (!car->world || !CarBuildable(car, file))
        return 1;
    PhysWorld* w = car->world;
    // The car's space comes first because the chassis geometry, the parts and the wheel spaces are
    // all created inside it.
    car->space = VehTaggedSpace(w->space, kCarSpaceCategory, kCarBodyCollide, &car->tag, GEOM_CAR_BODY, car, 0);
    car->chassisBody = dBodyCreate(w->world);
    PhyCollSetCreateGeoms(&car->chassisColl, car->space, car->chassisBody, nullptr, kCarBodyCategory);
    PhyCollSetSetCollideBits(&car->chassisColl, kCarBodyCollide);
    PhyPartsCreate(&car->parts, w, car->space, kCarBodyCategory, GEOM_CAR_BODY, car, &car->chassisBody, 1);
    PhyPartsSetCollideBits(&car->parts, kCarBodyCollide);
    // The wheel bodies must exist before CarBuildAxle, which attaches the wheel joints to them.
    for (int i = 0; i < CarWheelCount(car); i++) {
        CarWheel* wheel = &car->wheels[i];
        dMass m;
        CarWheelMass(&m, wheel->tyre);
        wheel->body = dBodyCreate(w->world);
        PhyBodySetMass(wheel->body, &m);
        // A car with closed wheels still gets wheel bodies, but no tread boxes and no wheel
        // spaces.
        if (!car->closedWheels)
            CarBuildTreads(car, i);
    }
    for (int a = 0; a < CarWheelCount(car) / 2; a++)
        CarBuildAxle(car, a);
    // Parking is set up last, on the finished car; a nonzero result fails the whole build.
    return CarParkCreate(car);
}

// ---- the operations ------------------------------------------------------------

static void CarStartValues(LocalCar* car, int locked)
{
    car->tyreSetLocked = locked;
    // The slots must be laid out before the loop below clears the wear and temperature of their
    // records.
    CarBuildTyreSetSlots(&car->tyres, &car->sets);
    CarFitTyres(car, 1);
    car->fuelTank.fuel = 0.0;
    // Limited by the array size as well as the count, so a larger count can't run past the slots.
    for (int i = 0; i < car->sets.count && i < VEH_TYRE_SETS; i++) {
        for (VehTyreRecord& r : car->sets.slots[i].records) {
            std::fill(r.temperature, r.temperature + 3, 0.0);
            std::fill(r.wear, r.wear + 3, 0.0);
        }
    }
    float weights[VEH_PROBES];
    VehProbeWeights(weights);
    for (int w = 0; w < CarWheelCount(car); w++) {
        // This is the running pressure. The setting that CarFitTyres took from the tyre's default
        // is a separate field and keeps its value.
        car->wheels[w].pressure = 0.0f;
        std::copy(weights, weights + VEH_PROBES, car->wheels[w].probeWeight);
    }
}

static void CarFail(LocalCar* car, int id)
{
    // The release comes first because it works on the record that the next call removes.
    CarRelease(car);
    PhyWorldRemoveCarLocal(id);
}

int CarCreate(int* outId, int world, const char* dataPath, const char* tyrePath, const char* expectedId, int locked,
              int timerReport)
{
    // Zeroed at the start and written again only on success, so a caller never receives the id of
    // a car that was refused.
    if (outId)
        *outId = 0;
    CarRegisterModel();
    int id = 0;
    LocalCar* car = PhyWorldAddCarLocal(&id, world);
    if (!car)
        return 1;
    // Each refusal is named with the file (and, where one key refuses, the
    // key and value), so that whoever made the car can mend it.
    const char* file = dataPath ? dataPath : "(no car file)";
    // The number of refusals before loading. If it hasn't changed after a failure, no loader named
    // a reason and the general message is added; otherwise the precise one stands alone.
    const int named = CfgRefusalsNamed();
    if (CarLoadData(car, dataPath, tyrePath) != 0) {
        if (CfgRefusalsNamed() == named)
            CfgNameRefusedFile(file, "the car's files do not load: a file it names is missing or an id differs; the "
                                     "car is refused");
        CarFail(car, id);
        return 1;
    }
    // A null expectedId accepts whichever car the file holds.
    if (expectedId && StrICmp1252(car->id, expectedId) != 0) {
        CfgNameRefusal(file, "ID", "the car is asked for by another id; the car is refused", "%s", car->id);
        CarFail(car, id);
        return 1;
    }
    // Must precede the suspension, which needs the fitted tyres' radius.
    CarStartValues(car, locked);
    if (CarInitSuspension(car) != 0) {
        CfgNameRefusedFile(file, "its suspension's geometry cannot be built (a link or point of no length); the car "
                                 "is refused");
        CarFail(car, id);
        return 1;
    }
    car->brakes.biasValue = VehRangeValue(&car->brakes.bias, car->brakes.biasCurrent);
    car->offTrack = 0.0;
    car->placements = 0;
    car->timerReport = timerReport;
    const int namedBefore = CfgRefusalsNamed();
    if (CarBuildBodies(car, file) != 0) {
        if (CfgRefusalsNamed() == namedBefore)
            CfgNameRefusedFile(file, "its bodies cannot be built; the car is refused");
        CarFail(car, id);
        return 1;
    }
    // Cleared before it is linked, so the world's wake list never gets an entry with old contents.
    std::memset(&car->wake, 0, sizeof(car->wake));
    VehWakeLink(&car->wake, car->world);
    // A new car starts at rest with its bodies and space disabled and not running.
    CarDisable(id);
    if (outId)
        *outId = id;
    return 0;
}

// Loads a car without a world, for reading and changing its setup. No bodies are built and the
// pressure settings are not started, but tyres and suspension curves are made as for a driving
// car.
int CarStandaloneLoad(int* outHandle, const char* dataPath, const char* tyrePath)
{
    if (outHandle)
        *outHandle = 0;
    int handle = 0;
    auto* car = static_cast<LocalCar*>(HndAdd(s.records, &handle, sizeof(LocalCar)));
    if (!car)
        return 1;
    if (CarLoadData(car, dataPath, tyrePath) != 0) {
        // Release before removal, as in CarFail: the record's own allocations can't be reached
        // once the handle is gone.
        CarRelease(car);
        HndRemove(s.records, handle);
        return 1;
    }
    CarBuildTyreSetSlots(&car->tyres, &car->sets);
    CarFitTyres(car, 0);
    if (CarInitSuspension(car) != 0) {
        CarRelease(car);
        HndRemove(s.records, handle);
        return 1;
    }
    if (outHandle)
        *outHandle = handle;
    return 0;
}

LocalCar* CarStandaloneFind(int handle)
{
    return static_cast<LocalCar*>(HndFind(s.records, handle));
}

int CarStandaloneFree(int handle)
{
    LocalCar* car = CarStandaloneFind(handle);
    if (!car)
        return 1;
    CarRelease(car);
    HndRemove(s.records, handle);
    return 0;
}

void CarStandaloneFreeAll()
{
    int handle = 0;
    // Takes the first entry each time, because freeing it shrinks the table. The table itself goes
    // only after its cars have been released.
    while (HndCount(s.records) > 0 && HndGetAt(s.records, 0, &handle))
        CarStandaloneFree(handle);
    HndFreeAll(s.records);
}

// Stops a car without taking it apart. It returns 1 for an unknown id and can be repeated on a car
// that is already stopped.
int CarDisable(int globalId)
{
    LocalCar* car = PhyWorldFindCarLocal(globalId);
    if (!car)
        return 1;
    // An ODE space is itself a geometry, so the cast is valid, and disabling it takes everything
    // inside out of collision.
    if (car->space)
        dGeomDisable(reinterpret_cast<dGeomID>(car->space));
    if (car->chassisBody)
        dBodyDisable(car->chassisBody);
    for (int a = 0; a < CarWheelCount(car) / 2; a++) {
        CarAxle& axle = car->axles[a];
        if (axle.beam)
            dBodyDisable(axle.beam);
        for (CarAxleSide& sd : axle.sides) {
            // Which of these bodies exist depends on the suspension kind, hence the null tests.
            for (dBodyID b : {sd.spindle, sd.lowerArm, sd.upperArm}) {
                if (b)
                    dBodyDisable(b);
            }
        }
    }
    for (CarWheel& w : car->wheels) {
        if (w.body)
            dBodyDisable(w.body);
    }
    // Parts that have come off move on bodies of their own and would carry on without this.
    for (int p = 0; p < car->parts.count; p++) {
        if (car->parts.parts[p].detachedBody)
            dBodyDisable(car->parts.parts[p].detachedBody);
    }
    car->wake.active = 0;
    car->running = 0;
    return 0;
}

static void CarDestroyJoint(dJointID* j)
{
    // The pointer is cleared afterwards, so releasing the same record again finds nothing left to
    // destroy.
    if (*j)
        dJointDestroy(*j);
    *j = nullptr;
}

static void CarDestroyBody(dBodyID* b)
{
    if (*b)
        dBodyDestroy(*b);
    *b = nullptr;
}

// Undoes whatever has been built so far, since the failure paths call it at different stages.
// Joints go before the bodies they connect, and the car space goes last of all.
void CarRelease(LocalCar* car)
{
    // The wheel spaces back in the car space, which destroys them with it.
    CarParkRelease(car);
    if (car->world)
        VehWakeUnlink(&car->wake, car->world);
    // Walks the whole array and not just the axles in use, so the clean-up doesn't depend on the
    // loaded axle count.
    for (CarAxle& axle : car->axles) {
        for (dJointID& j : axle.linkJoints)
            CarDestroyJoint(&j);
        for (dJointID& j : axle.shockJoints)
            CarDestroyJoint(&j);
        for (CarAxleSide& sd : axle.sides) {
            for (dJointID* j : {&sd.lowerHinge, &sd.lowerBall, &sd.upperJoint, &sd.upperLink, &sd.tieRod})
                CarDestroyJoint(j);
            for (dBodyID* b : {&sd.spindle, &sd.lowerArm, &sd.upperArm})
                CarDestroyBody(b);
            // These are the arrays made by CarSetCurve; clearing pointer and count keeps the
            // emptied curve consistent.
            MemFree(sd.ratioGen.points);
            sd.ratioGen.points = nullptr;
            sd.ratioGen.count = 0;
        }
        CarDestroyBody(&axle.beam);
    }
    for (CarWheel& w : car->wheels) {
        CarDestroyJoint(&w.joint);
        CarDestroyBody(&w.body);
        // The space and its boxes are only forgotten here, not destroyed: the car space still owns
        // them.
        w.space = nullptr;
        std::fill(w.treads, w.treads + CAR_TREAD_BOXES, nullptr);
    }
    // The parts' spaces and bodies go before the car space holding them.
    PhyPartsDestroy(&car->parts);
    for (MotionHistory& m : car->motion)
        VehMotionFree(&m);
    VehLogFree(&car->logger);
    CarFreeData(car);
    // Destroying an ODE body merely detaches its geometries, so the chassis shapes live on until
    // the car space is destroyed below.
    CarDestroyBody(&car->chassisBody);
    // The car space takes the wheel spaces and every geometry along.
    if (car->space)
        dSpaceDestroy(car->space);
    car->space = nullptr;
    // The geometries went with the space, so the count must not point at them any longer.
    car->chassisColl.geomCount = 0;
}
