// Bindings: the rules that tie a control to its inputs, the exchange record
// the game reads and sets them through, the validity check, the conflict
// test the options dialogs warn with, and the per-profile file
// "controls.txt". Devices are named by text (joystick instance GUID,
// plug-in controller identity) so a binding follows its device, not its
// place in a list.
#include "engine/core/file_replace.h"
#include "engine/core/str.h"
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick_table.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/input.h"
#include "engine/platform/plat_file.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// ---- Derived values ---------------------------------------------------------

int InpIsAnalogInput(int source, int inputType)
{
    // Keyboard keys, hats and buttons give 0. InpSetControlDesc and InpReadBinding store the
    // result in the control's analog field, so it has to follow each change of source or input
    // type.
    if (source == INPUT_SOURCE_JOYSTICK)
        return inputType == INP_JOY_AXIS;
    if (source == INPUT_SOURCE_PLUGIN)
        return inputType == INP_IPL_AXIS || inputType == INP_IPL_SLIDER || inputType == INP_IPL_DIAL;
    return 0;
}

// Tells how many entries of inputs[] the binding really uses. The loops in InpGetControlDesc and
// InpBindingsEqual run over this count, so a result of 0 means the binding shows no inputs and
// conflicts with nothing.
int InpCountBindingInputs(const ControlBinding* b, int kind)
{
    const bool twoWay = kind == CONTROL_KIND_TWO_WAY;
    switch (b->source) {
    case INPUT_SOURCE_KEYBOARD:
        return twoWay ? 2 : 1;
    // One axis or hat number covers both directions of a two-way control, so the kind makes no
    // difference here. Buttons and keys need one number per direction.
    case INPUT_SOURCE_JOYSTICK:
        if (b->inputType == INP_JOY_AXIS || b->inputType == INP_JOY_HAT)
            return 1;
        return b->inputType == INP_JOY_BUTTON ? (twoWay ? 2 : 1) : 0;
    case INPUT_SOURCE_PLUGIN:
        switch (b->inputType) {
        case INP_IPL_AXIS:
        case INP_IPL_HAT:
            return 1;
        // A slider or dial serves one-way controls; for a two-way one it counts as no input.
        case INP_IPL_SLIDER:
        case INP_IPL_DIAL:
            return twoWay ? 0 : 1;
        case INP_IPL_BUTTON:
            return twoWay ? 2 : 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// Sliders and dials are left out although InpIsAnalogInput counts them: this test is for inputs
// that have two halves told apart by sign.
static bool IsAxis(const ControlBinding* b)
{
    return (b->source == INPUT_SOURCE_JOYSTICK && b->inputType == INP_JOY_AXIS) ||
           (b->source == INPUT_SOURCE_PLUGIN && b->inputType == INP_IPL_AXIS);
}

static bool IsHat(const ControlBinding* b)
{
    return (b->source == INPUT_SOURCE_JOYSTICK && b->inputType == INP_JOY_HAT) ||
           (b->source == INPUT_SOURCE_PLUGIN && b->inputType == INP_IPL_HAT);
}

static bool IsButton(const ControlBinding* b)
{
    return (b->source == INPUT_SOURCE_JOYSTICK && b->inputType == INP_JOY_BUTTON) ||
           (b->source == INPUT_SOURCE_PLUGIN && b->inputType == INP_IPL_BUTTON);
}

// For a two-way axis the force is inverted when the binding is on the half above the centre (sign
// 0). For a hat the two low bits decide: input 6 is hat 1, direction 2, and gives 1; input 7 is
// hat 1, direction 3, and gives 0. The result is stored in the binding, so it must be worked out
// again whenever sign, inputs[0] or the kind changes.
int InpIsForceInverted(const ControlBinding* b, int kind)
{
    if (kind != CONTROL_KIND_TWO_WAY)
        return 0;
    if (IsAxis(b))
        return b->sign == 0;
    if (IsHat(b))
        return (b->inputs[0] & 3) == 1 || (b->inputs[0] & 3) == 2;
    return 0;
}

// ---- Validity ---------------------------------------------------------------

static int JoystickOfText(const char* text)
{
    const JoystickTable& t = InpJoystickTable();
    for (int i = 0; i < t.count; i++) {
        // Room for the 36 characters of a GUID in text form and the terminator.
        char guid[37];
        InpFormatGuid(t.joysticks[i].guid, guid);
        if (StrICmp1252(guid, text) == 0)
            return i;
    }
    return -1;
}

// Returns the position in the present controller list, or -1. Positions can change as devices come
// and go, which is why InpCheckBinding looks the text up again on each call.
static int ControllerOfIdentity(const char* text)
{
    for (int i = 0; i < IplGetControllerCount(); i++) {
        if (StrICmp1252(IplGetController(i)->info.identity, text) == 0)
            return i;
    }
    return -1;
}

// An axis half is usable when it spans more than 1 and a twentieth of the
// whole range; a two-way binding needs both halves.
static bool AxisUsable(int min, int max, int centre, int sign, int bipolar)
{
    // Wide: a damaged profile's calibration may hold any ints.
    const int64_t pos = int64_t{max} - centre, neg = int64_t{centre} - min, span = (int64_t{max} - min) / 20;
    // The other half of a two-way axis has to pass only this small test; the twentieth of the
    // range is asked of the half that sign selects.
    if (bipolar && (pos <= 1 || neg <= 1))
        return false;
    // With min 0, max 1000 and centre 960 the twentieth is 50. Sign 0 looks at the 40 steps above
    // the centre and is refused; sign 1 looks at the 960 below and is accepted.
    return sign == 0 ? (pos > 1 && pos >= span) : (neg > 1 && neg >= span);
}

// Looks at the first n numbers only, and limit itself is already outside. With a limit of 0, as
// for a controller without buttons, any number is refused.
static bool AllWithin(const ControlBinding* b, int n, int limit)
{
    for (int i = 0; i < n; i++) {
        if (b->inputs[i] < 0 || b->inputs[i] >= limit)
            return false;
    }
    return true;
}

// Returns 0 when the binding may stay and 1 when it must go. For joysticks and plug-in controllers
// it also writes deviceIndex, found from deviceText, so the text must be filled in before the call
// and the caller must pass the binding it means to keep.
int InpCheckBinding(ControlBinding* b, int bipolar)
{
    const int n = bipolar ? 2 : 1;
    switch (b->source) {
    case INPUT_SOURCE_KEYBOARD:
        return AllWithin(b, n, 256) ? 0 : 1;
    case INPUT_SOURCE_JOYSTICK: {
        b->deviceIndex = JoystickOfText(b->deviceText);
        // With the device absent the index stays at -1 and the input numbers are not checked at
        // all, since there is nothing to check them against. Code that uses deviceIndex must
        // therefore expect -1 in a valid binding.
        if (b->deviceIndex < 0)
            return 0; // kept for when the device returns
        const JoystickTable& t = InpJoystickTable();
        const Joystick& j = t.joysticks[b->deviceIndex];
        switch (b->inputType) {
        case INP_JOY_AXIS: {
            // inputs[0] is a place in the joystick's axisList, not the axis itself. The
            // calibration is looked up by the list's entry, so the range test has to come before
            // the list is read.
            if (b->inputs[0] < 0 || b->inputs[0] >= j.axisCount)
                return 1;
            const AxisCalibration* c = InpGetAxisCalibration(b->deviceIndex, j.axisList[b->inputs[0]]);
            return (c && AxisUsable(c->min, c->max, c->centre, b->sign, bipolar)) ? 0 : 1;
        }
        case INP_JOY_BUTTON:
            return AllWithin(b, n, PLAT_JOY_BUTTONS) ? 0 : 1;
        case INP_JOY_HAT:
            // Hat inputs are hat * 4 + direction, hence the factor 4. Only the first number is
            // tested because a hat uses one number even for a two-way control.
            return AllWithin(b, 1, PLAT_JOY_HATS * 4) ? 0 : 1;
        default:
            return 1;
        }
    }
    case INPUT_SOURCE_PLUGIN: {
        b->deviceIndex = ControllerOfIdentity(b->deviceText);
        if (b->deviceIndex < 0)
            return 0;
        const IplControllerInfo& info = IplGetController(b->deviceIndex)->info;
        const int first = b->inputs[0];
        switch (b->inputType) {
        case INP_IPL_AXIS:
            return (first >= 0 && first < info.axisCount &&
                    AxisUsable(info.axes[first][0], info.axes[first][1], info.axes[first][2], b->sign, bipolar))
                       ? 0
                       : 1;
        case INP_IPL_SLIDER:
            return (first >= 0 && first < info.sliderCount && info.sliderMax[first] >= 2) ? 0 : 1;
        case INP_IPL_BUTTON:
            return AllWithin(b, n, info.buttonCount) ? 0 : 1;
        case INP_IPL_HAT:
            // The test for negatives is needed beside the division: -1 / 4 is 0 in C++ and would
            // otherwise pass as hat 0.
            return (first >= 0 && first / 4 < info.hatCount) ? 0 : 1;
        case INP_IPL_DIAL:
            return (first >= 0 && first < info.dialCount) ? 0 : 1;
        default:
            return 1;
        }
    }
    // An unbound control ends up here too and gets 1, so InpSetControlDesc has to deal with
    // INPUT_SOURCE_NONE before it calls this check.
    default:
        return 1;
    }
}

// Returns 1 when the control was cleared, which includes one that had no binding to begin with. A
// binding whose device is merely absent survives.
int InpDropStaleBinding(InputControl* c)
{
    if (InpCheckBinding(&c->binding, c->kind == CONTROL_KIND_TWO_WAY) == 0)
        return 0;
    InpClearControl(c);
    return 1;
}

void InpDropStaleBindings()
{
    // Control ids start at 1 and the last one is INP_MAX_CONTROLS itself. Ids not in use come back
    // as null.
    for (int id = 1; id <= INP_MAX_CONTROLS; id++) {
        if (InputControl* c = InpLookupControl(id))
            InpDropStaleBinding(c);
    }
}

// ---- Exchange record --------------------------------------------------------

static void InputCaption(const ControlBinding* b, int number, BindingInput* out)
{
    // Stays empty when no branch below applies, so the copy at the end then gives an empty
    // caption. The early returns leave the caption alone and rely on the caller having cleared the
    // record.
    char text[100] = "";
    if (b->source == INPUT_SOURCE_KEYBOARD) {
        // A key is described by its character in extra and gets no caption text.
        InpGetKeyChar(&out->extra, number);
        return;
    }
    if (b->source == INPUT_SOURCE_JOYSTICK) {
        const JoystickTable& t = InpJoystickTable();
        if (b->deviceIndex < 0 || b->deviceIndex >= t.count)
            return;
        const Joystick& j = t.joysticks[b->deviceIndex];
        // The number is a place in axisList and is translated before the caption is asked for, the
        // same step as in InpCheckBinding.
        if (b->inputType == INP_JOY_AXIS && number >= 0 && number < j.axisCount) {
            InpGetAxisCaption(b->deviceIndex, j.axisList[number], text, sizeof(text));
        } else if (b->inputType == INP_JOY_BUTTON) {
            InpGetButtonCaption(b->deviceIndex, number, text, sizeof(text));
        } else if (b->inputType == INP_JOY_HAT && number >= 0 && number / 4 < PLAT_JOY_HATS) {
            // The caption belongs to the whole hat, so the direction is divided away: input 6 asks
            // for hat 1. What is known of the hat's directions goes into extra.
            InpGetPovCaption(b->deviceIndex, number / 4, text, sizeof(text));
            out->extra = static_cast<char>(j.hatUdlr[number / 4]);
        }
    } else if (b->source == INPUT_SOURCE_PLUGIN) {
        const PluginController* p = IplGetController(b->deviceIndex);
        if (!p || number < 0)
            return;
        if (b->inputType == INP_IPL_AXIS && number < 6) {
            StrCopy(text, sizeof(text), p->axisCaptions[number]);
        } else if (b->inputType == INP_IPL_SLIDER && number < 6) {
            // The controller keeps axis and slider captions in one array, six axes first, so
            // slider 2 has its caption at index 8.
            StrCopy(text, sizeof(text), p->axisCaptions[6 + number]);
        } else if (b->inputType == INP_IPL_BUTTON && number < 32) {
            StrCopy(text, sizeof(text), p->buttonCaptions[number]);
        } else if (b->inputType == INP_IPL_HAT && number / 4 < 2) {
            StrCopy(text, sizeof(text), p->hatCaptions[number / 4]);
            out->extra = static_cast<char>(p->hatUdlr[number / 4]);
        } else if (b->inputType == INP_IPL_DIAL && number < 8) {
            StrCopy(text, sizeof(text), p->dialCaptions[number]);
        }
    }
    StrCopy(out->caption, sizeof(out->caption), text);
}

// The record is cleared before the lookup, so a caller that ignores the result 1 for an unknown id
// sees an empty description and not old data.
int InpGetControlDesc(int id, BindingDesc* out)
{
    *out = BindingDesc{};
    const InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    const ControlBinding& b = c->binding;
    out->kind = c->kind;
    out->analog = c->analog;
    out->source = b.source;
    out->deviceIndex = b.deviceIndex;
    out->inputType = b.inputType;
    out->sign = b.sign;
    out->inputCount = c->inputCount;
    if (b.source == INPUT_SOURCE_JOYSTICK) {
        InpGetJoystickCaption(b.deviceIndex, out->deviceCaption, sizeof(out->deviceCaption));
        // A pad no controller profile knows is named as it names itself, so
        // that its bindings read "<pad> Axis1 <>" and not "J1 Axis1 <>".
        if (out->deviceCaption[0] == '\0')
            InpGetJoystickProduct(b.deviceIndex, out->deviceCaption, sizeof(out->deviceCaption));
    } else if (b.source == INPUT_SOURCE_PLUGIN) {
        if (const PluginController* p = IplGetController(b.deviceIndex))
            StrCopy(out->deviceCaption, sizeof(out->deviceCaption), p->caption);
    }
    for (int i = 0; i < c->inputCount && i < 2; i++) {
        out->inputs[i].number = b.inputs[i];
        InputCaption(&b, b.inputs[i], &out->inputs[i]);
    }
    return 0;
}

// Builds the new binding in a local copy and stores it in one step at the end. The caller names
// the device by index; the text that the control keeps is derived here from that index.
int InpSetControlDesc(int id, const BindingDesc* desc)
{
    InputControl* c = InpLookupControl(id);
    if (!c)
        return 1;
    const bool twoWay = c->kind == CONTROL_KIND_TWO_WAY;
    ControlBinding b{};
    b.source = desc->source;
    b.deviceIndex = desc->deviceIndex;
    b.inputType = desc->inputType;
    b.sign = desc->sign;
    b.inputs[0] = desc->inputs[0].number;
    b.inputs[1] = desc->inputs[1].number;
    // Everything is checked before anything changes: default keys, the
    // options and profiles all come through here, and a refusal must leave
    // the control as it was.
    if (b.source == INPUT_SOURCE_NONE) {
        // Unbinding touches just these three fields. The control's deadzone, gain and other
        // settings stay.
        c->binding = ControlBinding{};
        c->inputCount = 0;
        c->analog = 0;
        return 0;
    }
    if (b.source == INPUT_SOURCE_JOYSTICK) {
        if (InpFormatJoystickGuid(b.deviceIndex, b.deviceText) != 0)
            return 1;
    } else if (b.source == INPUT_SOURCE_PLUGIN) {
        const PluginController* p = IplGetController(b.deviceIndex);
        if (!p)
            return 1;
        StrCopy(b.deviceText, sizeof(b.deviceText), p->info.identity);
    } else if (b.source != INPUT_SOURCE_KEYBOARD) {
        return 1;
    }
    // Keys and buttons are the inputs that take a number for each direction, and one key for both
    // directions would cancel itself out. For an axis or hat the second number means nothing, so
    // it is not compared.
    const bool pairable = b.source == INPUT_SOURCE_KEYBOARD || IsButton(&b);
    if (twoWay && pairable && b.inputs[0] == b.inputs[1])
        return 1;
    // This comes after the device text is set because the check finds the device through that
    // text.
    if (InpCheckBinding(&b, twoWay) != 0)
        return 1;
    const int count = InpCountBindingInputs(&b, c->kind);
    // Numbers the binding does not use are zeroed, so leftovers from the caller's record never get
    // into the control.
    for (int i = count; i < 2; i++)
        b.inputs[i] = 0;
    b.forceInverted = InpIsForceInverted(&b, c->kind);
    c->binding = b;
    c->inputCount = count;
    c->analog = InpIsAnalogInput(b.source, b.inputType);
    return 0;
}

// ---- Conflicts --------------------------------------------------------------

static bool SameInput(const ControlBinding* a, int na, bool flagA, const ControlBinding* b, int nb, bool flagB)
{
    // Sign is compared only when both controls are one-way: one may use the upper half and the
    // other the lower half of an axis without conflict. A two-way control takes both halves, so
    // its flag makes the sign irrelevant. Testing only a is enough, since InpBindingsEqual has
    // already made sure that both have the same source and input type.
    if (IsAxis(a))
        return na == nb && ((flagA || flagB) || a->sign == b->sign);
    if (IsHat(a)) {
        // Only the direction bits: an up-down pair matches an up-down pair
        // whatever the hat number.
        if ((na & 1) != (nb & 1))
            return false;
        // Inputs 0 and 2 share the low bit and differ in the next one. Two one-way controls on
        // them do not conflict, but they do as soon as one of the controls is two-way and so takes
        // the whole pair.
        return (flagA || flagB) || (na & 2) == (nb & 2);
    }
    return na == nb;
}

// Works like a comparison: 0 means the two controls share an input, 1 means they do not. An
// unknown id and two unbound controls, whose input counts are 0, also give 1.
int InpBindingsEqual(int idA, int idB)
{
    const InputControl* a = InpLookupControl(idA);
    const InputControl* b = InpLookupControl(idB);
    if (!a || !b || a->binding.source != b->binding.source)
        return 1;
    const ControlBinding& ba = a->binding;
    const ControlBinding& bb = b->binding;
    if (ba.source == INPUT_SOURCE_JOYSTICK || ba.source == INPUT_SOURCE_PLUGIN) {
        if (StrICmp1252(ba.deviceText, bb.deviceText) != 0 || ba.inputType != bb.inputType)
            return 1;
    }
    // Set when one input number stands for both directions. Keys and buttons never set it, as
    // their two directions have separate numbers that the loops below compare one by one.
    const bool flagA = (IsAxis(&ba) || IsHat(&ba)) && a->kind == CONTROL_KIND_TWO_WAY;
    const bool flagB = (IsAxis(&bb) || IsHat(&bb)) && b->kind == CONTROL_KIND_TWO_WAY;
    // Each input of one control is held against each of the other, because the shared one may sit
    // in different places: keys 30 and 31 against 31 and 45 meet at i = 1, j = 0.
    for (int i = 0; i < a->inputCount && i < 2; i++) {
        for (int j = 0; j < b->inputCount && j < 2; j++) {
            if (SameInput(&ba, ba.inputs[i], flagA, &bb, bb.inputs[j], flagB))
                return 0;
        }
    }
    return 1;
}

// ---- "controls.txt" ---------------------------------------------------------
//
// White-space separated tokens; line breaks mean nothing on reading. One
// line per named control in slot order:
//   name [binding] deadzone linearity gain smoothing press release
//        ffb-enable ffb-max-force ffb-deadzone ffb-linearity
// binding, device texts as "%s ", numbers as "%d ", [second] only for a
// two-way control:
//   KEY key [second]               AXIS device axis sign
//   BUTTON device button [second]  POV device hat*4+direction
//   C_AXIS device axis sign        C_SLIDER device slider
//   C_BUTTON device button [second]
//   C_POV device hat*4+direction   C_DIAL device dial
// Floats "%f" in the "C" locale; each token is followed by one blank and the
// line ends with "\n" in place of the last blank.

static const size_t kMaxToken = 111;
// One mebibyte. InpLoadBindings stops collecting once it holds this much, so a huge file cannot
// fill the memory.
static const size_t kMaxFile = 1u << 20;

// Reads forward only and hands out views into text, so the string behind it must live unchanged as
// long as the reader and its tokens. A failed read has still used up its token.
struct TokenReader {
    std::string_view text;
    size_t at = 0;

    // False at the end. An over-long token is consumed whole and comes back
    // empty, so it matches no name, word or number.
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0; }
    bool Next(std::string_view* out)
    {
        while (at < text.size() && IsSpace(text[at]))
            at++;
        if (at >= text.size())
            return false;
        const size_t start = at;
        while (at < text.size() && !IsSpace(text[at]))
            at++;
        *out = text.substr(start, at - start);
        if (out->size() > kMaxToken)
            *out = std::string_view();
        return true;
    }
    // The whole token must be a number: for "12x" the parse stops early and the pointer test
    // fails, though *out already holds 12. Callers must go by the result, not by the value. A
    // number too large for an int fails as well.
    bool Int(int* out)
    {
        std::string_view t;
        if (!Next(&t) || t.empty())
            return false;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), *out);
        return r.ec == std::errc() && r.ptr == t.data() + t.size();
    }
    bool Float(float* out)
    {
        std::string_view t;
        if (!Next(&t) || t.empty())
            return false;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), *out);
        // from_chars also accepts "inf" and "nan"; the last test keeps them out of the control's
        // settings.
        return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(*out);
    }
    bool Text(char* out, size_t size)
    {
        std::string_view t;
        // size counts the terminator, so a token of exactly size characters is refused and not cut
        // short. A cut device text would name no device.
        if (!Next(&t) || t.empty() || t.size() >= size)
            return false;
        std::memcpy(out, t.data(), t.size());
        out[t.size()] = 0;
        return true;
    }
};

