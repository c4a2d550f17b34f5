// The joystick table, quirks, polling and captions. Devices are found
// once at start; each keeps its index (the device index of bindings) for the
// whole run. A device opened at the first attach stays open until shutdown:
// a detach only stops reading it, so force effects survive display changes.
#include "engine/input/inp_joystick.h"
#include "engine/input/inp_joystick_table.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/platform/plat_joystick.h"

#include <cstdio>
#include <cstring>

// Listed in slot order, because both SlotOfName and InpGetJoystickAxisName use the position as the
// slot number. Names may have at most 7 characters: the latter copies into 8 bytes.
static const char* const kSlotNames[INP_JOY_SLOTS] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider1", "Slider2"};
static const int kReopenPolls = 120; // a gone device is looked for about every two seconds
// The platform layer's raw axis readings.
static const int kRawAxisMin = -32768, kRawAxisMax = 32767;

// Static storage starts zeroed, so before InpStartJoysticks the count is 0 and Get refuses each
// index.
static JoystickTable sJoy;

// Returned for writing: the force feedback code keeps its effect handles in the axis slots of this
// table.
JoystickTable& InpJoystickTable()
{
    return sJoy;
}

// Each side of the centre is scaled by its own half. With min 0, centre 400 and max 1000, raw 700
// gives 0.5 and raw 200 gives -0.5. The result is not clamped, so a raw value past max gives more
// than 1.
float InpCalibrate(const AxisCalibration* c, int raw)
{
    if (raw > c->centre) {
        const int half = c->max - c->centre;
        // A half narrower than 1 has no usable range; 0 avoids a division by zero and a flipped
        // sign when the limits are out of order.
        return half < 1 ? 0.0f : static_cast<float>(raw - c->centre) / half;
    }
    const int half = c->centre - c->min;
    return half < 1 ? 0.0f : static_cast<float>(raw - c->centre) / half;
}

static Joystick* Get(int joystick)
{
    return (joystick >= 0 && joystick < sJoy.count) ? &sJoy.joysticks[joystick] : nullptr;
}

// Gives the working calibration while the slot is switched to it, else the saved one. Neither
// index is checked, so callers must pass a valid device and slot.
AxisCalibration* InpSlotCalibration(int joystick, int slot)
{
    Joystick& j = sJoy.joysticks[joystick];
    return j.slots[slot].usesWorking ? &j.slots[slot].working : &sJoy.saved[joystick].axes[slot];
}

static int SlotOfName(const char* name)
{
    for (int s = 0; s < INP_JOY_SLOTS; s++) {
        if (name && StrICmp1252(name, kSlotNames[s]) == 0)
            return s;
    }
    return -1;
}

// ---- Start ------------------------------------------------------------------

static void ReadQuirks(const char* file)
{
    // Reset before the file is opened, so a missing file means no quirks rather than those of an
    // earlier start.
    sJoy.quirkCount = 0;
    int cfg = 0;
    if (!file || CfgOpen(&cfg, file) != 0)
        return;
    static const char* const kAxisKeys[INP_JOY_SLOTS] = {"x", "y", "z", "rx", "ry", "rz", "slider1", "slider2"};
    for (int i = 0; i < INP_MAX_QUIRKS; i++) {
        JoystickQuirk q{};
        // Entries must be numbered from 0 without gaps, as the first missing name ends the list.
        if (CfgReadString(cfg, q.name, sizeof(q.name), "joystick%d/name", i) != 0)
            break;
        int v = 0;
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            // Cleared before each read, so that a missing key cannot take over the value of the
            // key before it.
            v = 0;
            CfgReadInt(cfg, &v, "joystick%d/%s", i, kAxisKeys[s]);
            q.axes[s] = v != 0;
        }
        for (int h = 0; h < 4; h++) {
            v = 0;
            // Hats and buttons count from 1 in the file and from 0 in the table: pov1 fills
            // hats[0].
            CfgReadInt(cfg, &v, "joystick%d/pov%d", i, h + 1);
            q.hats[h] = v != 0;
        }
        for (int b = 0; b < 32; b++) {
            v = 0;
            CfgReadInt(cfg, &v, "joystick%d/button%d", i, b + 1);
            q.buttons[b] = v != 0;
        }
        sJoy.quirks[sJoy.quirkCount++] = q;
    }
    CfgClose(cfg);
}

