#include "game/shell/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ini_file.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/control_actions.h"
#include "game/race/rider_lists.h"
#include "game/shell/profiles.h"
#include "engine/core/ini_file.h"
#include "interface/engine_call.h"
#include "tests/game/shell/catalogue_fixture.h"

// The profile is read from real files in a fresh user folder; the bike and
// rider catalogues are filled directly.

namespace {

const char kPrimary[] = "user/profiles/rider/profile.ini";
const char kBackup[] = "user/profiles/rider/profile.ini.bak";

class ProfileSettingsTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        StrCopy(gGameFolders.userDir, sizeof(gGameFolders.userDir), "user/");
        StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "rider");
        MakeFolder("user/profiles/rider");
        AddBike("b1", "b1_default");
        AddBike("b2", "b2_default");
        AddRiderModel("modern", "racer");
        AddRiderModel("classic", "racer");
        AddHelmet("h1");
        AddHelmet("h2");
        AddAnimation("a_racer", "racer");
        AddAnimation("modern", "racer");
    }
    void TearDown() override
    {
        CatArrayFree(&gBikes);
        CatArrayFree(&gRiderModels);
        CatArrayFree(&gHelmets);
        CatArrayFree(&gAnimations);
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        CatalogueTest::TearDown();
    }
    static void AddBike(const char* folder, const char* paint)
    {
        BikeInfo bike{};
        StrCopy(bike.folder, sizeof(bike.folder), folder);
        StrCopy(bike.defaultPaint, sizeof(bike.defaultPaint), paint);
        CatArrayAppend(&gBikes, bike);
    }
    static void AddRiderModel(const char* folder, const char* type)
    {
        RiderModelInfo model{};
        StrCopy(model.folder, sizeof(model.folder), folder);
        StrCopy(model.type, sizeof(model.type), type);
        CatArrayAppend(&gRiderModels, model);
    }
    static void AddHelmet(const char* folder)
    {
        HelmetInfo helmet{};
        StrCopy(helmet.folder, sizeof(helmet.folder), folder);
        CatArrayAppend(&gHelmets, helmet);
    }
    static void AddAnimation(const char* folder, const char* type)
    {
        AnimationInfo set{};
        StrCopy(set.folder, sizeof(set.folder), folder);
        StrCopy(set.riderType, sizeof(set.riderType), type);
        CatArrayAppend(&gAnimations, set);
    }
    // A profile with its name and the given further lines.
    static void PutProfile(const std::string& lines) { Put(kPrimary, "[info]\nname=Rider\n" + lines); }
};

TEST_F(ProfileSettingsTest, MissingKeysTakeTheirDefaults)
{
    PutProfile("");
    ASSERT_EQ(PrfLoadSettings(), 0);
    const ProfileSettings& p = gProfileSettings;
    EXPECT_STREQ(p.name, "Rider");
    EXPECT_EQ(p.raceNumber, 2);
    EXPECT_STREQ(p.bikeId, "b1");
    EXPECT_STREQ(p.bikePaint, "b1_default");
    EXPECT_STREQ(p.riderModel, "modern");
    EXPECT_STREQ(p.helmet, "h1");
    EXPECT_STREQ(p.ridingStyle, "modern");
    EXPECT_STREQ(p.controllerProfile, "");
    EXPECT_EQ(p.x, 800);
    EXPECT_EQ(p.fullscreen, 1);
    EXPECT_EQ(p.textureFilter, 1);
    EXPECT_EQ(p.anisotropic, 3);
    EXPECT_FLOAT_EQ(p.drawDistance, 1000.0f);
    EXPECT_FLOAT_EQ(p.masterVolume, 0.5f);
    EXPECT_FLOAT_EQ(p.brakesVolume, 0.0f);
    EXPECT_FLOAT_EQ(p.remoteBikesVolume, -0.25f);
    EXPECT_EQ(p.trackHelp, 2);
    EXPECT_EQ(p.connection, 2);
    EXPECT_FLOAT_EQ(p.fov, 65.0f);
    EXPECT_FLOAT_EQ(p.pitch, 0.5f);
    EXPECT_FLOAT_EQ(p.tilt, 0.0f);
    EXPECT_FLOAT_EQ(p.simPlatformHeight, 1.15f);
    EXPECT_EQ(p.extMode, 1);
    EXPECT_FLOAT_EQ(p.extDistance, -0.2f);
    EXPECT_EQ(p.autoclutch, 1);
    EXPECT_FLOAT_EQ(p.leanhelpScale, 0.15f);
    EXPECT_FLOAT_EQ(p.grooveMultiplier, 1.0f);
    EXPECT_STREQ(p.autochat[9], "");
}

