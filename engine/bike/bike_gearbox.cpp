// The sequential gearbox of a local bike: gear requests and the shift state
// machine (disengage, neutral, engage, with synchro wear and the
// semi-automatic clutch and throttle ramps), the shift lever's animation, the
// rider's automatic gear choice and the shift help that works clutch and
// throttle around a shift.
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of a ramp of length T that has run at time t of a phase of length D
// ending with it.
double RampIn(float t, float D, float T)
{
    // Ramps of different lengths all end together at D. With D = 0.05 and T = 0.02, nothing
    // happens until 0.03, and at t = 0.04 half the ramp has run.
    if (t < D - T)
        return 0.0;
    return T > 0.0f ? (t - (D - T)) / T : 1.0;
}

// t / T, at most 1; a ramp of no length is over at once.
double RampOut(float t, float T)
{
    return T > 0.0f ? std::min(t / T, 1.0f) : 1.0;
}

double GearRatio(const LocalBike* bike, int g)
{
    // Neutral and gears outside the table give 0, so a caller must rule out 0 before dividing by
    // the ratio.
    return g >= 1 && g <= BIKE_PLACE_GEARS ? bike->setupValues.gearRatio[g - 1] : 0.0;
}

void ShiftDone(BikeGearboxState& gb, float t)
{
    gb.shifting = 0;
    gb.phase = SHIFT_IDLE;
    gb.timer = t;
}

void SetResult(BikeGearboxState& gb, int code)
{
    gb.result[0] = gb.result[1] = gb.result[2] = code;
}

void PreRamps(LocalBike* bike, int flags, float t, float D, float deClutch, float lift, float liftThrottle)
{
    BikeGearboxState& gb = bike->drive.gearbox;
    // The maximum for the clutch and the minimum for the throttle mean that the ramps only add to
    // what the rider does: a lever already pulled further stays so. Halfway through a lift to 0.2
    // the throttle limit is 0.8 * 0.5 + 0.2 = 0.6.
    if (flags & 1)
        gb.clutch = std::max(gb.clutch, RampIn(t, D, std::max(deClutch, 0.0f)));
    if (flags & 2)
        gb.throttle = std::min(gb.throttle, (1.0 - liftThrottle) * (1.0 - RampIn(t, D, lift)) + liftThrottle);
}