static void AddJoystick(const PlatJoyInfo& info)
{
    // Appends at the current count without a check of its own; the loop in InpStartJoysticks keeps
    // the count below INP_MAX_JOYSTICKS.
    Joystick& j = sJoy.joysticks[sJoy.count];
    j = Joystick{};
    StrCopy(j.product, sizeof(j.product), info.name);
    StrCopy(j.display, sizeof(j.display), info.name);
    int counter = 1;
    for (int k = 0; k < sJoy.count; k++) {
        // The name under test changes as the loop runs. A third "Wheel" matches the first and
        // becomes "Wheel (2)", then matches the second and becomes "Wheel (3)". Only the display
        // name is numbered; the product stays as it is, because quirks are matched on it.
        if (StrICmp1252(sJoy.joysticks[k].display, j.display) == 0) {
            counter++;
            // Formatted wide, then cut to the field.
            char numbered[80];
            std::snprintf(numbered, sizeof(numbered), "%.56s (%d)", info.name, counter);
            StrCopy(j.display, sizeof(j.display), numbered);
        }
    }
    std::memcpy(j.guid, info.guid, 16);
    StrCopy(j.instanceName, sizeof(j.instanceName), info.name);
    j.forceFeedback = info.forceFeedback;
    // SDL axis i is slot i: X..Rz, then the first two sliders.
    for (int s = 0; s < info.axes && s < INP_JOY_SLOTS; s++) {
        j.slots[s].present = 1;
        // axisIndex and axisList are inverse maps between slot and list position and must be
        // changed together.
        j.slots[s].axisIndex = j.axisCount;
        j.slots[s].ffActuator = s < info.forceAxes;
        j.axisList[j.axisCount++] = s;
    }
    // Slots 6 and 7 are the sliders, so a device with 8 axes has two and one with 6 has none.
    j.sliderCount = j.axisCount > 6 ? j.axisCount - 6 : 0;
    for (uint32_t& hat : j.current.hats)
        hat = PLAT_JOY_HAT_CENTRED;
    // Copied after the hats are centred, so that reference starts out equal to the state at rest.
    j.reference = j.current;
    sJoy.count++;
}

// Makes entry i of the saved table describe joystick i and switches each slot back to its saved
// calibration. It overwrites the ranges of present axes, so values for InpSetAxisCalibrationByName
// have to be set after it.
void InpBindSavedCalibration()
{
    sJoy.savedCount = sJoy.count;
    for (int i = 0; i < sJoy.count; i++) {
        const Joystick& j = sJoy.joysticks[i];
        SavedCalibration& e = sJoy.saved[i];
        std::memcpy(e.guid, j.guid, 16);
        StrCopy(e.product, sizeof(e.product), j.product);
        e.axisCount = j.axisCount;
        std::memcpy(e.axisList, j.axisList, sizeof(e.axisList));
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            sJoy.joysticks[i].slots[s].usesWorking = 0;
            // Until calib.txt or a controller profile says better, an axis
            // spans the whole raw range about 0: a pad nobody calibrated
            // can still be captured and ridden.
            if (j.slots[s].present)
                e.axes[s] = {kRawAxisMin, kRawAxisMax, 0};
        }
    }
}

