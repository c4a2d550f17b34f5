// Controller profiles: reading the profile files of a folder, making one
// profile per connected joystick of a model and one per plug-in controller of
// a template's model, the captions they give devices, and applying a profile
// to the game's controls or comparing the controls with it.
#include "engine/input/inp_profiles.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick_table.h"
#include "engine/input/inp_plugins.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns profile files into ControllerProfile records and moves their settings onto controls.
// InpLoadProfiles reads the files: a joystick file yields one profile per matching device at once,
// while a plug-in file is kept as a template that InpMatchPluginProfiles copies for the
// controllers found. InpApplyProfile and InpProfileDiffers then take a profile by index and look
// its controls up by name in the caller's list. All of it shares sPro, and custom keys must be
// added after InpResetProfiles and before loading, because files are read against the key list of
// that moment.
constexpr int kNameSize = INP_PROFILE_NAME_SIZE;

enum ProfileKind {
    PROFILE_JOYSTICK = 0,
    PROFILE_PLUGIN = 1,
};

struct ProfileControl {
    char name[kNameSize];
    // Its deviceIndex repeats the profile's device; PointAt keeps the two equal when a plug-in
    // profile moves.
    BindingDesc binding; // source, device index, input type, sign and numbers
    float linearity, deadzone, gain;
    int smoothing;
    float press, release;
    int ffEnable;
    // maxForce is kept as the file gives it; the force scale comes in only when a profile is
    // applied or compared.
    float maxForce, ffDeadzone, ffLinearity;
};

struct ControllerProfile {
    char name[kNameSize];
    char caption[kNameSize];
    int kind; // ProfileKind
    // Index into the joystick table or the plug-in controller list, depending on kind.
    int device;
    int instance; // 0 for the first device of the model, 1 for the second ...
    int calibrationCount;
    struct {
        char axis[kNameSize];
        int min, max, centre;
    } calibration[INP_JOY_SLOTS];
    int axisCaptionCount;
    struct {
        char internal[kNameSize];
        char caption[kNameSize];
    } axisCaptions[12];
    char buttonCaptions[32][kNameSize];
    char hatCaptions[4][kNameSize];
    int hatUdlr[4];
    char dialCaptions[8][kNameSize];
    int controlCount;
    ProfileControl controls[INP_MAX_PROFILE_CONTROLS];
    // Values in the order of sPro.keys.
    float custom[INP_MAX_PROFILE_CUSTOM_KEYS];
};

// A plug-in profile that has no controller yet: its device stays 0, and only copies of it go
// through PointAt.
struct ProfileTemplate {
    char name[kNameSize];
    int productCount;
    char products[4][kNameSize];
    ControllerProfile profile;
};

struct CustomKey {
    char name[kNameSize];
    int kind; // ProfileKeyKind
};

static struct {
    int count;
    ControllerProfile profiles[INP_MAX_PROFILES];
    int templateCount;
    ProfileTemplate templates[INP_MAX_PROFILE_TEMPLATES];
    int keyCount;
    CustomKey keys[INP_MAX_PROFILE_CUSTOM_KEYS];
    // Factor on each profile's maxForce, taken from the last InpLoadProfiles call and left alone
    // by InpResetProfiles.
    float forceScale;
} sPro;

// Null outside 0..count-1, which the services turn into a return of 1.
static const ControllerProfile* Profile(int index)
{
    return (index >= 0 && index < sPro.count) ? &sPro.profiles[index] : nullptr;
}

// The second and later devices of a model: "%s #%d" with the instance + 1.
static void NumberedName(char* out, int size, const char* name, int instance)
{
    // Instance 0 keeps the bare name, so two devices become "Pad" and "Pad #2".
    if (instance == 0) {
        StrCopy(out, size, name);
    } else {
        // Formatted wide, then cut to the field.
        char numbered[112];
        // At most 90 characters of name, the two of " #", 10 digits and the ending zero make 103
        // bytes, within the 112.
        std::snprintf(numbered, sizeof(numbered), "%.90s #%d", name, instance + 1);
        StrCopy(out, size, numbered);
    }
}

// ---- Reading ----------------------------------------------------------------

