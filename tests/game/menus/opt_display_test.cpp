// The graphics, sound and view tabs against the recording engine with
// scripted display lists: the mode chosen from the lists and its
// fall-backs, the quality sliders, the controls each tab greys, and the
// working copies the save step writes.
#include <algorithm>

#include "game/menus/opt_options.h"
#include "game/shell/settings.h"
#include "tests/game/menus/opt_fixture.h"

namespace opt_test {
namespace {

// The same string opens a dialog and later finds it again in Ctl and Send, so a spelling that
// differs between calls reaches another dialog entry.
inline constexpr const char* kGraphic = "idd_graphic_options";
inline constexpr const char* kMisc = "idd_misc_options";
inline constexpr const char* kOthers = "idd_others_options";

// The scripted display: its modes as (width, height, bpp, rate).
struct Mode {
    int width, height, bpp, rate;
};
// The handlers read this list at call time, not when they are installed. Clearing it after
// InstallDisplay therefore gives a display with no modes, without installing anything again.
std::vector<Mode> gModes;
int gDesktopWidth = 1920, gDesktopHeight = 1080;

// Appends a value only when it is new, so the list keeps the order in which gModes first names its
// values. For 1280 x 720 the depths come out as 32, then 16.
void AddDistinct(std::vector<int>& v, int value)
{
    if (std::find(v.begin(), v.end(), value) == v.end())
        v.push_back(value);
}

void InstallDisplay()
{
    // Six modes make three sizes. Only 1280 x 720 has two depths, and only 1280 x 720 and 1920 x
    // 1080 have two rates at 32 bits. The tests below count on these positions: resolution index 2
    // is 1920 x 1080 and depth index 1 is 16 bits.
    gModes = {{1280, 720, 32, 60}, {1280, 720, 32, 75},  {1280, 720, 16, 60},
              {1360, 768, 32, 60}, {1920, 1080, 32, 60}, {1920, 1080, 32, 144}};
    FakeEngineSetHandler(EC_DSP_GET_MODE, [](const FakeCall* c) {
        *Out<int>(c, 0) = gDesktopWidth;
        *Out<int>(c, 1) = gDesktopHeight;
        return 0;
    });
    // Static, so the handlers below can call it without capturing anything. It walks gModes anew
    // on each call and drops repeated sizes, which makes the count handler and the list handler
    // agree on number and order.
    static auto sizes = [] {
        std::vector<std::pair<int, int>> v;
        for (const Mode& m : gModes)
            if (std::find(v.begin(), v.end(), std::make_pair(m.width, m.height)) == v.end())
                v.emplace_back(m.width, m.height);
        return v;
    };
    FakeEngineSetHandler(EC_DSP_LIST_RESOLUTIONS, [](const FakeCall* c) {
        *Out<int>(c, 0) = static_cast<int>(sizes().size());
        return 0;
    });
    // Writes the sizes as a flat run of width, height, width, height, and stops at the number of
    // pairs the caller says it has room for in slot 1.
    FakeEngineSetHandler(EC_DSP_LIST_MODES, [](const FakeCall* c) {
        const auto v = sizes();
        int* pairs = Out<int>(c, 0);
        for (int i = 0; i < static_cast<int>(v.size()) && i < c->slots[1].i; i++)
            pairs[2 * i] = v[i].first, pairs[2 * i + 1] = v[i].second;
        return 0;
    });
    // Slots 0 and 1 carry the size asked about; the count goes to slot 2 and the values to slot 3.
    // A size that is in no mode gives a count of 0 and writes no values.
    FakeEngineSetHandler(EC_DSP_LIST_DEPTHS, [](const FakeCall* c) {
        std::vector<int> v;
        for (const Mode& m : gModes)
            if (m.width == c->slots[0].i && m.height == c->slots[1].i)
                AddDistinct(v, m.bpp);
        *Out<int>(c, 2) = static_cast<int>(v.size());
        std::copy(v.begin(), v.end(), Out<int>(c, 3));
        return 0;
    });
    // Works like the depth list but also filters by depth, so 1280 x 720 gives 60 and 75 at 32
    // bits and only 60 at 16 bits.
    FakeEngineSetHandler(EC_DSP_LIST_REFRESH_RATES, [](const FakeCall* c) {
        std::vector<int> v;
        for (const Mode& m : gModes)
            if (m.width == c->slots[0].i && m.height == c->slots[1].i && m.bpp == c->slots[2].i)
                AddDistinct(v, m.rate);
        *Out<int>(c, 3) = static_cast<int>(v.size());
        std::copy(v.begin(), v.end(), Out<int>(c, 4));
        return 0;
    });
    FakeEngineSetHandler(EC_TEX_GET_MAX_ANISOTROPY, [](const FakeCall* c) {
        *Out<float>(c, 0) = 16.0f;
        return 0;
    });
    // Slot 1 is the size of the caller's buffer. The copy is cut to that size with its terminator
    // counted in, and an unknown item reads as empty text.
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        Item* p = ItemOf(c->slots[0].i);
        std::snprintf(Out<char>(c, 2), static_cast<size_t>(c->slots[1].i), "%s", p ? p->text.c_str() : "");
        return 0;
    });
}

