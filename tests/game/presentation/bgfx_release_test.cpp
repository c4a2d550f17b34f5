// Releasing what the preloads keep: every mode, the tyres an event still
// needs, each handle freed once and zeroed, and a second session preloading
// again.
#include "tests/game/presentation/preload_fixture.h"

namespace {

// This text has full scenes but no light ones, so at the light level a bike depends on the shared
// substitute. Bikes a, b and c get a tyres line appended.
constexpr char kBikeGfx[] = "temporary = light\nchassis\n{\n model\n {\n  file = c.edf\n }\n shadow\n {\n"
                            "  file = cs.edf\n }\n}\nfront_wheel\n{\n model\n {\n  file = w.edf\n }\n}\n";

class BgfxRelease : public PreloadTest {
protected:
    // Bikes a and b on tyre t1, c on t2; a substitute "light"; one of each
    // rider item; sounds for each bike.
    void SetUp() override
    {
        PreloadTest::SetUp();
        for (const char* bike : {"a", "b", "c"}) {
            const std::string tyre = std::string(bike) == "c" ? "t2" : "t1";
            Put(std::string("bikes/") + bike + "/gfx.cfg", std::string(kBikeGfx) + "tyres = " + tyre + "\n");
            Put(std::string("bikes/") + bike + "/sfx.cfg", "gearbox\n{\n wav = g.wav\n}\n");
            Add(&gBikes, bike);
            // The same tyre as in the bike's gfx.cfg, entered under the path of its data file with
            // backslashes, so both places agree on which tyre the bike uses.
            dataTyres_[std::string("bikes\\") + bike + "\\" + bike + ".cfg"] = tyre;
        }
        for (const char* tyre : {"t1", "t2"}) {
            Put(std::string("tyres/") + tyre + "/gfx.cfg",
                "front_wheel\n{\n model\n {\n  file = f.edf\n }\n ambientshadow\n {\n  file = a.edf\n }\n}\n");
            Add(&gTyres, tyre);
        }
        Put("misc/temporary/bikes/light/gfx.cfg", "chassis\n{\n temporary\n {\n  file = l.edf\n }\n}\n");
        Put("rider/riders/r/gfx.cfg", "model\n{\n file = r.edf\n}\nshadow\n{\n file = rs.edf\n}\n");
        Put("rider/animations/s/gfx.cfg", "anim = a.anm\nanim2 = b.anm\n");
        Put("rider/helmets/h/gfx.cfg", "model = h.edf\nshadow = hs.edf\n");
        Put("misc/stands/st/gfx.cfg", "model = st.edf\n");
        Add(&gRiderModels, "r");
        Add(&gAnimations, "s");
        Add(&gHelmets, "h");
        Add(&gStands, "st");
        // An empty set is enough, as it is there to carry the riderData handle.
        RiderSetInfo set = {};
        CatArrayAppend(&gRiderSets, set);
    }

    // A session's world build: a at full level, b and c at full level too,
    // one more bike substitute-only through the shared "light", physics
    // entries and camera files handed out as the world build does.
    void PreloadAll()
    {
        for (int i = 0; i < gBikes.count; i++) {
            BgfxPreloadBike(i, 0);
            // Counting next_ up keeps these handles distinct, so a free can be matched to the one
            // handle it ends.
            gBikes.items[i].bikeData = ++next_;
            gBikes.items[i].camerasFile = ++next_;
            gBikes.items[i].camerasLoaded = 1;
            // Entered by hand because no preload made these handles. The tests later expect live_
            // to be empty, which proves that the release frees them too.
            live_.insert({gBikes.items[i].bikeData, gBikes.items[i].camerasFile});
        }
        for (int i = 0; i < gTyres.count; i++) {
            gTyres.items[i].tyreData = ++next_;
            live_.insert(gTyres.items[i].tyreData);
        }
        gRiderSets.items[0].riderData = ++next_;
        gHelmets.items[0].camerasFile = ++next_;
        live_.insert({gRiderSets.items[0].riderData, gHelmets.items[0].camerasFile});
        BgfxPreloadRider(0, 0);
        BgfxPreloadAnimations(0);
        BgfxPreloadHelmet(0);
        BgfxPreloadStand(0);
        // Added after the loop, which would otherwise have preloaded it in full. Its index is 3,
        // and it gets no physics or camera handles.
        Add(&gBikes, "d");
        Put("bikes/d/gfx.cfg", kBikeGfx);
        BgfxPreloadBike(gBikes.count - 1, 1);
    }

