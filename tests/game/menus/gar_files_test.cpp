// The garage's setup files on the demo bike in a temporary user folder:
// save, the six pull-downs, the temporary copy, delete, loading every stored
// form and the commit with "default.ini", with and without a layout, and
// names that must not reach outside the setup folder.
#include "tests/game/menus/garage_fixture.h"

#include <cstring>
#include <fstream>

#include "engine/core/ini_file.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/shell/server_data.h"

using namespace garage_test;

namespace {

// Compares raw bytes rather than fields, so characters left behind the terminator of the notes
// count too. A loaded setup passes only if the file gives back the whole record.
bool Same(const BikeSetup& a, const BikeSetup& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The buffer starts as "<missing>" and is handed over as it is, so a key that is absent reads
// differently from one stored with an empty value, which gives "".
std::string Ini(const std::string& file, const char* key)
{
    char value[260] = "<missing>";
    IniReadString(file.c_str(), "setup", key, value, sizeof value);
    return value;
}

// A setup that differs from the defaults in a few places.
BikeSetup Tuned(const BikeSetup& base, int step)
{
    // The rebound change is the same for each step; fuel and notes are what tell two tuned setups
    // apart.
    BikeSetup s = base;
    // Fuel goes down only while the result stays above zero. With step 2, a base of 10 gives 8,
    // but a base of 2 gives 4.
    s.fuel = base.fuel > step ? base.fuel - step : base.fuel + step;
    s.frontRebound = base.frontRebound > 0 ? base.frontRebound - 1 : base.frontRebound + 1;
    std::snprintf(s.notes, sizeof s.notes, "tuned %d", step);
    return s;
}

// Runs each TEST_P twice, without a layout and with "club", because the layout decides whether the
// setup folder has an extra level.
class GarFilesTest : public GarageTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, so that the layout written afterwards is the one the
        // test sees.
        GarageTest::SetUp();
        StrCopy(gCliServerData.layoutId, sizeof gCliServerData.layoutId, GetParam());
    }
    // Saves setup under name as the garage does: the working copy.
    int Save(const char* name, const BikeSetup& setup)
    {
        gGarageSetup.setup = setup;
        // GarSaveSetup takes its data through this pointer, not as an argument. The working setup
        // is overwritten even when the save is refused, so tests that go on to compare it set it
        // again.
        gGarageSaveSource = &gGarageSetup.setup;
        return GarSaveSetup(name);
    }
    // Loads through the pull-down, the way the garage does. The list is replaced by this one
    // entry, so a name whose file does not exist can be chosen as well.
    void Choose(const char* entry)
    {
        Control& c = Ctl("idd_garage", "ID_CURSETUP");
        c.entries = {entry};
        c.selected = 0;
        GarLoadSelectedSetup(gGarageDialogs.garage);
    }
    // Takes the list by value, leaving the control's own order alone. Used where the entries
    // matter but their order is not being tested.
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The generated test name may not be empty, so the empty parameter, whose first character is the
// terminator, is spelled out as "NoLayout".
INSTANTIATE_TEST_SUITE_P(Layouts, GarFilesTest, ::testing::Values("", "club"),
                         [](const auto& info) { return std::string(info.param[0] ? "WithLayout" : "NoLayout"); });

TEST_P(GarFilesTest, SaveListAndLoadEveryStoredForm)
{
    // Three different steps, so loading the wrong file shows up as a mismatch in fuel or notes.
    const BikeSetup fast = Tuned(defaults_, 1), temporary = Tuned(defaults_, 2), factory = Tuned(defaults_, 3);
    ASSERT_EQ(Save("fast", fast), 0);
    ASSERT_EQ(Save("*fast", temporary), 0);
    ASSERT_EQ(Save("slow", defaults_), 0);
    // The path has no layout level without a layout.
    EXPECT_TRUE(Exists(Folder() + "/fast.stp"));
    // A leading '*' selects the extension and does not become part of the file name: "*fast" is
    // stored as fast.stt beside fast.stp.
    EXPECT_TRUE(Exists(Folder() + "/fast.stt"));
    // This path lacks the layout level, so the file must be here in the run without a layout and
    // must not be here in the "club" run.
    EXPECT_EQ(Exists("user/profiles/rider/setups/morvalepark/demo1000/fast.stp"), gCliServerData.layoutId[0] == '\0');
    // The bike's own setups are read, never written.
    EXPECT_EQ(Save("\\factory", factory), 1);
    EXPECT_FALSE(Exists("content/bikes/demo1000/setups/factory.stp"));
    // Since the garage refuses to write this file, the engine call puts it in place for the
    // listing and loading checks below.
    ASSERT_EQ(EngBikeSaveSetup(bike_, &factory, (dir_ + "/content/bikes/demo1000/setups/factory.stp").c_str()), 0);

    // The saves above left their own data in the working setup, so it goes back to the defaults
    // before the lists are filled.
    gGarageSetup.setup = defaults_;
    StrCopy(gGarageSetup.name, sizeof gGarageSetup.name, "*fast");
    GarFillSetupCombos();
    const Control& current = Ctl("idd_garage", "ID_CURSETUP");
    // The bike's own setup is stored as "\factory" but listed as "<factory>".
    EXPECT_EQ(Sorted(current.entries), Sorted({"-Default-", "fast", "*fast", "slow", "<factory>"}));
    EXPECT_EQ(Selected(current), "*fast");
    // n and *n sort as equals; their order is the sort's.
    EXPECT_EQ(current.entries.front(), "-Default-");
    EXPECT_EQ(current.entries.back(), "slow");

    // One choice from the pull-down: the text shown, the name expected in gGarageSetup and the
    // data expected to be loaded.
    struct Case {
        const char* entry;
        const char* stored;
        const BikeSetup* setup;
    };
    // "-default-" in lower case must still be taken as the default entry, not as a file of that
    // name.
    const Case cases[] = {
        {"fast", "fast", &fast},
        {"*fast", "*fast", &temporary},
        {"<factory>", "\\factory", &factory},
        {"-default-", "", &defaults_},
        {"slow", "slow", &defaults_},
        // A file that is gone loads the defaults under the empty name, so no
        // later save writes them over the rider's setup of that name.
        {"gone", "", &defaults_},
        {"<gone>", "", &defaults_},
    };
    for (const Case& c : cases) {
        // Set before each load, so the zero checked below comes from the load and not from an
        // earlier state.
        gGarageDirty = 1;
        Choose(c.entry);
        EXPECT_STREQ(gGarageSetup.name, c.stored) << c.entry;
        EXPECT_TRUE(Same(gGarageSetup.setup, *c.setup)) << c.entry;
        // The baseline must follow the loaded setup.
        EXPECT_TRUE(Same(gGarageBaseline, *c.setup)) << c.entry;
        EXPECT_EQ(gGarageDirty, 0);
    }
    // A bike setup chosen as current is selected again after the refill.
    Choose("<factory>");
    // Choose left one entry in the list. The refill has to rebuild it and turn the stored
    // "\factory" back into "<factory>" to find the row.
    GarFillSetupCombos();
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_CURSETUP")), "<factory>");
}

TEST_P(GarFilesTest, TheSixPullDowns)
{
    ASSERT_EQ(Save("fast", defaults_), 0);
    ASSERT_EQ(Save("wet", defaults_), 0);
    SetupSelection& g = gGarageSetup;
    StrCopy(g.name, sizeof g.name, "");
    // Differs in case from the saved "fast"; the pull-down must still select that entry.
    StrCopy(g.qualify, sizeof g.qualify, "FAST");
    StrCopy(g.race, sizeof g.race, "deleted outside");
    StrCopy(g.wetQualify, sizeof g.wetQualify, "");
    StrCopy(g.wetRace, sizeof g.wetRace, "wet");
    struct Compare {
        int active;
        const char* name;
        const char* selected;
    };
    // Inactive shows the dashes even though "fast" is in the list. Active with an empty name means
    // the defaults, and active with a name that has no file selects nothing.
    for (const Compare& c : {Compare{0, "fast", "--------"}, Compare{1, "", "-Default-"}, Compare{1, "wet", "wet"},
                             Compare{1, "gone", ""}}) {
        gGarageCompare.active = c.active;
        StrCopy(gGarageCompare.name, sizeof gGarageCompare.name, c.name);
        GarFillSetupCombos();
        EXPECT_EQ(Selected(Ctl("idd_garage", "ID_COMPARESETUP")), c.selected) << c.name;
    }
    // The last fill had "gone" as its comparison name, and that name must not be added to the
    // list.
    EXPECT_EQ(Sorted(Ctl("idd_garage", "ID_COMPARESETUP").entries), Sorted({"--------", "-Default-", "fast", "wet"}));
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_CURSETUP")), "-Default-");
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_DRYQUAL")), "fast");
    // A default whose file went keeps its name but shows "-None-".
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_DRYRACE")), "-None-");
    EXPECT_STREQ(g.race, "deleted outside");
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_WETQUAL")), "-None-");
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_WETRACE")), "wet");
    // The session defaults offer "-None-" where the current setup offers "-Default-".
    EXPECT_EQ(Sorted(Ctl("idd_garage", "ID_WETRACE").entries), Sorted({"-None-", "fast", "wet"}));
}

TEST_P(GarFilesTest, TheTemporaryCopyIsListedAfterItsSavedSetupOnly)
{
    ASSERT_EQ(Save("fast", defaults_), 0);
    ASSERT_EQ(Save("slow", defaults_), 0);
    ASSERT_EQ(Save("*fast", defaults_), 0);
    GarFillSetupCombos();
    // The reference is kept across the refills, so each check reads the list as last filled.
    const Control& current = Ctl("idd_garage", "ID_CURSETUP");
    EXPECT_EQ(Sorted(current.entries), Sorted({"-Default-", "fast", "*fast", "slow"}));
    // Without its saved setup a temporary copy stays on disk, unlisted.
    GarDeleteTempSetups();
    EXPECT_FALSE(Exists(Folder() + "/fast.stt"));
    // There is no orphan.stp, so this copy has no saved setup to be listed after.
    ASSERT_EQ(Save("*orphan", defaults_), 0);
    GarFillSetupCombos();
    EXPECT_EQ(Sorted(current.entries), Sorted({"-Default-", "fast", "slow"}));
    EXPECT_TRUE(Exists(Folder() + "/orphan.stt"));
    GarDeleteTempSetups();
    EXPECT_FALSE(Exists(Folder() + "/orphan.stt"));
    EXPECT_TRUE(Exists(Folder() + "/fast.stp"));
}

TEST_P(GarFilesTest, DeleteForgetsTheNameInDefaultsAndComparison)
{
    ASSERT_EQ(Save("fast", defaults_), 0);
    ASSERT_EQ(Save("*fast", defaults_), 0);
    SetupSelection& g = gGarageSetup;
    // "Fast" is stored while the file is "fast", so forgetting a name must ignore case.
    for (char* name : {g.name, g.testing, g.wetTesting, g.qualify, g.race, g.wetQualify, g.wetRace})
        StrCopy(name, SETUP_NAME_SIZE, "Fast");
    gGarageCompare.active = 1;
    StrCopy(gGarageCompare.name, sizeof gGarageCompare.name, "fast");
    // Deleting the temporary copy takes fast.stt alone. The comparison refers to "fast", whose
    // file remains, so it stays active.
    GarDeleteSetup("*fast");
    EXPECT_FALSE(Exists(Folder() + "/fast.stt"));
    EXPECT_TRUE(Exists(Folder() + "/fast.stp"));
    EXPECT_EQ(gGarageCompare.active, 1);
    GarDeleteSetup("fast");
    EXPECT_FALSE(Exists(Folder() + "/fast.stp"));
    // The four qualifying and race defaults are emptied, while the working name and both testing
    // names keep their text.
    for (const char* name : {g.qualify, g.race, g.wetQualify, g.wetRace})
        EXPECT_STREQ(name, "");
    for (const char* name : {g.name, g.testing, g.wetTesting})
        EXPECT_STREQ(name, "Fast");
    EXPECT_EQ(gGarageCompare.active, 0);
    // A file that is not there is no error.
    GarDeleteSetup("fast");
}

// Looks up a name in other spellings than the one on disk, which a plain file check would miss on
// a file system that tells case apart.
TEST_P(GarFilesTest, ExistsFindsANameWhateverItsCase)
{
    ASSERT_EQ(Save("Fast", defaults_), 0);
    EXPECT_EQ(GarSetupExists("fast"), 1);
    EXPECT_EQ(GarSetupExists("FAST"), 1);
    EXPECT_EQ(GarSetupExists("slow"), 0);
    // Only saved setups count, not temporary copies.
    ASSERT_EQ(Save("*temp", defaults_), 0);
    EXPECT_EQ(GarSetupExists("temp"), 0);
}

TEST_P(GarFilesTest, SavingAnotherSetupMakesItTheWorkingOne)
{
    const BikeSetup copy = Tuned(defaults_, 2);
    gGarageSetup.setup = defaults_;
    // The source is a setup other than the working one, so the save has to copy it into the
    // working setup.
    gGarageSaveSource = &copy;
    // An impossible count: a positive value afterwards can only come from reading the ranges
    // again.
    gGarageSetupRanges.fuel.count = -5;
    ASSERT_EQ(GarSaveSetup("copied"), 0);
    EXPECT_TRUE(Same(gGarageSetup.setup, copy));
    EXPECT_GT(gGarageSetupRanges.fuel.count, 0); // read again
    // A failed save changes nothing: a file stands where a folder must be.
    StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "blocked");
    // Touch makes a plain file where the track's folder would have to be created, so the save
    // fails before a setup can be written.
    Touch("user/profiles/rider/setups/blocked");
    const BikeSetup other = Tuned(defaults_, 4);
    gGarageSaveSource = &other;
    EXPECT_EQ(GarSaveSetup("x"), 1);
    EXPECT_TRUE(Same(gGarageSetup.setup, copy));
    gGarageSaveSource = nullptr;
    EXPECT_EQ(GarSaveSetup("x"), 1);
}

