// The rider block from small rider, helmet and animation gfx.cfg files:
// textures and their fallbacks, the helmet on its node, animation files and
// track pairs, links, node limits and the flags.
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

class BgfxRider : public BgfxTest {
protected:
    void SetUp() override
    {
        BgfxTest::SetUp();
        AddRider("r");
        AddHelmet("h");
        AddAnimation("a");
        // One file holds three versions of the rider: full, temporary and cockpit. Just the left
        // hand and left knee have link blocks, and constraint1 has no limits, so the tests can see
        // what is filled in for absent keys.
        Put("rider/riders/r/gfx.cfg",
            "model\n{\n file = r.edf\n name = body\n}\ntemporary\n{\n file = r_low.edf\n}\n"
            "shadow\n{\n file = r_shadow.edf\n}\nhelmetlinkobj = head\nsuit = leathers\n"
            "cockpit\n{\n model\n {\n  file = rc.edf\n }\n helmetlinkobj = chead\n suit = csuit\n}\n"
            "lefthand\n{\n refobj = lh\n endeffector = lh\n root = lua\n pos\n {\n  x = 0.1\n }\n"
            " rot\n {\n  y = 20\n }\n}\n"
            "leftknee\n{\n refobj = lk\n endeffector = lk\n root = lt\n pos\n {\n  x = 0.06\n }\n"
            " rot\n {\n  y = 9\n }\n}\n"
            "constraint0\n{\n obj = neck\n x\n {\n  min = -10\n  max = 10\n }\n}\n"
            "constraint1\n{\n obj = spine\n}\n");
        Put("rider/helmets/h/gfx.cfg", "model = h.edf\nvisor = visor\nshadow = h_shadow.edf\n"
                                       "cockpit\n{\n model = hc.edf\n}\n");
        // The numbering skips anim3, so four.anm is never reached.
        Put("rider/animations/a/gfx.cfg", "anim = one.anm\nanim2 = two.anm\nanim4 = four.anm\n");
        // The numbers are what a lookup by name gives, for nodes, materials and tracks alike. A
        // name that is not listed gives 0, which means not found.
        names_ = {{"head", 1}, {"lk", 7}, {"neck", 2}, {"spine", 3}, {"visor", 4}, {"leathers", 5}};
    }
    // Loads the rider block of a fresh set; its result.
    int Load(BgfxParts* p, const char* prefix = "", const char* level = "model", int flags = 0,
             const char* riderPaint = "", const char* helmetPaint = "")
    {
        BikeGfx owner = Owner();
        // The call takes the helmet's paint before the rider's, the reverse of Load's own
        // parameters. All of them are strings, so the compiler would not notice a swap.
        return BgfxLoadRider(&owner, p, prefix, level, "bikes\\b\\paints\\blue.pnt", "r", "h", helmetPaint, riderPaint,
                             "a", flags);
    }
};

