// The demo circuit's generated sound content: its reverb and ambient files
// load, and the crowd is heard by the main straight, not far away.
#include "engine/audio/snd_reverb.h"
#include "engine/audio/snd_source_sets.h"
#include "tests/engine/audio/snd_fixture.h"

namespace {

const std::string kGenerated = MORVALE_BINARY_DIR "/generated/";

TEST_F(SndTest, DemoCrowdIsHeardByTheStraightNotFarAway)
{
    const std::string track = kGenerated + "tracks/morvalepark/morvalepark";
    EXPECT_EQ(SndLoadEnvironments((track + ".env").c_str()), 0);
    EXPECT_EQ(SndEnvironmentCount(), 1);
    EXPECT_EQ(SndSpaceAt(0)->environment, 0);
    int set = 0;
    ASSERT_EQ(SndLoadSourceSet(&set, (track + ".ssc").c_str(), (kGenerated + "effects/sounds/").c_str()), 0);
    int samples = 0, capacity = 0, sources = 0;
    const int* voices = nullptr;
    ASSERT_EQ(SndSourceSetInfo(set, &samples, &capacity, &sources, &voices), 0);
    ASSERT_EQ(sources, 2);
    for (int i = 0; i < 2; i++)
        EXPECT_NE(BufferOfSample(Voice(voices[i])->sample), nullptr) << i; // both files loaded
    SndSourceSetPlay(set);
    const SoundVoice* crowd = Voice(voices[0]);
    SndSetListenerPos(-10, 1, 110); // on the straight
    SndUpdate(10);
    const float near = SndVoiceAudibleGain(crowd);
    EXPECT_NE(crowd->source, nullptr);
    SndSetListenerPos(1500, 1, -1500);
    SndUpdate(10);
    EXPECT_GT(near, 0.5f);
    EXPECT_LT(SndVoiceAudibleGain(crowd), near / 20);
    EXPECT_EQ(SndFreeSourceSet(set), 0);
    SndFreeEnvironments();
}

} // namespace
