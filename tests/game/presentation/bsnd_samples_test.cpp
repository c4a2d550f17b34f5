// Layered sample sets: the mixing rule on hand-computed tables, the set
// file read with its counts held to the owner's room, and the preload and
// clone route.
#include "game/presentation/bsnd_samples.h"

#include "tests/game/presentation/bsnd_fixture.h"

namespace {

// Checks how a position on a scale becomes a volume and pitch for each sample of a layered set,
// and how such sets are read, cloned and sent to voices. The BsndLevels tests call BsndSampleLevel
// on records built by Sample and need no engine; the BsndSets tests read back the fake engine's
// call log. Sample takes the point count from the values alone, so both lists must be equally long
// and fit the record's arrays. In a preloaded set the sound field holds a wave data id, and in a
// loaded or cloned one a sample slot.
SoundSample Sample(std::initializer_list<float> values, std::initializer_list<float> volumes, float minPitch,
                   float maxPitch)
{
    SoundSample s = {};
    int i = 0;
    for (float v : values)
        s.pointValue[i++] = v;
    s.pointCount = i;
    i = 0;
    for (float v : volumes)
        s.pointVolume[i++] = v;
    s.minPitch = minPitch;
    s.maxPitch = maxPitch;
    return s;
}

// One expected result: the level of the given sample when the set is played at position x.
struct LevelCase {
    float x;
    int sample;
    float volume;
    float pitch;
};

void ExpectLevels(int count, const SoundSample* set, std::initializer_list<LevelCase> cases)
{
    for (const LevelCase& c : cases) {
        // Neither start value is an expected result, so an output left unwritten fails the check.
        float volume = -1, pitch = -1;
        BsndSampleLevel(count, set, c.sample, c.x, &volume, &pitch);
        EXPECT_NEAR(volume, c.volume, 1e-5f) << "x " << c.x << " sample " << c.sample;
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << "x " << c.x << " sample " << c.sample;
    }
}

TEST(BsndLevels, TwoSamplesBelowInsideAndAboveTheirRanges)
{
    const SoundSample set[2] = {Sample({0, 0.5f}, {1, 0.4f}, 0.8f, 1.2f), Sample({0.5f, 1}, {0.6f, 1}, 1.0f, 1.5f)};
    ExpectLevels(2, set,
                 {
                     {0.5f, 0, 0.4f, 1.2f}, // the first at its segment's end
                     {0.5f, 1, 0.6f, 1.0f}, // the second at its start
                     {0.25f, 0, 0.7f, 1.0f},
                     {0.25f, 1, 0, 0},
                     {-0.1f, 0, 1, 0.8f}, // below the set: the first carries on at its lowest
                     {-0.1f, 1, 0, 0},
                     {1.2f, 0, 0, 0},
                     {1.2f, 1, 1, 1.5f}, // above: the last at its highest
                     {0.75f, 1, 0.8f, 1.25f},
                 });
}

// Only the first and last samples carry on past their ends, so the middle one is silent even at -1
// and 2. At x 0.6 its volume uses the segment from 0.5 to 0.7, but its pitch uses the full range
// from 0.3 to 0.7: three quarters of the way from 0.9 to 1.3 is 1.2.
TEST(BsndLevels, MiddleSampleIsSilentOutsideItsRangeAndSharedPointsTakeTheLowerSegment)
{
    const SoundSample set[3] = {Sample({0, 0.4f}, {1, 0}, 1, 1), Sample({0.3f, 0.5f, 0.7f}, {0, 1, 0.2f}, 0.9f, 1.3f),
                                Sample({0.6f, 1}, {0, 1}, 1, 2)};
    ExpectLevels(3, set,
                 {
                     {0.2f, 1, 0, 0},
                     {0.9f, 1, 0, 0},
                     {-1, 1, 0, 0},
                     {2, 1, 0, 0},
                     {0.5f, 1, 1, 1.1f},    // on the shared point: the lower segment's end
                     {0.6f, 1, 0.6f, 1.2f}, // (0.6 - 0.5) / 0.2 of the way from 1 to 0.2
                 });
}

// A curve needs two points to sound at all. A count beyond the arrays and a position that is not a
// number both give volume 0 and pitch 0, so neither bad input can reach a voice as a level.
TEST(BsndLevels, DegenerateCurvesStaySilentOrTakeTheMinimumPitch)
{
    SoundSample one = Sample({0.5f}, {1}, 1, 2);
    SoundSample none = Sample({}, {}, 1, 2);
    SoundSample flatStep = Sample({0, 0.5f, 0.5f, 1}, {0, 1, 0.2f, 0.2f}, 1, 2);
    SoundSample point = Sample({0.5f, 0.5f}, {1, 1}, 1.5f, 2);
    SoundSample plain = Sample({0, 1}, {1, 1}, 1, 2);
    SoundSample wild = plain;
    // The set loader holds the count to 8, so such a record can only come from code that fills it
    // directly.
    wild.pointCount = 40; // a record built wrong by hand
    const float kNaN = std::nanf("");
    struct {
        const char* what;
        SoundSample s;
        float x, volume, pitch;
    } cases[] = {
        {"one point", one, 0.5f, 0, 0},
        {"no points", none, 0.5f, 0, 0},
        {"equal values, at them", flatStep, 0.5f, 1, 1.5f}, // the segment below is taken
        {"equal values, above", flatStep, 0.75f, 0.2f, 1.75f},
        {"zero-wide range", point, 0.5f, 0, 1.5f},        // no segment: silent, no division
        {"zero-wide range, below", point, 0.2f, 1, 1.5f}, // the only sample carries on below
        {"too many points", wild, 0.5f, 0, 0},
        {"not a number", plain, kNaN, 0, 0},
    };
    for (const auto& c : cases) {
        float volume = -1, pitch = -1;
        // With a count of 1 the sample is both first and last in its set, so it carries on at
        // either end.
        BsndSampleLevel(1, &c.s, 0, c.x, &volume, &pitch);
        EXPECT_NEAR(volume, c.volume, 1e-5f) << c.what;
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << c.what;
    }
}

// Gives these tests the fixture's temporary folder and recording engine under a suite name of
// their own.
class BsndSets : public BsndTest {};

// At x 0.25 the first sample has volume 0.7 and pitch 1.0, so a gain factor of 0.5 and a pitch
// factor of 2 give 0.35 and 2.0. The second sample is silent there, yet its voice is still told
// gain 0, pitch 0 and its place.
TEST_F(BsndSets, MixAppliesGainPitchAndPlaceToEachVoice)
{
    const SoundSample set[2] = {Sample({0, 0.5f}, {1, 0.4f}, 0.8f, 1.2f), Sample({0.5f, 1}, {0.6f, 1}, 1.0f, 1.5f)};
    // The fake only logs calls, so these voice numbers need not have been created.
    const int voices[2] = {7, 8};
    const float pos[3] = {1, 2, 3}, vel[3] = {4, 5, 6};
    ASSERT_EQ(BsndMixSampleSet(2, set, voices, 0.25f, pos, vel, 0.5f, 2), 0);
    EXPECT_FLOAT_EQ(Gain(7), 0.35f);
    EXPECT_FLOAT_EQ(Pitch(7), 2.0f);
    EXPECT_FLOAT_EQ(Gain(8), 0);
    EXPECT_FLOAT_EQ(Pitch(8), 0);
    const FakeCall* p = FakeEngineLastCall(EC_SND_VOICE_SET_POS);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->slots[0].i, 8);
    EXPECT_FLOAT_EQ(p->slots[3].f, 3);
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_SND_VOICE_SET_VEL)->slots[1].f, 4);
    // Without a place (the wind) nothing but gain and pitch is set; a broken
    // factor silences rather than reaching the device.
    const int before = FakeEngineCountOf(EC_SND_VOICE_SET_POS);
    // At x 0.75 the second sample has volume 0.8, which the infinite gain factor would turn into
    // an infinite gain; the voice gets 0 for both gain and pitch instead.
    BsndMixSampleSet(2, set, voices, 0.75f, nullptr, nullptr, std::numeric_limits<float>::infinity(), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_POS), before);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_VEL), 2);
    EXPECT_FLOAT_EQ(Gain(8), 0);
    EXPECT_FLOAT_EQ(Pitch(8), 0);
}

