// Force feedback, rumble and LED output. Every device call goes through the
// platform layer (SDL_Haptic for forces, SDL's LED call for LEDs, the
// plug-in's SetControllerRumble for rumble); calls that fail are not retried,
// the next period sends again.
#include "engine/input/inp_ffb.h"

#include "engine/core/maths.h"
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick_table.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/input.h"
#include "engine/platform/plat_joystick.h"
#include "engine/platform/plat_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The joystick axis slot that carries a control's force and LEDs: only a
// joystick axis binding with a present device.
static Joystick* AxisOf(const InputControl* c, int* slot)
{
    const ControlBinding& b = c->binding;
    JoystickTable& t = InpJoystickTable();
    // The binding holds its own copy of the device index, so the index is checked against the
    // table's present count as well as against -1.
    if (b.source != INPUT_SOURCE_JOYSTICK || b.inputType != INP_JOY_AXIS || b.deviceIndex < 0 ||
        b.deviceIndex >= t.count)
        return nullptr;
    Joystick& j = t.joysticks[b.deviceIndex];
    if (b.inputs[0] < 0 || b.inputs[0] >= j.axisCount)
        return nullptr;
    // A binding counts the device's axes in list order while effects are kept per slot, so
    // axisList translates one into the other. An entry outside the slots ends the lookup instead
    // of indexing past the array.
    const int s = j.axisList[b.inputs[0]];
    if (s < 0 || s >= INP_JOY_SLOTS)
        return nullptr;
    *slot = s;
    return &j;
}

// Non-zero leaves the device's own centring alone: neither creating nor releasing an effect then
// touches autocentre.
static int Spring()
{
    return InpGetOutputTiming()->ffSpring;
}

// A float that may be NaN or huge, as an int within +-limit.
static int Saturate(float v, int limit)
{
    // clamp would let a NaN through, because every comparison with it is false, and casting NaN to
    // int is undefined.
    if (std::isnan(v))
        return 0;
    // The clamp runs on the float, before the cast, because casting a float outside the int range
    // is undefined as well.
    const float f = std::clamp(v, static_cast<float>(-limit), static_cast<float>(limit));
    return static_cast<int>(f);
}

// ---- Effect calls -----------------------------------------------------------

int FfbCreateConstantEffect(InputControl* c, int twoAxis)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    // The effect belongs to the axis slot, not to the control, and 0 marks an empty slot. A second
    // control bound to the same axis is refused until that effect is released.
    if (!j || j->slots[slot].effect != 0)
        return 1;
    // Two axes only as X with Y or Rx with Ry.
    if (twoAxis && slot != 0 && slot != 3)
        return 1;
    const int effect = PlatJoyForceCreate(j->handle, slot, twoAxis ? 1 : 0);
    if (effect == 0)
        return 1;
    // Stored only once the device has accepted it, so a refused creation leaves the slot empty and
    // can be tried again.
    j->slots[slot].effect = effect;
    // The wheel's own spring would fight the force we send.
    if (!Spring())
        PlatJoySetAutocentre(j->handle, 0);
    return 0;
}

int FfbStartEffect(InputControl* c)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    if (!j || j->slots[slot].effect == 0)
        return 1;
    return PlatJoyForceStart(j->handle, j->slots[slot].effect);
}

// The effect stays in its slot, so FfbStartEffect can run it again without a new
// FfbCreateConstantEffect.
int FfbStopEffect(InputControl* c)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    if (!j || j->slots[slot].effect == 0)
        return 1;
    return PlatJoyForceStop(j->handle, j->slots[slot].effect);
}

int FfbReleaseEffect(InputControl* c)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    if (!j || j->slots[slot].effect == 0)
        return 1;
    PlatJoyForceRelease(j->handle, j->slots[slot].effect);
    // An emptied slot is what lets FfbCreateConstantEffect accept this axis again.
    j->slots[slot].effect = 0;
    // Mirrors creation: autocentre comes back on under the same setting that had it switched off.
    if (!Spring())
        PlatJoySetAutocentre(j->handle, 1);
    return 0;
}

