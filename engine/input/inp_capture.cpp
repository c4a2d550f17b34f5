// Input capture for the options dialogs: the game starts a capture for a
// control and polls it every frame until the player moves an axis, presses
// a button or key, or pushes a hat. Every input is compared with a snapshot
// taken at the start, so axes resting off-centre and buttons already held do
// not count. A two-way control takes its two keys or buttons in two steps.
#include "engine/core/str.h"
#include "engine/core/maths.h"
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick_table.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/input.h"

#include <cmath>

struct CaptureResult {
    int source; // InputSourceKind
    char deviceText[INP_DEVICE_TEXT_SIZE];
    int deviceIndex;
    int inputType;
    int number;
    int sign;
};

static void InpSnapshotInputs()
{
    JoystickTable& t = InpJoystickTable();
    for (int i = 0; i < t.count; i++)
        t.joysticks[i].reference = t.joysticks[i].current;
    for (int p = 0; p < IplGetPluginCount(); p++)
        IplResetPlugin(p);
    for (int c = 0; c < IplGetControllerCount(); c++) {
        PluginController* controller = IplEditController(c);
        controller->reference = controller->data;
    }
}

int InpStartCapture(int id)
{
    if (!InpLookupControl(id))
        return 1;
    InpSnapshotInputs();
    return 0;
}

// The first direction of N, E, S, W that a hat at that angle points to.
static int HatDirection(float degrees)
{
    const double t = MthDegToRadFull(degrees);
    if (std::cos(t) > 0.5)
        return 0;
    if (std::sin(t) > 0.5)
        return 1;
    if (std::cos(t) < -0.5)
        return 2;
    if (std::sin(t) < -0.5)
        return 3;
    return -1;
}

// An axis counts once it has moved a quarter of its calibrated half-range
// away from where it rested at the start; -1 none, else the sign.
static int AxisMoved(int min, int max, int centre, int current, int reference)
{
    const int pos = max - centre, neg = centre - min, span = (max - min) / 20;
    if (pos > 1 && pos > span && current - reference > pos / 4)
        return 0;
    if (neg > 1 && neg > span && reference - current > neg / 4)
        return 1;
    return -1;
}

static void Found(CaptureResult* r, int source, int device, int type, int number, int sign)
{
    r->source = source;
    r->deviceIndex = device;
    r->inputType = type;
    r->number = number;
    r->sign = sign;
}

static bool ScanJoystick(int i, CaptureResult* r)
{
    const Joystick& j = InpJoystickTable().joysticks[i];
    bool found = false;
    for (int s = 0; s < INP_JOY_SLOTS; s++) {
        if (!j.slots[s].present)
            continue;
        const AxisCalibration* c = InpSlotCalibration(i, s);
        const int sign = AxisMoved(c->min, c->max, c->centre, j.current.axes[s], j.reference.axes[s]);
        if (sign >= 0) {
            Found(r, INPUT_SOURCE_JOYSTICK, i, INP_JOY_AXIS, j.slots[s].axisIndex, sign);
            found = true;
        }
    }
    for (int h = 0; h < PLAT_JOY_HATS; h++) {
        if ((j.current.hats[h] & 0xFFFF) == 0xFFFF)
            continue;
        const int direction = HatDirection(static_cast<float>(j.current.hats[h]) / 100.0f);
        if (direction >= 0) {
            Found(r, INPUT_SOURCE_JOYSTICK, i, INP_JOY_HAT, h * 4 + direction, 0);
            found = true;
        }
        break;
    }
    for (int b = 0; b < PLAT_JOY_BUTTONS; b++) {
        if (!(j.reference.buttons[b] & 0x80) && (j.current.buttons[b] & 0x80)) {
            Found(r, INPUT_SOURCE_JOYSTICK, i, INP_JOY_BUTTON, b, 0);
            return true;
        }
    }
    return found;
}

