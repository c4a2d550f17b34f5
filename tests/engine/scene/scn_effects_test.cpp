// Post-effect slots without a display: loading effect files into a view's
// slots, the quads and segments the game sends, the checks of view and
// slot, and the sprites a view's deletion gives back. The sprites are a
// stand-in table here; the pictures and checksums are the GL tests'.
#include "engine/scene/scn_effects.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {

std::map<int, std::string> gLoaded;
int gNext = 1;

int FakeLoad(const char* path, int* handle)
{
    *handle = 0;
    if (std::string(path).find("missing") != std::string::npos)
        return 1;
    *handle = gNext++;
    gLoaded[*handle] = path;
    return 0;
}

int FakeRelease(int handle)
{
    return gLoaded.erase(handle) ? 0 : 1;
}

class EffectSlotTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        gLoaded.clear();
        static const ScnEffectSpriteHooks hooks = {FakeLoad, FakeRelease, nullptr, nullptr, nullptr};
        ScnEffectSetSpriteHooks(&hooks);
        ScnViewsInit();
        ASSERT_EQ(ScnViewCreate(&view_), 0);
        std::system("mkdir -p fx");
        Write("fx/drops.cfg", "type = 1\nbase = base.tga\ntex0 = a.tga\ntex1 = missing.tga\ntex2 = b.tga\n"
                              "tex3 = c.tga\ntex5 = d.tga\n");
        Write("fx/bad.cfg", "type = 3\nbase = base.tga\n");
        Write("fx/rain.cfg", "type = 2\nthreshold = 0.5\nfactormin = 0.1\nfactormax = 0.4\nfactorexp = 2\n"
                             "buffer_width = 128\ntex0 = a.tga\n");
    }
    void TearDown() override
    {
        ScnViewDelete(view_);
        EXPECT_TRUE(gLoaded.empty()) << "every sprite given back";
        ScnEffectSetSpriteHooks(nullptr);
        TempFolderTest::TearDown();
    }
    int view_ = -1;
};

