// Each rider's wheel and exhaust emitters: read from the bike's gfx.cfg or
// from the catalogue's description, bad counts kept inside the record, and
// removed again.
#include "game/shell/cat_bikes.h"
#include "tests/game/presentation/pfx_fixture.h"

namespace {

// Checks how a rider's particle emitters are set up, mainly by counting the engine's add and
// remove calls. Pipes writes a gfx.cfg, which RdrLoadExhaust reads directly, while
// RdrPreloadExhaust stores it in the catalogue for RdrInitEmitters to use later. Both ways must
// give eight wheel emitters plus one for each pipe. SetUp has to write the effect files before
// PfxLoadAll, and the baseline for counting is taken after it.
constexpr float kMin[3] = {-500, -50, -500}, kMax[3] = {500, 50, 500};

class Exhaust : public PfxTest {
protected:
    void SetUp() override
    {
        PfxTest::SetUp();
        for (const char* name : {"smoke", "dust", "sand", "water", "sparks", "exhaustsmoke"})
            Put(std::string("effects/particles/") + name + ".cfg", "frequency = 1\n");
        ASSERT_EQ(PfxLoadAll(kMin, kMax, 0), 0);
        // Later counts are taken relative to this, so emitters added before the test do not
        // matter.
        added0_ = FakeEngineCountOf(EC_FX_PART_ADD_EMITTER);
    }
    void TearDown() override
    {
        CatArrayFree(&gBikes);
        PfxTest::TearDown();
    }
    // The announced count and the number of pipe blocks written are separate, so a test can
    // announce -3 pipes and write one. Pipe k sits at x = k, which lets a test see that the pipes
    // were read in order.
    static std::string Pipes(int count, int written)
    {
        std::string text = "chassis\n{\nexhaust\n{\nnum_pipes = " + std::to_string(count) + "\n";
        for (int k = 0; k < written; k++)
            text += "pipe" + std::to_string(k) + "\n{\npos\n{\nx = " + std::to_string(k) +
                    "\ny = 0.5\nz = -1\n}\ndir\n{\nz = -1\n}\n}\n";
        return text + "smoke\n{\ntop_rpm = 6000\nmax_rpm = 12000\n}\n}\n}\n";
    }
    int AddedEmitters() const { return FakeEngineCountOf(EC_FX_PART_ADD_EMITTER) - added0_; }
    static int AddBike(const char* folder)
    {
        // Zeroed, so the exhaust description starts out as not loaded.
        BikeInfo b{};
        std::snprintf(b.folder, sizeof b.folder, "%s", folder);
        return CatArrayAppend(&gBikes, b);
    }
    int added0_ = 0;
};

TEST_F(Exhaust, PipesFromTheBikeFolder)
{
    struct Case {
        const char* what;
        int count, written, pipes;
    } cases[] = {
        {"two pipes", 2, 2, 2},
        {"nine pipes keep the first four", 9, 9, 4},
        {"a negative count", -3, 1, 0},
    };
    for (const Case& c : cases) {
        Put("bikes/b/gfx.cfg", Pipes(c.count, c.written));
        RiderEffects fx;
        // Fills the record with junk, so a count or state that the load does not set itself shows
        // up as a wrong value instead of passing as zero.
        std::memset(&fx, 0x5A, sizeof fx);
        const int before = AddedEmitters();
        ASSERT_EQ(RdrLoadExhaust(&fx, "bikes\\b"), 0) << c.what;
        EXPECT_EQ(fx.pipeCount, c.pipes) << c.what;
        // The 8 is smoke, dust, sand and water for each of two wheels. With nine pipes announced
        // only four are kept, which makes 12.
        EXPECT_EQ(AddedEmitters() - before, 8 + c.pipes) << c.what;
        // The file gives revolutions per minute and the record holds them per second: 6000 / 60 =
        // 100 and 12000 / 60 = 200.
        EXPECT_FLOAT_EQ(fx.smokeTopRps, 100.0f) << c.what;
        EXPECT_FLOAT_EQ(fx.smokeMaxRps, 200.0f) << c.what;
        // The OR is zero only if all four states are zero.
        EXPECT_EQ(fx.skid[0].state | fx.skid[1].state | fx.wake[0].state | fx.wake[1].state, 0);
        for (int k = 0; k < c.pipes; k++) {
            EXPECT_NE(fx.exhaust[k], 0);
            EXPECT_FLOAT_EQ(fx.pipePos[k][0], static_cast<float>(k));
            EXPECT_FLOAT_EQ(fx.pipeDir[k][2], -1.0f);
        }
        for (int w = 0; w < 2; w++)
            EXPECT_NE(fx.smoke[w] && fx.dust[w] && fx.sand[w] && fx.water[w], 0);
        // Cleared so that only the removals of this case are counted; as many must go as were
        // added.
        removed_.clear();
        ASSERT_EQ(RdrRemoveEmitters(&fx), 0);
        EXPECT_EQ(static_cast<int>(removed_.size()), 8 + c.pipes) << c.what;
    }
    // No gfx.cfg: wheel emitters only.
    RiderEffects fx{};
    const int before = AddedEmitters();
    // A folder without the file is not an error: the load returns 0 and sets no pipes.
    ASSERT_EQ(RdrLoadExhaust(&fx, "bikes\\none"), 0);
    EXPECT_EQ(fx.pipeCount, 0);
    EXPECT_EQ(AddedEmitters() - before, 8);
}

TEST_F(Exhaust, CatalogueDescriptionReadOnce)
{
    const int withFile = AddBike("b"), without = AddBike("nofile");
    Put("bikes/b/gfx.cfg", Pipes(2, 2));
    RiderEffects fx{};
    // A bike that exists but was not preloaded is refused, just like index 99, and neither attempt
    // may add an emitter.
    EXPECT_EQ(RdrInitEmitters(&fx, withFile), 1) << "not preloaded";
    EXPECT_EQ(RdrInitEmitters(&fx, 99), 1);
    EXPECT_EQ(AddedEmitters(), 0);
    ASSERT_EQ(RdrPreloadExhaust(withFile), 0);
    ASSERT_EQ(RdrPreloadExhaust(without), 0);
    // A negative index is accepted and returns 0, unlike in RdrInitEmitters, where index 99 is an
    // error.
    EXPECT_EQ(RdrPreloadExhaust(-1), 0);
    // Refers into the array's own storage, so add any further bike before this line; growing the
    // array could move the items.
    const BikeExhaustDesc& d = gBikes.items[withFile].exhaust;
    EXPECT_EQ(d.loaded, 1);
    EXPECT_EQ(d.pipeCount, 2);
    EXPECT_FLOAT_EQ(d.smokeTopRps, 100.0f);
    EXPECT_EQ(gBikes.items[without].exhaust.loaded, 1);
    EXPECT_EQ(gBikes.items[without].exhaust.pipeCount, 0);

    // Read once: a changed file is not read again.
    Put("bikes/b/gfx.cfg", Pipes(1, 1));
    ASSERT_EQ(RdrPreloadExhaust(withFile), 0);
    // The file now announces one pipe, so a second read would show 1 here.
    EXPECT_EQ(d.pipeCount, 2);

    ASSERT_EQ(RdrInitEmitters(&fx, withFile), 0);
    EXPECT_EQ(fx.pipeCount, 2);
    EXPECT_FLOAT_EQ(fx.pipePos[1][1], 0.5f);
    // Eight wheel emitters and two pipes.
    EXPECT_EQ(AddedEmitters(), 10);
    RiderEffects bare{};
    ASSERT_EQ(RdrInitEmitters(&bare, without), 0);
    EXPECT_EQ(bare.pipeCount, 0);
    // The bike without a file adds its eight wheel emitters to the ten before.
    EXPECT_EQ(AddedEmitters(), 18);
}

} // namespace
