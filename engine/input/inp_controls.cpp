// The control table, its shaping settings and the per-frame update that
// turns a control's inputs into its value.
#include "engine/input/inp_controls.h"

#include "engine/core/str.h"
#include "engine/core/maths.h"
#include "engine/input/inp_joystick_table.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/input.h"
#include "engine/input/inp_ffb.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

// Keeps a fixed table of game controls and turns the keys, joystick inputs or plugin inputs bound
// to them into one value per control. Callers hold an id, which is the table index plus one, and
// every access by id goes through the same lookup. Once per frame InpUpdateControls passes the
// active controls through a chain: read the bound input, cut the deadzone, smooth or detect a
// press, bend the curve, apply the gain, clamp. Setters only store settings, which take effect at
// the next update, and the value getters return what the last update left behind.
static struct {
    InputControl controls[INP_MAX_CONTROLS];
} sCtl;

// Id 0 is refused, so it can stand for no control. The pointer leads straight into the table, and
// once the control is deleted the same slot and id may go to another one.
InputControl* InpLookupControl(int id)
{
    if (id < 1 || id > INP_MAX_CONTROLS || !sCtl.controls[id - 1].inUse)
        return nullptr;
    return &sCtl.controls[id - 1];
}

int InpGetControlName(int id, char* out)
{
    const InputControl* c = InpLookupControl(id);
    StrCopy(out, INP_NAME_SIZE, c ? c->name : "");
    return c ? 0 : 1;
}

static int TakeSlot(int* id)
{
    *id = 0;
    // Takes the lowest free slot, so the id of a deleted control is soon handed out again. A full
    // table leaves the id at 0.
    for (int s = 0; s < INP_MAX_CONTROLS; s++) {
        if (!sCtl.controls[s].inUse) {
            sCtl.controls[s] = InputControl{};
            sCtl.controls[s].inUse = 1;
            sCtl.controls[s].ffb.maxForce = 1.0f;
            *id = s + 1;
            return 0;
        }
    }
    return 1;
}

int InpCreateControl(int* id, const char* name, int kind, int keep)
{
    if (TakeSlot(id) != 0)
        return 1;
    InputControl& c = sCtl.controls[*id - 1];
    StrCopy(c.name, sizeof(c.name), name ? name : "");
    c.kind = kind;
    c.keepWhileInactive = keep;
    return 0;
}

// An anonymous control differs in two ways: it takes over the source's name in InpCopyControl, and
// it is updated even while input is inactive.
int InpCreateAnonControl(int* id)
{
    if (TakeSlot(id) != 0)
        return 1;
    sCtl.controls[*id - 1].anonymous = 1;
    return 0;
}

int InpDeleteControl(int id)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    *c = InputControl{};
    return 0;
}

// Copies field by field because the destination keeps its own anonymous flag and effect state, and
// its name too unless it is anonymous. Assigning the whole record would overwrite these.
int InpCopyControl(int destination, int source)
{
    InputControl* a = InpLookupControl(destination);
    const InputControl* b = InpLookupControl(source);
    if (!a || !b)
        return 1;
    // Copying a control onto itself must stop here, or it would release its effect and zero its
    // value.
    if (a == b)
        return 0;
    // The effect is released while the old binding is still in place, before the fields below
    // replace it.
    if (!a->anonymous)
        FfbReleaseEffect(a);
    else
        StrCopy(a->name, sizeof(a->name), b->name);
    a->kind = b->kind;
    a->keepWhileInactive = b->keepWhileInactive;
    a->inputCount = b->inputCount;
    a->binding = b->binding;
    a->smoothing = b->smoothing;
    a->pressRate = b->pressRate;
    a->releaseRate = b->releaseRate;
    a->linearity = b->linearity;
    a->deadzone = b->deadzone;
    a->gain = b->gain;
    a->ffb.enable = b->ffb.enable;
    a->ffb.maxForce = b->ffb.maxForce;
    a->ffb.deadzone = b->ffb.deadzone;
    a->ffb.linearity = b->ffb.linearity;
    a->analog = b->analog;
    // Starts the shaping afresh, so a smoothed control ramps up from 0 instead of from a value
    // that belonged to the old binding.
    a->memory = a->inputValue = a->value = 0;
    // Builds the effect again for the new binding. One whose state reads as playing is started;
    // any other is set to zero force and stopped.
    if (!a->anonymous && a->ffb.enable && a->ffb.state != FFB_EFFECT_NONE) {
        FfbCreateConstantEffect(a, a->ffb.twoAxis);
        if (a->ffb.state == FFB_EFFECT_PLAYING) {
            FfbStartEffect(a);
        } else {
            FfbSetMagnitude(a, 0.0f);
            FfbStopEffect(a);
        }
    }
    return 0;
}