TEST_P(GarFilesTest, CopyListShowsTheTracksSavedSetupsOnly)
{
    // The path has no layout level in either run, so the current layout must play no part in
    // finding another track's setups.
    const std::string other = "user/profiles/rider/setups/hillside/demo1000/";
    std::filesystem::create_directories(other);
    // Of these only "a" and "b" may be listed: b.stt is a temporary copy, c.txt has another
    // extension and the last name holds a '\'.
    for (const char* name : {"a.stp", "b.stp", "b.stt", "c.txt", "a\\b.stp"})
        Touch(other + name);
    // Saved under the current track; it must not show up in the list of another track.
    ASSERT_EQ(Save("here", defaults_), 0);
    const int hillside = 2;
    GarFillCopyList(hillside);
    EXPECT_EQ(Sorted(Ctl("idd_setup_copyfrom", "ID_SETUPSLIST").entries), Sorted({"a", "b"}));
    // The copy list is emptied first; a row outside the catalogue lists nothing.
    GarFillCopyList(gTracks.count);
    EXPECT_TRUE(Ctl("idd_setup_copyfrom", "ID_SETUPSLIST").entries.empty());
    GarFillCopyList(-1);
    EXPECT_TRUE(Ctl("idd_setup_copyfrom", "ID_SETUPSLIST").entries.empty());
}

