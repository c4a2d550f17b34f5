// The testing set-up screen and the splash against the fake engine, over a
// catalogue of five entries: two categories, a track outside both, two
// entries sharing one display name and a layout. The stand-in GUI keeps
// what the pages set; the slider's own message is posted by the real GUI a
// frame later and is sent here by hand where a test needs it.
#include "tests/game/menus/front_fixture.h"

#include <cmath>
#include <cstring>

#include "game/shell/game_start.h"

namespace front_test {
namespace {

// What the captureless engine handlers record, for the tests to read once the page has acted.
struct Panel {
    std::map<int, int> enabled; // item handle -> last enable flag
    std::map<int, int> state;   // item handle -> last item state
    std::map<int, int> slider;  // item handle -> value
    // Kept as a sequence because the order counts: the splash must hide the pointer first and show
    // it again later, giving 0, 1.
    std::vector<int> pointer;   // each pointer switch
};

// Shared by all tests in this program and cleared in SetUp, so no handle's state is carried over.
Panel& ThePanel()
{
    static Panel panel;
    return panel;
}

// The screen is driven through two dialogs. Track, category and buttons go to RsuTestingSetupProc
// with setup_, and the conditions go to RsuConditionsProc with set_. Enter must run first, because
// it fetches both handles.
class TestingSetupTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        GamScreenReset();
        MenuBindEntries();
        ThePanel() = Panel{};
        FakeEngineSetHandler(EC_GUI_ENABLE_ITEM, [](const FakeCall* c) {
            ThePanel().enabled[c->slots[0].i] = c->slots[1].i;
            return 0;
        });
        // The page shows a box as ticked by setting its item state, which is how the tests read
        // the realistic weather box.
        FakeEngineSetHandler(EC_GUI_SET_ITEM_STATE, [](const FakeCall* c) {
            ThePanel().state[c->slots[0].i] = c->slots[1].i;
            return 0;
        });
        // Setting the value only stores it. No slider message follows from here, so a test that
        // plays the user's drag sends that message itself.
        FakeEngineSetHandler(EC_GUI_SLIDER_SET_VALUE, [](const FakeCall* c) {
            ThePanel().slider[c->slots[0].i] = c->slots[1].i;
            return 0;
        });
        // A slider that was never set reads as 0, because the map creates the missing entry.
        FakeEngineSetHandler(EC_GUI_SLIDER_GET_VALUE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = ThePanel().slider[c->slots[0].i];
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_SHOW_POINTER, [](const FakeCall* c) {
            ThePanel().pointer.push_back(c->slots[0].i);
            return 0;
        });
        // Gives just the two words the wetness label is made of. Any other key yields question
        // marks and spoils the compared text.
        FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
            const std::string key = garage_test::Str(c, 0);
            const char* word = key == "CC_Dry" ? "Dry" : key == "CC_Wet" ? "wet" : "?????";
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 64, "%s", word);
            return 0;
        });
        // Catalogue order is display-name order.
        Track("alpine", "", "hill/", "Alpine Ring", "alpine_t");
        // Belongs to no group, so it is listed only while no category is chosen.
        Track("bay", "", "", "Bay Circuit", "bay_t");
        // Shares its display name with the entry before, so the tests have to tell the two apart
        // by id.
        Track("bay2", "", "coast/", "Bay Circuit", "bay2_t");
        Track("cliff", "short", "coast/", "Cliff Road", "cliff_t");
        Track("summit", "", "hill/", "Summit", "summit_t");
        for (const char* g : {"coast/", "hill/"}) {
            TrackGroup group{};
            StrCopy(group.prefix, sizeof group.prefix, g);
            CatArrayAppend(&gTrackGroups, group);
        }
    }
    // Leaving the screens comes first because the page saves its choices then; the groups and the
    // session record are cleared after that.
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        CatArrayFree(&gTrackGroups);
        gSessionSetup = EventSettings{};
        FrontTest::TearDown();
    }
    // Appends one zeroed catalogue entry with the given fields. Only the testing paint is set
    // here, so the trackPaint in a started session has to come from it.
    static void Track(const char* id, const char* layout, const char* group, const char* name, const char* paint)
    {
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, id);
        StrCopy(t.layout, sizeof t.layout, layout);
        StrCopy(t.group, sizeof t.group, group);
        StrCopy(t.name, sizeof t.name, name);
        StrCopy(t.pic, sizeof t.pic, "pic.jpg");
        StrCopy(t.paintTesting, sizeof t.paintTesting, paint);
        CatArrayAppend(&gTracks, t);
    }
    // The screen entered from the main menu, as the user reaches it.
    void Enter()
    {
        // The main menu goes underneath, so that Back and Escape have a page to return to.
        ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
        ASSERT_EQ(GamScreenGoTo("home/testing_setup", 0), 0);
        setup_ = DialogOf("idd_testing_setup");
        set_ = DialogOf("idd_testing_set");
        ASSERT_NE(setup_, 0);
        ASSERT_NE(set_, 0);
        // The activation message is sent by hand. A fresh profile is expected to point its guide
        // at the bike choice by the time this returns.
        RsuTestingSetupProc(setup_, GUI_MSG_ACTIVATE, 0, "");
    }
    // Picks a row by its text and reports the choice to the page. The search finds the first match
    // only, so entry is there to name a later row with the same text, such as 2 for the second
    // "Bay Circuit".
    void Choose(const char* item, const std::string& text, int entry = -1)
    {
        garage_test::Control& c = Ctl("idd_testing_setup", item);
        const auto at = std::find(c.entries.begin(), c.entries.end(), text);
        ASSERT_NE(at, c.entries.end()) << item << ": " << text;
        c.selected = entry >= 0 ? entry : static_cast<int>(at - c.entries.begin());
        EXPECT_EQ(RsuTestingSetupProc(setup_, GUI_MSG_PULL, c.selected, item), 1);
    }
    // Goes to the conditions dialog, which must accept each press, including those made at the end
    // of a range.
    void Spin(const char* item, int presses, int right)
    {
        for (int i = 0; i < presses; ++i)
            EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_SPIN, right, item), 1) << item;
    }
    void Click(const char* item) { EXPECT_EQ(RsuTestingSetupProc(setup_, GUI_MSG_CLICK, 0, item), 1) << item; }
    static std::string Text(const char* item) { return Ctl("idd_testing_set", item).text; }
    static int Handle(const char* dialog, const char* item)
    {
        const auto& controls = garage_test::TheGui().controls;
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].dialog == dialog && controls[i].name == item)
                return static_cast<int>(i) + 1;
        return 0;
    }
    static int Slider() { return ThePanel().slider[Handle("idd_testing_set", "ID_TRACKCONDITIONS")]; }
    // The five fixed-condition controls' enable flags, one digit each.
    static std::string Enabled()
    {
        // A control without a recorded flag gives 0 here, because reading the map creates the
        // entry.
        std::string flags;
        for (const char* item :
             {"ID_CONDITIONS", "ID_TEMPERATURE", "ID_WINDDIRECTION", "ID_WINDSPEED", "ID_TRACKCONDITIONS"})
            flags += std::to_string(ThePanel().enabled[Handle("idd_testing_set", item)]);
        return flags;
    }
    // Starts with the server answering result; the record as filled.
    void Start(int result)
    {
        // Most callers pass 1: the refused start leaves the page open but has already filled
        // gSessionSetup, which makes it the way to read the page's choices. With 0 the screen
        // moves on to the connection page.
        FakeEngineSetResult(EC_NET_SERVER_START, result);
        Click("ID_START");
    }
    int setup_ = 0, set_ = 0;
};

