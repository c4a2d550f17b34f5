// The settings screen against the recording engine: the screen entered
// above a stand-in page through the shell's screen manager, its dialogs
// answered by the option tests' stand-in GUI. Captures end with scripted
// poll results on the real controls; an axis is a key binding the engine
// reports as analogue.
#include <filesystem>
#include <set>

#include "engine/core/ini_file.h"
#include "engine/platform/plat_file.h"
#include "game/menus/opt_options.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "tests/game/menus/opt_fixture.h"

namespace opt_test {
namespace {

const std::map<std::string, DialogHandler> kProcs = {
    {"idd_options", OptOptionsProc},         {"idd_options_confirm", OptOptionsConfirmProc},
    {"idd_input_options", OptInputProc},     {"idd_input2_options", OptInput2Proc},
    {"idd_input3_options", OptInput3Proc},   {"idd_wait_control", OptWaitControlProc},
    {"idd_calibration", OptCalibrationProc}, {"idd_graphic_options", OptGraphicProc},
    {"idd_misc_options", OptMiscProc},       {"idd_others_options", OptOthersProc},
    {"idd_switch", OptSwitchProc},
};

constexpr const char* kOptions = "idd_options";
constexpr const char* kConfirm = "idd_options_confirm";
constexpr const char* kSwitch = "idd_switch";

// The two overloads let one name fill every callback slot of the tables below, whichever of the
// two signatures the slot takes.
int Nothing(int)
{
    return 0;
}
int Nothing()
{
    return 0;
}

// "below" is the page the screen was opened from.
ScreenDef gDefs[] = {
    {"below", Nothing, Nothing, Nothing, 1, 0},
    {"settings", OptSettingsScreenEnter, OptSettingsScreenUpdate, OptSettingsScreenLeave, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, 0, 0},
};
// Like the screen table above, this one is closed by a row whose name is null.
LayerMode gModes[] = {{"ui", nullptr, nullptr}, {nullptr, nullptr, nullptr}};

// The engine handlers installed in SetUp are lambdas that capture nothing, so whatever a test
// wants them to answer or remember has to live at file scope.
struct Script {
    // The tests rely on three answers: 1 keeps the capture waiting, 0 ends it with the control
    // bound, and 2 makes a two-way row ask for its other direction.
    int poll = 1;                  // what the next capture polls return
    const uint8_t* mask = nullptr; // the mask the last poll was given
    std::set<int> analog;          // controls the engine reports as axes
    std::vector<std::string> profiles;
    // Indexed like profiles and read with at(), so a test that lists a profile needs an entry here
    // for each index that gets compared. Nonzero means the controls no longer match.
    std::vector<int> differs; // per profile
    // The profile indices the engine was asked to compare, in call order, which shows which
    // installed profile a name was matched to.
    std::vector<int> compared;
};
Script gScript;

class OptSettingsTest : public OptInputTest {
protected:
    void SetUp() override
    {
        OptInputTest::SetUp();
        // The script is global and outlives a test, so it is replaced before the handlers can read
        // answers left by an earlier one.
        gScript = Script{};
        FakeEnginePassThrough(EC_INP_SAVE_CALIBRATION);
        FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
            // With n names recorded the next handle is 100 + n. Closing a dialog keeps its entry
            // in names, so a dialog opened again on a second visit gets a fresh handle, and the
            // dialogs map then points at the newest one.
            const int handle = 100 + static_cast<int>(G().names.size());
            G().dialogs[Str(c, 1)] = handle;
            G().names[handle] = Str(c, 1);
            G().shown[handle] = -1;
            *Out<int>(c, 0) = handle;
            // The handle is recorded and handed back before the procedure runs, because the
            // procedure may already address its own controls by handle while it handles the open
            // message.
            kProcs.at(Str(c, 1))(handle, GUI_MSG_OPEN, 0, "");
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, [](const FakeCall* c) {
            const int handle = c->slots[0].i;
            // The procedure hears of the close while its dialog still counts as it was; only
            // afterwards is it marked hidden.
            kProcs.at(G().names[handle])(handle, GUI_MSG_CLOSE, 0, "");
            G().shown[handle] = -1;
            return 0;
        });
        FakeEngineSetHandler(EC_INP_POLL_CAPTURE, [](const FakeCall* c) {
            // The pointer itself is kept, not the bytes behind it, so the tests compare which mask
            // table was passed rather than its contents.
            gScript.mask = static_cast<const uint8_t*>(c->slots[1].p);
            return gScript.poll;
        });
        FakeEngineSetHandler(EC_INP_GET_CONTROL_DESC, [](const FakeCall* c) {
            BindingDesc* d = Out<BindingDesc>(c, 1);
            // The description comes from the real control; only the analogue flag is overridden,
            // and only for controls the test listed as axes. This lets an ordinary key binding
            // take the axis path.
            const int result = InpGetControlDesc(c->slots[0].i, d);
            if (gScript.analog.count(c->slots[0].i))
                d->analog = 1;
            return result;
        });
        FakeEngineSetHandler(EC_INP_GET_PROFILE_COUNT, [](const FakeCall* c) {
            *Out<int>(c, 0) = static_cast<int>(gScript.profiles.size());
            return 0;
        });
        FakeEngineSetHandler(EC_INP_GET_PROFILE_NAME, [](const FakeCall* c) {
            const int i = c->slots[0].i;
            std::snprintf(Out<char>(c, 1), 256, "%s", gScript.profiles.at(i).c_str());
            return 0;
        });
        FakeEngineSetHandler(EC_INP_PROFILE_DIFFERS, [](const FakeCall* c) {
            // Recorded before the lookup, so an index outside differs still shows up in compared
            // even though at() then throws.
            gScript.compared.push_back(c->slots[0].i);
            return gScript.differs.at(c->slots[0].i);
        });
        PlatFileSetFailHook(nullptr);
        // The saved mode, which the graphics page finds no list for: the
        // choice is the profile's own until a test lists another.
        gProfileSettings.x = 1280, gProfileSettings.y = 720, gProfileSettings.bpp = 32;
        // A fixed starting time makes the countdown depend only on what a test adds to the clock.
        gGameClocks.runMs = 1000;
        // The layer and screen names used below are entries of these tables, so the tables go in
        // before the first push.
        GamScreenUseTables(gDefs, gModes);
        GamScreenReset();
        ASSERT_EQ(GamScreenPushLayer("ui", "below", 0), 0);
    }
    void TearDown() override
    {
        // Leaving comes first, while the tables and the engine handlers are still in place, since
        // a test may end with the settings screen open and its leave callback closes dialogs
        // through them.
        GamScreenLeaveAll();
        GamScreenReset();
        GamScreenUseTables(nullptr, nullptr);
        PlatFileSetFailHook(nullptr);
        OptInputTest::TearDown();
    }
    void Enter()
    {
        // The path names the page below as well, so that leaving the settings has somewhere to
        // return to; the tests recognise a completed exit by "below" being on top.
        ASSERT_EQ(GamScreenGoTo("below/settings", 0), 0);
        ASSERT_STREQ(GamScreenTopName(), "settings");
    }
    static int Handle(const char* dialog) { return G().dialogs[dialog]; }
    // Calls the dialog procedure directly and returns its result. The item comes before the
    // argument here, the reverse of the handler's own order, because most messages need no
    // argument.
    static int Message(const char* dialog, int message, const char* item = "", int arg = 0)
    {
        return kProcs.at(dialog)(Handle(dialog), message, arg, item);
    }
    // Hidden is -1, while 0 and 1 both count as shown. Tests that care how a dialog was shown
    // compare the stored number instead: the frame and its pages use 0, the questions use 1.
    static bool Shown(const char* dialog) { return G().shown[Handle(dialog)] >= 0; }
    // A missing top screen becomes an empty string, because building a std::string from a null
    // pointer is undefined.
    static std::string Top() { return GamScreenTopName() ? GamScreenTopName() : ""; }
    static void Update(int frames = 1)
    {
        for (int i = 0; i < frames; i++)
            GamScreenUpdateTop();
    }
    // A capture of the row, ended by the key (or the axis) the engine took.
    void Capture(int set, int row, int code, bool axis = false)
    {
        OptionsState& s = gOptionsState;
        ASSERT_EQ(set == OPT_CAPTURE_RIDING   ? OptCaptureRidingControl(row)
                  : set == OPT_CAPTURE_REPLAY ? OptCaptureReplayControl(row)
                                              : OptCaptureUiControl(row),
                  0);
        // The key goes on the working control of the row, the one the capture is about, and not on
        // the control the game plays with.
        const int control = set == OPT_CAPTURE_RIDING   ? s.ridingWork[row]
                            : set == OPT_CAPTURE_REPLAY ? s.replayWork[row]
                                                        : s.uiWork[row];
        // The binding must be in place before the poll reports the end, since the update that sees
        // 0 reads the binding to shape the control and to refresh the lists.
        BindKey(control, code);
        // The control stays marked as an axis after the capture, until the test clears the set or
        // the next SetUp replaces the script.
        if (axis)
            gScript.analog.insert(control);
        // The script keeps answering 0 afterwards, so a test that wants a later capture to go on
        // waiting has to set poll again before the next update.
        gScript.poll = 0;
        Update();
    }
    static void Smoothing(int control, int* on, float* press, float* release)
    {
        ASSERT_EQ(InpGetControlSmoothing(control, on, press, release), 0);
    }
    static float Deadzone(int control)
    {
        // Starts at a value no test expects, so a call that writes nothing cannot pass for a real
        // dead zone.
        float d = -1;
        InpGetControlDeadzone(control, &d);
        return d;
    }
    std::string ProfilePath() const { return dir_ + "/profiles/Tester/profile.ini"; }
    std::string ControlsPath() const { return dir_ + "/profiles/Tester/controls.txt"; }
    // The display sizes the engine was asked for, in order.
    static std::vector<std::pair<int, int>> DisplayCalls()
    {
        std::vector<std::pair<int, int>> v;
        for (int i = 0; i < FakeEngineCallCount(); i++) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_SYS_SET_DISPLAY_SETTINGS)
                v.emplace_back(c->slots[0].i, c->slots[1].i);
        }
        return v;
    }
    // The graphics page lists one other size and chooses it.
    static void ChooseOtherMode()
    {
        OptionsState& s = gOptionsState;
        // The size differs from the 1280 by 720 that SetUp saves, which is what makes Done try the
        // mode. The window mode is copied from the profile so that the size is the only
        // difference.
        s.resolutions[0] = {1024, 768};
        s.resolutionCount = 1, s.resolutionIndex = 0;
        s.windowMode = gProfileSettings.fullscreen;
        s.changed = 1;
    }
};