// Adds the scripted display and a filled-in profile to the input fixture, and opens dialogs one at
// a time so that a test can change the profile first.
class OptDisplayTest : public OptInputTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it starts the fake engine that takes the handlers, and it
        // resets gProfileSettings, which would wipe the values set below.
        OptInputTest::SetUp();
        InstallDisplay();
        ProfileSettings& p = gProfileSettings;
        // This is exactly one of the scripted modes, so the graphics tab opens on it without a
        // fall-back and without marking a change.
        p.x = 1280, p.y = 720, p.bpp = 32, p.fullscreen = 1, p.refresh = 75;
        p.drawDistance = 1000, p.textureFilter = 1, p.anisotropic = 3, p.grass3d = 1;
        p.masterVolume = 0.5f, p.uiVolume = 1, p.musicVolume = 1, p.aeroVolume = 0.75f;
        p.connection = 2, p.trackHelp = 2, p.fov = 65, p.pitch = 0.5f, p.leanHeadingScale = 20;
        p.extMode = 1, p.extDynamic = 1, p.extDistance = -0.2f, p.extHeight = 0.3f;
        p.autoshift = 1, p.shifthelp = 1;
    }
    void Open(const char* name, int (*proc)(int, int, int, const char*))
    {
        int handle = 0;
        EngGuiDialogOpen(&handle, name);
        // Recording the procedure under its handle is what lets Send reach the dialog and lets
        // CloseAll send it the closing message.
        procs_[handle] = proc;
        proc(handle, GUI_MSG_OPEN, 0, "");
        open_ = true;
    }
    // The dialogs in the order the settings screen opens them.
    void OpenTabs()
    {
        Open(kGraphic, OptGraphicProc);
        Open(kMisc, OptMiscProc);
        Open(kOthers, OptOthersProc);
    }
    // The value is stored before the message goes out, because the procedure asks the slider for
    // its value while handling the message.
    void Move(const char* dialog, const char* item, int v)
    {
        Ctl(dialog, item).value = v;
        Send(dialog, GUI_MSG_SLIDER, item);
    }
};

// ---- Graphics ---------------------------------------------------------------------

