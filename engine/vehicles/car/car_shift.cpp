// Car gear requests and shift help. The shift help only ever raises the
// latched clutch and raises or lowers the latched throttle toward what its
// phase computes, so the driver's own pedals still count.
#include "engine/vehicles/car/car_shift.h"

#include "engine/core/maths.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_engine.h"
#include "engine/vehicles/car/car_shift_pedals.h"

#include <algorithm>

// Carries a gear request from the caller to the gearbox through drive.inputs. The engine calls
// store a request, CarAutoShift derives one from engine and road speed, and CarShiftHelpStep takes
// it out, works the pedals through a series of phases and puts it back once the gearbox may act.
// Between steps drive.shiftHelp holds the phase, its time, the pedal actions and the target gear.
// The help has to run after a request is stored and before the gearbox reads the inputs. Gear
// index 0 is neutral, 1 reverse and 2 the lowest forward gear.
static constexpr float kFirstDownSpeed = 5.0f;

int CarShiftUp(int id)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    // Up and down share this one field, so of two calls before the next step the later one wins.
    car->drive.inputs.shiftRequest = 1;
    return 0;
}

int CarShiftDown(int id)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    car->drive.inputs.shiftRequest = -1;
    return 0;
}

int CarSelectGear(int id, int gear)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    car->drive.inputs.directSelect = 1;
    car->drive.inputs.directGear = gear;
    return 0;
}

int CarSetShiftUnlock(int id, int value)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    car->drive.inputs.shiftUnlock = value;
    return 0;
}