// ---- Entering ---------------------------------------------------------------------------

TEST_F(OptSettingsTest, EnterOpensTheElevenDialogsInOrderShowsTheFrameAndHidesBack)
{
    // These are dirtied beforehand so that the zeros checked after entering must come from the
    // enter callback and not from the fixture.
    gOptionsState.changed = gOptionsState.calibrating = gOptionsState.switchPending = 1;
    gOptionsState.captureSet = OPT_CAPTURE_UI;
    Enter();
    std::vector<std::string> opened;
    for (int i = 0; i < FakeEngineCallCount(); i++)
        if (FakeEngineGetCall(i)->opcode == EC_GUI_DIALOG_OPEN)
            opened.push_back(Str(FakeEngineGetCall(i), 1));
    EXPECT_EQ(opened, (std::vector<std::string>{"idd_options", "idd_options_confirm", "idd_input_options",
                                                "idd_input2_options", "idd_input3_options", "idd_wait_control",
                                                "idd_calibration", "idd_graphic_options", "idd_misc_options",
                                                "idd_others_options", "idd_switch"}));
    EXPECT_EQ(G().shown[Handle(kOptions)], 0);
    EXPECT_EQ(Ctl(kOptions, "ID_BACK").hidden, 1);
    const OptionsState& s = gOptionsState;
    EXPECT_EQ(s.changed + s.calibrating + s.switchPending + s.captureSet, 0);
    // Nothing changed yet: Back stays hidden through a frame.
    Update();
    EXPECT_EQ(Ctl(kOptions, "ID_BACK").hidden, 1);
}

