// Paddock stands and paints from small files: the front part by stand type,
// the bike's paint on the stand, parking, freeing twice, and the paint rules
// of the bike, suit and helmet.
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

// Runs the stand and paint functions on a recording engine and compares the calls they make, kept
// as text lines in log_, with lists written by hand. SetUp writes one stand configuration and
// gives bike 0 the paint Red and bike 1 the paint Green, so a name can suit one bike and be
// unknown to the other. New model handles count up from nextHandle_, so the expected lines can
// name them. The rider and sound tests fill in the parts by hand and follow the same calls.
class BgfxStand : public BgfxTest {
protected:
    void SetUp() override
    {
        BgfxTest::SetUp();
        AddBike("b");
        AddBike("other");
        AddPaint(&gBikePaints, 0, "Red");
        AddPaint(&gBikePaints, 1, "Green");
        // The front block names no ambient shadow, so a front part makes one shadow call fewer
        // than the rear one.
        Put("misc/stands/s/gfx.cfg", "model = s.edf\nshadow = s_sh.edf\nambientshadow = s_amb.edf\n"
                                     "front\n{\n model = f.edf\n shadow = f_sh.edf\n}\n");
    }
};

TEST_F(BgfxStand, TheFrontPartComesWithTypeOneOnly)
{
    for (int type : {1, 2, 0}) {
        SCOPED_TRACE(type);
        log_.clear();
        // Restarting the handles and emptying the stand catalogue lets every round expect the same
        // handle numbers.
        nextHandle_ = 0;
        CatArrayFree(&gStands);
        const int index = AddStand("s", type);
        BikeGfx owner = Owner();
        // Stale values: 7, 8 and the parked mark must be overwritten, also where no front part is
        // made. The expected log holds no MdlDelete, so an old pair has to be freed by the caller
        // beforehand.
        StandModel stand = {7, 8, 1};
        EXPECT_EQ(BgfxCreateStand(&owner, 0, "red", &stand, index), 0);
        EXPECT_EQ(stand.parked, 0);
        EXPECT_EQ(stand.model, 1);
        EXPECT_EQ(stand.frontModel, type == 1 ? 2 : 0);
        std::vector<std::string> expected = {
            "MdlCreateFromFileSimple 'misc\\stands\\s\\s.edf' 'bikes\\b\\paints\\Red.pnt' 0 -> 1",
            "ShwAddCaster 901 1 'misc\\stands\\s\\s_sh.edf'",
            "ShwSingleAddCaster 902 1 'misc\\stands\\s\\s_amb.edf'",
            "MdlSetRenderTexture 1 904",
        };
        if (type == 1) {
            expected.push_back("MdlCreateFromFileSimple 'misc\\stands\\s\\f.edf' 'bikes\\b\\paints\\Red.pnt' 0 -> 2");
            expected.push_back("ShwAddCaster 901 2 'misc\\stands\\s\\f_sh.edf'");
            expected.push_back("MdlSetRenderTexture 2 904");
        }
        EXPECT_EQ(log_, expected);
    }
}

TEST_F(BgfxStand, MissingStandOrPaintGivesWhatExists)
{
    const int index = AddStand("s", 1);
    BikeGfx owner = Owner();
    StandModel stand = {};
    // Another bike's paint name is no paint of this bike.
    BgfxCreateStand(&owner, 0, "green", &stand, index);
    EXPECT_EQ(Lines("MdlCreateFromFileSimple")[0], "MdlCreateFromFileSimple 'misc\\stands\\s\\s.edf' '' 0 -> 1");
    log_.clear();
    // The catalogue entry outlives its files, so the index is valid but there is nothing to read.
    // Both handles must then become 0 instead of keeping 5 and 6.
    std::filesystem::remove_all("misc/stands/s");
    stand = {5, 6, 1};
    EXPECT_EQ(BgfxCreateStand(&owner, 0, "red", &stand, index), 0);
    EXPECT_EQ(stand.model, 0);
    EXPECT_EQ(stand.frontModel, 0);
    EXPECT_EQ(stand.parked, 0);
    EXPECT_EQ(BgfxCreateStand(&owner, 0, "red", &stand, -1), 0);
    EXPECT_TRUE(log_.empty());
}