// The mean tyre radius of the driven wheels.
static float CarDrivenRadius(const LocalCar* car)
{
    const CarDrivelineData& d = car->driveline;
    // The second slot stays -1 unless the car is all-wheel drive, and the loop skips it, so a
    // single driven axle is averaged over its own two wheels.
    int axles[2] = {d.main.axle, -1};
    if (d.driveTrain == CAR_DRIVE_AWD) {
        axles[0] = d.front.axle;
        axles[1] = d.rear.axle;
    }
    float sum = 0.0f;
    int n = 0;
    for (int a : axles) {
        if (a < 0 || a >= CAR_MAX_AXLES)
            continue;
        sum += car->wheels[2 * a].tyre.radius + car->wheels[2 * a + 1].tyre.radius;
        n += 2;
    }
    // Without a valid driven axle the radius is 0, which makes the upshift speed in CarAutoShift 0
    // too, so any forward speed passes it.
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

int CarAutoShift(LocalCar* car)
{
    const CarGearboxState& g = car->drive.gearbox;
    if (g.busy)
        return 0;
    const int e = g.engaged;
    if (e < 0 || e >= CAR_GEAR_SLOTS)
        return 0;
    const float n = car->drive.engine.n;
    const float v = CarSpeed(car);
    const CarAutoShiftSpeeds& at = car->gearbox.autoShift[e];
    if (n < at.down) {
        // Index 2 drops to neutral only below kFirstDownSpeed; higher gears step down on engine
        // speed alone. Neutral and reverse ask for nothing here.
        if ((e == 2 && v < kFirstDownSpeed) || e > 2)
            car->drive.inputs.shiftRequest = -1;
        return 0;
    }
    // The limit leaves index gearCount + 1 as the top gear, forward gears starting at 2: with a
    // gearCount of 5, index 5 may still go up and index 6 may not.
    if (n > at.up && e <= car->gearbox.gearCount && e != 1) {
        if (e == 0) {
            car->drive.inputs.shiftRequest = 1;
            return 0;
        }
        // No upshift while the driven wheels spin faster than the road.
        const float vup =
            at.up * car->engine.inverseRatio * g.ratio[e] * g.finalRatio * CarDrivenRadius(car) * 2.0f * MTH_PI_F;
        // vup is the road speed that matches at.up in this gear without wheel slip. With at.up
        // 100, inverseRatio 1, ratio 0.5, finalRatio 0.25 and radius 0.3 it is 12.5 * 0.3 * 2 pi,
        // about 23.6, so at a speed of 20 the gear is kept however high the engine revs.
        if (v > vup)
            car->drive.inputs.shiftRequest = 1;
    }
    return 0;
}

// ---- shift help ----------------------------------------------------------------

static bool CarHPattern(const LocalCar* car)
{
    return car->gearbox.type == 0 && !car->gearbox.semiAutomatic;
}

static void CarHelpStart(LocalCar* car)
{
    CarInputs* in = &car->drive.inputs;
    CarShiftHelpState* h = &car->drive.shiftHelp;
    const CarGearboxState& g = car->drive.gearbox;
    const int r = in->shiftRequest;
    bool started = false;
    if (r < 0 && CarHPattern(car) && g.selected == 1) {
        // A downshift in reverse changes no gear and starts nothing.
    } else if (r != 0) {
        const int p = g.selected;
        if (CarHPattern(car)) {
            h->actions = CAR_ACT_DECLUTCH;
            if (r > 0) {
                // Follows the order 1, 0, 2, 3 and so on: up from reverse gives neutral, up from
                // neutral gives 2. The throttle is lifted only when leaving a forward gear.
                h->target = p == 1 ? 0 : (p == 0 ? 2 : p + 1);
                if (p >= 2)
                    h->actions = CAR_ACT_DECLUTCH | CAR_ACT_LIFT;
            } else {
                h->target = p == 0 ? 1 : (p == 2 ? 0 : p - 1);
            }
            h->direct = 1;
        } else {
            h->actions = 0;
            if (r > 0)
                h->actions = p == 0 ? CAR_ACT_DECLUTCH : (p == 1 ? 0 : CAR_ACT_LIFT);
            else
                h->actions = p == 0 || p == 2 ? CAR_ACT_DECLUTCH : (p == 1 ? 0 : CAR_ACT_DECLUTCH | CAR_ACT_BLIP);
            // Other boxes step one gear at a time, so only the direction is kept, for
            // CarHelpDeclutch to hand back.
            h->request = r;
        }
        started = true;
    } else if (in->directSelect && CarHPattern(car)) {
        const int t = in->directGear;
        h->direct = 1;
        h->target = t;
        h->actions = CAR_ACT_DECLUTCH;
        if (g.engaged == 0)
            h->actions = t == 1 ? CAR_ACT_DECLUTCH : 0;
        else if (g.engaged == 1 && t == 0)
            h->actions = 0;
        else if (g.engaged >= 2 && t > g.engaged)
            h->actions = CAR_ACT_DECLUTCH | CAR_ACT_LIFT;
        started = true;
    }
    if (started) {
        // CarShiftHelpStep reads the phase after this returns, so the first declutch step runs in
        // the same step as the request.
        h->time = 0.0f;
        h->phase = CAR_SHIFTHELP_DECLUTCH;
    }
    // Taken up or not, the requests go: other boxes ignore a direct
    // selection while the help is on.
    in->shiftRequest = 0;
    in->directSelect = 0;
}

static void CarHelpDeclutch(LocalCar* car, float dt)
{
    const CarShiftHelp& s = car->aids.shiftHelp;
    CarInputs* in = &car->drive.inputs;
    CarShiftHelpState* h = &car->drive.shiftHelp;
    const CarGearboxState& g = car->drive.gearbox;
    // The pedals use the time before dt is added. With no actions the length is 0, and a positive
    // dt passes the request on in the step it arrived.
    const float len = CarPedalsRamp(false, h->actions, h->time, s, &in->clutch, &in->throttle);
    h->time += dt;
    if (h->time <= len)
        return;
    int passed = 0;
    if (CarHPattern(car)) {
        // An H-pattern box that is in gear is first sent to neutral, and the target waits in
        // shiftHelp; one already in neutral gets its target at once.
        if (g.engaged != 0) {
            in->directSelect = 1;
            in->directGear = 0;
            h->phase = CAR_SHIFTHELP_DDC_NEUTRAL;
        } else {
            in->directSelect = h->direct;
            in->directGear = h->target;
            h->phase = CAR_SHIFTHELP_WAIT;
        }
    } else {
        in->shiftRequest = passed = h->request;
        h->phase = CAR_SHIFTHELP_WAIT;
    }
    // A type 2 box also needs the unlock input for changes out of neutral or reverse and from
    // index 2 down to neutral. It is not an H-pattern box, so passed holds the request here.
    if (car->gearbox.type == 2 && (g.engaged == 0 || g.engaged == 1 || (g.engaged == 2 && passed == -1)))
        in->shiftUnlock = 1;
}

static void CarHelpReclutch(LocalCar* car, float dt)
{
    const CarShiftHelp& s = car->aids.shiftHelp;
    CarInputs* in = &car->drive.inputs;
    CarShiftHelpState* h = &car->drive.shiftHelp;
    const float len = CarPedalsRamp(true, h->actions, h->time, s, &in->clutch, &in->throttle);
    h->time += dt;
    if (h->time >= len)
        h->phase = CAR_SHIFTHELP_IDLE;
}

// The throttle a double declutch holds once the clutch has closed in
// neutral: down to the lift level on an upshift, up to the blip level on a
// downshift.
static void CarHelpDdcThrottle(const CarShiftHelp& s, const CarShiftHelpState& h, CarInputs* in)
{
    if (h.actions & CAR_ACT_LIFT)
        CarPedalLower(&in->throttle, s.liftThrottle);
    else
        CarPedalRaise(&in->throttle, s.blipThrottle);
}

int CarShiftHelpStep(LocalCar* car, float dt)
{
    const CarShiftHelp& s = car->aids.shiftHelp;
    // With the help off the inputs stay untouched, and a stored request reaches the gearbox as it
    // is.
    if (!s.on)
        return 1;
    CarInputs* in = &car->drive.inputs;
    CarShiftHelpState* h = &car->drive.shiftHelp;
    const CarGearboxState& g = car->drive.gearbox;
    // A new request may cut a reclutch short, since the previous gear change is already done by
    // then.
    if (h->phase == CAR_SHIFTHELP_IDLE || h->phase == CAR_SHIFTHELP_RECLUTCH) {
        CarHelpStart(car);
    } else {
        // A request during a sequence is dropped.
        in->shiftRequest = 0;
        in->directSelect = 0;
    }
    const bool lift = (h->actions & CAR_ACT_LIFT) != 0;
    switch (h->phase) {
    case CAR_SHIFTHELP_DECLUTCH:
        CarHelpDeclutch(car, dt);
        break;
    case CAR_SHIFTHELP_WAIT:
        CarPedalsHold(h->actions, s, &in->clutch, &in->throttle);
        // The selection was stored in the step that entered this phase, so busy is first looked at
        // one step later.
        if (!g.busy) {
            h->time = 0.0f;
            h->phase = CAR_SHIFTHELP_RECLUTCH;
        }
        break;
    case CAR_SHIFTHELP_RECLUTCH:
        CarHelpReclutch(car, dt);
        break;
    case CAR_SHIFTHELP_DDC_NEUTRAL:
        in->clutch = 1.0f;
        if (lift)
            CarPedalLower(&in->throttle, s.liftThrottle);
        if (!g.busy) {
            // In neutral with a gear still to come, an upshift selects it directly, while a change
            // without lift goes on to close the clutch and blip. If neutral was itself the target,
            // or was not reached, only the reclutch is left.
            if (g.engaged == 0 && h->target != 0) {
                if (lift) {
                    in->directSelect = 1;
                    in->directGear = h->target;
                    h->phase = CAR_SHIFTHELP_WAIT;
                } else {
                    h->phase = CAR_SHIFTHELP_DDC_RECLUTCH;
                }
            } else {
                h->phase = CAR_SHIFTHELP_RECLUTCH;
            }
            h->time = 0.0f;
        }
        break;
    case CAR_SHIFTHELP_DDC_RECLUTCH:
        h->time += dt;
        if (h->time <= s.doubleDeclutchReclutchTime) {
            // Halfway through the time u is 0.5: the clutch is held at least half open and the
            // throttle at least at half the blip level.
            const float u = CarRampEarly(h->time, s.doubleDeclutchReclutchTime);
            CarPedalRaise(&in->clutch, 1.0f - u);
            if (lift)
                CarPedalLower(&in->throttle, (1.0f - s.liftThrottle) * (1.0f - u) + s.liftThrottle);
            else
                CarPedalRaise(&in->throttle, u * s.blipThrottle);
        } else {
            in->clutch = 0.0f;
            CarHelpDdcThrottle(s, *h, in);
            h->time = 0.0f;
            h->phase = CAR_SHIFTHELP_DDC_BLIP;
        }
        break;
    case CAR_SHIFTHELP_DDC_BLIP: {
        // Assigned, not raised, so a clutch pedal the driver holds is overridden: the engine can
        // only spin up the gearbox in neutral through a closed clutch.
        in->clutch = 0.0f;
        CarHelpDdcThrottle(s, *h, in);
        const int t = std::clamp(static_cast<int>(h->target), 0, CAR_GEAR_SLOTS - 1);
        // The output speed the target gear would give at the present engine speed. With omega 400,
        // inverseRatio 1 and ratio 0.5 it is 200; if the drivetrain turns at 220, a downshift
        // waits until omega passes 440.
        const float w = g.ratio[t] * car->engine.inverseRatio * car->drive.engine.omega;
        const float wd = car->drive.drivetrain.angularVelocity;
        if ((lift && wd > w) || (!lift && wd < w)) {
            h->time = 0.0f;
            h->phase = CAR_SHIFTHELP_DDC_DECLUTCH;
        }
        break;
    }
    case CAR_SHIFTHELP_DDC_DECLUTCH:
        h->time += dt;
        if (h->time <= s.doubleDeclutchDeclutchTime) {
            const float u = CarRampEarly(h->time, s.doubleDeclutchDeclutchTime);
            CarPedalRaise(&in->clutch, u);
            if (lift)
                CarPedalLower(&in->throttle, (1.0f - s.liftThrottle) * u + s.liftThrottle);
            else
                CarPedalRaise(&in->throttle, (1.0f - u) * s.blipThrottle);
        } else {
            in->clutch = 1.0f;
            if (lift)
                CarPedalLower(&in->throttle, s.liftThrottle);
            else
                CarPedalRaise(&in->throttle, s.blipThrottle);
            in->directSelect = 1;
            // The gearbox is still in neutral with the clutch open again, so this second selection
            // completes the change.
            in->directGear = h->target;
            h->time = 0.0f;
            h->phase = CAR_SHIFTHELP_WAIT;
        }
        break;
    default:
        break;
    }
    return 0;
}