TEST_F(OptSettingsTest, TheTabIsKeptInTheProfileAndAnOutOfRangeTabSelectsNothing)
{
    // Tab 4 is the miscellaneous page and tab 3 the graphics page, so starting at 4 and finding 3
    // in the file afterwards shows both that the stored tab is read and that a switch is written
    // back.
    IniWriteInt(ProfilePath().c_str(), "ui", "options_tab", 4);
    Enter();
    Message(kOptions, GUI_MSG_ACTIVATE);
    EXPECT_EQ(Ctl(kOptions, "ID_MISC_TAB").state, 1);
    // The GUI switches tabs with a pair of messages.
    Message(kOptions, GUI_MSG_TAB, "ID_MISC_TAB", 1);
    EXPECT_FALSE(Shown("idd_misc_options"));
    Message(kOptions, GUI_MSG_TAB, "ID_GFX_TAB", 0);
    EXPECT_EQ(G().shown[Handle("idd_graphic_options")], 0);
    GamScreenBack();
    int tab = -1;
    IniReadInt(ProfilePath().c_str(), "ui", "options_tab", &tab);
    EXPECT_EQ(tab, 3);

    IniWriteInt(ProfilePath().c_str(), "ui", "options_tab", 9);
    // The first visit left a tab selected in the recorded items, and without this the loop below
    // would find it and fail.
    G().items.clear();
    Enter();
    Message(kOptions, GUI_MSG_ACTIVATE);
    for (const Item& i : G().items)
        EXPECT_FALSE(i.dialog == kOptions && i.state == 1) << i.name;
}

// ---- Captures ---------------------------------------------------------------------------

