// Car gearbox step. A shift runs PREPARE (semi-automatic) → DISENGAGE →
// SELECT → ENGAGE → RESTORE (semi-automatic), skipping DISENGAGE from
// neutral; the disengage and engage checks average their samples over the
// phase. Above the fourth forward gear's index the torque and speed across a
// gear are taken on the first axis's side, as for indexes 5 to 8.
#include "engine/vehicles/car/car_gearbox.h"
#include "engine/vehicles/car/car_shift_pedals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Threshold for synchroDamage. CarGearboxStep marks a gear broken once its damage reaches this
// value, and CarGearboxGearTorque then returns 0 for that gear.
static constexpr double kSynchroBroken = 10000.0;

// Index 0 is neutral, 1 is reverse and forward gears start at 2, so the top index is the gear
// count plus one: six forward gears give 7. A count below 0 is taken as 0, which leaves only
// neutral and reverse, and a count above CAR_MAX_GEARS is cut to it.
static int CarTopGear(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->gearbox.gearCount), 0, static_cast<int>(CAR_MAX_GEARS)) + 1;
}

static bool CarGearIn(const LocalCar* car, int g)
{
    return g >= 0 && g <= CarTopGear(car);
}

// Returns 1 when the target is refused: out of range, reverse on a box without it, or the gear
// already engaged. A valid target during a running shift returns 0 but is dropped, not queued, so
// 0 does not prove that a shift began. Otherwise it only records the shift; the phases run in
// CarGearboxStep.
int CarGearRequest(LocalCar* car, int target)
{
    CarGearboxState* g = &car->drive.gearbox;
    if (!CarGearIn(car, target) || (target == 1 && car->gearbox.noReverse) || target == g->engaged)
        return 1;
    if (g->busy)
        return 0;
    g->from = g->engaged;
    g->target = target;
    g->busy = 1;
    g->time = 0.0f;
    // The direction is fixed here for the whole shift and later picks the pedal actions, the
    // select time and the result. Leaving neutral counts as up, even into reverse (0 to 1), while
    // any move to neutral counts as down.
    g->down = target <= g->from;
    g->revMatch = 0;
    g->revMatchTimer = 0.0f;
    if (car->gearbox.semiAutomatic) {
        g->phase = CAR_SHIFT_PREPARE;
    } else if (g->from == 0) {
        g->phase = CAR_SHIFT_SELECT;
    } else {
        g->phase = CAR_SHIFT_DISENGAGE;
        // The averages are taken over one phase only, so the sum and count must be zero on each
        // way into DISENGAGE; CarPrepare does the same.
        g->disengageSum = 0.0f;
        g->disengageCount = 0;
    }
    return 0;
}

// The ratio is drivetrain speed over first-axis speed, so a shorter gear has a smaller value. An
// index outside the table gives 0, which callers must test before dividing.
static float CarRatio(const LocalCar* car, int g)
{
    return g >= 0 && g < CAR_GEAR_SLOTS ? car->drive.gearbox.ratio[g] : 0.0f;
}

// Torque carried by the engaged gear, which CarDisengage averages to decide whether the gear can
// be pulled out. With clutch torque 100, wheel sum 300, final ratio 0.25 and gear ratio 0.5, index
// 4 gives 100 / 0.5 + 75 = 275, while index 5 gives 75 * 0.5 + 100 = 137.5. Neutral and broken
// gears carry nothing.
float CarGearboxGearTorque(const LocalCar* car)
{
    const CarGearboxState& g = car->drive.gearbox;
    const int e = g.engaged;
    if (e < 1 || e >= CAR_GEAR_SLOTS || g.broken[e])
        return 0.0f;
    const float r = CarRatio(car, e), f = g.finalRatio;
    const float tc = car->drive.engine.clutchTorque, tw = car->drive.wheelSum;
    if (e <= 4)
        return (r != 0.0f ? tc / r : 0.0f) + tw * f;
    return tw * f * r + tc;
}