// Name, kind, the keep and anonymous flags and the force-feedback settings survive; only the
// binding, shaping and running values go.
void InpClearControl(InputControl* c)
{
    c->inputCount = 0;
    c->binding = ControlBinding{};
    c->smoothing = 0;
    c->pressRate = c->releaseRate = 0;
    c->linearity = c->deadzone = c->gain = 0;
    c->analog = 0;
    c->memory = c->inputValue = c->value = 0;
}

int InpResetControl(int id)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    InpClearControl(c);
    return 0;
}

// Getters clear their output first, so a refused id reads as 0.
static int GetFloat(int id, float* out, float InputControl::*field)
{
    *out = 0;
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    *out = c->*field;
    return 0;
}

// The member pointer selects the field, so the single-value setters share one check. NaN and
// infinity are refused and leave the old value; the range is not limited here.
static int SetFloat(int id, float value, float InputControl::*field)
{
    InputControl* c = InpLookupControl(id);
    if (!c || !std::isfinite(value))
        return 1;
    c->*field = value;
    return 0;
}

int InpGetControlValue(int id, float* out)
{
    return GetFloat(id, out, &InputControl::value);
}

int InpGetControlInputValue(int id, float* out)
{
    return GetFloat(id, out, &InputControl::inputValue);
}

// Reads the input live, without deadzone, smoothing, curve or gain, unlike the value getters. With
// a pair bound, input 1 pulls up and input 0 pulls down, so holding both gives 0.
int InpGetControlAxis(int id, float* out)
{
    *out = 0;
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    if (c->kind == CONTROL_KIND_TWO_WAY && c->inputCount == 2)
        *out = InpGetInputValue(&c->binding, 1, 0) - InpGetInputValue(&c->binding, 0, 0);
    else
        *out = InpGetInputValue(&c->binding, 0, c->kind == CONTROL_KIND_TWO_WAY);
    return 0;
}

int InpSetControlLinearity(int id, float linearity)
{
    return SetFloat(id, linearity, &InputControl::linearity);
}

int InpGetControlLinearity(int id, float* out)
{
    return GetFloat(id, out, &InputControl::linearity);
}

int InpSetControlDeadzone(int id, float deadzone)
{
    return SetFloat(id, deadzone, &InputControl::deadzone);
}

int InpGetControlDeadzone(int id, float* out)
{
    return GetFloat(id, out, &InputControl::deadzone);
}

int InpSetControlGain(int id, float gain)
{
    return SetFloat(id, gain, &InputControl::gain);
}

int InpGetControlGain(int id, float* out)
{
    return GetFloat(id, out, &InputControl::gain);
}

int InpSetControlSmoothing(int id, int enable, float press, float release)
{
    InputControl* c = InpLookupControl(id);
    // All arguments are checked before any is stored, so a refused call changes nothing.
    if (!c || !std::isfinite(press) || !std::isfinite(release))
        return 1;
    c->smoothing = enable;
    c->pressRate = press;
    c->releaseRate = release;
    return 0;
}

int InpGetControlSmoothing(int id, int* enable, float* press, float* release)
{
    *enable = 0;
    *press = *release = 0;
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    *enable = c->smoothing;
    *press = c->pressRate;
    *release = c->releaseRate;
    return 0;
}

int InpSetControlForceFeedback(int id, int enable, float maxForce, float deadzone, float linearity)
{
    InputControl* c = InpLookupControl(id);
    if (!c || !std::isfinite(maxForce) || !std::isfinite(deadzone) || !std::isfinite(linearity))
        return 1;
    c->ffb.enable = enable;
    c->ffb.maxForce = maxForce;
    c->ffb.deadzone = deadzone;
    c->ffb.linearity = linearity;
    return 0;
}

int InpGetControlForceFeedback(int id, int* enable, float* maxForce, float* deadzone, float* linearity)
{
    *enable = 0;
    *maxForce = *deadzone = *linearity = 0;
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    *enable = c->ffb.enable;
    *maxForce = c->ffb.maxForce;
    *deadzone = c->ffb.deadzone;
    *linearity = c->ffb.linearity;
    return 0;
}

// ---- Reading inputs ---------------------------------------------------------

float InpApplySign(const ControlBinding* b, float v, int bipolar)
{
    // Input 0 is the negative side of a two-way control, so movement in the captured direction
    // must come out negative. Sign 0, captured towards the maximum, turns 0.6 into -0.6; sign 1
    // leaves -0.6 as it is.
    if (bipolar)
        return std::clamp(b->sign == 0 ? -v : v, -1.0f, 1.0f);
    // One-way, the captured direction counts up and the opposite half is clamped away: with sign
    // 1, -0.6 becomes 0.6 and 0.6 becomes 0.
    return std::clamp(b->sign != 0 ? -v : v, 0.0f, 1.0f);
}