TEST_F(TestingSetupTest, AFreshProfileOffersTheDefaultsAndTheGuide)
{
    Enter();
    const garage_test::Control& tracks = Ctl("idd_testing_setup", "ID_CHANGETRACK");
    // Both "Bay Circuit" rows stay in the list, since equal names are not merged.
    EXPECT_EQ(tracks.entries,
              (std::vector<std::string>{"Alpine Ring", "Bay Circuit", "Bay Circuit", "Cliff Road", "Summit"}));
    EXPECT_EQ(Selected(tracks), "Alpine Ring");
    EXPECT_EQ(Ctl("idd_testing_setup", "ID_CATEGORY").entries,
              (std::vector<std::string>{"--------", "coast/", "hill/"}));
    EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CATEGORY")), "--------");
    // The path is made from the group prefix, the track id and the picture's name.
    EXPECT_EQ(TheExtra().image, "tracks\\hill/alpine\\pic.jpg");
    EXPECT_EQ(Text("ID_DAMAGE"), "On");
    EXPECT_EQ(ThePanel().state[Handle("idd_testing_set", "ID_REALISTIC")], 1);
    EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Clear");
    EXPECT_EQ(Text("ID_TEMPERATURE"), "20 C");
    EXPECT_EQ(Text("ID_WINDDIRECTION"), "#CC_North");
    EXPECT_EQ(Text("ID_WINDSPEED"), "0 km/h");
    EXPECT_EQ(Slider(), 0);
    EXPECT_EQ(Text("ID_TRACKCONDITIONSLABEL"), "Dry");
    // Realistic weather is ticked by default, so the five fixed conditions cannot be changed at
    // first.
    EXPECT_EQ(Enabled(), "00000");
    // The three dialogs shown side by side, none of them modal.
    EXPECT_EQ(TheExtra().shown[setup_], 0);
    EXPECT_EQ(TheExtra().shown[DialogOf("idd_track_image")], 0);
    EXPECT_EQ(TheExtra().shown[set_], 0);

    // The guide points at the bike choice until its box is clicked, once.
    EXPECT_EQ(TheExtra().focus, (std::vector<std::string>{"+ID_BIKECHOOSE"}));
    EXPECT_EQ(RsuTestingSetupProc(setup_, GUI_MSG_GUIDE_CLICK, 0, "ID_BIKECHOOSE"), 1);
    EXPECT_EQ(TheExtra().focus.back(), "-ID_BIKECHOOSE");
    // Leaving writes the defaults to the profile, together with testing_bikechoose=1, which
    // records that the guide has been answered.
    GamScreenBack();
    EXPECT_STREQ(GamScreenTopName(), "main_menu");
    const std::string profile = Profile();
    for (const char* line : {"testing_track=alpine\n", "testing_track_layout=\n", "testing_trackcategory=\n",
                             "damage=0\n", "weather_realistic=1\n", "weather_conditions=0\n", "temperature=20\n",
                             "wind_direction=0\n", "wind_speed=0\n", "track_conditions=0", "testing_bikechoose=1\n"})
        EXPECT_NE(profile.find(line), std::string::npos) << line << profile;
    // Emptied so that only what the second visit does is seen. With the saved flag the guide must
    // not appear again.
    TheExtra().focus.clear();
    Enter();
    EXPECT_TRUE(TheExtra().focus.empty());
}