TEST_F(OptDisplayTest, TheSavedSizePicksTheNearestResolution)
{
    // One row gives the saved size and window mode and what the tab makes of them. The changed
    // column tells a silent choice from one that Done has to apply.
    struct SizeCase {
        const char* what;
        int x, y, fullscreen;
        bool empty;
        const char* shown;
        int changed;
        const char* below; // one step down, or null
    };
    // In full screen 1366 x 768 lands on 1360 x 768, which is 6 pixels off in width, and counts as
    // a change. As a window the same size stays and sorts between 1360 x 768 and 1920 x 1080, so
    // one step down gives 1360 x 768. A size of 1000 x 700 sorts before all modes, so a step down
    // stays put.
    const SizeCase cases[] = {
        {"exact", 1280, 720, 1, false, "1280x720", 0, nullptr},
        {"nearest", 1366, 768, 1, false, "1360x768", 1, nullptr},
        {"0 x 0 takes the desktop", 0, 0, 1, false, "1920x1080", 0, nullptr},
        // A window keeps a size that is no mode, in order among the modes,
        // and its depth and rate (full screen's only) fall back unmarked:
        // Done asks for no display change.
        {"window of no mode", 1366, 768, 0, false, "1366x768", 0, "1360x768"},
        {"borderless of no mode", 1000, 700, 2, false, "1000x700", 0, "1000x700"},
        {"empty list", 1280, 720, 1, true, "-", 0, nullptr},
    };
    for (const SizeCase& c : cases) {
        // The dialogs must close before InstallGui, which throws away the items and handles they
        // work with. InstallDisplay then refills gModes, which an empty-list case has cleared.
        CloseAll();
        InstallGui();
        InstallDisplay();
        if (c.empty)
            gModes.clear();
        // A fresh state brings the changed mark back to 0, so each case sees only its own mark. A
        // refresh of 0 asks for the default rate and cannot add a mark.
        gOptionsState = OptionsState{};
        gProfileSettings.x = c.x, gProfileSettings.y = c.y, gProfileSettings.refresh = 0;
        gProfileSettings.fullscreen = c.fullscreen;
        Open(kGraphic, OptGraphicProc);
        EXPECT_EQ(Ctl(kGraphic, "ID_RESOLUTION").text, c.shown) << c.what;
        EXPECT_EQ(gOptionsState.changed, c.changed) << c.what;
        if (c.fullscreen != 1) {
            EXPECT_EQ(OptDisplayModeChanged(), 0) << c.what;
        }
        if (c.below) {
            // An argument of 0 steps a spin down and 1 steps it up.
            Send(kGraphic, GUI_MSG_SPIN, "ID_RESOLUTION", 0);
            EXPECT_EQ(Ctl(kGraphic, "ID_RESOLUTION").text, c.below) << c.what;
        }
    }
    // The desktop is named while the chosen size differs from it.
    EXPECT_EQ(gOptionsState.resolutionIndex, 0);
}

// The size stays 1280 x 720 in full screen throughout, so a mark can only come from the depth or
// the rate.
TEST_F(OptDisplayTest, MissingDepthOrRateFallsBackAndMarksTheChange)
{
    struct FallCase {
        int bpp, refresh;
        const char *depth, *rate;
        int changed;
    };
    // A saved rate of 0 already means the default and is no change, while 85 is not offered and
    // falls back to the default with a mark. A depth of 24 falls back to 32 bits, and the 75 hz
    // rate survives because it is offered at that depth.
    const FallCase cases[] = {
        {32, 75, "32 bits", "75 hz", 0},
        {32, 0, "32 bits", "CC_DEFAULT", 0},
        {32, 85, "32 bits", "CC_DEFAULT", 1},
        {24, 75, "32 bits", "75 hz", 1},
    };
    for (const FallCase& c : cases) {
        CloseAll();
        InstallGui();
        gOptionsState = OptionsState{};
        gProfileSettings.bpp = c.bpp, gProfileSettings.refresh = c.refresh;
        Open(kGraphic, OptGraphicProc);
        EXPECT_EQ(Ctl(kGraphic, "ID_BPP").text, c.depth) << c.bpp << "/" << c.refresh;
        EXPECT_EQ(Ctl(kGraphic, "ID_FREQUENCY").text, c.rate) << c.bpp << "/" << c.refresh;
        EXPECT_EQ(gOptionsState.changed, c.changed) << c.bpp << "/" << c.refresh;
    }
}