// In 64 bits: a profile's or calibration file's range may hold any int.
static float HalfRange(int value, int min, int max, int centre)
{
    const int64_t v = value, lo = min, hi = max, c = centre;
    // Each side is scaled by its own half, so an axis resting off the middle still reaches both
    // ends. With range 0 to 1000 and centre 400, 700 gives 300/600 = 0.5 and 200 gives -200/400 =
    // -0.5. An empty or reversed half gives 0 instead of a bad division. Values outside the range
    // exceed 1 until InpApplySign clamps them.
    if (v > c)
        return hi - c >= 1 ? static_cast<float>(v - c) / static_cast<float>(hi - c) : 0.0f;
    return c - lo >= 1 ? static_cast<float>(v - c) / static_cast<float>(c - lo) : 0.0f;
}

// Directions 0 to 3 are north, east, south and west. Each covers just under 60 degrees to either
// side, so neighbours overlap: at 45 degrees both sine and cosine are 0.71, and north and east are
// on together.
static bool HatTest(float degrees, int direction)
{
    const double t = MthDegToRadFull(degrees);
    switch (direction) {
    case 0:
        return std::cos(t) > 0.5;
    case 1:
        return std::sin(t) > 0.5;
    case 2:
        return std::cos(t) < -0.5;
    default:
        return std::sin(t) < -0.5;
    }
}

static float HatValue(float degrees, int direction, int bipolar)
{
    if (!bipolar)
        return HatTest(degrees, direction) ? 1.0f : 0.0f;
    if (HatTest(degrees, direction))
        return -1.0f;
    // The opposite direction lies two steps on: for west, (3 + 2) % 4 = 1, which is east.
    return HatTest(degrees, (direction + 2) % 4) ? 1.0f : 0.0f;
}

static float JoystickInput(const ControlBinding* b, int n, int bipolar)
{
    JoystickTable& t = InpJoystickTable();
    if (b->deviceIndex < 0 || b->deviceIndex >= t.count)
        return 0;
    const Joystick& j = t.joysticks[b->deviceIndex];
    switch (b->inputType) {
    case INP_JOY_AXIS: {
        if (n < 0 || n >= j.axisCount)
            return 0;
        // The binding stores the axis number, and axisList translates it to the slot that holds
        // the reading and its calibration.
        const int slot = j.axisList[n];
        if (slot < 0 || slot >= INP_JOY_SLOTS)
            return 0;
        const AxisCalibration* c = InpSlotCalibration(b->deviceIndex, slot);
        return InpApplySign(b, HalfRange(j.current.axes[slot], c->min, c->max, c->centre), bipolar);
    }
    case INP_JOY_BUTTON:
        return (n >= 0 && n < PLAT_JOY_BUTTONS && (j.current.buttons[n] & 0x80)) ? 1.0f : 0.0f;
    case INP_JOY_HAT: {
        const int hat = n / 4;
        // A low word of FFFF means the hat is centred. The test for negative n is needed because
        // -1 / 4 rounds to 0 and would pass as hat 0. An n of 5 is hat 1, direction 1.
        if (n < 0 || hat >= PLAT_JOY_HATS || (j.current.hats[hat] & 0xFFFF) == 0xFFFF)
            return 0;
        return HatValue(static_cast<float>(j.current.hats[hat]) / 100.0f, n % 4, bipolar);
    }
    default:
        return 0;
    }
}

static float PluginInput(const ControlBinding* b, int n, int bipolar)
{
    const PluginController* p = IplGetController(b->deviceIndex);
    // Refusing negative numbers here lets the cases below check only their upper limits.
    if (!p || n < 0)
        return 0;
    const IplControllerInfo& info = p->info;
    const IplControllerData& data = p->data;
    switch (b->inputType) {
    case INP_IPL_AXIS:
        if (n >= 6)
            return 0;
        return InpApplySign(b, HalfRange(data.axes[n], info.axes[n][0], info.axes[n][1], info.axes[n][2]), bipolar);
    case INP_IPL_SLIDER:
        // A zero maximum would be a division by zero, so such a slider reads as 0; dials are
        // treated alike.
        if (n >= 6 || info.sliderMax[n] == 0)
            return 0;
        return InpApplySign(b, static_cast<float>(data.sliders[n]) / info.sliderMax[n], bipolar);
    case INP_IPL_BUTTON:
        return (n < 32 && data.buttons[n]) ? 1.0f : 0.0f;
    case INP_IPL_HAT: {
        const int hat = n / 4;
        // Plugin hats use 0 for centred and store the angle plus one, in hundredths of a degree:
        // 9001 is 90 degrees, and 1 is north.
        if (hat >= 2 || data.hats[hat] == 0)
            return 0;
        return HatValue(static_cast<float>(data.hats[hat] - 1) / 100.0f, n % 4, bipolar);
    }
    case INP_IPL_DIAL:
        if (n >= 8 || info.dialMax[n] == 0)
            return 0;
        return InpApplySign(b, static_cast<float>(data.dials[n]) / info.dialMax[n], bipolar);
    default:
        return 0;
    }
}