    // The catalogue entries themselves survive a release, so the loops still run over them; what
    // must be gone is their handles and flags.
    static void ExpectAllClear()
    {
        for (int i = 0; i < gBikes.count; i++) {
            const BikeInfo& b = gBikes.items[i];
            EXPECT_EQ(b.gfxDesc.state, 0);
            EXPECT_EQ(b.gfxDesc.chassisRes, 0);
            EXPECT_EQ(b.bikeData, 0);
            EXPECT_EQ(b.camerasFile, 0);
            EXPECT_EQ(b.sfxPreloaded, 0);
            EXPECT_EQ(b.gearboxWav, 0);
            EXPECT_EQ(b.exhaust.loaded, 0);
        }
        for (int i = 0; i < gTyres.count; i++) {
            EXPECT_EQ(gTyres.items[i].gfxDesc.state, 0);
            EXPECT_EQ(gTyres.items[i].gfxDesc.wheelRes[0], 0);
            EXPECT_EQ(gTyres.items[i].tyreData, 0);
        }
        EXPECT_EQ(gRiderModels.items[0].preloaded, 0);
        EXPECT_EQ(gRiderModels.items[0].modelRes, 0);
        EXPECT_EQ(gAnimations.items[0].animCount, 0);
        // This is the second of two animations. A release that zeroed the count before going
        // through the handles would leave it behind.
        EXPECT_EQ(gAnimations.items[0].animRes[1], 0);
        EXPECT_EQ(gHelmets.items[0].shadowRes, 0);
        EXPECT_EQ(gHelmets.items[0].camerasFile, 0);
        EXPECT_EQ(gStands.items[0].preloaded, 0);
        EXPECT_EQ(gStands.items[0].modelRes, 0);
        EXPECT_EQ(gRiderSets.items[0].riderData, 0);
        EXPECT_EQ(gTempBikes.count, 0);
        // The shared list gives up its storage as well, where the catalogues keep their entries.
        EXPECT_EQ(gTempBikes.capacity, 0);
    }
};

TEST_F(BgfxRelease, ExitFreesEveryHandleOnceAndASecondSessionPreloadsAgain)
{
    PreloadAll();
    ASSERT_EQ(gTempBikes.count, 1);
    ASSERT_NE(gBikes.items[0].gearboxWav, 0);
    // The sfx.cfg files name just a gearbox sound, so the exhaust flag is raised by hand to see
    // the release take it back.
    gBikes.items[0].exhaust.loaded = 1;
    const size_t handedOut = live_.size();
    // Ten handles were entered by hand: six for the bikes, two for the tyres, two for the rider
    // items. More than 20 therefore shows that the preloads handed out theirs too.
    ASSERT_GT(handedOut, 20u);
    EXPECT_EQ(BgfxReleaseCatalog(0, "", ""), 0);
    EXPECT_TRUE(live_.empty());
    EXPECT_EQ(doubleFrees_, 0);
    ExpectAllClear();
    log_.clear();
    // A second release must do nothing: the first one zeroed the handles, so there is none left to
    // free.
    EXPECT_EQ(BgfxReleaseCatalog(0, "", ""), 0);
    EXPECT_EQ(Count("Free"), 0);

    // The same indices still work, because the release emptied the entries without removing them.
    for (int i = 0; i < 3; i++)
        BgfxPreloadBike(i, 0);
    BgfxPreloadRider(0, 0);
    EXPECT_EQ(gBikes.items[0].gfxDesc.state, DESC_FULL);
    EXPECT_NE(gBikes.items[0].gfxDesc.chassisRes, 0);
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_FULL);
    EXPECT_EQ(gRiderModels.items[0].preloaded, 1);
    EXPECT_EQ(gBikes.items[0].sfxPreloaded, 1);
}

TEST_F(BgfxRelease, LeavingASessionKeepsEverythingWhileModelsAreCached)
{
    PreloadAll();
    const size_t handedOut = live_.size();
    // Mode 1 goes by this setting as it stands at the time of the call.
    gGlobalSettings.cacheModels = 1;
    EXPECT_EQ(BgfxReleaseCatalog(1, "", ""), 0);
    EXPECT_EQ(live_.size(), handedOut);
    EXPECT_EQ(gBikes.items[0].gfxDesc.state, DESC_FULL);
    EXPECT_EQ(gTempBikes.count, 1);
    EXPECT_EQ(gStands.items[0].preloaded, 1);

    gGlobalSettings.cacheModels = 0;
    // Nothing is preloaded in between, so the same call now has the whole set to free and ends in
    // the same state as mode 0.
    EXPECT_EQ(BgfxReleaseCatalog(1, "", ""), 0);
    EXPECT_TRUE(live_.empty());
    EXPECT_EQ(doubleFrees_, 0);
    ExpectAllClear();
}

TEST_F(BgfxRelease, ANewEventReleasesTheBikesItRefusesAndTheirUnusedTyres)
{
    PreloadAll();
    // A copy taken before the release. An equal handle afterwards means that a's model stayed
    // loaded and was not read anew.
    const BikeModelDesc kept = gBikes.items[0].gfxDesc;
    // Only bike a is admitted: b shares its tyre t1, c alone uses t2.
    EXPECT_EQ(BgfxReleaseCatalog(2, "", "a"), 0);
    EXPECT_EQ(doubleFrees_, 0);
    EXPECT_EQ(gBikes.items[0].gfxDesc.chassisRes, kept.chassisRes);
    EXPECT_EQ(gBikes.items[0].sfxPreloaded, 1);
    EXPECT_NE(gBikes.items[0].bikeData, 0);
    // These are b, c and d. Bike d had its models from the shared substitute; its own state is
    // cleared, while the shared entry remains.
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(gBikes.items[i].gfxDesc.state, 0) << i;
        EXPECT_EQ(gBikes.items[i].bikeData, 0) << i;
        EXPECT_EQ(gBikes.items[i].sfxPreloaded, 0) << i;
    }
    // Releasing b must not take t1 along, since a still needs it. t2 had no bike but c, so its
    // models and its data both go.
    EXPECT_EQ(gTyres.items[0].gfxDesc.state, DESC_FULL);
    EXPECT_NE(gTyres.items[0].tyreData, 0);
    EXPECT_EQ(gTyres.items[1].gfxDesc.state, 0);
    EXPECT_EQ(gTyres.items[1].tyreData, 0);
    // The rider items and the shared substitutes stay for the new event.
    EXPECT_EQ(gTempBikes.count, 1);
    EXPECT_EQ(gRiderModels.items[0].preloaded, 1);
    EXPECT_NE(gRiderSets.items[0].riderData, 0);
    EXPECT_EQ(gAnimations.items[0].animCount, 2);
}

} // namespace
