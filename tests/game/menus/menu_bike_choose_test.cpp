/*
 * Drives the bike choice page through its callback and checks three things together: what the
 * pull-downs offer, what lands in gProfileSettings, and what is written to the profile. Most tests
 * put choices into the settings, open the page in a mode, choose entries and leave. The tests of
 * the start button go through the screen stack instead, because they check which screen ends up on
 * top. Bikes, riders, helmets and paints come from the base fixture, and the filter and mode are
 * globals that must be set before the click or entry that reads them.
 */
#include "tests/game/menus/front_fixture.h"

namespace front_test {
namespace {

class BikeChooseTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        // Screens a test left open are left while the fixture's state still exists, and only then
        // is the stack reset.
        GamScreenLeaveAll();
        GamScreenReset();
        FrontTest::TearDown();
    }
    // Enters the page in mode.
    void Open(int mode)
    {
        MenuBikeChooseScreenEnter(mode);
        // The garage mode has a layout of its own and the other modes share one. The handle and
        // name_ must refer to the same dialog, as messages use the first and control lookups the
        // second.
        dialog_ = DialogOf(mode == BIKE_CHOICE_GARAGE ? "idd_bikechoose2" : "idd_bikechoose");
        name_ = mode == BIKE_CHOICE_GARAGE ? "idd_bikechoose2" : "idd_bikechoose";
        ASSERT_NE(dialog_, 0);
    }
    void Leave() { MenuBikeChooseScreenLeave(); }
    // Chooses the entry of a pull-down as the user does.
    void Choose(const char* item, const std::string& text)
    {
        garage_test::Control& c = Ctl(name_, item);
        const auto at = std::find(c.entries.begin(), c.entries.end(), text);
        ASSERT_NE(at, c.entries.end()) << item << ": " << text;
        // Selected before the message is sent, so the callback finds the same choice in the list
        // and in its argument.
        c.selected = static_cast<int>(at - c.entries.begin());
        EXPECT_EQ(MenuBikeChooseProc(dialog_, GUI_MSG_PULL, c.selected, item), 1);
    }
    std::string Shown(const char* item) { return Selected(Ctl(name_, item)); }
    std::vector<std::string> Entries(const char* item) { return Ctl(name_, item).entries; }
    // The profile's current choices in one line.
    static std::string Choices()
    {
        const ProfileSettings& p = gProfileSettings;
        // Fields are joined by single spaces, so an empty one shows as two spaces in a row: "gamma
        // classic" means gamma without a paint.
        return std::string(p.bikeId) + " " + p.bikePaint + " " + p.riderModel + " " + p.suitPaint + " " + p.helmet +
               " " + p.helmetPaint + " " + p.ridingStyle;
    }
    // Writes the settings in memory only, so it has to run before Open for the page to start from
    // these values.
    static void SetChoices(const char* bike, const char* paint, const char* rider, const char* suit, const char* helmet,
                           const char* helmetPaint, const char* style)
    {
        ProfileSettings& p = gProfileSettings;
        StrCopy(p.bikeId, sizeof p.bikeId, bike);
        StrCopy(p.bikePaint, sizeof p.bikePaint, paint);
        StrCopy(p.riderModel, sizeof p.riderModel, rider);
        StrCopy(p.suitPaint, sizeof p.suitPaint, suit);
        StrCopy(p.helmet, sizeof p.helmet, helmet);
        StrCopy(p.helmetPaint, sizeof p.helmetPaint, helmetPaint);
        StrCopy(p.ridingStyle, sizeof p.ridingStyle, style);
    }
    int dialog_ = 0;
    std::string name_;
};