// Hostile names touch nothing outside the setup folder: a file whose name
// holds '\' (which the resolver reads as a separator), a name too long for
// the record, and names that climb out of the folder.
TEST_P(GarFilesTest, HostileNamesStayInTheSetupFolder)
{
    std::filesystem::create_directories(Folder() + "/a");
    // The file that a\b.stt would lead to if its '\' were read as a folder separator.
    const std::string victim = Folder() + "/a/b.stt";
    const std::string outside = "user/profiles/rider/setups/x.stp";
    Touch(victim);
    Touch(Folder() + "/a\\b.stt");
    Touch(Folder() + "/a\\b.stp");
    Touch(outside);
    // One character more than the longest name that is still listed: 99 pass, 100 do not.
    const std::string longName(100, 'n');
    Touch(Folder() + "/" + longName + ".stp");
    Touch(Folder() + "/" + longName.substr(0, 99) + ".stp");

    GarFillSetupCombos();
    const std::vector<std::string>& e = Ctl("idd_garage", "ID_CURSETUP").entries;
    EXPECT_EQ(Sorted(e), Sorted({"-Default-", longName.substr(0, 99)}));

    // Must not follow a\b.stt to a/b.stt while clearing temporary copies.
    GarDeleteTempSetups();
    EXPECT_TRUE(Exists(victim));
    // Covers climbing out, both separators, a prefix with nothing after it and a control
    // character. Save, lookup, delete and export each have to refuse them on their own.
    for (const char* name : {"../x", "..", "*../x", "a\\b", "a/b", "*", "\\", "ta\tb"}) {
        EXPECT_EQ(Save(name, defaults_), 1) << name;
        EXPECT_EQ(GarSetupExists(name), 0) << name;
        GarDeleteSetup(name);
        EXPECT_EQ(GarExportSetup(&defaults_, "", name), 1) << name;
    }
    EXPECT_EQ(Save(longName.c_str(), defaults_), 1);
    GarDeleteSetup(longName.c_str());
    EXPECT_TRUE(Exists(Folder() + "/" + longName + ".stp"));
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(victim));
    EXPECT_FALSE(Exists("user/profiles/rider/setups/x.stt"));
    // Exports go to user/exports, so "../x" would have ended up here.
    EXPECT_FALSE(Exists("user/x.html"));
}