// The category pull-down lists tracks; the bike's categories are on a line
// of their own, as the garage names them.
TEST_F(TestingSetupTest, TheBikeLineNamesTheProfileBikeWithItsCategories)
{
    // One category, two joined by a comma, and a bike missing from the catalogue, which leaves the
    // line empty instead of showing its raw id.
    const struct {
        const char* bike;
        const char* shown;
    } cases[] = {
        {"alpha", "Alpha 1000 (Superbike)"},
        {"gamma", "Gamma 750 (Superbike, Supersport)"},
        {"nosuchbike", ""},
    };
    for (const auto& c : cases) {
        // The line is filled when the page is entered, so the bike has to be set before that.
        StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, c.bike);
        Enter();
        EXPECT_EQ(Ctl("idd_testing_setup", "ID_BIKE").text, c.shown) << c.bike;
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
    }
}

TEST_F(TestingSetupTest, CategoriesNarrowTheListAndMoveTheTrackOnlyWhenItFallsOutside)
{
    Enter();
    // The steps build on each other. Alpine is outside coast/, so the choice moves to its first
    // track, bay2. Lifting the category keeps bay2, and hill/ then excludes it and leads to
    // alpine.
    const struct {
        const char* category;
        const char* track; // the chosen entry's id afterwards
        std::vector<std::string> listed;
    } steps[] = {
        {"coast/", "bay2", {"Bay Circuit", "Cliff Road"}},
        {"--------", "bay2", {"Alpine Ring", "Bay Circuit", "Bay Circuit", "Cliff Road", "Summit"}},
        {"hill/", "alpine", {"Alpine Ring", "Summit"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.category);
        Choose("ID_CATEGORY", s.category);
        EXPECT_EQ(Ctl("idd_testing_setup", "ID_CHANGETRACK").entries, s.listed);
        // The id is read from the record because the list cannot show it: bay and bay2 look the
        // same there.
        Start(1);
        EXPECT_STREQ(gSessionSetup.trackId, s.track);
    }
    // A track of the category stays when the category is chosen again.
    Choose("ID_CHANGETRACK", "Summit");
    Choose("ID_CATEGORY", "hill/");
    EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CHANGETRACK")), "Summit");
    Start(1);
    EXPECT_STREQ(gSessionSetup.trackId, "summit");
    EXPECT_EQ(TheExtra().image, "tracks\\hill/summit\\pic.jpg");

    // Of two entries with one name, either row chooses the first.
    Choose("ID_CATEGORY", "--------");
    // Row 2 belongs to bay2, but the page finds the track by its name and so settles on bay.
    Choose("ID_CHANGETRACK", "Bay Circuit", 2);
    Start(1);
    EXPECT_STREQ(gSessionSetup.trackId, "bay");
}

TEST_F(TestingSetupTest, TemperatureAndWindFollowTheUnits)
{
    Enter();
    // Units 1 give Fahrenheit and mph, 2 Celsius and mph, 0 Celsius and km/h. A speed of 5 becomes
    // 5 x 3.6 = 18 km/h, and 38 degrees become 38 x 1.8 + 32 = 100.4, shown as 100. Fractions are
    // dropped and not rounded: 12 is about 26.8 mph and must read 26.
    const struct {
        int units, celsius, speed;
        const char* temperature;
        const char* wind;
    } cases[] = {
        {1, 20, 5, "68 F", "11 mph"},   {2, 20, 5, "20 C", "11 mph"},   {0, 20, 5, "20 C", "18 km/h"},
        {1, 38, 12, "100 F", "26 mph"}, {0, 10, 12, "10 C", "43 km/h"}, {1, 13, 1, "55 F", "2 mph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        // The two functions are called directly and read the units at that moment, so the page
        // need not be opened again for each case.
        gProfileSettings.units = c.units;
        RsuFormatTemperature(set_, c.celsius);
        RsuFormatWindSpeed(set_, c.speed);
        EXPECT_EQ(Text("ID_TEMPERATURE"), c.temperature);
        EXPECT_EQ(Text("ID_WINDSPEED"), c.wind);
    }
}

TEST_F(TestingSetupTest, TheConditionsMoveTheSliderAndRealisticWeatherGreysTheFixedOnes)
{
    Enter();
    // The box is ticked on a fresh profile, so this first click turns realistic weather off and
    // frees the five controls.
    EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_CHECKBOX, 0, "ID_REALISTIC"), 1);
    EXPECT_EQ(Enabled(), "11111");
    // Two steps from clear through cloudy to rain. Choosing rain also moves the slider to 100 and
    // renews the label.
    Spin("ID_CONDITIONS", 2, 1);
    EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Rainy");
    EXPECT_EQ(Slider(), 100);
    EXPECT_EQ(Text("ID_TRACKCONDITIONSLABEL"), "100% wet");
    Spin("ID_CONDITIONS", 1, 0);
    EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Cloudy");
    // Going back to a dry condition takes the wetness back as well.
    EXPECT_EQ(Slider(), 0);
    EXPECT_EQ(Text("ID_TRACKCONDITIONSLABEL"), "Dry");
    // The user's own drag.
    ThePanel().slider[Handle("idd_testing_set", "ID_TRACKCONDITIONS")] = 37;
    // The page reads the slider's new value when this message comes, so the value is stored before
    // it is sent.
    EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_SLIDER, 0, "ID_TRACKCONDITIONS"), 1);
    EXPECT_EQ(Text("ID_TRACKCONDITIONSLABEL"), "37% wet");
    EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_CHECKBOX, 0, "ID_REALISTIC"), 1);
    EXPECT_EQ(Enabled(), "00000");
    // The fixed values are still filled in under realistic weather. The slider's 37 becomes 0.37,
    // and the condition stays at cloudy (1), which the drag did not alter.
    Start(1);
    EXPECT_EQ(gSessionSetup.realisticWeather, 1);
    EXPECT_EQ(gSessionSetup.fixedCondition, 1);
    EXPECT_FLOAT_EQ(gSessionSetup.fixedTrackConditions, 0.37f);
    // Other items and messages are not the panel's.
    EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_SPIN, 1, "ID_OTHER"), 0);
    // A known item with a message the panel does not use is refused too, so both the item and the
    // message must match.
    EXPECT_EQ(RsuConditionsProc(set_, GUI_MSG_CLICK, 0, "ID_DAMAGE"), 0);
}