TEST_F(BikeChooseTest, TheFilterDecidesTheBikesAndCategoriesOffered)
{
    struct Case {
        const char* categories;
        const char* bikes;
        // The expected lists follow from alpha being a Superbike, beta a Supersport and gamma
        // both.
        std::vector<std::string> shown;  // categories
        std::vector<std::string> listed; // bikes of the first shown category
    };
    const Case cases[] = {
        // Everything when both lists are empty.
        {"", "", {"Superbike", "Supersport"}, {"Alpha 1000", "Gamma 750"}},
        // A bike list alone: the categories of the bikes named.
        {"", "beta", {"Supersport"}, {"Beta 600"}},
        // A named bike is offered beside the allowed category's.
        {"Superbike", "beta", {"Superbike", "Supersport"}, {"Alpha 1000", "Gamma 750"}},
        // A bike in two categories shows both.
        {"Supersport", "", {"Superbike", "Supersport"}, {"Gamma 750"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.categories) + "|" + c.bikes);
        StrCopy(gBikeChoiceFilter.categoryList, sizeof gBikeChoiceFilter.categoryList, c.categories);
        StrCopy(gBikeChoiceFilter.bikeList, sizeof gBikeChoiceFilter.bikeList, c.bikes);
        // With no bike in the profile the page has to pick by itself, which is why the first
        // category and its first bike are expected.
        SetChoices("", "", "", "", "", "", "");
        Open(BIKE_CHOICE_TESTING);
        EXPECT_EQ(Entries("ID_CURCATEGORY"), c.shown);
        EXPECT_EQ(Shown("ID_CURCATEGORY"), c.shown[0]);
        EXPECT_EQ(Entries("ID_CURBIKE"), c.listed);
        EXPECT_EQ(Shown("ID_CURBIKE"), c.listed[0]);
        Leave();
    }
}

TEST_F(BikeChooseTest, GoingBackToABikeRestoresItsPaintRiderHelmetAndStyle)
{
    SetChoices("alpha", "blue", "road", "leather", "fullface", "stripe", "hangoff");
    Open(BIKE_CHOICE_GARAGE);
    EXPECT_EQ(Shown("ID_CURPAINT"), "Deep Blue");
    EXPECT_EQ(Shown("ID_CURRIDINGSTYLE"), "Hang Off");

    // B: its default paint is not installed, so the base look.
    Choose("ID_CURBIKE", "Gamma 750");
    EXPECT_EQ(Shown("ID_CURPAINT"), "-Base-");
    // On B another rider (of another type: the style follows), helmet and
    // paints.
    Choose("ID_CURRIDER", "Classic Rider");
    EXPECT_EQ(Entries("ID_CURRIDINGSTYLE"), std::vector<std::string>{"Upright"});
    Choose("ID_CURSUITPAINT", "Tweed");
    Choose("ID_CURHELMET", "Open Face");
    Choose("ID_CURHELMETPAINT", "Gold");
    EXPECT_EQ(Choices(), "gamma  classic tweed open gold upright");

    Choose("ID_CURBIKE", "Alpha 1000");
    // Nothing chosen on gamma may carry over to alpha. The checks after this one make sure the
    // pull-downs agree with the settings.
    EXPECT_EQ(Choices(), "alpha blue road leather fullface stripe hangoff");
    EXPECT_EQ(Shown("ID_CURRIDER"), "Road Rider");
    EXPECT_EQ(Shown("ID_CURHELMET"), "Full Face");
    EXPECT_EQ(Shown("ID_CURHELMETPAINT"), "Stripe");
    EXPECT_EQ(Shown("ID_CURSUITPAINT"), "Black Leather");
    EXPECT_EQ(Shown("ID_CURRIDINGSTYLE"), "Hang Off");
    // And B again gets what it had.
    Choose("ID_CURBIKE", "Gamma 750");
    // The bike gets back the choices made on the page, not the look it had when first selected.
    EXPECT_EQ(Choices(), "gamma  classic tweed open gold upright");
    Leave();
}

// A bike without a logo shows none: the layout's placeholder look of the
// logo item is cleared when the page opens, and another bike's logo when it
// is chosen.
TEST_F(BikeChooseTest, ABikeWithoutALogoLeavesTheLogoEmpty)
{
    gBikes.items[2].logo[0] = '\0'; // gamma
    SetChoices("gamma", "", "road", "", "fullface", "", "hangoff");
    // An empty image would also be seen if the page never touched the logo, so the number of calls
    // has to rise as well.
    const int before = FakeEngineCountOf(EC_GUI_BITMAP_SET_IMAGE);
    Open(BIKE_CHOICE_GARAGE);
    EXPECT_GT(FakeEngineCountOf(EC_GUI_BITMAP_SET_IMAGE), before);
    EXPECT_EQ(TheExtra().image, "");

    Choose("ID_CURBIKE", "Alpha 1000");
    EXPECT_EQ(TheExtra().image, "root/bikes\\alpha\\logo.tga");
    // Alpha's logo is showing at this point, so this checks that it is cleared rather than left in
    // place.
    Choose("ID_CURBIKE", "Gamma 750");
    EXPECT_EQ(TheExtra().image, "");
    EXPECT_EQ(TheExtra().imageExtra, "");
    Leave();
}

