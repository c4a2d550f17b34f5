// The visual instance's lifecycle against the recording engine: what each
// create flag builds, the release that leaves nothing to free twice, the
// catalogue path's refusals, cockpit modes, hiding and the sound switches.
#include "game/presentation/rdr_visual.h"

#include "game/presentation/preload.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

// Every creation of a handle the instance owns gets the next number.
int gNext = 0;
// Stands in for a create call whose first argument points at the handle to fill. It writes the
// next number through that pointer, hence the const_cast on the recorded argument, and returns 0
// for success.
int NumberFirst(const FakeCall* call)
{
    *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = ++gNext;
    return 0;
}
// The variant for calls that create several handles at once: slot 0 holds the count and slot 1 the
// array to fill. With gNext at 1000 and a count of 3, the array receives 1001, 1002 and 1003.
int NumberSecond(const FakeCall* call)
{
    int* out = static_cast<int*>(const_cast<void*>(call->slots[1].p));
    for (int i = 0; i < call->slots[0].i; i++)
        out[i] = ++gNext;
    return 0;
}

// Calls that release an engine object.
int Deletes()
{
    // The recorded counts only grow while the same recording runs, so a test takes this sum before
    // and after a step and compares the two.
    int n = 0;
    for (int op : {EC_MDL_DELETE, EC_SHW_DELETE, EC_SHW_DELETE_SINGLE, EC_RT_DELETE_RENDER_TEXTURE_OBJ, EC_RAIN_DESTROY,
                   EC_SND_DELETE_VOICES, EC_SND_DELETE_SAMPLES})
        n += FakeEngineCountOf(op);
    return n;
}

// Compares raw bytes, so padding counts as well as fields: a record passes only if the whole of it
// was cleared, not if its members were merely set to zero one by one.
bool AllZero(const void* p, size_t size)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; i++)
        if (b[i] != 0)
            return false;
    return true;
}

// Fixture for the instance tests. It gives owned handles predictable numbers, so a test can name
// the handle it expects in a later engine call, and it turns shadows and reflections on through
// the global settings.
class RdrVisual : public BgfxTest {
protected:
    void SetUp() override
    {
        BgfxTest::SetUp();
        Number();
        // The shadow check in the create test derives its 256 from this 512, so the two must
        // change together.
        gGlobalSettings.bikeShadow = 512;
        gGlobalSettings.bikeReflections = 128;
    }
    // The owned handles are numbered from 1001.
    static void Number()
    {
        // The handlers increment before they write, so starting at 1000 makes 1001 the first
        // handle. Calling this again restarts the numbering.
        gNext = 1000;
        for (int op : {EC_SHW_CREATE, EC_SHW_CREATE_SINGLE, EC_RT_CREATE_RENDER_TEXTURE_OBJ, EC_RAIN_LOAD})
            FakeEngineSetHandler(op, NumberFirst);
        for (int op : {EC_SND_CREATE_SAMPLES, EC_SND_CREATE_VOICES})
            FakeEngineSetHandler(op, NumberSecond);
    }
    void TearDown() override
    {
        // The shared model lists are globals. Without this, the "Shared" bike appended by the
        // catalogue test would still be listed for later tests in the same process.
        CatArrayFree(&gTempBikes);
        CatArrayFree(&gTempTyres);
        BgfxTest::TearDown();
    }
    // The demo bike laid out here, as catalogue entry 0.
    static int DemoBike()
    {
        // The file tree is laid out before the catalogue entries that name its folders. The
        // returned index is what the create calls take.
        MakeDemoTree();
        const int bike = AddBike("demo1000");
        AddTyre("demo_slicks");
        return bike;
    }
};

