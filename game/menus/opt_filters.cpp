// The shaping of a riding control as the sliders of "idd_input_options" show
// it, the strength of force feedback, the axis marker of the live gauges and
// the highlight of an active control.
#include <cmath>

#include "engine/core/maths.h"
#include "game/menus/menus.h"
#include "game/menus/opt_input.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

namespace {

// Smoothing speeds run from the fast rate at 0 % to the slow one at 100 %.
constexpr float kFastSpeed = 10.0f, kSlowSpeed = 3.0f;
// The lean gains span 100 % to 150 % (2 to the power 0.585).
constexpr float kLeanGainTop = 0.585f;

// These rows hold their gain as a power of two from 0 to kLeanGainTop, shown in 30 slider steps.
// OptGainSteps, OptGainToSlider and OptSliderToGain must all agree on which rows belong here.
bool LeanGainRow(int row)
{
    return row == CTRL_LEAN || row == CTRL_FBLEAN || row == CTRL_LRLEAN;
}

// These rows hold a gain from -1 to 1 in 100 steps, which as a power of two is 50 % to 200 %, with
// the middle at 100 %.
bool BrakeGainRow(int row)
{
    return row == CTRL_BRAKE || row == CTRL_REARBRAKE;
}

} // namespace

// ---- Scales ----------------------------------------------------------------------------

int OptDeadzoneToSlider(float d)
{
    if (d <= 0)
        return 0;
    if (d >= 0.5f)
        return 50;
    // One step is one hundredth, so 0.2 shows as 20. The checks above pin values outside 0 to 0.5
    // to the ends of the 50-step slider.
    return MthRoundInt(100.0 * d);
}

float OptSliderToDeadzone(int v)
{
    return static_cast<float>(v) / 100.0f;
}

// The scale runs backwards and has two halves: 2 is at 0, 0 at 100 and -0.5 at 200. So 1.0 shows
// as 50 and -0.25 as 150.
int OptLinearityToSlider(float k)
{
    if (k <= -0.5f)
        return 200;
    if (k >= 2.0f)
        return 0;
    if (k < 0)
        return MthRoundInt(k / -0.5 * 100.0) + 100;
    return MthRoundInt(100.0 * (1.0 - k / 2.0));
}

// Inverse of OptLinearityToSlider with the same break at 100: 50 gives 1.0 and 150 gives -0.25.
float OptSliderToLinearity(int v)
{
    if (v < 100)
        return (1.0f - static_cast<float>(v) / 100.0f) * 2.0f;
    return static_cast<float>(v - 100) / 100.0f * -0.5f;
}

int OptSpeedToSlider(float s)
{
    // Both differences are negative between the two speeds, so the fraction grows as the speed
    // falls: 6.5 gives -3.5 / -7 = 0.5, slider 50.
    const double f = (s - kFastSpeed) / (kSlowSpeed - kFastSpeed);
    if (f <= 0)
        return 0;
    if (f >= 1)
        return 100;
    return MthRoundInt(100.0 * f);
}

float OptSliderToSpeed(int v)
{
    return kFastSpeed + static_cast<float>(v) / 100.0f * (kSlowSpeed - kFastSpeed);
}

// Zero means that the row has no adjustable gain; OptShowFilters then disables the slider, and the
// slider handler of the input dialog leaves the gain alone.
int OptGainSteps(int row)
{
    if (LeanGainRow(row))
        return 30;
    if (BrakeGainRow(row))
        return 100;
    return 0;
}

int OptGainToSlider(int row, float g)
{
    if (LeanGainRow(row)) {
        if (g <= 0)
            return 0;
        if (g >= kLeanGainTop)
            return 30;
        // Half of the lean span, 0.2925, gives 15 of 30 steps, which is a factor of about 1.22.
        return MthRoundInt(30.0 * g / kLeanGainTop);
    }
    if (BrakeGainRow(row)) {
        if (g <= -1)
            return 0;
        if (g >= 1)
            return 100;
        // Moves -1 to 1 onto 0 to 100, so a gain of 0 stands at 50 and 0.5 at 75.
        return MthRoundInt(100.0 * (g + 1.0) / 2.0);
    }
    return 0;
}

float OptSliderToGain(int row, int v)
{
    if (LeanGainRow(row))
        return static_cast<float>(v) / 30.0f * kLeanGainTop;
    if (BrakeGainRow(row))
        return -1.0f + static_cast<float>(v) / 100.0f * 2.0f;
    return 0;
}

// Solves the formula of OptStrengthForce for the position: a force of 100 gives 7500 / 12500 =
// 0.6, position 75. The sign carries only the direction and is dropped; zero is caught first
// because it would divide by zero.
int OptStrengthPosition(float maxForce)
{
    const double m = std::fabs(static_cast<double>(maxForce));
    if (m == 0)
        return 0;
    const double s = (10000.0 - 25.0 * m) / (125.0 * m);
    if (s < 0)
        return 0;
    if (s > 1)
        return 125;
    return MthRoundInt(125.0 * s);
}

