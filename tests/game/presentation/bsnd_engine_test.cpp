// Engine-like blocks, tyre sets and the wind on small files: the gains and
// pitches each frame gives its voices, computed by hand, and the bad inputs
// that must load or stay silent.
#include "game/presentation/bike_gfx.h"

#include "tests/game/presentation/bsnd_fixture.h"

namespace {

// Drives the engine, tyre, wind and whole-bike sound code against a recording engine and checks
// the gain, pitch, position, play and stop calls that reach its voices. The tests write small
// configurations and sample sets, load them, then feed hand-made telemetry to the update
// functions. OneSample keeps the curves simple enough for expected values to be worked out on
// paper. Where one update is under test, the call count is noted first and calls are counted from
// there.
constexpr float kTol = 1e-4f;

// One sample over control values 0..1 at volumes v0..v1, pitches p0..p1.
std::string OneSample(int layer, float v0, float v1, float p0, float p1, const char* wav = "s.wav")
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "layer%d\n{\nnumsamples = 1\nsample0\n{\nwav = %s\nnumpoints = 2\npoint0\n{\nvalue = 0\n"
                  "volume = %g\n}\npoint1\n{\nvalue = 1\nvolume = %g\n}\nminpitch = %g\nmaxpitch = %g\n}\n}\n",
                  layer, wav, v0, v1, p0, p1);
    return text;
}

class BsndEngine : public BsndTest {
protected:
    void SetUp() override
    {
        BsndTest::SetUp();
        // The layers differ in pitch: layer 0 runs from 0.5 to 1.5 over the control range, layer 1
        // stays at 1. Volumes are 1 throughout, so a gain read back holds only blend, ducking and
        // master volume.
        Put("bike/engine.scl", OneSample(0, 1, 1, 0.5f, 1.5f) + OneSample(1, 1, 1, 1, 1));
        Put("bike/single.scl", OneSample(0, 1, 1, 0.5f, 1.5f));
        // The engine block has everything, onboard_engine has a single layer and no extras,
        // transmission names a limiter but no sample set, and bent has a negative exponent and no
        // max_rpm.
        Put("bike/sfx.cfg", "engine\n{\nmin_distance = 5\nrolloff_factor = 0.5\npos\n{\nx = 0.1\ny = 0.5\nz = 0.3\n}\n"
                            "max_rpm = 10000\nscl = engine.scl\nblend_exp = 2\n"
                            "limiter\n{\nwav = limiter.wav\nvolume = 0.8\n}\n"
                            "pit_limiter\n{\nwav = pit.wav\n}\n"
                            "launch_control\n{\nwav = launch.wav\nvolume = 0.5\nref_rpm = 6000\n}\n}\n"
                            "onboard_engine\n{\nmax_rpm = 10000\nscl = single.scl\n}\n"
                            "transmission\n{\npos\n{\nz = 2\n}\nmax_rpm = 3000\n"
                            "limiter\n{\nwav = limiter.wav\n}\n}\n"
                            "bent\n{\nscl = engine.scl\nblend_exp = -1\nlimiter\n{\nwav = limiter.wav\n}\n}\n");
        ASSERT_EQ(EngCfgOpen(&cfg_, "bike\\sfx.cfg"), 0);
    }
    void TearDown() override
    {
        EngCfgClose(cfg_);
        BsndTest::TearDown();
    }
    int cfg_ = 0;
};