static int ReadInt(int cfg, const char* format, int n)
{
    int v = 0;
    CfgReadInt(cfg, &v, format, n);
    return v;
}

// A file's 1-based input number as an index; INT_MIN, which has none, as the
// missing number's -1.
static int ReadIndex(int cfg, const char* format, int n)
{
    // Input 3 of the file becomes 2, and a missing key, read as 0, becomes -1.
    const int v = ReadInt(cfg, format, n);
    return v > INT_MIN ? v - 1 : -1;
}

static float ReadFloat(int cfg, const char* format, int n)
{
    float v = 0;
    CfgReadFloat(cfg, &v, format, n);
    return v;
}

// The joystick axis index whose label ("X" .. "Slider2") the profile names;
// 0 when none does.
static int JoystickAxisOfLabel(int joystick, const char* label)
{
    const JoystickTable& t = InpJoystickTable();
    if (joystick < 0 || joystick >= t.count)
        return 0;
    const Joystick& j = t.joysticks[joystick];
    // The result is a place in axisList, not a slot: with an axisList of 0, 1, 5 the label of slot
    // 5 gives 2.
    for (int i = 0; i < j.axisCount; i++) {
        char name[16];
        if (InpGetJoystickAxisName(joystick, j.axisList[i], name) == 0 && StrICmp1252(name, label) == 0)
            return i;
    }
    return 0;
}

// Fills the binding and response settings of control n. The profile must already have its kind and
// device, since they pick the source, the input types and the axis lookup. The control must come
// in cleared, because an unknown type leaves its input type and numbers untouched.
static void ReadControl(int cfg, int n, const ControllerProfile& p, ProfileControl* c)
{
    const bool plugin = p.kind == PROFILE_PLUGIN;
    BindingDesc& b = c->binding;
    b.source = plugin ? INPUT_SOURCE_PLUGIN : INPUT_SOURCE_JOYSTICK;
    b.deviceIndex = p.device;
    char type[kNameSize] = "";
    CfgReadString(cfg, type, sizeof(type), "control%d/input/type", n);
    // A missing number reads 0 and so addresses input -1, which a binding
    // refuses.
    const int num = ReadIndex(cfg, "control%d/input/num", n);
    if (StrICmp1252(type, "axis") == 0) {
        b.inputType = plugin ? INP_IPL_AXIS : INP_JOY_AXIS;
        // Plug-in axes go by the file's number; joystick axes go by label, since their place
        // depends on which axes the device has.
        if (plugin) {
            b.inputs[0].number = num;
        } else {
            char label[kNameSize] = "";
            CfgReadString(cfg, label, sizeof(label), "control%d/input/name", n);
            b.inputs[0].number = JoystickAxisOfLabel(p.device, label);
        }
        b.sign = ReadInt(cfg, "control%d/input/sign", n);
    } else if (StrICmp1252(type, "slider") == 0) {
        // A joystick's sliders are among its axes.
        b.inputType = plugin ? INP_IPL_SLIDER : INP_JOY_AXIS;
        b.inputs[0].number = num;
    } else if (StrICmp1252(type, "button") == 0) {
        b.inputType = plugin ? INP_IPL_BUTTON : INP_JOY_BUTTON;
        b.inputs[0].number = num;
        // Without a num2 key the second button is -1.
        b.inputs[1].number = ReadIndex(cfg, "control%d/input/num2", n);
    } else if (StrICmp1252(type, "pov") == 0) {
        b.inputType = plugin ? INP_IPL_HAT : INP_JOY_HAT;
        char direction[8] = "";
        CfgReadString(cfg, direction, sizeof(direction), "control%d/input/direction", n);
        static const char* const kDirections[4] = {"N", "E", "S", "W"};
        b.inputs[0].number = num;
        // Each hat takes four numbers, one per direction: hat 2 with direction E has num 1 and
        // gives 1 * 4 + 1 = 5. The INT_MAX / 4 limit keeps the product from overflowing.
        for (int d = 0; d < 4; d++) {
            // A hat past any count stays as read, which a binding refuses.
            if (StrICmp1252(direction, kDirections[d]) == 0 && num >= 0 && num < INT_MAX / 4)
                b.inputs[0].number = num * 4 + d;
        }
    } else if (plugin && StrICmp1252(type, "dial") == 0) {
        // Only plug-ins have dials; in a joystick profile this type matches no branch and sets no
        // input.
        b.inputType = INP_IPL_DIAL;
        b.inputs[0].number = num;
    }
    c->linearity = ReadFloat(cfg, "control%d/linearity", n);
    c->deadzone = ReadFloat(cfg, "control%d/deadzone", n);
    c->gain = ReadFloat(cfg, "control%d/gain", n);
    c->smoothing = ReadInt(cfg, "control%d/smooth/enable", n);
    c->press = ReadFloat(cfg, "control%d/smooth/press", n);
    c->release = ReadFloat(cfg, "control%d/smooth/release", n);
    c->ffEnable = ReadInt(cfg, "control%d/forcefeedback/enable", n);
    c->maxForce = ReadFloat(cfg, "control%d/forcefeedback/maxforce", n);
    c->ffDeadzone = ReadFloat(cfg, "control%d/forcefeedback/deadzone", n);
    c->ffLinearity = ReadFloat(cfg, "control%d/forcefeedback/linearity", n);
}