// Speed gap across the target gear, positive when the first axis turns too fast for it. With ratio
// 0.5, first axis at 400 and drivetrain at 150, index 4 gives 200 - 150 = 50 and index 5 gives 400
// - 300 = 100, so the same mismatch weighs differently against the engage limit on each side of
// the split.
float CarGearboxSpeedDiff(const LocalCar* car)
{
    const CarGearboxState& g = car->drive.gearbox;
    const int t = g.target;
    if (t < 1 || t >= CAR_GEAR_SLOTS)
        return 0.0f;
    const float r = CarRatio(car, t);
    const float w1 = car->drive.firstAxis.angularVelocity, wd = car->drive.drivetrain.angularVelocity;
    if (t <= 4)
        return r * w1 - wd;
    return w1 - (r != 0.0f ? wd / r : 0.0f);
}

float CarGearboxSyncTorque(const LocalCar* car, float dt)
{
    const CarGearboxState& g = car->drive.gearbox;
    const int t = g.target;
    if (t < 1 || t >= CAR_GEAR_SLOTS || dt <= 0.0f)
        return 0.0f;
    const float r = CarRatio(car, t), f = g.finalRatio;
    if (r == 0.0f)
        return 0.0f;
    const float i1 = car->engine.firstAxisInertia;
    // The output inertia is carried through the final drive by its ratio squared, then together
    // with the driveline through the gear by r squared, so that it can be compared with the first
    // axis.
    const float ieq = (f * f * car->drive.main.outputInertia + car->driveline.inertia) * r * r;
    if (ieq + i1 <= 0.0f)
        return 0.0f;
    const float w1 = car->drive.firstAxis.angularVelocity, wd = car->drive.drivetrain.angularVelocity;
    return i1 * ieq * (w1 - wd / r) / ((ieq + i1) * dt);
}

// ---- semi-automatic pedal actions ----------------------------------------------

static int CarShiftActions(const CarGearboxState& g)
{
    // Depends on from, target and down, not on the engaged gear, so the set stays the same from
    // PREPARE to RESTORE. Going 3 to 4 only lifts, 3 to 2 declutches and blips, 2 to 0 only
    // declutches, and 0 to 2 only declutches.
    int a = 0;
    if (g.from == 0 || g.down)
        a |= CAR_ACT_DECLUTCH;
    if (g.from != 0 && !g.down)
        a |= CAR_ACT_LIFT;
    if (g.target != 0 && g.down)
        a |= CAR_ACT_BLIP;
    return a;
}

static void CarHoldActions(const LocalCar* car, CarGearboxState* g)
{
    if (!car->gearbox.semiAutomatic)
        return;
    CarPedalsHold(CarShiftActions(*g), car->gearbox, &g->clutch, &g->throttle);
}

// CarGearboxStep clears the cut on every step, so each phase that wants it must call this again.
// It applies only to upshifts out of a gear on a box that is not semi-automatic.
static void CarCutOff(const LocalCar* car, CarGearboxState* g)
{
    if (!car->gearbox.semiAutomatic && car->gearbox.cutOff && g->from != 0 && !g->down)
        g->cut = 1;
}

// Relies on CarGearboxReset having set min to FLT_MAX and max to -FLT_MAX, so that the first value
// replaces both.
static void CarStats(CarShiftStats* s, float v)
{
    s->min = std::min(s->min, v);
    s->max = std::max(s->max, v);
    s->count++;
}

static void CarEndShift(CarGearboxState* g)
{
    g->busy = 0;
    g->phase = CAR_SHIFT_IDLE;
}

static void CarSetResult(CarGearboxState* g, int r)
{
    std::fill(g->result, g->result + 3, r);
}

// ---- phases ------------------------------------------------------------------

static void CarPrepare(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    // The ramp is read at the time before this step is added, so the first call starts at the
    // beginning of the movement. Time beyond the phase length is carried into the next phase,
    // which keeps the total shift time independent of the step size.
    const float len = CarPedalsRamp(false, CarShiftActions(*g), g->time, d, &g->clutch, &g->throttle);
    g->time += dt;
    if (g->time >= len) {
        g->time -= len;
        if (g->engaged != 0) {
            g->phase = CAR_SHIFT_DISENGAGE;
            g->disengageSum = 0.0f;
            g->disengageCount = 0;
        } else {
            g->phase = CAR_SHIFT_SELECT;
        }
    }
}