void RunShift(LocalBike* bike, float dt)
{
    // One phase runs per call, and a change of phase takes effect in the next step. Most phases
    // subtract their length from the timer instead of clearing it, so the time left over counts
    // towards the next one and the shift does not stretch with the step size.
    const BikeGearbox& cfg = bike->gearbox;
    BikeGearboxState& gb = bike->drive.gearbox;
    BikeStepState& s = bike->step;
    // The ramp phases set clutch and throttle themselves; in the phases between them the values
    // are held here, before the switch reads them for its load checks.
    if (gb.phase != SHIFT_PRE && gb.phase != SHIFT_POST) {
        if (!cfg.semiAutomatic) {
            // The cut applies to upshifts out of a gear; a downshift keeps the rider's throttle.
            if (cfg.cutOff && gb.gear != 0 && !gb.downshift)
                gb.throttle = std::min(gb.throttle, 0.0);
        } else {
            if (gb.semiFlags & 1)
                gb.clutch = 1.0;
            if (gb.semiFlags & 2)
                gb.throttle = std::min(gb.throttle, static_cast<double>(cfg.liftThrottle));
            // The blip comes after the lift so that its maximum wins while the box is in neutral.
            if (gb.phase == SHIFT_NEUTRAL && (gb.semiFlags & 4))
                gb.throttle = std::max(gb.throttle, static_cast<double>(cfg.blipThrottle));
        }
    }
    const int f = gb.semiFlags;
    switch (gb.phase) {
    case SHIFT_PRE: {
        // The longest of the ramps asked for sets the phase, and with no flags it is over in one
        // step.
        const float D = std::max({f & 1 ? std::max(cfg.deClutchTime, 0.0f) : 0.0f, f & 2 ? cfg.liftTime : 0.0f,
                                  f & 4 ? cfg.blipTime : 0.0f});
        PreRamps(bike, f, gb.timer, D, cfg.deClutchTime, cfg.liftTime, cfg.liftThrottle);
        gb.timer += dt;
        if (gb.timer >= D) {
            gb.timer -= D;
            // From neutral there is no gear to pull out, so the disengage check is skipped.
            gb.phase = gb.gear < 1 ? SHIFT_NEUTRAL : SHIFT_DISENGAGE;
            // A fresh disengage check, not what an earlier shift left.
            gb.driveSum = 0.0;
            gb.driveCount = 0;
        }
        break;
    }
    case SHIFT_DISENGAGE: {
        // The load on the gear is the closed share of the clutch times the throttle, averaged over
        // the phase. A full throttle with the clutch closed gives 1 and fails the check below;
        // with the clutch half pulled it gives 0.5 and passes.
        gb.driveSum += (1.0 - gb.clutch) * gb.throttle;
        gb.driveCount++;
        gb.timer += dt;
        if (gb.timer < cfg.disengageTime)
            break;
        const double mean = gb.driveCount > 0 ? gb.driveSum / gb.driveCount : 0.0;
        gb.driveMin = std::min(gb.driveMin, static_cast<float>(mean));
        gb.driveMax = std::max(gb.driveMax, static_cast<float>(mean));
        gb.driveChecks++;
        if (mean <= 0.8) {
            // From here BikeGearEngaged reports no gear, so the rear wheel no longer counts in the
            // inertia that the clutch sees.
            gb.disengaged = 1;
            gb.phase = SHIFT_NEUTRAL;
            gb.timer -= cfg.disengageTime;
        } else {
            // The old gear was never released, so it simply stays in. Clearing shiftDirection lets
            // the lever animation return.
            SetResult(gb, SHIFT_RESULT_FAILED);
            s.shiftDirection = 0;
            if (cfg.semiAutomatic) {
                // Even a failed shift goes through the last phase, which hands clutch and throttle
                // back gradually.
                gb.phase = SHIFT_POST;
                gb.timer -= cfg.disengageTime;
            } else {
                ShiftDone(gb, cfg.disengageTime);
            }
        }
        break;
    }
    case SHIFT_NEUTRAL: {
        gb.timer += dt;
        const float wait = gb.downshift ? cfg.downShiftTime : cfg.upShiftTime;
        if (gb.timer < wait)
            break;
        // A shift to neutral ends here, as there is no gear to engage and no speed check to make.
        if (gb.target == 0) {
            gb.gear = 0;
            gb.disengaged = 0;
            if (cfg.semiAutomatic) {
                gb.phase = SHIFT_POST;
                gb.timer -= wait;
            } else {
                ShiftDone(gb, wait);
            }
        } else {
            gb.phase = SHIFT_ENGAGE;
            gb.timer -= wait;
            gb.slipSum = 0.0;
            gb.slipCount = 0;
        }
        break;
    }
    case SHIFT_ENGAGE: {
        gb.timer += dt;
        if (gb.timer < cfg.engageTime) {
            // The samples carry their sign, so a speed difference that swings around 0 averages
            // out; the absolute value is taken only of the mean.
            gb.slipSum += BikeClutchSlipSpeed(bike);
            gb.slipCount++;
            break;
        }
        // If the phase ends on its first step no sample was taken, and the sum is still 0.
        const double m = std::fabs(gb.slipCount > 0 ? gb.slipSum / gb.slipCount : gb.slipSum);
        gb.slipMin = std::min(gb.slipMin, static_cast<float>(m));
        gb.slipMax = std::max(gb.slipMax, static_cast<float>(m));
        gb.slipChecks++;
        if (m > cfg.engageMaxSpeedDiff) {
            SetResult(gb, SHIFT_RESULT_FAILED);
            s.shiftDirection = 0;
        } else {
            SetResult(gb, gb.downshift ? SHIFT_RESULT_DOWN : SHIFT_RESULT_UP);
        }
        gb.gear = gb.target;
        gb.disengaged = 0;
        if (cfg.semiAutomatic) {
            gb.phase = SHIFT_POST;
            gb.timer -= cfg.engageTime;
        } else {
            ShiftDone(gb, cfg.engageTime);
        }
        // The wear grows with the torque needed to match the shafts. The gear must be set before
        // this, because BikeClutchCoupledTorque gives 0 while the box is in neutral.
        if (gb.gear >= 1 && gb.gear <= BIKE_PLACE_GEARS)
            bike->run.gearWear[gb.gear] +=
                static_cast<float>(std::fabs(BikeClutchCoupledTorque(bike, dt)) * cfg.synchroDamageFactor * dt);
        break;
    }
    case SHIFT_POST: {
        // The ramps of the first phase in reverse, but all starting together at 0. The clutch goes
        // from pulled to free, the lifted throttle back up and the blip down to 0, and the shift
        // ends with the longest.
        const float D = std::max({f & 1 ? std::max(cfg.reClutchTime, 0.0f) : 0.0f, f & 2 ? cfg.liftTime : 0.0f,
                                  f & 4 ? cfg.blipTime : 0.0f});
        const float t = gb.timer;
        if (f & 1)
            gb.clutch = std::max(gb.clutch, 1.0 - RampOut(t, cfg.reClutchTime));
        if (f & 2)
            gb.throttle = std::min(gb.throttle, (1.0 - cfg.liftThrottle) * RampOut(t, cfg.liftTime) + cfg.liftThrottle);
        if (f & 4)
            gb.throttle = std::max(gb.throttle, (1.0 - RampOut(t, cfg.blipTime)) * cfg.blipThrottle);
        gb.timer += dt;
        if (gb.timer >= D)
            ShiftDone(gb, D);
        break;
    }
    case SHIFT_WAIT_THROTTLE: {
        // A load above 0.8 would fail the disengage check, so the shift waits for it to drop.
        // Without cutOff it waits as long as the rider keeps the lever preloaded the same way and
        // is dropped otherwise; with cutOff it tries anyway after throttleWaitTime.
        if ((1.0 - gb.clutch) * gb.throttle > 0.8) {
            const int dir = gb.target > gb.gear ? 1 : -1;
            if (!cfg.semiAutomatic && !cfg.cutOff) {
                if (!(gb.preload != 0 && bike->inputs.shiftPreload == dir))
                    ShiftDone(gb, 0.0f);
            } else {
                gb.timer += dt;
                if (gb.timer >= cfg.throttleWaitTime) {
                    gb.timer = 0.0f;
                    gb.phase = SHIFT_DISENGAGE;
                }
            }
        } else {
            gb.timer = 0.0f;
            gb.phase = SHIFT_DISENGAGE;
        }
        break;
    }
    default:
        break;
    }
}

