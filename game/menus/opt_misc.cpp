// The sound and view tabs of the settings screen: volumes, units, date,
// connection, chat texts and display flags ("idd_misc_options"), and the
// onboard and external cameras, free look and riding aids
// ("idd_others_options"). Both edit the working copies of gOptionsState.
#include <cmath>
#include <cstdio>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_options.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

namespace {

// A null item matches no name, so the handlers can compare an item against one name after another
// without testing the pointer first.
bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

void Enable(int dialog, const char* item, int on)
{
    // Non-zero values are folded to 1, so callers may pass a count, a flag or a comparison as it
    // comes.
    EngGuiEnableItem(GamDialogItem(dialog, item), on ? 1 : 0);
}

// Sets the shown tick only, for checkboxes and radio buttons alike. The working value in
// gOptionsState is not touched, so a caller may show a state that differs from it, as
// ShowShiftHelp does.
void Check(int dialog, const char* item, int state)
{
    EngGuiSetItemState(GamDialogItem(dialog, item), state ? 1 : 0);
}

// The game sets a slider's steps, range and value, in that order.
void SetSlider(int dialog, const char* item, int steps, int value)
{
    const int handle = GamDialogItem(dialog, item);
    // The range ends at the step count, so one step is one unit and the value read back is a whole
    // position from 0 to steps.
    const int range[2] = {0, steps};
    EngGuiSliderSetSteps(handle, steps);
    EngGuiSliderSetRange(handle, range);
    EngGuiSliderSetValue(handle, value);
}

void SetPercent(int dialog, const char* item, int value)
{
    char text[16];
    // The longest int with its sign, the percent sign and the terminator take 13 bytes, so the
    // text fits. Negative values keep their sign, which the external view distance label needs.
    std::snprintf(text, sizeof text, "%d%%", value);
    EngGuiSetItemText(GamDialogItem(dialog, item), text);
}

// A slider whose move stores its position and rewrites a label.
struct SliderField {
    const char* item;
    // MoveSlider skips a null label, but the open handlers pass the labels of their tables on
    // untested, so an entry in kVolumes or kViewSliders needs one.
    const char* label;
    // A pointer to member, so the constant tables name a field without holding state. The same
    // entry serves to show the value on opening and to store it on a move.
    int OptionsState::*field;
};

// Moves the working value to the slider's position; true when it is one of
// the table's sliders.
template <int N> bool MoveSlider(int dialog, const char* item, const SliderField (&table)[N], int* v)
{
    for (const SliderField& f : table) {
        if (!Is(item, f.item))
            continue;
        // The position is read only once an entry matches. Without a match *v keeps the caller's
        // value, and the caller has to read the slider itself.
        EngGuiSliderGetValue(GamDialogItem(dialog, item), v);
        int& field = gOptionsState.*f.field;
        // The comparison has to come before the store. The OR keeps an earlier change: moving a
        // slider back to where it was does not clear the flag.
        gOptionsState.changed |= *v != field;
        field = *v;
        if (f.label)
            SetPercent(dialog, f.label, *v);
        return true;
    }
    return false;
}

struct CheckField {
    const char* item;
    int OptionsState::*field;
};

// Flips the working value instead of reading the item's state, so the tick and the field agree
// only if the open handler showed the field first. Any non-zero value becomes 0. The result tells
// the caller whether the item was in the table.
template <int N> bool Toggle(const char* item, const CheckField (&table)[N])
{
    for (const CheckField& f : table)
        if (Is(item, f.item)) {
            int& field = gOptionsState.*f.field;
            field = !field;
            gOptionsState.changed = 1;
            return true;
        }
    return false;
}

// ---- "idd_misc_options" ----------------------------------------------------------

const SliderField kVolumes[] = {
    {"ID_MASTERVOLUME", "ID_MASTERVOLUMELABEL", &OptionsState::masterVolume},
    {"ID_UIVOLUME", "ID_UIVOLUMELABEL", &OptionsState::uiVolume},
    {"ID_MUSICVOLUME", "ID_MUSICVOLUMELABEL", &OptionsState::musicVolume},
    {"ID_BRAKESVOLUME", "ID_BRAKESVOLUMELABEL", &OptionsState::brakesVolume},
    {"ID_AEROVOLUME", "ID_AEROVOLUMELABEL", &OptionsState::aeroVolume},
    {"ID_REMOTEBIKESVOLUME", "ID_REMOTEBIKESVOLUMELABEL", &OptionsState::remoteBikesVolume},
};

// Each tick shows its field as it stands, without inversion: a ticked "ID_DRIVINGCHAT" means
// disableDrivingChat is 1.
const CheckField kMiscChecks[] = {
    {"ID_PITENVIRONMENTSOUNDS", &OptionsState::pitSounds},
    {"ID_SKIPINTRO", &OptionsState::skipIntro},
    {"ID_DRIVINGCHAT", &OptionsState::disableDrivingChat},
    {"ID_2DFLAGS", &OptionsState::flags2d},
    {"ID_HIDENAMES", &OptionsState::hideNames},
};

// The position in the list is the value kept in units, so reordering the names would change the
// meaning of stored profiles. The date list below works the same way with dateFormat.
const char* const kUnitRadios[] = {"ID_UNITSMETRIC", "ID_UNITSUS", "ID_UNITSUK"};
const char* const kDateRadios[] = {"ID_DATE1", "ID_DATE2", "ID_DATE3"};
// The connection speeds, the list ending with an empty entry.
const char* const kConnectionKeys[] = {"CC_VeryLow", "CC_Low", "CC_Medium", "CC_High", "CC_VeryHigh", ""};
// Indexed by trackHelp. The limits in ShowTrackHelp and OnMiscSpin are written as numbers and must
// follow any change in the length of this list.
const char* const kTrackHelpTexts[] = {"Off", "Min", "On"};

int Percent(float value)
{
    // Rounding matters because a float fraction can lie just under its decimal value: 0.29f times
    // 100 is slightly below 29, and truncation would show 28.
    return MthRoundInt(100.0 * value);
}

void ShowConnection(int dialog)
{
    const int c = gOptionsState.connection;
    // A stored value outside 0..4 selects the empty text instead of indexing past the named
    // speeds.
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_CONN_TYPE"), c >= 0 && c < 5 ? kConnectionKeys[c] : "");
}

void ShowTrackHelp(int dialog)
{
    const int t = gOptionsState.trackHelp;
    EngGuiSetItemText(GamDialogItem(dialog, "ID_TRACKHELP"), t >= 0 && t < 3 ? kTrackHelpTexts[t] : "");
}

// Loads the working copies from the profile, then sets the items from those copies. This happens
// on every open message, so working values not yet in gProfileSettings are replaced.
void OnMiscOpen(int dialog)
{
    OptionsState& s = gOptionsState;
    const ProfileSettings& p = gProfileSettings;
    s.masterVolume = Percent(p.masterVolume);
    s.uiVolume = Percent(p.uiVolume);
    s.musicVolume = Percent(p.musicVolume);
    // The brakes and remote bikes volumes are stored one lower than the fraction shown: -0.25
    // becomes 75 percent and 0 becomes 100. Converting back therefore needs the 1 subtracted after
    // dividing by 100.
    s.brakesVolume = Percent(p.brakesVolume + 1.0f);
    s.aeroVolume = Percent(p.aeroVolume);
    s.remoteBikesVolume = Percent(p.remoteBikesVolume + 1.0f);
    s.pitSounds = p.pitEnvironmentSounds;
    s.units = p.units;
    s.dateFormat = p.date;
    s.connection = p.connection;
    s.skipIntro = p.skipIntro;
    s.disableDrivingChat = p.disableDrivingChat;
    s.flags2d = p.flags2d;
    s.hideNames = p.hideNames;
    s.trackHelp = p.trackHelp;
    for (const SliderField& f : kVolumes) {
        SetSlider(dialog, f.item, 100, s.*f.field);
        SetPercent(dialog, f.label, s.*f.field);
    }
    for (const CheckField& f : kMiscChecks)
        Check(dialog, f.item, s.*f.field);
    // Each radio is set by its own comparison, so a stored value outside 0..2 leaves its whole
    // group unticked.
    for (int i = 0; i < 3; i++) {
        Check(dialog, kUnitRadios[i], s.units == i);
        Check(dialog, kDateRadios[i], s.dateFormat == i);
    }
    ShowConnection(dialog);
    ShowTrackHelp(dialog);
    for (int n = 0; n < PRF_AUTOCHAT_COUNT; n++) {
        StrCopy(s.autochat[n], PRF_AUTOCHAT_SIZE, p.autochat[n]);
        char item[24];
        // Item names count from 1 while the array counts from 0: autochat[0] belongs to
        // "ID_AUTOCHAT1". OnMiscEdit builds the names in the same way.
        std::snprintf(item, sizeof item, "ID_AUTOCHAT%d", n + 1);
        EngGuiSetItemText(GamDialogItem(dialog, item), s.autochat[n]);
    }
}

// Steps a value up when right is non-zero, else down, and stops at the ends without wrapping. At
// connection 4 a step right gives 5, which is refused, so neither the value nor the changed flag
// moves.
int OnMiscSpin(int dialog, int right, const char* item)
{
    OptionsState& s = gOptionsState;
    if (Is(item, "ID_CONN_TYPE")) {
        const int next = s.connection + (right ? 1 : -1);
        // The range test must stand first, since it guards the table access after it.
        if (next >= 0 && next < 5 && kConnectionKeys[next][0] != '\0') {
            s.connection = next;
            s.changed = 1;
        }
        ShowConnection(dialog);
    } else if (Is(item, "ID_TRACKHELP")) {
        const int next = s.trackHelp + (right ? 1 : -1);
        if (next >= 0 && next <= 2) {
            s.trackHelp = next;
            s.changed = 1;
        }
        ShowTrackHelp(dialog);
    }
    return 0;
}

int OnMiscEdit(int dialog, const char* item)
{
    for (int n = 0; n < PRF_AUTOCHAT_COUNT; n++) {
        char name[24];
        std::snprintf(name, sizeof name, "ID_AUTOCHAT%d", n + 1);
        if (!Is(item, name))
            continue;
        // The field keeps its terminator: at most 39 characters are taken.
        char text[512] = "";
        EngGuiEditGetText(GamDialogItem(dialog, item), sizeof text, text);
        // Ends the text even if the call filled the whole buffer, so the copy that follows cannot
        // run past it.
        text[sizeof text - 1] = '\0';
        StrCopy(gOptionsState.autochat[n], PRF_AUTOCHAT_SIZE, text);
        // Set for every edit message of a chat field, even when the text is the same as before.
        gOptionsState.changed = 1;
    }
    return 0;
}

// ---- "idd_others_options" --------------------------------------------------------

const CheckField kOtherChecks[] = {
    {"ID_SHOWHUD", &OptionsState::showHud},
    {"ID_EXTVIEWDYNAMIC", &OptionsState::extDynamic},
    {"ID_EXTVIEWLEANOFFSET", &OptionsState::extLeanOffset},
    {"ID_STABILITYHELP", &OptionsState::stabilityhelp},
    {"ID_SHIFTHELP", &OptionsState::shifthelp},
    {"ID_AUTOCLUTCH", &OptionsState::autoclutch},
    {"ID_BRAKEHELP", &OptionsState::brakehelp},
    {"ID_TRACTIONHELP", &OptionsState::tractionhelp},
    {"ID_WHEELINGHELP", &OptionsState::wheelinghelp},
    {"ID_AUTORIDERFBLEAN", &OptionsState::autoriderfblean},
    {"ID_AUTORIDERLRLEAN", &OptionsState::autoriderlrlean},
    {"ID_BESTLINE", &OptionsState::bestline},
    {"ID_AUTOTYRESCHANGE", &OptionsState::autotyreschange},
};

// Sliders whose position is also the percentage on their label. "ID_FOV" and "ID_EXTVIEWDIST" are
// handled apart in OnOthersSlider because their positions are shifted against the number shown.
const SliderField kViewSliders[] = {
    {"ID_TILT", "ID_TILT_LABEL", &OptionsState::tilt},
    {"ID_PITCH", "ID_PITCH_LABEL", &OptionsState::pitch},
    {"ID_CORNERANTICIPATIONSCALE", "ID_CORNERANTICIPATION_LABEL", &OptionsState::apexScale},
    {"ID_LEANHEADINGSCALE", "ID_LEANHEADING_LABEL", &OptionsState::leanHeadingScale},
    {"ID_EXTVIEWHEIGHT", "ID_EXTVIEWHEIGHT_LABEL", &OptionsState::extHeight},
};

// The position in this list is the value of freeLookInput, and the loops over it in the open and
// radio handlers count to 5.
const char* const kFreeLookRadios[] = {"ID_MOUSELOOK", "ID_TRACKING", "ID_FACETRACKING", "ID_JOYSTICK", "ID_TRACKIR"};

int InVr()
{
    return EngSysGetVrRuntime() != 0;
}

// Changes only whether the radios can be used. Their ticks and freeLookInput stay, so the chosen
// input is still there when free look is switched on again.
void ShowFreeLookRadios(int dialog, int vr)
{
    for (const char* radio : kFreeLookRadios)
        Enable(dialog, radio, gOptionsState.freeLook && !vr);
}

// Shows cornerAnticipation, where 0 is off, 1 looks to the apex and 2 follows the lean heading.
// With 2, both radios are enabled but only the lean heading slider is. In VR the dependent items
// are unticked and disabled while the working value stays as it was.
void ShowCornerGroup(int dialog, int vr)
{
    const int c = gOptionsState.cornerAnticipation;
    Enable(dialog, "ID_CORNERANTICIPATION", !vr);
    if (vr) {
        for (const char* item :
             {"ID_LOOKTOAPEX", "ID_LEANHEADING", "ID_CORNERANTICIPATIONSCALE", "ID_LEANHEADINGSCALE"}) {
            Check(dialog, item, 0);
            Enable(dialog, item, 0);
        }
        return;
    }
    Check(dialog, "ID_CORNERANTICIPATION", c != 0);
    Check(dialog, "ID_LOOKTOAPEX", c == 1);
    Check(dialog, "ID_LEANHEADING", c == 2);
    Enable(dialog, "ID_LOOKTOAPEX", c != 0);
    Enable(dialog, "ID_LEANHEADING", c != 0);
    Enable(dialog, "ID_CORNERANTICIPATIONSCALE", c == 1);
    Enable(dialog, "ID_LEANHEADINGSCALE", c == 2);
}

void ShowShiftHelp(int dialog)
{
    const OptionsState& s = gOptionsState;
    // Automatic shifting shows the shift help as ticked and locked without storing that. With
    // autoshift 1 and shifthelp 0 the box is ticked; once autoshift goes off it shows shifthelp
    // again, unticked.
    Check(dialog, "ID_SHIFTHELP", s.autoshift ? 1 : s.shifthelp);
    Enable(dialog, "ID_SHIFTHELP", !s.autoshift);
}

void ShowFov(int dialog)
{
    const int fov = gOptionsState.fov;
    char text[16];
    std::snprintf(text, sizeof text, "%d", fov);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_FOV_LABEL"), text);
    const int effective = OptEffectiveFov(fov);
    // A bare second number beside the slider's reads as a fault: it is the
    // angle a wider screen than 4:3 really shows across.
    char across[2048] = "", degrees[2048] = "", line[256] = "";
    // When both angles agree the line stays empty, and writing it below also clears a text left
    // from an earlier slider position.
    if (effective != fov) {
        EngGuiTextLookup("opt_fov_effective", across);
        EngGuiTextLookup("opt_degrees", degrees);
        across[sizeof across - 1] = degrees[sizeof degrees - 1] = '\0';
        std::snprintf(line, sizeof line, "%s: %d %s", across, effective, degrees);
    }
    EngGuiSetItemText(GamDialogItem(dialog, "ID_FOV_EFFECTIVE"), line);
}

void OnOthersOpen(int dialog)
{
    OptionsState& s = gOptionsState;
    const ProfileSettings& p = gProfileSettings;
    const int vr = InVr();
    // The cast drops any fraction, so a stored 74.9 is edited as 74.
    s.fov = static_cast<int>(p.fov);
    s.tilt = Percent(p.tilt);
    s.pitch = Percent(p.pitch);
    s.freeLook = p.freeLook;
    s.freeLookInput = p.freeLookInput;
    s.cornerAnticipation = p.cornerAnticipation;
    s.apexScale = Percent(p.cornerAnticipationScale);
    // The stored scale is full at 40, so 10 gives position 25.
    s.leanHeadingScale = MthRoundInt(p.leanHeadingScale / 40.0 * 100.0);
    s.viewMode = p.viewMode;
    s.showHud = p.showHud;
    s.extMode = p.extMode;
    s.extDynamic = p.extDynamic;
    s.extLeanOffset = p.extLeanOffset;
    // The stored distance is signed, with 0.5 as full scale, and 100 is added to put zero in the
    // middle of the slider: 0.25 gives position 150, and its label shows 50%. The height below has
    // no such shift and is full at 0.6.
    s.extDistance = MthRoundInt(p.extDistance / 0.5 * 100.0) + 100;
    s.extHeight = MthRoundInt(p.extHeight / 0.6 * 100.0);
    s.stabilityhelp = p.stabilityhelp;
    s.autoshift = p.autoshift;
    s.shifthelp = p.shifthelp;
    s.autoclutch = p.autoclutch;
    s.brakehelp = p.brakehelp;
    s.tractionhelp = p.tractionhelp;
    s.wheelinghelp = p.wheelinghelp;
    s.autoriderfblean = p.autoriderfblean;
    s.autoriderlrlean = p.autoriderlrlean;
    s.bestline = p.bestline;
    s.autotyreschange = p.autotyreschange;

    // Position 0 stands for 60 degrees and position 30 for 90, so an angle of 75 sits at 15.
    // OnOthersSlider adds the 60 back.
    SetSlider(dialog, "ID_FOV", 30, s.fov - 60);
    Enable(dialog, "ID_FOV", !vr);
    SetSlider(dialog, "ID_TILT", 100, s.tilt);
    SetSlider(dialog, "ID_PITCH", 100, s.pitch);
    Enable(dialog, "ID_FREELOOK", !vr);
    if (!vr) {
        Check(dialog, "ID_FREELOOK", s.freeLook);
        for (int i = 0; i < 5; i++)
            Check(dialog, kFreeLookRadios[i], s.freeLookInput == i);
    }
    ShowFreeLookRadios(dialog, vr);
    SetSlider(dialog, "ID_CORNERANTICIPATIONSCALE", 100, s.apexScale);
    SetSlider(dialog, "ID_LEANHEADINGSCALE", 100, s.leanHeadingScale);
    ShowCornerGroup(dialog, vr);
    // These two boxes are ticked for the value 0, not for 1, which is why they are not in
    // kOtherChecks.
    Check(dialog, "ID_VIEWMODE", s.viewMode == 0);
    Check(dialog, "ID_EXTVIEWMODE", s.extMode == 0);
    SetSlider(dialog, "ID_EXTVIEWDIST", 200, s.extDistance);
    SetSlider(dialog, "ID_EXTVIEWHEIGHT", 100, s.extHeight);
    for (const CheckField& f : kOtherChecks)
        Check(dialog, f.item, s.*f.field);
    Check(dialog, "ID_AUTOSHIFT", s.autoshift);
    // Has to follow the loop over kOtherChecks, which ticks "ID_SHIFTHELP" from shifthelp alone.
    // In the other order the forced tick under automatic shifting would be lost.
    ShowShiftHelp(dialog);
    for (const SliderField& f : kViewSliders)
        SetPercent(dialog, f.label, s.*f.field);
    SetPercent(dialog, "ID_EXTVIEWDIST_LABEL", s.extDistance - 100);
    ShowFov(dialog);
}

int OnOthersSlider(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    int v = 0;
    // The table's sliders are finished here. For other items v is still 0, so the position is read
    // afterwards.
    if (MoveSlider(dialog, item, kViewSliders, &v))
        return 0;
    EngGuiSliderGetValue(GamDialogItem(dialog, item), &v);
    if (Is(item, "ID_FOV")) {
        s.changed |= v + 60 != s.fov;
        s.fov = v + 60;
        ShowFov(dialog);
    } else if (Is(item, "ID_EXTVIEWDIST")) {
        s.changed |= v != s.extDistance;
        // The position from 0 to 200 is kept, not the percentage; only the label has the 100 taken
        // off.
        s.extDistance = v;
        SetPercent(dialog, "ID_EXTVIEWDIST_LABEL", v - 100);
    }
    return 0;
}

// Handles first the boxes that update other items or have an inverted tick, then leaves the plain
// ones to Toggle. An item that none of them knows returns early and does not count as a change.
int OnOthersCheck(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    const int vr = InVr();
    if (Is(item, "ID_AUTOSHIFT")) {
        s.autoshift = !s.autoshift;
        ShowShiftHelp(dialog);
    } else if (Is(item, "ID_FREELOOK")) {
        s.freeLook = !s.freeLook;
        ShowFreeLookRadios(dialog, vr);
    } else if (Is(item, "ID_CORNERANTICIPATION")) {
        // Switching the group on starts with 1, the apex look. A lean heading choice of 2 is not
        // remembered across switching off and on.
        s.cornerAnticipation = s.cornerAnticipation == 0 ? 1 : 0;
        ShowCornerGroup(dialog, vr);
    } else if (Is(item, "ID_VIEWMODE")) {
        s.viewMode = s.viewMode == 0 ? 1 : 0;
    } else if (Is(item, "ID_EXTVIEWMODE")) {
        s.extMode = s.extMode == 0 ? 1 : 0;
    } else if (!Toggle(item, kOtherChecks)) {
        return 0;
    }
    s.changed = 1;
    return 0;
}

int OnOthersRadio(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    for (int i = 0; i < 5; i++)
        if (Is(item, kFreeLookRadios[i])) {
            s.freeLookInput = i;
            s.changed = 1;
        }
    // 0 means the item is neither corner radio. ShowCornerGroup disables both radios while the
    // group is off, so storing 1 or 2 here switches between modes of a group already on.
    const int corner = Is(item, "ID_LOOKTOAPEX") ? 1 : (Is(item, "ID_LEANHEADING") ? 2 : 0);
    if (corner) {
        s.cornerAnticipation = corner;
        Enable(dialog, "ID_CORNERANTICIPATIONSCALE", corner == 1);
        Enable(dialog, "ID_LEANHEADINGSCALE", corner == 2);
        s.changed = 1;
    }
    return 0;
}

} // namespace