static void CarDisengage(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    CarCutOff(car, g);
    CarHoldActions(car, g);
    g->time += dt;
    if (g->time < d.disengageTime) {
        g->disengageSum += CarGearboxGearTorque(car);
        g->disengageCount++;
        return;
    }
    // A step longer than the whole phase leaves no sample; the average is then 0 instead of a
    // division by zero.
    const float avg = g->disengageCount > 0 ? g->disengageSum / static_cast<float>(g->disengageCount) : 0.0f;
    CarStats(&g->disengageStats, avg);
    // A failed pull leaves the engaged gear as it was. A semi-automatic box still has to pass
    // through RESTORE to bring the pedals back; the others end the shift at once.
    if (avg > d.disengageMaxTorque) {
        CarSetResult(g, CAR_SHIFT_FAILED);
        if (d.semiAutomatic) {
            g->phase = CAR_SHIFT_RESTORE;
            g->time -= d.disengageTime;
        } else {
            CarEndShift(g);
            g->time = d.disengageTime;
        }
        return;
    }
    // From here the car is in neutral until CarEngage succeeds or falls back. The selected gear
    // still holds the old one, because it changes only when a shift finishes.
    g->engaged = 0;
    g->time -= d.disengageTime;
    if (g->target == 0) {
        CarEndShift(g);
        g->selected = 0;
    } else {
        g->phase = CAR_SHIFT_SELECT;
    }
}

// A semi-automatic H-pattern box matches the engine to the new gear with
// the clutch open before it engages.
static void CarRevMatch(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    // Stage 0 waits and leaves the pedals as the driver gave them, stage 1 drives the engine speed
    // across the target speed, and stage 2 only runs a capped timer. CarSelect ends on its own
    // time whichever stage has been reached.
    if (g->revMatch == 0) {
        g->revMatchTimer += dt;
        if (g->revMatchTimer >= d.doubleDeclutchReclutchTime) {
            g->revMatchTimer -= d.doubleDeclutchReclutchTime;
            g->revMatch = 1;
        }
        return;
    }
    if (g->revMatch == 1) {
        g->clutch = 1.0;
        // Engine speed as the drivetrain would see it through the new gear. With ratio 0.5,
        // inverse ratio 1 and omega 400 it is 200; against a drivetrain at 180 a downshift is
        // matched, while an upshift keeps the throttle at 0 until the value falls below 180.
        const float w = CarRatio(car, g->target) * car->engine.inverseRatio * car->drive.engine.omega;
        const float wd = car->drive.drivetrain.angularVelocity;
        if (!g->down) {
            g->throttle = 0.0;
            if (w < wd) {
                g->revMatch = 2;
                g->revMatchTimer = 0.0f;
            }
        } else {
            g->throttle = d.blipThrottle;
            if (w > wd) {
                g->revMatch = 2;
                g->revMatchTimer = 0.0f;
            }
        }
        return;
    }
    g->revMatchTimer = std::min(g->revMatchTimer + dt, d.doubleDeclutchDeclutchTime);
}

static void CarSelect(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    CarCutOff(car, g);
    // Sequential boxes hold the pedal actions through the selection; only the H-pattern box, type
    // 0, runs the rev match instead.
    if (d.semiAutomatic && d.type != 0)
        CarHoldActions(car, g);
    else if (d.semiAutomatic)
        CarRevMatch(car, g, dt);
    g->time += dt;
    const float len = g->down ? d.downShiftTime : d.upShiftTime;
    if (g->time < len)
        return;
    if (g->target == 0) {
        if (d.semiAutomatic) {
            g->phase = CAR_SHIFT_RESTORE;
            g->time -= len;
        } else {
            g->time = len;
            CarEndShift(g);
            g->selected = 0;
        }
        return;
    }
    g->phase = CAR_SHIFT_ENGAGE;
    g->engageSum = 0.0f;
    g->engageCount = 0;
    g->time -= len;
}