TEST_F(ProfileSettingsTest, DisplayModeIsTakenWholeFromOneFile)
{
    struct Case {
        const char* profile;
        const char* shipped; // morvale.ini, or null for none
        int x, y, bpp, fullscreen;
    };
    const Case cases[] = {
        {"[gfx]\nx=1280\ny=720\nbpp=16\nfullscreen=0\n", "[gfx_default]\nx=1024\ny=768\nbpp=32\nfullscreen=1\n", 1280,
         720, 16, 0},
        // One key missing: the whole mode comes from the shipped defaults.
        {"[gfx]\nx=1280\nbpp=16\nfullscreen=0\n", "[gfx_default]\nx=1024\ny=768\nbpp=24\nfullscreen=0\n", 1024, 768, 24,
         0},
        {"[gfx]\nx=1280\n", "[gfx_default]\ny=900\n", 800, 900, 32, 1},
        {"[gfx]\nx=1280\n", nullptr, 800, 600, 32, 1},
    };
    for (const Case& c : cases) {
        // Each case is a profile of its own, not the last one's edit.
        std::remove(kBackup);
        std::remove("morvale.ini");
        if (c.shipped)
            Put("morvale.ini", c.shipped);
        PutProfile(c.profile);
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_EQ(gProfileSettings.x, c.x) << c.profile;
        EXPECT_EQ(gProfileSettings.y, c.y) << c.profile;
        EXPECT_EQ(gProfileSettings.bpp, c.bpp) << c.profile;
        EXPECT_EQ(gProfileSettings.fullscreen, c.fullscreen) << c.profile;
    }
}

