// Applying and saving the options against the recording engine: the
// profile.ini keys in their order with the values of the working copies,
// the record the renderer gets, the display reset, calibration and controls,
// and writes the file layer refuses.
#include "engine/core/ini_file.h"
#include "engine/platform/plat_file.h"
#include "game/menus/opt_options.h"
#include "game/shell/settings.h"
#include "tests/game/menus/opt_fixture.h"

namespace opt_test {
namespace {

// Edits the options menu's working copies in gOptionsState, calls the apply, trial or restore
// function, then checks the outcome in the recorded engine calls, in gProfileSettings and in the
// files on disk. A save goes ahead only once changed is set, so the saving tests set it before
// OptApplyAndSave; the trial and restore calls run without it. The hooks capture nothing, so what
// they record or obey lives in these globals, which outlast a test and are therefore reset in
// SetUp. The ini hooks note a key and then do the real write, which lets one save be checked both
// for key order and for file content.
RenderOptions gLastRecord;
std::vector<std::string> gWrittenKeys; // "section/key" of every profile write, in order
// Read by the fail hook at the time of each file operation, so a test can turn refusal on and off
// between two saves without installing another hook.
int gRefuse;                           // 1: every write into a path with kRefused fails
const char* gRefused = "";

// Gives the tests a profile and working copies that agree with each other, so the differences a
// save sees are the ones a test makes itself. The readers at the end go back to the file on disk,
// not to the recorded calls.
class OptSaveTest : public OptInputTest {
protected:
    // The base set-up runs first and the handlers are installed on top of it. Recorders are
    // cleared here rather than in TearDown, so a test starts clean whatever ran before it.
    void SetUp() override
    {
        OptInputTest::SetUp();
        // Lets the calibration save through to the real code, since a later test looks for
        // calib.txt on disk.
        FakeEnginePassThrough(EC_INP_SAVE_CALIBRATION);
        FakeEngineSetHandler(EC_GL_SET_RENDER_OPTIONS, [](const FakeCall* c) {
            // The bytes are copied out during the call, so the checks do not depend on the
            // caller's record still existing after the save returns.
            std::memcpy(&gLastRecord, c->slots[0].p, sizeof gLastRecord);
            return 0;
        });
        gLastRecord = RenderOptions{};
        gWrittenKeys.clear();
        // The writes go to the real files; their keys are kept in call order.
        FakeEngineSetHandler(EC_INI_WRITE_STRING, [](const FakeCall* c) {
            // The key is noted before the write is tried, so a write that fails still counts in
            // the order. The handler passes on the real function's result, which lets a failure
            // reach the code under test.
            gWrittenKeys.push_back(std::string(Str(c, 1)) + "/" + Str(c, 2));
            return IniWriteString(Str(c, 0), Str(c, 1), Str(c, 2), Str(c, 3));
        });
        FakeEngineSetHandler(EC_INI_WRITE_INT, [](const FakeCall* c) {
            gWrittenKeys.push_back(std::string(Str(c, 1)) + "/" + Str(c, 2));
            return IniWriteInt(Str(c, 0), Str(c, 1), Str(c, 2), c->slots[3].i);
        });
        FakeEngineSetHandler(EC_INI_WRITE_FLOAT, [](const FakeCall* c) {
            gWrittenKeys.push_back(std::string(Str(c, 1)) + "/" + Str(c, 2));
            return IniWriteFloat(Str(c, 0), Str(c, 1), Str(c, 2), c->slots[3].f);
        });
        gRefuse = 0;
        // Refuses an operation when refusal is on, the path contains gRefused and the operation is
        // not an open for reading. Reads still work, so a save can load the old file and fail only
        // when it changes something. The match is on part of the path: "profile.ini" also catches
        // "profile.ini.tmp".
        PlatFileSetFailHook([](int op, const char* path) {
            return gRefuse && op != PLAT_FILE_OPEN_READ && std::strstr(path, gRefused) != nullptr ? 1 : 0;
        });
        // A saved profile: 1280 x 720 full screen at 32 bits, default rate.
        ProfileSettings& p = gProfileSettings;
        p.x = 1280, p.y = 720, p.bpp = 32, p.fullscreen = 1;
        p.textureSize = 0, p.textureFilter = 1, p.anisotropic = 3, p.hdrEnable = 0, p.grass3d = 1;
        p.displayRatio = 2;
        OptionsState& s = gOptionsState;
        // The lists are what the indices below select from: resolutionIndex 1 is 1280 x 720 and
        // depthIndex 1 is 32 bits, the same mode as in the profile above. Entry 0 differs in both
        // lists, so a test changes the mode by setting an index to 0.
        s.resolutions[0] = {1024, 768};
        s.resolutions[1] = {1280, 720};
        s.resolutionCount = 2, s.resolutionIndex = 1;
        s.depths[0] = 16, s.depths[1] = 32;
        s.depthCount = 2, s.depthIndex = 1;
        // A rate of 0 is the default rate and is handed to the display call as 0.
        s.rates[0] = 0, s.rates[1] = 60;
        s.rateCount = 2, s.rateIndex = 0;
        s.windowMode = 1, s.screenRatio = 2;
        // Some of these are positions in a menu list and not the stored value: sizeIndex 2 stands
        // for the profile's textureSize 0, while 1 gives 40 and 0 gives 80. Size, filter and
        // anisotropy must match the profile here, or a save that changes only a volume would also
        // set the display again.
        s.sizeIndex = 2, s.textureFilter = 1, s.anisotropy = 3, s.detailIndex = 2, s.drawIndex = 2;
        s.grass3d = 1, s.trackScreens = 1, s.bikeShadows = 1, s.shaders = 1, s.bikeReflection = 1;
        // Volumes are held as percentages and saved as fractions, so 40 becomes 0.4 in the file.
        s.masterVolume = 50, s.uiVolume = 100, s.musicVolume = 100, s.brakesVolume = 100, s.aeroVolume = 75;
        s.remoteBikesVolume = 75;
        s.fov = 65;
    }
    void TearDown() override
    {
        // The hook is removed before the base class tears down, so its file work cannot be refused
        // by what the last test left in gRefuse.
        PlatFileSetFailHook(nullptr);
        OptInputTest::TearDown();
    }
    std::string Ini() const { return dir_ + "/profiles/Tester/profile.ini"; }
    float IniFloat(const char* section, const char* key) const
    {
        // The start value of -99 is not a value expected by these tests, so a read that leaves it
        // untouched shows up as a failed comparison rather than a plausible zero.
        float v = -99.0f;
        EngIniReadFloat(Ini().c_str(), section, key, &v);
        return v;
    }
    int IniInt(const char* section, const char* key) const
    {
        int v = -99;
        EngIniReadInt(Ini().c_str(), section, key, &v);
        return v;
    }
};

// SetUp fills in the working copies but does not set changed. The total call count is compared, so
// any engine call at all fails the test, whether for sound, display or ini writing.
TEST_F(OptSaveTest, NothingIsAppliedOrWrittenWithoutAChange)
{
    const int before = FakeEngineCallCount();
    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_EQ(FakeEngineCallCount(), before);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// Moves many options away from the SetUp values in one save, then follows them to the ini keys,
// the profile in memory, the sound calls and the render record. Most edits differ from the old
// value so that a stale one would be noticed.
TEST_F(OptSaveTest, KeysAreWrittenInTheirOrderWithTheWorkingValues)
{
    OptionsState& s = gOptionsState;
    s.changed = 1;
    // Index 0 picks 1024 x 768 and 16 bits, and rateIndex 1 picks 60. The antialias setting is a
    // step and not a sample count: step 2 is written as multisample 4.
    s.resolutionIndex = 0, s.depthIndex = 0, s.rateIndex = 1, s.vsync = 1, s.antialias = 2, s.windowMode = 2;
    s.masterVolume = 40, s.uiVolume = 30, s.brakesVolume = 50, s.remoteBikesVolume = 20;
    s.units = 1, s.connection = 4, s.directLean = 25, s.fov = 70, s.tilt = 10, s.pitch = 60;
    s.leanHeadingScale = 50, s.extDistance = 60, s.extHeight = 50, s.apexScale = 80;
    s.drawIndex = 1, s.sizeIndex = 0, s.detailIndex = 1, s.trackScreens = 0, s.shaders = 0, s.hdr = 1;
    // The array counts from 0 and the keys from 1, so entry 2 must come back as autochat_03.
    StrCopy(s.autochat[2], PRF_AUTOCHAT_SIZE, "Good race");
    StrCopy(s.controllerProfile, sizeof s.controllerProfile, "custom");

    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_STREQ(s.saveMessage, "");

    std::vector<std::string> expected = {"input/controller_profile",
                                         "input/gearbox_preload",
                                         "input/rider_tracking",
                                         "gfx/x",
                                         "gfx/y",
                                         "gfx/fullscreen",
                                         "gfx/bpp",
                                         "gfx/refresh",
                                         "gfx/vsync",
                                         "gfx/multisample",
                                         "sound/master_volume",
                                         "sound/ui_volume",
                                         "sound/music_volume",
                                         "sound/brakes_volume",
                                         "sound/aero_volume",
                                         "sound/remotebikes_volume",
                                         "sound/pit_environment_sounds",
                                         "misc/units",
                                         "misc/date",
                                         "net/connection"};
    // Ten numbered keys with two digits. The longest text, "autochat/autochat_10", is 20
    // characters and fits the buffer with its end mark.
    for (int n = 1; n <= 10; n++) {
        char key[32];
        std::snprintf(key, sizeof key, "autochat/autochat_%02d", n);
        expected.push_back(key);
    }
    // The order is not grouped by section: gfx and misc already had keys in the first part and
    // return here with others. A new option must be added to this list at the place where the save
    // writes it.
    for (const char* k : {"aids/stabilityhelp",
                          "aids/autoshift",
                          "aids/shifthelp",
                          "aids/autoclutch",
                          "aids/brakehelp",
                          "aids/tractionhelp",
                          "aids/wheelinghelp",
                          "aids/autoriderfblean",
                          "aids/autoriderlrlean",
                          "aids/bestline",
                          "aids/leanhelp_scale",
                          "aids/autotyreschange",
                          "view/fov",
                          "view/tilt",
                          "view/pitch",
                          "view/corner_anticipation",
                          "view/corner_anticipation_scale",
                          "view/lean_heading_scale",
                          "view/free_look",
                          "view/free_look_input",
                          "view/mode",
                          "view/show_HUD",
                          "ext_view/mode",
                          "ext_view/dynamic",
                          "ext_view/lean_offset",
                          "ext_view/distance",
                          "ext_view/height",
                          "misc/skip_intro",
                          "misc/disable_driving_chat",
                          "misc/2d_flags",
                          "misc/hide_names",
                          "misc/track_help",
                          "gfx/display_ratio",
                          "gfx/drawdistance",
                          "gfx/detail_bias",
                          "gfx/3d_grass",
                          "gfx/screens_disable",
                          "gfx/texturesize",
                          "gfx/texturefilter",
                          "gfx/anisotropic",
                          "gfx/shadow_disable",
                          "gfx/shaders_disable",
                          "gfx/hdr_enable",
                          "gfx/reflection_disable"})
        expected.push_back(k);
    // The whole list is compared, so a missing key, an extra one, a key written twice and two
    // swapped keys each fail.
    EXPECT_EQ(gWrittenKeys, expected);

    // One type serves both tables. The whole numbers in the second table are small enough for a
    // float to hold exactly, so the cast back to int loses nothing.
    struct Written {
        const char *section, *key;
        float value;
    };
    // Values that are converted on the way to the file. Most percentages are divided by 100, as
    // with tilt 10 to 0.1, while fov stays 70. Others go through a scale of their own:
    // leanHeadingScale 50 becomes 20, extDistance 60 becomes -0.2 and drawIndex 1 becomes 700.
    const Written floats[] = {
        {"sound", "master_volume", 0.4f},
        {"sound", "ui_volume", 0.3f},
        {"sound", "brakes_volume", 0.5f},
        {"sound", "remotebikes_volume", 0.2f},
        {"aids", "leanhelp_scale", 0.25f},
        {"view", "fov", 70.0f},
        {"view", "tilt", 0.1f},
        {"view", "pitch", 0.6f},
        {"view", "lean_heading_scale", 20},
        {"view", "corner_anticipation_scale", 0.8f},
        {"ext_view", "distance", -0.2f},
        {"ext_view", "height", 0.3f},
        {"gfx", "drawdistance", 700.0f},
        {"gfx", "detail_bias", 0.2f},
    };
    for (const Written& w : floats)
        EXPECT_NEAR(IniFloat(w.section, w.key), w.value, 1e-5f) << w.key;
    // The keys ending in _disable hold the opposite of the menu switch: trackScreens 0 is saved as
    // screens_disable 1 and shaders 0 as shaders_disable 1. hdr_enable keeps the same sense as its
    // switch.
    const Written ints[] = {
        {"gfx", "x", 1024},
        {"gfx", "y", 768},
        {"gfx", "bpp", 16},
        {"gfx", "refresh", 60},
        {"gfx", "fullscreen", 2},
        {"gfx", "vsync", 1},
        {"gfx", "multisample", 4},
        {"misc", "units", 1},
        {"net", "connection", 4},
        {"gfx", "texturesize", 80},
        {"gfx", "screens_disable", 1},
        {"gfx", "shaders_disable", 1},
        {"gfx", "hdr_enable", 1},
    };
    for (const Written& w : ints)
        EXPECT_EQ(IniInt(w.section, w.key), static_cast<int>(w.value)) << w.key;
    char text[64] = {};
    EngIniReadString(Ini().c_str(), "autochat", "autochat_03", text, sizeof text);
    EXPECT_STREQ(text, "Good race");

    // The profile in memory holds what was written, the two volumes less 1.
    EXPECT_NEAR(gProfileSettings.brakesVolume, -0.5f, 1e-6f);
    // remoteBikesVolume 20 is written as 0.2 but kept in memory as 0.2 - 1 = -0.8. Code that reads
    // these two fields must expect the range -1 to 0, not the fraction found in the file.
    EXPECT_NEAR(gProfileSettings.remoteBikesVolume, -0.8f, 1e-6f);
    EXPECT_EQ(gProfileSettings.x, 1024);
    EXPECT_NEAR(FakeEngineLastCall(EC_SND_SET_MASTER_VOLUME)->slots[0].f, 0.4f, 1e-6f);
    EXPECT_NEAR(FakeEngineLastCall(EC_GUI_SET_SOUND_VOLUME)->slots[0].f, 0.3f, 1e-6f);

    // The renderer gets the record of the saved values, as the start builds it.
    RenderOptions fromStart;
    PrfFillRenderOptions(&fromStart);
    // Comparing the bytes covers the fields that have no check of their own below, including ones
    // added to RenderOptions later. It counts padding too, so both records have to be filled
    // completely.
    EXPECT_EQ(std::memcmp(&gLastRecord, &fromStart, sizeof fromStart), 0);
    EXPECT_EQ(gLastRecord.textureSize, 80);
    EXPECT_EQ(gLastRecord.shadersOff, 1);
    EXPECT_EQ(gLastRecord.hdrOn, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GL_SET_ASPECT_MODE)->slots[0].i, 2);
}

// Runs a save for each case and counts the display calls it causes. A new resolution is saved
// without setting the display, and a confirmed trial, passed as displayApplied 1, suppresses the
// reset that the hdr change would otherwise cause.
TEST_F(OptSaveTest, TheDisplayIsSetAgainOnlyForTheFourResetFields)
{
    struct ResetCase {
        const char* what;
        void (*edit)(OptionsState&);
        int displayApplied;
        int reset;
    };
    const ResetCase cases[] = {
        {"volume only", [](OptionsState& s) { s.masterVolume = 10; }, 0, 0},
        {"texture size", [](OptionsState& s) { s.sizeIndex = 1; }, 0, 1},
        {"texture filter", [](OptionsState& s) { s.textureFilter = 0; }, 0, 1},
        {"anisotropy", [](OptionsState& s) { s.anisotropy = 1; }, 0, 1},
        {"hdr", [](OptionsState& s) { s.hdr = 1; }, 0, 1},
        {"hdr after a confirmed trial", [](OptionsState& s) { s.hdr = 1; }, 1, 0},
        {"resolution alone", [](OptionsState& s) { s.resolutionIndex = 0; }, 0, 0},
    };
    // A save stores its values in gProfileSettings, so both structures are put back before each
    // case. Otherwise the size saved by one case would count as a difference in the next, and the
    // volume-like cases would no longer start from a matching profile.
    const ProfileSettings saved = gProfileSettings;
    const OptionsState work = gOptionsState;
    for (const ResetCase& c : cases) {
        gProfileSettings = saved;
        gOptionsState = work;
        gOptionsState.changed = 1;
        c.edit(gOptionsState);
        // Calls add up over the loop, so the count before the save is subtracted.
        const int before = FakeEngineCountOf(EC_SYS_SET_DISPLAY_SETTINGS);
        EXPECT_EQ(OptApplyAndSave(c.displayApplied), 0) << c.what;
        EXPECT_EQ(FakeEngineCountOf(EC_SYS_SET_DISPLAY_SETTINGS) - before, c.reset) << c.what;
        if (c.reset) {
            const FakeCall* d = FakeEngineLastCall(EC_SYS_SET_DISPLAY_SETTINGS);
            // Width, height, depth, full screen and rate come first and the sample count last.
            // These are the unchanged mode values of the profile, since the cases that reset the
            // display leave the mode alone.
            const int args[] = {1280, 720, 32, 1, 0, 0, 0};
            for (int i = 0; i < 7; i++)
                EXPECT_EQ(d->slots[i].i, args[i]) << c.what << " argument " << i;
        }
    }
}

// A save with no new calibration still ends the pending one by cancelling it, and touches no
// calibration file. With calibrationChanged set it commits and then also saves to disk.
TEST_F(OptSaveTest, CalibrationIsCommittedOrCancelled)
{
    gOptionsState.changed = 1;
    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_CANCEL_CALIBRATION), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_COMMIT_CALIBRATION), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_SAVE_CALIBRATION), 0);

    // The engine counts run on from the first save, so a commit count of 1 here belongs to the
    // second save alone.
    gOptionsState.calibrationChanged = 1;
    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_COMMIT_CALIBRATION), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_SAVE_CALIBRATION), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/profiles/Tester/calib.txt"));
}

