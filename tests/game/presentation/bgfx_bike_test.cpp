// A bike's part set from small gfx.cfg files: which keys each set reads, the
// links and their defaults, tyre frames, the flags, and the set operations
// on partly loaded and freed sets.
#include "game/presentation/bgfx_links.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

// Fixture for sets loaded from small cfg files. MakeBike fills the catalogues and writes the
// files, LoadSet turns them into a BgfxParts, and the tests compare its fields and the logged
// engine calls. Model handles count up from 1 in creation order, so the numbers in the expected
// text depend on which parts load and in what order.
class BgfxBike : public BgfxTest {
protected:
    // A bike "b" with every part and tyre "t"; extra lines join the chassis.
    void MakeBike(const std::string& chassisExtra = "", const std::string& cockpit = "")
    {
        // Adds new catalogue entries on each call, so a test that calls this in a loop frees
        // gBikes and gTyres at the end of each pass.
        AddBike("b");
        AddTyre("t");
        // chassisExtra lands inside the chassis block, just before its xform, so it must consist
        // of complete nested blocks. cockpit is appended after the last closing brace and has to
        // bring its own top-level block.
        Put("bikes/b/gfx.cfg", "tyres = t\n"
                               "chassis\n{\n model\n {\n  file = c.edf\n  name = body\n }\n"
                               " temporary\n {\n  file = low.edf\n }\n"
                               " shadow\n {\n  file = c_shadow.edf\n }\n"
                               " ambientshadow\n {\n  file = c_amb.edf\n }\n"
                               " leftpeg\n {\n  type = 1\n  pos\n  {\n   x = 0.2\n  }\n }\n" +
                                   chassisExtra +
                                   " xform\n {\n  y = 0.5\n }\n}\n"
                                   "front_wheel\n{\n model\n {\n  file = fw.edf\n }\n rim = rim\n}\n"
                                   "rear_wheel\n{\n model\n {\n  file = rw.edf\n }\n}\n"
                                   "steer\n{\n model\n {\n  file = s.edf\n }\n"
                                   " brakelever\n {\n  name = lever\n  axis = Y-\n  maxrot = 15\n }\n"
                                   " throttlegrip\n {\n  name = grip\n  axis = w\n }\n"
                                   " xform\n {\n  z = 1.5\n }\n}\n"
                                   "rider\n{\n xform\n {\n  x = 0.25\n }\n}\n" +
                                   cockpit);
        // compound3 is left out on purpose, so that compound4 lies behind a gap. Just the front
        // tyre has a shadow file, which is why the caster lists hold one tyre entry.
        Put("tyres/t/gfx.cfg",
            "front_wheel\n{\n model\n {\n  file = ft.edf\n }\n"
            " side_frame\n {\n  compound0 = 3\n  compound1 = 4\n  compound2 = 5\n  compound4 = 7\n }\n"
            " shadow\n {\n  file = ft_shadow.edf\n }\n}\n"
            "rear_wheel\n{\n model\n {\n  file = rt.edf\n }\n}\n");
        // Node numbers for the names the tests look up. The rear wheel names no rim, so its rim
        // node stays 0 although "rim" is known here.
        names_ = {{"lever", 3}, {"grip", 4}, {"rim", 5}, {"shockref", 6}};
    }
};