TEST_F(ProfileSettingsTest, LimitsAndShiftsValues)
{
    PutProfile("[testing]\ngroove_multiplier=-3\nwet_multiplier=50\n"
               "[sound]\nbrakes_volume=0.5\nremotebikes_volume=2\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_FLOAT_EQ(gProfileSettings.grooveMultiplier, 0.0f);
    EXPECT_FLOAT_EQ(gProfileSettings.wetMultiplier, 20.0f);
    EXPECT_FLOAT_EQ(gProfileSettings.brakesVolume, -0.5f);
    EXPECT_FLOAT_EQ(gProfileSettings.remoteBikesVolume, 1.0f);
    // The field of view is held to the options' 60..90 degrees.
    const struct {
        const char* value;
        float fov;
    } fovs[] = {{"0", 60.0f}, {"1000", 90.0f}, {"-45", 60.0f}, {"72.5", 72.5f}};
    for (const auto& c : fovs) {
        PutProfile(std::string("[view]\nfov=") + c.value + "\n");
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_FLOAT_EQ(gProfileSettings.fov, c.fov) << c.value;
    }
}

TEST_F(ProfileSettingsTest, ChoicesAreKeyedByBikeRiderAndHelmet)
{
    struct Case {
        const char* lines;
        const char* bike;
        const char* paint;
        const char* rider;
        const char* suit;
        const char* helmet;
        const char* helmetPaint;
        const char* style;
    };
    const char* keyed = "[bike_paint]\nb1=red\nb2=blue\n[rider]\nb2=classic\nb1=ghost\n"
                        "[suit_paint]\nclassic=stripes\nmodern=plain\n[helmet]\nclassic=h2\nmodern=gone\n"
                        "[helmet_paint]\nh2=gold\nh1=silver\n[riding_style]\nb2=a_racer\nb1=sideways\n";
    const Case cases[] = {
        // Each bike keeps its own paint, rider and style.
        {"bikeid=B2\n", "B2", "blue", "classic", "stripes", "h2", "gold", ""},
        // Substitutes read none of the keys of the names they replace.
        {"bikeid=b1\n", "b1", "red", "modern", "", "h1", "", ""},
        // A bike that is not installed: the first one.
        {"bikeid=gone\n", "b1", "red", "modern", "", "h1", "", ""},
    };
    for (const Case& c : cases) {
        std::remove(kBackup);
        PutProfile(c.lines + std::string(keyed));
        ASSERT_EQ(PrfLoadSettings(), 0);
        const ProfileSettings& p = gProfileSettings;
        EXPECT_STREQ(p.bikeId, c.bike) << c.lines;
        EXPECT_STREQ(p.bikePaint, c.paint) << c.lines;
        EXPECT_STREQ(p.riderModel, c.rider) << c.lines;
        EXPECT_STREQ(p.suitPaint, c.suit) << c.lines;
        EXPECT_STREQ(p.helmet, c.helmet) << c.lines;
        EXPECT_STREQ(p.helmetPaint, c.helmetPaint) << c.lines;
    }
    // "sideways" is no set for the racer type: the first fitting one.
    EXPECT_STREQ(gProfileSettings.ridingStyle, "a_racer");
    std::remove(kBackup);
    PutProfile("bikeid=b2\n[riding_style]\nb2=MODERN\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_STREQ(gProfileSettings.ridingStyle, "modern");
    EXPECT_STREQ(gProfileSettings.bikePaint, "b2_default");
}

TEST_F(ProfileSettingsTest, ViewAnglesFollowTheVrRuntime)
{
    PutProfile("[view]\ntilt=5\npitch=0.25\ntilt_vr=7\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_FLOAT_EQ(gProfileSettings.tilt, 5.0f);
    EXPECT_FLOAT_EQ(gProfileSettings.pitch, 0.25f);

    FakeEngineSetResult(EC_SYS_GET_VR_RUNTIME, 2);
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_FLOAT_EQ(gProfileSettings.tilt, 7.0f);
    EXPECT_FLOAT_EQ(gProfileSettings.pitch, 0.0f);
}

TEST_F(ProfileSettingsTest, OverlongValuesAreCutToTheirFields)
{
    const std::string longText(280, 'x');
    Put(kPrimary, "[info]\nname=" + longText + "\nrace_number=99999999999\nbikeid=" + longText +
                      "\n[input]\ncontroller_profile=" + longText + "\n[autochat]\nautochat_01=" + longText +
                      "\n[rider]\nb1=" + longText + "\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    const ProfileSettings& p = gProfileSettings;
    EXPECT_EQ(std::strlen(p.name), 31u);
    EXPECT_EQ(p.raceNumber, 2147483647);
    EXPECT_STREQ(p.bikeId, "b1");
    EXPECT_EQ(std::strlen(p.controllerProfile), 99u);
    EXPECT_EQ(std::strlen(p.autochat[0]), 39u);
    EXPECT_STREQ(p.riderModel, "modern");
}

// ---- The backup ------------------------------------------------------------

TEST_F(ProfileSettingsTest, ReadableProfileRefreshesTheBackupAfterReadingIt)
{
    PutProfile("race_number=7\n");
    Put(kBackup, "[info]\nname=Old\n");
    FakeEngineKeepSlot(EC_SYS_COPY_FILE, 1, -1);
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_EQ(gProfileSettings.raceNumber, 7);
    EXPECT_EQ(Read(kBackup), Read(kPrimary));
    // The copy comes after every read of the profile.
    int lastRead = -1;
    int copy = -1;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* call = FakeEngineGetCall(i);
        if (call->opcode == EC_INI_READ_STRING || call->opcode == EC_INI_READ_INT || call->opcode == EC_INI_READ_FLOAT)
            lastRead = i;
        if (call->opcode == EC_SYS_COPY_FILE)
            copy = i;
    }
    ASSERT_EQ(FakeEngineCountOf(EC_SYS_COPY_FILE), 1);
    EXPECT_GT(copy, lastRead);
    EXPECT_STREQ(static_cast<const char*>(FakeEngineLastCall(EC_SYS_COPY_FILE)->slots[1].p),
                 "user/profiles/rider/profile.ini.bak");
}

TEST_F(ProfileSettingsTest, CutShortProfileNeverReplacesTheBackup)
{
    // A profile cut short by a crash or a full disk: it still holds its name
    // (or NUL bytes where the rest was) but not the keys the backup holds.
    const std::string backup = "[info]\nname=Saved\nrace_number=12\n[gfx]\nvsync=1\n[aids]\nleanhelp=0\n";
    const std::string primaries[] = {"[info]\nname=Rider\nrace_number=5\n",
                                     "[info]\nname=Rider\nrace_number=5\n" + std::string(64, '\0')};
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    for (const std::string& primary : primaries) {
        Put(kPrimary, primary);
        Put(kBackup, backup);
        const int copies = FakeEngineCountOf(EC_SYS_COPY_FILE);
        const int logs = FakeEngineCountOf(EC_SYS_LOG_WRITE);
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_EQ(gProfileSettings.raceNumber, 5);
        EXPECT_EQ(gProfileSettings.vsync, 1);
        EXPECT_EQ(gProfileSettings.leanhelp, 0);
        // What it lacked is added from the backup (the NUL bytes are no line).
        EXPECT_EQ(
            Read(kPrimary),
            "\n[info]\nname=Rider\nrace_number=5\nguid=010000000000000000\n\n[gfx]\nvsync=1\n\n[aids]\nleanhelp=0\n");
        EXPECT_EQ(Read(kBackup), backup);
        EXPECT_EQ(FakeEngineCountOf(EC_SYS_COPY_FILE), copies);
        ASSERT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), logs + 1);
        EXPECT_NE(std::strstr(static_cast<const char*>(FakeEngineLastCall(EC_SYS_LOG_WRITE)->slots[0].p), "incomplete"),
                  nullptr);
    }
    // A whole profile, holding more than the backup, refreshes it.
    PutProfile("race_number=5\n[gfx]\nvsync=1\n[aids]\nleanhelp=0\n[misc]\nunits=1\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_EQ(Read(kBackup), Read(kPrimary));
}

// A whole profile as the game leaves it, sections of every writer included;
// cut anywhere, or missing any one key, it never becomes the backup, and the
// line in the log names what it lacks.
TEST_F(ProfileSettingsTest, TruncatedOrLackingProfileNeverReplacesAWholeBackup)
{
    const std::string whole = "\n[info]\nname=Rider\nguid=AB0807060504030201\nrace_number=7\nbikeid=b2\n"
                              "\n[input]\ncontroller_profile=Pad\ngearbox_preload=1\n"
                              "\n[gfx]\nx=1024\ny=768\nbpp=32\nfullscreen=0\nvsync=1\n"
                              "\n[bike_paint]\nb2=red\n"
                              "\n[sound]\nmaster_volume=0.300000\n"
                              "\n[misc]\nshowfps=1\n"
                              "\n[guide]\nprofiles=1\nsettings=1\n"
                              "\n[ui]\noptions_tab=3\nrace_track=demo\n";
    auto cutBefore = [&](const char* text) { return whole.substr(0, whole.find(text)); };
    auto without = [&](const std::string& line) {
        std::string s = whole;
        return s.erase(s.find(line), line.size());
    };
    struct Case {
        std::string primary;
        const char* lacks; // what the log line names; null: the name is gone and the backup is taken
    };
    const Case cases[] = {
        {whole.substr(0, 93), "[input] \"controller_profile\""},
        {cutBefore("[guide]"), "[guide] \"profiles\""},
        {cutBefore("settings=1"), "[guide] \"settings\""},
        {cutBefore("[ui]"), "[ui] \"options_tab\""},
        {whole.substr(0, whole.size() - std::string("race_track=demo\n").size()), "[ui] \"race_track\""},
        {without("bikeid=b2\n"), "[info] \"bikeid\""},
        {without("race_number=7\n"), "[info] \"race_number\""},
        {without("b2=red\n"), "[bike_paint] \"b2\""},
        {without("options_tab=3\n"), "[ui] \"options_tab\""},
        {whole.substr(0, 12), nullptr},
    };
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        Put(kPrimary, c.primary);
        Put(kBackup, whole);
        const int logs = FakeEngineCountOf(EC_SYS_LOG_WRITE);
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_EQ(Read(kBackup), whole);
        ASSERT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), logs + 1);
        const std::string said = static_cast<const char*>(FakeEngineLastCall(EC_SYS_LOG_WRITE)->slots[0].p);
        if (!c.lacks) {
            EXPECT_EQ(Read(kPrimary), whole);
            EXPECT_NE(said.find("restored from its backup"), std::string::npos) << said;
            continue;
        }
        EXPECT_NE(said.find("incomplete"), std::string::npos) << said;
        EXPECT_NE(said.find(c.lacks), std::string::npos) << said;
        EXPECT_NE(said.find(kPrimary), std::string::npos) << said;
    }
    // The whole profile, and one holding more, refresh the backup.
    Put(kPrimary, whole + "[view]\nfov=70.000000\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_EQ(Read(kBackup), Read(kPrimary));
}

