// The race set-up screen and its event panel against the fake engine, over
// a catalogue of three tracks in two groups and the front fixture's bikes
// (Superbike, Supersport). Administrator mode reads scripted admin buffers.
#include "tests/game/menus/front_fixture.h"

#include <cstring>

#include "game/multiplayer/mpd_host_setup.h"

namespace front_test {
namespace {

// The engine handlers installed in SetUp capture nothing, so whatever they record or answer with
// lives here and is reached through TheRace(). Tests script the input side (admin, listSelection)
// and read the output side (enabled) afterwards.
struct Race {
    // Later calls for a handle overwrite earlier ones. A handle with no entry was never switched,
    // which Enabled() reads as enabled.
    std::map<int, int> enabled;     // item handle -> last enable flag
    std::vector<std::string> admin; // the client's admin buffers
    // Row answered to the page's selection query; -1 stands for no row selected.
    int listSelection = -1;
};

// One object serves all tests in this program, so SetUp assigns a fresh Race before each of them.
Race& TheRace()
{
    static Race race;
    return race;
}

// A track buffer is the type byte 1, then id and layout, each closed by a line feed. An empty
// layout still has its line feed: ("bay", "") gives 1 + 3 + 1 + 0 + 1 = 6 bytes, ("cliff",
// "short") gives 13.
std::string TrackBuffer(const std::string& id, const std::string& layout)
{
    return std::string("\x01", 1) + id + "\n" + layout + "\n";
}

// A category buffer is the type byte 2 and one line holding the name.
std::string CategoryBuffer(const std::string& name)
{
    return std::string("\x02", 1) + name + "\n";
}

// The event goes out as the raw bytes of the record, with no type byte in front. The length is
// passed explicitly because the record is full of zero bytes at which a plain C string would end.
std::string EventBuffer(const EventSettings& e)
{
    return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}

class RaceSetupTest : public FrontTest {
protected:
    // Builds the whole world a page reads when it is entered: handlers, catalogue, host settings
    // and the profile's bike. Tests that need another profile or other admin buffers must set them
    // before calling Enter.
    void SetUp() override
    {
        FrontTest::SetUp();
        GamScreenReset();
        MenuBindEntries();
        TheRace() = Race{};
        // Slot 0 is the item handle and slot 1 the flag, kept so that Enabled() can compare the
        // final state and not the sequence of calls.
        FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
            TheRace().enabled[c->slots[0].i] = c->slots[1].i;
            return 0;
        });
        // Supplies the unit words that end up in texts such as "30 min" and "10 laps". Keys other
        // than these three give "?", so a wrong key shows up in the compared text. Slot 1 is the
        // caller's buffer, written with a limit of 64 bytes.
        FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
            const std::string key = garage_test::Str(c, 0);
            const char* word = key == "CC_lap" ? "lap" : key == "CC_laps" ? "laps" : key == "CC_minute" ? "min" : "?";
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 64, "%s", word);
            return 0;
        });
        // Gives the scripted row for whichever list is asked about, since the handle in slot 0 is
        // not looked at.
        FakeEngineSetHandler(EC_GUI_LIST_GET_SELECTION, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = TheRace().listSelection;
            return 0;
        });
        // Slot 1 is the row, slot 3 the capacity and slot 4 the destination. An unknown control or
        // a row outside the list gives an empty string, so row -1 is harmless here.
        FakeEngineSetHandler(EC_GUI_LIST_GET_CELL_TEXT, [](const FakeCall* c) {
            garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
            const int row = c->slots[1].i;
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[4].p)), static_cast<size_t>(c->slots[3].i),
                          "%s",
                          p && row >= 0 && row < static_cast<int>(p->entries.size()) ? p->entries[row].c_str() : "");
            return 0;
        });
        // Later rows move up by one after the erase, as the row numbers in the removal test
        // assume. A row outside the list changes nothing.
        FakeEngineSetHandler(EC_GUI_LIST_DELETE_ROW, [](const FakeCall* c) {
            garage_test::Control* p = garage_test::ControlOf(c->slots[0].i);
            if (p && c->slots[1].i >= 0 && c->slots[1].i < static_cast<int>(p->entries.size()))
                p->entries.erase(p->entries.begin() + c->slots[1].i);
            return 0;
        });
        // The page learns from this how many buffers there are; zero is the "no buffers" case.
        FakeEngineSetHandler(EC_NET_CLIENT_COUNT_ADMIN_BUFFERS, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = static_cast<int>(TheRace().admin.size());
            return 0;
        });
        // The whole buffer, whatever its length: the service takes no capacity.
        FakeEngineSetHandler(EC_NET_CLIENT_GET_ADMIN_BUFFER, [](const FakeCall* c) {
            const auto& a = TheRace().admin;
            const int i = c->slots[0].i;
            // An index outside the list fails with 1 and leaves both outputs as they were.
            if (i < 0 || i >= static_cast<int>(a.size()))
                return 1;
            // Copies exactly the stored bytes and adds no terminator, so the caller has to go by
            // the length in slot 2. The longest buffer sent in these tests is the over-long event,
            // 484 + 1200 = 1684 bytes.
            std::memcpy(const_cast<void*>(c->slots[1].p), a[i].data(), a[i].size());
            *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = static_cast<int>(a[i].size());
            return 0;
        });
        // With no saved track the host page starts on this first entry. Bay stands before Cliff
        // inside coast/, which the administrator category test needs, and only Cliff has a layout,
        // so ids and layouts can be told apart.
        Track("alpine", "", "hill/", "Alpine Ring", "alpine_r");
        Track("bay", "", "coast/", "Bay Circuit", "bay_r");
        Track("cliff", "short", "coast/", "Cliff Road", "cliff_r");
        // Registers the two prefixes that the tracks above carry in their group field.
        for (const char* g : {"coast/", "hill/"}) {
            TrackGroup group{};
            StrCopy(group.prefix, sizeof group.prefix, g);
            CatArrayAppend(&gTrackGroups, group);
        }
        // Clients, ping, bandwidth and rating class all differ, so an argument passed in the wrong
        // slot of the server start is noticed.
        gHostSettings = HostSettings{};
        StrCopy(gHostSettings.sessionName, sizeof gHostSettings.sessionName, "Sunday Cup");
        StrCopy(gHostSettings.location, sizeof gHostSettings.location, "Here");
        StrCopy(gHostSettings.password, sizeof gHostSettings.password, "hush");
        gHostSettings.passwordFlag = 1;
        gHostSettings.maxClients = 12;
        gHostSettings.maxPing = 300;
        gHostSettings.pollsDisabled = 1;
        gHostSettings.bandwidth = 128;
        gHostSettings.ratingClass = 2;
        // Alpha is a Superbike. An event that is open to that category can start at once, while
        // one limited to Supersport sends the user to the bike choice.
        StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "alpha");
    }
    // Screens are left first, because a host page writes its choices when it is left and should do
    // so while the catalogue and settings it was built from still stand.
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        CatArrayFree(&gTrackGroups);
        // The session record is global; without this a test would begin with the event its
        // predecessor filled in.
        gSessionSetup = EventSettings{};
        FrontTest::TearDown();
    }
    // Appends one catalogue entry. Starting from a zeroed record leaves the unnamed fields empty,
    // and only the race paint is set, so a trackPaint such as "alpine_r" must come from that
    // field.
    static void Track(const char* id, const char* layout, const char* group, const char* name, const char* paint)
    {
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, id);
        StrCopy(t.layout, sizeof t.layout, layout);
        StrCopy(t.group, sizeof t.group, group);
        StrCopy(t.name, sizeof t.name, name);
        StrCopy(t.pic, sizeof t.pic, "pic.jpg");
        StrCopy(t.paintRace, sizeof t.paintRace, paint);
        CatArrayAppend(&gTracks, t);
    }
    // Opens the page on top of the main menu, so that going back has somewhere to land. Mode 0 is
    // the host's page and 1 the administrator's. A failed ASSERT ends this helper only; the
    // calling test runs on with handles that may still be 0.
    void Enter(int mode)
    {
        ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
        ASSERT_EQ(GamScreenGoTo(mode ? "home/multi_racesetup" : "home/multi_racesetup", mode), 0);
        setup_ = DialogOf("idd_race_setup");
        panel_ = DialogOf("idd_host_racesetup");
        ASSERT_NE(setup_, 0);
        ASSERT_NE(panel_, 0);
    }
    // The return value is not looked at; callers judge a click by the rows or the profile it
    // leaves.
    void Click(const char* item) { RsuHostRaceSetupProc(panel_, GUI_MSG_CLICK, 0, item); }
    // Each call flips the box, so calling it twice restores the setting. The result 1 says that
    // the panel took the message.
    void Box(const char* item) { EXPECT_EQ(RsuHostRaceSetupProc(panel_, GUI_MSG_CHECKBOX, 0, item), 1) << item; }
    // Sends the presses one by one, right 1 for up and 0 for down. The panel has to answer 1 even
    // for a press at the end of a range that changes nothing.
    void Spin(const char* item, int presses, int right)
    {
        for (int i = 0; i < presses; ++i)
            EXPECT_EQ(RsuHostRaceSetupProc(panel_, GUI_MSG_SPIN, right, item), 1) << item;
    }
    // Selects the named row in the pull-down and clicks Add. A name that is not offered leaves the
    // selection at -1, so the click is then made with nothing chosen.
    void AddCategory(const std::string& name)
    {
        garage_test::Control& c = Ctl("idd_host_racesetup", "ID_CATEGORY");
        c.selected = -1;
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i] == name)
                c.selected = static_cast<int>(i);
        Click("ID_ADD");
    }
    static std::string Text(const char* item) { return Ctl("idd_host_racesetup", item).text; }
    static std::vector<std::string> Rows() { return Ctl("idd_host_racesetup", "ID_LIST").entries; }
    // The fake GUI's handles are positions in its control list plus one, which keeps 0 free for
    // "no such control".
    static int Handle(const char* dialog, const char* item)
    {
        const auto& controls = garage_test::TheGui().controls;
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].dialog == dialog && controls[i].name == item)
                return static_cast<int>(i) + 1;
        return 0;
    }
    // The enable flags of the listed panel controls, one digit each.
    static std::string Enabled(std::initializer_list<const char*> items)
    {
        std::string flags;
        for (const char* item : items) {
            const auto e = TheRace().enabled.find(Handle("idd_host_racesetup", item));
            // A control the page never switched counts as enabled, so only an explicit 0 shows up
            // as greyed.
            flags += e == TheRace().enabled.end() ? "1" : std::to_string(e->second);
        }
        return flags;
    }
    // The event a server reports in the administrator tests. Its lengths of 20, 10 and 5 minutes
    // and 7 laps all differ from the page's defaults of 30, 15, 10 and 10, so a field that was not
    // taken over from the server stands out.
    static EventSettings Weekend()
    {
        EventSettings e{};
        StrCopy(e.eventName, sizeof e.eventName, "Server Cup");
        StrCopy(e.trackId, sizeof e.trackId, "cliff");
        StrCopy(e.layoutId, sizeof e.layoutId, "short");
        StrCopy(e.categoryList, sizeof e.categoryList, "Supersport");
        e.damage = 1;
        e.realisticWeather = 0;
        e.fixedCondition = 2;
        e.fixedTrackConditions = 1.0f;
        e.fixedTemperature = 25;
        e.fixedWindDirection = 3;
        e.fixedWindSpeed = 4;
        e.noAids = 1;
        e.eventKind = EVENT_RACE_WEEKEND;
        e.practiceMinutes = 20;
        e.qualifyMinutes = 10;
        e.warmupMinutes = 5;
        e.warmupLap = 1;
        e.sightingLap = 1;
        // The flag on the next line decides the unit: this is 7 laps, and with the flag at 0 it
        // would be 7 percent.
        e.raceLength = 7;
        e.raceLengthInLaps = 1;
        return e;
    }
    int setup_ = 0, panel_ = 0;
};