TEST_F(BgfxRider, RiderHelmetLinksAndLimits)
{
    BgfxParts p = {};
    ASSERT_EQ(Load(&p), 0);
    EXPECT_EQ(p.riderLoaded, 1);
    // The number after the arrow is the new handle, counted from 1: the rider gets 1, the helmet
    // 2. The later calls name the rider by that 1.
    EXPECT_EQ(Lines("MdlCreateFromFile"),
              (std::vector<std::string>{"MdlCreateFromFile 'rider\\riders\\r\\r.edf' 'body' "
                                        "'bikes\\b\\paints\\blue.pnt' 0 -> 1"}));
    // The helmet is given the rider's handle and the node from helmetlinkobj, so the rider has to
    // be created first.
    EXPECT_EQ(Lines("MdlCreateFromNodeSimple"),
              (std::vector<std::string>{"MdlCreateFromNodeSimple 'rider\\helmets\\h\\h.edf' "
                                        "'bikes\\b\\paints\\blue.pnt' 1 'head' 0 -> 2"}));
    EXPECT_EQ(Lines("ShwAddCaster "),
              (std::vector<std::string>{"ShwAddCaster 903 1 'rider\\riders\\r\\r_shadow.edf'",
                                        "ShwAddCaster 903 2 'rider\\helmets\\h\\h_shadow.edf'"}));
    // Only the helmet shows reflections.
    EXPECT_EQ(Lines("MdlSetRenderTexture"), (std::vector<std::string>{"MdlSetRenderTexture 2 904"}));
    EXPECT_EQ(p.visorMaterial, 4);
    EXPECT_EQ(p.suitMaterial, 5);
    // The rider's file sets no lean, so this is the default.
    EXPECT_EQ(p.maxLean, 50.0f);
    // Six links in order; knees without rotation, their node and position kept.
    const auto links = Lines("MdlAddAttachment");
    // The file describes two links, yet six are made; those without a block get empty names and
    // zeros. The handles follow the order of creation, which is why the right boot has 6.
    ASSERT_EQ(links.size(), 6u);
    EXPECT_EQ(links[0], "MdlAddAttachment 1 'lh' (0.1 0 0) (0 20 0) 'lh' 'lua' -> 1");
    EXPECT_EQ(links[2], "MdlAddAttachment 1 'lk' (0.06 0 0) - 'lk' 'lt' -> 3");
    EXPECT_EQ(links[5], "MdlAddAttachment 1 '' (0 0 0) (0 0 0) '' '' -> 6");
    EXPECT_EQ(p.leftHandLink, 1);
    EXPECT_EQ(p.leftKneeLink, 3);
    EXPECT_EQ(p.leftBootLink, 5);
    EXPECT_EQ(p.rightBootLink, 6);
    EXPECT_EQ(p.leftKneeNode, 7);
    EXPECT_EQ(p.leftKneePos.x, 0.06f);
    // Node 2 is the neck, with x from -10 to 10. constraint1 sets no limits, but the spine, node
    // 3, still gets its call, with zeros.
    EXPECT_EQ(Lines("MdlSetNodeOverride"), (std::vector<std::string>{"MdlSetNodeOverride 1 2 -10 10 0 0 0 0",
                                                                     "MdlSetNodeOverride 1 3 0 0 0 0 0 0"}));
}

TEST_F(BgfxRider, LimitsStopAtTheFirstNodeThatFails)
{
    names_.erase("neck");
    BgfxParts p = {};
    Load(&p);
    // Without the neck the lookup gives 0; the call is made with it all the same and fails.
    // constraint1 is then not tried, although the spine would be found.
    EXPECT_EQ(Lines("MdlSetNodeOverride"), (std::vector<std::string>{"MdlSetNodeOverride 1 0 -10 10 0 0 0 0 fails"}));
}

TEST_F(BgfxRider, AnimationFilesStopAtTheFirstGapOrFailure)
{
    BgfxParts p = {};
    Load(&p);
    EXPECT_EQ(Lines("MdlLoadInstanceAnimations"),
              (std::vector<std::string>{"MdlLoadInstanceAnimations 1 'rider\\animations\\a\\one.anm'",
                                        "MdlLoadInstanceAnimations 1 'rider\\animations\\a\\two.anm'"}));
    log_.clear();
    failFiles_ = {"rider\\animations\\a\\one.anm"};
    BgfxParts q = {};
    Load(&q);
    // The failed first file ends the loading, so there is one call where the first load made two.
    EXPECT_EQ(Count("MdlLoadInstanceAnimations"), 1);
}