TEST_F(OptSettingsTest, ARidingCaptureEndsOnlyWhenBoundAndAsksForTheSecondDirection)
{
    Enter();
    OptionsState& s = gOptionsState;
    // Nothing taken yet: the wait goes on.
    ASSERT_EQ(OptCaptureRidingControl(CTRL_THROTTLE), 0);
    // Three frames with the answer still 1 must leave the capture, its mask and the wait dialog as
    // they were.
    gScript.poll = 1;
    Update(3);
    EXPECT_EQ(s.captureSet, OPT_CAPTURE_RIDING);
    EXPECT_EQ(gScript.mask, gRidingCaptureMask);
    EXPECT_TRUE(Shown(kWait));
    // A second input only matters to two-way rows.
    gScript.poll = 2;
    Update();
    EXPECT_EQ(Ctl(kWait, "ID_TITLE").textId, "Throttle");
    EXPECT_EQ(s.captureSet, OPT_CAPTURE_RIDING);
    // Cancelling ends this wait, so each row below starts from no capture at all.
    Message(kWait, GUI_MSG_CLICK, "ID_CANCEL");

    // The rows that need two inputs, each with the title the wait dialog takes once the first
    // direction has been given.
    const std::pair<int, const char*> twoWay[] = {{CTRL_LEAN, "LeanRight"},
                                                  {CTRL_FBLEAN, "LeanRiderForward"},
                                                  {CTRL_LRLEAN, "LeanRiderRight"},
                                                  {CTRL_HEADING, "LookRight"},
                                                  {CTRL_LOWSPEED, "LowSpeedForw"}};
    for (const auto& [row, title] : twoWay) {
        ASSERT_EQ(OptCaptureRidingControl(row), 0);
        gScript.poll = 2;
        Update();
        EXPECT_EQ(Ctl(kWait, "ID_TITLE").textId, title) << row;
        EXPECT_EQ(s.captureSet, OPT_CAPTURE_RIDING);
        Message(kWait, GUI_MSG_CLICK, "ID_CANCEL");
    }
    // Every capture so far was cancelled, and a cancelled capture does not count as a change.
    EXPECT_EQ(s.changed, 0);

    // Bound: the wait ends, the change counts and both lists show it.
    Capture(OPT_CAPTURE_RIDING, CTRL_THROTTLE, KEY_T);
    EXPECT_EQ(s.captureSet, OPT_CAPTURE_NONE);
    EXPECT_FALSE(Shown(kWait));
    EXPECT_EQ(s.changed, 1);
    EXPECT_EQ(Ctl(kInput, "ID_THROTTLE").text, Text(s.ridingWork[CTRL_THROTTLE]));
    EXPECT_EQ(Ctl(kOptions, "ID_BACK").hidden, 0);
}

TEST_F(OptSettingsTest, ReplayAndInterfaceCapturesUseTheirMasksAndShaping)
{
    Enter();
    OptionsState& s = gOptionsState;
    struct Case {
        int set, row;
        bool axis;
        const uint8_t* mask;
    };
    // Each set is tried once with a key and once with an axis. Interface rows are expected to
    // share the riding mask, while replay rows have one of their own.
    const Case cases[] = {
        {OPT_CAPTURE_REPLAY, 2, false, gReplayCaptureMask},
        {OPT_CAPTURE_REPLAY, 3, true, gReplayCaptureMask},
        {OPT_CAPTURE_UI, 1, false, gRidingCaptureMask},
        {OPT_CAPTURE_UI, 3, true, gRidingCaptureMask},
    };
    for (const Case& c : cases) {
        const bool replay = c.set == OPT_CAPTURE_REPLAY;
        const int control = replay ? s.replayWork[c.row] : s.uiWork[c.row];
        // The call count runs over the whole test, so only the difference across this one capture
        // says whether the gain was set.
        const int gains = FakeEngineCountOf(EC_INP_SET_CONTROL_GAIN);
        Capture(c.set, c.row, KEY_F3 + c.row, c.axis);
        SCOPED_TRACE(c.row);
        EXPECT_EQ(gScript.mask, c.mask);
        EXPECT_EQ(s.captureSet, OPT_CAPTURE_NONE);
        const ControlAction& a = replay ? gReplayActions[c.row] : gSystemActions[c.row];
        int on = -1;
        float press = 0, release = 0, linearity = 0;
        Smoothing(control, &on, &press, &release);
        EXPECT_EQ(on, c.axis ? 0 : a.smoothing);
        if (!c.axis && a.smoothing) {
            // The fractions map onto a scale from 10 down to 3: a fraction of 0 gives 10, 0.5
            // gives 6.5 and 1 gives 3.
            EXPECT_FLOAT_EQ(press, 10.0f - 7.0f * a.pressFraction);
            EXPECT_FLOAT_EQ(release, 10.0f - 7.0f * a.releaseFraction);
        }
        EXPECT_FLOAT_EQ(Deadzone(control), 0.1f);
        InpGetControlLinearity(control, &linearity);
        EXPECT_FLOAT_EQ(linearity, 1.0f);
        // Only interface actions have their gain set, to none.
        EXPECT_EQ(FakeEngineCountOf(EC_INP_SET_CONTROL_GAIN) - gains, replay ? 0 : 1);
        if (!replay) {
            const FakeCall* g = FakeEngineLastCall(EC_INP_SET_CONTROL_GAIN);
            EXPECT_EQ(g->slots[0].i, control);
            EXPECT_FLOAT_EQ(g->slots[1].f, 0.0f);
        }
        const char* item = replay ? (c.row == 2 ? "ID_REPLAYMOVEFORWARD" : "ID_REPLAYMOVEBACKWARD")
                                  : (c.row == 1 ? "ID_UIENTER" : "ID_INSTANTREPLAY");
        EXPECT_EQ(Ctl(kInput3, item).text, Text(control));
    }
}