static void CarEngage(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    CarCutOff(car, g);
    CarHoldActions(car, g);
    g->time += dt;
    if (g->time < d.engageTime) {
        g->engageSum += CarGearboxSpeedDiff(car);
        g->engageCount++;
        if (d.synchromesh) {
            // The limit keeps a short step or a large gap from asking for more than the
            // synchromesh can give; the gap then closes over several steps.
            const float t = std::clamp(CarGearboxSyncTorque(car, dt), -d.synchromeshMaxTorque, d.synchromeshMaxTorque);
            g->syncTorque = t;
            const float r = CarRatio(car, g->target);
            // The same torque seen behind the gear: 40 at ratio 0.5 becomes 80.
            g->syncTorqueDrive = r != 0.0f ? t / r : 0.0f;
        }
        return;
    }
    // The sign is dropped after averaging, so samples of opposite sign cancel: 30 and -10 average
    // to 10. Without samples the sum is still 0 from CarSelect, and the check sees no speed
    // difference.
    const float avg = std::fabs(g->engageCount > 0 ? g->engageSum / static_cast<float>(g->engageCount) : g->engageSum);
    CarStats(&g->engageStats, avg);
    if (avg > d.engageMaxSpeedDiff) {
        CarSetResult(g, CAR_SHIFT_FAILED);
        // A sequential box falls back into its gear, an H-pattern box
        // stays in neutral.
        if (d.type != 0)
            g->engaged = g->selected = g->from;
    } else {
        g->engaged = g->selected = g->target;
        CarSetResult(g, g->down ? CAR_SHIFT_DOWN_DONE : CAR_SHIFT_UP_DONE);
    }
    if (d.semiAutomatic) {
        g->phase = CAR_SHIFT_RESTORE;
        g->time -= d.engageTime;
    } else {
        CarEndShift(g);
        g->time = d.engageTime;
    }
}

static void CarRestore(LocalCar* car, CarGearboxState* g, float dt)
{
    const CarGearboxData& d = car->gearbox;
    // Plays the pedal ramp in its release direction with the same actions as PREPARE. The shift
    // stays busy until it ends, so new requests are dropped meanwhile.
    const float len = CarPedalsRamp(true, CarShiftActions(*g), g->time, d, &g->clutch, &g->throttle);
    g->time += dt;
    if (g->time >= len) {
        g->time = len;
        CarEndShift(g);
    }
}

// ---- requests ------------------------------------------------------------------

// The gate-type-2 moves that need the shift-unlock input.
static bool CarLockedMove(int from, int to)
{
    return (from == 0 && to == 2) || (from == 1 && to == 0) || (from == 0 && to == 1) || (from == 2 && to == 0);
}

static void CarSequentialRequest(LocalCar* car, int r)
{
    CarGearboxState* g = &car->drive.gearbox;
    // Steps from the selected gear, not the engaged one, which reads neutral in the middle of a
    // shift. The order is 1, 0, 2, 3 and up: up from reverse gives neutral, down from 2 gives
    // neutral, and down from reverse gives -1, which is ignored. A step past the top gear is
    // refused by CarGearRequest.
    const int p = g->selected;
    int to = -1;
    if (r > 0)
        to = p == 0 ? 2 : (p == 1 ? 0 : p + 1);
    else if (r < 0)
        to = p == 0 ? 1 : (p == 1 ? -1 : (p == 2 ? 0 : p - 1));
    if (to < 0)
        return;
    if (car->gearbox.type == 2 && CarLockedMove(p, to)) {
        if (!car->drive.inputs.shiftUnlock) {
            // Stays set until a later type 2 move is let through or the gearbox is reset.
            g->blocked = 1;
            return;
        }
    }
    if (car->gearbox.type == 2)
        g->blocked = 0;
    CarGearRequest(car, to);
}

// ---- lever ---------------------------------------------------------------------

static void CarHandStep(CarGearLever* l, bool moving, float dt)
{
    if (moving && l->hand == 0) {
        l->hand = 1;
        l->blend = 0.0f;
        l->blendTime = 0.3f;
        l->pushTime = 0.1f;
        l->blendPhase = CAR_ANIM_BLENDING_IN;
    }
    if (l->hand == 0)
        return;
    if (!moving && l->blendPhase != CAR_ANIM_BLENDING_OUT)
        l->blendPhase = CAR_ANIM_BLENDING_OUT;
    // A new movement during the fade-out picks up from the current blend, so the hand does not
    // jump.
    if (moving && l->blendPhase == CAR_ANIM_BLENDING_OUT)
        l->blendPhase = CAR_ANIM_BLENDING_IN;
    if (l->blendPhase == CAR_ANIM_BLENDING_IN) {
        l->blend = std::min(1.0f, l->blend + dt / l->blendTime);
        if (l->blend >= 1.0f)
            l->blendPhase = CAR_ANIM_PLAYING;
    } else if (l->blendPhase == CAR_ANIM_BLENDING_OUT) {
        // The hand is released only once the blend drops below 0; until then a new movement can
        // take it back.
        l->blend -= dt / l->blendTime;
        if (l->blend < 0.0f) {
            l->blend = 0.0f;
            l->hand = 0;
        }
    }
}