TEST_F(BsndEngine, LoadAndDuckTable)
{
    BikeSound s = {};
    // The last three arguments ask for the limiter, the pit limiter and the launch control, in
    // that order.
    ASSERT_EQ(BsndLoadEngineBlock(cfg_, &s, "engine", "bike", 1, 1, 1), 0);
    ASSERT_EQ(s.layer0Count, 1);
    ASSERT_EQ(s.layer1Count, 1);
    ASSERT_NE(s.limiter.voice, 0);
    ASSERT_NE(s.pitLimiter.voice, 0);
    ASSERT_NE(s.launch.voice, 0);
    EXPECT_FLOAT_EQ(s.pitLimiter.volume, 1);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, s.launch.voice), 5);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_ROLLOFF, s.layer1Voices[0]), 0.5f);
    EXPECT_EQ(LastWav(), "bike\\launch.wav");
    BikeTelemetry t = Still();
    // Elements 3 and 11 of the pose are the x and z position. The block's offset is added to them,
    // so the last position set has x = 10 + 0.1 and z = 20 + 0.3.
    t.chassisPose[3] = 10, t.chassisPose[11] = 20;
    const float v = 0.8f;
    // Load to the power blend_exp splits the gain: load 0.5 squared gives layer 0 0.25 x 0.8 = 0.2
    // and layer 1 0.75 x 0.8 = 0.6. Each heard extra multiplies both by 1 less its level, so three
    // levels of 0.5 leave 0.125 x 0.8 = 0.1. An extra's own gain is level x volume x 0.8, for the
    // limiter 0.5 x 0.8 x 0.8 = 0.32. Layer 0's pitch is 0.5 + rpm / 10000, held at 1.5.
    struct {
        float rpm, load, l, p, c;
        float gain0, gain1, pitch0;
        float limiterGain, pitGain, pitPitch, launchGain, launchPitch; // -1: stopped
    } cases[] = {
        {5000, 0.5f, 0, 0, 0, 0.2f, 0.6f, 1.0f, -1, -1, -1, -1, -1},      // blend 0.5^2
        {5000, 1, 0.005f, 0, 0, 0.8f, 0, 1.0f, -1, -1, -1, -1, -1},       // below the threshold
        {5000, 1, 0.01f, 0, 0, 0.792f, 0, 1.0f, 0.0064f, -1, -1, -1, -1}, // at it: heard, ducks
        {5000, 1, 0.5f, 0, 0, 0.4f, 0, 1.0f, 0.32f, -1, -1, -1, -1},      // half the engine
        {5000, 1, 0, 0.5f, 0, 0.4f, 0, 1.0f, -1, 0.4f, 1, -1, -1},        // no reference rpm: pitch 1
        {9000, 0.3f, 0, 0, 1, 0, 0, 1.4f, -1, -1, -1, 0.4f, 1.5f},        // launch at its own 6000
        {5000, 1, 0.5f, 0.5f, 0.5f, 0.1f, 0, 1.0f, 0.32f, 0.4f, 1, 0.2f, 5000.f / 6000},
        {20000, 0, 0, 0, 0, 0, 0.8f, 1.5f, -1, -1, -1, -1, -1}, // above the range: the last sample's top
    };
    for (const auto& c : cases) {
        const int from = FakeEngineCallCount();
        BsndUpdateBikeSound(&s, &t, c.rpm, c.load, c.l, c.p, c.c, v);
        const std::string what = "rpm " + std::to_string(c.rpm) + " load " + std::to_string(c.load) + " levels " +
                                 std::to_string(c.l) + "/" + std::to_string(c.p) + "/" + std::to_string(c.c);
        EXPECT_NEAR(Gain(s.layer0Voices[0]), c.gain0, kTol) << what;
        EXPECT_NEAR(Gain(s.layer1Voices[0]), c.gain1, kTol) << what;
        EXPECT_NEAR(Pitch(s.layer0Voices[0]), c.pitch0, kTol) << what;
        const struct {
            const BikeSoundExtra& e;
            float gain, pitch;
        } extras[] = {{s.limiter, c.limiterGain, -1},
                      {s.pitLimiter, c.pitGain, c.pitPitch},
                      {s.launch, c.launchGain, c.launchPitch}};
        for (const auto& x : extras) {
            if (x.gain < 0) {
                EXPECT_EQ(CountOn(EC_SND_VOICE_STOP, x.e.voice, from), 1) << what;
                EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, x.e.voice, from), 0) << what;
                continue;
            }
            EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, x.e.voice, from), 1) << what;
            EXPECT_NEAR(Gain(x.e.voice), x.gain, kTol) << what;
            if (x.pitch > 0) {
                EXPECT_NEAR(Pitch(x.e.voice), x.pitch, kTol) << what;
            }
        }
    }
    EXPECT_EQ(CountOn(EC_SND_VOICE_SET_PITCH, s.limiter.voice), 0); // the limiter keeps its own pitch
    const FakeCall* pos = FakeEngineLastCall(EC_SND_VOICE_SET_POS);
    EXPECT_FLOAT_EQ(pos->slots[1].f, 10.1f);
    EXPECT_FLOAT_EQ(pos->slots[2].f, 0.5f);
    EXPECT_FLOAT_EQ(pos->slots[3].f, 20.3f);

    BsndStopBikeSound(&s);
    EXPECT_EQ(CountOn(EC_SND_VOICE_STOP, s.layer1Voices[0]), 1);
    const int samplesBefore = FakeEngineCountOf(EC_SND_DELETE_SAMPLES);
    BsndFreeBikeSound(&s);
    // One deletion for each of the two layers and one for each of the three extras.
    EXPECT_EQ(FakeEngineCountOf(EC_SND_DELETE_SAMPLES) - samplesBefore, 5);
    const BikeSound zero = {};
    // The struct must end fully zero, so that a later update finds no counts or handles to use.
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof(s)), 0);
}

