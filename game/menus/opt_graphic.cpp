// The graphics tab of the settings screen ("idd_graphic_options"): the
// display mode from the engine's lists of modes, and the render quality.
// Only working copies change here; a new display mode is tried, kept or
// restored by the settings screen through the save step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_options.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

namespace {

// A null item matches no name, so handlers may pass on what the message gave them.
bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

// The range is 0 to steps, so there is one position more than there are steps: 4 steps give the
// values 0 to 4.
void SetSlider(int dialog, const char* item, int steps, int value)
{
    const int handle = GamDialogItem(dialog, item);
    const int range[2] = {0, steps};
    EngGuiSliderSetSteps(handle, steps);
    EngGuiSliderSetRange(handle, range);
    EngGuiSliderSetValue(handle, value);
}

void Lookup(const char* key, char* out, int size)
{
    // The engine call takes no size, so the text goes into a large local buffer and is terminated
    // there before being cut to the caller's room.
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

// The window modes in the order of the pull-down.
struct WindowModeText {
    const char* key;
    // The value kept in OptionsState::windowMode and compared with ProfileSettings::fullscreen; it
    // is not the position in the list.
    int mode;
};
const WindowModeText kWindowModes[] = {{"cc_fullscreen", 1}, {"cc_borderless", 2}, {"cc_windowed", 0}};
// The index is the stored screen ratio, so the order of these texts is part of the saved setting.
// OnPull walks exactly six of them.
const char* const kRatioTexts[] = {"Resolution", "4:3", "16:9", "15:9", "16:10", "5:4"};

// Ties a check box to its field through a member pointer, so that OnOpen and OnCheck can handle
// every box in one loop.
struct CheckField {
    const char* item;
    int OptionsState::*field;
};
const CheckField kChecks[] = {
    {"ID_VSYNC", &OptionsState::vsync},
    {"ID_BIKESSHADOW", &OptionsState::bikeShadows},
    {"ID_BIKESREFLECTION", &OptionsState::bikeReflection},
    {"ID_SHADERS", &OptionsState::shaders},
    {"ID_HDR", &OptionsState::hdr},
    {"ID_3DGRASS", &OptionsState::grass3d},
    {"ID_TRACKSCREENS", &OptionsState::trackScreens},
};

// Does the same for sliders. The fields hold slider positions, not the quantities behind them.
struct SliderField {
    const char* item;
    int OptionsState::*field;
};
const SliderField kSliders[] = {
    {"ID_ANTIALIAS", &OptionsState::antialias},    {"ID_ANISO", &OptionsState::anisotropy},
    {"ID_DRAWDIST", &OptionsState::drawIndex},     {"ID_TEXTURESIZE", &OptionsState::sizeIndex},
    {"ID_DETAILBIAS", &OptionsState::detailIndex},
};

// The anisotropy slider's last step: what this display offers, which may be
// less than the profile holds (none on a software rasteriser).
int gAnisoSteps = 0;

// Lists the depths of the chosen size.
void ListDepths()
{
    OptionsState& s = gOptionsState;
    s.depthCount = 0;
    if (s.resolutionCount <= 0)
        return;
    // Needs a valid resolutionIndex. The old depthIndex may not fit the new list, so the callers
    // choose a depth again after this call.
    const OptResolution r = s.resolutions[s.resolutionIndex];
    int count = 0;
    EngDspListDepths(r.width, r.height, &count, s.depths);
    // A negative count becomes 0, and one beyond the array is cut to its room, so later loops stay
    // within depths.
    s.depthCount = count < 0 ? 0 : (count > OPT_DEPTH_ROOM ? OPT_DEPTH_ROOM : count);
}

// Lists the rates of the chosen size and depth behind the driver default.
void ListRates()
{
    OptionsState& s = gOptionsState;
    s.rates[0] = 0;
    s.rateCount = 1;
    if (s.resolutionCount <= 0 || s.depthCount <= 0)
        return;
    const OptResolution r = s.resolutions[s.resolutionIndex];
    int count = 0;
    // The engine's rates go in behind entry 0, which stands for the driver default. Three rates
    // give a rateCount of 4; no rates still leave the default to choose.
    EngDspListRefreshRates(r.width, r.height, s.depths[s.depthIndex], &count, s.rates + 1);
    s.rateCount = 1 + (count < 0 ? 0 : (count > OPT_RATE_ROOM - 1 ? OPT_RATE_ROOM - 1 : count));
}

// An empty list shows as a dash instead of being indexed. Rate index 0 takes its text from the
// language table because it holds no frequency.
void ShowModeTexts(int dialog)
{
    const OptionsState& s = gOptionsState;
    char text[64] = "-";
    if (s.resolutionCount > 0)
        std::snprintf(text, sizeof text, "%dx%d", s.resolutions[s.resolutionIndex].width,
                      s.resolutions[s.resolutionIndex].height);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RESOLUTION"), text);
    std::snprintf(text, sizeof text, "-");
    if (s.depthCount > 0)
        std::snprintf(text, sizeof text, "%d bits", s.depths[s.depthIndex]);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_BPP"), text);
    if (s.rateIndex == 0)
        Lookup("CC_default", text, sizeof text);
    else
        std::snprintf(text, sizeof text, "%d hz", s.rates[s.rateIndex]);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_FREQUENCY"), text);
}

void ShowDesktop(int dialog)
{
    const OptionsState& s = gOptionsState;
    int w = 0, h = 0, samples = 0, mode = 0;
    EngDspGetMode(&w, &h, &samples, &mode);
    char text[64] = "";
    // The current size is written only where it differs from the chosen one.
    if (s.resolutionCount > 0 &&
        (s.resolutions[s.resolutionIndex].width != w || s.resolutions[s.resolutionIndex].height != h))
        std::snprintf(text, sizeof text, "%dx%d", w, h);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_CURRESOLUTION"), text);
}

void ShowLabel(int dialog, const char* item)
{
    const OptionsState& s = gOptionsState;
    char text[32];
    // The field is a step, not a number of samples; OptSampleCount makes the number for the label.
    if (Is(item, "ID_ANTIALIAS")) {
        if (s.antialias == 0)
            std::snprintf(text, sizeof text, "Off");
        else
            std::snprintf(text, sizeof text, "%dx", OptSampleCount(s.antialias));
        EngGuiSetItemText(GamDialogItem(dialog, "ID_ANTIALIAS_LABEL"), text);
    } else if (Is(item, "ID_ANISO")) {
        // What takes effect here: the profile keeps more for another display.
        std::snprintf(text, sizeof text, "%dx", static_cast<int>(std::ldexp(1.0, std::min(s.anisotropy, gAnisoSteps))));
        // The step is an exponent: a profile value of 4 on a display that offers 3 steps shows 2
        // to the power 3, so 8x.
        EngGuiSetItemText(GamDialogItem(dialog, "ID_ANISO_LABEL"), text);
    } else if (Is(item, "ID_DRAWDIST")) {
        // The three quality labels index gOptQualityKeys directly, so their fields must already be
        // in range; OnOpen derives them so and OnSlider clamps them.
        EngGuiSetItemTextId(GamDialogItem(dialog, "ID_DRAWDIST_LABEL"), gOptQualityKeys[s.drawIndex]);
    } else if (Is(item, "ID_TEXTURESIZE")) {
        EngGuiSetItemTextId(GamDialogItem(dialog, "ID_TEXTURESIZE_LABEL"), gOptQualityKeys[s.sizeIndex]);
    } else if (Is(item, "ID_DETAILBIAS")) {
        EngGuiSetItemTextId(GamDialogItem(dialog, "ID_DETAILBIAS_LABEL"), gOptQualityKeys[s.detailIndex]);
    }
}

// Only the enabled state follows the shaders; the values of the two boxes are kept for when
// shaders are switched on again.
void ShowShaderChildren(int dialog)
{
    EngGuiEnableItem(GamDialogItem(dialog, "ID_BIKESREFLECTION"), gOptionsState.shaders ? 1 : 0);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_HDR"), gOptionsState.shaders ? 1 : 0);
}

// The entry nearest to (w, h), the first of equal distances; exact: 1 on
// an exact match.
int NearestResolution(int w, int h, int* exact)
{
    const OptionsState& s = gOptionsState;
    int best = 0;
    // A negative distance means that nothing has been compared yet, so the first entry is taken
    // whatever its distance. An empty list returns 0 with exact at 0.
    long long bestDistance = -1;
    *exact = 0;
    for (int i = 0; i < s.resolutionCount; i++) {
        const long long dw = s.resolutions[i].width - w, dh = s.resolutions[i].height - h;
        // Squared distance is enough for ranking. For 1900x1000, 1920x1080 gives 400 + 6400 = 6800
        // and 1600x900 gives 100000, so the former wins.
        const long long d = dw * dw + dh * dh;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
        if (d == 0) {
            *exact = 1;
            break;
        }
    }
    return best;
}

// Puts (w, h) into the list before the first larger entry (by area, then
// width); its index.
int InsertResolution(int w, int h)
{
    // The array must have room for one more entry, which OnOpen checks before calling.
    OptionsState& s = gOptionsState;
    const long long area = static_cast<long long>(w) * h;
    int at = 0;
    while (at < s.resolutionCount) {
        const OptResolution& r = s.resolutions[at];
        const long long a = static_cast<long long>(r.width) * r.height;
        // 1366x768 covers 1049088 pixels, so it goes behind 1280x720 with 921600 and before
        // 1600x900 with 1440000.
        if (a > area || (a == area && r.width > w))
            break;
        ++at;
    }
    // Moves entries from the back, so that none is overwritten before it has been copied.
    for (int i = s.resolutionCount; i > at; --i)
        s.resolutions[i] = s.resolutions[i - 1];
    s.resolutions[at] = OptResolution{w, h};
    ++s.resolutionCount;
    return at;
}

int FindValue(const int* values, int count, int value)
{
    for (int i = 0; i < count; i++)
        if (values[i] == value)
            return i;
    return -1;
}

// Fills the working copies and widgets from the profile. The order matters: the depths depend on
// the chosen size, the rates on size and depth, and the labels at the end on all the slider fields
// and gAnisoSteps. Where a listed size or a full screen depth or rate has to fall back, changed is
// raised so that the replacement counts as an edit.
void OnOpen(int dialog)
{
    OptionsState& s = gOptionsState;
    const ProfileSettings& p = gProfileSettings;
    int dw = 0, dh = 0, samples = 0, mode = 0;
    EngDspGetMode(&dw, &dh, &samples, &mode);
    int total = 0;
    EngDspListResolutions(&total);
    s.resolutionCount = 0;
    if (total > 0) {
        const int want = total > OPT_RESOLUTION_ROOM ? OPT_RESOLUTION_ROOM : total;
        // The modes are written as plain ints, so OptResolution must remain a pair of ints. If the
        // call fails, the list counts as empty.
        s.resolutionCount = EngDspListModes(reinterpret_cast<int*>(s.resolutions), want) == 0 ? want : 0;
    }
    // A profile size counts only if both parts are set; otherwise the current display size is
    // looked for.
    const int tw = p.x != 0 && p.y != 0 ? p.x : dw;
    const int th = p.x != 0 && p.y != 0 ? p.y : dh;
    int exact = 0;
    s.resolutionIndex = NearestResolution(tw, th, &exact);
    // A window may have any size: one that is no display mode is offered as
    // it is, so that Done with nothing changed asks for no display change.
    if (s.resolutionCount > 0 && !exact && p.fullscreen != 1 && tw > 0 && th > 0 &&
        s.resolutionCount < OPT_RESOLUTION_ROOM) {
        s.resolutionIndex = InsertResolution(tw, th);
        exact = 1;
    }
    if (s.resolutionCount > 0 && !exact)
        s.changed = 1;
    ShowDesktop(dialog);

    // Without any mode the profile's own mode is kept (and saved): nothing
    // fell back, so nothing is marked.
    const int listed = s.resolutionCount > 0;
    // Depth and rate count in full screen only; a window falling back on
    // them changes nothing the player would see.
    const int fallbackCounts = listed && p.fullscreen == 1;
    ListDepths();
    // The search returns -1 when the profile's depth is not offered for this size; the first depth
    // then stands in, because depths is indexed directly later.
    s.depthIndex = FindValue(s.depths, s.depthCount, p.bpp);
    if (s.depthIndex < 0) {
        s.depthIndex = 0;
        s.changed |= fallbackCounts;
    }
    ListRates();
    // A profile rate of 0 is found at entry 0, the driver default, so it never needs the fallback.
    s.rateIndex = FindValue(s.rates, s.rateCount, p.refresh);
    if (s.rateIndex < 0) {
        s.rateIndex = 0;
        s.changed |= fallbackCounts;
    }
    ShowModeTexts(dialog);

    s.vsync = p.vsync;
    s.windowMode = p.fullscreen;
    OptEnableModeControls(dialog, s.windowMode);
    const int pull = GamDialogItem(dialog, "ID_FULLSCREEN");
    EngGuiPullClear(pull);
    for (const WindowModeText& m : kWindowModes) {
        char text[256];
        Lookup(m.key, text, sizeof text);
        EngGuiPullAddItem(pull, text);
        if (m.mode == s.windowMode)
            EngGuiPullSelectText(pull, text);
    }

    // Turns a sample count into a slider step: 4 samples give step 2. Both 0 and 1 give step 0,
    // which is labelled Off.
    s.antialias = p.multisample > 0 ? MthRoundInt(std::log2(static_cast<double>(p.multisample))) : 0;
    SetSlider(dialog, "ID_ANTIALIAS", 4, s.antialias);
    s.screenRatio = p.displayRatio >= 0 && p.displayRatio <= 5 ? p.displayRatio : 0;
    const int ratio = GamDialogItem(dialog, "ID_SCREENRATIO");
    EngGuiPullClear(ratio);
    for (const char* text : kRatioTexts)
        EngGuiPullAddItem(ratio, text);
    EngGuiPullSelectText(ratio, kRatioTexts[s.screenRatio]);

    // Picks the step nearest to the stored distance. The strict comparison keeps the lower index
    // when two are equally near.
    s.drawIndex = 0;
    for (int i = 1; i < OPT_DRAW_STEPS; i++)
        if (std::fabs(p.drawDistance - gOptDrawDistances[i]) <
            std::fabs(p.drawDistance - gOptDrawDistances[s.drawIndex]))
            s.drawIndex = i;
    SetSlider(dialog, "ID_DRAWDIST", 4, s.drawIndex);
    // Counts how many of the first two table sizes exceed the stored one, giving 0, 1 or 2. This
    // suits a table that falls from one step to the next.
    s.sizeIndex = (gOptTextureSizes[0] > p.textureSize) + (gOptTextureSizes[1] > p.textureSize);
    SetSlider(dialog, "ID_TEXTURESIZE", 2, s.sizeIndex);
    s.textureFilter = p.textureFilter != 0 ? 1 : 0;
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_TEXTUREFILTER"), s.textureFilter ? "CC_Trilinear" : "CC_Bilinear");
    float maxAniso = 1.0f;
    // Written as a negated comparison so that a NaN is rejected too. The fallback of 1 gives zero
    // steps, which disables the slider.
    if (EngTexGetMaxAnisotropy(&maxAniso) != 0 || !(maxAniso >= 1.0f))
        maxAniso = 1.0f;
    s.anisotropy = p.anisotropic;
    // A maximum of 16 gives 4 steps, for 1x, 2x, 4x, 8x and 16x.
    gAnisoSteps = MthRoundInt(std::log2(static_cast<double>(maxAniso)));
    SetSlider(dialog, "ID_ANISO", gAnisoSteps, s.anisotropy);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_ANISO"), gAnisoSteps > 0 ? 1 : 0);
    s.detailIndex = (gOptDetailBiases[0] > p.detailBias) + (gOptDetailBiases[1] > p.detailBias);
    SetSlider(dialog, "ID_DETAILBIAS", 2, s.detailIndex);

    s.grass3d = p.grass3d;
    // The profile stores these four as disable flags while the boxes show them as enabled, hence
    // the negations here. Grass and HDR are stored the same way round as they are shown.
    s.trackScreens = !p.screensDisable;
    s.bikeShadows = !p.shadowDisable;
    s.shaders = !p.shadersDisable;
    s.bikeReflection = !p.reflectionDisable;
    s.hdr = p.hdrEnable;
    for (const CheckField& f : kChecks)
        EngGuiSetItemState(GamDialogItem(dialog, f.item), s.*f.field ? 1 : 0);
    ShowShaderChildren(dialog);
    for (const SliderField& f : kSliders)
        ShowLabel(dialog, f.item);
}

// Moves index within count; 1 when it moved.
int Step(int* index, int count, int right)
{
    // The ends do not wrap: a step beyond either one leaves the index alone and returns 0.
    const int next = *index + (right ? 1 : -1);
    if (next < 0 || next >= count)
        return 0;
    *index = next;
    return 1;
}

int OnSpin(int dialog, int right, const char* item)
{
    OptionsState& s = gOptionsState;
    if (Is(item, "ID_RESOLUTION")) {
        if (Step(&s.resolutionIndex, s.resolutionCount, right)) {
            ListDepths();
            // The depth must be reset before ListRates, which reads depths at depthIndex to ask
            // for the rates. With a new size both lists start again at their first entry.
            s.depthIndex = 0;
            ListRates();
            s.rateIndex = 0;
            s.changed = 1;
            ShowDesktop(dialog);
        }
        ShowModeTexts(dialog);
    } else if (Is(item, "ID_BPP")) {
        // A new depth makes the rate list stale but leaves the size alone, so only the rates are
        // listed again.
        if (Step(&s.depthIndex, s.depthCount, right)) {
            ListRates();
            s.rateIndex = 0;
            s.changed = 1;
        }
        ShowModeTexts(dialog);
    } else if (Is(item, "ID_FREQUENCY")) {
        // Step returns 1 only if the index moved, so a push against the end marks no change.
        s.changed |= Step(&s.rateIndex, s.rateCount, right);
        ShowModeTexts(dialog);
    } else if (Is(item, "ID_TEXTUREFILTER")) {
        // The two filters are treated as a list of two: right chooses trilinear, left bilinear.
        s.changed |= Step(&s.textureFilter, 2, right);
        EngGuiSetItemTextId(GamDialogItem(dialog, item), s.textureFilter ? "CC_Trilinear" : "CC_Bilinear");
    }
    return 0;
}

// Takes the position from the widget, limits it to what the field may hold, and refreshes the
// label. Only a value that differs raises changed, so a repeated message for the same position
// does not count as an edit.
int OnSlider(int dialog, const char* item)
{
    for (const SliderField& f : kSliders) {
        if (!Is(item, f.item))
            continue;
        int v = 0;
        EngGuiSliderGetValue(GamDialogItem(dialog, item), &v);
        // The label tables end where the sliders do.
        if (Is(item, "ID_DRAWDIST"))
            v = v < 0 ? 0 : (v >= OPT_DRAW_STEPS ? OPT_DRAW_STEPS - 1 : v);
        else if (Is(item, "ID_TEXTURESIZE") || Is(item, "ID_DETAILBIAS"))
            v = v < 0 ? 0 : (v >= OPT_SIZE_STEPS ? OPT_SIZE_STEPS - 1 : v);
        else if (v < 0)
            v = 0;
        // In the check below, a profile step of 4 with the slider at its end of 3 stays 4; moving
        // the slider to 2 replaces it.
        int& field = gOptionsState.*f.field;
        // The slider stops at what the display offers: standing there, it
        // keeps a larger profile value rather than changing it.
        if (Is(item, "ID_ANISO") && v >= gAnisoSteps && field >= gAnisoSteps)
            continue;
        gOptionsState.changed |= v != field;
        field = v;
        ShowLabel(dialog, item);
    }
    return 0;
}

int OnCheck(int dialog, const char* item)
{
    for (const CheckField& f : kChecks)
        if (Is(item, f.item)) {
            int& field = gOptionsState.*f.field;
            // The field is toggled rather than read from the widget, so the two must start out
            // equal; OnOpen sees to that.
            field = !field;
            gOptionsState.changed = 1;
            if (Is(item, "ID_SHADERS"))
                ShowShaderChildren(dialog);
        }
    return 0;
}

int OnPull(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    char chosen[512] = "";
    EngGuiPullGetText(GamDialogItem(dialog, item), chosen);
    chosen[sizeof chosen - 1] = '\0';
    if (Is(item, "ID_FULLSCREEN")) {
        // Windowed is the starting value and so also the result when no text matches; the loop
        // therefore needs to look only for the other two modes.
        s.windowMode = 0;
        for (const WindowModeText& m : kWindowModes) {
            char text[256];
            // The pull-down holds translated texts, so the choice is recognised by looking up the
            // same keys with the same buffer size as OnOpen.
            Lookup(m.key, text, sizeof text);
            if (m.mode != 0 && std::strcmp(text, chosen) == 0)
                s.windowMode = m.mode;
        }
        s.changed = 1;
        OptEnableModeControls(dialog, s.windowMode);
    } else if (Is(item, "ID_SCREENRATIO")) {
        // The bound is the number of entries in kRatioTexts and has to change with it.
        for (int i = 0; i < 6; i++)
            if (std::strcmp(kRatioTexts[i], chosen) == 0)
                s.screenRatio = i;
        s.changed = 1;
    }
    return 0;
}

} // namespace

// Depth and rate can be chosen in full screen only, which is mode 1; borderless and windowed both
// disable them.
int OptEnableModeControls(int dialog, int windowMode)
{
    EngGuiEnableItem(GamDialogItem(dialog, "ID_BPP"), windowMode == 1 ? 1 : 0);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_FREQUENCY"), windowMode == 1 ? 1 : 0);
    return 0;
}

// Compares the working choice with the profile and returns 1 if the display itself would have to
// change. Quality settings such as draw distance or shaders do not count here.
int OptDisplayModeChanged()
{
    const ProfileSettings& p = gProfileSettings;
    const OptionsState& s = gOptionsState;
    int w = p.x, h = p.y;
    // A profile without a size stands for the current mode, as in OnOpen, so its real size is
    // fetched for the comparison.
    if (w == 0 || h == 0) {
        int samples = 0, mode = 0;
        EngDspGetMode(&w, &h, &samples, &mode);
    }
    OptDisplayChoice c;
    OptGetDisplayChoice(&c);
    if (c.width != w || c.height != h || s.windowMode != p.fullscreen || c.vsync != p.vsync ||
        c.samples != p.multisample)
        return 1;
    // Outside full screen a different depth or rate is ignored, because it would not affect the
    // window.
    return s.windowMode == 1 && (c.bpp != p.bpp || c.refresh != p.refresh) ? 1 : 0;
}

// For a spin message arg is the direction, nonzero for right; the other handlers find what they
// need through the item name.
int OptGraphicProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        OnOpen(dialog);
        return 0;
    case GUI_MSG_SPIN:
        return OnSpin(dialog, arg, item);
    case GUI_MSG_SLIDER:
        return OnSlider(dialog, item);
    case GUI_MSG_CHECKBOX:
        return OnCheck(dialog, item);
    case GUI_MSG_PULL:
        return OnPull(dialog, item);
    default:
        return 0;
    }
}