static void CarHLever(LocalCar* car, float dt)
{
    const CarGearboxData& d = car->gearbox;
    CarGearboxState* g = &car->drive.gearbox;
    CarGearLever* l = &car->drive.gearbox.lever;
    // The index is clamped so that a stray gear number cannot read outside the gate table.
    const auto gate = [&](int i) { return d.gate[std::clamp(i, 0, CAR_GEAR_SLOTS - 1)]; };
    // Leaving a gear is drawn in two halves, x back to 0 first and then y to the neutral position.
    // From (1, -1) to neutral (0, 0) over 0.2 s, the lever is at (0.5, -1) after 0.05 s and at (0,
    // -0.5) after 0.15 s.
    const float h = d.disengageTime * 0.5f;
    bool moving = false;
    if (!g->busy || g->phase == CAR_SHIFT_PREPARE || g->phase == CAR_SHIFT_RESTORE) {
        // Round a semi-automatic shift the lever rests where its gear is.
        l->x = static_cast<float>(gate(g->engaged).x);
        l->y = static_cast<float>(gate(g->engaged).y);
    } else if (g->phase == CAR_SHIFT_DISENGAGE) {
        moving = true;
        const CarGatePos from = gate(g->engaged), n = gate(0);
        if (g->time < h) {
            l->x = (1.0f - g->time / h) * static_cast<float>(from.x);
            l->y = static_cast<float>(from.y);
        } else {
            l->x = 0.0f;
            // With a zero disengage time h is 0, so the lever goes straight to neutral instead of
            // dividing by zero.
            l->y = h > 0.0f ? ((g->time - h) / h) * static_cast<float>(n.y - from.y) + static_cast<float>(from.y)
                            : static_cast<float>(n.y);
        }
    } else if (g->phase == CAR_SHIFT_SELECT) {
        moving = true;
        l->x = static_cast<float>(gate(g->engaged).x);
        l->y = static_cast<float>(gate(g->engaged).y);
    } else if (g->phase == CAR_SHIFT_ENGAGE) {
        moving = true;
        const CarGatePos to = gate(g->target), n = gate(0);
        if (g->time < h) {
            l->x = 0.0f;
            l->y = static_cast<float>(to.y - n.y) * (g->time / h) + static_cast<float>(n.y);
        } else {
            l->x = h > 0.0f ? static_cast<float>(to.x) * (g->time - h) / h : static_cast<float>(to.x);
            l->y = static_cast<float>(to.y);
        }
    }
    CarHandStep(l, moving, dt);
}