struct BindingWord {
    const char* word;
    int source, inputType;
    bool pair; // a two-way control reads a second number
    bool sign; // the number after the input is its sign
};

// Reading and writing both go by this table, so a row's flags fix the layout for both. Changing
// the flags of a row makes existing files read differently.
static const BindingWord kWords[] = {
    {"KEY", INPUT_SOURCE_KEYBOARD, 0, true, false},
    {"AXIS", INPUT_SOURCE_JOYSTICK, INP_JOY_AXIS, false, true},
    {"BUTTON", INPUT_SOURCE_JOYSTICK, INP_JOY_BUTTON, true, false},
    {"POV", INPUT_SOURCE_JOYSTICK, INP_JOY_HAT, false, false},
    {"C_AXIS", INPUT_SOURCE_PLUGIN, INP_IPL_AXIS, false, true},
    {"C_SLIDER", INPUT_SOURCE_PLUGIN, INP_IPL_SLIDER, false, false},
    {"C_BUTTON", INPUT_SOURCE_PLUGIN, INP_IPL_BUTTON, true, false},
    {"C_POV", INPUT_SOURCE_PLUGIN, INP_IPL_HAT, false, false},
    {"C_DIAL", INPUT_SOURCE_PLUGIN, INP_IPL_DIAL, false, false},
};

