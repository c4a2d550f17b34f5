// Rider inputs, riding aids and electronics choices of a local bike.
#include "engine/bike/bike_inputs.h"

#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "interface/bike_records.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>
#include <initializer_list>

// Clamps in single precision. NaN stores 0: the neutral input of a -1..1
// control, the low bound of a 0..1 one (a NaN kept would spread through the
// step; the low bound of -1..1 would be a full lean).
static double BikeClamp(float x, float low, float high)
{
    // This test has to come first: both comparisons below are false for a NaN, which would then
    // reach the final return.
    if (std::isnan(x))
        return 0.0;
    // Infinities need no test of their own, as the comparisons turn them into the bounds. With
    // 0..1, an input of 1.7 gives 1 and -0.2 gives 0.
    if (x < low)
        return low;
    if (x > high)
        return high;
    return x;
}

// Runs store on the bike of id: 0, or 1 for an unknown id.
template <class F> static int BikeWith(int id, F store)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    // The functor runs before BikeWith returns, so the lambdas below may capture their caller's
    // parameters by reference. It gets a bike that was found, so they need no null test.
    store(bike);
    return 0;
}

// ---- controls ------------------------------------------------------------------

int BikeSetTrackLine(int id, int trackLine)
{
    return BikeWith(id, [&](LocalBike* b) { b->trackLine = trackLine; });
}

int BikeSetLean(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.leanInput = BikeClamp(x, -1.0f, 1.0f); });
}

int BikeSetThrottle(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.throttleInput = BikeClamp(x, 0.0f, 1.0f); });
}

int BikeSetFrontBrake(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.frontBrakeInput = BikeClamp(x, 0.0f, 1.0f); });
}

int BikeSetRearBrake(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.rearBrakeInput = BikeClamp(x, 0.0f, 1.0f); });
}

int BikeSetClutch(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.clutchInput = BikeClamp(x, 0.0f, 1.0f); });
}

// A request, not a count: two before one step still shift once.
int BikeShiftUp(int id)
{
    return BikeWith(id, [](LocalBike* b) { b->inputs.shiftRequest = 1; });
}

int BikeShiftDown(int id)
{
    // Shares shiftRequest with BikeShiftUp, so the last call before a step wins: up followed by
    // down leaves -1, not a cancelled pair.
    return BikeWith(id, [](LocalBike* b) { b->inputs.shiftRequest = -1; });
}

int BikeSetShiftPreload(int id, int preload)
{
    // Stored as given, without a range check.
    return BikeWith(id, [&](LocalBike* b) { b->inputs.shiftPreload = preload; });
}

int BikeSetRiderLateral(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.riderLateralInput = BikeClamp(x, -1.0f, 1.0f); });
}

int BikeSetRiderFore(int id, float x)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.riderForeAftInput = BikeClamp(x, -1.0f, 1.0f); });
}

int BikeRequestDab(int id)
{
    // A flag like the shift request: repeated calls before it is consumed do not add up.
    return BikeWith(id, [](LocalBike* b) { b->inputs.dabRequest = 1; });
}

int BikeSetRidingStyle(int id, int style)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.ridingStyle = style; });
}

int BikeSetLowSpeed(int id, int flag, float x)
{
    return BikeWith(id, [&](LocalBike* b) {
        // The clamp returns double while this field is float. The value started as a float, so the
        // cast loses nothing.
        b->inputs.lowSpeedInput = static_cast<float>(BikeClamp(x, -1.0f, 1.0f));
        // The flag is stored apart from the push, so a call with flag 0 still replaces
        // lowSpeedInput.
        b->inputs.lowSpeedActive = flag;
    });
}

int BikeSetStarter(int id, int crank)
{
    return BikeWith(id, [&](LocalBike* b) { b->inputs.starterInput = crank; });
}

int BikeSetSteerTorque(int id, float torque)
{
    // Torque has no range here, so nothing is clamped. An infinity becomes 0, unlike in BikeClamp,
    // where it would become a bound.
    return BikeWith(id, [&](LocalBike* b) { b->inputs.steerTorqueInput = std::isfinite(torque) ? torque : 0.0; });
}