// The body of one profile: calibration (joysticks), captions, controls and
// custom values. Kind and device are set before.
static void ReadBody(int cfg, ControllerProfile* p)
{
    const bool plugin = p->kind == PROFILE_PLUGIN;
    p->calibrationCount = 0;
    // Axes are numbered from 0 without gaps: the first missing name ends the list, so axis3 is not
    // reached when axis2 is absent. The axis captions below follow the same rule.
    for (int a = 0; !plugin && a < INP_JOY_SLOTS; a++) {
        auto& c = p->calibration[a];
        if (CfgReadString(cfg, c.axis, sizeof(c.axis), "controller/calibration/axis%d/name", a) != 0)
            break;
        c.min = ReadInt(cfg, "controller/calibration/axis%d/range/min", a);
        c.max = ReadInt(cfg, "controller/calibration/axis%d/range/max", a);
        c.centre = ReadInt(cfg, "controller/calibration/axis%d/center", a);
        p->calibrationCount++;
    }
    CfgReadString(cfg, p->caption, sizeof(p->caption), "input/name");
    p->axisCaptionCount = 0;
    for (int a = 0; a < 12; a++) {
        auto& c = p->axisCaptions[a];
        if (CfgReadString(cfg, c.internal, sizeof(c.internal), "input/axis%d/internal_name", a) != 0)
            break;
        CfgReadString(cfg, c.caption, sizeof(c.caption), "input/axis%d/name", a);
        p->axisCaptionCount++;
    }
    // Buttons, hats and dials are numbered from 1 in the file, and a missing one does not end its
    // loop.
    for (int b = 0; b < 32; b++)
        CfgReadString(cfg, p->buttonCaptions[b], kNameSize, "input/button%d", b + 1);
    for (int h = 0; h < 4; h++) {
        char type[kNameSize] = "";
        CfgReadString(cfg, p->hatCaptions[h], kNameSize, "input/pov%d/name", h + 1);
        CfgReadString(cfg, type, sizeof(type), "input/pov%d/type", h + 1);
        // Any type other than UDLR, a missing one included, gives 0.
        p->hatUdlr[h] = StrICmp1252(type, "UDLR") == 0;
    }
    for (int d = 0; plugin && d < 8; d++)
        CfgReadString(cfg, p->dialCaptions[d], kNameSize, "input/dial%d", d + 1);
    p->controlCount = 0;
    for (int n = 0; n < INP_MAX_PROFILE_CONTROLS; n++) {
        // The record is cleared before its name is read; the one whose name is missing lies past
        // controlCount and is not counted.
        ProfileControl& c = p->controls[p->controlCount];
        c = ProfileControl{};
        if (CfgReadString(cfg, c.name, sizeof(c.name), "control%d/name", n) != 0)
            break;
        ReadControl(cfg, n, *p, &c);
        p->controlCount++;
    }
    // Reads only the keys registered so far. A key added later finds 0 in the profiles already
    // loaded, because their records start out cleared.
    for (int k = 0; k < sPro.keyCount; k++) {
        float v = 0;
        char key[CFG_KEY_SIZE];
        std::snprintf(key, sizeof(key), "custom/%s", sPro.keys[k].name);
        CfgReadFloatsV(cfg, &v, 1, key);
        p->custom[k] = v;
    }
}