static const BindingWord* FindWord(std::string_view word)
{
    // The case has to match here, unlike control names, which InpLoadBindings compares without
    // regard to case.
    for (const BindingWord& w : kWords) {
        if (word == w.word)
            return &w;
    }
    return nullptr;
}

// Reads the rest of a control's line. A line without a binding word leaves
// the control unbound, as it was when written; a number that does not parse
// resets the control like an invalid binding, and reading goes on.
static void InpReadBinding(TokenReader* r, InputControl* c)
{
    const bool twoWay = c->kind == CONTROL_KIND_TWO_WAY;
    std::string_view word;
    // On an unbound line this takes the first settings number as the word. The numbers after it go
    // back to the loop in InpLoadBindings, which tries them as control names and passes over those
    // that match none.
    const BindingWord* w = r->Next(&word) ? FindWord(word) : nullptr;
    if (!w) {
        InpClearControl(c);
        return;
    }
    // The sign stays as it was unless the file says 1.
    ControlBinding b{};
    b.sign = c->binding.sign;
    b.source = w->source;
    b.inputType = w->inputType;
    bool ok = true;
    if (w->source != INPUT_SOURCE_KEYBOARD)
        ok = r->Text(b.deviceText, sizeof(b.deviceText));
    ok = ok && r->Int(&b.inputs[0]);
    // Whether a second number follows is not marked in the file; it depends on the control's kind.
    // The kind must therefore be the same as when the line was written, or the later numbers shift
    // by one place.
    if (ok && w->pair && twoWay)
        ok = r->Int(&b.inputs[1]);
    if (ok && w->sign) {
        int sign = 0;
        ok = r->Int(&sign);
        if (sign == 1)
            b.sign = 1;
    }
    // The settings are read into locals, so the control takes values only from a line that parsed
    // to its end. The order below must match the format string in InpSaveBindings.
    float deadzone = 0, linearity = 0, gain = 0, press = 0, release = 0, ffMax = 0, ffDead = 0, ffLin = 0;
    int smoothing = 0, ffEnable = 0;
    ok = ok && r->Float(&deadzone) && r->Float(&linearity) && r->Float(&gain) && r->Int(&smoothing) &&
         r->Float(&press) && r->Float(&release) && r->Int(&ffEnable) && r->Float(&ffMax) && r->Float(&ffDead) &&
         r->Float(&ffLin);
    if (!ok) {
        InpClearControl(c);
        return;
    }
    c->binding = b;
    c->analog = InpIsAnalogInput(b.source, b.inputType);
    c->deadzone = deadzone;
    c->linearity = linearity;
    c->gain = gain;
    c->smoothing = smoothing;
    c->pressRate = press;
    c->releaseRate = release;
    c->ffb.enable = ffEnable;
    c->ffb.maxForce = ffMax;
    c->ffb.deadzone = ffDead;
    c->ffb.linearity = ffLin;
    // Done on the control's own binding because the check fills in deviceIndex. For an absent
    // device it passes with -1, which keeps the binding and lets the next save write its device
    // text again.
    if (InpCheckBinding(&c->binding, twoWay) != 0) {
        InpClearControl(c);
        return;
    }
    c->inputCount = InpCountBindingInputs(&c->binding, c->kind);
    c->binding.forceInverted = InpIsForceInverted(&c->binding, c->kind);
}