// The sequential lever: a request starts a push out to ±1 and back, the hand
// blending in before and out after.
static void CarSequentialLever(LocalCar* car, int request, float dt)
{
    CarGearLever* l = &car->drive.gearbox.lever;
    const bool type2 = car->gearbox.type == 2;
    // A request during the blend-in or the push does not restart the movement. The lever follows
    // the raw request, so it also moves when the gear change itself is refused or blocked.
    if (request != 0 && (l->hand == 0 || l->blendPhase == CAR_ANIM_BLENDING_OUT)) {
        l->hand = request > 0 ? 1 : -1;
        l->x = 0.0f;
        l->handState = 0;
        l->blendPhase = CAR_ANIM_BLENDING_IN;
        l->blend = 0.0f;
        l->blendTime = type2 ? 0.2f : 0.3f;
        l->pushTime = type2 ? 0.05f : 0.1f;
        return;
    }
    if (l->hand == 0)
        return;
    const float dir = l->hand > 0 ? 1.0f : -1.0f;
    if (l->blendPhase == CAR_ANIM_BLENDING_IN) {
        l->blend = std::min(1.0f, l->blend + dt / l->blendTime);
        if (l->blend >= 1.0f)
            l->blendPhase = CAR_ANIM_PLAYING;
    } else if (l->blendPhase == CAR_ANIM_PLAYING) {
        // Share of the full travel covered in this step: with a push time of 0.1 s and dt 0.01 the
        // lever needs ten steps out and ten back.
        const float rate = dt / l->pushTime;
        if (l->handState == 0) {
            l->x += dir * rate;
            if (std::fabs(l->x) >= 1.0f) {
                l->x = dir;
                l->handState = 1;
            }
        } else {
            l->x -= dir * rate;
            // Multiplying by the direction lets one test catch the return to the centre for both
            // push directions.
            if (l->x * dir <= 0.0f) {
                l->x = 0.0f;
                l->blendPhase = CAR_ANIM_BLENDING_OUT;
            }
        }
    } else {
        l->blend -= dt / l->blendTime;
        if (l->blend < 0.0f) {
            l->blend = 0.0f;
            l->hand = 0;
        }
    }
}

// ---- the step ------------------------------------------------------------------

int CarGearboxStep(LocalCar* car, float dt)
{
    const CarGearboxData& d = car->gearbox;
    CarGearboxState* g = &car->drive.gearbox;
    CarInputs* in = &car->drive.inputs;
    // The driver's pedals are copied first so that the shift phases below can override them. A car
    // without gears still gets this copy before the early return.
    g->clutch = in->clutch;
    g->throttle = in->throttle;
    g->cut = 0;
    if (d.gearCount <= 0)
        return 0;
    const int request = in->shiftRequest;
    if (request != 0)
        CarSequentialRequest(car, request);
    // The direct gear may be held over many steps: it is refused once engaged and dropped during a
    // shift. After a failed shift it starts a new attempt for as long as it is held.
    if (d.type == 0 && in->directSelect)
        CarGearRequest(car, in->directGear);
    // Only CarEngage sets these, on the steps where the synchromesh works, so they must be cleared
    // before the phase runs or an old torque would keep acting.
    g->syncTorque = 0.0f;
    g->syncTorqueDrive = 0.0f;
    if (g->busy) {
        switch (g->phase) {
        case CAR_SHIFT_PREPARE:
            CarPrepare(car, g, dt);
            break;
        case CAR_SHIFT_DISENGAGE:
            CarDisengage(car, g, dt);
            break;
        case CAR_SHIFT_SELECT:
            CarSelect(car, g, dt);
            break;
        case CAR_SHIFT_ENGAGE:
            CarEngage(car, g, dt);
            break;
        case CAR_SHIFT_RESTORE:
            CarRestore(car, g, dt);
            break;
        default:
            // Busy with no known phase would block every later request, so the shift is ended.
            CarEndShift(g);
            break;
        }
    }
    // Once set, the broken mark is not cleared here or by CarGearboxReset. Neutral is skipped, and
    // the second bound keeps the index inside the table.
    for (int i = 1; i <= CarTopGear(car) && i < CAR_GEAR_SLOTS; i++) {
        if (g->synchroDamage[i] >= kSynchroBroken)
            g->broken[i] = 1;
    }
    if (d.type == 0)
        CarHLever(car, dt);
    else
        CarSequentialLever(car, request, dt);
    return 0;
}

// Drops a running shift but keeps the engaged gear, so a reset in the middle of a shift, after the
// old gear is out, leaves the car in neutral. Damage, broken gears, ratios and the last shift
// result are kept.
int CarGearboxReset(LocalCar* car)
{
    CarGearboxState* g = &car->drive.gearbox;
    g->selected = g->engaged;
    g->busy = 0;
    g->phase = CAR_SHIFT_IDLE;
    g->time = 0.0f;
    g->syncTorque = g->syncTorqueDrive = 0.0f;
    g->blocked = 0;
    g->revMatch = 0;
    g->revMatchTimer = 0.0f;
    for (CarShiftStats* s : {&g->disengageStats, &g->engageStats})
        *s = CarShiftStats{FLT_MAX, -FLT_MAX, 0};
    g->lever = CarGearLever{};
    return 0;
}
