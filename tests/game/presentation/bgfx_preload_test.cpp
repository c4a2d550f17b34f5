// Reading ahead into the catalogue over fixture trees made from the demo
// bike: the level each bike and tyre gets, the shared substitutes, the
// bounds of each kind, and files that are missing or hold too much.
#include "tests/game/presentation/preload_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// The demo bike's and tyre's files without the substitute they name.
std::string DemoFile(const char* path)
{
    // Reads the project's own copy, not one from the fixture tree. Binary mode leaves line ends as
    // stored, and a file that cannot be opened gives an empty string instead of an error.
    std::ifstream in(std::string(MORVALE_SOURCE_DIR "/data/") + path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key carries its line end, so the whole line goes and no blank one stays behind. Without
    // a match the text comes back unchanged.
    const std::string key = "temporary = demo_light\n";
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.erase(at, key.size());
    return text;
}

// Both blocks name the same light.edf but different scenes, so one reading of this substitute
// makes two Res calls.
constexpr char kLightBike[] = "chassis\n{\n temporary\n {\n  file = light.edf\n  name = chassis\n }\n}\n"
                              "front_wheel\n{\n temporary\n {\n  file = light.edf\n  name = wheel\n }\n}\n";

// The bikes enter the catalogue in the order of their numbers, so index 8 is b8. The tests rely on
// this when they preload by index.
class BgfxPreload : public PreloadTest {
protected:
    // Eleven bikes on the demo bike's models: b0..b7 with no substitute
    // named, b8 and b9 naming "light", b10 with an empty "temporary" key.
    void SetUp() override
    {
        PreloadTest::SetUp();
        const std::string demo = DemoFile("bikes/demo1000/gfx.cfg");
        for (int i = 0; i < 11; i++) {
            const std::string name = "b" + std::to_string(i);
            std::string extra;
            if (i == 8 || i == 9)
                extra = "temporary = light\n";
            else if (i == 10)
                extra = "temporary =\n";
            // The extra line stands in front of the demo text, outside its blocks, so it is read
            // as a top-level key.
            Put("bikes/" + name + "/gfx.cfg", extra + demo);
            Add(&gBikes, name.c_str());
        }
        // The tyre loses its substitute's name as well, so at the light level it is left with its
        // own scenes.
        Put("tyres/demo_slicks/gfx.cfg", DemoFile("tyres/demo_slicks/gfx.cfg"));
        Add(&gTyres, "demo_slicks");
        Put("misc/temporary/bikes/light/gfx.cfg", kLightBike);
    }
    static const BikeModelDesc& Desc(int bike) { return gBikes.items[bike].gfxDesc; }
};

TEST_F(BgfxPreload, TheTenFirstGetFullModelsAndTheEleventhItsOwnLightScenes)
{
    // The order matters: the ten full places go to the first ten calls, so b10 is the one left
    // over. Its call still returns 0, since a lower level is no failure.
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(BgfxPreloadBike(i, 0), 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Desc(i).state, DESC_FULL) << i;
    // b10's own file at the light level: its "temporary" scenes.
    EXPECT_EQ(Desc(10).state, DESC_OWN_LIGHT);
    EXPECT_EQ(Count("Res 'bikes\\b10\\demo1000.edf' 'chassis_low'"), 2); // model and shadow
    // The .hrc file belongs to the full reading. b10 does not get that far, while b9 does in spite
    // of the substitute it names, because it is still among the first ten.
    EXPECT_EQ(Count("Res 'bikes\\b10\\chassis.hrc'"), 0);
    EXPECT_EQ(Count("Res 'bikes\\b9\\chassis.hrc'"), 1);
    // b8 and b9 were served in full, so nothing has asked for the shared substitute yet.
    EXPECT_EQ(gTempBikes.count, 0);

    // What the full reading keeps of the demo bike.
    const BikeModelDesc& d = Desc(0);
    EXPECT_NE(d.chassisRes, 0);
    EXPECT_NE(d.chassisAmbientRes, 0);
    EXPECT_NE(d.wheelRes[1], 0);
    EXPECT_NE(d.rearSuspShadowRes, 0);
    EXPECT_STREQ(d.rearBrakePedal.name, "pedal");
    EXPECT_STREQ(d.throttleGrip.name, "grip");
    EXPECT_EQ(std::strcmp(gBikes.items[0].tyreFolder, "demo_slicks"), 0);

    // The one tyre all bikes share is read once, at full level.
    const TyreModelDesc& t = gTyres.items[0].gfxDesc;
    EXPECT_EQ(t.state, DESC_FULL);
    // Eleven bikes lead to this tyre, yet the count is 1: once it is at full level, later bikes do
    // not read it again.
    EXPECT_EQ(Count("Res 'tyres\\demo_slicks\\front.hrc'"), 1);
    EXPECT_EQ(Count("Res 'tyres\\demo_slicks\\demo_slicks.edf' 'front_shadow'"), 1);
    EXPECT_STREQ(t.sideTexture[0], "tyre_side");
    EXPECT_STREQ(t.treadTexture[1], "tyre_tread");

    // Sounds: ten bikes hold theirs, the eleventh is refused.
    int withSounds = 0;
    for (int i = 0; i < 11; i++)
        withSounds += gBikes.items[i].sfxPreloaded;
    EXPECT_EQ(withSounds, 10);
    EXPECT_EQ(gBikes.items[10].sfxPreloaded, 0);
    // Asked directly, the sound preload reports the refusal with 1. BgfxPreloadBike returned 0 for
    // the same bike above, so going without sounds does not make a bike's preload fail.
    EXPECT_EQ(BsndPreloadBikeSfx(10, "bikes\\b10"), 1);
}

TEST_F(BgfxPreload, OneSubstituteServesTheBikesThatNameIt)
{
    // The second argument 1 asks for the light level, so even b0 gets no full models, although all
    // ten places are free.
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(BgfxPreloadBike(i, 1), 0);
    ASSERT_EQ(gTempBikes.count, 1);
    EXPECT_EQ(gTempBikes.capacity, 1);
    EXPECT_STREQ(gTempBikes.items[0].tempName, "light");
    EXPECT_EQ(gTempBikes.items[0].state, DESC_SHARED);
    EXPECT_NE(gTempBikes.items[0].chassisRes, 0);
    for (int i : {8, 9}) {
        EXPECT_EQ(Desc(i).state, DESC_SHARED);
        EXPECT_STREQ(Desc(i).tempName, "light");
        // The handles live in the shared entry; the bike holds the state and the name that leads
        // there. Handles copied into both bikes would have several owners and could be freed more
        // than once.
        EXPECT_EQ(Desc(i).chassisRes, 0);
    }
    EXPECT_EQ(Count("Res 'misc\\temporary\\bikes\\light\\light.edf' 'chassis'"), 1);
    // The prefix takes in both scenes, chassis and wheel. Reading the substitute a second time for
    // b9 would make this 4.
    EXPECT_EQ(Count("Res 'misc\\temporary\\bikes\\light\\"), 2);
    // Without a substitute named, a bike reads its own light scenes.
    EXPECT_EQ(Desc(0).state, DESC_OWN_LIGHT);
    // b10's key is present but empty, which counts the same as having no key.
    EXPECT_EQ(Desc(10).state, DESC_OWN_LIGHT);
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_OWN_LIGHT);
    // Substitute-only preloads read no sounds.
    EXPECT_EQ(Count("Wav"), 0);
    EXPECT_EQ(gBikes.items[0].sfxPreloaded, 0);
}

