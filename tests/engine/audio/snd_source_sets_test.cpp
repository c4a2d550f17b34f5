// Ambient source sets on the null backend: shared samples, '*' names, list
// growth, defaults and refused files.
#include "engine/audio/snd_source_sets.h"

#include <filesystem>

#include "tests/engine/audio/snd_fixture.h"

namespace {

class SndSourceSet : public SndTest {
protected:
    void SetUp() override
    {
        SndTest::SetUp();
        std::filesystem::create_directories("track");
        std::filesystem::create_directories("effects/sounds");
        // 2205 frames at 22050 Hz last 0.1 s. All the files get the same bytes, so the sample
        // counts in these tests depend on names and not on sound data.
        const std::string wav = Wav(1, 16, 22050, Pcm16(std::vector<int16_t>(2205, 500)));
        Write("effects/sounds/crowd.wav", wav);
        for (int i = 0; i < 11; i++)
            Write("track/s" + std::to_string(i) + ".wav", wav);
    }
    void TearDown() override
    {
        // The sets go before the base class unloads the library. A refused load leaves 0 in the
        // list, and freeing 0 is merely refused.
        for (int id : ids_)
            SndFreeSourceSet(id);
        SndTest::TearDown();
    }
    // Rewrites the same file on each call and notes the id whatever the result, so TearDown also
    // covers a test that stops early.
    int Load(const std::string& text, const char* shared, int* id)
    {
        Write("track/t.ssc", text);
        const int r = SndLoadSourceSet(id, "track/t.ssc", shared);
        ids_.push_back(*id);
        return r;
    }
    std::vector<int> ids_;
};

// Text passed as extra must end with its own line break, because the closing brace follows it
// directly.
std::string Source(int i, const std::string& data, const std::string& extra = "")
{
    return "source" + std::to_string(i) + "\n{\ndata = " + data + "\n" + extra + "}\n";
}

TEST_F(SndSourceSet, NamesDifferingInCaseShareOneSample)
{
    std::string text = "numsources = 10\n";
    // Source 0 spells the name as it is on disk; the odd sources use capitals and must find the
    // sample already loaded.
    for (int i = 0; i < 10; i++)
        text += Source(i, i % 2 ? "S0.WAV" : "s0.wav", i == 0 ? "pos = 1, 2, 3\nmindistance = 15\n" : "");
    int id = 0;
    ASSERT_EQ(Load(text, nullptr, &id), 0);
    int samples = 0, capacity = 0, sources = 0;
    const int* voices = nullptr;
    ASSERT_EQ(SndSourceSetInfo(id, &samples, &capacity, &sources, &voices), 0);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(sources, 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(Voice(voices[i])->sample, Voice(voices[0])->sample);
        EXPECT_EQ(Voice(voices[i])->looping, 1);
    }
    EXPECT_NE(BufferOfSample(Voice(voices[0])->sample), nullptr);
    // Only source 0 gives a position and a distance: mindistance lands in referenceDistance, and
    // the third number of pos is z.
    EXPECT_FLOAT_EQ(Voice(voices[0])->referenceDistance, 15.0f);
    EXPECT_FLOAT_EQ(Voice(voices[0])->position[2], 3.0f);
    EXPECT_FLOAT_EQ(Voice(voices[1])->referenceDistance, 0.0f); // missing: 0
    // Play and stop set the state in the voice records, so it can be read back without an update.
    EXPECT_EQ(SndSourceSetPlay(id), 0);
    EXPECT_EQ(Voice(voices[0])->playing, 1);
    EXPECT_EQ(SndSourceSetStop(id), 0);
    EXPECT_EQ(Voice(voices[0])->playing, 0);
}

TEST_F(SndSourceSet, StarNamesComeFromTheSharedFolderOrAreSkipped)
{
    const std::string text = "numsources = 2\n" + Source(0, "*crowd.wav") + Source(1, "s1.wav");
    // The folder is given with backslashes though SetUp made it with forward slashes. The cast
    // gives both list items one type, which the loop needs.
    for (const char* shared : {"effects\\sounds\\", static_cast<const char*>(nullptr)}) {
        int id = 0;
        ASSERT_EQ(Load(text, shared, &id), 0);
        int samples = 0, capacity = 0, sources = 0;
        const int* voices = nullptr;
        SndSourceSetInfo(id, &samples, &capacity, &sources, &voices);
        EXPECT_EQ(samples, shared ? 2 : 1);
        // A skipped name still has a voice, with sample 0, so voice 1 goes on matching source 1.
        EXPECT_EQ(Voice(voices[0])->sample != 0, shared != nullptr);
        if (shared) {
            EXPECT_NE(BufferOfSample(Voice(voices[0])->sample), nullptr);
        }
        EXPECT_NE(Voice(voices[1])->sample, 0);
    }
}

TEST_F(SndSourceSet, ElevenNamesGrowTheListAndLongNamesAreSkipped)
{
    std::string text = "numsources = 13\n";
    for (int i = 0; i < 11; i++)
        text += Source(i, "s" + std::to_string(i) + ".wav");
    // Names of 32 and 33 characters are both too long. Their sources keep voices without a sample,
    // and the count stays at 11.
    text += Source(11, std::string(32, 'a')) + Source(12, std::string(32, 'a') + "b");
    int id = 0;
    ASSERT_EQ(Load(text, nullptr, &id), 0);
    int samples = 0, capacity = 0, sources = 0;
    const int* voices = nullptr;
    SndSourceSetInfo(id, &samples, &capacity, &sources, &voices);
    EXPECT_EQ(samples, 11);
    EXPECT_EQ(capacity, 20);
    EXPECT_EQ(Voice(voices[11])->sample, 0);
    EXPECT_EQ(Voice(voices[12])->sample, 0);
}

TEST_F(SndSourceSet, BadFilesAndIdsAreRefused)
{
    int id = -1;
    EXPECT_EQ(SndLoadSourceSet(&id, "track/none.ssc", nullptr), 1);
    EXPECT_EQ(id, 0);
    for (const char* text : {"numsources = -1\n", "numsources = 4097\n"}) {
        // Set again on each pass, or the 0 left by the pass before would satisfy the check.
        id = -1;
        EXPECT_EQ(Load(text, nullptr, &id), 1) << text;
        EXPECT_EQ(id, 0);
    }
    // The refused loads must leave no voices behind.
    EXPECT_EQ(HndCount(gSndVoices), 0);
    for (int bad : {0, 99}) {
        EXPECT_EQ(SndFreeSourceSet(bad), 1);
        EXPECT_EQ(SndSourceSetPlay(bad), 1);
        EXPECT_EQ(SndSourceSetStop(bad), 1);
    }
}

} // namespace