// ---- Commit -------------------------------------------------------------------------

class GarCommitTest : public GarageTest {
protected:
    // The race client is initialised before Event fills in its header and session.
    void SetUp() override
    {
        GarageTest::SetUp();
        RaceCliInit(1, "Morvale Park", 3000.0f);
    }
    // Puts the client in a given session and weather. In these tests, kind 1 makes the commit
    // write a testing key and kind 2 leaves both testing keys alone; weather 2 is rain.
    void Event(int kind, int session, int weather)
    {
        RaceEventHeader h{};
        h.kind = kind;
        h.practiceMinutes = h.qualifyMinutes = h.warmupMinutes = 10;
        h.raceLaps = 3;
        RaceCliSetHeader(&h);
        RaceCliSetSessionIndex(session);
        RaceCliSetSessionConditions(session, weather, 20, 25, 0, 0);
    }
    std::string DefaultIni() const { return Folder() + "/default.ini"; }
    // Covers the stored forms: a plain name, a bike setup with '\', an empty name and a temporary
    // copy with '*'. The testing fields are not set, since the commit takes that key from the
    // working name.
    void Names(const char* name)
    {
        SetupSelection& g = gGarageSetup;
        StrCopy(g.name, SETUP_NAME_SIZE, name);
        StrCopy(g.qualify, SETUP_NAME_SIZE, "q");
        StrCopy(g.race, SETUP_NAME_SIZE, "\\factory");
        StrCopy(g.wetQualify, SETUP_NAME_SIZE, "");
        StrCopy(g.wetRace, SETUP_NAME_SIZE, "*wr");
    }
};