int FfbSetMagnitude(InputControl* c, float v, const float* direction)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    if (!j || j->slots[slot].effect == 0)
        return 1;
    // Scales -1..1 to whole steps of -10000..10000: 0.25 becomes 2500, and 1.7 saturates at 10000.
    const int magnitude = Saturate(v * 10000.0f, 10000);
    if (!direction)
        return PlatJoyForceSet(j->handle, j->slots[slot].effect, magnitude, nullptr);
    const int xy[2] = {Saturate(direction[0], 1000000000), Saturate(direction[1], 1000000000)};
    return PlatJoyForceSet(j->handle, j->slots[slot].effect, magnitude, xy);
}

// ---- Effect life cycle ------------------------------------------------------

static void ClearAccumulators(InputControl* c)
{
    c->ffb.time = 0;
    c->ffb.accX = c->ffb.accY = 0;
}

int FfbIsSupported(int id, int, int* out)
{
    *out = 0;
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    const ControlBinding& b = c->binding;
    const JoystickTable& t = InpJoystickTable();
    // This asks about the device, not the bound input: a button on a force feedback wheel gives 1
    // here, although AxisOf accepts axis bindings only.
    if (b.source == INPUT_SOURCE_JOYSTICK && b.deviceIndex >= 0 && b.deviceIndex < t.count)
        *out = t.joysticks[b.deviceIndex].forceFeedback ? 1 : 0;
    return 0;
}

int FfbPrepareConstant(int id, int twoAxis)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    // The result is ignored on purpose of the state below: the control becomes READY even when
    // force feedback is disabled or the axis refuses, and later device calls simply return 1 while
    // the slot is empty.
    if (c->ffb.enable)
        FfbCreateConstantEffect(c, twoAxis);
    // ForceStep reads this mode to choose between a signed single-axis force and a length with a
    // direction.
    c->ffb.twoAxis = twoAxis;
    c->ffb.state = FFB_EFFECT_READY;
    ClearAccumulators(c);
    return 0;
}

int FfbPlay(int id)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    if (c->ffb.enable)
        FfbStartEffect(c);
    // PLAYING is what makes FfbUpdateControl run ForceStep. It is set even when the axis holds no
    // effect; FfbSetMagnitude then returns 1 without a device call.
    c->ffb.state = FFB_EFFECT_PLAYING;
    return 0;
}

int FfbPause(int id)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    if (c->ffb.enable) {
        // The magnitude goes to zero before the stop, so the effect does not start again with the
        // last force sent.
        FfbSetMagnitude(c, 0.0f);
        FfbStopEffect(c);
    }
    c->ffb.state = FFB_EFFECT_READY;
    // Drops the partly filled averaging period. forceX and forceY stay, so after FfbPlay the last
    // force set counts again until the game sets another.
    ClearAccumulators(c);
    return 0;
}

int FfbClear(int id)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    // An effect made while enabled is released even when force feedback was
    // switched off since: left behind, it would keep the wheel's spring off
    // and refuse every later effect on that axis.
    int slot = 0;
    const Joystick* j = AxisOf(c, &slot);
    if (c->ffb.enable || (j && j->slots[slot].effect != 0)) {
        FfbSetMagnitude(c, 0.0f);
        FfbReleaseEffect(c);
    }
    c->ffb.twoAxis = 0;
    c->ffb.state = FFB_EFFECT_NONE;
    return 0;
}

// Only stores the force. ForceStep weights it by frame time and sends the average later, and the
// stored value keeps counting each frame until it is replaced.
int FfbSetForce(int id, const float* force)
{
    InputControl* c = InpLookupControl(id);
    if (!c || !c->ffb.enable || !force)
        return 1;
    c->ffb.forceX = force[0];
    c->ffb.forceY = force[1];
    return 0;
}

// ---- Force step -------------------------------------------------------------