// Runs the same bike through one create per flag value and counts the engine calls, so a flag that
// dropped too much or too little shows up as a wrong count.
TEST_F(RdrVisual, EachCreateFlagLeavesOutItsPart)
{
    const int bike = DemoBike();
    struct Case {
        int flags;
        int shadows, singles, textures, cockpit, sounds;
    } cases[] = {
        {0, 2, 1, 1, 1, 1},  // the local rider: everything
        {4, 2, 1, 1, 0, 1},  // remote riders: no cockpit
        {2, 0, 0, 1, 1, 1},  // no shadows
        {1, 2, 1, 1, 1, 0},  // silent
        {16, 0, 0, 0, 1, 0}, // temporary: no shadows, reflections or sounds
    };
    for (const Case& c : cases) {
        // A new recording for each case keeps the counts below to that case alone. The file
        // pass-through and the handlers are then installed again.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        for (const auto& op : kOps)
            FakeEngineSetHandler(op.opcode, Answer);
        // Comes after the kOps loop so that the numbering handlers are the last ones set for the
        // create calls, and each case starts again from handle 1001.
        Number();
        BikeGfx gfx;
        std::memset(&gfx, 0xff, sizeof gfx); // create zeroes whatever was there
        EXPECT_EQ(BgfxCreateBike(&gfx, bike, nullptr, "nobody", "none", nullptr, nullptr, "none", c.flags), 0);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(FakeEngineCountOf(EC_SHW_CREATE), c.shadows);
        EXPECT_EQ(FakeEngineCountOf(EC_SHW_CREATE_SINGLE), c.singles);
        EXPECT_EQ(FakeEngineCountOf(EC_RT_CREATE_RENDER_TEXTURE_OBJ), c.textures);
        EXPECT_EQ(gfx.cockpitLoaded, c.cockpit);
        EXPECT_EQ(gfx.soundsLoaded, c.sounds);
        EXPECT_EQ(gfx.hidden, 0);
        EXPECT_NE(gfx.external.parts.chassis, 0);
        EXPECT_EQ(gfx.cockpit.parts.chassis != 0, c.cockpit == 1);
        // Cases without shadows record no such call, so there is nothing to look at. Otherwise the
        // last of the two creations is the rider's, and its size is 512 / 2 = 256.
        if (c.shadows) {
            const FakeCall* rider = FakeEngineLastCall(EC_SHW_CREATE);
            EXPECT_EQ(rider->slots[1].i, 256); // half the bike's shadow size
        }
        RdrFree(&gfx);
    }
}