void ShiftLever(LocalBike* bike, float dt)
{
    BikeShiftLever& l = bike->drive.lever;
    const int d = bike->step.shiftDirection;
    // Each stroke of the lever takes 0.3 s: pressing, moving to the end, coming back and
    // releasing.
    const float k = dt / 0.3f;
    auto press = [&]() {
        l.direction = d;
        l.phase = LEVER_PRESSING;
        l.returning = 0;
        l.position = 0.0f;
    };
    // A direction of 0 is the lever at rest, the only state in which a press also starts travel
    // from 0.
    if (l.direction == 0) {
        if (d != 0) {
            press();
            l.travel = 0.0f;
        }
        return;
    }
    if (l.phase == LEVER_PRESSING) {
        l.travel += k;
        if (l.travel > 1.0f)
            l.phase = LEVER_AT_END;
    } else if (l.phase == LEVER_AT_END) {
        if (!l.returning) {
            l.position += k * static_cast<float>(l.direction);
            if (std::fabs(l.position) >= 1.0f) {
                l.position = static_cast<float>(l.direction);
                // The lever stays at its end while the same shift direction is still set, and
                // turns back once that is cleared or reversed.
                if (d != l.direction)
                    l.returning = 1;
            }
        } else {
            const float before = l.position;
            l.position -= k * static_cast<float>(l.direction);
            // The product is 0 or negative once the position has reached or crossed the middle,
            // whichever way the lever was moving.
            if (before * l.position <= 0.0f) {
                l.phase = LEVER_RELEASING;
                l.position = 0.0f;
            }
        }
    } else {
        l.travel -= k;
        if (l.travel < 0.0f)
            l.direction = 0;
        // A new shift during the release presses again from the current travel, so the lever does
        // not jump.
        if (d != 0)
            press();
    }
}

} // namespace