// A profile cut short keeps the rider's values through the saves that follow
// (the options save of the loaded settings, a screen that writes back what it
// reads) and the starts after them, in both copies.
TEST_F(ProfileSettingsTest, ACutProfileKeepsTheRidersValuesInBothCopies)
{
    const std::string whole = "\n[info]\nname=Rider\nguid=AB0807060504030201\nrace_number=7\n"
                              "\n[sound]\nmaster_volume=0.300000\nmusic_volume=0.400000\n"
                              "\n[view]\nfov=80.000000\n"
                              "\n[ui]\nrace_track=demo\n";
    Put(kPrimary, whole.substr(0, whole.find("[sound]")));
    Put(kBackup, whole);
    auto expectKept = [&](const char* when) {
        SCOPED_TRACE(when);
        const ProfileSettings& p = gProfileSettings;
        EXPECT_FLOAT_EQ(p.masterVolume, 0.3f);
        EXPECT_FLOAT_EQ(p.musicVolume, 0.4f);
        EXPECT_FLOAT_EQ(p.fov, 80.0f);
        for (const char* file : {kPrimary, kBackup}) {
            float master = 0, music = 0, fov = 0;
            char track[16] = "";
            EXPECT_EQ(EngIniReadFloat(file, "sound", "master_volume", &master), 0) << file;
            EXPECT_EQ(EngIniReadFloat(file, "sound", "music_volume", &music), 0) << file;
            EXPECT_EQ(EngIniReadFloat(file, "view", "fov", &fov), 0) << file;
            EXPECT_EQ(EngIniReadString(file, "ui", "race_track", track, sizeof track), 0) << file;
            EXPECT_FLOAT_EQ(master, 0.3f) << file;
            EXPECT_FLOAT_EQ(music, 0.4f) << file;
            EXPECT_FLOAT_EQ(fov, 80.0f) << file;
            EXPECT_STREQ(track, "demo") << file;
        }
    };
    ASSERT_EQ(PrfLoadSettings(), 0);
    expectKept("first start");
    ASSERT_EQ(IniHoldBegin(kPrimary), 0);
    EngIniWriteFloat(kPrimary, "sound", "master_volume", gProfileSettings.masterVolume);
    EngIniWriteFloat(kPrimary, "sound", "music_volume", gProfileSettings.musicVolume);
    EngIniWriteFloat(kPrimary, "view", "fov", gProfileSettings.fov);
    ASSERT_EQ(IniHoldCommit(), 0);
    char track[16] = "";
    EngIniReadString(kPrimary, "ui", "race_track", track, sizeof track);
    EngIniWriteString(kPrimary, "ui", "race_track", track);
    for (const char* when : {"second start", "third start"}) {
        ASSERT_EQ(PrfLoadSettings(), 0);
        expectKept(when);
    }
}