TEST_F(OptSettingsTest, ActionSmoothingFollowsTheBindingAndTheRow)
{
    Enter();
    OptionsState& s = gOptionsState;
    struct Case {
        int row, analog;
        int on;
        float press, release, deadzone;
    };
    // Dead zones start at 0.5, so an untouched one reads 0.5.
    const Case cases[] = {
        {CTRL_THROTTLE, 0, 1, 7.9f, 9.3f, 0.5f}, {CTRL_THROTTLE, 1, 0, 0, 0, 0.5f},
        {CTRL_LEAN, 0, 1, 9.3f, 9.3f, 0.5f},     {CTRL_LEAN, 1, 0, 0, 0, 0.1f},
        {CTRL_FBLEAN, 1, 0, 0, 0, 0.1f},         {CTRL_LRLEAN, 1, 0, 0, 0, 0.1f},
        {CTRL_LRLEAN, 2, 0, 0, 0, 0.5f},         {CTRL_CLUTCH, 0, 1, 6.5f, 9.65f, 0.5f},
        {CTRL_CLUTCH, 1, 0, 0, 0, 0.5f},         {CTRL_SHIFTUP, 0, 0, 10.0f, 10.0f, 0.5f},
    };
    for (const Case& c : cases) {
        const int control = s.ridingWork[c.row];
        // Several cases share a control, so the dead zone is put back each time; otherwise 0.1
        // from an earlier case could be taken for the result of this one.
        InpSetControlDeadzone(control, 0.5f);
        BindingDesc d{};
        d.analog = c.analog;
        ASSERT_EQ(OptApplyActionSmoothing(c.row, &d), 0);
        int on = -1;
        float press = -1, release = -1;
        Smoothing(control, &on, &press, &release);
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.analog));
        EXPECT_EQ(on, c.on);
        // Press and release are checked for keys alone, so the zeros in the axis cases above are
        // only filler.
        if (c.analog == 0) {
            EXPECT_NEAR(press, c.press, 1e-5);
            EXPECT_NEAR(release, c.release, 1e-5);
        }
        EXPECT_FLOAT_EQ(Deadzone(control), c.deadzone);
    }
    BindingDesc d{};
    // A row below zero, a row one past the last and a missing description are each refused with 1.
    EXPECT_EQ(OptApplyActionSmoothing(-1, &d), 1);
    EXPECT_EQ(OptApplyActionSmoothing(CTL_RIDING_COUNT, &d), 1);
    EXPECT_EQ(OptApplyActionSmoothing(0, nullptr), 1);
}