// Only starts a shift; RunShift carries it out over the following steps. It returns 1 for a gear
// out of range or already in. A request during a shift is dropped, not queued, although it returns
// 0.
int BikeSetGear(LocalBike* bike, int target, int preload)
{
    const BikeGearbox& cfg = bike->gearbox;
    BikeGearboxState& gb = bike->drive.gearbox;
    if (target < 0 || target > cfg.gearCount)
        return 1;
    if (gb.shifting)
        return 0;
    if (target == gb.gear)
        return 1;
    gb.target = target;
    gb.preload = preload;
    gb.shifting = 1;
    if (cfg.semiAutomatic) {
        gb.phase = SHIFT_PRE;
    } else if (gb.gear < 1) {
        gb.phase = SHIFT_NEUTRAL;
    } else {
        // A plain shift goes straight to the disengage check, while one with cutOff or a preloaded
        // lever first waits for the load to drop.
        gb.phase = !cfg.cutOff && preload == 0 ? SHIFT_DISENGAGE : SHIFT_WAIT_THROTTLE;
        gb.driveSum = 0.0;
        gb.driveCount = 0;
    }
    gb.timer = 0.0f;
    gb.downshift = gb.gear >= target ? 1 : 0;
    // Bit 1 works the clutch, 2 lifts the throttle and 4 blips it. From 3 to 4 gives 2, from 3 to
    // 2 gives 7, from 2 to neutral gives 3, and from neutral into first gives 1.
    gb.semiFlags =
        (gb.gear == 0 || gb.downshift ? 1 : 0) | (gb.gear != 0 ? 2 : 0) | (target != 0 && gb.downshift ? 4 : 0);
    return 0;
}

float BikeClutchSlipSpeed(const LocalBike* bike)
{
    const int t = bike->drive.gearbox.target;
    const double r = GearRatio(bike, t);
    if (t < 1 || r == 0.0)
        return 0.0f;
    // The signed gap between the shafts under the target gear's ratio, measured at the output
    // shaft up to fourth and at the input shaft above. With r = 0.5, w1 = 200 and w2 = 90 it is 10
    // in a low gear but 20 in a high one.
    const double w1 = bike->drive.shafts.inputSpeed, w2 = bike->drive.shafts.outputSpeed;
    // Gears above sixth continue the rule of fifth and sixth.
    if (t <= 4)
        return static_cast<float>(r * w1 - w2);
    return static_cast<float>(w1 - w2 / r);
}

float BikeClutchCoupledTorque(const LocalBike* bike, float dt)
{
    if (bike->drive.gearbox.gear < 1)
        return 0.0f;
    const double r = GearRatio(bike, bike->drive.gearbox.target);
    const double I1 = bike->gearbox.firstAxisInertia;
    const double f = bike->setupValues.finalDrive;
    // The wheel and the second axis as felt at the input shaft, through the target gear's ratio.
    const double I2 = (f * f * BikeRearSpinInertia(bike) + bike->gearbox.secondAxisInertia) * r * r;
    if (r == 0.0 || I1 + I2 <= 0.0)
        return 0.0f;
    const double w1 = bike->drive.shafts.inputSpeed, w2 = bike->drive.shafts.outputSpeed;
    // The torque that would bring both sides to one speed within a single step, the same form as
    // in Clutch: the two inertias combined, times the speed gap, over dt. The test above keeps
    // both divisors from being 0.
    return static_cast<float>((w1 * I1 * I2 - (w2 / r) * I1 * I2) / ((I2 + I1) * dt));
}

int BikeGearTorqueReadout(LocalBike* bike)
{
    const int g = bike->drive.gearbox.gear;
    // Returns the gear counted from 0, which is -1 in neutral. With no gear engaged the readout
    // keeps its last values.
    if (!BikeGearEngaged(bike))
        return g - 1;
    BikeShaftState& sh = bike->drive.shafts;
    const double r = GearRatio(bike, g), f = bike->setupValues.finalDrive;
    const double c = sh.clutchTorqueCopy, w = bike->step.wheelTorqueResidue;
    double in = c, out = w * f * r;
    // Gears above sixth continue the rule of fifth and sixth.
    if (g >= 5) {
        in = c / r;
        out = w * f;
    }
    sh.readout[0] = static_cast<float>(in);
    sh.readout[1] = static_cast<float>(in - out);
    sh.readout[2] = static_cast<float>(-out);
    return g - 1;
}