static void ForceStep(InputControl* c, float dt)
{
    auto& f = c->ffb;
    f.time += dt;
    // Sums force times time, so long frames weigh more: 100 for 0.01 s and then 400 for 0.03 s
    // average to 13 / 0.04 = 325.
    f.accX += dt * f.forceX;
    f.accY += dt * f.forceY;
    // Returning early keeps the sums, so short frames add up to a full period. The second test
    // prevents a division by zero when both the period and dt are 0.
    if (f.time < InpGetOutputTiming()->ffPeriod || f.time <= 0)
        return;
    const float x = f.accX / f.time, y = f.accY / f.time;
    // Two axes give a length, which has no sign because the direction carries it: x 300 and y -400
    // make 500. A single axis keeps the sign of x.
    float m = f.twoAxis ? std::sqrt(x * x + y * y) : x;
    // A smooth rise from nothing at the centre to full force at the deadzone,
    // so the wheel does not knock around its centre.
    const float d = f.deadzone, a = std::fabs(c->value);
    // With a deadzone of 0.2 the factor is 0 at value 0, 0.5 at 0.1 and close to 1 near 0.2. A
    // deadzone of 0 never gets here, so a / d cannot divide by zero.
    if (d > a)
        m *= 1.0f - (std::cos(MTH_PI_F * a / d) + 1.0f) / 2.0f;
    // A max force of 0 (a profile without one) sends nothing; a negative one
    // reverses the force.
    m = f.maxForce == 0 ? 0.0f : std::clamp(m / f.maxForce, -1.0f, 1.0f);
    // The power is taken of the absolute value, since a negative base with a fractional exponent
    // gives NaN, and the sign is put back after. With linearity 1, -0.5 becomes -0.25.
    const float curved = std::pow(std::fabs(m), 1.0f + f.linearity);
    m = m < 0 ? -curved : curved;
    if (c->binding.forceInverted)
        m = -m;
    const float direction[2] = {x, y};
    FfbSetMagnitude(c, m, f.twoAxis ? direction : nullptr);
    ClearAccumulators(c);
}

// ---- Rumble -----------------------------------------------------------------

static void SendRumble(const InputControl* c, float strength0, float strength1)
{
    // Only plug-in controllers rumble; version 3 plug-ins drop it.
    if (c->binding.source == INPUT_SOURCE_PLUGIN && c->binding.deviceIndex >= 0)
        IplSetRumble(c->binding.deviceIndex, strength0, strength1);
}

int FfbSetRumbleMode(int id, int mode)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    auto& r = c->rumble;
    if (mode == 1 || mode == 2) {
        // Mode 1 keeps the requests. RumbleStep does not run while off, so pulses do not age and
        // carry on with their remaining time once rumble is on again.
        r.off = 1;
        if (mode == 2) {
            for (auto& motor : r.slots) {
                for (RumbleSlot& s : motor)
                    s = RumbleSlot{};
            }
        }
        // Zero must be sent here, because with RumbleStep skipped nothing later would stop the
        // motors.
        SendRumble(c, 0, 0);
        r.time = 0;
        r.strength[0] = r.strength[1] = 0;
    } else {
        r.off = 0;
    }
    return 0;
}

static void AddRequest(RumbleSlot* slots, float strength, float duration)
{
    if (duration == 0) {
        // A motor has at most one steady level: a new one changes the existing slot in place, and
        // strength 0 frees it.
        for (int i = 0; i < 3; i++) {
            RumbleSlot& s = slots[i];
            if (s.active && s.duration == 0) {
                if (strength == 0)
                    s.active = 0;
                else
                    s.strength = strength;
                return;
            }
        }
        // The first steady level needs a free slot; while three pulses are running it is dropped.
        for (int i = 0; i < 3; i++) {
            if (!slots[i].active) {
                slots[i] = RumbleSlot{1, 0, 0, strength};
                return;
            }
        }
        return;
    }
    RumbleSlot* target = nullptr;
    // First choice is a weaker pulse that would also end sooner, since the new one covers it
    // completely: 0.3 with 0.2 s left gives way to 0.5 for 1 s.
    for (int i = 0; i < 3 && !target; i++) {
        RumbleSlot& s = slots[i];
        if (s.active && s.duration != 0 && s.strength < strength && s.duration - s.elapsed < duration)
            target = &s;
    }
    for (int i = 0; i < 3 && !target; i++) {
        if (!slots[i].active)
            target = &slots[i];
    }
    // With all slots taken, the first weaker one gives way, whatever its kind. If none is weaker
    // the request is dropped.
    for (int i = 0; i < 3 && !target; i++) {
        if (slots[i].strength < strength)
            target = &slots[i];
    }
    if (target)
        *target = RumbleSlot{1, duration, 0, strength};
}