TEST_F(BsndEngine, EmptyOffLoadLayerLeavesTheUnderLoadLayerAtFullGain)
{
    BikeSound s = {};
    ASSERT_EQ(BsndLoadEngineBlock(cfg_, &s, "onboard_engine", "bike", 1, 1, 1), 0);
    EXPECT_EQ(s.layer1Count, 0);
    EXPECT_EQ(s.limiter.voice, 0); // the block names no limiter
    const BikeTelemetry t = Still();
    // With two layers a load of 0 would silence layer 0. With layer 1 empty the split is skipped,
    // and the gain stays at the master volume of 0.7.
    for (float load : {0.0f, 0.4f, 1.0f}) {
        BsndUpdateBikeSound(&s, &t, 5000, load, 0.5f, 0, 0, 0.7f);
        EXPECT_NEAR(Gain(s.layer0Voices[0]), 0.7f, kTol) << load; // and a limiter without a voice never ducks
    }
}

TEST_F(BsndEngine, BlockWithoutSetKeepsItsPlaceAndLoadsNoExtra)
{
    BikeSound s = {};
    // The return of 1 tells that there is no sample set. Position and max_rpm are filled in all
    // the same, but the limiter is not loaded although the block names one.
    EXPECT_EQ(BsndLoadEngineBlock(cfg_, &s, "transmission", "effects\\sounds", 1, 1, 1), 1);
    EXPECT_FLOAT_EQ(s.pos[2], 2);
    EXPECT_FLOAT_EQ(s.maxRpm, 3000);
    EXPECT_EQ(s.limiter.voice, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_LOAD_WAV), 0);
    BikeSoundDesc d = {};
    EXPECT_EQ(BsndPreloadEngineBlock(cfg_, &d, "transmission", "effects\\sounds", 1, 1, 1), 1);
    EXPECT_FLOAT_EQ(d.maxRpm, 3000);
    EXPECT_FLOAT_EQ(d.rolloff, 1);
    // Updating and freeing the silent block touch no voice.
    const BikeTelemetry t = Still();
    const int before = FakeEngineCallCount();
    BsndUpdateBikeSound(&s, &t, 2000, 1, 1, 1, 1, 1);
    BsndPlayBikeSound(&s);
    EXPECT_EQ(FakeEngineCallCount(), before);
}

TEST_F(BsndEngine, ExtraThatDoesNotLoadIsDeletedAndNeverDucks)
{
    // A non-zero result means the load failed. The name test lets s.wav through, so the layers
    // load and the limiter alone fails.
    FakeEngineSetHandler(EC_SND_LOAD_WAV, [](const FakeCall* c) {
        return std::strstr(static_cast<const char*>(c->slots[0].p), "limiter") ? 1 : 0;
    });
    BikeSound s = {};
    ASSERT_EQ(BsndLoadEngineBlock(cfg_, &s, "engine", "bike", 1, 0, 0), 0);
    EXPECT_EQ(s.limiter.voice, 0);
    EXPECT_EQ(s.limiter.sample, 0);
    // The limiter's sample slot already exists when its recording fails to load, so it has to be
    // deleted again or it would leak.
    EXPECT_EQ(FakeEngineCountOf(EC_SND_DELETE_SAMPLES), 1);
    EXPECT_EQ(s.pitLimiter.sample, 0); // not asked for
    const BikeTelemetry t = Still();
    // A limiter that did duck would leave 1 - 0.9 = 0.1 here.
    BsndUpdateBikeSound(&s, &t, 5000, 1, 0.9f, 0, 0, 1);
    EXPECT_NEAR(Gain(s.layer0Voices[0]), 1, kTol);
}