// Rates belong to a size, so an index kept from the old size could name another rate or none. The
// new size therefore starts at the default entry, index 0.
TEST_F(OptDisplayTest, ChangingTheResolutionResetsDepthAndRate)
{
    Open(kGraphic, OptGraphicProc);
    EXPECT_EQ(Ctl(kGraphic, "ID_FREQUENCY").text, "75 hz");
    Send(kGraphic, GUI_MSG_SPIN, "ID_RESOLUTION", 1);
    EXPECT_EQ(Ctl(kGraphic, "ID_RESOLUTION").text, "1360x768");
    EXPECT_EQ(Ctl(kGraphic, "ID_FREQUENCY").text, "CC_DEFAULT");
    EXPECT_EQ(gOptionsState.rateIndex, 0);
    EXPECT_EQ(gOptionsState.changed, 1);
    // The spins stop at the list's ends.
    Send(kGraphic, GUI_MSG_SPIN, "ID_RESOLUTION", 1);
    // This second step goes past the last size and must leave 1920 x 1080 in place.
    Send(kGraphic, GUI_MSG_SPIN, "ID_RESOLUTION", 1);
    EXPECT_EQ(Ctl(kGraphic, "ID_RESOLUTION").text, "1920x1080");
    // The rate list here is default, 60, 144. Two steps reach 144 hz and the third must stay
    // there.
    Send(kGraphic, GUI_MSG_SPIN, "ID_FREQUENCY", 1);
    Send(kGraphic, GUI_MSG_SPIN, "ID_FREQUENCY", 1);
    Send(kGraphic, GUI_MSG_SPIN, "ID_FREQUENCY", 1);
    EXPECT_EQ(Ctl(kGraphic, "ID_FREQUENCY").text, "144 hz");
}

TEST_F(OptDisplayTest, WindowedAndBorderlessGreyTheDepthAndRateSpins)
{
    Open(kGraphic, OptGraphicProc);
    EXPECT_EQ(Ctl(kGraphic, "ID_BPP").enabled, 1);
    // Full screen comes last, so the row also proves that the spins are enabled again after both
    // modes that grey them.
    const struct {
        const char* text;
        int mode, enabled;
    } cases[] = {{"CC_BORDERLESS", 2, 0}, {"CC_WINDOWED", 0, 0}, {"CC_FULLSCREEN", 1, 1}};
    for (const auto& c : cases) {
        Choose(kGraphic, "ID_FULLSCREEN", c.text);
        EXPECT_EQ(gOptionsState.windowMode, c.mode) << c.text;
        EXPECT_EQ(Ctl(kGraphic, "ID_BPP").enabled, c.enabled) << c.text;
        EXPECT_EQ(Ctl(kGraphic, "ID_FREQUENCY").enabled, c.enabled) << c.text;
    }
}

TEST_F(OptDisplayTest, DrawDistanceTiesKeepTheLowerEntry)
{
    // The distance 850 lies on the tie and takes entry 1, while 851 is already nearer to entry 2.
    // The values 0 and 99999 lie outside the entries and land on the first and the last.
    const struct {
        float distance;
        int index;
        const char* label;
    } cases[] = {{850, 1, "CC_Medium"}, {851, 2, "CC_High"}, {0, 0, "CC_Low"}, {99999, 4, "CC_Max"}};
    for (const auto& c : cases) {
        CloseAll();
        InstallGui();
        gProfileSettings.drawDistance = c.distance;
        Open(kGraphic, OptGraphicProc);
        // The slider message is sent without moving the slider, so the index and label come from
        // the position that opening the dialog chose.
        Send(kGraphic, GUI_MSG_SLIDER, "ID_DRAWDIST");
        EXPECT_EQ(gOptionsState.drawIndex, c.index) << c.distance;
        EXPECT_EQ(Ctl(kGraphic, "ID_DRAWDIST_LABEL").textId, c.label) << c.distance;
    }
}