int InpStartJoysticks(const char* quirkFile)
{
    sJoy.count = 0;
    sJoy.savedCount = 0;
    sJoy.reading = 0;
    // A fresh start looks for gone devices on its own schedule, not on the
    // one a previous start left half run.
    sJoy.pollsSinceReopen = 0;
    // InpBindSavedCalibration fills present axes only; the others rely on this clearing for a
    // centre of 0.
    std::memset(sJoy.saved, 0, sizeof(sJoy.saved));
    int failed = 0;
    // A failed start still runs the steps below with no devices, so the table stays consistent and
    // the services answer with a count of 0.
    if (PlatJoyInit() != 0) {
        failed = 1;
    } else {
        sJoy.started = 1;
        const int n = PlatJoyCount();
        for (int index = 0; index < n && sJoy.count < INP_MAX_JOYSTICKS; index++) {
            PlatJoyInfo info;
            // A device that cannot be described leaves no gap, so table indexes can differ from
            // the platform's. That is why devices are opened by GUID and not by index.
            if (PlatJoyDescribe(index, &info) == 0)
                AddJoystick(info);
        }
    }
    ReadQuirks(quirkFile);
    InpBindSavedCalibration();
    return failed;
}

int InpOpenJoysticks()
{
    // A device that will not open is skipped; the others still work.
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        // Handles kept since an earlier attach are reused, as opening again would lose the effects
        // that belong to them.
        if (j.handle == 0)
            j.handle = PlatJoyOpen(j.guid);
    }
    // Set even when nothing opened, because InpPollJoysticks is what tries missing devices again.
    sJoy.reading = 1;
    return 0;
}

int InpCloseJoysticks()
{
    // From here polls return at once, and current keeps its last reading until InpOpenJoysticks
    // runs again.
    sJoy.reading = 0;
    return 0;
}

void InpStopJoysticks()
{
    for (int i = 0; i < sJoy.count; i++) {
        PlatJoyClose(sJoy.joysticks[i].handle);
        sJoy.joysticks[i].handle = 0;
        for (AxisSlot& slot : sJoy.joysticks[i].slots)
            slot.effect = 0;
    }
    // Set only by a successful PlatJoyInit and cleared below, so each start is shut down once.
    if (sJoy.started)
        PlatJoyShutdown();
    sJoy.started = 0;
    sJoy.reading = 0;
}

// ---- Poll -------------------------------------------------------------------

// A device that has gone reads at rest, axes on their centres: its last state
// would hold a throttle open.
static void SetAtRest(int index)
{
    Joystick& j = sJoy.joysticks[index];
    std::memset(&j.current, 0, sizeof(j.current));
    for (uint32_t& hat : j.current.hats)
        hat = PLAT_JOY_HAT_CENTRED;
    // The centre is what InpCalibrate turns into 0. For an axis of 0..1000 with centre 500, the
    // zero left by memset would read as -1.
    for (int s = 0; s < INP_JOY_SLOTS; s++)
        j.current.axes[s] = InpSlotCalibration(index, s)->centre;
}

void InpPollJoysticks()
{
    if (!sJoy.reading)
        return;
    PlatJoyUpdate();
    // One counter serves all devices, so a device that has gone waits between one poll and a full
    // interval for its next attempt.
    const bool tryReopen = ++sJoy.pollsSinceReopen >= kReopenPolls;
    if (tryReopen)
        sJoy.pollsSinceReopen = 0;
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        if (j.handle && !PlatJoyIsAttached(j.handle)) {
            // Its force effects went with the handle.
            PlatJoyClose(j.handle);
            j.handle = 0;
            // The slots must be emptied with the handle, or later force calls would use effects
            // that no longer exist.
            for (AxisSlot& slot : j.slots)
                slot.effect = 0;
        }
        // The device comes back under its old index, so bindings to it work again. Its effects do
        // not: the slots stay empty until one is created anew.
        if (j.handle == 0 && tryReopen)
            j.handle = PlatJoyOpen(j.guid);
        // A failed read also counts as at rest but keeps the handle, so the next poll reads it
        // again. The quirks are skipped, as everything is already neutral.
        if (j.handle == 0 || PlatJoyRead(j.handle, &j.current) != 0) {
            SetAtRest(i);
            continue;
        }
        // There is no stop at the first match: several entries for one product add up, and each
        // device of that product is affected.
        for (int q = 0; q < sJoy.quirkCount; q++) {
            const JoystickQuirk& quirk = sJoy.quirks[q];
            if (StrICmp1252(quirk.name, j.product) != 0)
                continue;
            for (int s = 0; s < INP_JOY_SLOTS; s++) {
                // An ignored axis is held at its calibrated centre, so it reads 0 after
                // InpCalibrate whatever the device reports.
                if (quirk.axes[s])
                    j.current.axes[s] = InpSlotCalibration(i, s)->centre;
            }
            for (int h = 0; h < 4; h++) {
                if (quirk.hats[h])
                    j.current.hats[h] = PLAT_JOY_HAT_CENTRED;
            }
            for (int b = 0; b < 32; b++) {
                if (quirk.buttons[b])
                    j.current.buttons[b] = 0;
            }
        }
    }
}