TEST_F(EffectSlotTest, LoadingChecksTheSlotAndKeepsWhatIsThere)
{
    const struct {
        const char* what;
        int view, slot;
        const char* path;
        int result;
    } cases[] = {
        {"a bad type", 0, 0, "fx/bad.cfg", 1},       {"no file", 0, 0, "fx/none.cfg", 1},
        {"view 10", 10, 0, "fx/drops.cfg", 1},       {"view -1", -1, 0, "fx/drops.cfg", 1},
        {"an unused view", 3, 0, "fx/drops.cfg", 1}, {"slot 2", 0, 2, "fx/drops.cfg", 1},
        {"slot -1", 0, -1, "fx/drops.cfg", 1},       {"slot 0", 0, 0, "fx/drops.cfg", 0},
        {"slot 0 again", 0, 0, "fx/rain.cfg", 1},    {"slot 1", 0, 1, "fx/rain.cfg", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScnEffectLoad(c.view, c.slot, c.path), c.result) << c.what;
    const PostEffect& drops = gViews[view_].effects[0];
    EXPECT_EQ(drops.type, 1) << "the first effect stays";
    // tex0, tex2 and tex3 load (tex1 is missing and takes no place); tex4
    // is absent, so tex5 is not read.
    EXPECT_EQ(drops.texCount, 3);
    EXPECT_EQ(gLoaded[drops.texSprites[1]], "fx/b.tga");
    EXPECT_EQ(gLoaded[drops.baseSprite], "fx/base.tga");
    const PostEffect& rain = gViews[view_].effects[1];
    EXPECT_EQ(rain.type, 2);
    EXPECT_FLOAT_EQ(rain.factorMax, 0.4f);
    EXPECT_EQ(rain.bufferWidth, 128);
    EXPECT_EQ(rain.bufferHeight, 128) << "default height";
    EXPECT_EQ(rain.trail.vertexCount, 2000);
    EXPECT_EQ(gLoaded.size(), 5u);
    // Disabling and setting check the slot too.
    EXPECT_EQ(ScnEffectDisable(view_, 1), 0);
    EXPECT_EQ(ScnEffectDisable(view_, 2), 1);
    EXPECT_EQ(ScnEffectDisable(11, 0), 1);
    EXPECT_EQ(ScnEffectSetTrail(view_, -1, 1, 0, nullptr, 0, nullptr), 1);
    int sum = 7;
    EXPECT_EQ(ScnEffectChecksum(view_, 5, &sum), 1);
    EXPECT_EQ(sum, 0);
}

// The fifth quad value picks a tex sprite: 1.0 of three is the last; a
// value out of range or not a number lands on an end; without sprites the
// quads are kept but draw nothing.
TEST_F(EffectSlotTest, QuadsPickTheirSpriteWithinTheLoadedOnes)
{
    ASSERT_EQ(ScnEffectLoad(view_, 0, "fx/drops.cfg"), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float picks[] = {0.0f, 0.34f, 0.67f, 1.0f, 7.5f, -2.0f, nan, 1e30f};
    const int expected[] = {0, 1, 2, 2, 2, 0, 0, 2};
    const int n = sizeof(picks) / sizeof(picks[0]);
    float quads[6 * n];
    for (int i = 0; i < n; i++) {
        const float q[6] = {0.5f, 0.5f, 0.1f * i, 0.2f, picks[i], 0.25f * i};
        std::memcpy(&quads[6 * i], q, sizeof(q));
    }
    const float segments[2 * 12] = {};
    EXPECT_EQ(gViews[view_].effects[0].enabled, 0);
    ASSERT_EQ(ScnEffectSetTrail(view_, 0, 0.75f, n, quads, 2, segments), 0);
    const PostEffect& e = gViews[view_].effects[0];
    EXPECT_EQ(e.enabled, 1);
    EXPECT_FLOAT_EQ(e.baseOpacity, 0.75f);
    ASSERT_EQ(e.quadCount, n);
    EXPECT_EQ(e.segmentCount, 2);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(e.quads[i].sprite, expected[i]) << "pick " << picks[i];
        EXPECT_FLOAT_EQ(e.quads[i].value, 0.25f * i);
    }
    // Fewer quads later reuse the array; counts below zero are none.
    ASSERT_EQ(ScnEffectSetTrail(view_, 0, 0.5f, -4, quads, 1, segments), 0);
    EXPECT_EQ(e.quadCount, 0);
    EXPECT_EQ(e.quadCapacity, n);
    EXPECT_EQ(ScnEffectDisable(view_, 0), 0);
    EXPECT_EQ(e.enabled, 0);
    EXPECT_EQ(ScnEffectSetTrail(view_, 1, 1, 1, quads, 0, nullptr), 1) << "slot 1 holds nothing";

    // An effect without tex sprites.
    Write("fx/plain.cfg", "type = 1\nbase = base.tga\n");
    ASSERT_EQ(ScnEffectLoad(view_, 1, "fx/plain.cfg"), 0);
    ASSERT_EQ(ScnEffectSetTrail(view_, 1, 1, 1, quads, 0, nullptr), 0);
    EXPECT_EQ(gViews[view_].effects[1].texCount, 0);
    EXPECT_EQ(gViews[view_].effects[1].quads[0].sprite, 0);
}

// Deleting the view gives back every sprite of both slots; the slots are
// free for the next view made there.
TEST_F(EffectSlotTest, DeletingTheViewFreesItsEffects)
{
    ASSERT_EQ(ScnEffectLoad(view_, 0, "fx/drops.cfg"), 0);
    ASSERT_EQ(ScnEffectLoad(view_, 1, "fx/rain.cfg"), 0);
    ASSERT_EQ(ScnViewDelete(view_), 0);
    EXPECT_TRUE(gLoaded.empty());
    ASSERT_EQ(ScnViewCreate(&view_), 0);
    EXPECT_EQ(gViews[view_].effects[0].type, 0);
    EXPECT_EQ(ScnEffectLoad(view_, 0, "fx/drops.cfg"), 0);
}

} // namespace