// Returns 1 only when the file cannot be opened; a bad line resets its own control and does not
// fail the load. Controls that the file does not name keep what they had.
int InpLoadBindings(const char* path)
{
    FILE* file = PlatFileOpen(path, "rb");
    if (!file)
        return 1;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < kMaxFile)
        text.append(buffer, n);
    std::fclose(file);
    TokenReader r{text};
    std::string_view token;
    while (r.Next(&token)) {
        if (token.empty())
            continue;
        // A token is a view without a terminator, while the comparison takes a C string.
        const std::string name(token);
        for (int id = 1; id <= INP_MAX_CONTROLS; id++) {
            InputControl* c = InpLookupControl(id);
            if (c && !c->anonymous && StrICmp1252(c->name, name.c_str()) == 0) {
                // The same reader is passed on, so the binding's tokens are consumed there and the
                // loop goes on behind them.
                InpReadBinding(&r, c);
                break;
            }
        }
    }
    return 0;
}

static void Append(std::string* line, const char* format, ...) __attribute__((format(printf, 2, 3)));

static void Append(std::string* line, const char* format, ...)
{
    // Each call formats one piece. The longest numeric one is the settings line: eight floats of
    // at most 47 characters, two ints of at most 11 and ten separators make 408, well inside the
    // buffer.
    char piece[1024];
    va_list args;
    va_start(args, format);
    StrVPrintfC(piece, sizeof(piece), format, args);
    va_end(args);
    *line += piece;
}