// The counts in the file are claims that the loader must limit: 25 samples are announced, four are
// written and the array has room for three, with 12 points apiece against room for 8.
TEST_F(BsndSets, CountsAreHeldToTheRoomAndAMissingFileLoadsNothing)
{
    std::string text = "layer0\n{\nnumsamples = 25\n";
    for (int s = 0; s < 4; s++) {
        text += "sample" + std::to_string(s) + "\n{\nwav = s" + std::to_string(s) + ".wav\nnumpoints = 12\n";
        for (int p = 0; p < 12; p++)
            text += "point" + std::to_string(p) + "\n{\nvalue = " + std::to_string(p) + "\nvolume = 1\n}\n";
        text += "minpitch = 0.5\nmaxpitch = 2\n}\n";
    }
    text += "}\nlayer1\n{\nnumsamples = -4\n}\n";
    text += "layer2\n{\nnumsamples = 1\nsample0\n{\nwav = " + std::string(600, 'w') + ".wav\n}\n}\n";
    Put("set.scl", text);
    SoundSample samples[3 + 1] = {};
    // The array is one longer than the room passed to the loader, so this last record shows any
    // write past the limit.
    samples[3].sound = 99; // beyond the room: untouched
    int count = -1;
    ASSERT_EQ(BsndLoadSampleSet("set.scl", 0, &count, samples, 3, "effects\\sounds", 1), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(samples[3].sound, 99);
    EXPECT_EQ(samples[2].pointCount, 8);
    EXPECT_FLOAT_EQ(samples[2].pointValue[7], 7);
    // maxpitch follows the surplus points in the file and is still read, so dropping points does
    // not disturb the rest of the sample.
    EXPECT_FLOAT_EQ(samples[2].maxPitch, 2);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_LOAD_WAV), 3);
    const FakeCall* load = FakeEngineLastCall(EC_SND_LOAD_WAV);
    // The last file loaded is s2.wav: the fourth sample is skipped entirely, its recording
    // included.
    EXPECT_EQ(LastWav(), "effects\\sounds\\s2.wav");
    EXPECT_EQ(load->slots[1].i, samples[2].sound);
    EXPECT_EQ(load->slots[2].i, 1); // listener-relative

    // A negative count is taken as an empty layer, and the call still succeeds.
    ASSERT_EQ(BsndLoadSampleSet("set.scl", 1, &count, samples, 3, "f", 0), 0);
    EXPECT_EQ(count, 0);
    // A name longer than a path is cut to one, not copied past it.
    ASSERT_EQ(BsndLoadSampleSet("set.scl", 2, &count, samples, 3, "f", 0), 0);
    EXPECT_EQ(count, 1);
    // Windows' limit of 260 characters for a path includes the terminator, which leaves 259. The
    // folder and separator come first, so the cut falls on the end of the name.
    EXPECT_EQ(LastWav().size(), 259u);
    EXPECT_EQ(LastWav().substr(0, 4), "f\\ww");
    // Set to a nonzero value so that the check below shows the failed load clearing it; a caller
    // then never walks an old count.
    count = 5;
    EXPECT_EQ(BsndLoadSampleSet("missing.scl", 0, &count, samples, 3, "f", 0), 1);
    EXPECT_EQ(count, 0);
}