TEST_F(BgfxRider, StandingAndDanglingPairs)
{
    struct Case {
        std::map<std::string, int> tracks;
        int leanStanding, headStanding, hasStanding, dangleLeft, dangleRight, hasDangling, slotOne;
    };
    // The pairs are not symmetric: a leaning or left track alone is kept, while its partner alone
    // stays 0. The flag of a pair needs both tracks.
    const Case cases[] = {
        {{{"leaning standing", 3}}, 3, 0, 0, 0, 0, 0, 0},
        {{{"headlean standing", 4}}, 0, 0, 0, 0, 0, 0, 0},
        {{{"leaning standing", 3}, {"headlean standing", 4}}, 3, 4, 1, 0, 0, 0, 0},
        {{{"dangling leg left", 5}}, 0, 0, 0, 5, 0, 0, 0},
        {{{"dangling leg right", 6}}, 0, 0, 0, 0, 0, 0, 0},
        {{{"dangling leg left", 5}, {"dangling leg right", 6}}, 0, 0, 0, 5, 6, 1, 2},
    };
    for (const Case& c : cases) {
        log_.clear();
        // Handles start again so that the rider is instance 1 in each pass, as the searched call
        // texts expect.
        nextHandle_ = 0;
        names_ = c.tracks;
        BgfxParts p = {};
        Load(&p);
        EXPECT_EQ(p.animLeanStanding, c.leanStanding);
        EXPECT_EQ(p.animHeadStanding, c.headStanding);
        EXPECT_EQ(p.hasStandingAnims, c.hasStanding);
        EXPECT_EQ(p.animDangleLeft, c.dangleLeft);
        EXPECT_EQ(p.animDangleRight, c.dangleRight);
        EXPECT_EQ(p.hasDanglingAnims, c.hasDangling);
        // The right dangling track is asked for only after the left one.
        EXPECT_EQ(Count("MdlFindAnimation 1 'dangling leg right'"), c.dangleLeft != 0 ? 1 : 0);
        // With just the left track found the sum is 0 and not 1, because the slots are set once
        // both tracks are there.
        EXPECT_EQ(Count("MdlAnimSetSlot 1 5 1") + Count("MdlAnimSetSlot 1 6 1"), c.slotOne);
    }
}

TEST_F(BgfxRider, EveryOtherTrackGetsItsSlotFoundOrNot)
{
    names_ = {{"Raise Arm", 8}, {"Slide", 9}};
    BgfxParts p = {};
    Load(&p);
    EXPECT_EQ(p.animRaiseArm, 8);
    EXPECT_EQ(p.animSlide, 9);
    // The 37 calls are 2 with a track that was found and 35 with track 0, so a missing track still
    // has its slot written.
    EXPECT_EQ(Count("MdlAnimSetSlot"), 37);
    EXPECT_EQ(Count("MdlAnimSetSlot 1 8 4"), 1);
    EXPECT_EQ(Count("MdlAnimSetSlot 1 0 "), 35);
}

TEST_F(BgfxRider, PaintsAndTheirFallbacks)
{
    AddPaint(&gRiderPaints, 0, "Suit2");
    AddPaint(&gHelmetPaints, 0, "Gold");
    struct Case {
        const char* riderPaint;
        const char* helmetPaint;
        const char* riderTextures;
        const char* helmetTextures;
    };
    // Names match without regard to case, and the path takes the catalogue's spelling: suit2 leads
    // to Suit2.pnt. An unknown or empty name falls back to the bike's paint, for rider and helmet
    // separately.
    const Case cases[] = {
        {"suit2", "GOLD", "'rider\\riders\\r\\paints\\Suit2.pnt'", "'rider\\helmets\\h\\paints\\Gold.pnt'"},
        {"unknown", "", "'bikes\\b\\paints\\blue.pnt'", "'bikes\\b\\paints\\blue.pnt'"},
        {"", "unknown", "'bikes\\b\\paints\\blue.pnt'", "'bikes\\b\\paints\\blue.pnt'"},
    };
    for (const Case& c : cases) {
        log_.clear();
        nextHandle_ = 0;
        BgfxParts p = {};
        Load(&p, "", "model", 0, c.riderPaint, c.helmetPaint);
        // The quotes belong to the searched text, so the whole path has to match and not just a
        // part of it.
        EXPECT_NE(Lines("MdlCreateFromFile")[0].find(c.riderTextures), std::string::npos) << c.riderPaint;
        EXPECT_NE(Lines("MdlCreateFromNodeSimple")[0].find(c.helmetTextures), std::string::npos) << c.helmetPaint;
    }
}