TEST_F(BsndEngine, BadNumbersNeverReachAVoice)
{
    // A negative blend exponent at no load, no max rpm, levels past 1 and a
    // telemetry of no numbers: every gain and pitch stays finite.
    BikeSound s = {};
    ASSERT_EQ(BsndLoadEngineBlock(cfg_, &s, "bent", "bike", 1, 0, 0), 0);
    EXPECT_FLOAT_EQ(s.blendExp, -1);
    BikeTelemetry t = Still();
    // Zero to the power -1 is infinite, so the blend has to be limited before it becomes a gain.
    BsndUpdateBikeSound(&s, &t, 5000, 0, 0, 0, 0, 1);
    EXPECT_NEAR(Gain(s.layer0Voices[0]), 1, kTol);     // blend held to 1
    EXPECT_NEAR(Pitch(s.layer0Voices[0]), 0.5f, kTol); // control value 0 without max rpm
    // Without a limit, level 3 would duck by 1 - 3 = -2 and give a negative gain.
    BsndUpdateBikeSound(&s, &t, 5000, 1, 3, 0, 0, 1);
    EXPECT_GE(Gain(s.layer0Voices[0]), 0);
    const float nan = std::nanf("");
    t.chassisPose[3] = nan;
    BsndUpdateBikeSound(&s, &t, nan, nan, nan, nan, nan, 1);
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_SND_VOICE_SET_GAIN || c->opcode == EC_SND_VOICE_SET_PITCH) {
            EXPECT_TRUE(std::isfinite(c->slots[1].f)) << i;
        }
    }
}

TEST_F(BsndEngine, PreloadedBlockClonesWithItsExtras)
{
    int nextWav = 100;
    // The handler lambda captures nothing, so it reaches the counter through a static pointer.
    // That points at a local of this test, so the handler must not run once the body has ended.
    static int* wavCounter;
    wavCounter = &nextWav;
    // Handles begin at 101 and are written through the call's second slot. None is 0, because 0
    // stands for no kept data.
    FakeEngineSetHandler(EC_SND_LOAD_WAV_DATA, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = ++*wavCounter;
        return 0;
    });
    FakeEngineSetHandler(EC_SND_SAMPLE_FROM_WAV_DATA, [](const FakeCall* c) { return c->slots[0].i == 0 ? 1 : 0; });
    BikeSoundDesc d = {};
    ASSERT_EQ(BsndPreloadEngineBlock(cfg_, &d, "engine", "bike", 1, 0, 1), 0);
    EXPECT_EQ(d.layer0Count, 1);
    EXPECT_NE(d.limiterWav, 0);
    EXPECT_EQ(d.pitLimiterWav, 0);
    EXPECT_FLOAT_EQ(d.launchRefRpm, 6000);
    EXPECT_FLOAT_EQ(d.refDistance, 5);
    BikeSound s = {};
    // All three extras are asked for, although the description was preloaded without the pit
    // limiter. That one cannot be filled from handle 0, yet the call as a whole still returns 0.
    ASSERT_EQ(BsndCreateBikeSound(&d, &s, 1, 1, 1), 0);
    EXPECT_EQ(s.layer1Count, 1);
    EXPECT_NE(s.limiter.voice, 0);
    EXPECT_EQ(s.pitLimiter.voice, 0); // no kept data: its slot is deleted
    EXPECT_EQ(FakeEngineCountOf(EC_SND_DELETE_SAMPLES), 1);
    EXPECT_FLOAT_EQ(s.launch.refRpm, 6000);
    EXPECT_FLOAT_EQ(s.blendExp, 2);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, s.layer0Voices[0]), 5);
}

TEST(BsndTransmission, BlendAtAndBetweenItsTorqueBounds)
{
    // Between the bounds the blend is (torque - min) / (max - min), so 30 gives 20 / 40 = 0.5;
    // outside them it is held to 0 or 1. Equal bounds would divide by zero, so there the blend is
    // a step: 0 at 20, 1 at 21. A torque that is no number gives 0.
    struct {
        float torque, min, max, blend;
    } cases[] = {
        {10, 10, 50, 0}, {50, 10, 50, 1}, {30, 10, 50, 0.5f}, {5, 10, 50, 0},
        {60, 10, 50, 1}, {20, 20, 20, 0}, {21, 20, 20, 1},    {std::nanf(""), 10, 50, 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(BsndTransmissionBlend(c.torque, c.min, c.max), c.blend) << c.torque << " " << c.min;
}

class BsndTyres : public BsndTest {
protected:
    void SetUp() override
    {
        BsndTest::SetUp();
        // Volume rises from 0.5 to 1, so a control value c is heard as 0.5 + 0.5c and the slip
        // terms can be read back from the gain.
        Put("effects/sounds/roll.scl", OneSample(0, 0.5f, 1, 1, 1));
        Put("effects/sounds/slide.scl", OneSample(0, 0.5f, 1, 1, 1));
        const std::string factors = "speed_factor = 0.1\nref_speed = 10\npitch_factor = 1\nlongslip_factor = 2\n";
        // The dry roll block carries a latslip_factor of 9 that must be ignored. The wet blocks
        // give speed_factor only, which leaves the slip factors and reference speed unset for the
        // test of zero divisors.
        Put("tyres.cfg", "tire_asphalt\n{\ndry\n{\nroll\n{\nscl = roll.scl\nmin_distance = 2\n" + factors +
                             "latslip_factor = 9\n}\nslide\n{\nscl = slide.scl\n" + factors +
                             "latslip_factor = 4\n}\n}\nwet\n{\nroll\n{\nscl = roll.scl\nspeed_factor = 0.1\n}\n"
                             "slide\n{\nscl = slide.scl\nspeed_factor = 0.1\n}\n}\n}\n");
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "tyres.cfg"), 0);
        BsndLoadTyreSounds(cfg, &dry_, "tire_asphalt/dry");
        BsndLoadTyreSounds(cfg, &wet_, "tire_asphalt/wet");
        EngCfgClose(cfg);
    }
    TyreSounds dry_ = {}, wet_ = {};
};