TEST_F(OptSettingsTest, LeanBoundSetsForceFeedbackByWhatTheDeviceSupports)
{
    Enter();
    const int lean = gOptionsState.ridingWork[CTRL_LEAN];
    // Going from supported to unsupported and back shows that each new binding sets the force
    // feedback afresh, so a device without it switches it off and the next one with it gets the
    // defaults again.
    for (int supported : {1, 0, 1}) {
        G().ffbSupported = supported;
        Capture(OPT_CAPTURE_RIDING, CTRL_LEAN, KEY_J, true);
        SCOPED_TRACE(supported);
        int enable = -1;
        float force = -1, deadzone = -1, linearity = -1;
        InpGetControlForceFeedback(lean, &enable, &force, &deadzone, &linearity);
        EXPECT_EQ(enable, supported);
        EXPECT_FLOAT_EQ(force, supported ? 100.0f : 0.0f);
        EXPECT_FLOAT_EQ(deadzone, 0.0f);
        EXPECT_FLOAT_EQ(linearity, 0.0f);
        EXPECT_EQ(Ctl(kInput, "ID_FFENABLE").state, supported);
        EXPECT_EQ(Ctl(kInput, "ID_FFENABLE").enabled, supported);
        // The slider does not show the engine's number: a force of 100 reads as 75, and 0 as 0.
        EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").value, supported ? 75 : 0);
        EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").enabled, supported);
        EXPECT_EQ(Ctl(kInput, "ID_FFREVERSE").state, 0);
        EXPECT_EQ(Ctl(kInput, "ID_FFREVERSE").enabled, supported);
        // The axis keeps its own response: no smoothing, a small dead zone.
        int on = -1;
        float p = 0, r = 0;
        Smoothing(lean, &on, &p, &r);
        EXPECT_EQ(on, 0);
        EXPECT_FLOAT_EQ(Deadzone(lean), 0.1f);
        gScript.analog.clear();
    }
}

TEST_F(OptSettingsTest, ShiftRowsAreCopiedToThePreloadRowsAndDuplicatesGo)
{
    Enter();
    OptionsState& s = gOptionsState;
    // The two rows get different keys so that the comparisons below can tell a copy from the right
    // row from a copy of the wrong one. Each preload row keeps the same input as its shift row, so
    // the removal of duplicates must pass over that pair.
    Capture(OPT_CAPTURE_RIDING, CTRL_SHIFTUP, KEY_F5 + 1);
    Capture(OPT_CAPTURE_RIDING, CTRL_SHIFTDOWN, KEY_F5 + 2);
    EXPECT_EQ(Text(s.ridingWork[CTRL_SHIFTUPPL]), Text(s.ridingWork[CTRL_SHIFTUP]));
    EXPECT_EQ(Text(s.ridingWork[CTRL_SHIFTDOWNPL]), Text(s.ridingWork[CTRL_SHIFTDOWN]));
    EXPECT_NE(Text(s.ridingWork[CTRL_SHIFTUP]), Text(s.ridingWork[CTRL_SHIFTDOWN]));

    // The throttle takes the brake's key: the brake loses it, and the list
    // shows that at once.
    BindKey(s.ridingWork[CTRL_BRAKE], KEY_B);
    Capture(OPT_CAPTURE_RIDING, CTRL_THROTTLE, KEY_B);
    EXPECT_EQ(Text(s.ridingWork[CTRL_BRAKE]), "Unassigned");
    EXPECT_EQ(Ctl(kInput, "ID_BRAKE").text, "Unassigned");
    // The rear brake may share the front brake's input.
    BindKey(s.ridingWork[CTRL_REARBRAKE], KEY_N);
    Capture(OPT_CAPTURE_RIDING, CTRL_BRAKE, KEY_N);
    EXPECT_EQ(Text(s.ridingWork[CTRL_REARBRAKE]), Text(s.ridingWork[CTRL_BRAKE]));
}

// ---- Every frame --------------------------------------------------------------------------

TEST_F(OptSettingsTest, TheAxisRangesWidenEveryFrameWhileCalibrating)
{
    Enter();
    Update(2);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_WIDEN_AXIS_RANGES), 0);
    gOptionsState.calibrating = 1;
    // One widening per frame, so three frames give exactly three calls, the two frames before
    // having given none.
    Update(3);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_WIDEN_AXIS_RANGES), 3);
}

TEST_F(OptSettingsTest, ControlsLeavingTheChosenProfileMakeItCustom)
{
    Enter();
    OptionsState& s = gOptionsState;
    struct Case {
        const char* chosen;
        std::vector<std::string> installed;
        std::vector<int> differs;
        const char* after;
        std::vector<int> compared;
    };
    // Names match without regard to case, and the first match in the list is the one compared. In
    // the second case "WHEEL" meets "wheel" at index 1, which differs, so the choice becomes
    // custom although index 2 matches. In the third, index 1 matches and the differing index 2 is
    // not asked about. A name that is not installed, or an empty one, compares nothing and stays.
    const Case cases[] = {
        {"Wheel", {"Pad", "wheel"}, {1, 0}, "Wheel", {1}},
        {"WHEEL", {"Pad", "wheel", "Wheel"}, {0, 1, 0}, "custom", {1}},
        {"wheel", {"Pad", "Wheel", "Wheel"}, {0, 0, 1}, "wheel", {1}},
        {"Gone", {"Pad"}, {1}, "Gone", {}},
        {"", {"Pad"}, {1}, "", {}},
    };
    for (const Case& c : cases) {
        StrCopy(s.controllerProfile, sizeof s.controllerProfile, c.chosen);
        s.changed = 0;
        gScript.profiles = c.installed;
        gScript.differs = c.differs;
        gScript.compared.clear();
        // The custom case reveals Back, so it is hidden again before each update for the result to
        // belong to this case.
        Ctl(kOptions, "ID_BACK").hidden = 1;
        Update();
        SCOPED_TRACE(c.chosen);
        EXPECT_STREQ(s.controllerProfile, c.after);
        EXPECT_EQ(gScript.compared, c.compared);
        const bool custom = std::string(c.after) == "custom";
        EXPECT_EQ(s.changed, custom ? 1 : 0);
        EXPECT_EQ(Ctl(kOptions, "ID_BACK").hidden, custom ? 0 : 1);
    }
}