// The order fixes the digit positions in the expected strings. Quick race is first, and the three
// controls it greys come last, so "11111000" reads as practice, warm-up and sighting lap being
// off.
constexpr std::initializer_list<const char*> kSessionItems = {"ID_QUICKRACE", "ID_QUALIFY",     "ID_WARMUPLAP",
                                                              "ID_RACE",      "ID_RACEUSELAPS", "ID_PRACTICE",
                                                              "ID_WARMUP",    "ID_SIGHTINGLAP"};

TEST_F(RaceSetupTest, SessionControlsFollowTestingDayQuickRaceAndWarmupLap)
{
    Enter(0);
    // Fresh profile: a weekend without warm-up lap greys only the sighting lap.
    EXPECT_EQ(Enabled(kSessionItems), "11111110");
    // The steps run on one open page, each starting from the state the one before left. Quick race
    // and testing day are switched on and off again, to show that the earlier state of the
    // sighting lap returns with them.
    const struct {
        const char* box;
        std::string flags;
    } steps[] = {
        {"ID_WARMUPLAP", "11111111"},  {"ID_QUICKRACE", "11111000"},  {"ID_QUICKRACE", "11111111"},
        {"ID_TESTINGDAY", "00000000"}, {"ID_TESTINGDAY", "11111111"}, {"ID_WARMUPLAP", "11111110"},
    };
    for (const auto& s : steps) {
        Box(s.box);
        EXPECT_EQ(Enabled(kSessionItems), s.flags) << s.box;
    }
    // Testing day is on again from here, so the flags below are read with all session controls
    // greyed.
    Box("ID_TESTINGDAY");
    // Categories, conditions and hardcore options are never greyed by it.
    EXPECT_EQ(Enabled({"ID_CATEGORY", "ID_LIST", "ID_ADD", "ID_REMOVE", "ID_DAMAGE", "ID_REALISTIC", "ID_FORCECOCKPIT",
                       "ID_NOAIDS", "ID_LIMITEDTYRESETS"}),
              "111111111");
}