int BikeSetSteerAngle(int id, float angle)
{
    // Same rule as for the torque: a finite angle of any size is kept.
    return BikeWith(id, [&](LocalBike* b) { b->inputs.steerAngleInput = std::isfinite(angle) ? angle : 0.0; });
}

// ---- electronics ---------------------------------------------------------------

int BikeTogglePitLimiter(int id, float limit)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !bike->electronics.pitLimiter)
        return 1;
    BikeElectronics* e = &bike->electronics;
    // Switching off is handled before limit is looked at, so it works at any speed and with any
    // argument.
    if (e->pitLimiterOn == 1) {
        e->pitLimiterOn = 0;
        return 0;
    }
    // It cannot be switched on while faster than the limit.
    const float limitSpeed = limit / 3.6f;
    // The comparison is strict, so a bike exactly at the limit does not switch it on. A NaN limit
    // also fails the test and changes nothing.
    if (bike->derived.speed < limitSpeed) {
        e->pitLimiterSpeed = limitSpeed;
        // The second threshold lies 4 km/h under the limit. A limit of 80 gives 80 / 3.6 = 22.2
        // for pitLimiterSpeed and 76 / 3.6 = 21.1 here, both in metres per second.
        e->pitLimiterLowSpeed = (limit - 4.0f) / 3.6f;
        e->pitLimiterOn = 1;
    }
    // Also reached when the bike was too fast, so a caller learns from pitLimiterOn, not from the
    // result, whether the limiter came on.
    return 0;
}

int BikeToggleLaunchControl(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    // The game side too takes a bike for one with launch control when its
    // rpm range has positions.
    if (!bike || bike->electronics.launchRpm.count == 0)
        return 1;
    bike->electronics.launchControlOn = !bike->electronics.launchControlOn;
    return 0;
}

int BikeSelectEngineMap(int id, int map)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    // Maps count from 0: with mapCount 3 the values 0 to 2 pass, and with mapCount 0 every map is
    // refused.
    if (!bike || map < 0 || map >= bike->engine.mapCount)
        return 1;
    bike->engine.mapCurrent = map;
    return 0;
}

// Pages: 0 engine map, 1 traction control, 2 engine braking, 3 anti-wheeling.
static bool BikeEcuPageExists(const LocalBike* bike, int page)
{
    // Page 0 depends on the engine's map count, the other three on counts held in the electronics.
    const BikeElectronics& e = bike->electronics;
    switch (page) {
    case 0:
        return bike->engine.mapCount > 0;
    case 1:
        return e.tcsCount != 0;
    case 2:
        return e.engineBrakingCount != 0;
    case 3:
        return e.antiWheelingCount != 0;
    default:
        return false;
    }
}

int BikeCycleEcuPage(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !bike->electronics.valid)
        return 1;
    int page = bike->electronics.ecuPage;
    // Four tries cover the three other pages and then the current one. If page 1 alone exists,
    // starting there visits 2, 3, 0 and 1 and stays on 1. If no page exists, a start within 0..3
    // also ends where it began.
    for (int i = 0; i < 4; i++) {
        // The inner remainder can be negative in C++, so adding 4 and reducing again keeps the
        // page in 0..3. A stored -3 becomes -2, then 2.
        page = ((page + 1) % 4 + 4) % 4;
        if (BikeEcuPageExists(bike, page))
            break;
    }
    bike->electronics.ecuPage = page;
    return 0;
}

// One step of a level that runs 0..top inclusive.
static void BikeStepLevel(int32_t* level, int direction, int top)
{
    // Steps at either end change nothing, and so does a direction other than 1 or -1.
    if (direction == -1 && *level > 0)
        (*level)--;
    else if (direction == 1 && *level < top)
        (*level)++;
}