static void InpWriteBinding(std::string* line, const InputControl* c)
{
    const ControlBinding& b = c->binding;
    const bool twoWay = c->kind == CONTROL_KIND_TWO_WAY;
    for (const BindingWord& w : kWords) {
        // For the keyboard the source alone selects the row, as the input type has no meaning
        // there. An unbound control matches no row and writes nothing, which is how InpReadBinding
        // recognises it.
        if (w.source != b.source || (b.source != INPUT_SOURCE_KEYBOARD && w.inputType != b.inputType))
            continue;
        Append(line, "%s ", w.word);
        if (b.source != INPUT_SOURCE_KEYBOARD)
            Append(line, "%s ", b.deviceText);
        Append(line, "%d ", b.inputs[0]);
        if (w.pair && twoWay)
            Append(line, "%d ", b.inputs[1]);
        // Any sign other than 0 is written as 1, the one value InpReadBinding takes as set.
        if (w.sign)
            Append(line, "%d ", b.sign != 0 ? 1 : 0);
        return;
    }
}

// The text is complete in memory before the file is begun. Anonymous controls are left out because
// the loader finds controls by name. The result is 1 when the file cannot be begun, otherwise that
// of the commit.
int InpSaveBindings(const char* path)
{
    std::string text;
    for (int id = 1; id <= INP_MAX_CONTROLS; id++) {
        const InputControl* c = InpLookupControl(id);
        if (!c || c->anonymous)
            continue;
        Append(&text, "%s ", c->name);
        InpWriteBinding(&text, c);
        Append(&text, "%f %f %f %d %f %f %d %f %f %f\n", c->deadzone, c->linearity, c->gain, c->smoothing, c->pressRate,
               c->releaseRate, c->ffb.enable, c->ffb.maxForce, c->ffb.deadzone, c->ffb.linearity);
    }
    FileReplace out;
    if (FileReplaceBegin(&out, path) != 0)
        return 1;
    std::fwrite(text.data(), 1, text.size(), out.file);
    return FileReplaceCommit(&out);
}