TEST_F(RaceSetupTest, SpinsStopAtTheirEndsAndLapsAndPercentKeepTheirOwnValues)
{
    Enter(0);
    EXPECT_EQ(Text("ID_PRACTICE"), "30 min");
    // One press is 5 minutes: six reach 60 from 30 and the seventh has no effect.
    Spin("ID_PRACTICE", 7, 1);
    EXPECT_EQ(Text("ID_PRACTICE"), "60 min");
    // Twelve presses bring 60 down to 0, and the thirteenth must not make it negative.
    Spin("ID_PRACTICE", 13, 0);
    EXPECT_EQ(Text("ID_PRACTICE"), "0 min");
    EXPECT_EQ(Text("ID_RACE"), "20%");
    // Three presses left in all from 20%, more than are needed to reach the lower end of 10%.
    Spin("ID_RACE", 2, 0);
    Spin("ID_RACE", 1, 0);
    EXPECT_EQ(Text("ID_RACE"), "10%");
    // Changes the unit only. Percent and laps are two stored values, so the label goes to the
    // default 10 laps and not to the 10 just set as percent.
    Box("ID_RACEUSELAPS");
    EXPECT_EQ(Text("ID_RACE"), "10 laps");
    Spin("ID_RACE", 10, 0);
    // The lower end is one lap, and the label turns to the singular word there.
    EXPECT_EQ(Text("ID_RACE"), "1 lap");
    Box("ID_RACEUSELAPS");
    // The percent is still what it was before the laps were changed.
    EXPECT_EQ(Text("ID_RACE"), "10%");
    Spin("ID_RACE", 12, 1);
    EXPECT_EQ(Text("ID_RACE"), "100%");
    Box("ID_RACEUSELAPS");
    EXPECT_EQ(Text("ID_RACE"), "1 lap");
    // The conditions controls are the testing set-up's.
    Spin("ID_CONDITIONS", 2, 1);
    EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Rainy");
}