// With every part present the handles run: chassis 1, wheels 2 and 3, tyres 4 and 5, tyre shadow
// helpers 6 and 7, steer 8.
TEST_F(BgfxBike, TheOutsideSetLoadsEveryPartWithItsOwnFolderAndPaint)
{
    MakeBike();
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER, "bikes\\b\\paints\\red.pnt"));
    // The jump from 5 to 8 is the two helpers, which are made by another call and so don't appear
    // in this list. The bike's paint is passed for the tyres as well, while the folder of each
    // file is that of its own cfg.
    EXPECT_EQ(Lines("MdlCreateFromFile "),
              (std::vector<std::string>{
                  "MdlCreateFromFile 'bikes\\b\\c.edf' 'body' 'bikes\\b\\paints\\red.pnt' 0 -> 1",
                  "MdlCreateFromFile 'bikes\\b\\fw.edf' '' 'bikes\\b\\paints\\red.pnt' 0 -> 2",
                  "MdlCreateFromFile 'bikes\\b\\rw.edf' '' 'bikes\\b\\paints\\red.pnt' 0 -> 3",
                  "MdlCreateFromFile 'tyres\\t\\ft.edf' '' 'bikes\\b\\paints\\red.pnt' 0 -> 4",
                  "MdlCreateFromFile 'tyres\\t\\rt.edf' '' 'bikes\\b\\paints\\red.pnt' 0 -> 5",
                  "MdlCreateFromFile 'bikes\\b\\s.edf' '' 'bikes\\b\\paints\\red.pnt' 0 -> 8",
              }));
    EXPECT_EQ(p.chassis, 1);
    EXPECT_EQ(p.wheel[0], 2);
    EXPECT_EQ(p.tyreShadowHelper[0], 6);
    EXPECT_EQ(p.steer, 8);
    EXPECT_EQ(p.frontSusp, 0); // no keys: no part, and nothing asked of the engine
    EXPECT_EQ(p.rimNode[0], 5);
    EXPECT_EQ(p.rimNode[1], 0);
    EXPECT_EQ(p.chassisXform.y, 0.5f);
    EXPECT_EQ(p.steerXform.z, 1.5f);
    // Casters from the part's own folder; the tyres' helpers carry theirs.
    EXPECT_EQ(Lines("ShwAddCasterFolders"), (std::vector<std::string>{
                                                "ShwAddCasterFolders 901 4 'tyres\\t\\ft_shadow.edf' ''",
                                                "ShwAddCasterFolders 901 1 'bikes\\b\\c_shadow.edf' ''",
                                            }));
    EXPECT_EQ(Lines("ShwSingleAddCasterFolders"),
              (std::vector<std::string>{"ShwSingleAddCasterFolders 902 1 'bikes\\b\\c_amb.edf' ''"}));
    // Reflections on the six bike bodies, never on tyres or helpers.
    EXPECT_EQ(Lines("MdlSetRenderTexture"),
              (std::vector<std::string>{"MdlSetRenderTexture 1 904", "MdlSetRenderTexture 2 904",
                                        "MdlSetRenderTexture 3 904", "MdlSetRenderTexture 8 904",
                                        "MdlSetRenderTexture 0 904", "MdlSetRenderTexture 0 904"}));
}

TEST_F(BgfxBike, KeysAxesAndLinkDefaults)
{
    // Each case adds its own text to the chassis block and lists what the set must hold after the
    // load.
    struct Case {
        const char* what;
        std::string chassis;
        int shockAttach, shockAxis, chainNoRot;
        const char* chainLink; // the link's log line, "" for none
    };
    // The chain cases put the rotation on both sides of the cutoff: 0.05 is dropped, which logs
    // "-" for the rotation and sets chainNoRot, while 0.2 is passed on unchanged.
    const Case cases[] = {
        {"no shock key: no link and axis 0 (the default is the shock's)", "", 0, 0, 0, ""},
        {"shock without slide axis: axis 2", " shock\n {\n  name = sh\n  refobj = shockref\n }\n", 1, 2, 0, ""},
        {"axis text in any case", " shock\n {\n  name = sh\n  slideaxis = X-\n }\n", 1, 4, 0, ""},
        {"unknown axis text keeps the default", " shock\n {\n  name = sh\n  slideaxis = w\n }\n", 1, 2, 0, ""},
        {"short chain rotation: no rotation", " chain\n {\n  name = ch\n  rot\n  {\n   z = 0.05\n  }\n }\n", 0, 0, 1,
         "MdlAddAttachment 3 'ch' (0 0 0) - 'ch' 'ch' -> 1"},
        {"longer chain rotation is kept", " chain\n {\n  name = ch\n  rot\n  {\n   z = 0.2\n  }\n }\n", 0, 0, 0,
         "MdlAddAttachment 3 'ch' (0 0 0) (0 0 0.2) 'ch' 'ch' -> 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Handles and link numbers have to start afresh in each pass, or the rear wheel would no
        // longer be model 3 and its first link no longer 1, as the expected text has it.
        log_.clear();
        links_.clear();
        nextHandle_ = 0;
        MakeBike(c.chassis);
        BikeGfx owner = Owner();
        BgfxParts p = {};
        ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER));
        EXPECT_EQ(p.shockAttach, c.shockAttach);
        EXPECT_EQ(p.shockSlideAxis, c.shockAxis);
        EXPECT_EQ(p.chainNoRot, c.chainNoRot);
        // The chain hangs on the rear wheel, handle 3. The number in the prefix keeps the shock's
        // link, which goes on the chassis, out of the count.
        const auto chain = Lines("MdlAddAttachment 3 ");
        EXPECT_EQ(chain.size(), c.chainLink[0] != '\0' ? 1u : 0u);
        // A failed EXPECT does not end the test, so the list is checked again before its first
        // element is read.
        if (!chain.empty()) {
            EXPECT_EQ(chain[0], c.chainLink);
        }
        CatArrayFree(&gBikes);
        CatArrayFree(&gTyres);
    }
}