// Every writer ends its lines: a profile whose last line has no end was cut
// inside that line's value, and the backup holds the rider's value whole.
TEST_F(ProfileSettingsTest, AValueCutAtTheEndIsTakenFromTheBackup)
{
    const std::string whole = "\n[info]\nname=Rider\nguid=AB0807060504030201\nrace_number=7\n"
                              "\n[sound]\nmaster_volume=0.350000\nmusic_volume=0.400000\n"
                              "\n[ui]\nrace_track=demo\n";
    for (const std::string cut : {"master_volume=0.3", "master_volume=", "race_track=de"}) {
        SCOPED_TRACE(cut);
        Put(kPrimary, whole.substr(0, whole.find(cut) + cut.size()));
        Put(kBackup, whole);
        for (const char* when : {"first start", "second start"}) {
            SCOPED_TRACE(when);
            ASSERT_EQ(PrfLoadSettings(), 0);
            EXPECT_FLOAT_EQ(gProfileSettings.masterVolume, 0.35f);
            EXPECT_EQ(Read(kPrimary), whole);
            EXPECT_EQ(Read(kBackup), whole);
        }
    }
}

// An editor that ends no file with a line end: the rider's last value is
// no beginning of the backup's, so it is an edit, kept, and its line ended.
TEST_F(ProfileSettingsTest, AValueEditedByHandAtTheEndIsKept)
{
    const std::string older = "\n[info]\nname=Rider\nguid=AB0807060504030201\nrace_number=7\n"
                              "\n[sound]\nmaster_volume=0.350000\n";
    for (const std::string edited : {"master_volume=0.8", "master_volume=0.3500001", "master_volume=1"}) {
        SCOPED_TRACE(edited);
        const std::string primary = older.substr(0, older.find("master_volume=")) + edited;
        Put(kPrimary, primary);
        Put(kBackup, older);
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_FLOAT_EQ(gProfileSettings.masterVolume, std::stof(edited.substr(14)));
        EXPECT_EQ(Read(kPrimary), primary + "\n");
        EXPECT_EQ(Read(kBackup), primary + "\n");
    }
}