// Makes the profiles or the template of one file. Returns 1 only when the file does not open; a
// file that matches no device or meets a full table still returns 0.
static int LoadProfileFile(const char* path)
{
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return 1;
    char name[kNameSize] = "", type[kNameSize] = "";
    CfgReadString(cfg, name, sizeof(name), "profile/name");
    CfgReadString(cfg, type, sizeof(type), "profile/type");
    char products[4][kNameSize] = {};
    int productCount = 0;
    // The keys are "controller/name", then "controller/name2" to "controller/name4"; the list ends
    // at the first one missing.
    for (int i = 0; i < 4; i++) {
        const int found = i == 0 ? CfgReadString(cfg, products[i], kNameSize, "controller/name")
                                 : CfgReadString(cfg, products[i], kNameSize, "controller/name%d", i + 1);
        if (found != 0)
            break;
        productCount++;
    }
    // Anything but "controller", even a missing type, is read as a joystick profile.
    if (StrICmp1252(type, "controller") != 0) {
        const JoystickTable& t = InpJoystickTable();
        // Runs on across the product names, so a file naming two models numbers their devices in
        // one series.
        int match = 0;
        for (int n = 0; n < productCount; n++) {
            for (int j = 0; j < t.count && sPro.count < INP_MAX_PROFILES; j++) {
                if (StrICmp1252(t.joysticks[j].product, products[n]) != 0)
                    continue;
                ControllerProfile& p = sPro.profiles[sPro.count];
                p = ControllerProfile{};
                NumberedName(p.name, sizeof(p.name), name, match);
                p.kind = PROFILE_JOYSTICK;
                p.device = j;
                p.instance = match;
                // The body is read again for each device, because axis labels resolve to that
                // device's own axis places.
                ReadBody(cfg, &p);
                sPro.count++;
                match++;
            }
        }
    } else if (sPro.templateCount < INP_MAX_PROFILE_TEMPLATES) {
        // Stored without looking at the controllers, which may turn up later;
        // InpMatchPluginProfiles makes the usable profiles from it.
        ProfileTemplate& t = sPro.templates[sPro.templateCount++];
        t = ProfileTemplate{};
        StrCopy(t.name, sizeof(t.name), name);
        t.productCount = productCount;
        std::memcpy(t.products, products, sizeof(products));
        t.profile.kind = PROFILE_PLUGIN;
        ReadBody(cfg, &t.profile);
    }
    CfgClose(cfg);
    return 0;
}

// ---- Captions ---------------------------------------------------------------

static void SetJoystickCaptions(const ControllerProfile& p)
{
    char caption[kNameSize];
    // Two devices of one model get different captions, the second one ending in "#2".
    NumberedName(caption, sizeof(caption), p.caption, p.instance);
    InpSetJoystickCaption(p.device, caption);
    for (int a = 0; a < p.axisCaptionCount; a++)
        InpSetAxisCaption(p.device, p.axisCaptions[a].internal, p.axisCaptions[a].caption);
    for (int b = 0; b < 32; b++)
        InpSetButtonCaption(p.device, b, p.buttonCaptions[b]);
    for (int h = 0; h < 4; h++)
        InpSetPovCaption(p.device, h, p.hatCaptions[h], p.hatUdlr[h]);
}

// "axis1".."axis6" and "slider1".."slider6": places 0..11 of the captions.
static int PluginAxisOfName(const char* name)
{
    // Place 7, for example, gives "slider" and 7 % 6 + 1 = 2, so "slider2" returns 7.
    for (int i = 0; i < 12; i++) {
        char label[16];
        std::snprintf(label, sizeof(label), "%s%d", i < 6 ? "axis" : "slider", i % 6 + 1);
        if (StrICmp1252(name, label) == 0)
            return i;
    }
    return -1;
}