// A display offering less anisotropy than the profile holds (none on a
// software rasteriser, where the slider is greyed): the slider stands at its
// end and the label says what takes effect, which is no change and keeps the
// profile's value; moving it down is one.
TEST_F(OptDisplayTest, AnisotropyBeyondWhatTheDisplayOffersIsKept)
{
    // Static so the handler can read it without a capture; the loop changes it before each
    // opening.
    static float offered;
    FakeEngineSetHandler(EC_TEX_GET_MAX_ANISOTROPY, [](const FakeCall* c) {
        *Out<float>(c, 0) = offered;
        return 0;
    });
    for (float max : {1.0f, 4.0f}) {
        offered = max;
        CloseAll();
        InstallGui();
        gOptionsState.changed = 0;
        Open(kGraphic, OptGraphicProc);
        // Position n stands for 2 to the power n: position 2 reads 4x and position 0 reads 1x. The
        // saved 3 lies beyond both ends tried here.
        const int end = max > 1 ? 2 : 0;
        // The slider already stands here, so the message repeats the shown position. Taking it as
        // a new value would overwrite the saved 3 with 2 or 0.
        Move(kGraphic, "ID_ANISO", end);
        EXPECT_EQ(gOptionsState.changed, 0) << max;
        EXPECT_EQ(gOptionsState.anisotropy, 3) << max;
        EXPECT_EQ(Ctl(kGraphic, "ID_ANISO_LABEL").text, max > 1 ? "4x" : "1x");
        EXPECT_EQ(Ctl(kGraphic, "ID_ANISO").enabled, max > 1 ? 1 : 0);
    }
    // The last pass offered 4x, so this goes from position 2 to 1, a real move that replaces the
    // saved 3.
    Move(kGraphic, "ID_ANISO", 1);
    EXPECT_EQ(gOptionsState.changed, 1);
    EXPECT_EQ(gOptionsState.anisotropy, 1);
}

// The greyed boxes must keep their working values, or switching shaders off and on again would
// lose the user's choice.
TEST_F(OptDisplayTest, ShadersOffGreysReflectionsAndHdrKeepingTheirValues)
{
    gProfileSettings.hdrEnable = 1;
    Open(kGraphic, OptGraphicProc);
    // The message carries the same argument both times, yet the first turns shaders off and the
    // second turns them on: this box flips the stored value.
    Send(kGraphic, GUI_MSG_CHECKBOX, "ID_SHADERS");
    EXPECT_EQ(gOptionsState.shaders, 0);
    EXPECT_EQ(Ctl(kGraphic, "ID_BIKESREFLECTION").enabled, 0);
    EXPECT_EQ(Ctl(kGraphic, "ID_HDR").enabled, 0);
    EXPECT_EQ(gOptionsState.bikeReflection, 1);
    EXPECT_EQ(gOptionsState.hdr, 1);
    Send(kGraphic, GUI_MSG_CHECKBOX, "ID_SHADERS");
    EXPECT_EQ(Ctl(kGraphic, "ID_HDR").enabled, 1);
}

// The check compares the working copies in gOptionsState with gProfileSettings. Each case changes
// one field, so a failing row names the field that is wrongly counted or missed.
TEST_F(OptDisplayTest, DisplayModeChangedPerField)
{
    gProfileSettings.refresh = 75;
    Open(kGraphic, OptGraphicProc);
    EXPECT_EQ(OptDisplayModeChanged(), 0);
    // This copy is put back before each case, so an edit never carries over into the next one.
    const OptionsState opened = gOptionsState;
    const struct {
        const char* what;
        void (*edit)(OptionsState&);
        int changed;
    } cases[] = {
        {"resolution", [](OptionsState& s) { s.resolutionIndex = 2; }, 1},
        {"window mode", [](OptionsState& s) { s.windowMode = 2; }, 1},
        {"depth in full screen", [](OptionsState& s) { s.depthIndex = 1; }, 1},
        {"rate in full screen", [](OptionsState& s) { s.rateIndex = 1; }, 1},
        {"vsync", [](OptionsState& s) { s.vsync = 1; }, 1},
        {"samples", [](OptionsState& s) { s.antialias = 1; }, 1},
        {"texture size is no display change", [](OptionsState& s) { s.sizeIndex = 0; }, 0},
    };
    for (const auto& c : cases) {
        gOptionsState = opened;
        c.edit(gOptionsState);
        EXPECT_EQ(OptDisplayModeChanged(), c.changed) << c.what;
    }
    // Windowed, depth and rate do not count.
    gProfileSettings.fullscreen = 0;
    // The profile is now windowed and the working mode is set to match, which leaves the different
    // rate index as the one edit under test.
    gOptionsState = opened;
    gOptionsState.windowMode = 0, gOptionsState.rateIndex = 1;
    EXPECT_EQ(OptDisplayModeChanged(), 0);
}