// The longest path, section and key there can be: the log line still names
// all three whole.
TEST_F(ProfileSettingsTest, IncompleteProfileLineNamesTheLongestSettingWhole)
{
    // A profile path of 255 characters leaves its backup's within the limit.
    const std::string user = "user/" + std::string(223, 'u') + "/";
    StrCopy(gGameFolders.userDir, sizeof(gGameFolders.userDir), user.c_str());
    MakeFolder(user + "profiles/rider");
    const std::string primary = user + "profiles/rider/profile.ini";
    const std::string section(INI_SECTION_MAX, 's');
    const std::string key(INI_LINE_SIZE - 3, 'k');
    Put(primary, "[info]\nname=Rider\n");
    Put(primary + ".bak", "[info]\nname=Rider\n[" + section + "]\n" + key + "=1\n");
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    ASSERT_EQ(PrfLoadSettings(), 0);
    const std::string said = static_cast<const char*>(FakeEngineLastCall(EC_SYS_LOG_WRITE)->slots[0].p);
    EXPECT_NE(said.find("\"" + primary + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("[" + section + "] \"" + key + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("taken from the backup, which was kept"), std::string::npos) << said;
}

TEST_F(ProfileSettingsTest, UnreadablePrimaryIsRestoredFromTheBackup)
{
    const std::string backup = "[info]\nname=Saved\nrace_number=12\nguid=AB0807060504030201\n";
    const char* const primaries[] = {"", "[info]\nrace_number=3\n[gfx]\nx=1\n", nullptr};
    for (const char* primary : primaries) {
        std::remove(kPrimary);
        if (primary)
            Put(kPrimary, primary);
        Put(kBackup, backup);
        ASSERT_EQ(PrfLoadSettings(), 0);
        EXPECT_STREQ(gProfileSettings.name, "Saved");
        EXPECT_EQ(gProfileSettings.raceNumber, 12);
        EXPECT_EQ(Read(kPrimary), backup);
        EXPECT_EQ(Read(kBackup), backup);
    }
}

TEST_F(ProfileSettingsTest, FailsWithoutAReadableProfile)
{
    gProfileSettings.raceNumber = 41;
    Put(kPrimary, "[info]\nrace_number=3\n");
    EXPECT_EQ(PrfLoadSettings(), 1);
    Put(kBackup, "[other]\nname=x\n");
    EXPECT_EQ(PrfLoadSettings(), 1);
    // A backup that cannot be copied back fails too.
    Put(kBackup, "[info]\nname=Saved\n");
    FakeEngineSetResult(EC_SYS_COPY_FILE, 1);
    EXPECT_EQ(PrfLoadSettings(), 1);
    EXPECT_EQ(gProfileSettings.raceNumber, 41);
    EXPECT_EQ(Read(kPrimary), "[info]\nrace_number=3\n");
}

// ---- The first profile -----------------------------------------------------

TEST_F(ProfileSettingsTest, FindsTheFirstFolderWithANamedProfile)
{
    char folder[260] = "untouched";
    std::filesystem::remove_all("user/profiles");
    EXPECT_EQ(PrfFindFirst(folder), 1);
    EXPECT_STREQ(folder, "untouched");

    MakeFolder("user/profiles/a_empty");
    Put("user/profiles/b_nameless/profile.ini", "[info]\nrace_number=3\n");
    Put("user/profiles/c_second/profile.ini", "[info]\nname=C\n");
    Put("user/profiles/d_third/profile.ini", "[info]\nname=D\n");
    EXPECT_EQ(PrfFindFirst(folder), 0);
    EXPECT_STREQ(folder, "c_second");
}

// ---- The controller profile ------------------------------------------------

const char* const kControllerProfiles[] = {"Pad", "Wheel", "Stick"};

int ProfileCount(const FakeCall* call)
{
    *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = 3;
    return 0;
}

int ProfileName(const FakeCall* call)
{
    char* name = static_cast<char*>(const_cast<void*>(call->slots[1].p));
    StrCopy(name, 100, kControllerProfiles[call->slots[0].i]);
    return 0;
}

TEST_F(ProfileSettingsTest, AppliesTheNamedOrTheFirstControllerProfile)
{
    struct Case {
        const char* setting;
        int applied; // -1 none
        const char* after;
    };
    const Case cases[] = {{"wheel", 1, "wheel"}, {"", 0, "Pad"}, {"Joystick", -1, "Joystick"}};
    for (const Case& c : cases) {
        FakeEngineStart();
        FakeEngineSetHandler(EC_INP_GET_PROFILE_COUNT, ProfileCount);
        FakeEngineSetHandler(EC_INP_GET_PROFILE_NAME, ProfileName);
        StrCopy(gProfileSettings.controllerProfile, 100, c.setting);
        EXPECT_EQ(PrfApplyControllerProfile(), 0);
        EXPECT_STREQ(gProfileSettings.controllerProfile, c.after);
        const FakeCall* apply = FakeEngineLastCall(EC_INP_APPLY_PROFILE);
        if (c.applied < 0) {
            EXPECT_EQ(apply, nullptr) << c.setting;
            continue;
        }
        ASSERT_NE(apply, nullptr) << c.setting;
        EXPECT_EQ(FakeEngineCountOf(EC_INP_APPLY_PROFILE), 1);
        EXPECT_EQ(apply->slots[0].i, c.applied);
        EXPECT_EQ(apply->slots[1].p, gRidingControlIds);
        EXPECT_EQ(apply->slots[2].i, 29);
        EXPECT_EQ(apply->slots[3].p, nullptr);
        EXPECT_EQ(apply->slots[4].p, nullptr);
    }
}

TEST_F(ProfileSettingsTest, RenderOptionsComeFromTheProfile)
{
    PutProfile("[gfx]\nanisotropic=4\ndetail_bias=-0.5\n3d_grass=0\nshaders_disable=1\nhdr_enable=1\ntexturesize=2\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    gGlobalSettings.textureQuality = 3;
    RenderOptions o;
    std::memset(&o, 0x5a, sizeof(o));
    ASSERT_EQ(PrfFillRenderOptions(&o), 0);
    EXPECT_EQ(o.textureQuality, 3);
    EXPECT_EQ(o.textureSize, 2);
    EXPECT_EQ(o.textureFilter, 1);
    EXPECT_FLOAT_EQ(o.anisotropy, 16.0f);
    EXPECT_FLOAT_EQ(o.detailBias, -0.5f);
    EXPECT_EQ(o.reserved5 | o.reserved6 | o.reserved12, 0);
    EXPECT_EQ(o.shadersOff, 1);
    EXPECT_EQ(o.grassOff, 1);
    EXPECT_EQ(o.hdrOn, 1);
    EXPECT_EQ(o.marblesOff, 0);
    EXPECT_EQ(o.enable16 & o.enable17 & o.enable18, 1);
    gGlobalSettings = GlobalSettings{};
}

} // namespace

namespace {

int sDraw;
int NextDraw(const FakeCall* call)
{
    *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = sDraw;
    return 0;
}

} // namespace

// The id is kept in the form the server prints and its lists take (byte 8
// first); a profile of an earlier build, "userid" byte 0 first, keeps its
// nine bytes.
TEST_F(ProfileSettingsTest, AProfileGetsItsUserIdOnceAndKeepsIt)
{
    FakeEngineSetHandler(EC_MTH_RANDOM_NEXT, NextDraw);
    struct Case {
        const char* stored; // the [info] lines, "" for none
        int draw;
        const char* guid; // [info] "guid" afterwards, as PrfFormatGuid prints the id
    };
    const Case cases[] = {
        {"", 0x00332211, "332211332211332211"},
        {"guid=AB0807060504030201\n", 0x00332211, "AB0807060504030201"},
        // Leading zero bytes are not printed, and read back as zero.
        {"guid=0C0002\n", 0x00332211, "0C0002"},
        // The earlier form: the same nine bytes, now printed from byte 8.
        {"userid=0102030405060708AB\n", 0x00332211, "AB0807060504030201"},
        {"guid=AB0807060504030201\nuserid=111111111111111111\n", 0x00332211, "AB0807060504030201"},
        // Short, odd, not hex, or all zero ("no id"): a new one.
        {"userid=01020304\n", 0x00654321, "654321654321654321"},
        {"guid=ABC\n", 0x00654321, "654321654321654321"},
        {"guid=01020304050607080G\n", 0x00654321, "654321654321654321"},
        {"userid=000000000000000000\n", 0x00654321, "654321654321654321"},
        // A generator that only gives zero still gives an id.
        {"", 0, "010000000000000000"},
    };
    for (const Case& c : cases) {
        std::remove(kBackup); // each a profile of its own, without a backup
        Put(kPrimary, std::string("[info]\nname=Ann\n") + c.stored);
        sDraw = c.draw;
        ASSERT_EQ(PrfLoadSettings(), 0);
        char stored[32] = "";
        EngIniReadString(kPrimary, "info", "guid", stored, sizeof(stored));
        EXPECT_STREQ(stored, c.guid) << c.stored;
        char shown[19];
        PrfFormatGuid(shown, gRiderId);
        EXPECT_STREQ(shown, c.guid) << c.stored;
        // The whitelist's reading of the same text gives the same bytes.
        uint8_t listed[9];
        ASSERT_EQ(EntParseGuid(listed, stored), 0);
        EXPECT_EQ(std::memcmp(listed, gRiderId, 9), 0) << c.stored;
        // Loaded again it stays, whatever the generator says now.
        sDraw = 0x7777777;
        ASSERT_EQ(PrfLoadSettings(), 0);
        EngIniReadString(kPrimary, "info", "guid", stored, sizeof(stored));
        EXPECT_STREQ(stored, c.guid);
        PrfFormatGuid(shown, gRiderId);
        EXPECT_STREQ(shown, c.guid);
    }
}

namespace {

// A primary whose id fails its check (cut, filled with NULs, cut short in
// the last line, missing) takes the backup's valid id, and never replaces
// the backup; only a rider id in neither copy is drawn afresh.
TEST_F(ProfileSettingsTest, ADamagedRiderIdIsTakenFromTheBackup)
{
    FakeEngineSetHandler(EC_MTH_RANDOM_NEXT, NextDraw);
    sDraw = 0x00654321;
    const std::string rest = "race_number=5\n";
    const std::string backup = "[info]\nname=Ann\n" + rest + "guid=AB0807060504030201\n";
    const std::string primaries[] = {
        "[info]\nname=Ann\n" + rest + "guid=\n",
        "[info]\nname=Ann\n" + rest + "guid=" + std::string(18, '\0') + "\n",
        "[info]\nname=Ann\n" + rest + "guid=AB0807",
        "[info]\nname=Ann\n" + rest + "userid=0102\n",
        "[info]\nname=Ann\n" + rest,
    };
    for (const std::string& primary : primaries) {
        SCOPED_TRACE(primary);
        Put(kPrimary, primary);
        Put(kBackup, backup);
        ASSERT_EQ(PrfLoadSettings(), 0);
        char shown[19];
        PrfFormatGuid(shown, gRiderId);
        EXPECT_STREQ(shown, "AB0807060504030201");
        char stored[32] = "";
        EngIniReadString(kPrimary, "info", "guid", stored, sizeof(stored));
        EXPECT_STREQ(stored, "AB0807060504030201");
        EXPECT_EQ(Read(kBackup), backup);
    }
    // Neither copy holds a valid id: a fresh one, in the primary only.
    Put(kPrimary, "[info]\nname=Ann\nguid=XYZ\n");
    Put(kBackup, "[info]\nname=Ann\nguid=000\n");
    ASSERT_EQ(PrfLoadSettings(), 0);
    char shown[19];
    PrfFormatGuid(shown, gRiderId);
    EXPECT_STREQ(shown, "654321654321654321");
    EXPECT_EQ(Read(kBackup), "[info]\nname=Ann\nguid=000\n");
    // Whole again, the next start refreshes the backup.
    ASSERT_EQ(PrfLoadSettings(), 0);
    EXPECT_EQ(Read(kBackup), Read(kPrimary));
}

} // namespace