// Writes the captions straight into the controller's table entry, cut to its fields. An unknown
// controller index changes nothing.
static void SetPluginCaptions(const ControllerProfile& p)
{
    PluginController* c = IplEditController(p.device);
    if (!c)
        return;
    char caption[kNameSize];
    NumberedName(caption, sizeof(caption), p.caption, p.instance);
    StrCopy(c->caption, sizeof(c->caption), caption);
    for (int a = 0; a < p.axisCaptionCount; a++) {
        const int i = PluginAxisOfName(p.axisCaptions[a].internal);
        // Internal names outside the twelve labels give -1 and are skipped.
        if (i >= 0)
            StrCopy(c->axisCaptions[i], sizeof(c->axisCaptions[i]), p.axisCaptions[a].caption);
    }
    for (int b = 0; b < 32; b++)
        StrCopy(c->buttonCaptions[b], sizeof(c->buttonCaptions[b]), p.buttonCaptions[b]);
    // A profile holds four hats but a plug-in controller has room for two, so the last two are
    // left out.
    for (int h = 0; h < 2; h++) {
        StrCopy(c->hatCaptions[h], sizeof(c->hatCaptions[h]), p.hatCaptions[h]);
        c->hatUdlr[h] = static_cast<uint8_t>(p.hatUdlr[h]);
    }
    for (int d = 0; d < 8; d++)
        StrCopy(c->dialCaptions[d], sizeof(c->dialCaptions[d]), p.dialCaptions[d]);
}

// ---- Plug-in controllers ----------------------------------------------------

static void PointAt(ControllerProfile* p, int controller, int instance)
{
    p->device = controller;
    p->instance = instance;
    // The bindings carry their own copy of the device index; without this loop they would still
    // address the old controller.
    for (int i = 0; i < p->controlCount; i++)
        p->controls[i].binding.deviceIndex = controller;
}

// Makes sure a profile of this name exists for the controller and returns 0, or 1 when the table
// is full. A profile found by name is kept and at most moved to another controller or instance, so
// repeated matching creates no duplicates.
static int AddPluginProfile(const ProfileTemplate& t, const char* name, int controller, int instance)
{
    for (int i = 0; i < sPro.count; i++) {
        ControllerProfile& p = sPro.profiles[i];
        if (p.kind != PROFILE_PLUGIN || StrICmp1252(p.name, name) != 0)
            continue;
        // When nothing moved, the captions are not written again.
        if (p.device != controller || p.instance != instance) {
            PointAt(&p, controller, instance);
            SetPluginCaptions(p);
        }
        return 0;
    }
    if (sPro.count >= INP_MAX_PROFILES)
        return 1;
    ControllerProfile& p = sPro.profiles[sPro.count++];
    // The copy brings the template's device 0 along, so it has to be named and pointed at its
    // controller before use.
    p = t.profile;
    StrCopy(p.name, sizeof(p.name), name);
    p.kind = PROFILE_PLUGIN;
    PointAt(&p, controller, instance);
    SetPluginCaptions(p);
    return 0;
}

// Can run again after controllers were added, since AddPluginProfile finds the earlier profiles by
// name. A template "Pad" with two matching controllers gives "Pad" and "Pad #2".
void InpMatchPluginProfiles()
{
    for (int t = 0; t < sPro.templateCount; t++) {
        const ProfileTemplate& tp = sPro.templates[t];
        int counter = 0;
        for (int n = 0; n < tp.productCount; n++) {
            // Controllers that are not present now still count, which keeps the numbering the same
            // when one goes away.
            for (int c = 0; c < IplGetControllerCount(); c++) {
                if (StrICmp1252(IplGetController(c)->info.name, tp.products[n]) != 0)
                    continue;
                char name[kNameSize];
                NumberedName(name, sizeof(name), tp.name, counter);
                // The numbers follow product order, so a new controller of the first product
                // shifts those of the later products. The counter advances only when a profile was
                // found or stored.
                if (AddPluginProfile(tp, name, c, counter) == 0)
                    counter++;
            }
        }
    }
}

// ---- Services ---------------------------------------------------------------

int InpResetProfiles()
{
    // Clearing the counts is enough, because loading clears each record before filling it. The
    // custom keys go too and must be added again.
    sPro.count = 0;
    sPro.templateCount = 0;
    sPro.keyCount = 0;
    return 0;
}