// The list is kept as names joined by "/", in the order they were added, and is written to the
// profile when the page is left.
TEST_F(RaceSetupTest, CategoryListAddsOnceBelowAHundred)
{
    Enter(0);
    EXPECT_EQ(Ctl("idd_host_racesetup", "ID_CATEGORY").entries, (std::vector<std::string>{"Superbike", "Supersport"}));
    AddCategory("Superbike");
    AddCategory("Supersport");
    AddCategory("Superbike"); // already listed
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Superbike", "Supersport"}));
    // Leaving is what writes the profile; before this the choices exist in the page only.
    GamScreenBack();
    EXPECT_NE(Profile().find("race_category=Superbike/Supersport\n"), std::string::npos) << Profile();
}

TEST_F(RaceSetupTest, AListThatWouldReachAHundredCharactersIsLeftAsItIs)
{
    // 98 characters of categories, then one name that would make it 100.
    CatArrayFree(&gBikeCategories);
    std::string list;
    // Three names of 31 characters bring the list close to the limit, and the two short ones then
    // probe either side of it.
    for (const std::string& name :
         {std::string(31, 'a'), std::string(31, 'b'), std::string(31, 'c'), std::string("dd"), std::string("e")}) {
        BikeCategory c{};
        StrCopy(c.name, sizeof c.name, name.c_str());
        CatArrayAppend(&gBikeCategories, c);
    }
    Enter(0);
    // Gives 31 + 1 + 31 + 1 + 31 = 95 characters, separators included.
    for (const char ch : {'a', 'b', 'c'})
        AddCategory(std::string(31, ch));
    AddCategory("dd"); // 95 + 1 + 2 = 98: fits
    AddCategory("e");  // 98 + 1 + 1 = 100: does not
    EXPECT_EQ(Rows().size(), 4u);
    GamScreenBack();
    // The line feed straight after "dd" proves that the refused "e" did not reach the saved list
    // either.
    EXPECT_NE(Profile().find("/dd\n"), std::string::npos) << Profile();
}

TEST_F(RaceSetupTest, RemovingARowTakesItsItemAndOneSeparator)
{
    // A third known category, needed to have a row in the middle. Saved names missing from the
    // catalogue are dropped at load, so it has to exist before the page is entered.
    BikeCategory classic{};
    StrCopy(classic.name, sizeof classic.name, "Classic");
    CatArrayAppend(&gBikeCategories, classic);
    // Which separator goes depends on the row: removing the middle or last item must not leave a
    // doubled or trailing "/", and removing the first must not leave a leading one. A sole item
    // leaves an empty list, and no selection leaves the list alone.
    const struct {
        const char* saved;
        int row; // -1: none selected
        const char* left;
        std::vector<std::string> rows;
    } cases[] = {
        {"Superbike/Classic/Supersport", 1, "Superbike/Supersport", {"Superbike", "Supersport"}},
        {"Superbike/Classic/Supersport", 2, "Superbike/Classic", {"Superbike", "Classic"}},
        {"Superbike/Classic/Supersport", 0, "Classic/Supersport", {"Classic", "Supersport"}},
        {"Classic", 0, "", {}},
        {"Superbike/Classic", -1, "Superbike/Classic", {"Superbike", "Classic"}},
    };
    for (const auto& c : cases) {
        // The page reads its list on entry, so the profile is written first.
        PutProfile(std::string("[ui]\nrace_category=") + c.saved + "\n");
        // A dialog opened again starts with an empty list, as the GUI's does.
        Ctl("idd_host_racesetup", "ID_LIST").entries.clear();
        Enter(0);
        TheRace().listSelection = c.row;
        Click("ID_REMOVE");
        EXPECT_EQ(Rows(), c.rows) << c.saved << " row " << c.row;
        // Leaving saves the shortened list for the check below; the reset and new binding then
        // ready the screens for the next case.
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
        // The key in front and the line feed behind make this a comparison of the whole list, so
        // the emptied case must read exactly "race_category=" and nothing more.
        EXPECT_NE(Profile().find(std::string("race_category=") + c.left + "\n"), std::string::npos)
            << c.saved << " row " << c.row << "\n"
            << Profile();
    }
}