TEST_F(BsndTyres, RollAndSlideTermsPerWheel)
{
    ASSERT_EQ(dry_.roll.sampleCount, 1);
    EXPECT_EQ(dry_.roll.roll, 1);
    EXPECT_EQ(dry_.slide.roll, 0);
    EXPECT_FLOAT_EQ(dry_.roll.latSlipFactor, 0); // read for the slide set only
    EXPECT_FLOAT_EQ(dry_.slide.latSlipFactor, 4);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, dry_.roll.voices[1][0]), 2);
    BikeTelemetry t = Still();
    BikeTelemetryWheel& rear = t.wheels[1];
    // Gain grows with speed as atan(speed x speed_factor) over pi / 2, nearing 1 without reaching
    // it: 15 m/s gives atan(1.5), 20 m/s gives atan(2).
    const float g15 = std::atan(1.5f) / 1.5707963f, g20 = std::atan(2.0f) / 1.5707963f;
    // Surface speed is spin x loaded radius, 50 x 0.3 = 15. A slip term is ratio / factor x load:
    // a = 0.5 / 2 x 2 = 0.5, b = 1.5 / 4 x 2 = 0.75. Roll takes a alone, 0.5 + 0.5 x 0.5 = 0.75;
    // slide takes the root of a squared plus b squared. With these factors pitch is 2 to the power
    // speed / 10 - 1, so 15 gives 2^0.5, 20 gives 2, and the locked wheel's roll gives 0.5.
    struct {
        const char* what;
        float spin, slideSpeed, longSlip, latSlip, load;
        float rollGain, rollPitch, slideGain, slidePitch;
    } cases[] = {
        // 15 m/s of surface speed; a = 0.5, b = 0.75: slide control sqrt(0.8125).
        {"rolling", 50, 5, 0.5f, 1.5f, 2, 0.75f * g15, 1.4142136f, (0.5f + 0.5f * 0.9013878f) * g15, 1.4142136f},
        // Locked and sliding at 20 m/s: the slide hears the contact's speed.
        {"locked", 0, 20, -1, 0, 1, 0, 0.5f, 0.75f * g20, 2.0f},
    };
    for (const auto& c : cases) {
        rear.spin = c.spin;
        rear.loadedRadius = 0.3f;
        rear.contactVelocity[0] = c.slideSpeed;
        rear.longitudinalRatio = c.longSlip;
        rear.lateralRatio = c.latSlip;
        rear.loadRatio = c.load;
        rear.contactPoint[1] = 7;
        // A tyre set belongs to one surface, and these flags say which wheels are on it.
        dry_.active[0] = 0;
        dry_.active[1] = 1;
        const int from = FakeEngineCallCount();
        BsndUpdateTyreSounds(&dry_, &t);
        EXPECT_NEAR(Gain(dry_.roll.voices[1][0]), c.rollGain, kTol) << c.what;
        EXPECT_NEAR(Pitch(dry_.roll.voices[1][0]), c.rollPitch, kTol) << c.what;
        EXPECT_NEAR(Gain(dry_.slide.voices[1][0]), c.slideGain, kTol) << c.what;
        EXPECT_NEAR(Pitch(dry_.slide.voices[1][0]), c.slidePitch, kTol) << c.what;
        EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, dry_.slide.voices[1][0], from), 1) << c.what;
        // The front wheel is on another surface: its rows are stopped.
        EXPECT_EQ(CountOn(EC_SND_VOICE_STOP, dry_.roll.voices[0][0], from), 1) << c.what;
        EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, dry_.roll.voices[0][0], from), 0) << c.what;
        EXPECT_EQ(CountOn(EC_SND_VOICE_SET_GAIN, dry_.roll.voices[0][0], from), 0) << c.what;
    }
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_SND_VOICE_SET_POS)->slots[2].f, 7);
}