int BikeDrivelineStep(LocalBike* bike, float dt)
{
    const BikeGearbox& cfg = bike->gearbox;
    BikeGearboxState& gb = bike->drive.gearbox;
    BikeStepState& s = bike->step;
    // Starting from the rider's values each step means that a shift's changes last only as long as
    // it keeps making them. The copy comes before the exit below, so the engine gets its throttle
    // even on a bike without gears.
    gb.clutch = s.clutch;
    gb.throttle = s.throttle;
    if (cfg.gearCount <= 0)
        return 1;

    // Neutral lies between first and second. Below a speed of 2.5 a shift between those two stops
    // in neutral; faster, it skips it. From neutral, up goes to second and down to first. Down
    // from first leaves want at -1, and BikeSetGear turns away an upshift past the last gear.
    if (s.shiftNew && s.shiftDirection != 0) {
        const int preload = s.shiftFromPreload ? s.shiftDirection : 0;
        const bool moving = bike->derived.speed >= 2.5;
        const int g = gb.gear;
        int want = -1;
        if (s.shiftDirection > 0)
            want = g == 0 ? 2 : (g == 1 ? (moving ? 2 : 0) : g + 1);
        else if (g != 1)
            want = g == 0 ? 1 : (g == 2 ? (moving ? 1 : 0) : g - 1);
        if (want >= 0)
            BikeSetGear(bike, want, preload);
    }
    if (gb.shifting)
        RunShift(bike, dt);
    BikeGearTorqueReadout(bike);
    for (int g = 1; g <= cfg.gearCount && g <= BIKE_PLACE_GEARS; g++) {
        // A gear worn to 1 is marked broken and from then on transmits nothing. Nothing in this
        // step clears the mark.
        if (bike->run.gearWear[g] >= 1.0f)
            gb.broken[g] = 1;
    }
    ShiftLever(bike, dt);
    return 0;
}

// Only places a request in the inputs; it does not touch the gearbox, and it asks for nothing
// while a shift is running.
int BikeAutoShift(LocalBike* bike)
{
    const BikeGearbox& cfg = bike->gearbox;
    const BikeGearboxState& gb = bike->drive.gearbox;
    if (cfg.gearCount <= 0)
        return 1;
    if (gb.shifting)
        return 0;
    // The limit keeps g inside the shift speed tables.
    const int g = std::clamp(gb.gear, 0, std::min(static_cast<int>(cfg.gearCount), static_cast<int>(BIKE_MAX_GEARS)));
    const double e = bike->run.engineSpeed;
    const TyreData* t = bike->wheels[BIKE_WHEEL_REAR].tyre;
    const double R =
        t ? (t->radius - t->torusRadius) + t->torusRadius * std::cos(bike->step.leanVertical * MTH_DEG_TO_RAD) : 0.0;
    // Road speed for each rev/s of the engine without any slip. A radius of 0.3 and a product of
    // the ratios of 0.2 give 0.3 * 0.2 * 2 pi, about 0.38.
    const double perRev = R * GearRatio(bike, g) * bike->run.primaryRatio * bike->setupValues.finalDrive * 2.0 * MTH_PI;
    const double speed = bike->derived.speed;
    if (e < cfg.autoShiftDown[g]) {
        // Engine speed alone is not enough: the road speed must be low for the gear as well. First
        // never drops to neutral from here.
        if (g > 1 && speed < perRev * cfg.autoShiftDown[g])
            bike->inputs.shiftRequest = -1;
    } else if (e > cfg.autoShiftUp[g] && g < cfg.gearCount) {
        if (g == 0) {
            // Down from neutral is first gear in BikeDrivelineStep, hence the negative request.
            bike->inputs.shiftRequest = -1;
        } else {
            // An engine revving on a slipping clutch or a spinning wheel does not cause an
            // upshift, because the road speed has to match too. In soft contact 70% of that speed
            // is enough.
            const double up = perRev * cfg.autoShiftUp[g] * (bike->contact[BIKE_WHEEL_REAR].soft_contact ? 0.7 : 1.0);
            if (speed > up)
                bike->inputs.shiftRequest = 1;
        }
    }
    return 0;
}