// ---- Sound and view ---------------------------------------------------------------

TEST_F(OptDisplayTest, BrakesVolumeShowsTheHeldValuePlusOneAndSavesTheSlider)
{
    // The held value is the stored one minus 1, so 0.0 shows as 100 on the slider. Position 50 is
    // stored as 0.5 and held as -0.5.
    gProfileSettings.brakesVolume = 0.0f; // stored 1.0
    OpenTabs();
    EXPECT_EQ(Ctl(kMisc, "ID_BRAKESVOLUME").value, 100);
    EXPECT_EQ(Ctl(kMisc, "ID_BRAKESVOLUME").steps, 100);
    EXPECT_EQ(Ctl(kMisc, "ID_BRAKESVOLUMELABEL").text, "100%");
    Move(kMisc, "ID_BRAKESVOLUME", 50);
    EXPECT_EQ(gOptionsState.changed, 1);
    EXPECT_EQ(OptApplyAndSave(0), 0);
    float stored = 0;
    EngIniReadFloat((dir_ + "/profiles/Tester/profile.ini").c_str(), "sound", "brakes_volume", &stored);
    EXPECT_FLOAT_EQ(stored, 0.5f);
    EXPECT_FLOAT_EQ(gProfileSettings.brakesVolume, -0.5f);
}

// The connection starts at 2, so four steps up reach 4 and stay, and six steps down reach 0 and
// stay. Track help starts at 2, its top: one step up keeps On, and three steps down reach Off with
// one to spare.
TEST_F(OptDisplayTest, SpinsStopAtBothEnds)
{
    OpenTabs();
    for (int i = 0; i < 4; i++)
        Send(kMisc, GUI_MSG_SPIN, "ID_CONN_TYPE", 1);
    EXPECT_EQ(Ctl(kMisc, "ID_CONN_TYPE").textId, "CC_VeryHigh");
    EXPECT_EQ(gOptionsState.connection, 4);
    for (int i = 0; i < 6; i++)
        Send(kMisc, GUI_MSG_SPIN, "ID_CONN_TYPE", 0);
    EXPECT_EQ(Ctl(kMisc, "ID_CONN_TYPE").textId, "CC_VeryLow");
    Send(kMisc, GUI_MSG_SPIN, "ID_TRACKHELP", 1);
    EXPECT_EQ(Ctl(kMisc, "ID_TRACKHELP").text, "On");
    for (int i = 0; i < 3; i++)
        Send(kMisc, GUI_MSG_SPIN, "ID_TRACKHELP", 0);
    EXPECT_EQ(Ctl(kMisc, "ID_TRACKHELP").text, "Off");
}

TEST_F(OptDisplayTest, ChatTextsKeepTheirTerminator)
{
    OpenTabs();
    // Writing through Ctl works because the tab has already looked this item up. The 60 characters
    // exceed the working copy, which keeps 39 and a terminator.
    Ctl(kMisc, "ID_AUTOCHAT3").text = std::string(60, 'x');
    Send(kMisc, GUI_MSG_EDIT, "ID_AUTOCHAT3");
    EXPECT_EQ(std::string(gOptionsState.autochat[2]), std::string(39, 'x'));
    Send(kMisc, GUI_MSG_RADIO, "ID_UNITSUS");
    EXPECT_EQ(gOptionsState.units, 1);
}