// The last argument marks a set as relative to the listener, where distance has no meaning, so
// minimum distance and rolloff are left unset.
TEST_F(BsndSets, WindVoicesGetNoDistanceSettingsOthersDo)
{
    const SoundSample set[2] = {Sample({0, 1}, {1, 1}, 1, 1), Sample({0, 1}, {1, 1}, 1, 1)};
    int voices[2] = {};
    BsndStartSources(2, set, voices, 4, 0.5f, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_MIN_DISTANCE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_ROLLOFF), 0);
    EXPECT_EQ(CountOn(EC_SND_VOICE_SET_LOOP, voices[1]), 1);
    // The same array is filled again with new handles. The fixture never repeats a number, so the
    // checks below see only this second pair.
    BsndStartSources(2, set, voices, 4, 0.5f, 0);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, voices[0]), 4);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_ROLLOFF, voices[1]), 0.5f);
    EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, voices[0]), 0); // created silent
}

// Preloading reads each recording once into wave data, and cloning then builds separate sample
// slots from that data along with a copy of the curves.
TEST_F(BsndSets, ClonesOfOnePreloadShareItsDataInSlotsOfTheirOwn)
{
    Put("set.scl", "layer0\n{\nnumsamples = 2\nsample0\n{\nwav = a.wav\nnumpoints = 2\npoint1\n{\nvalue = 1\n}\n}\n"
                   "sample1\n{\nwav = b.wav\n}\n}\n");
    int wavId = 500;
    // Writes the new data id through the call's second argument. The lambda captures nothing, so
    // 500 and 501 are written out and must agree with wavId.
    FakeEngineSetHandler(EC_SND_LOAD_WAV_DATA, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) =
            std::string(static_cast<const char*>(c->slots[0].p)) == "bike\\a.wav" ? 500 : 501;
        return 0;
    });
    SoundSample desc[3] = {};
    int count = 0;
    ASSERT_EQ(BsndPreloadSampleSet("set.scl", 0, &count, desc, 3, "bike"), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(desc[0].sound, wavId);
    EXPECT_EQ(desc[1].sound, wavId + 1);
    // No sample slot exists yet, so desc cannot be played as it stands; its sound fields are input
    // for the clone call.
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_SAMPLES), 0);

    SoundSample a[3] = {}, b[3] = {};
    int ca = 0, cb = 0;
    BsndCloneSampleSet(count, desc, &ca, a, 3, 0);
    BsndCloneSampleSet(count, desc, &cb, b, 3, 0);
    ASSERT_EQ(ca, 2);
    ASSERT_EQ(cb, 2);
    EXPECT_NE(a[0].sound, b[0].sound);
    EXPECT_NE(a[1].sound, b[1].sound);
    EXPECT_FLOAT_EQ(b[0].pointValue[1], 1);
    // Two clones of two samples should make four slots, each built from the data id of its own
    // recording. This tally must come before the small clone below, which would add another call.
    int fromData = 0;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode != EC_SND_SAMPLE_FROM_WAV_DATA)
            continue;
        const int slot = c->slots[1].i;
        const int expected = slot == a[0].sound || slot == b[0].sound ? 500 : 501;
        EXPECT_EQ(c->slots[0].i, expected);
        fromData++;
    }
    EXPECT_EQ(fromData, 4);
    // A clone is held to its own room too.
    SoundSample small[1] = {};
    // Two samples offered to a room of one leave a count of 1, and ca is overwritten with it.
    BsndCloneSampleSet(count, desc, &ca, small, 1, 0);
    EXPECT_EQ(ca, 1);
}

} // namespace