TEST_F(BgfxPreload, SubstitutesThatCannotServeLeaveTheBikeUnloaded)
{
    const std::string demo = DemoFile("bikes/demo1000/gfx.cfg");
    // A folder that does not exist, and a name longer than the field, which
    // must not be cut into some other substitute's name.
    Put("bikes/b0/gfx.cfg", "temporary = missing\n" + demo);
    Put("bikes/b1/gfx.cfg", "temporary = light" + std::string(40, 'x') + "\n" + demo);
    Put("misc/temporary/bikes/light" + std::string(26, 'x') + "/gfx.cfg", kLightBike);
    for (int i : {0, 1}) {
        EXPECT_EQ(BgfxPreloadBike(i, 1), 0);
        // The call returned 0 although nothing was loaded, so a caller learns of it from the state
        // and not from the result.
        EXPECT_EQ(Desc(i).state, DESC_NONE) << i;
        EXPECT_STREQ(Desc(i).tempName, "") << i;
    }
    EXPECT_EQ(gTempBikes.count, 0);
    // A named substitute that cannot serve does not send the bike to its own light scenes, even
    // though the demo text has them.
    EXPECT_EQ(Count("Res 'bikes\\b"), 0);
}

TEST_F(BgfxPreload, ALongNodeNameIsKeptAsNoName)
{
    // The two names, 150 and 99 characters long, lie on either side of the limit. The longer one
    // is dropped whole, since a shortened name could point at a different node.
    Put("bikes/b0/gfx.cfg", "steer\n{\n throttlegrip\n {\n  name = " + std::string(150, 'g') +
                                "\n  maxrot = 30\n }\n brakelever\n {\n  name = " + std::string(99, 'b') + "\n }\n}\n");
    BgfxPreloadBike(0, 0);
    EXPECT_STREQ(Desc(0).throttleGrip.name, "");
    // Losing the name costs nothing else in the block: the rotation that follows it is still read.
    EXPECT_EQ(Desc(0).throttleGrip.maxRot, 30);
    EXPECT_EQ(std::string(Desc(0).brakeLever.name), std::string(99, 'b'));
}