TEST_F(TestingSetupTest, SpinsStopAtTheirEnds)
{
    Enter();
    const struct {
        const char* item;
        int right;
        const char* shown;
        // A pointer to a member lets each row name the field of the record that it checks.
        int EventSettings::*field;
        int value;
    } cases[] = {
        {"ID_DAMAGE", 1, "Off", &EventSettings::damage, 1},
        {"ID_DAMAGE", 0, "On", &EventSettings::damage, 0},
        {"ID_CONDITIONS", 0, "#CC_Clear", &EventSettings::fixedCondition, 0},
        {"ID_TEMPERATURE", 1, "38 C", &EventSettings::fixedTemperature, 38},
        {"ID_TEMPERATURE", 0, "10 C", &EventSettings::fixedTemperature, 10},
        {"ID_WINDDIRECTION", 1, "#CC_Northwest", &EventSettings::fixedWindDirection, 7},
        {"ID_WINDDIRECTION", 0, "#CC_North", &EventSettings::fixedWindDirection, 0},
        {"ID_WINDSPEED", 1, "43 km/h", &EventSettings::fixedWindSpeed, 12},
        {"ID_WINDSPEED", 0, "0 km/h", &EventSettings::fixedWindSpeed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.right ? " right" : " left"));
        // Forty presses are more than any range holds. The widest is the temperature, 28 steps of
        // one degree from 38 down to 10. The cases share one page, so a left run begins where the
        // right run ended.
        Spin(c.item, 40, c.right);
        EXPECT_EQ(Text(c.item), c.shown);
        Start(1);
        EXPECT_EQ(gSessionSetup.*c.field, c.value);
    }
}