TEST_F(BikeChooseTest, ACategoryThatLacksTheBikeTakesItsRememberedOrFirstBike)
{
    struct Case {
        const char* profile;
        const char* bike;
    };
    // Alpha is not a Supersport, so switching category forces a new bike: beta as the first in the
    // list, or gamma when the profile remembers it.
    for (const Case& c : {Case{"", "Beta 600"}, Case{"[category]\nSupersport=gamma\n", "Gamma 750"}}) {
        SCOPED_TRACE(c.profile);
        PutProfile(c.profile);
        SetChoices("alpha", "red", "road", "", "fullface", "", "tuck");
        Open(BIKE_CHOICE_GARAGE);
        Choose("ID_CURCATEGORY", "Supersport");
        EXPECT_EQ(Shown("ID_CURBIKE"), c.bike);
        EXPECT_EQ(gProfileSettings.bikeId, std::string(c.bike) == "Beta 600" ? std::string("beta") : "gamma");
        // The page chose it, the rider did not: the category keeps its key.
        EXPECT_EQ(Profile().find("Supersport=beta"), std::string::npos);
        Leave();
    }
    // A bike chosen in the list is remembered for its category.
    Open(BIKE_CHOICE_GARAGE);
    // The profile still holds the Supersport key from the second pass, so the rider's choice must
    // add a Superbike key beside it without changing the other.
    Choose("ID_CURBIKE", "Alpha 1000");
    EXPECT_NE(Profile().find("[category]\nSupersport=gamma\nSuperbike=alpha"), std::string::npos) << Profile();
    Leave();
}

TEST_F(BikeChooseTest, StoredPaintsTheOwnerLacksShowTheBaseLook)
{
    struct Case {
        const char* bike;
        const char* paint;
        const char* shown;
        const char* kept;
    };
    const Case cases[] = {
        {"alpha", "red", "Racing Red", "red"},
        {"alpha", "", "-Base-", ""},
        {"alpha", "white", "-Base-", ""}, // beta's paint, not alpha's
        {"beta", "gone", "-Base-", ""},   // a paint file no longer there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bike) + " " + c.paint);
        SetChoices(c.bike, c.paint, "road", "", "fullface", "", "tuck");
        Open(BIKE_CHOICE_GARAGE);
        EXPECT_EQ(Shown("ID_CURPAINT"), c.shown);
        EXPECT_EQ(Entries("ID_CURPAINT")[0], "-Base-");
        // The setting is emptied too, not just the display, so a paint the bike lacks does not
        // stay in the profile settings.
        EXPECT_STREQ(gProfileSettings.bikePaint, c.kept);
        Leave();
    }
    // Uninstalled rider and helmet fall back to the first ones, their paint
    // lists to the base look alone.
    SetChoices("alpha", "red", "ghost", "x", "nohelmet", "y", "tuck");
    Open(BIKE_CHOICE_GARAGE);
    // The bike, its paint and the style are valid and stay. Rider and helmet are replaced, and the
    // double spaces show that the suit and helmet paints were emptied.
    EXPECT_EQ(Choices(), "alpha red road  fullface  tuck");
    Leave();
}

TEST_F(BikeChooseTest, LeavingWritesTheWholeSetUnderItsOwners)
{
    SetChoices("beta", "white", "classic", "tweed", "open", "gold", "upright");
    Open(BIKE_CHOICE_GARAGE);
    // Nothing is chosen between opening and leaving, so the keys below cannot come from a
    // pull-down.
    Leave();
    const std::string p = Profile();
    // Paint, rider and style are stored by bike, helmet and suit paint by rider, and helmet paint
    // by helmet. Each string joins a section to its key, so the key must directly follow the
    // header.
    for (const char* line :
         {"[info]\nbikeid=beta", "[bike_paint]\nbeta=white", "[rider]\nbeta=classic", "[helmet]\nclassic=open",
          "[helmet_paint]\nopen=gold", "[suit_paint]\nclassic=tweed", "[riding_style]\nbeta=upright"})
        EXPECT_NE(p.find(line), std::string::npos) << line << "\n" << p;
}