TEST_F(RaceSetupTest, HostModeLoadsKnownCategoriesAndWritesEveryKeyAtLeave)
{
    // Each value here gets corrected or kept: "superbike" takes the catalogue's spelling, "Trials"
    // is unknown and dropped, 95 minutes becomes 60, 0 laps becomes 1 and weather 9 becomes 2,
    // while damage=1 is valid and stays.
    PutProfile("[ui]\nrace_track=cliff\nrace_track_layout=short\nrace_category=superbike/Trials/Supersport\n"
               "race_practicelength=95\nrace_laps=0\nrace_weather_conditions=9\ndamage=1\n");
    Enter(0);
    EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), "Cliff Road");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Superbike", "Supersport"}));
    EXPECT_FALSE(Ctl("idd_race_setup", "ID_BIKECHOOSE").hidden);
    // Hand-edited values come back inside their ranges.
    EXPECT_EQ(Text("ID_PRACTICE"), "60 min");
    EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Rainy");
    GamScreenBack();
    const std::string profile = Profile();
    // These are the corrected values and, for keys the profile did not hold, the defaults. The
    // track conditions line is matched without its line feed, so the digits written after the 0
    // are left open.
    for (const char* line : {"race_track=cliff\n",
                             "race_track_layout=short\n",
                             "race_trackcategory=\n",
                             "race_category=Superbike/Supersport\n",
                             "damage=1\n",
                             "race_weather_realistic=1\n",
                             "race_weather_conditions=2\n",
                             "race_temperature=20\n",
                             "race_wind_direction=0\n",
                             "race_wind_speed=0\n",
                             "race_track_conditions=0",
                             "race_forcecockpit=0\n",
                             "race_noaids=0\n",
                             "race_limitedtyresets=0\n",
                             "race_testingday=0\n",
                             "race_quickrace=0\n",
                             "race_practicelength=60\n",
                             "race_qualifylength=15\n",
                             "race_warmuplength=10\n",
                             "race_warmuplap=0\n",
                             "race_sightinglap=0\n",
                             "race_length=20\n",
                             "race_laps=1\n",
                             "race_use_laps=0\n"})
        EXPECT_NE(profile.find(line), std::string::npos) << line << profile;
}