TEST_F(TestingSetupTest, StoredValuesOutOfRangeAreHeldAndUnknownNamesFallBack)
{
    const struct {
        // Values beyond 0 to 1 go to the nearer end, but those that are not finite count as 0, so
        // "inf" does not become fully wet.
        const char* wetness;
        float held;
    } wets[] = {{"nan", 0.0f}, {"inf", 0.0f}, {"4", 1.0f}, {"-2", 0.0f}, {"0.25", 0.25f}};
    for (const auto& w : wets) {
        SCOPED_TRACE(w.wetness);
        // Each number is outside its range and must be held at the nearer end: 5 to 1, -3 to 0, 99
        // to 38, 12 to 7 and -4 to 0. The unknown track falls back to the first one and the
        // unknown category to none.
        PutProfile(std::string("[ui]\ntesting_track=nowhere\ntesting_trackcategory=desert/\ndamage=5\n"
                               "weather_realistic=0\nweather_conditions=-3\ntemperature=99\nwind_direction=12\n"
                               "wind_speed=-4\ntrack_conditions=") +
                   w.wetness + "\n");
        Enter();
        EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CHANGETRACK")), "Alpine Ring");
        EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CATEGORY")), "--------");
        EXPECT_EQ(Text("ID_DAMAGE"), "Off");
        EXPECT_EQ(Text("ID_CONDITIONS"), "#CC_Clear");
        EXPECT_EQ(Text("ID_WINDDIRECTION"), "#CC_Northwest");
        Start(1);
        const EventSettings& s = gSessionSetup;
        EXPECT_STREQ(s.trackId, "alpine");
        EXPECT_EQ(s.damage, 1);
        EXPECT_EQ(s.fixedCondition, 0);
        EXPECT_EQ(s.fixedTemperature, 38);
        EXPECT_EQ(s.fixedWindDirection, 7);
        EXPECT_EQ(s.fixedWindSpeed, 0);
        // Exact comparison works because 0, 0.25 and 1 have exact float representations.
        EXPECT_EQ(s.fixedTrackConditions, w.held);
        GamScreenLeaveAll();
        GamScreenReset();
    }
}