// Here refobj names the node the link hangs on, and name is the shock itself. pos and rot go to
// the engine with the link, whereas link and reflength are just kept in the set.
TEST_F(BgfxBike, ShockLinkHangsOnItsReferenceNodeAndTurnedNodesReadTheirAxes)
{
    MakeBike(" shock\n {\n  name = sh\n  refobj = shockref\n  pos\n  {\n   y = 0.1\n  }\n"
             "  rot\n  {\n   x = 30\n  }\n  link\n  {\n   z = 0.3\n  }\n  reflength = 0.4\n }\n");
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER));
    EXPECT_EQ(Lines("MdlAddAttachment"),
              (std::vector<std::string>{"MdlAddAttachment 1 'shockref' (0 0.1 0) (30 0 0) 'sh' 'sh' -> 1"}));
    EXPECT_EQ(p.shockRefNode, 6);
    EXPECT_EQ(p.shockLink.z, 0.3f);
    EXPECT_EQ(p.shockRefLength, 0.4f);
    // The lever and the grip come from the steer block that MakeBike always writes. Their nodes
    // are the numbers given in names_.
    EXPECT_EQ(p.brakeLever.node, 3);
    EXPECT_EQ(p.brakeLever.axis, BGFX_AXIS_Y | BGFX_AXIS_NEG);
    EXPECT_EQ(p.brakeLever.maxRot, 15.0f);
    EXPECT_EQ(p.throttleGrip.node, 4);
    EXPECT_EQ(p.throttleGrip.axis, 0); // "w" is no axis
}

// Compounds are read in order from 0 until a key is missing. The file has 0, 1, 2 and 4, so
// reading ends at 3 and the 7 of compound4 never arrives.
TEST_F(BgfxBike, CompoundFramesStopAtTheFirstGap)
{
    MakeBike();
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_TEMPORARY | BGFX_NO_RIDER));
    // Read at the substitute level too.
    const int expected[BGFX_COMPOUNDS] = {3, 4, 5, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < BGFX_COMPOUNDS; c++)
        EXPECT_EQ(p.sideFrame[0][c], expected[c]) << c;
}

// The prefix goes in front of the keys for models and nodes, so a part without a cockpit block is
// not loaded. The xform offsets are still read from the plain keys: this cockpit block has none,
// yet the steer gets 1.5.
TEST_F(BgfxBike, TheCockpitSetReadsPrefixedKeysAndSharesTheOffsets)
{
    MakeBike("", "cockpit\n{\n steer\n {\n  model\n  {\n   file = cs.edf\n  }\n"
                 "  brakelever\n  {\n   name = grip\n  }\n }\n}\n");
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "cockpit/", BGFX_NO_RIDER));
    // The tyre helpers (1 and 2) come with the tyre file, tyres or not.
    EXPECT_EQ(Lines("MdlCreateFromFile "),
              (std::vector<std::string>{"MdlCreateFromFile 'bikes\\b\\cs.edf' '' '' 0 -> 3"}));
    EXPECT_EQ(p.steer, 3);
    EXPECT_EQ(p.brakeLever.node, 4); // the cockpit's name, not the outside "lever"
    EXPECT_EQ(p.steerXform.z, 1.5f);
    EXPECT_EQ(p.chassisXform.y, 0.5f);
    EXPECT_EQ(p.tyre[0], 0); // the tyre keys of the cockpit set are absent
}