// Turns an angle meant for a 4:3 picture into the horizontal angle of the chosen screen shape. The
// shape comes from the working screenRatio, or from the chosen display mode when that is outside
// 1..5, so a choice not yet saved already counts.
int OptEffectiveFov(int fov)
{
    // Entry 0 only fills the place, as the lookup is limited to 1..5.
    static const double kRatios[] = {0.0, 1.3333334, 1.7777778, 1.6666666, 1.6, 1.25};
    const OptionsState& s = gOptionsState;
    double a = 1.3333334;
    if (s.screenRatio >= 1 && s.screenRatio <= 5) {
        a = kRatios[s.screenRatio];
    } else {
        OptDisplayChoice mode;
        OptGetDisplayChoice(&mode);
        // A mode without a usable size keeps the 4:3 default, which also avoids a division by
        // zero.
        if (mode.width > 0 && mode.height > 0)
            a = static_cast<double>(mode.width) / mode.height;
    }
    // The width of the view grows with the tangent of half the angle, not with the angle, so the
    // scaling is done on the tangent. For 60 degrees on 16:9, 0.577 becomes 0.770, whose full
    // angle rounds to 75.
    double t = std::tan(fov * MTH_DEG_TO_RAD * 0.5);
    // Shapes narrower than 4:3, such as 5:4, keep the angle unchanged. At 4:3 itself the factor is
    // so close to 1 that rounding removes it.
    if (a > 1.333)
        t = t * a / 1.333;
    // The factor doubles the half angle and converts radians to degrees in one step.
    return MthRoundInt(114.5915590112021 * std::atan(t));
}