static void ScanController(int index, CaptureResult* r)
{
    const PluginController* p = IplGetController(index);
    const IplControllerInfo& info = p->info;
    for (int a = 0; a < info.axisCount; a++) {
        const int sign =
            AxisMoved(info.axes[a][0], info.axes[a][1], info.axes[a][2], p->data.axes[a], p->reference.axes[a]);
        if (sign >= 0)
            Found(r, INPUT_SOURCE_PLUGIN, index, INP_IPL_AXIS, a, sign);
    }
    for (int s = 0; s < info.sliderCount; s++) {
        if (info.sliderMax[s] > 1 && p->data.sliders[s] - p->reference.sliders[s] > info.sliderMax[s] / 4)
            Found(r, INPUT_SOURCE_PLUGIN, index, INP_IPL_SLIDER, s, 0);
    }
    for (int b = 0; b < info.buttonCount; b++) {
        if (p->reference.buttons[b] == 0 && p->data.buttons[b] != 0) {
            Found(r, INPUT_SOURCE_PLUGIN, index, INP_IPL_BUTTON, b, 0);
            break;
        }
    }
    for (int h = 0; h < info.hatCount; h++) {
        if (p->data.hats[h] == 0)
            continue;
        const int direction = HatDirection(static_cast<float>(p->data.hats[h] - 1) / 100.0f);
        if (direction >= 0)
            Found(r, INPUT_SOURCE_PLUGIN, index, INP_IPL_HAT, h * 4 + direction, 0);
        break;
    }
    for (int d = 0; d < info.dialCount; d++) {
        if (p->data.dials[d] != p->reference.dials[d]) {
            Found(r, INPUT_SOURCE_PLUGIN, index, INP_IPL_DIAL, d, 0);
            break;
        }
    }
}

// 0 when anything was found; a later find replaces an earlier one.
static int InpScanCapture(CaptureResult* r, const uint8_t* excluded)
{
    *r = CaptureResult{};
    const JoystickTable& t = InpJoystickTable();
    for (int i = 0; i < t.count; i++) {
        if (ScanJoystick(i, r))
            break;
    }
    const uint8_t* raw = InpGetRawKeys();
    for (int k = 0; k < 256; k++) {
        if ((raw[k] & 0x80) && !(excluded && excluded[k])) {
            Found(r, INPUT_SOURCE_KEYBOARD, 0, 0, k, 0);
            break;
        }
    }
    for (int c = 0; c < IplGetControllerCount(); c++)
        ScanController(c, r);
    if (r->source == INPUT_SOURCE_NONE)
        return 1;
    if (r->source == INPUT_SOURCE_JOYSTICK)
        InpFormatJoystickGuid(r->deviceIndex, r->deviceText);
    else if (r->source == INPUT_SOURCE_PLUGIN)
        StrCopy(r->deviceText, sizeof(r->deviceText), IplGetController(r->deviceIndex)->info.identity);
    return 0;
}

static bool IsButtonFind(int source, int type)
{
    return (source == INPUT_SOURCE_JOYSTICK && type == INP_JOY_BUTTON) ||
           (source == INPUT_SOURCE_PLUGIN && type == INP_IPL_BUTTON);
}

// Whether the find completes a two-way pair with the control's first input.
static bool CompletesPair(const ControlBinding& b, const CaptureResult& f)
{
    if (f.source != b.source)
        return false;
    if (b.source == INPUT_SOURCE_KEYBOARD)
        return f.number != b.inputs[0];
    if (f.deviceIndex != b.deviceIndex || f.inputType != b.inputType)
        return false;
    if (IsButtonFind(f.source, f.inputType))
        return f.number != b.inputs[0];
    const bool hat = (b.source == INPUT_SOURCE_JOYSTICK && b.inputType == INP_JOY_HAT) ||
                     (b.source == INPUT_SOURCE_PLUGIN && b.inputType == INP_IPL_HAT);
    return hat && f.number / 4 == b.inputs[0] / 4 && f.number != b.inputs[0];
}

int InpPollCapture(int id, const uint8_t* excluded)
{
    InputControl* c = InpLookupControl(id);
    CaptureResult f;
    if (!c || InpScanCapture(&f, excluded) != 0)
        return 1;
    const int analog = InpIsAnalogInput(f.source, f.inputType);
    const bool twoWay = c->kind == CONTROL_KIND_TWO_WAY;
    if (twoWay && f.source == INPUT_SOURCE_PLUGIN && (f.inputType == INP_IPL_SLIDER || f.inputType == INP_IPL_DIAL))
        return 1;
    ControlBinding& b = c->binding;
    // A second step only follows a first key or button of a two-way control.
    const bool secondStep =
        twoWay && c->inputCount == 1 && (b.source == INPUT_SOURCE_KEYBOARD || IsButtonFind(b.source, b.inputType));
    if (secondStep) {
        if (!CompletesPair(b, f))
            return 1;
        b.inputs[1] = f.number;
        c->inputCount = 2;
        return 0;
    }
    c->analog = analog;
    b.source = f.source;
    b.deviceIndex = f.deviceIndex;
    StrCopy(b.deviceText, sizeof(b.deviceText), f.deviceText);
    b.inputType = f.inputType;
    b.sign = f.sign;
    b.inputs[0] = f.number;
    b.inputs[1] = 0;
    c->inputCount = 1;
    if (twoWay && (f.source == INPUT_SOURCE_KEYBOARD || IsButtonFind(f.source, f.inputType)))
        return 2;
    b.forceInverted = InpIsForceInverted(&b, c->kind);
    return 0;
}