// Binds one key in each of the three groups and checks that the save copies the working controls
// onto the named ones, then that controls.txt brings a binding back.
TEST_F(OptSaveTest, NamedControlsTakeTheWorkControlsAndControlsTxtIsWritten)
{
    OpenAll();
    gOptionsState.changed = 1;
    BindKey(gOptionsState.ridingWork[CTRL_THROTTLE], KEY_Q);
    BindKey(gOptionsState.replayWork[0], KEY_W);
    BindKey(gOptionsState.uiWork[0], KEY_E);
    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_EQ(Text(gRidingControlIds[CTRL_THROTTLE]), Text(gOptionsState.ridingWork[CTRL_THROTTLE]));
    // Every row is compared, not just the bound one, so a copy that skips rows or shifts them by
    // one is caught.
    for (int row = 0; row < CTL_RIDING_COUNT; row++)
        EXPECT_EQ(Text(gRidingControlIds[row]), Text(gOptionsState.ridingWork[row])) << row;
    for (int row = 0; row < CTL_REPLAY_COUNT; row++)
        EXPECT_EQ(Text(gReplayControlIds[row]), Text(gOptionsState.replayWork[row])) << row;
    for (int row = 0; row < CTL_SYSTEM_COUNT; row++)
        EXPECT_EQ(Text(gSystemControlIds[row]), Text(gOptionsState.uiWork[row])) << row;

    // The file written loads the same bindings into fresh controls.
    const std::string controls = dir_ + "/profiles/Tester/controls.txt";
    ASSERT_TRUE(std::filesystem::exists(controls));
    // The text is taken now because the ids are unregistered and registered again below.
    // Afterwards the binding can only come from controls.txt, which is what the last comparison
    // relies on.
    const std::string saved = Text(gRidingControlIds[CTRL_THROTTLE]);
    CloseAll();
    CtlUnregisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds);
    CtlRegisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds, controls.c_str());
    EXPECT_EQ(Text(gRidingControlIds[CTRL_THROTTLE]), saved);
}