// ---- Services ---------------------------------------------------------------

int InpGetJoystickCount(int* out)
{
    *out = sJoy.count;
    return 0;
}

int InpGetJoystickName(int joystick, char* out)
{
    const Joystick* j = Get(joystick);
    out[0] = 0;
    if (!j)
        return 1;
    // The caller's buffer must be as large as the display field, since no size is passed in.
    StrCopy(out, sizeof(j->display), j->display);
    return 0;
}

int InpGetJoystickAxisCount(int joystick, int* out)
{
    const Joystick* j = Get(joystick);
    *out = j ? j->axisCount : 0;
    return j ? 0 : 1;
}

int InpGetJoystickAxisName(int joystick, int axis, char* out)
{
    out[0] = 0;
    // The axis is a slot number here, not a position in axisList, and a name is given even for a
    // slot the device lacks.
    if (!Get(joystick) || axis < 0 || axis >= INP_JOY_SLOTS)
        return 1;
    StrCopy(out, 8, kSlotNames[axis]);
    return 0;
}

int InpGetJoystickAxisRaw(int joystick, int axis, int* out)
{
    *out = 0;
    const Joystick* j = Get(joystick);
    if (!j || axis < 0 || axis >= INP_JOY_SLOTS)
        return 1;
    *out = j->current.axes[axis];
    return 0;
}

int InpGetJoystickAxisRange(int joystick, int axis, int* min, int* max)
{
    *min = *max = 0;
    const Joystick* j = Get(joystick);
    // An absent axis gives 1 with the range 0, 0. The values come from the measured limits, not
    // from the calibration in use.
    if (!j || axis < 0 || axis >= INP_JOY_SLOTS || !j->slots[axis].present)
        return 1;
    *min = j->slots[axis].measuredMin;
    *max = j->slots[axis].measuredMax;
    return 0;
}

// ---- For bindings and controller profiles -----------------------------------

const AxisCalibration* InpGetAxisCalibration(int joystick, int slot)
{
    const Joystick* j = Get(joystick);
    if (!j || slot < 0 || slot >= INP_JOY_SLOTS || !j->slots[slot].present)
        return nullptr;
    // Points into the table, so later edits show through it. Fetch it again after a slot switches
    // between working and saved calibration.
    return InpSlotCalibration(joystick, slot);
}

int InpGetJoystickSlotRaw(int joystick, int slot)
{
    const Joystick* j = Get(joystick);
    // An invalid index gives 0, which looks the same as a real reading of 0.
    return (j && slot >= 0 && slot < INP_JOY_SLOTS) ? j->current.axes[slot] : 0;
}

int InpHasFileCalibration(int joystick)
{
    const Joystick* j = Get(joystick);
    return j ? j->fileCalibration : 0;
}