// The two casters are the front tyre's and the chassis's. The rider has no shadow file and gets no
// reflection, so loading it changes neither count.
TEST_F(BgfxBike, FlagsDecideLevelCastersReflectionsAndRider)
{
    struct Case {
        int flags;
        const char* chassisFile;
        int casters, reflections, riders;
        float riderX, pegX;
    };
    // Without the rider its offset and the pegs are not read either and stay 0. The substitute
    // level takes the temporary files and goes without casters and reflections, but still loads
    // the rider.
    const Case cases[] = {
        {0, "'bikes\\b\\c.edf'", 2, 6, 1, 0.25f, 0.2f},
        {BGFX_NO_SHADOWS, "'bikes\\b\\c.edf'", 0, 6, 1, 0.25f, 0.2f},
        {BGFX_NO_RIDER, "'bikes\\b\\c.edf'", 2, 6, 0, 0, 0},
        {BGFX_TEMPORARY, "'bikes\\b\\low.edf'", 0, 0, 1, 0.25f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        log_.clear();
        nextHandle_ = 0;
        MakeBike();
        AddRider("r");
        Put("rider/riders/r/gfx.cfg", "model\n{\n file = r.edf\n}\ntemporary\n{\n file = r_low.edf\n}\n");
        BikeGfx owner = Owner();
        BgfxParts p = {};
        ASSERT_TRUE(LoadSet(&owner, &p, "", c.flags));
        // "MdlCreateFromFile " is 18 characters long, so finding the name at 18 means that it is
        // the first argument. Index 0 also requires the chassis to be the first model made.
        EXPECT_EQ(Lines("MdlCreateFromFile ")[0].find(c.chassisFile), 18u);
        EXPECT_EQ(Count("ShwAddCasterFolders"), c.casters);
        // The helpers exist to carry the tyres' shadows, so a set without casters creates none.
        EXPECT_EQ(Count("MdlCreateHelper"), c.casters != 0 ? 2 : 0);
        EXPECT_EQ(Count("MdlSetRenderTexture"), c.reflections);
        EXPECT_EQ(p.riderLoaded, c.riders);
        EXPECT_EQ(p.rider != 0, c.riders == 1);
        EXPECT_EQ(p.riderXform.x, c.riderX);
        EXPECT_EQ(p.leftPeg.pos.x, c.pegX);
        // The peg's type in the file is 1, which happens to equal the rider count: read along with
        // the rider, 0 otherwise.
        EXPECT_EQ(p.leftPeg.type, c.riders);
        CatArrayFree(&gBikes);
        CatArrayFree(&gTyres);
        CatArrayFree(&gRiderModels);
    }
}

// A tyre that cannot be found must not fail the load: LoadSet still returns true and the bike's
// own parts are there.
TEST_F(BgfxBike, MissingTyreOrItsFileDropsOnlyTheTyres)
{
    MakeBike();
    BikeGfx owner = Owner();
    BgfxParts p = {};
    // A tyre folder the catalogue does not know.
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER, "", "b", "other"));
    EXPECT_NE(p.chassis, 0);
    EXPECT_EQ(p.tyre[0], 0);
    EXPECT_EQ(p.tyreShadowHelper[0], 0);
    EXPECT_EQ(p.sideFrame[0][0], 0);
    // Known but without its gfx.cfg.
    std::filesystem::remove("tyres/t/gfx.cfg");
    BgfxParts q = {};
    ASSERT_TRUE(LoadSet(&owner, &q, "", 0));
    EXPECT_NE(q.steer, 0);
    EXPECT_EQ(q.tyre[1], 0);
    EXPECT_EQ(q.riderLoaded, 0); // no rider model in the catalogue
}

// The link's name serves as the node to hang on and as the attached object. Without a rot block
// the rotation is logged as "-". That no link appears without the key shows in the shock test,
// whose list holds the shock's link alone.
TEST_F(BgfxBike, ThePedalLinkNeedsItsKey)
{
    MakeBike(" rearbrakepedal\n {\n  link = rod\n  linkpos\n  {\n   x = 0.1\n  }\n"
             "  mastercylinder\n  {\n   y = 0.2\n  }\n }\n");
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER));
    EXPECT_EQ(Lines("MdlAddAttachment"),
              (std::vector<std::string>{"MdlAddAttachment 1 'rod' (0.1 0 0) - 'rod' 'rod' -> 1"}));
    EXPECT_EQ(p.pedalLink, 1);
    EXPECT_EQ(p.masterCylinder.y, 0.2f);
}