// Ownership test: one free must hand back what create built, and the zeroed record it leaves is
// what makes a repeated free harmless.
TEST_F(RdrVisual, FreeingReleasesEverythingOnceAndLeavesAZeroRecord)
{
    const int bike = DemoBike();
    BikeGfx gfx;
    BgfxCreateBike(&gfx, bike, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // Planted by hand so that the free also has a debug model to deal with; the slot must be zero
    // afterwards like the rest of the record.
    gfx.debugModels[3] = 77;
    const int before = Deletes();
    EXPECT_EQ(RdrFree(&gfx), 0);
    // A lower bound rather than an exact count, so adding a part to the instance does not break
    // the test, while losing a whole group of releases still can.
    EXPECT_GT(Deletes(), before + 10);
    EXPECT_TRUE(AllZero(&gfx, sizeof gfx));
    // The engine reuses freed handles: a second free must delete nothing.
    const int after = Deletes();
    EXPECT_EQ(RdrFree(&gfx), 0);
    EXPECT_EQ(Deletes(), after);
    // A bike outside the catalogue builds nothing and frees nothing.
    EXPECT_EQ(BgfxCreateBike(&gfx, 7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // Create returned 0 here just as it does for a real bike, so the return value does not tell
    // the two apart. The empty record does.
    EXPECT_TRUE(AllZero(&gfx, sizeof gfx));
}

// Each row sets a preload state for the bike and the tyre and expects 0 for built or 1 for
// refused. State 1 is the full model, 2 the light one and 3 a model looked up by name in the
// shared list. Flags of 28 contain the temporary bit, 16; flags of 4 do not.
TEST_F(RdrVisual, TheCatalogueRefusesByPreloadStateAndOpensNoFile)
{
    AddTyre("t");
    AddTyre("light");
    // The only entry in the shared bike list. No shared tyre is ever added, which is why the row
    // with tyre state 3 must be refused.
    BikeModelDesc sharedBike = {};
    std::snprintf(sharedBike.tempName, sizeof sharedBike.tempName, "%s", "Shared");
    CatArrayAppend(&gTempBikes, sharedBike);
    struct Case {
        int bikeState;
        const char* tyre;
        int tyreState;
        const char* bikeTemp;
        int flags;
        int result;
    } cases[] = {
        {1, "t", 1, "", 4, 0},        {0, "t", 1, "", 4, 1},  // bike not preloaded
        {1, "other", 1, "", 4, 1},                            // tyre folder not in the catalogue
        {1, "t", 0, "", 4, 1},                                // tyre not preloaded
        {2, "t", 1, "", 4, 1},                                // only its light models: the full path refuses
        {1, "t", 2, "", 4, 1},        {1, "t", 1, "", 28, 1}, // both in full: no temporary instance
        {2, "t", 1, "", 28, 0},       {1, "t", 2, "", 28, 0},
        {3, "t", 1, "shared", 28, 0},                         // the shared list, names compared without case
        {3, "t", 1, "gone", 28, 1},   {1, "t", 3, "", 28, 1}, // the tyre's shared model is not listed
    };
    for (const Case& c : cases) {
        // Emptying the bike catalogue makes the new bike entry 0 in every case. The tyres stay,
        // and only the state of entry 0, "t", is rewritten.
        CatArrayFree(&gBikes);
        const int bike = AddBike("b");
        BikeInfo& b = gBikes.items[bike];
        b.gfxDesc.state = c.bikeState;
        std::snprintf(b.gfxDesc.tempName, sizeof b.gfxDesc.tempName, "%s", c.bikeTemp);
        std::snprintf(b.tyreFolder, sizeof b.tyreFolder, "%s", c.tyre);
        gTyres.items[0].gfxDesc.state = c.tyreState;
        // The recording is not restarted between cases, so file opens are compared with the count
        // just before the call.
        const int opensBefore = FakeEngineCountOf(EC_CFG_OPEN);
        BikeGfx gfx;
        std::memset(&gfx, 0xff, sizeof gfx);
        SCOPED_TRACE(std::to_string(c.bikeState) + c.tyre + std::to_string(c.tyreState) + " " +
                     std::to_string(c.flags));
        EXPECT_EQ(RdrCreateSlotVisual(&gfx, bike, "r", "h", "a", c.flags), c.result);
        EXPECT_EQ(FakeEngineCountOf(EC_CFG_OPEN), opensBefore);
        // A refusal must wipe the 0xff filling, which also lets the free below run on a refused
        // instance. A successful one owns a reflection texture only if it is not temporary.
        if (c.result == 1)
            EXPECT_TRUE(AllZero(&gfx, sizeof gfx));
        else
            EXPECT_EQ(gfx.renderTexture != 0, (c.flags & BGFX_TEMPORARY) == 0);
        RdrFree(&gfx);
    }
}

// Follows one instance from unbound to bound, playing and stopped. In these calls 0 means
// something was done, and 1 means there was nothing to do or the bind was refused.
TEST_F(RdrVisual, BoundSoundsComeFromTheCatalogueOrNotAtAll)
{
    const int bike = AddBike("b");
    BikeGfx gfx = {};
    // The entry exists but its sounds were not preloaded, so the bind is refused and the instance
    // stays silent. Index 5, beyond the catalogue, gets the same answer.
    EXPECT_EQ(RdrBindSounds(&gfx, bike), 1);
    EXPECT_EQ(gfx.soundsLoaded, 0);
    EXPECT_EQ(RdrStartSounds(&gfx, 0, 0), 1); // silent instance: nothing to start or stop
    EXPECT_EQ(RdrStopSounds(&gfx), 1);
    EXPECT_EQ(RdrBindSounds(&gfx, 5), 1);

    BikeInfo& b = gBikes.items[bike];
    // With this flag set the same bike binds. The distinct values given below are then looked for
    // in the instance, which shows that each was copied to its own field.
    b.sfxPreloaded = 1;
    b.gearboxWav = 41;
    b.torqueMin = 10;
    b.torqueMax = 90;
    b.brakesMaxRps = 12;
    b.gearboxPos = {1, 2, 3};
    EXPECT_EQ(RdrBindSounds(&gfx, bike), 0);
    EXPECT_EQ(gfx.soundsLoaded, 1);
    // Binding alone does not start playback; RdrStartSounds has to follow.
    EXPECT_EQ(gfx.soundsPlaying, 0);
    EXPECT_EQ(gfx.hasOnboardEngine, 0);
    EXPECT_EQ(gfx.torqueMax, 90.0f);
    EXPECT_EQ(gfx.brakeMaxRps, 12.0f);
    EXPECT_EQ(gfx.gearboxPos.z, 3.0f);
    EXPECT_NE(gfx.gearboxVoice, 0);
    EXPECT_EQ(gfx.kneeVoice[0], 0); // knee sliders are not bound on this path
    // The sample must come from wave data already in memory. Together with the zero count of file
    // opens, this shows that the path reads nothing from disk.
    const FakeCall* wav = FakeEngineLastCall(EC_SND_SAMPLE_FROM_WAV_DATA);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_CFG_OPEN), 0);

    // Start and stop: scales always taken, the flag only toggled once.
    EXPECT_EQ(RdrStopSounds(&gfx), 1);
    EXPECT_EQ(RdrStartSounds(&gfx, -0.25f, 0.5f), 0);
    EXPECT_EQ(RdrStartSounds(&gfx, -0.5f, 1.0f), 1);
    // The arguments act as offsets from one: 1 - 0.5 = 0.5 here and 1 + 1.0 = 2.0 for the brakes.
    // They come from the second start, although it returned 1 because the sounds were already
    // playing.
    EXPECT_EQ(gfx.volumeScale, 0.5f);
    EXPECT_EQ(gfx.brakeVolumeScale, 2.0f);
    EXPECT_EQ(gfx.soundsPlaying, 1);
    EXPECT_EQ(RdrStopSounds(&gfx), 0);
    EXPECT_EQ(RdrStopSounds(&gfx), 1);
    RdrFree(&gfx);
}

// Covers the refusals, the shadow and reflection links of a stand pair, and then its placing.
// Entry 1 is never marked preloaded, so it serves as the refused one.
TEST_F(RdrVisual, StandsFromTheCatalogueCastAndReflectLikeTheFileOnes)
{
    AddStand("s", 1);
    AddStand("plain", 0);
    StandInfo& s = gStands.items[0];
    s.preloaded = 1;
    // Six different resource numbers, so that a front part mixed up with a rear one, or a shadow
    // with an ambient resource, changes the recorded arguments.
    s.modelRes = 51, s.shadowRes = 52, s.ambientRes = 53;
    s.frontModelRes = 61, s.frontShadowRes = 62, s.frontAmbientRes = 63;
    FakeEngineSetHandler(EC_MDL_CREATE_FROM_RESOURCE, NumberFirst);
    BikeGfx owner = Owner();
    // Starts with leftover values so that the zero sum after the first refusal proves the call
    // cleared the record.
    StandModel stand = {7, 8, 1};
    EXPECT_EQ(RdrCreateStandFromCatalog(&owner, &stand, 1), 1); // not preloaded
    EXPECT_EQ(stand.model + stand.frontModel + stand.parked, 0);
    EXPECT_EQ(RdrCreateStandFromCatalog(&owner, &stand, 9), 1);
    EXPECT_EQ(RdrCreateStandFromCatalog(&owner, &stand, 0), 0);
    EXPECT_EQ(stand.model, 1001);
    EXPECT_EQ(stand.frontModel, 1002);
    EXPECT_EQ(FakeEngineCountOf(EC_CFG_OPEN), 0);
    // The front model is linked last: handle 1002 goes to the owner's 902 with resource 63, the
    // frontAmbientRes set above.
    const FakeCall* front = FakeEngineLastCall(EC_SHW_SINGLE_ADD_CASTER_ANIMATED);
    EXPECT_EQ(front->slots[0].i, 902);
    EXPECT_EQ(front->slots[1].i, 1002);
    EXPECT_EQ(front->slots[2].i, 63);
    EXPECT_EQ(FakeEngineCountOf(EC_SHW_ADD_CASTER_ANIMATED), 2);
    EXPECT_EQ(Lines("MdlSetRenderTexture"),
              (std::vector<std::string>{"MdlSetRenderTexture 1001 904", "MdlSetRenderTexture 1002 904"}));

    // Placing: a parked pair stays where it is.
    Mat4 a = {}, b = {};
    // Element 3 marks each matrix, 5 for the first and 6 for the second, so the check below can
    // tell which one reached the front model.
    a.m[3] = 5;
    b.m[3] = 6;
    stand.parked = 1;
    RdrPlaceStand(&stand, &a, &b);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_MATRIX), 0);
    stand.parked = 0;
    RdrPlaceStand(&stand, &a, &b);
    const FakeCall* placed = FakeEngineLastCall(EC_MDL_SET_MATRIX);
    EXPECT_EQ(placed->slots[0].i, 1002);
    EXPECT_EQ(static_cast<const float*>(placed->slots[1].p)[3], 6.0f);
    // Placing also unhides both models. The parked call before it left no such line, since only
    // one pair appears in the log.
    EXPECT_EQ(Lines("MdlSetHidden"), (std::vector<std::string>{"MdlSetHidden 1001 0", "MdlSetHidden 1002 0"}));
}