TEST_F(BgfxRider, TheCockpitSetPrefixesItsOwnKeysAndSharesTheRest)
{
    BgfxParts p = {};
    // The plain names head and leathers stay known, so a lookup under the wrong key would show up
    // as suit material 5 instead of 12.
    names_["chead"] = 11;
    names_["csuit"] = 12;
    Load(&p, "cockpit/");
    EXPECT_EQ(Lines("MdlCreateFromFile")[0], "MdlCreateFromFile 'rider\\riders\\r\\rc.edf' '' "
                                             "'bikes\\b\\paints\\blue.pnt' 0 -> 1");
    EXPECT_EQ(Lines("MdlCreateFromNodeSimple")[0], "MdlCreateFromNodeSimple 'rider\\helmets\\h\\hc.edf' "
                                                   "'bikes\\b\\paints\\blue.pnt' 1 'chead' 0 -> 2");
    EXPECT_EQ(Count("ShwAddCaster"), 0); // no prefixed shadow keys
    EXPECT_EQ(p.suitMaterial, 12);
    // The cockpit block has no visor key, so this comes from the top level of the helmet's file,
    // as the links and limits come from the rider's.
    EXPECT_EQ(p.visorMaterial, 4);
    EXPECT_EQ(Count("MdlAddAttachment"), 6);
    EXPECT_EQ(Count("MdlSetNodeOverride"), 2);
}

TEST_F(BgfxRider, TemporaryLevelHasNoCastersAndNoHelmetReflection)
{
    BgfxParts p = {};
    // The level chooses the block that is read, while the flag turns off casters and reflection.
    // They are separate arguments, so a caller has to pass both.
    Load(&p, "", "temporary", BGFX_TEMPORARY);
    EXPECT_EQ(Lines("MdlCreateFromFile")[0], "MdlCreateFromFile 'rider\\riders\\r\\r_low.edf' '' "
                                             "'bikes\\b\\paints\\blue.pnt' 0 -> 1");
    EXPECT_EQ(Count("ShwAddCaster"), 0);
    EXPECT_EQ(Count("MdlSetRenderTexture"), 0);
    log_.clear();
    BgfxParts q = {};
    // This flag stops the casters alone; the helmet keeps its reflection, unlike at the temporary
    // level.
    Load(&q, "", "model", BGFX_NO_SHADOWS);
    EXPECT_EQ(Count("ShwAddCaster"), 0);
    EXPECT_EQ(Count("MdlSetRenderTexture"), 1);
}

TEST_F(BgfxRider, MissingPiecesLoadWhatExists)
{
    BgfxParts p = {};
    BikeGfx owner = Owner();
    // Not in the catalogue: reported, nothing changed.
    EXPECT_EQ(BgfxLoadRider(&owner, &p, "", "model", "", "nobody", "h", "", "", "a", 0), 1);
    EXPECT_EQ(p.riderLoaded, 0);
    // The rider's name is looked up before the first model call, so an unknown one leaves no
    // half-built block to undo.
    EXPECT_TRUE(log_.empty());
    // Helmet and animation set not installed: the rider alone.
    EXPECT_EQ(BgfxLoadRider(&owner, &p, "", "model", "", "r", "nohelmet", "", "", "noset", 0), 0);
    EXPECT_NE(p.rider, 0);
    EXPECT_EQ(p.helmet, 0);
    EXPECT_EQ(Count("MdlFindAnimation"), 0);
    // The rider's folder gone: an empty block that counts as loaded.
    std::filesystem::remove_all("rider/riders/r");
    BgfxParts q = {};
    EXPECT_EQ(BgfxLoadRider(&owner, &q, "", "model", "", "r", "h", "", "", "a", 0), 0);
    EXPECT_EQ(q.riderLoaded, 1);
    EXPECT_EQ(q.rider, 0);
    // This is 0 and not 50: without the rider's file the default is not filled in either.
    EXPECT_EQ(q.maxLean, 0.0f);
}

TEST_F(BgfxRider, AHelmetNeedsItsRider)
{
    // The helmet's own file is there, but without a rider it has no node to hang on and is not
    // created.
    failFiles_ = {"rider\\riders\\r\\r.edf"};
    BgfxParts p = {};
    Load(&p);
    EXPECT_EQ(p.rider, 0);
    EXPECT_EQ(p.helmet, 0);
    // The flag tells that the load was gone through, not that there is a rider; p.rider has to be
    // tested for that.
    EXPECT_EQ(p.riderLoaded, 1);
}

} // namespace