TEST_F(TestingSetupTest, StartFillsTheRecordAndStartsOneServerForThisRiderAlone)
{
    // Track and layout are spelt in another case than in the catalogue. The record and the saved
    // profile must both end up with the catalogue's spelling.
    PutProfile("[ui]\ntesting_track=CLIFF\ntesting_track_layout=Short\ntesting_trackcategory=coast/\ndamage=1\n"
               "weather_realistic=0\nweather_conditions=2\ntemperature=25\nwind_direction=3\nwind_speed=7\n"
               "track_conditions=0.75\n");
    // What the page leaves alone keeps what it holds; what it fills is
    // cleared to its end.
    EventSettings before{};
    // The filler makes an untouched byte differ from a cleared one, which a zeroed record could
    // not show.
    std::memset(&before, 0x5a, sizeof before);
    StrCopy(before.eventName, sizeof before.eventName, "Sunday ride");
    gSessionSetup = before;
    // Holds something other than zero, so the check further down can see that the start cleared
    // it.
    std::memset(gJoinTarget.address, 7, sizeof gJoinTarget.address);
    Enter();
    EXPECT_EQ(Text("ID_TRACKCONDITIONSLABEL"), "75% wet");
    Start(0);
    EXPECT_STREQ(GamScreenTopName(), "connection");

    // Begins as a copy of the old record, so a field not assigned below is expected to keep its
    // filler bytes.
    EventSettings want = before;
    // The three texts must be zero over all their 32 bytes. Copying only up to the terminator
    // would leave filler behind it and fail the comparison.
    for (char* field : {want.trackId, want.layoutId, want.trackPaint})
        std::memset(field, 0, 32);
    std::memset(want.categoryList, 0, sizeof want.categoryList);
    std::memset(want.allowedBikes, 0, sizeof want.allowedBikes);
    // No terminator is copied, because the cleared field already supplies it.
    std::memcpy(want.trackId, "cliff", 5);
    std::memcpy(want.layoutId, "short", 5);
    std::memcpy(want.trackPaint, "cliff_t", 7);
    want.damage = 1;
    // From here down to the event kind each field is set explicitly, even where it is 0, as the
    // filler would remain otherwise.
    want.dynamicSurfaceDisabled = 0;
    want.persistentSurface = 0;
    want.realisticWeather = 0;
    want.fixedCondition = 2;
    want.fixedTrackConditions = 0.75f;
    want.fixedTemperature = 25;
    want.fixedWindDirection = 3;
    want.fixedWindSpeed = 7;
    want.forceCockpit = want.noAids = want.limitedTyreSets = 0;
    want.eventKind = 0;
    EXPECT_EQ(std::memcmp(&gSessionSetup, &want, sizeof want), 0);

    ASSERT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), 1);
    const FakeCall* call = FakeEngineLastCall(EC_NET_SERVER_START);
    auto text = [call](int slot) { return std::string(static_cast<const char*>(call->slots[slot].p)); };
    // A private session passes no name, password or location, in contrast to the host's race
    // start.
    for (int slot : {0, 2, 4, 9, 13})
        EXPECT_EQ(text(slot), "") << slot;
    // Pairs of slot and expected value. Slot 5, which takes the client limit, is 1 to admit this
    // rider alone, and slot 11 is the size of the record.
    const int ints[][2] = {{1, 0}, {3, 0}, {5, 1}, {6, 0}, {7, 0}, {8, 1}, {11, 484}, {12, 0}, {14, 0}, {19, 0}};
    for (const auto& i : ints)
        EXPECT_EQ(call->slots[i[0]].i, i[1]) << i[0];
    EXPECT_EQ(call->slots[10].p, &gSessionSetup);
    for (int slot : {15, 16, 17, 18})
        EXPECT_EQ(call->slots[slot].p, nullptr) << slot;
    for (uint8_t b : gJoinTarget.address)
        EXPECT_EQ(b, 0);
    // The screen left wrote the choices back as they were read.
    const std::string profile = Profile();
    // The wetness is matched without its line feed, so digits after 0.75 do not matter.
    for (const char* line : {"testing_track=cliff\n", "testing_track_layout=short\n", "testing_trackcategory=coast/\n",
                             "weather_conditions=2\n", "wind_speed=7\n", "track_conditions=0.75"})
        EXPECT_NE(profile.find(line), std::string::npos) << line << profile;
}