// An instance with a chassis and rider in each set, built by hand.
BikeGfx TwoSets()
{
    // The tens digit tells the set, 1 for outside and 2 for the cockpit, and the units digit the
    // part, 1 for chassis and 2 for rider. The expected log lines in the tests below read by this
    // scheme.
    BikeGfx gfx = {};
    gfx.external.parts.chassis = 11;
    gfx.external.parts.rider = 12;
    gfx.cockpit.parts.chassis = 21;
    gfx.cockpit.parts.rider = 22;
    gfx.cockpitLoaded = 1;
    gfx.windshieldRain = 31;
    gfx.renderTexture = 41;
    return gfx;
}

// Mode 0 shows the outside set everywhere. Modes 1 and 2 show the cockpit set only in the view
// passed last to RdrUpdate, here 3, and hide the outside set in that view alone; mode 2 also hides
// the cockpit's rider.
TEST_F(RdrVisual, CockpitModesPickTheSetAndItsView)
{
    BikeTelemetry tel = {};
    DashboardData dash = {};
    struct Case {
        int cockpitLoaded, mode;
        int active;
        std::vector<std::string> lines;
    } cases[] = {
        {1,
         0,
         0,
         {"MdlSetHiddenInView 11 0", "MdlSetHiddenInView 12 0", "MdlSetHidden 21 1", "MdlSetHidden 22 1",
          "MdlSetHidden 11 0", "MdlSetHidden 12 0"}},
        {1,
         1,
         1,
         {"MdlSetHidden 21 0", "MdlSetHidden 22 0", "MdlSetOnlyInView 21 3", "MdlSetOnlyInView 22 3",
          "MdlSetHiddenInView 11 3", "MdlSetHiddenInView 12 3", "MdlSetHidden 11 0", "MdlSetHidden 12 0"}},
        {1,
         2,
         1,
         {"MdlSetHidden 21 0", "MdlSetHidden 22 1", "MdlSetOnlyInView 21 3", "MdlSetOnlyInView 22 3",
          "MdlSetHiddenInView 11 3", "MdlSetHiddenInView 12 3", "MdlSetHidden 11 0", "MdlSetHidden 12 0"}},
        // Built without a cockpit: the outside set in every view.
        {0, 1, 0, {"MdlSetHiddenInView 11 0", "MdlSetHiddenInView 12 0", "MdlSetHidden 11 0", "MdlSetHidden 12 0"}},
    };
    for (const Case& c : cases) {
        BikeGfx gfx = TwoSets();
        gfx.cockpitLoaded = c.cockpitLoaded;
        if (!c.cockpitLoaded)
            gfx.cockpit = {};
        // Starts from the opposite value, so the check on cockpitActive passes only if the update
        // wrote it.
        gfx.cockpitActive = 1 - c.active;
        log_.clear();
        const int sprites = FakeEngineCountOf(EC_RAIN_BUILD_SPRITES);
        EXPECT_EQ(RdrUpdate(&gfx, &tel, c.mode, &dash, 0, 3), 0);
        SCOPED_TRACE(c.mode);
        // Zero handles are the parts this set lacks; the engine refuses them.
        std::vector<std::string> nonZero;
        // A line is dropped when its first argument is 0. In "MdlSetHidden 0 1" both searches give
        // position 12, so it goes; in "MdlSetHidden 11 0" the last 0 has no space after it, so the
        // line stays. The 12-character prefix also lets MdlSetHiddenInView through.
        for (const std::string& line : log_)
            if (line.compare(0, 12, "MdlSetHidden") == 0 || line.compare(0, 16, "MdlSetOnlyInView") == 0)
                if (line.find(" 0 ") != line.find(' '))
                    nonZero.push_back(line);
        EXPECT_EQ(nonZero, c.lines);
        EXPECT_EQ(gfx.cockpitActive, c.active);
        // The windshield's rain sprites are built once when the cockpit is active and not at all
        // otherwise, so the increase equals the flag.
        EXPECT_EQ(FakeEngineCountOf(EC_RAIN_BUILD_SPRITES) - sprites, c.active);
        EXPECT_EQ(FakeEngineLastCall(EC_RT_SET_RENDER_TEXTURE_FLAG)->slots[1].i, 11);
    }
}

