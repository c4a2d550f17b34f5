// The garage screen on the demo bike in a temporary user folder: the
// working copy against its baseline, leaving by Back, Done and Info, Save on
// a saved and a temporary setup, the confirmations with their pending
// actions, the remembered tab, the live readouts and a refused write.
#include "engine/bike/bike_setup.h"
#include "engine/core/ini_file.h"
#include "game/menus/gar_text.h"
#include "tests/game/menus/garage_screen_fixture.h"

using namespace garage_test;

namespace {

bool Same(const BikeSetup& a, const BikeSetup& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One setting moved from the defaults: what a spin leaves.
BikeSetup Changed(const BikeSetup& base)
{
    BikeSetup s = base;
    s.frontRebound = base.frontRebound > 0 ? base.frontRebound - 1 : base.frontRebound + 1;
    return s;
}

int FailWrites(int op, const char*)
{
    return op == PLAT_FILE_OPEN_WRITE || op == PLAT_FILE_WRITE || op == PLAT_FILE_RENAME;
}

// The ranges the engine gives, without electronics.
int RangesWithoutEcu(const FakeCall* c)
{
    auto* out = static_cast<BikeSetupRanges*>(const_cast<void*>(c->slots[2].p));
    const int result = BikeGetSetupRanges(c->slots[0].i, static_cast<const BikeSetup*>(c->slots[1].p), out);
    out->ecuValid = 0;
    out->engineMapCount = 1;
    return result;
}

class GarScreenTest : public GarageScreenTest {
protected:
    void SetUp() override
    {
        GarageScreenTest::SetUp();
        std::filesystem::create_directories(Folder());
    }
    // Enters on a saved setup named name holding setup.
    void EnterOn(const char* name, const BikeSetup& setup)
    {
        if (name[0] != '\0')
            SaveFile((std::string(name[0] == '*' ? name + 1 : name) + (name[0] == '*' ? ".stt" : ".stp")).c_str(),
                     setup);
        gLocalSetup.setup = setup;
        StrCopy(gLocalSetup.name, sizeof gLocalSetup.name, name);
        Enter();
    }
    // A change through the suspension tab, seen by the next frame.
    void Edit()
    {
        SpinTo(Tab(1), "ID_FRONTREBOUND", 1);
        Frame();
        ASSERT_EQ(gGarageDirty, 1);
    }
    static std::string Tab(int tab)
    {
        const GarageDialogs& d = gGarageDialogs;
        const int handles[] = {d.general, d.suspensions, d.drivetrain, d.others, d.ecu};
        return DialogName(handles[tab]);
    }
    std::vector<std::string> Temporaries() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            if (e.path().extension() == ".stt")
                out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(GarScreenTest, EnteringOpensTheVariantsOfTheBikeAndShowsTheRememberedTab)
{
    std::filesystem::create_directories("user/profiles/rider");
    Write("user/profiles/rider/profile.ini", "[ui]\ngarage_tab=2\ngarage_testmode=0\n");
    Enter();
    // The demo bike has every piece of equipment.
    EXPECT_EQ(Tab(0), "idd_garage_general");
    EXPECT_EQ(Tab(1), "idd_garage_suspensions2");
    EXPECT_EQ(Tab(2), gGarageSetupRanges.slipper ? "idd_garage_drivetrain3" : "idd_garage_drivetrain");
    EXPECT_EQ(Tab(3), "idd_garage_others2");
    EXPECT_EQ(Tab(4), "idd_garage_ecu");
    EXPECT_EQ(gGarageTestMode, 0);
    EXPECT_EQ(gGarageTab, 2);
    EXPECT_TRUE(Visible("idd_garage"));
    EXPECT_TRUE(Visible(Tab(2)));
    EXPECT_FALSE(Visible(Tab(0)));
    // Another tab: the old one hides, the new one is remembered on leaving.
    // The GUI posts both before the garage sees the activation its hide posts.
    Post(Dialog("idd_garage"), GUI_MSG_TAB, 1, "ID_DRIVETRAIN_TAB");
    Post(Dialog("idd_garage"), GUI_MSG_TAB, 0, "ID_OTHERS_TAB");
    Pump();
    EXPECT_FALSE(Visible(Tab(2)));
    EXPECT_TRUE(Visible(Tab(3)));
    // Controls the garage does not know are left to the GUI.
    EXPECT_EQ(Click("idd_garage", "ID_BACKGROUND"), 0);
    GarSetupScreenLeave();
    Pump();
    int tab = -1;
    IniReadInt((dir_ + "/user/profiles/rider/profile.ini").c_str(), "ui", "garage_tab", &tab);
    EXPECT_EQ(tab, 3);
    EXPECT_EQ(gGarageDialogs.garage, 0);
}

TEST_F(GarScreenTest, ARememberedEcuTabOnABikeWithoutElectronicsOpensTheGeneralTab)
{
    FakeEngineSetHandler(EC_BIKE_GET_SETUP_RANGES, RangesWithoutEcu);
    std::filesystem::create_directories("user/profiles/rider");
    Write("user/profiles/rider/profile.ini", "[ui]\ngarage_tab=4\n");
    Enter();
    EXPECT_EQ(gGarageDialogs.ecu, 0);
    EXPECT_EQ(gGarageTab, 0);
    EXPECT_TRUE(Ctl("idd_garage", "ID_ECU_TAB").hidden);
    EXPECT_TRUE(Visible("idd_garage_general"));
    // A missing key leaves test mode 1 (no rider).
    EXPECT_EQ(gGarageTestMode, 1);
}

TEST_F(GarScreenTest, TheDirtyFlagComesFromTheFrameAndStaysWhenTheValueReturns)
{
    EnterOn("fast", defaults_);
    Frame();
    EXPECT_EQ(gGarageDirty, 0);
    SpinTo(Tab(1), "ID_FRONTREBOUND", 1);
    EXPECT_EQ(gGarageDirty, 0);
    Frame();
    EXPECT_EQ(gGarageDirty, 1);
    SpinTo(Tab(1), "ID_FRONTREBOUND", 0);
    Frame();
    EXPECT_EQ(gGarageDirty, 1);
    EXPECT_TRUE(Same(gGarageSetup.setup, defaults_));
    // Undo, and the notes alone make it dirty too.
    Click("idd_garage", "ID_UNDO");
    EXPECT_EQ(gGarageDirty, 0);
    Click("idd_garage", "ID_NOTES");
    Type("idd_setup_notes", "ID_EDIT", "softer rear");
    Click("idd_setup_notes", "ID_OK");
    Frame();
    EXPECT_EQ(gGarageDirty, 1);
    EXPECT_STREQ(gGarageSetup.setup.notes, "softer rear");
}

TEST_F(GarScreenTest, BackDropsTheChangesAndCommitsTheBaseline)
{
    EnterOn("fast", defaults_);
    Edit();
    Send("idd_garage", GUI_MSG_ESCAPE);
    EXPECT_TRUE(Same(gLocalSetup.setup, defaults_));
    EXPECT_STREQ(gLocalSetup.name, "fast");
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(GarScreenTest, DoneOnAChangedSavedSetupLeavesItsTemporaryCopyOnly)
{
    SaveFile("slow.stp", defaults_);
    SaveFile("slow.stt", defaults_);
    EnterOn("fast", defaults_);
    Edit();
    const BikeSetup edited = gGarageSetup.setup;
    Click("idd_garage", "ID_DONE");
    EXPECT_EQ(Temporaries(), std::vector<std::string>{"fast.stt"});
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stp"), defaults_));
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stt"), edited));
    EXPECT_STREQ(gLocalSetup.name, "*fast");
    EXPECT_TRUE(Same(gLocalSetup.setup, edited));

    // Back in the garage on *fast: Save writes fast.stp and then drops fast.stt.
    GarSetupScreenLeave();
    Pump();
    Enter();
    SpinTo(Tab(1), "ID_FRONTREBOUND", 0);
    Frame();
    Click("idd_garage", "ID_SAVE");
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_EQ(gGarageDirty, 0);
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stp"), gGarageSetup.setup));
    EXPECT_TRUE(Same(gGarageBaseline, gGarageSetup.setup));
}

TEST_F(GarScreenTest, DoneOnAChangedDefaultSetupAsksForAName)
{
    EnterOn("", defaults_);
    Edit();
    Click("idd_garage", "ID_DONE");
    EXPECT_EQ(Top(), "idd_setup_defaultsaveconfirm");
    // Cancel keeps the garage with its changes.
    Click("idd_setup_defaultsaveconfirm", "ID_CANCEL");
    EXPECT_EQ(Top(), "idd_garage");
    EXPECT_EQ(gGarageDirty, 1);
    EXPECT_TRUE(Same(gLocalSetup.setup, defaults_));
    // Escape is Cancel.
    Click("idd_garage", "ID_DONE");
    EXPECT_EQ(Send("idd_setup_defaultsaveconfirm", GUI_MSG_ESCAPE), 1);
    EXPECT_EQ(Top(), "idd_garage");
    EXPECT_EQ(gGarageDirty, 1);
    EXPECT_TRUE(Same(gLocalSetup.setup, defaults_));
    // OK names it; the save then leaves with the named setup.
    Click("idd_garage", "ID_INFO");
    Click("idd_setup_defaultsaveconfirm", "ID_OK");
    EXPECT_EQ(Top(), "idd_setup_save");
    Type("idd_setup_save", "ID_SETUPNAME", "wet one");
    Click("idd_setup_save", "ID_OK");
    EXPECT_TRUE(Exists(Folder() + "/wet one.stp"));
    EXPECT_STREQ(gLocalSetup.name, "wet one");
    EXPECT_FALSE(Same(gLocalSetup.setup, defaults_));
}

TEST_F(GarScreenTest, AChangedDefaultSetupRidesUnnamed)
{
    EnterOn("", defaults_);
    Edit();
    const BikeSetup edited = gGarageSetup.setup;
    Click("idd_garage", "ID_DONE");
    Click("idd_setup_defaultsaveconfirm", "ID_NO");
    EXPECT_STREQ(gLocalSetup.name, "");
    EXPECT_TRUE(Same(gLocalSetup.setup, edited));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(GarScreenTest, ChoosingAnotherSetupWhileChanged)
{
    SaveFile("slow.stp", Changed(Changed(defaults_)));
    EnterOn("fast", defaults_);
    Edit();
    const BikeSetup edited = gGarageSetup.setup;
    // Cancel: the pull-down shows the current setup again, changes stay.
    Pick("idd_garage", "ID_CURSETUP", "slow");
    EXPECT_EQ(Top(), "idd_setup_saveconfirm");
    Click("idd_setup_saveconfirm", "ID_CANCEL");
    EXPECT_EQ(Selected(Ctl("idd_garage", "ID_CURSETUP")), "fast");
    EXPECT_TRUE(Same(gGarageSetup.setup, edited));
    // No: the changes go and the chosen setup loads.
    Pick("idd_garage", "ID_CURSETUP", "slow");
    Click("idd_setup_saveconfirm", "ID_NO");
    EXPECT_STREQ(gGarageSetup.name, "slow");
    EXPECT_TRUE(Same(Load(Folder() + "/fast.stp"), defaults_));
    // Yes on a changed setup: saved first, then the chosen one loads.
    Edit();
    const BikeSetup slowEdited = gGarageSetup.setup;
    Pick("idd_garage", "ID_CURSETUP", "fast");
    Click("idd_setup_saveconfirm", "ID_YES");
    EXPECT_TRUE(Same(Load(Folder() + "/slow.stp"), slowEdited));
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_TRUE(Same(gGarageSetup.setup, defaults_));
    EXPECT_EQ(gGarageDirty, 0);
}

TEST_F(GarScreenTest, ARefusedWriteKeepsTheGarageDirtyWithItsError)
{
    EnterOn("fast", defaults_);
    Edit();
    PlatFileSetFailHook(FailWrites);
    Click("idd_garage", "ID_SAVE");
    EXPECT_EQ(gGarageDirty, 1);
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_FALSE(Same(gGarageBaseline, gGarageSetup.setup));
    EXPECT_EQ(Error("idd_garage"), "#gar_error_write");
    // Done cannot keep the temporary copy either: the garage stays.
    Click("idd_garage", "ID_DONE");
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_TRUE(Same(gLocalSetup.setup, defaults_));
    // Save as a new name: the dialog stays with its error.
    Click("idd_garage", "ID_SAVEAS");
    Type("idd_setup_save", "ID_SETUPNAME", "other");
    Click("idd_setup_save", "ID_OK");
    EXPECT_EQ(Top(), "idd_setup_save");
    EXPECT_EQ(Error("idd_setup_save"), "#gar_error_write");
    EXPECT_STREQ(gGarageSetup.name, "fast");
    EXPECT_EQ(gGarageDirty, 1);
    PlatFileSetFailHook(nullptr);
    Click("idd_setup_save", "ID_OK");
    EXPECT_STREQ(gGarageSetup.name, "other");
    EXPECT_EQ(gGarageDirty, 0);
}

TEST_F(GarScreenTest, LiveReadoutsAndTheTyreWearGraph)
{
    gProfileSettings.units = 1;
    gCliServerData.limitedTyreSets = 1;
    Enter();
    const Control& fuel = Ctl("idd_garage", "ID_FUEL");
    EXPECT_NE(fuel.text.find(" gal"), std::string::npos) << fuel.text;
    EXPECT_EQ(Ctl("idd_garage", "ID_FUELTEXT").text, "#cc_fuel");
    EXPECT_NE(Ctl("idd_garage", "ID_FRONTPRESSURE").text.find(" psi"), std::string::npos);
    // The zone temperatures are bare numbers; their labels carry the unit.
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTTYRETEMP_LABEL").text, "#gar_tyretemp_f");
    EXPECT_EQ(Ctl("idd_garage", "ID_REARTYRETEMP_LABEL").text, "#gar_tyretemp_f");
    EXPECT_TRUE(Ctl("idd_garage", "ID_FRONTTYRESETRESET").hidden);
    EXPECT_TRUE(Ctl("idd_garage", "ID_REARTYRESETRESET").hidden);
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTCURTYRESET").entries.size(),
              static_cast<size_t>(gGarageSetupRanges.frontTyreSetCount));

    Send("idd_garage", GUI_MSG_DRAW);
    // The default setup cannot be deleted; nothing to undo.
    EXPECT_EQ(TheScreen().enabled[HandleOf("idd_garage", "ID_DELETE")], 0);
    EXPECT_EQ(TheScreen().enabled[HandleOf("idd_garage", "ID_UNDO")], 0);
    TheScreen().draws.clear();
    Send("idd_garage", GUI_MSG_ITEM_DRAWN, 0, "ID_TYREWEAR");
    const auto& d = TheScreen().draws;
    ASSERT_EQ(d.size(), 8u);
    // A new tyre: each zone's dark column is full height.
    EXPECT_EQ(d[0].colour, static_cast<int>(0xFFF0F0F0u));
    EXPECT_FLOAT_EQ(d[1].v[1], 500.0f / 900.0f);
    EXPECT_FLOAT_EQ(d[1].v[0], 1160.0f / 1600.0f);
    EXPECT_FLOAT_EQ(d[3].v[2], 1310.0f / 1600.0f);
    EXPECT_FLOAT_EQ(d[5].v[1], 760.0f / 900.0f);
}

// Until the bike has been out its state is all zeros: the side panel shows
// what the setup sets, following a change in a tab at the next frame, and no
// row of zero temperatures; after a run, what the bike holds. Its heading
// says which.
TEST_F(GarScreenTest, TheSidePanelShowsTheSetValuesUntilARun)
{
    static BikeStateInfo state;
    FakeEngineSetHandler(EC_BIKE_GET_STATE, [](const FakeCall* c) {
        *static_cast<BikeStateInfo*>(const_cast<void*>(c->slots[1].p)) = state;
        return 0;
    });
    const BikeSetupRanges& r = gGarageSetupRanges;
    const BikeSetup& w = gGarageSetup.setup;
    char fuel[GAR_TEXT_SIZE], front[GAR_TEXT_SIZE], rear[GAR_TEXT_SIZE];
    GarFormatValue(fuel, GAR_FORM_FUEL, GarRangeValue(r.fuel, w.fuel), 0);
    GarFormatValue(front, GAR_FORM_PRESSURE, GarRangeValue(r.frontPressure, w.frontPressure), 0);
    GarFormatValue(rear, GAR_FORM_PRESSURE, GarRangeValue(r.rearPressure, w.rearPressure), 0);
    ASSERT_STRNE(front, "0.00 bar");

    state = BikeStateInfo{};
    Enter();
    EXPECT_EQ(Ctl("idd_garage", "ID_LIVETITLE").text, "#gar_live_setup");
    EXPECT_EQ(Ctl("idd_garage", "ID_FUEL").text, fuel);
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTPRESSURE").text, front);
    EXPECT_EQ(Ctl("idd_garage", "ID_REARPRESSURE").text, rear);
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTTYRETEMP_LABEL").text, "#gar_tyretemp_c");
    Send("idd_garage", GUI_MSG_DRAW);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(TheScreen().cells[HandleOf("idd_garage", "ID_FRONTTYRETEMP")][0][z], "") << z;
    // A step up of the front pressure and down of the fuel in the general tab.
    const std::string general = Tab(0);
    SpinTo(general, "ID_FRONTPRESSURE", 1);
    SpinTo(general, "ID_FUELFILLTO", 0);
    Frame();
    Send("idd_garage", GUI_MSG_DRAW);
    char raised[GAR_TEXT_SIZE], filled[GAR_TEXT_SIZE];
    GarFormatValue(raised, GAR_FORM_PRESSURE, GarRangeValue(r.frontPressure, w.frontPressure), 0);
    GarFormatValue(filled, GAR_FORM_FUEL, GarRangeValue(r.fuel, w.fuel), 0);
    ASSERT_STRNE(raised, front);
    ASSERT_STRNE(filled, fuel);
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTPRESSURE").text, raised);
    EXPECT_EQ(Ctl("idd_garage", "ID_FUEL").text, filled);
    EXPECT_EQ(Ctl("idd_garage", "ID_REARPRESSURE").text, rear);
    GarSetupScreenLeave();

    state.fuel = 7.5f;
    state.hotPressures[0] = 215.0f;
    state.hotPressures[1] = 190.0f;
    for (float& t : state.frontZoneTemperatures)
        t = 71.0f;
    Enter();
    EXPECT_EQ(Ctl("idd_garage", "ID_LIVETITLE").text, "#gar_live_bike");
    EXPECT_EQ(Ctl("idd_garage", "ID_FUEL").text, "7.50 L");
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTPRESSURE").text, "2.15 bar");
    EXPECT_EQ(Ctl("idd_garage", "ID_REARPRESSURE").text, "1.90 bar");
    Send("idd_garage", GUI_MSG_DRAW);
    EXPECT_EQ(TheScreen().cells[HandleOf("idd_garage", "ID_FRONTTYRETEMP")][0][1], "71");
    // The bike keeps its tyres until the committed setup goes out on it; what
    // it holds follows the bike.
    SpinTo(Tab(0), "ID_FRONTPRESSURE", 1);
    state.hotPressures[0] = 221.0f;
    Send("idd_garage", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_garage", "ID_FRONTPRESSURE").text, "2.21 bar");
    EXPECT_EQ(Ctl("idd_garage", "ID_LIVETITLE").text, "#gar_live_bike");
}

} // namespace