TEST_F(OptDisplayTest, AutoshiftHoldsShiftHelpCheckedAndGreyed)
{
    // The saved 0 must survive while the box is shown checked: the display is forced, the working
    // copy is not. Turning autoshift off brings the saved 0 back into view.
    gProfileSettings.shifthelp = 0;
    OpenTabs();
    EXPECT_EQ(Ctl(kOthers, "ID_AUTOSHIFT").state, 1);
    EXPECT_EQ(Ctl(kOthers, "ID_SHIFTHELP").state, 1);
    EXPECT_EQ(Ctl(kOthers, "ID_SHIFTHELP").enabled, 0);
    EXPECT_EQ(gOptionsState.shifthelp, 0);
    Send(kOthers, GUI_MSG_CHECKBOX, "ID_AUTOSHIFT");
    EXPECT_EQ(Ctl(kOthers, "ID_SHIFTHELP").state, 0);
    EXPECT_EQ(Ctl(kOthers, "ID_SHIFTHELP").enabled, 1);
}

TEST_F(OptDisplayTest, CornerAnticipationGroupFollowsTheValue)
{
    OpenTabs();
    // Gathers state and enabled flag of the two radio buttons, then the enabled flags of their two
    // sliders, so that one comparison covers the group.
    const auto group = [] {
        return std::vector<int>{Ctl(kOthers, "ID_LOOKTOAPEX").state,
                                Ctl(kOthers, "ID_LOOKTOAPEX").enabled,
                                Ctl(kOthers, "ID_LEANHEADING").state,
                                Ctl(kOthers, "ID_LEANHEADING").enabled,
                                Ctl(kOthers, "ID_CORNERANTICIPATIONSCALE").enabled,
                                Ctl(kOthers, "ID_LEANHEADINGSCALE").enabled};
    };
    EXPECT_EQ(group(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    Send(kOthers, GUI_MSG_CHECKBOX, "ID_CORNERANTICIPATION");
    // Switching the group on selects value 1, look to apex, with its own slider enabled. Both
    // radio buttons become available, but the lean heading slider stays grey until value 2 is
    // chosen.
    EXPECT_EQ(group(), (std::vector<int>{1, 1, 0, 1, 1, 0}));
    Send(kOthers, GUI_MSG_RADIO, "ID_LEANHEADING");
    EXPECT_EQ(gOptionsState.cornerAnticipation, 2);
    EXPECT_EQ(Ctl(kOthers, "ID_CORNERANTICIPATIONSCALE").enabled, 0);
    EXPECT_EQ(Ctl(kOthers, "ID_LEANHEADINGSCALE").enabled, 1);
    Send(kOthers, GUI_MSG_CHECKBOX, "ID_CORNERANTICIPATION");
    EXPECT_EQ(gOptionsState.cornerAnticipation, 0);
    EXPECT_EQ(group(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(OptDisplayTest, EffectiveFieldOfViewPerScreenRatio)
{
    OpenTabs();
    // The 81 agrees with a 4:3 view of 65 degrees widened to 16:9: tan 32.5 is 0.637, times 4/3 is
    // 0.849, and twice its arctangent is 80.7. Ratio 0 takes the shape of the chosen resolution,
    // and 1280 x 720 gives the same 81.
    const struct {
        int ratio;
        const char* effective;
    } cases[] = {{2, "OPT_FOV_EFFECTIVE: 81 OPT_DEGREES"},
                 {4, "OPT_FOV_EFFECTIVE: 75 OPT_DEGREES"},
                 {1, ""},
                 {5, ""},
                 {0, "OPT_FOV_EFFECTIVE: 81 OPT_DEGREES"}}; // 0: the chosen 1280 x 720
    for (const auto& c : cases) {
        gOptionsState.screenRatio = c.ratio;
        // The ratio was written straight into the state, so a slider message is needed to make the
        // tab work out its labels again. Position 5 reads 65 degrees.
        Move(kOthers, "ID_FOV", 5);
        EXPECT_EQ(Ctl(kOthers, "ID_FOV_LABEL").text, "65");
        EXPECT_EQ(Ctl(kOthers, "ID_FOV_EFFECTIVE").text, c.effective) << c.ratio;
    }
}

} // namespace
} // namespace opt_test