TEST_F(RaceSetupTest, HostStartFillsTheRecordAndStartsWithTheHostSettings)
{
    // Each expected record starts zeroed and names only what its case adds; fields common to all
    // cases are filled in within the loop. What is not named must therefore be sent as zero.
    const struct {
        const char* name;
        std::vector<const char*> boxes;
        EventSettings want;
    } cases[] = {
        {"testing day",
         {"ID_TESTINGDAY", "ID_NOAIDS"},
         [] {
             EventSettings e{};
             // On a testing day the session lengths stay zero in the record, even though practice
             // is moved to 35 on the page.
             e.eventKind = EVENT_TESTING_DAY;
             e.noAids = 1;
             return e;
         }()},
        {"weekend in laps",
         {"ID_RACEUSELAPS", "ID_WARMUPLAP", "ID_SIGHTINGLAP"},
         [] {
             EventSettings e{};
             e.eventKind = EVENT_RACE_WEEKEND;
             // The default 30 plus the single press in the loop.
             e.practiceMinutes = 35;
             e.qualifyMinutes = 15;
             e.warmupMinutes = 10;
             e.warmupLap = 1;
             e.sightingLap = 1;
             e.raceLength = 10;
             e.raceLengthInLaps = 1;
             return e;
         }()},
        {"weekend in percent",
         {"ID_QUICKRACE", "ID_FORCECOCKPIT", "ID_LIMITEDTYRESETS"},
         [] {
             EventSettings e{};
             e.eventKind = EVENT_RACE_WEEKEND;
             e.forceCockpit = 1;
             e.limitedTyreSets = 1;
             e.quickRace = 1;
             e.practiceMinutes = 35;
             e.qualifyMinutes = 15;
             e.warmupMinutes = 10;
             e.raceLength = 20;
             return e;
         }()},
    };
    for (const auto& c : cases) {
        // The page saves its boxes when left, so without an empty profile a case would inherit
        // those of the case before.
        PutProfile("");
        gSessionSetup = EventSettings{};
        // The event name and the polls flag are not the page's to fill; both must still be there
        // after the start.
        StrCopy(gSessionSetup.eventName, sizeof gSessionSetup.eventName, "kept");
        gSessionSetup.noPollsDuringRaces = 1;
        Enter(0);
        AddCategory("Superbike");
        Spin("ID_PRACTICE", 1, 1);
        for (const char* b : c.boxes)
            Box(b);
        FakeEngineSetResult(EC_NET_SERVER_START, 0);
        // The fake keeps counting across cases, so the count before the click is the base to
        // compare with.
        const int starts = FakeEngineCountOf(EC_NET_SERVER_START);
        EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_CLICK, 0, "ID_START"), 1);
        ASSERT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), starts + 1) << c.name;

        EventSettings want = c.want;
        StrCopy(want.eventName, sizeof want.eventName, "kept");
        want.noPollsDuringRaces = 1;
        // Fresh defaults: the first catalogue track with its race paint, realistic weather and 20
        // degrees.
        StrCopy(want.trackId, sizeof want.trackId, "alpine");
        StrCopy(want.trackPaint, sizeof want.trackPaint, "alpine_r");
        StrCopy(want.categoryList, sizeof want.categoryList, "Superbike");
        want.realisticWeather = 1;
        want.fixedTemperature = 20;
        // Compares every byte of the record, so the space behind each text must be zero as well as
        // the fields themselves.
        EXPECT_EQ(std::memcmp(&gSessionSetup, &want, sizeof want), 0) << c.name;

        const FakeCall* s = FakeEngineLastCall(EC_NET_SERVER_START);
        EXPECT_STREQ(garage_test::Str(s, 0), "Sunday Cup");
        EXPECT_EQ(s->slots[1].i, 1);
        EXPECT_STREQ(garage_test::Str(s, 2), "hush");
        EXPECT_EQ(s->slots[3].i, 0);
        EXPECT_STREQ(garage_test::Str(s, 4), "");
        // Client limit, bandwidth and ping limit come in this order, which is not the order in
        // which SetUp assigns them.
        EXPECT_EQ((std::vector<int>{s->slots[5].i, s->slots[6].i, s->slots[7].i, s->slots[8].i}),
                  (std::vector<int>{12, 128, 300, 1}));
        EXPECT_STREQ(garage_test::Str(s, 9), "Here");
        // The engine is handed the global record itself, and slot 11 its size in bytes.
        EXPECT_EQ(s->slots[10].p, &gSessionSetup);
        EXPECT_EQ(s->slots[11].i, 484);
        EXPECT_EQ(s->slots[12].i, 2);
        // Each start in this test succeeds and enables hosting once, so both counters move
        // together.
        EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), starts + 1);
        EXPECT_STREQ(GamScreenTopName(), "connection");
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
        // The password stays out of the profile.
        EXPECT_EQ(Profile().find("hush"), std::string::npos);
    }
}

TEST_F(RaceSetupTest, HostStartRefusedKeepsThePageAndABikeOutsideTheListOpensTheBikeChoice)
{
    Enter(0);
    // A non-zero answer means that the server did not start. Hosting must then stay disabled and
    // the page stay open with its message.
    FakeEngineSetResult(EC_NET_SERVER_START, 1);
    EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_CLICK, 0, "ID_START"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), 0);
    EXPECT_STREQ(GamScreenTopName(), "multi_racesetup");
    EXPECT_EQ(Ctl("idd_race_setup", "ID_MESSAGE").text, "#bikechoose_nostart");

    // The profile's bike is a Superbike; the event allows Supersport only.
    AddCategory("Supersport");
    const int starts = FakeEngineCountOf(EC_NET_SERVER_START);
    EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_CLICK, 0, "ID_START"), 1);
    // The bike is checked before the server is asked, so no further start is attempted.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), starts);
    EXPECT_STREQ(GamScreenTopName(), "bike_choose");
    EXPECT_EQ(gBikeChoiceMode, BIKE_CHOICE_HOST);
    // The bike page receives this event's track and categories, to offer only what may be ridden
    // in it.
    EXPECT_STREQ(gBikeChoiceFilter.trackId, "alpine");
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Supersport");
}