int BikeChangeEcuSetting(int id, int direction)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !bike->electronics.valid)
        return 1;
    BikeElectronics* e = &bike->electronics;
    switch (e->ecuPage) {
    case 0:
        // The map is an index, so its top is one below the count. With no maps the top is -1 and
        // an up-step from 0 does nothing.
        BikeStepLevel(&bike->engine.mapCurrent, direction, bike->engine.mapCount - 1);
        break;
    case 1:
        // Here the top is the count itself, not count - 1: a tcsCount of 3 allows the levels 0, 1,
        // 2 and 3. The two pages below follow the same rule.
        BikeStepLevel(&e->tcsLevel, direction, e->tcsCount);
        break;
    case 2:
        BikeStepLevel(&e->engineBrakingLevel, direction, e->engineBrakingCount);
        break;
    case 3:
        BikeStepLevel(&e->antiWheelingLevel, direction, e->antiWheelingCount);
        break;
    default:
        break;
    }
    // The result is 0 whether or not a level moved, so hitting an end is not reported.
    return 0;
}

// ---- aids and options ----------------------------------------------------------

int BikeSetSteerOption(int id, int invert)
{
    // Kept among the inputs, unlike the settings below, which go to aids.
    return BikeWith(id, [&](LocalBike* b) { b->inputs.wheelieSteerInvert = invert; });
}

int BikeSetAutoShift(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.autoShift = on; });
}

int BikeSetBrakeHelp(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.brakeHelp = on; });
}

int BikeSetThrottleHelp(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.throttleHelp = on; });
}

int BikeSetWheelingHelp(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.wheelingHelp = on; });
}

int BikeSetRiderForeLimit(int id, int value)
{
    // The limit lands in riderFlagA, while BikeSetRiderSitDown writes riderFlagB; the field names
    // do not show which setter feeds which.
    return BikeWith(id, [&](LocalBike* b) { b->aids.riderFlagA = value; });
}

int BikeSetAutoRiderLean(int id, int mask)
{
    // The mask is stored whole, with no check of its bits.
    return BikeWith(id, [&](LocalBike* b) { b->aids.riderMask = mask; });
}

int BikeSetAutoDab(int id, int value)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.autoDab = value; });
}

int BikeSetRiderSitDown(int id, int value)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.riderFlagB = value; });
}

int BikeSetSteerAssist(int id, int mode, float strength)
{
    return BikeWith(id, [&](LocalBike* b) {
        // The strength is signed and a NaN turns it into 0, but the mode is stored unchecked.
        b->aids.steerAssistStrength = static_cast<float>(BikeClamp(strength, -1.0f, 1.0f));
        b->aids.steerAssistMode = mode;
    });
}

int BikeSetSlideAssist(int id, int mode, float strength)
{
    return BikeWith(id, [&](LocalBike* b) {
        // Same handling as the steering assist, in a separate pair of fields, so setting one
        // leaves the other alone.
        b->aids.slideAssistStrength = static_cast<float>(BikeClamp(strength, -1.0f, 1.0f));
        b->aids.slideAssistMode = mode;
    });
}

int BikeSetAutoClutch(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.autoClutch = on; });
}

int BikeSetShiftHelp(int id, int on)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.shiftHelp = on; });
}

int BikeSetRespawnOption(int id, int value)
{
    return BikeWith(id, [&](LocalBike* b) { b->aids.respawnResetsTyres = value; });
}

int BikeSetSteerMode(int id, int mode)
{
    // Changing the mode does not clear the torque or angle stored by BikeSetSteerTorque and
    // BikeSetSteerAngle, so a value set earlier is still there after a switch.
    return BikeWith(id, [&](LocalBike* b) { b->aids.steerMode = mode; });
}

// ---- gestures ------------------------------------------------------------------

static bool BikeGestureIn(int g, std::initializer_list<int> kinds)
{
    for (int k : kinds) {
        if (g == k)
            return true;
    }
    return false;
}