// ---- Leaving ------------------------------------------------------------------------------

TEST_F(OptSettingsTest, DoneWithoutADisplayChangeSavesAndGoesBack)
{
    Enter();
    Capture(OPT_CAPTURE_RIDING, CTRL_THROTTLE, KEY_T);
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    EXPECT_EQ(Top(), "below");
    EXPECT_TRUE(std::filesystem::exists(ControlsPath()));
    // The mode in use is the saved one, so Done neither sets it again nor puts the question.
    EXPECT_TRUE(DisplayCalls().empty());
}

// The ways the question can end: the first two keep the new mode, the other three give it up.
enum SwitchAnswer { ANSWER_YES, ANSWER_ENTER, ANSWER_NO, ANSWER_ESCAPE, ANSWER_TIMEOUT };

class OptSwitchTest : public OptSettingsTest, public ::testing::WithParamInterface<SwitchAnswer> {};

TEST_P(OptSwitchTest, DoneWithANewModeTriesItAndCountsDownTwentySeconds)
{
    const SwitchAnswer answer = GetParam();
    Enter();
    // Chosen after entering, because entering sets up the option state that this changes.
    ChooseOtherMode();
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    EXPECT_EQ(DisplayCalls(), (std::vector<std::pair<int, int>>{{1024, 768}}));
    EXPECT_EQ(gOptionsState.switchPending, 1);
    // Two frames for the mode to settle, then the question.
    Update();
    EXPECT_FALSE(Shown(kSwitch));
    // Drawn before the question is up, the counter still shows the full twenty seconds.
    Message(kSwitch, GUI_MSG_DRAW);
    EXPECT_EQ(Ctl(kSwitch, "ID_MESSAGE").text, "20");
    // These 700 ms pass before the question appears and must not count. After 5500 ms more, 14.5
    // seconds remain and 14 is shown; counting from Done would leave 13.8 and show 13.
    gGameClocks.runMs += 700;
    Update();
    ASSERT_EQ(G().shown[Handle(kSwitch)], 1);
    gGameClocks.runMs += 5500;
    Message(kSwitch, GUI_MSG_DRAW);
    EXPECT_EQ(Ctl(kSwitch, "ID_MESSAGE").text, "14");
    switch (answer) {
    case ANSWER_YES:
        Message(kSwitch, GUI_MSG_CLICK, "ID_YES");
        break;
    case ANSWER_ENTER:
        Message(kSwitch, GUI_MSG_ENTER);
        break;
    case ANSWER_NO:
        Message(kSwitch, GUI_MSG_CLICK, "ID_NO");
        break;
    case ANSWER_ESCAPE:
        Message(kSwitch, GUI_MSG_ESCAPE);
        break;
    case ANSWER_TIMEOUT:
        // Brings the time since the question appeared to 19999 ms, where it must still be open.
        // The next millisecond makes it 20000 and counts as a refusal.
        gGameClocks.runMs += 20000 - 5500 - 1;
        Update();
        EXPECT_TRUE(Shown(kSwitch));
        gGameClocks.runMs += 1;
        Update();
        break;
    }
    EXPECT_FALSE(Shown(kSwitch));
    EXPECT_EQ(gOptionsState.switchPending, 0);
    if (answer == ANSWER_YES || answer == ANSWER_ENTER) {
        // Saved with the mode already in force: it is not set again.
        EXPECT_EQ(Top(), "below");
        EXPECT_TRUE(std::filesystem::exists(ControlsPath()));
        EXPECT_EQ(DisplayCalls().size(), 1u);
        EXPECT_EQ(gProfileSettings.x, 1024);
        return;
    }
    EXPECT_EQ(Top(), "settings");
    // Refusing the mode also stops the save that Done had begun, so the controls file does not
    // exist and the player is still on the settings screen.
    EXPECT_FALSE(std::filesystem::exists(ControlsPath()));
    EXPECT_EQ(DisplayCalls(), (std::vector<std::pair<int, int>>{{1024, 768}, {1280, 720}}));
    EXPECT_EQ(gProfileSettings.x, 1280);
    // The question does not come back by itself.
    Update(3);
    EXPECT_FALSE(Shown(kSwitch));
}