TEST_F(BsndTyres, ZeroDivisorsDropTheirTerms)
{
    BikeTelemetry t = Still();
    BikeTelemetryWheel& front = t.wheels[0];
    // The surface speed is 100 x 0.3 = 30 m/s, hence atan(3) below. Slip ratios of 3 would raise
    // the gain if the missing factors did not drop their terms.
    front.spin = 100;
    front.loadedRadius = 0.3f;
    front.longitudinalRatio = 3;
    front.lateralRatio = 3;
    front.loadRatio = 1;
    wet_.active[0] = 1;
    BsndUpdateTyreSounds(&wet_, &t);
    const float g30 = std::atan(3.0f) / 1.5707963f;
    EXPECT_NEAR(Gain(wet_.roll.voices[0][0]), 0.5f * g30, kTol); // slip terms 0: the curve's start
    EXPECT_NEAR(Pitch(wet_.roll.voices[0][0]), 1, kTol);         // no reference speed: pitch 1
    EXPECT_NEAR(Gain(wet_.slide.voices[0][0]), 0.5f * g30, kTol);
    EXPECT_NEAR(Pitch(wet_.slide.voices[0][0]), 1, kTol);
    const int from = FakeEngineCallCount();
    // Stopping reaches the rear row too, although only the front wheel was made active.
    BsndStopTyreSounds(&wet_);
    EXPECT_EQ(CountOn(EC_SND_VOICE_STOP, wet_.slide.voices[1][0], from), 1);
    BsndFreeTyreSounds(&wet_);
    EXPECT_EQ(wet_.slide.sampleCount, 0);
    EXPECT_EQ(wet_.roll.voices[0][0], 0);
}

TEST_F(BsndTyres, PreloadedSetsCloneWithTheirFactors)
{
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "tyres.cfg"), 0);
    // Element 0 receives the roll set and element 1 the slide set.
    TyreSoundSetDesc desc[2] = {};
    BsndPreloadTyreSounds(cfg, desc, "tire_asphalt/dry");
    EngCfgClose(cfg);
    EXPECT_EQ(desc[0].sampleCount, 1);
    EXPECT_FLOAT_EQ(desc[0].latSlipFactor, 0);
    EXPECT_FLOAT_EQ(desc[1].latSlipFactor, 4);
    EXPECT_FLOAT_EQ(desc[0].refDistance, 2);
    EXPECT_FLOAT_EQ(desc[1].rolloff, 1);
    TyreSounds made = {};
    BsndCreateTyreSounds(desc, &made);
    EXPECT_EQ(made.slide.sampleCount, 1);
    EXPECT_FLOAT_EQ(made.slide.refSpeed, 10);
    EXPECT_NE(made.slide.voices[0][0], made.slide.voices[1][0]);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, made.roll.voices[1][0]), 2);
}

class BsndWind : public BsndTest {
protected:
    void Load(const char* extra)
    {
        // Both curves are flat at volume and pitch 1, so the values read back come from speed,
        // crouch and master volume alone.
        Put("effects/sounds/wind.scl", OneSample(0, 1, 1, 1, 1) + OneSample(1, 1, 1, 1, 1));
        Put("view.cfg", std::string("aerodynamic\n{\nscl = wind.scl\n") + extra + "}\n");
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "view.cfg"), 0);
        BsndLoadWind(cfg, &wind_, "aerodynamic");
        EngCfgClose(cfg);
    }
    WindSound wind_ = {};
};

