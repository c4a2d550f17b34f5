// The UI sample registry on a recording sound module: samples shared by name,
// released slots reused first, every UI voice stopped before a play, the gain
// from the attenuation and the volume; and the loaders' paths.
#include "tests/engine/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

// Checks the sample registry and the loaders by comparing the sound module's text log of calls
// with an exact list. Numbers in that log are the module's own, from one counter serving samples
// and voices alike, whereas the GuiSample calls take registry ids, which are slot index plus one.
// The log and counter are reset for each test, and Calls() empties the log as it reads it, so a
// check sees just what happened since the last reading.
class GuiResourcesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Write("ui/ui.ui", "volume_attenuation 0.2\n");
        ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", nullptr), 0);
        // Must follow the load, so that nothing logged or numbered during it shifts the ids the
        // tests expect.
        gui_fixture::gCalls.clear();
        gui_fixture::gNextId = 0;
    }
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        calls.swap(gui_fixture::gCalls);
        return calls;
    }
};

TEST_F(GuiResourcesTest, SamplesAreSharedByNameAndFreedWithTheirLastUser)
{
    int a = 0, b = 0;
    ASSERT_EQ(GuiSampleAcquire(&a, "click.wav"), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"create sample 1", "load ui/click.wav 1 3", "create voice 2", "bind 2 1"}));
    ASSERT_EQ(GuiSampleAcquire(&b, "CLICK.WAV"), 0);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GuiSampleRelease(a), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GuiSampleRelease(b), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete voice 2", "delete sample 1"}));
    // Id 1 was valid until the release above; releasing it once more is refused.
    for (int bad : {0, 1, 101, -1})
        EXPECT_EQ(GuiSampleRelease(bad), 1) << bad;
}

TEST_F(GuiResourcesTest, TheFirstReleasedSlotIsReused)
{
    int ids[3] = {};
    ASSERT_EQ(GuiSampleAcquire(&ids[0], "a.wav"), 0);
    ASSERT_EQ(GuiSampleAcquire(&ids[1], "b.wav"), 0);
    ASSERT_EQ(GuiSampleAcquire(&ids[2], "c.wav"), 0);
    GuiSampleRelease(ids[0]);
    // The search stops at the first empty slot: b.wav is made again there.
    int again = 0;
    ASSERT_EQ(GuiSampleAcquire(&again, "b.wav"), 0);
    EXPECT_EQ(again, 1);
    // Index 1 is id 2, the earlier b.wav: its count stays 1 because the new copy in slot 0 is
    // counted separately.
    EXPECT_EQ(gUi.samples[1]->refCount, 1);
}

TEST_F(GuiResourcesTest, AFullRegistryGivesNoSample)
{
    for (int i = 0; i < GUI_MAX_SAMPLES; i++) {
        int id = 0;
        ASSERT_EQ(GuiSampleAcquire(&id, ("s" + std::to_string(i) + ".wav").c_str()), 0);
        EXPECT_EQ(id, i + 1);
    }
    // A nonzero start proves that the failing call writes 0.
    int id = 7;
    EXPECT_EQ(GuiSampleAcquire(&id, "one_more.wav"), 1);
    EXPECT_EQ(id, 0);
    // A name already held is still shared.
    EXPECT_EQ(GuiSampleAcquire(&id, "s42.wav"), 0);
    EXPECT_EQ(id, 43);
}

TEST_F(GuiResourcesTest, PlayingStopsEveryUiVoiceFirst)
{
    int a = 0, b = 0;
    GuiSampleAcquire(&a, "a.wav"); // sample 1, voice 2
    GuiSampleAcquire(&b, "b.wav"); // sample 3, voice 4
    Calls();
    GuiSetSoundVolume(0.5f);
    EXPECT_EQ(GuiSamplePlay(b), 0);
    // The gain is (1 - 0.2) * 0.5 = 0.4.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stop 2", "stop 4", "gain 4 0.400", "play 4"}));
    // Unlike a release, playing an unused id reports 0 and does nothing. 3 is b.wav's number in
    // the module, not its registry id.
    for (int bad : {0, 3, 101, -5})
        EXPECT_EQ(GuiSamplePlay(bad), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GuiResourcesTest, VolumeIsClampedToZeroToOne)
{
    struct Case {
        float in, out;
    };
    // NaN fails every ordered comparison, so a simple clamp could let it through.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}, Case{NAN, 0.0f}}) {
        EXPECT_EQ(GuiSetSoundVolume(c.in), 0);
        EXPECT_EQ(gUi.soundVolume, c.out) << c.in;
    }
}

TEST_F(GuiResourcesTest, LoadersPrefixTheUiFolder)
{
    int sprite = 0, font = 0;
    EXPECT_EQ(GuiLoadSprite("arrow.tga", &sprite), 0);
    EXPECT_EQ(GuiLoadFont(&font, "sub/text.fnt"), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sprite ui/arrow.tga", "font ui/sub/text.fnt"}));
    GuiFreeSprite(sprite);
    GuiFreeFont(font);
}

} // namespace