INSTANTIATE_TEST_SUITE_P(Answers, OptSwitchTest,
                         ::testing::Values(ANSWER_YES, ANSWER_ENTER, ANSWER_NO, ANSWER_ESCAPE, ANSWER_TIMEOUT));

TEST_F(OptSettingsTest, LeavingWithAModeOnTrialRestoresTheSavedOne)
{
    Enter();
    ChooseOtherMode();
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    // Two frames bring the question up, and the screen is then left without an answer, so the
    // leave callback itself has to put the saved mode back.
    Update(2);
    GamScreenBack();
    EXPECT_EQ(DisplayCalls(), (std::vector<std::pair<int, int>>{{1024, 768}, {1280, 720}}));
    EXPECT_EQ(gOptionsState.switchPending, 0);
}

TEST_F(OptSettingsTest, AFailedSaveKeepsTheScreenWithTheReason)
{
    Enter();
    Capture(OPT_CAPTURE_RIDING, CTRL_THROTTLE, KEY_T);
    // Only operations on the controls file other than opening it for reading fail, so everything
    // else the save touches still works and the error has to name this file.
    PlatFileSetFailHook([](int op, const char* path) {
        return op != PLAT_FILE_OPEN_READ && std::strstr(path, "controls.txt") != nullptr ? 1 : 0;
    });
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    EXPECT_EQ(Top(), "settings");
    EXPECT_NE(Ctl(kOptions, "ID_ERROR").text.find("controls.txt"), std::string::npos) << Ctl(kOptions, "ID_ERROR").text;

    // The same after a confirmed display mode.
    ChooseOtherMode();
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    Update(2);
    Message(kSwitch, GUI_MSG_CLICK, "ID_YES");
    EXPECT_EQ(Top(), "settings");
    EXPECT_FALSE(Shown(kSwitch));

    // Once the file can be written, Done leaves.
    PlatFileSetFailHook(nullptr);
    // The mode was confirmed before the failed save and is still in force, so this Done saves
    // directly instead of asking a second time.
    Message(kOptions, GUI_MSG_CLICK, "ID_DONE");
    EXPECT_EQ(Top(), "below");
}

TEST_F(OptSettingsTest, EscapeAndBackAskOnlyAfterAChangeAndYesDropsIt)
{
    // Nothing changed: Escape leaves at once and saves nothing.
    Enter();
    EXPECT_EQ(Message(kOptions, GUI_MSG_ESCAPE), 1);
    EXPECT_EQ(Top(), "below");
    EXPECT_FALSE(Shown(kConfirm));

    Enter();
    Capture(OPT_CAPTURE_RIDING, CTRL_THROTTLE, KEY_T);
    // Each way of asking is paired with a different way of declining: Escape is answered with No,
    // and the Back button with Escape. Both must keep the screen and the pending change.
    for (int via : {GUI_MSG_ESCAPE, GUI_MSG_CLICK}) {
        Message(kOptions, via, via == GUI_MSG_CLICK ? "ID_BACK" : "");
        EXPECT_EQ(G().shown[Handle(kConfirm)], 1);
        EXPECT_EQ(Top(), "settings");
        if (via == GUI_MSG_ESCAPE)
            Message(kConfirm, GUI_MSG_CLICK, "ID_NO");
        else
            Message(kConfirm, GUI_MSG_ESCAPE);
        EXPECT_FALSE(Shown(kConfirm));
        EXPECT_EQ(Top(), "settings");
    }
    // Yes (or Enter) leaves without saving a thing; a calibration made on
    // the way is dropped with the rest.
    gOptionsState.calibrationChanged = 1;
    // Taken just before leaving, so that cancels made earlier in the test do not count.
    const int cancels = FakeEngineCountOf(EC_INP_CANCEL_CALIBRATION);
    Message(kOptions, GUI_MSG_CLICK, "ID_BACK");
    Message(kConfirm, GUI_MSG_ENTER);
    EXPECT_EQ(Top(), "below");
    EXPECT_EQ(FakeEngineCountOf(EC_INP_CANCEL_CALIBRATION), cancels + 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_COMMIT_CALIBRATION), 0);
    EXPECT_EQ(gOptionsState.changed, 0);
    EXPECT_FALSE(std::filesystem::exists(ControlsPath()));
    // The capture bound the working control; the control the game plays with must not have picked
    // up the new key.
    EXPECT_NE(Text(gRidingControlIds[CTRL_THROTTLE]), "Key 20");
}

} // namespace
} // namespace opt_test