// Refuses one of the three files per pass. The save must return 1 and name that file in
// saveMessage, yet the new volume still reaches the profile in memory and the sound engine: 20
// gives 0.2 in both.
TEST_F(OptSaveTest, ARefusedWriteIsReportedAndTheValuesStayInUse)
{
    const char* files[] = {"profile.ini", "controls.txt", "calib.txt"};
    for (const char* file : files) {
        gOptionsState.changed = 1;
        // Without this flag calib.txt would not be written, and the pass that refuses it would
        // have nothing to fail on. The flags are set in every pass so that none depends on what
        // the previous save did to them.
        gOptionsState.calibrationChanged = 1;
        gOptionsState.masterVolume = 20;
        gRefuse = 1;
        gRefused = file;
        EXPECT_EQ(OptApplyAndSave(0), 1) << file;
        EXPECT_NE(std::strstr(gOptionsState.saveMessage, file), nullptr) << gOptionsState.saveMessage;
        EXPECT_NEAR(gProfileSettings.masterVolume, 0.2f, 1e-6f) << file;
        EXPECT_NEAR(FakeEngineLastCall(EC_SND_SET_MASTER_VOLUME)->slots[0].f, 0.2f, 1e-6f) << file;
    }
    gRefuse = 0;
    EXPECT_EQ(OptApplyAndSave(0), 0);
    // The last refused pass left a message naming calib.txt, so an empty text shows that a good
    // save clears the old report.
    EXPECT_STREQ(gOptionsState.saveMessage, "");
}