static void BikeStartGesture(LocalBike* bike, int kind)
{
    BikeRider* r = &bike->rider;
    // Both conditions are needed for the standing variants: a standing kind whose standRatio is
    // 0.25 or less still gets the seated gesture.
    const bool standing = BikeRiderStandingKind(r->kind) && r->standRatio > 0.25;
    int g = GESTURE_NONE;
    // A standing rider's side follows the sign of lean alone. Otherwise a head already turned by
    // more than 0.1 decides first: side 2 with amount 0.3 looks back right even at a positive
    // lean. A lean of exactly 0 gives left.
    if (kind == GESTURE_REQUEST_LOOK_BACK) {
        if (standing)
            g = r->lean < 0.0 ? GESTURE_LOOK_BACK_RIGHT_STANDING : GESTURE_LOOK_BACK_LEFT_STANDING;
        else if (r->headTurn.side == 1 && r->headTurn.amount > 0.1f)
            g = GESTURE_LOOK_BACK_LEFT;
        else if (r->headTurn.side == 2 && r->headTurn.amount > 0.1f)
            g = GESTURE_LOOK_BACK_RIGHT;
        else
            g = r->lean < 0.0 ? GESTURE_LOOK_BACK_RIGHT : GESTURE_LOOK_BACK_LEFT;
        // The release flag is cleared for the held gestures, look back and other arm, because
        // BikeHoldGesture reads it for those.
        r->gestureRelease = 0;
    } else if (kind == GESTURE_REQUEST_COMPLAIN) {
        g = standing ? GESTURE_COMPLAIN_STANDING : GESTURE_COMPLAIN;
    } else if (kind == GESTURE_REQUEST_WIN) {
        g = standing ? GESTURE_WIN_STANDING : GESTURE_WIN;
    } else if (kind == GESTURE_REQUEST_ANGRY) {
        g = GESTURE_ANGRY;
    } else if (kind == GESTURE_REQUEST_TEAR_OFF) {
        g = GESTURE_TEAR_OFF;
    } else if (kind >= GESTURE_REQUEST_SET_FIRST && kind <= GESTURE_REQUEST_SET_LAST) {
        // The request's offset in its range carries over, so the second set request gives
        // GESTURE_SET_FIRST + 1. Both ranges must keep the same order and length.
        g = GESTURE_SET_FIRST + (kind - GESTURE_REQUEST_SET_FIRST);
    } else if (kind == GESTURE_REQUEST_OTHER_ARM) {
        // Any rider kind that stands tall enough raises the other arm.
        g = r->standRatio > 0.25 ? GESTURE_OTHER_ARM_STANDING : GESTURE_OTHER_ARM;
        r->gestureRelease = 0;
    }
    // A request that matched no branch arrives here with GESTURE_NONE: the timing fields are still
    // reset, but the next request starts afresh.
    r->gestureKind = g;
    r->gestureTime = 0.0f;
    r->gestureBlend = 0.0f;
    r->gestureState = RIDER_ANIM_FADING_IN;
}

// A held gesture is kept by the request that started it and released by any
// other.
static void BikeHoldGesture(BikeRider* r, int kind)
{
    // Only the two held families react to a request. During any other gesture the function returns
    // early, so a new request neither replaces nor ends the running one.
    const int g = r->gestureKind;
    bool matching;
    if (BikeGestureIn(g, {GESTURE_LOOK_BACK_LEFT, GESTURE_LOOK_BACK_RIGHT, GESTURE_LOOK_BACK_LEFT_STANDING,
                          GESTURE_LOOK_BACK_RIGHT_STANDING}))
        matching = kind == GESTURE_REQUEST_LOOK_BACK;
    else if (BikeGestureIn(g, {GESTURE_OTHER_ARM, GESTURE_OTHER_ARM_STANDING}))
        matching = kind == GESTURE_REQUEST_OTHER_ARM;
    else
        return;
    if (matching) {
        // A repeated request turns a fade-out back into a fade-in without touching gestureTime or
        // gestureBlend, so neither restarts. While the gesture is playing it withdraws a pending
        // release instead.
        if (r->gestureState == RIDER_ANIM_FADING_OUT)
            r->gestureState = RIDER_ANIM_FADING_IN;
        else if (r->gestureState == RIDER_ANIM_PLAYING && r->gestureRelease == 1)
            r->gestureRelease = 0;
    } else {
        // During the fade-in the direction flips at once. A gesture already playing keeps its
        // state here and is merely marked for release.
        if (r->gestureState == RIDER_ANIM_FADING_IN)
            r->gestureState = RIDER_ANIM_FADING_OUT;
        else if (r->gestureState == RIDER_ANIM_PLAYING && r->gestureRelease == 0)
            r->gestureRelease = 1;
    }
}