TEST_F(BgfxPreload, APreloadedBikeDoesNotLookAtItsTyreAgain)
{
    BgfxPreloadBike(0, 0);
    ASSERT_EQ(gTyres.items[0].gfxDesc.state, DESC_FULL);
    gTyres.items[0].gfxDesc = TyreModelDesc{}; // released meanwhile
    log_.clear();
    // Bike 0 is still at full level, so this call ends before it gets to the tyre, and the emptied
    // description stays empty.
    BgfxPreloadBike(0, 0);
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_NONE);
    EXPECT_EQ(Count("Res"), 0);
    // Another bike on that tyre brings it back.
    BgfxPreloadBike(1, 0);
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_FULL);
}

// Adds nothing to the base, so the catalogue starts without the eleven bikes above and index 0 can
// be the demo bike.
class PreloadDemo : public PreloadTest {};

// Beyond the full ones the demo bike and tyre take the shared substitute
// they name, whose files are on disk in the program's folder.
TEST_F(PreloadDemo, TheDemoSubstitutesLoadFromRealFiles)
{
    // Both roots may fill the same folder. Without the overwrite option the second copy would
    // throw on the first file that is already there.
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    const std::string src = MORVALE_SOURCE_DIR "/data/", gen = MORVALE_BINARY_DIR "/generated/";
    for (const char* folder : {"bikes/demo1000", "tyres/demo_slicks", "misc/temporary"}) {
        // fs::copy makes the last folder of a path but not its parents, so the whole chain is made
        // first.
        fs::create_directories(folder);
        // The order decides a clash: the generated files are copied last and replace those from
        // the source tree. A root may lack a folder, and fs::copy would throw on it, hence the
        // test.
        for (const std::string& root : {src, gen})
            if (fs::exists(root + folder))
                fs::copy(root + folder, folder, opts);
    }
    Add(&gBikes, "demo1000");
    Add(&gTyres, "demo_slicks");
    checkFiles_ = true;
    // One call fills both shared lists, because the bike's preload goes on to its tyre.
    ASSERT_EQ(BgfxPreloadBike(0, 1), 0);
    EXPECT_EQ(gBikes.items[0].gfxDesc.state, DESC_SHARED);
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_SHARED);
    ASSERT_EQ(gTempBikes.count, 1);
    ASSERT_EQ(gTempTyres.count, 1);
    const BikeModelDesc& b = gTempBikes.items[0];
    for (int res : {b.chassisRes, b.chassisShadowRes, b.chassisAmbientRes, b.steerRes, b.frontSuspRes, b.rearSuspRes,
                    b.wheelRes[0], b.wheelRes[1]})
        EXPECT_NE(res, 0);
    EXPECT_STREQ(b.rimName[0], "rim");
    const TyreModelDesc& t = gTempTyres.items[0];
    for (int res : {t.wheelRes[0], t.wheelRes[1], t.wheelShadowRes[0], t.wheelShadowRes[1]})
        EXPECT_NE(res, 0);
    // The calls are counted by scene and not by file, so one model file shows up 13 times for a
    // single substitute.
    EXPECT_EQ(Count("Res 'misc\\temporary\\bikes\\demo_light\\demo1000.edf'"), 13);
}