TEST_F(GarCommitTest, AFirstVisitKeepsItsDefaultsAndTheBikeAndServerGetTheSetup)
{
    Event(1, 1, 0);
    gGarageSetup.setup = Tuned(defaults_, 1);
    Names("fast");
    // Nothing has been saved yet, so the commit itself has to create the folder before it can
    // write default.ini.
    ASSERT_FALSE(Exists(Folder()));
    EXPECT_EQ(GarCommitSetup(0), 0);
    EXPECT_TRUE(Same(gLocalSetup.setup, gGarageSetup.setup));
    EXPECT_STREQ(gLocalSetup.name, "fast");
    BikeSetup onBike{};
    // Read back from the engine, to show that the setup reached the bike and not just gLocalSetup.
    EngBikeGetSetup(bike_, &onBike);
    EXPECT_EQ(onBike.fuel, gGarageSetup.setup.fuel);
    const FakeCall* sent = FakeEngineLastCall(EC_NET_CLIENT_SEND_ENTERING_INFO);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->slots[0].i, 77);
    EXPECT_EQ(sent->slots[1].i, 716);
    // The sent data must match the committed setup over the full length given in the slot before
    // it.
    EXPECT_EQ(std::memcmp(sent->slots[2].p, &gLocalSetup.setup, 716), 0);
    EXPECT_EQ(Ini(DefaultIni(), "testing"), "fast");
    // A dry session must not create the wet key at all; an empty value would read as "".
    EXPECT_EQ(Ini(DefaultIni(), "wet_testing"), "<missing>");
    EXPECT_EQ(Ini(DefaultIni(), "qualify"), "q");
    EXPECT_EQ(Ini(DefaultIni(), "race"), "\\factory");
    // An empty default is written as a key with no value, not left out.
    EXPECT_EQ(Ini(DefaultIni(), "wet_qualify"), "");
    EXPECT_EQ(Ini(DefaultIni(), "wet_race"), "*wr");

    // In the rain the testing default goes under its own key.
    Event(1, 1, 2);
    Names("rain");
    EXPECT_EQ(GarCommitSetup(1), 0);
    // The second commit rewrites the same file, and the dry name from the first one has to
    // survive.
    EXPECT_EQ(Ini(DefaultIni(), "testing"), "fast");
    EXPECT_EQ(Ini(DefaultIni(), "wet_testing"), "rain");
}