// RIDER_ARM_RAISE raises the arm; any other kind lowers it.
static void BikeRaiseArm(BikeRider* r, int kind)
{
    const bool raise = kind == RIDER_ARM_RAISE;
    const int g = r->gestureKind;
    bool blocked;
    // These three block the arm for seated and standing riders alike. Each pose then adds its own:
    // the standing variants, or the seated look back to the right.
    const bool handGesture = BikeGestureIn(g, {GESTURE_TEAR_OFF, GESTURE_COMPLAIN, GESTURE_WIN});
    if (BikeRiderStandingKind(r->kind))
        blocked = handGesture || BikeGestureIn(g, {GESTURE_COMPLAIN_STANDING, GESTURE_WIN_STANDING});
    else if (r->kind == RIDER_KIND_SEATED)
        blocked = handGesture || g == GESTURE_LOOK_BACK_RIGHT;
    else
        blocked = true; // kinds outside the model never raise it
    blocked = blocked || BikeGestureIn(g, {GESTURE_PUSH_FORWARD, GESTURE_PUSH_BACK, GESTURE_ANGRY}) ||
              (g >= GESTURE_SET_FIRST && g <= GESTURE_SET_LAST);
    BikeRiderSlot* arm = &r->raiseArm;
    // On an inactive arm phase and timer are reset even when the request is blocked or asks for
    // lowering; active alone shows whether the raise was accepted.
    if (!arm->active) {
        if (raise && !blocked)
            arm->active = 1;
        arm->phase = RIDER_ANIM_FADING_IN;
        arm->timer = 0.0f;
    } else if (!raise) {
        // Lowering ignores blocked, so an arm can be taken down during a gesture that would forbid
        // raising it. The slot stays active here while it fades.
        arm->phase = RIDER_ANIM_FADING_OUT;
    } else if (arm->phase == RIDER_ANIM_FADING_OUT && !blocked) {
        arm->phase = RIDER_ANIM_FADING_IN;
    }
}

static void BikeTurnHead(BikeRider* r, int side, float amount)
{
    BikeRiderHeadTurn* h = &r->headTurn;
    // Side 0 means no turn is under way, so the request is taken whole and value starts from 0.
    if (h->side == 0) {
        h->amount = amount;
        h->side = side;
        h->value = 0.0f;
        h->phase = HEAD_TURNING;
    } else if (h->side == 1 || h->side == 2) {
        // Asking for the other side turns the head back first.
        if (side == h->side) {
            h->amount = amount;
            h->phase = HEAD_TURNING;
        } else {
            // Side and amount are left as they were, so the new side is not remembered. With the
            // head on side 1, a request for 2 only starts the way back; it has to be made again
            // once side is 0. A request for side 0 takes the same path.
            h->phase = HEAD_TURNING_BACK;
        }
    }
}

int BikeRiderGesture(int id, int type, int kind, float value)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    BikeRider* r = &bike->rider;
    // The meaning of kind depends on type: a gesture request, an arm command or a head side. value
    // matters for the head alone, and an unknown type changes nothing yet returns 0.
    if (type == RIDER_REQUEST_GESTURE) {
        if (r->gestureKind == GESTURE_NONE)
            BikeStartGesture(bike, kind);
        else
            BikeHoldGesture(r, kind);
    } else if (type == RIDER_REQUEST_ARM) {
        BikeRaiseArm(r, kind);
    } else if (type == RIDER_REQUEST_HEAD) {
        BikeTurnHead(r, kind, value);
    }
    return 0;
}