float InpGetInputValue(const ControlBinding* b, int input, int bipolar)
{
    // The mask keeps the index within the two inputs a binding has.
    const int n = b->inputs[input & 1];
    switch (b->source) {
    case INPUT_SOURCE_KEYBOARD:
        return (n >= 0 && n < 256 && (InpGetRawKeys()[n] & 0x80)) ? 1.0f : 0.0f;
    case INPUT_SOURCE_JOYSTICK:
        return JoystickInput(b, n, bipolar);
    case INPUT_SOURCE_PLUGIN:
        return PluginInput(b, n, bipolar);
    default:
        return 0;
    }
}

// ---- Update -----------------------------------------------------------------

static float Deadzone(float v, float d, bool twoWay)
{
    // A deadzone of 1 or more leaves nothing to scale.
    if (d >= 1)
        return 0;
    // Rescales what is left, so the value leaves the deadzone at 0 without a jump and still
    // reaches 1. With d = 0.2, 0.6 becomes 0.4/0.8 = 0.5.
    if (v > d)
        return (v - d) / (1 - d);
    if (twoWay && v < -d)
        return (v + d) / (1 - d);
    return 0;
}

void InpUpdateControl(InputControl* c, float dt)
{
    // Runs before the new value is worked out, so c->value still holds the previous update's
    // result during this call.
    FfbUpdateControl(c, dt);
    const bool twoWay = c->kind == CONTROL_KIND_TWO_WAY;
    float v;
    if (twoWay && c->inputCount == 2)
        v = InpGetInputValue(&c->binding, 1, 0) - InpGetInputValue(&c->binding, 0, 0);
    else
        v = InpGetInputValue(&c->binding, 0, twoWay);
    v = Deadzone(v, c->deadzone, twoWay);
    // Kept before smoothing, curve and gain, so InpGetControlInputValue shows the input with only
    // the deadzone applied.
    c->inputValue = v;
    switch (c->kind) {
    case CONTROL_KIND_ONE_WAY:
    case CONTROL_KIND_TWO_WAY:
        if (c->smoothing) {
            float s = c->memory;
            // Moves memory towards the target by at most rate * dt, and min or max stops it from
            // overshooting. With a press rate of 2 and dt of 0.1, a pressed key gives 0.2, 0.4 and
            // so on up to 1. A rate of 0 freezes the value.
            if (v > s) {
                // On a two-way control, rising towards a target of 0 or below is a return to
                // centre, so it uses the release rate. The target decides, not the present value:
                // from -1 to 1 the press rate applies all the way.
                const float rate = (twoWay && v <= 0) ? c->releaseRate : c->pressRate;
                s = std::min(s + rate * dt, v);
            } else {
                const float rate = (twoWay && v < 0) ? c->pressRate : c->releaseRate;
                s = std::max(s - rate * dt, v);
            }
            c->memory = s;
            v = s;
        }
        break;
    case CONTROL_KIND_PRESS: {
        // Fires for a single update, when the input crosses 0.5 upwards. Inputs of 0, 0.8, 0.9
        // give 0, 1, 0; the input has to drop below 0.5 before it can fire again.
        const float fired = (c->memory < 0.5f && v > 0.5f) ? 1.0f : 0.0f;
        c->memory = v;
        v = fired;
        break;
    }
    case CONTROL_KIND_HOLD:
        v = v > 0.5f ? 1.0f : 0.0f;
        break;
    default:
        break;
    }
    // The power is taken of the magnitude and the sign put back, since a negative base with a
    // fractional exponent gives NaN. Linearity 0 changes nothing; 1 squares, so 0.5 becomes 0.25.
    const float curved = std::pow(std::fabs(v), 1 + c->linearity);
    v = v < 0 ? -curved : curved;
    // Gain counts in powers of two: 1 doubles, -1 halves, 0 leaves the value alone.
    v = v * std::exp2(c->gain);
    // 0 x infinity from a large gain is NaN; a control must never report one.
    if (std::isnan(v))
        v = 0;
    // The NaN test has to come first, because clamp would let a NaN through.
    c->value = std::clamp(v, twoWay ? -1.0f : 0.0f, 1.0f);
}

void InpUpdateControls(float dt, int inactive)
{
    for (InputControl& c : sCtl.controls) {
        // A control skipped while inactive is not zeroed: its value and memory stay as the last
        // update left them.
        if (c.inUse && (!inactive || c.anonymous || c.keepWhileInactive))
            InpUpdateControl(&c, dt);
    }
}