TEST_F(RaceSetupTest, AdministratorModeShowsTheServersEventAndSendsARestart)
{
    // A host-mode value that administrator mode must neither show nor overwrite: the page has to
    // show the server's 20, and 45 must still be saved at the end.
    PutProfile("[ui]\nrace_practicelength=45\n");
    EventSettings e = Weekend();
    // "gone" and "Moped" are not in the local catalogue and must be skipped, and "supersport" must
    // be matched regardless of case. The event names cliff, the second of the offered tracks, so
    // picking simply the first would fail.
    TheRace().admin = {EventBuffer(e),
                       TrackBuffer("bay", ""),
                       TrackBuffer("gone", ""),
                       TrackBuffer("cliff", "short"),
                       CategoryBuffer("supersport"),
                       CategoryBuffer("Moped"),
                       CategoryBuffer("Superbike")};
    Enter(1);
    EXPECT_EQ(Ctl("idd_race_setup", "ID_CHANGETRACK").entries, (std::vector<std::string>{"Bay Circuit", "Cliff Road"}));
    EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), "Cliff Road");
    // Both offered tracks lie in coast/, so hill/ is not listed although the catalogue has it.
    EXPECT_EQ(Ctl("idd_race_setup", "ID_CATEGORY").entries, (std::vector<std::string>{"--------", "coast/"}));
    // An administrator changes the server's event and not his own bike, so the control that host
    // mode shows is hidden.
    EXPECT_TRUE(Ctl("idd_race_setup", "ID_BIKECHOOSE").hidden);
    EXPECT_EQ(Ctl("idd_host_racesetup", "ID_CATEGORY").entries, (std::vector<std::string>{"Supersport", "Superbike"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Supersport"}));
    EXPECT_EQ(Text("ID_PRACTICE"), "20 min");
    EXPECT_EQ(Text("ID_RACE"), "7 laps");
    Box("ID_RACEUSELAPS");
    EXPECT_EQ(Text("ID_RACE"), "20%"); // the percent not given keeps its default
    // Switches back to laps, because the record sent below is expected to be the server's 7 laps.
    Box("ID_RACEUSELAPS");
    EXPECT_EQ(Text("ID_DAMAGE"), "Off");
    EXPECT_EQ(Text("ID_TEMPERATURE"), "25 C");
    EXPECT_EQ(Ctl("idd_race_setup", "ID_MESSAGE").text, "");

    // Two presses of 5 minutes take the server's 20 to 30.
    Spin("ID_PRACTICE", 2, 1);
    EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_CLICK, 0, "ID_START"), 1);
    ASSERT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_SERVER_RESTART), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), 0);
    const FakeCall* r = FakeEngineLastCall(EC_NET_CLIENT_SEND_SERVER_RESTART);
    EXPECT_EQ(r->slots[1].i, 484);
    // Apart from the practice length and the paint, which comes from the local catalogue, the
    // restart must return the server's own record, event name included.
    EventSettings want = e;
    want.practiceMinutes = 30;
    StrCopy(want.trackPaint, sizeof want.trackPaint, "cliff_r");
    EXPECT_EQ(std::memcmp(r->slots[0].p, &want, sizeof want), 0);
    EXPECT_STREQ(GamScreenTopName(), "multi_racesetup");
    GamScreenBack();
    EXPECT_NE(Profile().find("race_practicelength=45\n"), std::string::npos);
    // Administrator mode leaves the host's saved choices alone, so no race_track key appears.
    EXPECT_EQ(Profile().find("race_track"), std::string::npos);
}

TEST_F(RaceSetupTest, AdministratorCategoryChoiceLeadsToTheServersFirstTrackInIt)
{
    // Bay Circuit is the catalogue's first coast track, but the server
    // offers only Cliff Road there.
    EventSettings e = Weekend();
    // Starts on a hill/ track, so that choosing coast/ below forces the page to move to another
    // one.
    StrCopy(e.trackId, sizeof e.trackId, "alpine");
    StrCopy(e.layoutId, sizeof e.layoutId, "");
    TheRace().admin = {EventBuffer(e), TrackBuffer("alpine", ""), TrackBuffer("cliff", "short")};
    Enter(1);
    garage_test::Control& category = Ctl("idd_race_setup", "ID_CATEGORY");
    // The groups follow the order of the server's tracks, Alpine first, and not the order in which
    // SetUp registered them.
    EXPECT_EQ(category.entries, (std::vector<std::string>{"--------", "hill/", "coast/"}));
    // Both the control's selection and the message's value name the row, as for a real choice in
    // the pull-down.
    category.selected = 2;
    EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_PULL, 2, "ID_CATEGORY"), 1);
    EXPECT_EQ(Ctl("idd_race_setup", "ID_CHANGETRACK").entries, (std::vector<std::string>{"Cliff Road"}));
    EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), "Cliff Road");
    category.selected = 0;
    EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_PULL, 0, "ID_CATEGORY"), 1);
    EXPECT_EQ(Ctl("idd_race_setup", "ID_CHANGETRACK").entries, (std::vector<std::string>{"Alpine Ring", "Cliff Road"}));
    // Lifting the category widens the list but keeps the chosen track, since it is still offered.
    EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), "Cliff Road");
}