// Passes each message to its handler. The open message has to come first, because it fills the
// working copies that the other handlers step, flip or compare. Only the spin message uses arg, as
// the direction.
int OptMiscProc(int dialog, int message, int arg, const char* item)
{
    OptionsState& s = gOptionsState;
    int v = 0;
    switch (message) {
    case GUI_MSG_OPEN:
        OnMiscOpen(dialog);
        return 0;
    case GUI_MSG_SLIDER:
        // The position in v is not needed here, since MoveSlider has already stored it and
        // rewritten the label.
        MoveSlider(dialog, item, kVolumes, &v);
        return 0;
    case GUI_MSG_SPIN:
        return OnMiscSpin(dialog, arg, item);
    case GUI_MSG_CHECKBOX:
        Toggle(item, kMiscChecks);
        return 0;
    case GUI_MSG_RADIO:
        for (int i = 0; i < 3; i++) {
            if (Is(item, kUnitRadios[i]))
                s.units = i, s.changed = 1;
            if (Is(item, kDateRadios[i]))
                s.dateFormat = i, s.changed = 1;
        }
        return 0;
    case GUI_MSG_EDIT:
        return OnMiscEdit(dialog, item);
    default:
        return 0;
    }
}

// Like OptMiscProc it depends on the open message to load the working copies before an edit, as
// the checkbox handler flips whatever value they hold.
int OptOthersProc(int dialog, int message, int arg, const char* item)
{
    (void)arg;
    switch (message) {
    case GUI_MSG_OPEN:
        OnOthersOpen(dialog);
        return 0;
    case GUI_MSG_SLIDER:
        return OnOthersSlider(dialog, item);
    case GUI_MSG_CHECKBOX:
        return OnOthersCheck(dialog, item);
    case GUI_MSG_RADIO:
        return OnOthersRadio(dialog, item);
    default:
        return 0;
    }
}