class PreloadRider : public PreloadTest {};

TEST_F(PreloadRider, EachKindStopsAtItsBound)
{
    struct Case {
        const char* kind;
        int bound;
        // Plain function pointers fit because the lambdas below capture nothing. The rider's
        // preload needs such a lambda to fill in its flags argument with 0.
        int (*preload)(int);
        void (*add)(int);
    };
    const Case cases[] = {
        {"riders", 2, [](int i) { return BgfxPreloadRider(i, 0); },
         [](int i) { Add(&gRiderModels, ("r" + std::to_string(i)).c_str()); }},
        {"animations", 3, BgfxPreloadAnimations, [](int i) { Add(&gAnimations, ("r" + std::to_string(i)).c_str()); }},
        {"helmets", 5, BgfxPreloadHelmet, [](int i) { Add(&gHelmets, ("r" + std::to_string(i)).c_str()); }},
        {"stands", 5, BgfxPreloadStand, [](int i) { Add(&gStands, ("r" + std::to_string(i)).c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The loop includes the bound itself, so there is one item too many: helmets, with bound
        // 5, get r0 to r5.
        for (int i = 0; i <= c.bound; i++) {
            // Stands lie under misc, the other kinds under rider: index 0 gives misc/stands/r0 or
            // rider/helmets/r0. The std::string around the kind makes the comparison go by text
            // and not by address.
            const std::string folder = std::string(c.kind == std::string("stands") ? "misc/stands/" : "rider/") +
                                       (c.kind == std::string("stands") ? "" : std::string(c.kind) + "/") + "r" +
                                       std::to_string(i);
            Put(folder + "/gfx.cfg", "model = m.edf\n");
            c.add(i);
        }
        for (int i = 0; i < c.bound; i++)
            EXPECT_EQ(c.preload(i), 0) << i;
        // This works only after the loop above has taken all the places; asked earlier, the same
        // item would have been let in.
        EXPECT_EQ(c.preload(c.bound), 1);
        // An item already preloaded is no new one.
        EXPECT_EQ(c.preload(0), 0);
    }
    // Index 2 is the third rider, one past the bound of 2. A refused item is left without flag or
    // handle.
    EXPECT_EQ(gRiderModels.items[2].preloaded, 0);
    EXPECT_EQ(gRiderModels.items[2].modelRes, 0);
    EXPECT_EQ(gStands.items[5].preloaded, 0);
}

TEST_F(PreloadRider, FileLimitsKeepTheFirstEntries)
{
    // The first key has no number and the second is anim2, so key n names file a(n-1): anim100
    // names a99.anm, the last one kept.
    std::string anims = "anim = a0.anm\n";
    for (int n = 2; n <= 120; n++)
        anims += "anim" + std::to_string(n) + " = a" + std::to_string(n - 1) + ".anm\n";
    Put("rider/animations/set/gfx.cfg", anims);
    Add(&gAnimations, "set");
    std::string rider = "model\n{\n file = rider.edf\n name = body\n}\nshadow\n{\n file = sh.edf\n}\n"
                        "lefthand\n{\n refobj = hand_l\n pos\n {\n  x = 0.5\n }\n endeffector = wrist\n}\n";
    // The maximum repeats the index, so entry 19 can be recognised by its value as well as by its
    // node name.
    for (int n = 0; n < 25; n++)
        rider += "constraint" + std::to_string(n) + "\n{\n obj = n" + std::to_string(n) +
                 "\n x\n {\n  max = " + std::to_string(n) + "\n }\n}\n";
    Put("rider/riders/r/gfx.cfg", rider);
    Add(&gRiderModels, "r");

    EXPECT_EQ(BgfxPreloadAnimations(0), 0);
    EXPECT_EQ(gAnimations.items[0].animCount, 100);
    // Entries past the hundredth are not loaded and then dropped; they are not asked for at all.
    EXPECT_EQ(Count("Anim"), 100);
    EXPECT_EQ(Count("Anim 'rider\\animations\\set\\a99.anm'"), 1);
    EXPECT_NE(gAnimations.items[0].animRes[99], 0);

    EXPECT_EQ(BgfxPreloadRider(0, 0), 0);
    const RiderModelInfo& r = gRiderModels.items[0];
    EXPECT_EQ(r.constraintCount, 20);
    EXPECT_STREQ(r.constraints[19].node, "n19");
    EXPECT_EQ(r.constraints[19].xMax, 19);
    // The rider's file says nothing about leaning, so 50 is the default.
    EXPECT_EQ(r.maxLean, 50.0f);
    EXPECT_STREQ(r.leftHand.refName, "hand_l");
    EXPECT_EQ(r.leftHand.pos.x, 0.5f);
    EXPECT_EQ(Count("Res 'rider\\riders\\r\\rider.edf' 'body'"), 1);
    EXPECT_EQ(Count("Simple 'rider\\riders\\r\\sh.edf'"), 1);
}

TEST_F(PreloadRider, AnAnimationThatFailsEndsTheSetAndTheSubstituteRiderCastsNoShadow)
{
    Put("rider/animations/set/gfx.cfg", "anim = a.anm\nanim2 = bad.anm\nanim3 = c.anm\n");
    Add(&gAnimations, "set");
    // The key needs backslashes because the preloads join their paths that way; forward slashes
    // would not match.
    failFiles_.insert("rider\\animations\\set\\bad.anm");
    BgfxPreloadAnimations(0);
    EXPECT_EQ(gAnimations.items[0].animCount, 1);
    // c.anm could be loaded, but the set ends at the first failure, so this slot stays 0 and does
    // not take the next animation.
    EXPECT_EQ(gAnimations.items[0].animRes[1], 0);
    EXPECT_EQ(gAnimations.items[0].preloaded, 1);

    Put("rider/riders/r/gfx.cfg", "temporary\n{\n file = low.edf\n}\nshadow\n{\n file = sh.edf\n}\n");
    Add(&gRiderModels, "r");
    BgfxPreloadRider(0, 16); // BGFX_TEMPORARY
    // The file has no model block. The flag is what makes the preload read the temporary block
    // instead.
    EXPECT_EQ(Count("Res 'rider\\riders\\r\\low.edf'"), 1);
    EXPECT_EQ(Count("Simple"), 0);
}

TEST_F(PreloadRider, AMissingHelmetFileCountsAndAMissingStandFileIsTriedAgain)
{
    Add(&gHelmets, "h");
    // The helmet has no gfx.cfg, yet it is marked as preloaded with handle 0, so code that draws a
    // preloaded helmet must allow for having no model.
    EXPECT_EQ(BgfxPreloadHelmet(0), 0);
    EXPECT_EQ(gHelmets.items[0].preloaded, 1);
    EXPECT_EQ(gHelmets.items[0].modelRes, 0);

    const int stand = Add(&gStands, "s");
    gStands.items[stand].type = 1;
    // The result is 0 here too, but the flag stays down, which lets the next call read the file
    // written in between.
    EXPECT_EQ(BgfxPreloadStand(0), 0);
    EXPECT_EQ(gStands.items[0].preloaded, 0);
    Put("misc/stands/s/gfx.cfg", "model = s.edf\nshadow = sh.edf\nfront\n{\n model = f.edf\n}\n");
    EXPECT_EQ(BgfxPreloadStand(0), 0);
    EXPECT_EQ(gStands.items[0].preloaded, 1);
    EXPECT_NE(gStands.items[0].modelRes, 0);
    EXPECT_NE(gStands.items[0].frontModelRes, 0);
    // The file has no key for this handle, so it stays 0 although the stand counts as preloaded.
    EXPECT_EQ(gStands.items[0].ambientRes, 0);
    EXPECT_EQ(Count("Simple 'misc\\stands\\s\\f.edf'"), 1);
}

} // namespace