TEST_F(BikeChooseTest, TrackTextAndStartFollowTheMode)
{
    AddTrack("morvalepark", "club", "Club");
    StrCopy(gBikeChoiceFilter.trackId, sizeof gBikeChoiceFilter.trackId, "morvalepark");
    StrCopy(gBikeChoiceFilter.layoutId, sizeof gBikeChoiceFilter.layoutId, "club");
    SetChoices("alpha", "", "road", "", "fullface", "", "tuck");
    Open(BIKE_CHOICE_TESTING);
    EXPECT_EQ(Ctl(name_, "ID_TRACK").text, "Club");
    Leave();
    // No such layout is installed, so the text becomes question marks instead of keeping the last
    // name.
    StrCopy(gBikeChoiceFilter.layoutId, sizeof gBikeChoiceFilter.layoutId, "gp");
    Open(BIKE_CHOICE_TESTING);
    EXPECT_EQ(Ctl(name_, "ID_TRACK").text, "???");
    Leave();
    Open(BIKE_CHOICE_GARAGE);
    EXPECT_FALSE(Ctl(name_, "ID_TRACK").textSet);
    const int calls = FakeEngineCallCount();
    EXPECT_EQ(MenuBikeChooseProc(dialog_, GUI_MSG_CLICK, 0, "ID_START"), 1);
    // In the garage mode the click is reported as handled but makes no engine call at all.
    EXPECT_EQ(FakeEngineCallCount(), calls);
    Leave();
}

TEST_F(BikeChooseTest, AServerThatDoesNotStartKeepsThePage)
{
    // Entered through the screen stack instead of Open, because the test asks which screen is on
    // top afterwards.
    ASSERT_EQ(GamScreenPushLayer("ui", "home/bike_choose", BIKE_CHOICE_TESTING), 0);
    dialog_ = DialogOf("idd_bikechoose");
    name_ = "idd_bikechoose";
    FakeEngineSetResult(EC_NET_SERVER_START, 1);
    MenuBikeChooseProc(dialog_, GUI_MSG_CLICK, 0, "ID_START");
    EXPECT_EQ(std::string(GamScreenTopName()), "bike_choose");
    EXPECT_EQ(Ctl(name_, "ID_MESSAGE").text, "#bikechoose_nostart");

    // A hosted server that does not start is not announced either.
    gBikeChoiceMode = BIKE_CHOICE_HOST;
    MenuBikeChooseProc(dialog_, GUI_MSG_CLICK, 0, "ID_START");
    EXPECT_EQ(std::string(GamScreenTopName()), "bike_choose");
    EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), 0);

    gBikeChoiceMode = BIKE_CHOICE_TESTING;
    FakeEngineSetResult(EC_NET_SERVER_START, 0);
    MenuBikeChooseProc(dialog_, GUI_MSG_CLICK, 0, "ID_START");
    EXPECT_EQ(std::string(GamScreenTopName()), "connection");
    // A test server that does start is not announced either, as announcing belongs to the host
    // mode.
    EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), 0);
}