TEST_F(TestingSetupTest, AServerThatDoesNotStartKeepsTheScreenAndTheTestingStartFails)
{
    Enter();
    // One line in the log saying why, from the menus as from "-testing".
    const auto loggedLine = [](int before) {
        // Demands exactly one new line since the count was taken, which rules out both silence and
        // repeated reports.
        EXPECT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), before + 1);
        const FakeCall* call = FakeEngineLastCall(EC_SYS_LOG_WRITE);
        return std::string(call ? static_cast<const char*>(call->slots[0].p) : "");
    };
    int logged = FakeEngineCountOf(EC_SYS_LOG_WRITE);
    Start(1);
    EXPECT_STREQ(GamScreenTopName(), "testing_setup");
    EXPECT_EQ(Ctl("idd_testing_setup", "ID_MESSAGE").text, "#bikechoose_nostart");
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), 1);
    // Kept to be compared with what the command line start writes for the same failure.
    const std::string fromMenu = loggedLine(logged);
    EXPECT_NE(fromMenu.find("server did not start"), std::string::npos) << fromMenu;

    // "-testing" on a taken port ends the start with the same line.
    Write("testing.ini", "[bike]\nbike_id=alpha\n[track]\ntrack_id=summit\n");
    FakeEngineSetResult(EC_SYS_GET_SET_VALUE, 1);
    // Counted anew, so that lines logged since the menu's attempt are not charged to this one.
    logged = FakeEngineCountOf(EC_SYS_LOG_WRITE);
    // The server start still answers 1 from the attempt above, and the failure has to come back as
    // the result of this call.
    EXPECT_EQ(GamStartTesting(), 1);
    EXPECT_EQ(loggedLine(logged), fromMenu);
    EXPECT_STREQ(GamScreenTopName(), "testing_setup");
}

// "-testing" takes a condition other than clear, cloudy and rain as clear,
// and says so in the log.
std::string gTestingLog;

TEST_F(TestingSetupTest, TheTestingStartTakesAnUnknownConditionAsClear)
{
    Enter();
    FakeEngineSetResult(EC_SYS_GET_SET_VALUE, 1);
    // Collects every line in one string, because a start may write more than one.
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        gTestingLog += static_cast<const char*>(c->slots[0].p);
        return 0;
    });
    const struct {
        const char* value;
        int used;
        const char* line; // null: none
    } cases[] = {
        {"7", 0, "\"testing.ini\" [settings] \"weather_conditions\" 7 is not 0..2; 0 is used"},
        {"-1", 0, "\"testing.ini\" [settings] \"weather_conditions\" -1 is not 0..2; 0 is used"},
        {"2", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Write("testing.ini", std::string("[bike]\nbike_id=alpha\n[track]\ntrack_id=summit\n[settings]\n"
                                         "weather_realistic=0\nweather_conditions=") +
                                 c.value + "\n");
        // Emptied for each case, since the last one expects no line at all for a valid value.
        gTestingLog.clear();
        ASSERT_EQ(GamStartTesting(), 0);
        // Values above and below the range both become 0 and are not held at the nearer end, so 7
        // does not turn into rain.
        EXPECT_EQ(gSessionSetup.fixedCondition, c.used);
        if (c.line)
            EXPECT_NE(gTestingLog.find(c.line), std::string::npos) << gTestingLog;
        else
            EXPECT_EQ(gTestingLog, "");
    }
}