TEST_F(BgfxBike, LinkMarkersComeWithTheDebugSettingAndGoWithTheSet)
{
    MakeBike(" rearbrakepedal\n {\n  link = rod\n }\n"
             " chain\n {\n  name = ch\n  rot\n  {\n   z = 0.2\n  }\n }\n");
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        // The marker list is shared by all sets, so it is emptied first to make the counts below
        // those of this set.
        BgfxFreeAttachments();
        gGlobalSettings.debugLinks = setting;
        BikeGfx owner = Owner();
        BgfxParts p = {};
        ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER));
        // One marker for the pedal link and one for the chain, or none with the setting off. This
        // is an ASSERT because the entries are read by index next.
        ASSERT_EQ(BgfxAttachmentCount(), setting * 2);
        if (setting == 1) {
            EXPECT_EQ(BgfxGetAttachment(0)->model, p.chassis);
            EXPECT_EQ(BgfxGetAttachment(1)->model, p.wheel[1]);
            // The chain's rotation of 0.2 is long enough to be kept, so its marker has a
            // direction.
            EXPECT_EQ(BgfxGetAttachment(1)->hasDir, 1);
        }
        BgfxFreeModels(&p);
        EXPECT_EQ(BgfxAttachmentCount(), 0);
    }
    // The setting is global and would otherwise stay on for the tests that follow.
    gGlobalSettings.debugLinks = 0;
    BgfxFreeAttachments();
}

TEST_F(BgfxBike, FreeingZeroesTheHandlesSoASecondFreeDeletesNothing)
{
    MakeBike();
    BikeGfx owner = Owner();
    BgfxParts p = {};
    ASSERT_TRUE(LoadSet(&owner, &p, "", BGFX_NO_RIDER));
    BgfxFreeModels(&p);
    // Deletion goes wheel by wheel, each with its tyre and helper, and not in creation order.
    // Parts with handle 0 are skipped, which is also why the second call below adds nothing to the
    // eight.
    EXPECT_EQ(Lines("MdlDelete"),
              (std::vector<std::string>{"MdlDelete 1", "MdlDelete 2", "MdlDelete 4", "MdlDelete 6", "MdlDelete 3",
                                        "MdlDelete 5", "MdlDelete 7", "MdlDelete 8"}));
    EXPECT_EQ(p.chassis, 0);
    EXPECT_EQ(p.tyreShadowHelper[1], 0);
    EXPECT_EQ(p.steer, 0);
    BgfxFreeModels(&p);
    EXPECT_EQ(Count("MdlDelete"), 8);
}

TEST_F(BgfxBike, ShowKeepsTheRiderHiddenOnRequestAndViewsReachEveryInstance)
{
    // No files are needed here: four handles are set by hand and the other parts stay 0.
    BgfxParts p = {};
    p.chassis = 1;
    p.tyre[1] = 2;
    p.rider = 3;
    p.helmet = 4;
    // The second argument asks for the rider to stay hidden, and the helmet goes with it. The
    // bike's parts are shown either way.
    BgfxShow(&p, 1);
    EXPECT_EQ(Lines("MdlSetHidden 1 "), (std::vector<std::string>{"MdlSetHidden 1 0"}));
    EXPECT_EQ(Lines("MdlSetHidden 2 "), (std::vector<std::string>{"MdlSetHidden 2 0"}));
    EXPECT_EQ(Lines("MdlSetHidden 3 "), (std::vector<std::string>{"MdlSetHidden 3 1"}));
    EXPECT_EQ(Lines("MdlSetHidden 4 "), (std::vector<std::string>{"MdlSetHidden 4 1"}));
    log_.clear();
    BgfxShow(&p, 0);
    EXPECT_EQ(Lines("MdlSetHidden 4 "), (std::vector<std::string>{"MdlSetHidden 4 0"}));
    log_.clear();
    BgfxHide(&p);
    // Twelve calls for four models: handles of 0 are passed on too, so the count is that of the
    // set's parts and not of the loaded ones.
    EXPECT_EQ(Count("MdlSetHidden"), 12);
    EXPECT_EQ(Lines("MdlSetHidden 3 "), (std::vector<std::string>{"MdlSetHidden 3 1"}));
    // The first setter reaches the engine as MdlSetHiddenInView and the second as
    // MdlSetOnlyInView, each with the value unchanged.
    BgfxSetPartsValueA(&p, 2);
    BgfxSetPartsValueB(&p, 3);
    EXPECT_EQ(Lines("MdlSetHiddenInView 4 "), (std::vector<std::string>{"MdlSetHiddenInView 4 2"}));
    EXPECT_EQ(Lines("MdlSetOnlyInView 2 "), (std::vector<std::string>{"MdlSetOnlyInView 2 3"}));
    EXPECT_EQ(Count("MdlSetOnlyInView"), 12);
}

} // namespace