TEST_F(GarCommitTest, ARaceWeekendLeavesTheTestingKeys)
{
    StrCopy(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "club");
    std::filesystem::create_directories(Folder());
    // Existing values show which keys are touched: "race" must be replaced, while both testing
    // keys must not become "fast", even though it is raining.
    Write(DefaultIni(), "[setup]\ntesting=t\nwet_testing=wt\nrace=old\n");
    Event(2, 2, 2);
    Names("fast");
    EXPECT_EQ(GarCommitSetup(0), 0);
    EXPECT_EQ(Ini(DefaultIni(), "testing"), "t");
    EXPECT_EQ(Ini(DefaultIni(), "wet_testing"), "wt");
    EXPECT_EQ(Ini(DefaultIni(), "race"), "\\factory");
    EXPECT_EQ(Ini(DefaultIni(), "wet_race"), "*wr");
}

TEST_F(GarCommitTest, AFailedWriteIsReportedAfterTheBikeAndServerGotTheSetup)
{
    Event(2, 1, 0);
    std::filesystem::create_directories(DefaultIni()); // a folder where the file must go
    gGarageSetup.setup = Tuned(defaults_, 2);
    Names("fast");
    // The failure comes back as 1, but the setup is already with the bike and server, as the
    // checks below confirm.
    EXPECT_EQ(GarCommitSetup(0), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_ENTERING_INFO), 1);
    BikeSetup onBike{};
    EngBikeGetSetup(bike_, &onBike);
    EXPECT_EQ(onBike.fuel, gGarageSetup.setup.fuel);
}

// The client loads a garage default at the next session: the stored names
// mean the same files on both sides.
TEST_F(GarCommitTest, TheClientLoadsWhatTheGarageStored)
{
    const BikeSetup factory = Tuned(defaults_, 3), saved = Tuned(defaults_, 1);
    // Written straight through the engine, because the garage does not save bike setups.
    ASSERT_EQ(EngBikeSaveSetup(bike_, &factory, (dir_ + "/content/bikes/demo1000/setups/factory.stp").c_str()), 0);
    gGarageSetup.setup = saved;
    gGarageSaveSource = &gGarageSetup.setup;
    ASSERT_EQ(GarSaveSetup("q"), 0);
    // The client loads session setups for the bike held in gLocalSetup, so it has to be set before
    // the calls below.
    gLocalSetup.bike = bike_;
    for (const auto& [name, expected] : {std::pair<const char*, const BikeSetup*>{"\\factory", &factory},
                                         std::pair<const char*, const BikeSetup*>{"q", &saved}}) {
        CliLoadSessionSetup(name);
        // The name keeps its stored form, including the '\' prefix.
        EXPECT_STREQ(gLocalSetup.name, name);
        EXPECT_TRUE(Same(gLocalSetup.setup, *expected)) << name;
    }
}

} // namespace