// The force falls as the slider rises: 400 at position 0, 100 at 75 and about 66.7 at 125. The
// sign of the previous force is kept, so moving the strength does not undo the reverse setting.
float OptStrengthForce(int v, float previous)
{
    const float m = 10000.0f / (25.0f + static_cast<float>(v));
    return previous < 0 ? -m : m;
}

// ---- Showing the shaping -----------------------------------------------------------------

// Steps, range and value in that order, as the widget wants them.
static void SetSlider(int dialog, const char* name, int steps, int value, int enable)
{
    const int item = GamDialogItem(dialog, name);
    const int range[2] = {0, steps};
    EngGuiSliderSetSteps(item, steps);
    EngGuiSliderSetRange(item, range);
    EngGuiSliderSetValue(item, value);
    EngGuiEnableItem(item, enable);
}

int OptShowFilters(int dialog)
{
    const int row = gOptionsState.filterRow;
    // Nothing in the dialog is touched for a row out of range, and 1 is returned; the row indexes
    // ridingWork below.
    if (row < 0 || row >= CTL_RIDING_COUNT)
        return 1;
    const int control = gOptionsState.ridingWork[row];
    float deadzone = 0, linearity = 0, gain = 0, press = 0, release = 0;
    int smoothing = 0;
    EngInpGetControlDeadzone(control, &deadzone);
    EngInpGetControlLinearity(control, &linearity);
    EngInpGetControlGain(control, &gain);
    EngInpGetControlSmoothing(control, &smoothing, &press, &release);
    BindingDesc desc;
    EngInpGetControlDesc(control, &desc);
    SetSlider(dialog, "ID_DEADZONE", 50, OptDeadzoneToSlider(deadzone), 1);
    SetSlider(dialog, "ID_LINEARITY", 200, OptLinearityToSlider(linearity), 1);
    const int check = GamDialogItem(dialog, "ID_SMOOTH");
    EngGuiSetItemState(check, smoothing != 0);
    EngGuiEnableItem(check, desc.analog != 0);
    // With smoothing off there are no speeds to show, so both sliders go to 0 and are disabled.
    SetSlider(dialog, "ID_SMOOTHPRESS", 100, smoothing ? OptSpeedToSlider(press) : 0, smoothing != 0);
    SetSlider(dialog, "ID_SMOOTHRELEASE", 100, smoothing ? OptSpeedToSlider(release) : 0, smoothing != 0);
    // The number of steps depends on the row, 30 for the lean rows and 100 for the brakes, so it
    // is set anew whenever another row is shown.
    const int steps = OptGainSteps(row);
    SetSlider(dialog, "ID_GAIN", steps, OptGainToSlider(row, gain), steps > 0);
    return 0;
}

// ---- Drawing ----------------------------------------------------------------------------

void OptDrawAxisMarker(float x1, float y1, float x2, float y2, int colour, float size, float x, float y)
{
    // Callers give coordinates on a 1600 by 900 screen; the division turns them into fractions of
    // it.
    EngDrwRectOutline(x1 / 1600.0f, y1 / 900.0f, x2 / 1600.0f, y2 / 900.0f, static_cast<int>(0xff000000u));
    // Positive y moves the marker up.
    const float cx = (x1 + x2) / 2 + x * (x2 - x1) / 2;
    // Screen y grows downwards, hence the minus. With y1 = 720, y2 = 810 and y = 1 the centre lies
    // at 765 - 45 = 720, the top edge, and half of the marker reaches beyond it.
    const float cy = (y1 + y2) / 2 - y * (y2 - y1) / 2;
    const float h = size / 2;
    EngDrwRectFilled((cx - h) / 1600.0f, (cy - h) / 900.0f, (cx + h) / 1600.0f, (cy + h) / 900.0f, colour);
}

int OptHighlightActiveControl(int dialog, const char* item, int set, int row, int colour)
{
    const OptionsState& s = gOptionsState;
    int control = 0, kind = 0;
    // Each set has its own work table and row count, so the row is checked against the table it
    // will index. An unknown set or row returns 1 without drawing.
    if (set == OPT_SET_RIDING && row >= 0 && row < CTL_RIDING_COUNT) {
        control = s.ridingWork[row];
        kind = gRidingActions[row].kind;
    } else if (set == OPT_SET_REPLAY && row >= 0 && row < CTL_REPLAY_COUNT) {
        control = s.replayWork[row];
        kind = gReplayActions[row].kind;
    } else if (set == OPT_SET_UI && row >= 0 && row < CTL_SYSTEM_COUNT) {
        control = s.uiWork[row];
        kind = gSystemActions[row].kind;
    } else {
        return 1;
    }
    float value = 0;
    EngInpGetControlValue(control, &value);
    // Half travel counts as active. Only a two-way control can also be active on its negative
    // side.
    const bool active = value >= 0.5f || (kind == CONTROL_KIND_TWO_WAY && value <= -0.5f);
    if (!active)
        return 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (EngGuiGetItemRect(GamDialogItem(dialog, item), &x1, &y1, &x2, &y2) == 0)
        EngDrwRectFilled(x1, y1, x2, y2, colour);
    return 0;
}