// Takes the rider's shift out of the step, works clutch and throttle first and then puts the shift
// back. It changes the step's inputs, so it must run before BikeDrivelineStep reads them.
int BikeShiftHelp(LocalBike* bike, float dt)
{
    if (!bike->aids.shiftHelp)
        return 1;
    const BikeAids& a = bike->aids;
    BikeShiftHelpState& h = bike->drive.shiftHelp;
    BikeStepState& s = bike->step;
    if (s.shiftNew) {
        // A new shift is ignored while an earlier one is being prepared or carried out, but may
        // interrupt the closing ramps.
        if (h.phase != SHIFT_HELP_BEFORE && h.phase != SHIFT_HELP_SHIFTING && s.shiftDirection != 0) {
            const int g = bike->drive.gearbox.gear;
            const bool slow = bike->derived.speed < 2.5;
            h.pending = s.shiftDirection;
            // The same bits as semiFlags. Down from third gives 7; down from second when slow
            // gives 3, without a blip, since it ends in neutral. Down from first gives 0, as no
            // gear lies below.
            if (s.shiftDirection > 0)
                h.flags = g == 0 || (g == 1 && slow) ? 1 : 2;
            else
                h.flags = g == 0 ? 1 : (g == 1 ? 0 : (g == 2 && slow ? 3 : 7));
            h.timer = 0.0f;
            h.phase = SHIFT_HELP_BEFORE;
        }
        // Clearing the request hides it from the gearbox until the ramps have run.
        s.shiftNew = s.shiftDirection = s.shiftFromPreload = 0;
    }
    const int f = h.flags;
    if (h.phase == SHIFT_HELP_BEFORE) {
        const float D = std::max(f & 1 ? std::max(a.shiftDeClutchTime, 0.0f) : 0.0f, f & 2 ? a.shiftLiftTime : 0.0f);
        if (f & 1)
            s.clutch = std::max(s.clutch, RampIn(h.timer, D, std::max(a.shiftDeClutchTime, 0.0f)));
        if (f & 2)
            s.throttle =
                std::min(s.throttle, (1.0 - a.shiftLiftThrottle) * (1.0 - RampIn(h.timer, D, a.shiftLiftTime)) +
                                         a.shiftLiftThrottle);
        h.timer += dt;
        if (h.timer > D) {
            h.phase = SHIFT_HELP_SHIFTING;
            // The delayed request goes to the gearbox now, without the preload mark, so it is
            // handled as a plain shift.
            s.shiftNew = 1;
            s.shiftDirection = h.pending;
            s.shiftFromPreload = 0;
        }
    } else if (h.phase == SHIFT_HELP_SHIFTING) {
        if (f & 1)
            s.clutch = 1.0;
        if (f & 2)
            s.throttle = std::min(s.throttle, static_cast<double>(a.shiftLiftThrottle));
        // The gearbox starts the shift later in the step that hands it over, so this first looks
        // one step afterwards. If the request started nothing, the help goes straight on to
        // releasing the controls.
        if (!bike->drive.gearbox.shifting) {
            h.phase = SHIFT_HELP_AFTER;
            h.timer = 0.0f;
        }
    } else if (h.phase == SHIFT_HELP_AFTER) {
        const float D = std::max({f & 1 ? std::max(a.shiftReClutchTime, 0.0f) : 0.0f, f & 2 ? a.shiftLiftTime : 0.0f,
                                  f & 4 ? a.shiftBlipTime : 0.0f});
        if (f & 1)
            s.clutch = std::max(s.clutch, 1.0 - RampOut(h.timer, a.shiftReClutchTime));
        if (f & 2)
            s.throttle = std::min(s.throttle, (1.0 - a.shiftLiftThrottle) * RampOut(h.timer, a.shiftLiftTime) +
                                                  a.shiftLiftThrottle);
        // The blip comes after the lift so that its maximum wins, then fades to 0 and leaves the
        // rider's own throttle.
        if (f & 4)
            s.throttle = std::max(s.throttle, (1.0 - RampOut(h.timer, a.shiftBlipTime)) * a.shiftBlipThrottle);
        h.timer += dt;
        if (h.timer > D)
            h.phase = SHIFT_HELP_IDLE;
    }
    return 0;
}