int FfbAddRumble(int id, float strength0, float duration0, float strength1, float duration1)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    const float strength[2] = {strength0, strength1}, duration[2] = {duration0, duration1};
    for (int m = 0; m < 2; m++) {
        // A request that is no number, or lasts less than nothing, is dropped.
        if (std::isfinite(strength[m]) && std::isfinite(duration[m]) && duration[m] >= 0)
            AddRequest(c->rumble.slots[m], strength[m], duration[m]);
    }
    return 0;
}

static void RumbleStep(InputControl* c, float dt)
{
    auto& r = c->rumble;
    float level[2] = {0, 0};
    for (int m = 0; m < 2; m++) {
        for (RumbleSlot& s : r.slots[m]) {
            if (!s.active)
                continue;
            if (s.duration != 0) {
                s.elapsed += dt;
                // A pulse adds nothing in the frame that reaches its duration: 0.5 s at a dt of
                // 0.25 counts in the first frame and ends in the second.
                if (s.elapsed >= s.duration) {
                    s.active = 0;
                    continue;
                }
            }
            // The strongest request wins and they do not add up: 0.4 and 0.7 together give 0.7.
            level[m] = std::max(level[m], s.strength);
        }
    }
    // Time also runs with no active request, so a zero average still goes out and stops the motor
    // after its last pulse.
    r.time += dt;
    r.strength[0] += dt * level[0];
    r.strength[1] += dt * level[1];
    if (r.time >= InpGetOutputTiming()->rumblePeriod && r.time > 0) {
        SendRumble(c, r.strength[0] / r.time, r.strength[1] / r.time);
        r.time = 0;
        r.strength[0] = r.strength[1] = 0;
    }
}

// ---- LEDs -------------------------------------------------------------------

int FfbQueueLeds(int id, float a, float b, float c)
{
    InputControl* control = InpLookupControl(id);
    if (!control)
        return 1;
    // There is no queue behind the flag: a second call before the next send overwrites the first.
    control->leds.values[0] = a;
    control->leds.values[1] = b;
    control->leds.values[2] = c;
    control->leds.queued = 1;
    return 0;
}

static uint8_t LedByte(float v)
{
    if (std::isnan(v))
        return 0;
    // Rounds to the nearest step, so 0.5 (127.5) becomes 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

static void SendLeds(const InputControl* c)
{
    int slot = 0;
    Joystick* j = AxisOf(c, &slot);
    if (!j || j->handle == 0)
        return;
    if (!PlatJoyHasLed(j->handle)) {
        // The flag sits on the device, so the message appears once even when several controls send
        // LED values to it.
        if (!j->ledLogged)
            PlatLogError("%s: no LED that can be set, LED values not sent", j->product);
        j->ledLogged = 1;
        return;
    }
    const float* v = c->leds.values;
    PlatJoySetLed(j->handle, LedByte(v[0]), LedByte(v[1]), LedByte(v[2]));
}

static void LedStep(InputControl* c, float dt)
{
    auto& l = c->leds;
    l.time += dt;
    // Time restarts only on a send, so after a quiet spell the first request goes out at once and
    // later ones wait out the period.
    if (l.time >= InpGetOutputTiming()->ledsPeriod && l.queued) {
        SendLeds(c);
        l.queued = 0;
        l.time = 0;
    }
}

// ForceStep reads c->value for its deadzone, so the fade follows whatever value the control holds
// at the time of this call.
void FfbUpdateControl(InputControl* c, float dt)
{
    if (c->ffb.state == FFB_EFFECT_PLAYING)
        ForceStep(c, dt);
    if (!c->rumble.off)
        RumbleStep(c, dt);
    LedStep(c, dt);
}