TEST_F(BsndWind, LevelPitchAndCrouchTable)
{
    Load("");
    ASSERT_EQ(wind_.layer0Count, 1);
    ASSERT_EQ(wind_.layer1Count, 1);
    EXPECT_EQ(wind_.windshield, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_SND_LOAD_WAV)->slots[2].i, 1); // listener-relative
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_MIN_DISTANCE), 0);
    const float v = 0.5f;
    // Layer 0 follows the sine of speed / 72 x pi / 2, full from 72 on; layer 1's gain ignores
    // speed. Layer 0's pitches fit 2^((speed - 45) / 135), so 72 gives 2^0.2 = 1.1487. Crouch is
    // foreAft - 1, and both gains are multiplied by 0.25 + 0.75 x cos(crouch x pi / 2). At 1.5
    // that is 0.25 + 0.75 x 0.7071 = 0.7803, times 0.5 = 0.3902. A lateral 0.6 leaves 0.4 of a
    // full crouch: cosine 0.8090, gain 0.4284.
    struct {
        float speed, foreAft, lateral;
        float gain0, pitch0, gain1;
    } cases[] = {
        {36, 0, 0, 0.3535534f, 0.9548416f, 0.5f}, // half way: sin(pi/4)
        {100, 0, 0, 0.5f, 1.3262731f, 0.5f},      // past full: the pitch keeps rising
        {72, 2, 0, 0.125f, 1.1486825f, 0.125f},   // fully crouched: a quarter
        {72, 1.5f, 0, 0.3901650f, 1.1486825f, 0.3901650f},
        {72, 2, 0.6f, 0.4283817f, 1.1486825f, 0.4283817f}, // hanging off beside the screen
        {72, 1, 0, 0.5f, 1.1486825f, 0.5f},                // sitting up: no damping
        {0, 0, 0, 0, 0.7937005f, 0.5f},
    };
    BikeTelemetry t = Still();
    for (const auto& c : cases) {
        t.speed = c.speed;
        t.riderPitch = c.foreAft;
        t.riderLean = c.lateral;
        BsndUpdateWind(&wind_, &t, v);
        EXPECT_NEAR(Gain(wind_.layer0Voices[0]), c.gain0, kTol) << c.speed << " " << c.foreAft;
        EXPECT_NEAR(Pitch(wind_.layer0Voices[0]), c.pitch0, 1e-3f) << c.speed;
        EXPECT_NEAR(Gain(wind_.layer1Voices[0]), c.gain1, kTol) << c.speed << " " << c.foreAft;
        EXPECT_NEAR(Pitch(wind_.layer1Voices[0]), 1, kTol);
    }
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_SET_POS), 0);
    BsndPlayWind(&wind_);
    EXPECT_EQ(CountOn(EC_SND_VOICE_PLAY, wind_.layer1Voices[0]), 1);
    BsndFreeWind(&wind_);
    EXPECT_EQ(wind_.layer0Count, 0);
}

TEST_F(BsndWind, WithoutWindshieldTheCrouchDoesNotDamp)
{
    Load("no_windshield = 1\n");
    EXPECT_EQ(wind_.windshield, 0);
    BikeTelemetry t = Still();
    t.speed = 72;
    // With a windshield this full crouch would cut the gain to 0.25.
    t.riderPitch = 2;
    BsndUpdateWind(&wind_, &t, 1);
    EXPECT_NEAR(Gain(wind_.layer1Voices[0]), 1, kTol);
}

TEST_F(BsndWind, SetThatDoesNotOpenLeavesTheWindSilent)
{
    Put("view.cfg", "aerodynamic\n{\nscl = nowhere.scl\n}\n");
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "view.cfg"), 0);
    // The result is 0 even though the set does not open, unlike an engine block, which returns 1.
    // A caller has to look at layer0Count to know whether there is wind to hear.
    EXPECT_EQ(BsndLoadWind(cfg, &wind_, "aerodynamic"), 0);
    EngCfgClose(cfg);
    EXPECT_EQ(wind_.layer0Count, 0);
    BikeTelemetry t = Still();
    t.speed = 50;
    const int before = FakeEngineCallCount();
    BsndUpdateWind(&wind_, &t, 1);
    BsndPlayWind(&wind_);
    EXPECT_EQ(FakeEngineCallCount(), before);
}

class BsndBike : public BsndTest {};

TEST_F(BsndBike, WithoutSfxTheKneeSlidersStillLoad)
{
    // The knee recording comes from the shared misc.cfg, so even a bike folder that does not exist
    // gets its sliders and counts as loaded.
    Put("effects/sounds/sets/misc.cfg", "knee_sliders\n{\nwav = knee.wav\nmin_distance = 3\n}\n");
    BikeGfx gfx = {};
    ASSERT_EQ(BsndLoadBikeSfx(&gfx, "bikes\\none", 0), 0);
    EXPECT_EQ(gfx.soundsLoaded, 1);
    EXPECT_EQ(gfx.soundsPlaying, 0);
    EXPECT_EQ(gfx.engineSound.layer0Count, 0);
    EXPECT_EQ(gfx.hasOnboardEngine, 0);
    EXPECT_EQ(gfx.gearboxVoice, 0);
    EXPECT_EQ(gfx.brakeSampleCount, 0);
    EXPECT_EQ(LastWav(), "effects\\sounds\\knee.wav");
    ASSERT_NE(gfx.kneeSample, 0);
    for (int side = 0; side < 2; side++) {
        ASSERT_NE(gfx.kneeVoice[side], 0);
        EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, gfx.kneeVoice[side]), 3);
        EXPECT_EQ(CountOn(EC_SND_VOICE_SET_LOOP, gfx.kneeVoice[side]), 1);
    }
}