int InpSetAxisCalibrationByName(int joystick, const char* axis, int min, int max, int centre)
{
    const int slot = SlotOfName(axis);
    if (!Get(joystick) || slot < 0)
        return 1;
    // Writes the saved calibration only. A slot that uses its working one keeps it until
    // usesWorking is cleared.
    sJoy.saved[joystick].axes[slot] = {min, max, centre};
    return 0;
}

int InpGetJoystickProduct(int joystick, char* out, int size)
{
    const Joystick* j = Get(joystick);
    StrCopy(out, size, j ? j->product : "");
    return j ? 0 : 1;
}

int InpFormatJoystickGuid(int joystick, char* out)
{
    const Joystick* j = Get(joystick);
    out[0] = 0;
    if (!j)
        return 1;
    InpFormatGuid(j->guid, out);
    return 0;
}

int InpSetJoystickCaption(int joystick, const char* caption)
{
    Joystick* j = Get(joystick);
    if (!j)
        return 1;
    // A null caption clears the stored one.
    StrCopy(j->caption, sizeof(j->caption), caption ? caption : "");
    return 0;
}

int InpGetJoystickCaption(int joystick, char* out, int size)
{
    const Joystick* j = Get(joystick);
    // The output is written in either case, so after a return of 1 it holds an empty string and no
    // stale text.
    StrCopy(out, size, j ? j->caption : "");
    return j ? 0 : 1;
}

int InpSetAxisCaption(int joystick, const char* axis, const char* caption)
{
    Joystick* j = Get(joystick);
    // Captions are set by axis name but read back by slot number in InpGetAxisCaption.
    const int slot = SlotOfName(axis);
    if (!j || slot < 0)
        return 1;
    StrCopy(j->slots[slot].caption, sizeof(j->slots[slot].caption), caption ? caption : "");
    return 0;
}

int InpGetAxisCaption(int joystick, int slot, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && slot >= 0 && slot < INP_JOY_SLOTS;
    StrCopy(out, size, ok ? j->slots[slot].caption : "");
    return ok ? 0 : 1;
}

int InpSetButtonCaption(int joystick, int button, const char* caption)
{
    Joystick* j = Get(joystick);
    if (!j || button < 0 || button >= 32)
        return 1;
    StrCopy(j->buttonCaptions[button], sizeof(j->buttonCaptions[button]), caption ? caption : "");
    return 0;
}

int InpGetButtonCaption(int joystick, int button, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && button >= 0 && button < 32;
    StrCopy(out, size, ok ? j->buttonCaptions[button] : "");
    return ok ? 0 : 1;
}

int InpSetPovCaption(int joystick, int hat, const char* caption, int udlrFlags)
{
    Joystick* j = Get(joystick);
    if (!j || hat < 0 || hat >= 4)
        return 1;
    StrCopy(j->hatCaptions[hat], sizeof(j->hatCaptions[hat]), caption ? caption : "");
    // Only the low 8 bits are kept.
    j->hatUdlr[hat] = static_cast<uint8_t>(udlrFlags);
    return 0;
}

int InpGetPovCaption(int joystick, int hat, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && hat >= 0 && hat < 4;
    StrCopy(out, size, ok ? j->hatCaptions[hat] : "");
    return ok ? 0 : 1;
}

int InpGetJoystickButton(int joystick, int button)
{
    const Joystick* j = Get(joystick);
    // Bit 0x80 marks a pressed button; the comparison turns it into a plain 1 or 0, and an invalid
    // index reads as not pressed.
    return (j && button >= 0 && button < 32) ? (j->current.buttons[button] & 0x80) != 0 : 0;
}

uint32_t InpGetJoystickHat(int joystick, int hat)
{
    const Joystick* j = Get(joystick);
    // An invalid device or hat reads as centred, so a caller sees no direction pressed.
    return (j && hat >= 0 && hat < 4) ? j->current.hats[hat] : PLAT_JOY_HAT_CENTRED;
}