// Reads the folder's files, then hands calibrations and captions to the joysticks and matches the
// templates. Returns 1 only if the folder is null or cannot be listed; a file that does not open
// is passed over. Profiles are added to those already held, so a fresh load needs InpResetProfiles
// first.
int InpLoadProfiles(const char* folder, float forceScale)
{
    int failed = 1;
    int list = 0;
    VfsListEntry entry{};
    if (folder && VfsListOpen(&list, folder, "cfg", &entry) == 0) {
        failed = 0;
        do {
            char path[STR_PATH_SIZE * 2];
            // No separator is inserted here, so the folder has to bring its own at the end.
            std::snprintf(path, sizeof(path), "%s%s", folder, entry.name);
            LoadProfileFile(path);
        } while (VfsListNext(list, &entry) == 0);
        VfsListClose(list);
    }
    for (int i = 0; i < sPro.count; i++) {
        const ControllerProfile& p = sPro.profiles[i];
        // A joystick that InpHasFileCalibration reports keeps its calibration; the profile's
        // values serve the others only.
        if (p.kind != PROFILE_JOYSTICK || InpHasFileCalibration(p.device))
            continue;
        for (int a = 0; a < p.calibrationCount; a++) {
            const auto& c = p.calibration[a];
            InpSetAxisCalibrationByName(p.device, c.axis, c.min, c.max, c.centre);
        }
    }
    // When several profiles name one joystick, the one loaded last is the last to write its
    // captions.
    for (int i = 0; i < sPro.count; i++) {
        if (sPro.profiles[i].kind == PROFILE_JOYSTICK)
            SetJoystickCaptions(sPro.profiles[i]);
    }
    InpMatchPluginProfiles();
    sPro.forceScale = forceScale;
    return failed;
}

int InpGetProfileCount(int* out)
{
    *out = sPro.count;
    return 0;
}

// The buffer needs INP_PROFILE_NAME_SIZE bytes and is written either way: a bad index gives an
// empty text and returns 1.
int InpGetProfileName(int index, char* out)
{
    const ControllerProfile* p = Profile(index);
    StrCopy(out, kNameSize, p ? p->name : "");
    return p ? 0 : 1;
}

// The first listed control of that name; -1 when none is.
static int FindListed(const char* name, const int* ids, int count)
{
    // A null list finds nothing, whatever its count.
    for (int i = 0; ids && i < count; i++) {
        char own[INP_NAME_SIZE];
        if (InpGetControlName(ids[i], own) == 0 && StrICmp1252(own, name) == 0)
            return i;
    }
    return -1;
}

// Sets each control of the caller's list that the profile names; entries not in the list are
// skipped. Returns 1 for a bad index or when a binding was refused, though the remaining controls
// are still applied. The positions are places in ids, not control ids.
int InpApplyProfile(int index, const int* ids, int count, int* matched, int* positions)
{
    if (matched)
        *matched = 0;
    const ControllerProfile* p = Profile(index);
    if (!p)
        return 1;
    int result = 0, n = 0;
    for (int k = 0; k < p->controlCount; k++) {
        const ProfileControl& pc = p->controls[k];
        const int at = FindListed(pc.name, ids, count);
        if (at < 0)
            continue;
        const int id = ids[at];
        // A binding the control cannot take (an input the device lacks, a
        // missing number) leaves the whole control as it was.
        if (InpSetControlDesc(id, &pc.binding) != 0) {
            result = 1;
            continue;
        }
        InpSetControlLinearity(id, pc.linearity);
        InpSetControlDeadzone(id, pc.deadzone);
        InpSetControlGain(id, pc.gain);
        InpSetControlSmoothing(id, pc.smoothing, pc.press, pc.release);
        // ControlDiffers applies the same force scale; the two have to agree, or an applied
        // profile would be reported as different.
        InpSetControlForceFeedback(id, pc.ffEnable, pc.maxForce * sPro.forceScale, pc.ffDeadzone, pc.ffLinearity);
        // A profile naming one control twice must not write past the caller's
        // list, which holds count places.
        if (positions && n < count)
            positions[n] = at;
        // Counts applied entries, so a name used twice can bring matched above count; a reader of
        // positions must stop at count.
        n++;
    }
    if (matched)
        *matched = n;
    return result;
}