TEST_F(TestingSetupTest, TheBikeChoiceRidesThisTrackAndComesBackToTheSameChoices)
{
    Enter();
    Choose("ID_CATEGORY", "coast/");
    Choose("ID_CHANGETRACK", "Cliff Road");
    // Three degrees above the default 20. The 23 is looked for in the record first and on the
    // reopened page later.
    Spin("ID_TEMPERATURE", 3, 1);
    Click("ID_BIKECHOOSE");
    // Using the button takes the guide's focus away just as clicking its box does.
    EXPECT_EQ(TheExtra().focus.back(), "-ID_BIKECHOOSE");
    EXPECT_STREQ(GamScreenTopName(), "bike_choose");
    EXPECT_EQ(gBikeChoiceMode, BIKE_CHOICE_TESTING);
    EXPECT_STREQ(gBikeChoiceFilter.trackId, "cliff");
    EXPECT_STREQ(gBikeChoiceFilter.layoutId, "short");
    // Testing sets no limit on the bikes, so both lists in the filter are empty and only the track
    // is handed on.
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "");
    EXPECT_STREQ(gBikeChoiceFilter.bikeList, "");
    // The record is filled before the bike page opens, although no server has been started yet.
    EXPECT_STREQ(gSessionSetup.trackId, "cliff");
    EXPECT_EQ(gSessionSetup.fixedTemperature, 23);

    GamScreenBack();
    ASSERT_STREQ(GamScreenTopName(), "testing_setup");
    // Going back opens the page anew, so the handles fetched by Enter are replaced before they are
    // used again.
    setup_ = DialogOf("idd_testing_setup");
    set_ = DialogOf("idd_testing_set");
    EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CATEGORY")), "coast/");
    EXPECT_EQ(Selected(Ctl("idd_testing_setup", "ID_CHANGETRACK")), "Cliff Road");
    EXPECT_EQ(Text("ID_TEMPERATURE"), "23 C");
    EXPECT_EQ(RsuTestingSetupProc(setup_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_STREQ(GamScreenTopName(), "main_menu");
}

// ---- Splash ----------------------------------------------------------------------------

TEST_F(TestingSetupTest, TheSplashCoversForThreeSecondsOfGameClockWithoutPointer)
{
    // The splash must last 3000 ms. At 16 ms a frame, 187 frames make 2992 and 188 make 3008, so
    // it ends in the 188th. A single frame of 5000 ms ends it at once.
    const struct {
        const char* name;
        int frameMs; // 0: Escape in the first frame
        int frames;  // frames until the main menu
    } cases[] = {{"one long frame", 5000, 1}, {"short frames", 16, 188}, {"escape", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThePanel().pointer.clear();
        // A clock that does not start at 0 shows that the time is measured from the opening of the
        // splash. Counted from zero, the short frames would end it after 125.
        gGameClocks.runMs = 1000;
        ASSERT_EQ(GamScreenPushLayer("ui", "splash", 0), 0);
        const int splash = DialogOf("IDD_SPLASH");
        EXPECT_EQ(TheExtra().shown[splash], 2);
        // The pointer is hidden once, as soon as the splash opens.
        EXPECT_EQ(ThePanel().pointer, std::vector<int>{0});
        int frames = 0;
        if (c.frameMs == 0) {
            EXPECT_EQ(MenuSplashProc(splash, GUI_MSG_ESCAPE, 0, ""), 1);
        } else {
            // The limit of 1000 frames turns a splash that never ends into a failed count instead
            // of an endless loop.
            while (std::string(GamScreenTopName()) == "splash" && frames < 1000) {
                gGameClocks.runMs += c.frameMs;
                EXPECT_EQ(MenuSplashProc(splash, GUI_MSG_DRAW, 0, ""), 1);
                frames++;
            }
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_STREQ(GamScreenTopName(), "main_menu");
        // However the splash ended, the pointer must be shown again exactly once.
        EXPECT_EQ(ThePanel().pointer, (std::vector<int>{0, 1}));
        // Back from the main menu leaves the layer, never to the splash.
        GamScreenBack();
        EXPECT_EQ(GamScreenTopName(), nullptr);
        // Cleared so that the next case does not begin with a request to quit.
        gGameRun.quitRequested = 0;
        GamScreenReset();
    }
    // Messages the splash has no use for are reported as not handled.
    EXPECT_EQ(MenuSplashProc(0, GUI_MSG_CLICK, 0, "ID_TITLE"), 0);
}

} // namespace
} // namespace front_test