TEST_F(BgfxStand, ParkingTwiceHidesOnceAndClearingShowsNothing)
{
    StandModel stand = {3, 4, 0};
    BgfxHideModelPair(&stand);
    BgfxHideModelPair(&stand);
    EXPECT_EQ(log_, (std::vector<std::string>{"MdlSetHidden 3 1", "MdlSetHidden 4 1"}));
    EXPECT_EQ(stand.parked, 1);
    // Clearing resets the mark alone and leaves both models hidden; a caller who wants them back
    // must unhide them itself.
    BgfxClearModelPairMark(&stand);
    EXPECT_EQ(stand.parked, 0);
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(BgfxStand, FreeingTwiceDeletesOnce)
{
    StandModel stand = {3, 0, 0};
    // The first call sets the handle to 0 and a 0 handle is skipped, which also covers the absent
    // front part.
    BgfxFreeModelPair(&stand);
    BgfxFreeModelPair(&stand);
    EXPECT_EQ(log_, (std::vector<std::string>{"MdlDelete 3"}));
    EXPECT_EQ(stand.model, 0);
}

TEST_F(BgfxStand, StaticPaintFollowsTheBikePaintRules)
{
    struct Case {
        int bike;
        const char* paint;
        const char* path;
    };
    // Names match without regard to case, but only among the bike's own paints; 5 lies past the
    // two bikes added. A name that finds nothing still reaches both parts, as an empty path.
    const Case cases[] = {
        {0, "RED", "'bikes\\b\\paints\\Red.pnt'"},         {0, "green", "''"}, {0, nullptr, "''"},
        {1, "green", "'bikes\\other\\paints\\Green.pnt'"}, {5, "red", "''"},
    };
    for (const Case& c : cases) {
        log_.clear();
        StandModel stand = {3, 4, 0};
        RdrApplyStaticPaint(c.bike, c.paint, &stand);
        EXPECT_EQ(log_, (std::vector<std::string>{std::string("MdlApplyPaint 3 ") + c.path,
                                                  std::string("MdlApplyPaint 4 ") + c.path}));
    }
}

TEST_F(BgfxStand, RiderPaintsOnALoadedSet)
{
    AddRider("r");
    AddHelmet("h");
    AddPaint(&gRiderPaints, 0, "Suit2");
    AddPaint(&gHelmetPaints, 0, "Gold");
    struct Case {
        const char* suit;
        const char* helmetPaint;
        const char* suitPath;
        const char* helmetPath;
    };
    // A suit that is empty or unknown falls back to the bike paint path given in the call, while a
    // helmet paint that is null or unknown gives an empty path.
    const Case cases[] = {
        {"SUIT2", "gold", "'rider\\riders\\r\\paints\\Suit2.pnt'", "'rider\\helmets\\h\\paints\\Gold.pnt'"},
        {"", nullptr, "'bikes\\b\\paints\\Red.pnt'", "''"},
        {"nosuch", "nosuch", "'bikes\\b\\paints\\Red.pnt'", "''"},
    };
    for (const Case& c : cases) {
        log_.clear();
        BikeGfx owner = Owner();
        BgfxParts p = {};
        // Marks the set as loaded, so its parts are painted in place; with 0 the rider is created
        // from files instead.
        p.riderLoaded = 1;
        p.chassis = 1;
        p.tyre[0] = 2;
        p.rider = 3;
        p.helmet = 4;
        RdrApplyRiderPaints(&owner, &p, "bikes\\b\\paints\\Red.pnt", "r", "h", c.helmetPaint, c.suit, "a");
        // The tyres keep their own textures.
        EXPECT_EQ(Count("MdlApplyPaint 2 "), 0);
        EXPECT_EQ(Lines("MdlApplyPaint 1 "), (std::vector<std::string>{"MdlApplyPaint 1 'bikes\\b\\paints\\Red.pnt'"}));
        EXPECT_EQ(Lines("MdlApplyPaint 3 "), (std::vector<std::string>{std::string("MdlApplyPaint 3 ") + c.suitPath}));
        EXPECT_EQ(Lines("MdlApplyPaint 4 "),
                  (std::vector<std::string>{std::string("MdlApplyPaint 4 ") + c.helmetPath}));
    }
    // Rider model and helmet not installed: suit and helmet keep their textures.
    log_.clear();
    BikeGfx owner = Owner();
    BgfxParts p = {};
    p.riderLoaded = 1;
    p.rider = 3;
    // The paints gold and suit2 exist, but only under r and h; x and y are in no catalogue.
    RdrApplyRiderPaints(&owner, &p, "", "x", "y", "gold", "suit2", "a");
    EXPECT_EQ(Count("MdlApplyPaint 3 "), 0);
    EXPECT_EQ(Count("MdlApplyPaint 4 "), 0);
}

TEST_F(BgfxStand, ASetWithoutItsRiderGetsItFromFiles)
{
    AddRider("r");
    // The cockpit block names a model too, yet r.edf is the only one expected to be created here.
    Put("rider/riders/r/gfx.cfg", "model\n{\n file = r.edf\n}\ncockpit\n{\n model\n {\n  file = rc.edf\n }\n}\n");
    BikeGfx owner = Owner();
    BgfxParts p = {};
    RdrApplyRiderPaints(&owner, &p, "bikes\\b\\paints\\Red.pnt", "r", "h", nullptr, "", "a");
    EXPECT_EQ(p.riderLoaded, 1);
    EXPECT_EQ(Lines("MdlCreateFromFile"),
              (std::vector<std::string>{
                  "MdlCreateFromFile 'rider\\riders\\r\\r.edf' '' 'bikes\\b\\paints\\Red.pnt' 0 -> 1"}));
    EXPECT_EQ(Count("MdlApplyPaint 1 "), 0); // painted while it was created
}

TEST_F(BgfxStand, ApplyPaintsLoadsSoundsOnlyWhenThereAreNone)
{
    Put("bikes/b/sfx.cfg", "engine\n{\n}\n");
    BikeGfx gfx = Owner();
    gfx.external.parts.riderLoaded = 1;
    gfx.external.parts.chassis = 1;
    gfx.soundsLoaded = 1;
    RdrApplyPaints(&gfx, 0, "red", "r", "h", nullptr, "", "a", BGFX_NO_COCKPIT);
    EXPECT_EQ(Lines("MdlApplyPaint 1 "), (std::vector<std::string>{"MdlApplyPaint 1 'bikes\\b\\paints\\Red.pnt'"}));
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_SAMPLES), 0);
    gfx.soundsLoaded = 0;
    RdrApplyPaints(&gfx, 0, "red", "r", "h", nullptr, "", "a", BGFX_NO_COCKPIT);
    EXPECT_EQ(gfx.soundsLoaded, 1);
    EXPECT_GT(FakeEngineCountOf(EC_SND_CREATE_SAMPLES), 0);
}

} // namespace