TEST_F(RaceSetupTest, AdministratorModeFromTestingDayAndPercentRecords)
{
    // The record still carries 20, 10 and 5 minutes and 7 laps, yet for a testing day the page
    // must ignore them and show its defaults.
    EventSettings day = Weekend();
    day.eventKind = EVENT_TESTING_DAY;
    // A length of 60 percent fills the percent value only, so the laps keep their default of 10.
    EventSettings percent = Weekend();
    percent.raceLengthInLaps = 0;
    percent.raceLength = 60;
    const struct {
        EventSettings e;
        const char *practice, *qualify, *warmup, *race, *other;
        int testingDay;
    } cases[] = {
        {day, "30 min", "15 min", "10 min", "20%", "10 laps", 1},
        {percent, "20 min", "10 min", "5 min", "60%", "10 laps", 0},
    };
    for (const auto& c : cases) {
        TheRace().admin = {EventBuffer(c.e), TrackBuffer("bay", "")};
        Enter(1);
        EXPECT_EQ(Text("ID_PRACTICE"), c.practice);
        EXPECT_EQ(Text("ID_QUALIFY"), c.qualify);
        EXPECT_EQ(Text("ID_WARMUP"), c.warmup);
        EXPECT_EQ(Text("ID_RACE"), c.race);
        // Flips the unit to reveal the value that the record did not supply. The message goes
        // straight to the panel's handler, so it works even where the control is greyed.
        Box("ID_RACEUSELAPS");
        EXPECT_EQ(Text("ID_RACE"), c.other);
        EXPECT_EQ(Enabled({"ID_RACE"}), c.testingDay ? "0" : "1");
        // Cliff Road is not among the server's tracks: its first one is chosen.
        EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), "Bay Circuit");
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
    }
}

TEST_F(RaceSetupTest, AdministratorModeSurvivesMissingShortLongAndBrokenBuffers)
{
    EventSettings broken = Weekend();
    std::memset(broken.trackId, 'x', sizeof broken.trackId); // unterminated
    // Leaves no terminator inside the field; the record sent back must have one again.
    std::memset(broken.categoryList, 'S', sizeof broken.categoryList);
    // This and the next two lie outside their ranges, above and below. Used as they stand, they
    // would pick texts that do not exist.
    broken.fixedCondition = 7;
    broken.fixedWindDirection = -3;
    broken.damage = 5;
    const std::string full = EventBuffer(Weekend());
    // An event counts only if its size is exact: 483 bytes and 484 + 1200 bytes both give the "no
    // event" message. The track buffers that come with them are still used, so the track list does
    // not depend on the event.
    const struct {
        const char* name;
        std::vector<std::string> admin;
        const char* message;
        const char* track;
        std::vector<std::string> tracks;
    } cases[] = {
        // Nothing to offer: an empty track list.
        {"no buffers", {}, "#racesetup_noevent", "", {}},
        {"short",
         {full.substr(0, 483), TrackBuffer("cliff", "short")},
         "#racesetup_noevent",
         "Cliff Road",
         {"Cliff Road"}},
        {"over-long",
         {full + std::string(1200, 'z'), TrackBuffer("bay", "")},
         "#racesetup_noevent",
         "Bay Circuit",
         {"Bay Circuit"}},
        // A server whose tracks are all unknown here keeps the choice.
        {"unknown tracks", {full, TrackBuffer("gone", "")}, "", "", {}},
        // A last line without its line feed, and an id longer than its field.
        {"unterminated lines",
         {full, std::string("\x01", 1) + "bay\n", std::string("\x01", 1) + std::string(300, 'q') + "\nx",
          std::string("\x02", 1) + "Superbike"},
         "",
         "Bay Circuit",
         {"Bay Circuit"}},
        {"unterminated texts, out-of-range codes",
         {EventBuffer(broken), TrackBuffer("alpine", "")},
         "",
         "Alpine Ring",
         {"Alpine Ring"}},
    };
    for (const auto& c : cases) {
        TheRace().admin = c.admin;
        Enter(1);
        EXPECT_EQ(Ctl("idd_race_setup", "ID_MESSAGE").text, c.message) << c.name;
        EXPECT_EQ(Selected(Ctl("idd_race_setup", "ID_CHANGETRACK")), c.track) << c.name;
        std::vector<std::string> tracks = Ctl("idd_race_setup", "ID_CHANGETRACK").entries;
        EXPECT_EQ(tracks, c.tracks) << c.name;
        // Each valid condition and direction is shown by a key with this prefix, so the check
        // holds whichever value replaced the broken one.
        EXPECT_EQ(Text("ID_CONDITIONS").substr(0, 4), "#CC_") << c.name;
        EXPECT_EQ(Text("ID_WINDDIRECTION").substr(0, 4), "#CC_") << c.name;
        // The start button has to work in all these states, and the record it sends is what shows
        // whether the values were repaired.
        EXPECT_EQ(RsuRaceSetupProc(setup_, GUI_MSG_CLICK, 0, "ID_START"), 1);
        const FakeCall* r = FakeEngineLastCall(EC_NET_CLIENT_SEND_SERVER_RESTART);
        ASSERT_NE(r, nullptr);
        const auto* sent = static_cast<const EventSettings*>(r->slots[0].p);
        // A result below the field's size means that a terminator was found within it.
        EXPECT_LT(strnlen(sent->categoryList, sizeof sent->categoryList), sizeof sent->categoryList) << c.name;
        EXPECT_LE(sent->fixedCondition, 2) << c.name;
        EXPECT_GE(sent->fixedWindDirection, 0) << c.name;
        EXPECT_LE(sent->damage, 1) << c.name;
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
    }
    // Six visits in administrator mode must not have written a single race key.
    EXPECT_EQ(Profile().find("race_"), std::string::npos);
}

} // namespace
} // namespace front_test