// Collects the handles in call order, leaving out zero ones for missing parts. The order is part
// of the expectation: the cockpit set first, then the outside one.
TEST_F(RdrVisual, GhostAlphaReachesBothSets)
{
    BikeGfx gfx = TwoSets();
    EXPECT_EQ(RdrSetAlpha(&gfx, 0.25f), 0);
    std::vector<int> got;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* call = FakeEngineGetCall(i);
        if (call->opcode == EC_MDL_SET_ALPHA && call->slots[0].i != 0) {
            got.push_back(call->slots[0].i);
            EXPECT_EQ(call->slots[1].f, 0.25f);
        }
    }
    EXPECT_EQ(got, (std::vector<int>{21, 22, 11, 12}));
}

// Hiding affects the models but not the sounds, and both hiding and clearing may be repeated. The
// sounds have a switch of their own, tested at the end.
TEST_F(RdrVisual, AHiddenInstanceKeepsSoundingAndHidesOnce)
{
    BikeGfx gfx = TwoSets();
    gfx.soundsLoaded = 1;
    gfx.kneeVoice[0] = 71;
    gfx.kneeVoice[1] = 72;
    BikeTelemetry tel = {};
    RdrStartSounds(&gfx, 0, 0);
    EXPECT_EQ(RdrHide(&gfx), 0);
    EXPECT_EQ(gfx.hidden, 1);
    EXPECT_EQ(Count("MdlSetHidden 11 1"), 1);
    EXPECT_EQ(Count("MdlSetHidden 21 1"), 1);
    // Comparing the total number of engine calls, not just the hide calls, shows that a repeated
    // hide reaches the engine in no way.
    const int calls = FakeEngineCallCount();
    RdrHide(&gfx);
    EXPECT_EQ(FakeEngineCallCount(), calls); // the second hide does nothing
    log_.clear();
    EXPECT_EQ(RdrUpdate(&gfx, &tel, 0, nullptr, 0, 1), 0);
    EXPECT_EQ(Count("MdlSetHidden 11"), 0);             // parts untouched while hidden
    // One stop for each of the two knee voices set above, issued by an update that left the models
    // alone.
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_STOP), 2); // the knees still heard (silent: no contact)
    RdrClearHidden(&gfx);
    RdrClearHidden(&gfx);
    EXPECT_EQ(gfx.hidden, 0);
    RdrUpdate(&gfx, &tel, 0, nullptr, 0, 1);
    EXPECT_EQ(Count("MdlSetHidden 11 0"), 1);
    // Stopped, the update no longer sounds anything.
    EXPECT_EQ(RdrStopSounds(&gfx), 0);
    const int stops = FakeEngineCountOf(EC_SND_VOICE_STOP);
    // The voices are still there but the playing flag is off, so the update returns 1 before it
    // reaches them.
    EXPECT_EQ(RdrUpdateSounds(&gfx, &tel, 0), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_STOP), stops);
}