TEST_F(BikeChooseTest, StartGoesWhereTheModeSays)
{
    struct Case {
        int mode;
        int startMode; // how the program was started
        const char* top;
        int layers; // 2: the start pushed a layer
        int serverStarts, announced, changeRequests;
    };
    const Case cases[] = {
        {BIKE_CHOICE_TESTING, GAM_START_MENUS, "connection", 2, 1, 0, 0},
        {BIKE_CHOICE_HOST, GAM_START_MENUS, "connection", 2, 1, 1, 0},
        {BIKE_CHOICE_JOIN, GAM_START_MENUS, "connection", 2, 0, 0, 0},
        {BIKE_CHOICE_JOIN, GAM_START_CONNECT, "world_connection", 2, 0, 0, 0},
        {BIKE_CHOICE_RETURN, GAM_START_MENUS, "connection", 1, 0, 0, 0},
        {BIKE_CHOICE_CHANGE, GAM_START_MENUS, "main_menu", 1, 0, 0, 1},
    };
    // Static because the handler below captures nothing and still has to reach it.
    static std::string sentBike;
    FakeEngineSetHandler(EC_NET_CLIENT_SEND_CHANGE_REQUEST, [](const FakeCall* c) {
        sentBike = static_cast<const JoinRequest*>(c->slots[0].p)->bikeId;
        // Accepts the request only when the size passed is exactly that of a JoinRequest.
        return c->slots[1].i == static_cast<int>(sizeof(JoinRequest)) ? 0 : 1;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.startMode));
        // Each case begins with an empty stack, or layers of the previous case would change what
        // stepping back finds.
        GamScreenLeaveAll();
        GamScreenReset();
        SetChoices("beta", "white", "classic", "", "open", "", "upright");
        gGameRun.startMode = c.startMode;
        // The counters run on across the cases, so each case compares differences from these
        // values.
        const int starts = FakeEngineCountOf(EC_NET_SERVER_START), announced = FakeEngineCountOf(EC_MST_ENABLE_HOSTING),
                  changes = FakeEngineCountOf(EC_NET_CLIENT_SEND_CHANGE_REQUEST);
        ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
        // Moves within the layer that holds the main menu, so the change mode can return there and
        // the others can replace the page or push a second layer.
        ASSERT_EQ(GamScreenGoTo("home/bike_choose", c.mode), 0);
        sentBike.clear();
        EXPECT_EQ(MenuBikeChooseProc(DialogOf("idd_bikechoose"), GUI_MSG_CLICK, 0, "ID_START"), 1);
        EXPECT_STREQ(GamScreenTopName(), c.top);
        // A second layer has no history to go back through to the first.
        GamScreenBack();
        // After one step back the main menu is on top exactly when the start pushed a layer. The
        // name can be null once the stack is empty, so it is tested before the string is built
        // from it.
        EXPECT_EQ(GamScreenTopName() != nullptr && std::string(GamScreenTopName()) == "main_menu", c.layers == 2);
        EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_START) - starts, c.serverStarts);
        EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING) - announced, c.announced);
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHANGE_REQUEST) - changes, c.changeRequests);
        // Cleared before the click, so a bike left from an earlier case cannot pass, and modes
        // that send no change request must leave it empty.
        EXPECT_EQ(sentBike, c.changeRequests ? "beta" : "");
    }
    // These globals outlive the test, so they are put back for the next one.
    gGameRun.startMode = GAM_START_MENUS;
    gGameRun.quitRequested = 0;
}

TEST_F(BikeChooseTest, NoAllowedBikeLeavesNothingToStart)
{
    // Both lists name something that matches no bike. Leaving them empty would instead offer
    // everything.
    StrCopy(gBikeChoiceFilter.bikeList, sizeof gBikeChoiceFilter.bikeList, "notinstalled");
    StrCopy(gBikeChoiceFilter.categoryList, sizeof gBikeChoiceFilter.categoryList, "Moto3");
    SetChoices("alpha", "red", "road", "", "fullface", "", "tuck");
    Open(BIKE_CHOICE_TESTING);
    EXPECT_TRUE(Entries("ID_CURCATEGORY").empty());
    EXPECT_TRUE(Entries("ID_CURBIKE").empty());
    // Reads the most recent enable call, so the start button must be the last item the page
    // enables or disables while opening.
    const FakeCall* enable = FakeEngineLastCall(EC_GUI_ENABLE_ITEM);
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(ItemName(enable->slots[0].i), "ID_START");
    EXPECT_EQ(enable->slots[1].i, 0);
    EXPECT_EQ(Ctl(name_, "ID_MESSAGE").text, "#bikechoose_nobike");
    // With nothing to offer, the rider's earlier bike stays in the settings instead of being
    // emptied.
    EXPECT_STREQ(gProfileSettings.bikeId, "alpha");
    Leave();
}

} // namespace
} // namespace front_test