// Negating the test makes a NaN on either side count as different. Comparisons with NaN are false,
// so a plain "greater than tolerance" would call the values equal.
static bool Apart(float a, float b, float tolerance)
{
    return !(std::fabs(a - b) <= tolerance);
}

// Compares the settings that InpApplyProfile makes. Values of a feature that is switched off are
// ignored: the rates matter only with smoothing on, the force values only with force feedback
// enabled.
static bool ControlDiffers(const ProfileControl& pc, const InputControl& c)
{
    const ControlBinding& b = c.binding;
    if (b.source != pc.binding.source || b.deviceIndex != pc.binding.deviceIndex ||
        b.inputType != pc.binding.inputType || b.sign != pc.binding.sign)
        return true;
    // Only inputs the control uses are compared, at most the two a profile can set, so a num2 in
    // the file means nothing to a control with one input.
    for (int i = 0; i < c.inputCount && i < 2; i++) {
        if (b.inputs[i] != pc.binding.inputs[i].number)
            return true;
    }
    if (Apart(c.linearity, pc.linearity, 0.01f) || Apart(c.deadzone, pc.deadzone, 0.01f) ||
        Apart(c.gain, pc.gain, 0.01f))
        return true;
    if (c.smoothing != pc.smoothing)
        return true;
    if (c.smoothing && (Apart(c.pressRate, pc.press, 0.01f) || Apart(c.releaseRate, pc.release, 0.01f)))
        return true;
    if (c.ffb.enable != pc.ffEnable)
        return true;
    return c.ffb.enable &&
           (Apart(sPro.forceScale * pc.maxForce, c.ffb.maxForce, 0.01f) ||
            Apart(c.ffb.deadzone, pc.ffDeadzone, 0.01f) || Apart(c.ffb.linearity, pc.ffLinearity, 0.01f));
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
static float Rounded(float v)
{
    return std::floor(v + 0.5f);
}

// Returns 1 at the first difference and also for a bad index. A profile control that is not in the
// list, or that InpLookupControl does not find, is passed over and cannot make a difference.
int InpProfileDiffers(int index, const int* ids, int count, const float* custom)
{
    const ControllerProfile* p = Profile(index);
    if (!p)
        return 1;
    for (int k = 0; k < p->controlCount; k++) {
        const int at = FindListed(p->controls[k].name, ids, count);
        const InputControl* c = at >= 0 ? InpLookupControl(ids[at]) : nullptr;
        if (c && ControlDiffers(p->controls[k], *c))
            return 1;
    }
    // Callers without custom values pass none.
    for (int k = 0; custom && k < sPro.keyCount; k++) {
        // Integer keys are compared after rounding, so 2.8 and 3.1 are equal; other keys may lie
        // 0.001 apart.
        const bool differs = sPro.keys[k].kind == PROFILE_KEY_INTEGER ? Rounded(p->custom[k]) != Rounded(custom[k])
                                                                      : Apart(p->custom[k], custom[k], 0.001f);
        if (differs)
            return 1;
    }
    return 0;
}

// The order of the calls fixes each key's place in the value arrays that are compared and
// returned. Returns 1 for a null name or a full table.
int InpAddProfileCustomKey(const char* name, int kind)
{
    if (!name || sPro.keyCount >= INP_MAX_PROFILE_CUSTOM_KEYS)
        return 1;
    CustomKey& k = sPro.keys[sPro.keyCount++];
    StrCopy(k.name, sizeof(k.name), name);
    k.kind = kind;
    return 0;
}

// The array needs room for one float per registered key. A bad index still fills it, with zeros,
// and returns 1.
int InpGetProfileCustomValues(int index, float* values)
{
    if (!values)
        return 1;
    const ControllerProfile* p = Profile(index);
    for (int k = 0; k < sPro.keyCount; k++)
        values[k] = !p ? 0.0f : (sPro.keys[k].kind == PROFILE_KEY_INTEGER ? Rounded(p->custom[k]) : p->custom[k]);
    return p ? 0 : 1;
}