// Pairs are numbered dry then wet within a group, so the result is twice the group plus one if
// wet. Surface 5 is group 3: wetness 0.1 still counts as dry and gives 6, while 0.11 gives 7.
// Surfaces outside the known groups give -1.
TEST_F(RdrVisual, TyrePairsBySurfaceAndWetness)
{
    struct Case {
        int surface;
        float wetness;
        int pair;
    } cases[] = {
        {0, 0, 0}, {3, 0.5f, 1}, {8, 0, 0},     {6, 0, 2},   {6, 1, 3},   {4, 0, 4},   {7, 0.2f, 5},
        {9, 0, 4}, {5, 0.1f, 6}, {5, 0.11f, 7}, {10, 0, -1}, {12, 0, -1}, {-1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RdrTyreSurfacePair(c.surface, c.wetness), c.pair) << c.surface << " " << c.wetness;
}

TEST_F(RdrVisual, TheListenerTakesTheCameraTranslationForwardAndUp)
{
    Mat4 cam = {};
    // Each element holds its own index, so the values that arrive name the elements they were read
    // from: 3, 7 and 11 for the position, 2, 6 and 10 for forward, 1, 5 and 9 for up.
    for (int i = 0; i < 16; i++)
        cam.m[i] = static_cast<float>(i);
    const Vec3 vel = {1, 2, 3};
    EXPECT_EQ(RdrSetListener(&cam, &vel), 0);
    const FakeCall* pos = FakeEngineLastCall(EC_SND_SET_LISTENER_POS);
    // The weights keep the components apart: 3 + 7 * 10 + 11 * 100 = 1173, whereas swapping x and
    // y would give 1137.
    EXPECT_EQ(pos->slots[0].f + pos->slots[1].f * 10 + pos->slots[2].f * 100, 3 + 70 + 1100);
    const FakeCall* o = FakeEngineLastCall(EC_SND_SET_LISTENER_ORIENT);
    const float want[6] = {2, 6, 10, 1, 5, 9};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(o->slots[i].f, want[i]);
    EXPECT_EQ(FakeEngineLastCall(EC_SND_SET_LISTENER_VEL)->slots[2].f, 3.0f);
}

} // namespace