TEST_F(BsndBike, WithoutMiscTheKneeVoicesHoldAnEmptySample)
{
    BikeGfx gfx = {};
    BsndLoadBikeSfx(&gfx, "bikes\\none", 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_LOAD_WAV), 0);
    // The sample slot exists though no recording went into it, and the voices are bound to it. A
    // non-zero voice handle is therefore no sign that the sliders can be heard.
    ASSERT_NE(gfx.kneeSample, 0);
    EXPECT_NE(gfx.kneeVoice[1], 0);
    EXPECT_EQ(FakeEngineLastCall(EC_SND_VOICE_SET_SAMPLE)->slots[1].i, gfx.kneeSample);
}

TEST_F(BsndBike, WholeBikeWithoutCockpitLeavesTheOnboardEngineOut)
{
    Put("bikes/b/engine.scl", OneSample(0, 1, 1, 1, 1));
    // The layer claims five samples. Here substr(9) cuts the second layer0 line and its opening
    // brace, nine characters with their line ends, so the name does not open twice.
    Put("effects/sounds/brakes.scl", "layer0\n{\nnumsamples = 5\n}\n" + OneSample(0, 1, 1, 1, 1).substr(9));
    Put("effects/sounds/roll.scl", OneSample(0, 1, 1, 1, 1));
    Put("effects/sounds/sets/set.cfg", "tire_sand\n{\nwet\n{\nroll\n{\nscl = roll.scl\n}\n}\n}\n");
    // The transmission has no sample set, but its torque bounds must still be read. The brakes
    // give no rolloff, so their voices get the default of 1.
    Put("bikes/b/sfx.cfg", "engine\n{\nscl = engine.scl\n}\nonboard_engine\n{\nscl = engine.scl\n}\n"
                           "transmission\n{\ntorque\n{\nmin = 5\nmax = 80\n}\n}\n"
                           "gearbox\n{\nwav = up.wav\nout = out.wav\nmin_distance = 4\npos\n{\ny = -0.2\n}\n}\n"
                           "brakes\n{\nscl = brakes.scl\nmax_rps = 20\nmin_distance = 1.5\n}\ntyres = set.cfg\n");
    BikeGfx gfx = {};
    BsndLoadBikeSfx(&gfx, "bikes\\b", BGFX_NO_COCKPIT);
    EXPECT_EQ(gfx.engineSound.layer0Count, 1);
    EXPECT_EQ(gfx.hasOnboardEngine, 0);
    EXPECT_EQ(gfx.onboardEngineSound.layer0Count, 0);
    EXPECT_FLOAT_EQ(gfx.torqueMax, 80);
    EXPECT_FLOAT_EQ(gfx.gearboxPos.y, -0.2f);
    EXPECT_EQ(CountOn(EC_SND_VOICE_SET_LOOP, gfx.gearboxVoice), 0); // a shift plays once
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_MIN_DISTANCE, gfx.gearboxOutVoice), 4);
    EXPECT_EQ(gfx.brakeSampleCount, 2); // five named, room for two
    EXPECT_FLOAT_EQ(gfx.brakeMaxRps, 20);
    EXPECT_FLOAT_EQ(LastFloat(EC_SND_VOICE_SET_ROLLOFF, gfx.brakeSources[1][1]), 1);
    EXPECT_EQ(gfx.tyre[7].roll.sampleCount, 1); // sand wet
    EXPECT_EQ(gfx.tyre[0].roll.sampleCount, 0);
    EXPECT_EQ(gfx.tyre[7].slide.sampleCount, 0);

    // Loading the same folder without the flag brings the onboard engine in, so it was the flag
    // and not the files that kept it out above.
    BikeGfx full = {};
    BsndLoadBikeSfx(&full, "bikes\\b", 0);
    EXPECT_EQ(full.hasOnboardEngine, 1);
}

} // namespace