// The eighty keys replace profile.ini once: a save stopped at any point
// leaves the old whole file or the new whole file, never a part of it.
TEST_F(OptSaveTest, TheProfileIsReplacedOnceOrNotAtAll)
{
    // Static so that the hook, which captures nothing, can reach them. That also makes them keep
    // their values between passes, hence the reset inside the loop.
    static int sReplaces;
    static int sFailReplace;
    PlatFileSetFailHook([](int op, const char* path) {
        // Compares the last 11 characters, the length of "profile.ini", so renames of other files
        // pass uncounted. The length test comes first to keep the pointer from going before the
        // start of a short path.
        const size_t n = std::strlen(path);
        if (op != PLAT_FILE_RENAME || n < 11 || std::strcmp(path + n - 11, "profile.ini") != 0)
            return 0;
        sReplaces++;
        return sFailReplace;
    });
    // Holds a section the save does not write, info, and a key it does, so the result can show
    // both what is kept and what is replaced.
    const std::string old = "\n[info]\nname=Tester\n\n[sound]\nmaster_volume=0.900000\n";
    std::filesystem::create_directories(dir_ + "/profiles/Tester");
    for (int fail : {1, 0}) {
        SCOPED_TRACE(fail);
        {
            // The inner block closes the stream, so the old text is on disk before the save reads
            // it. Binary mode keeps the line ends as they are for the exact comparison below.
            std::ofstream out(Ini(), std::ios::binary | std::ios::trunc);
            out << old;
        }
        sReplaces = 0;
        sFailReplace = fail;
        gOptionsState.changed = 1;
        gOptionsState.masterVolume = 20;
        // The hook's answer is also the expected result: 1 when the rename is refused, 0 when it
        // goes through.
        EXPECT_EQ(OptApplyAndSave(0), fail);
        // Exactly one rename even though many keys are written, so the keys are gathered first and
        // the file is swapped in a single step. A refused rename is not tried again.
        EXPECT_EQ(sReplaces, 1);
        std::ifstream in(Ini(), std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (fail) {
            EXPECT_EQ(now, old);
            EXPECT_NE(std::strstr(gOptionsState.saveMessage, "profile.ini"), nullptr) << gOptionsState.saveMessage;
        } else {
            EXPECT_EQ(IniFloat("sound", "master_volume"), 0.2f);
            EXPECT_EQ(IniInt("gfx", "x"), 1280);
            // Found at position 0, so the file still begins with the untouched info section, and
            // master_volume was changed in its old place from 0.900000 to 0.200000. Keys that were
            // not there before come after this part.
            EXPECT_EQ(now.find("\n[info]\nname=Tester\n\n[sound]\nmaster_volume=0.200000\n"), 0u);
        }
        // Holds for both passes: a refused replacement must not leave its temporary file behind
        // either.
        EXPECT_FALSE(std::filesystem::exists(Ini() + ".tmp"));
    }
}

// With no modes to choose from, the lists are not used and the profile's mode is written back. The
// resolution array still holds 1024 x 768 at index 0, so finding 1280 x 720 in the file proves
// that the count is checked before the index is used.
TEST_F(OptSaveTest, AnEmptyModeListSavesTheProfilesOwnMode)
{
    gOptionsState.changed = 1;
    gOptionsState.resolutionCount = 0, gOptionsState.depthCount = 0;
    gOptionsState.resolutionIndex = 0;
    EXPECT_EQ(OptApplyAndSave(0), 0);
    EXPECT_EQ(IniInt("gfx", "x"), 1280);
    EXPECT_EQ(IniInt("gfx", "y"), 720);
    EXPECT_EQ(IniInt("gfx", "bpp"), 32);
}

// A trial sends the working values to the display and renderer but keeps them out of the profile,
// which is what lets the restore rebuild the old mode from gProfileSettings.
TEST_F(OptSaveTest, TrialUsesTheChosenModeAndRestoreTheSavedOne)
{
    OptionsState& s = gOptionsState;
    s.resolutionIndex = 0, s.rateIndex = 1, s.antialias = 1, s.windowMode = 0, s.screenRatio = 4;
    s.sizeIndex = 1, s.anisotropy = 2, s.detailIndex = 0, s.bikeReflection = 0, s.grass3d = 0, s.hdr = 1;
    // Set in the profile only, to show that a trial record takes this field from the saved
    // settings and not from the working copies.
    gProfileSettings.marblesDisable = 1;
    EXPECT_EQ(OptTryDisplayMode(), 0);
    const FakeCall* d = FakeEngineLastCall(EC_SYS_SET_DISPLAY_SETTINGS);
    // resolutionIndex 0 and rateIndex 1 give 1024 x 768 at 60, windowMode 0 gives the fourth
    // value, and antialias step 1 is sent as 2 samples. The depth stays 32 because depthIndex was
    // not changed.
    const int trial[] = {1024, 768, 32, 0, 60, 0, 2};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(d->slots[i].i, trial[i]) << i;
    EXPECT_EQ(FakeEngineLastCall(EC_GL_SET_ASPECT_MODE)->slots[0].i, 4);
    EXPECT_EQ(gLastRecord.textureSize, 40);
    // The menu position is turned into the renderer's own value: anisotropy 2 arrives as 4.0, and
    // detailIndex 0 in the next check as a bias of 0.4.
    EXPECT_FLOAT_EQ(gLastRecord.anisotropy, 4.0f);
    EXPECT_FLOAT_EQ(gLastRecord.detailBias, 0.4f);
    EXPECT_EQ(gLastRecord.reflectionsOff, 1);
    EXPECT_EQ(gLastRecord.grassOff, 1);
    EXPECT_EQ(gLastRecord.hdrOn, 1);
    EXPECT_EQ(gLastRecord.marblesOff, 1); // the saved value
    EXPECT_EQ(gLastRecord.enable18, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INI_WRITE_INT), 0);
    // The profile still holds 1280 although the display was given 1024. If a trial stored its mode
    // here, the restore below would have nothing to go back to.
    EXPECT_EQ(gProfileSettings.x, 1280);

    EXPECT_EQ(OptRestoreDisplayMode(), 0);
    // Fetched again because the pointer from the trial refers to the earlier call.
    d = FakeEngineLastCall(EC_SYS_SET_DISPLAY_SETTINGS);
    const int saved[] = {1280, 720, 32, 1, 0, 0, 0};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(d->slots[i].i, saved[i]) << i;
    // The aspect mode and the render record go back along with the display mode: ratio 4 returns
    // to 2, texture size 40 to 0 and hdr to off, though the working copies still hold the trial
    // values.
    EXPECT_EQ(FakeEngineLastCall(EC_GL_SET_ASPECT_MODE)->slots[0].i, 2);
    EXPECT_EQ(gLastRecord.textureSize, 0);
    EXPECT_EQ(gLastRecord.hdrOn, 0);
}

} // namespace
} // namespace opt_test