namespace {

// The material frames and emissions the pose asked for, by material.
std::vector<std::pair<int, int>> Frames(int instance)
{
    // Gathers (material, frame) pairs for one model in call order, reading the whole recording
    // from its first call.
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_MDL_MAT_SET_FRAME && c->slots[0].i == instance)
            out.emplace_back(c->slots[1].i, c->slots[2].i);
    }
    return out;
}

// The side frame is the compound's base times 3 plus the spin band; the tread frame is its base
// times 12 plus 3 times the wear band plus the spin band. Spin counts by magnitude, with bands
// starting at 20 and 65. In the second row, spin -20 is band 1 and wear 0.016 is band 1, so the
// tread is 2 * 12 + 3 + 1 = 28.
TEST_F(RdrVisual, PoseFramesFollowSpinWearCompoundAndBrakes)
{
    struct Case {
        float spin;
        float wear;
        int compound;
        float frontBrake;
        int weather;
        int side, tread, light, rain;
    } cases[] = {
        {19.9f, 0.0149f, 1, 0.1f, 0, 4 * 3 + 0, 2 * 12 + 0, 0, 0},
        {-20, 0.016f, 1, 0.11f, 2, 4 * 3 + 1, 2 * 12 + 3 + 1, 1, 1},
        {64.9f, 0.31f, 2, 0, 1, 5 * 3 + 1, 0 + 6 + 1, 0, 0},
        {65, 0.61f, 2, 0, 0, 5 * 3 + 2, 9 + 2, 0, 0},
        {0, 0, 12, 0, 0, 3 * 3, 7 * 12, 0, 0}, // unknown compounds read as 0
        {0, 0, -1, 0, 0, 3 * 3, 7 * 12, 0, 0},
    };
    for (const Case& c : cases) {
        // Frames reads from the start of the recording, so without a restart the earlier cases'
        // pairs would be found as well.
        FakeEngineStart();
        BgfxParts p = {};
        // Chassis 1 carries the two lights and tyre 2 the side and tread, which is how the checks
        // below separate them. The other wheel keeps handle 0 and so matches neither.
        p.chassis = 1;
        p.tyre[0] = 2;
        p.tyreSideMaterial[0] = 5;
        p.tyreTreadMaterial[0] = 6;
        p.brakeLightMaterial = 7;
        p.rainLightMaterial = 8;
        const int side[BGFX_COMPOUNDS] = {3, 4, 5}, tread[BGFX_COMPOUNDS] = {7, 2, 0};
        std::memcpy(p.sideFrame[0], side, sizeof side);
        std::memcpy(p.treadFrame[0], tread, sizeof tread);
        BikeTelemetry tel = {};
        tel.wheels[0].spin = c.spin;
        tel.wheels[0].compound = c.compound;
        // The same wear in every band, so the expected frame does not depend on how the bands are
        // combined.
        for (float& band : tel.wheels[0].tyreWear)
            band = c.wear;
        tel.frontBrakeInput = c.frontBrake;
        BikeGfx owner = {};
        EXPECT_EQ(RdrPose(&owner, &p, &tel, c.weather), 0);
        SCOPED_TRACE(c.spin);
        EXPECT_EQ(Frames(2), (std::vector<std::pair<int, int>>{{5, c.side}, {6, c.tread}}));
        // The brake light needs more than 0.1 of front brake, since 0.1 itself leaves it at frame
        // 0. Of the weathers tried, only 2 lights the rain light.
        EXPECT_EQ(Frames(1), (std::vector<std::pair<int, int>>{{7, c.light}, {8, c.rain}}));
    }
}

} // namespace
