// Impact and scrape sounds and contact sparks from collision events: the
// recording picked by strength, one voice per contact and kind, the class
// pairs that sound or spark, and the pool's enabling.
#include "tests/game/presentation/pfx_fixture.h"

namespace {

// Drives collision events through the sound and spark code and checks the result in the voice and
// emitter pools and in the fake engine's call log. A test writes its config with Load, switches
// sound on with BsndEnableImpacts, and then treats each BsndUpdateImpacts or PfxUpdateContacts
// call as one frame's full list of contacts. Pool entries live on between those calls, so a
// contact left out of the next list has ended. Sparks go through their own pool and do not wait
// for the sound switch.
constexpr float kMin[3] = {-500, -50, -500}, kMax[3] = {500, 50, 500};

class Impacts : public PfxTest {
protected:
    // Writes both config files before PfxLoadAll reads them. The sets differ on purpose: armco has
    // four recordings with a minimum distance on the first and last, grass has a scrape reference
    // speed of 0, and concrete lacks impact1 and any scrape block. A failed ASSERT in here returns
    // from Load alone, so the calling test still runs on.
    void Load(int recordOnly = 0)
    {
        Put("effects/sounds/sets/impacts.cfg",
            "armco\n{\nimpact0\n{\nwav = a0.wav\nmin_distance = 3\n}\nimpact1\n{\nwav = a1.wav\n}\n"
            "impact2\n{\nwav = a2.wav\n}\nimpact3\n{\nwav = a3.wav\nmin_distance = 6\n}\n"
            "impact_volumefactor = 2\nimpact_volumemax = 1\n"
            "scrape\n{\nwav = armco_scrape.wav\nmin_distance = 4\nvolumefactor = 0.1\npitchrefspeed = 10\n"
            "pitchfactor = 1\n}\n}\n"
            "grass\n{\nimpact0\n{\nwav = g0.wav\n}\nimpact_volumemax = 0.5\nimpact_volumefactor = 1\n"
            "scrape\n{\nwav = grass_scrape.wav\nvolumefactor = 1\npitchrefspeed = 0\npitchfactor = 3\n}\n}\n"
            "concrete\n{\nimpact0\n{\nwav = c0.wav\n}\nimpact2\n{\nwav = skipped.wav\n}\n}\n");
        Put("effects/particles/sparks.cfg", "min_speed = 1\nexit_speed_scale = 0.5\nexit_angle = 30\n"
                                            "exit_variance = 20\nfrequency = 300\n");
        ASSERT_EQ(PfxLoadAll(kMin, kMax, recordOnly), 0);
    }
    // The key lands in serial and names the contact across frames. A kind of 0 is a hit and 1 a
    // continuing scrape, which is the reverse of the pool's oneShot flag: Event(7, 0, ...) is
    // found by Entry(7, 1). The normal points along y and the slide along x, so a spark's velocity
    // splits cleanly into those two axes.
    static CollisionEvent Event(int key, int kind, int a, int b, float normalSpeed, float slide)
    {
        CollisionEvent e{};
        e.serial = key;
        e.continuing = kind;
        e.material1 = a;
        e.material2 = b;
        e.position = {1, 2, 3};
        e.normal = {0, 1, 0};
        e.normalSpeed = normalSpeed;
        e.tangential = {slide, 0, 0};
        return e;
    }
    // Matches key and oneShot together, because one contact can hold a hit and a scrape at once.
    // The pointer leads into the live pool, so a later update may free or reuse what it shows.
    static const ImpactVoice* Entry(int key, int oneShot)
    {
        for (const ImpactVoice& v : gImpactVoices)
            if (v.inUse && v.key == key && v.oneShot == oneShot)
                return &v;
        return nullptr;
    }
    // Walks the log backwards, so the newest matching call wins. Integer arguments such as the
    // loop flag and the sample slot are converted to float, which lets one helper serve both
    // kinds. The result is -1 when the voice never got that call.
    static float Last(int opcode, int voice)
    {
        for (int i = FakeEngineCallCount() - 1; i >= 0; i--) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == opcode && c->slots[0].i == voice)
                return c->slots[1].kind == 'f' ? c->slots[1].f : static_cast<float>(c->slots[1].i);
        }
        return -1;
    }
    // The voice must already have been given a sample, since Last's -1 would otherwise be used as
    // the slot.
    static std::string SampleWav(int voice) { return wavs_[static_cast<int>(Last(EC_SND_VOICE_SET_SAMPLE, voice))]; }
};

TEST_F(Impacts, SetsLoadAsWritten)
{
    Load();
    // Set numbers are not the material classes of the events: armco is set 4 here, while events
    // reach it as class 5.
    const ImpactSet& armco = gImpactSets[4];
    EXPECT_EQ(armco.impactCount, 4);
    EXPECT_FLOAT_EQ(armco.impactMinDistance, 6.0f); // the last present impact's
    EXPECT_NE(armco.scrapeSample, 0);
    EXPECT_EQ(wavs_[armco.scrapeSample], "effects\\sounds\\armco_scrape.wav");
    // Concrete has impact0 and impact2, so the missing impact1 ends the count at 1 and skipped.wav
    // is never reached.
    EXPECT_EQ(gImpactSets[1].impactCount, 1); // reading stops at the first gap
    EXPECT_EQ(gImpactSets[1].scrapeSample, 0);
    EXPECT_EQ(gImpactSets[3].impactCount, 0); // sand: absent
    EXPECT_EQ(gImpactsEnabled, 0);
    // Voices are created at load with one engine call apiece, before the sounds are enabled.
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_VOICES), IMPACT_VOICES);
    for (const ContactEmitter& e : gContactEmitters)
        EXPECT_NE(e.emitter, 0);
}

// The expected numbers fit a strength of |normalSpeed| / 25 held to 1, with gain = strength ^ 2
// for armco's factor of 2. A speed of 12.5 gives strength 0.5, gain 0.25 and recording 0.5 * 4 =
// 2. A speed of 5 gives 0.2, gain 0.04 and recording 0, as 0.8 rounds down. At 25 and above the
// index would be 4 and is held to the last recording, 3.
TEST_F(Impacts, ImpactStrengthPicksRecordingAndGain)
{
    Load();
    BsndEnableImpacts();
    struct Case {
        float normalSpeed;
        const char* wav;
        float gain;
    } cases[] = {
        {12.5f, "a2.wav", 0.25f}, {-12.5f, "a2.wav", 0.25f}, {25.0f, "a3.wav", 1.0f},
        {40.0f, "a3.wav", 1.0f},  {0.0f, "a0.wav", 0.0f},    {5.0f, "a0.wav", 0.04f},
    };
    // Each case takes a new key, because a second hit on a key whose recording still sounds is not
    // played.
    int key = 1;
    for (const Case& c : cases) {
        const CollisionEvent e = Event(key, 0, 10, 5, c.normalSpeed, 0);
        ASSERT_EQ(BsndUpdateImpacts(1, &e), 0);
        const ImpactVoice* v = Entry(key, 1);
        // Even the hit at speed 0 claims an entry; it is merely played at gain 0.
        ASSERT_NE(v, nullptr) << c.normalSpeed;
        EXPECT_EQ(SampleWav(v->voice), std::string("effects\\sounds\\") + c.wav) << c.normalSpeed;
        EXPECT_NEAR(Last(EC_SND_VOICE_SET_GAIN, v->voice), c.gain, 1e-5f) << c.normalSpeed;
        EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_PITCH, v->voice), 1.0f);
        EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_LOOP, v->voice), 0.0f);
        // The minimum distance belongs to the whole set, so a0.wav and a2.wav also get the 6 read
        // from impact3.
        EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_MIN_DISTANCE, v->voice), 6.0f);
        key++;
    }
}

// Follows one contact, key 7, through a hit, a hit with a scrape, the end of the recording and the
// end of the contact. The armco class comes first in these events and the body second, the other
// way round from most cases above.
TEST_F(Impacts, NoRestartWhileAnImpactSoundsAndScrapeBesideIt)
{
    Load();
    BsndEnableImpacts();
    const CollisionEvent hit = Event(7, 0, 5, 10, 20, 0);
    ASSERT_EQ(BsndUpdateImpacts(1, &hit), 0);
    const int plays = FakeEngineCountOf(EC_SND_VOICE_PLAY);
    ASSERT_EQ(BsndUpdateImpacts(1, &hit), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_PLAY), plays) << "the second report is not played";

    // The same contact scraping and hitting in one frame: both sound.
    const CollisionEvent both[2] = {Event(7, 1, 5, 10, 0, 8), hit};
    ASSERT_EQ(BsndUpdateImpacts(2, both), 0);
    const ImpactVoice* scrape = Entry(7, 0);
    ASSERT_NE(scrape, nullptr);
    ASSERT_NE(Entry(7, 1), nullptr);
    EXPECT_EQ(SampleWav(scrape->voice), "effects\\sounds\\armco_scrape.wav");
    EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_LOOP, scrape->voice), 1.0f);
    // The slide of 8 times the volume factor 0.1 is 0.8, and the arctangent over a quarter turn
    // keeps the gain below 1 at any speed: here about 0.43.
    EXPECT_NEAR(Last(EC_SND_VOICE_SET_GAIN, scrape->voice), std::atan(0.8) / (M_PI / 2), 1e-5);
    // The exponent is (8 / 10 - 1) * 1 = -0.2: slower than the reference speed lowers the pitch,
    // here to about 0.87.
    EXPECT_NEAR(Last(EC_SND_VOICE_SET_PITCH, scrape->voice), std::pow(2.0, -0.2), 1e-5);
    EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_MIN_DISTANCE, scrape->voice), 4.0f);

    // The recording ends: the entry is freed and the next hit sounds again.
    playing_ = 0;
    // Only the scrape is reported in this frame, as a repeated hit could claim the freed entry
    // again and hide its release.
    const CollisionEvent scraping = Event(7, 1, 5, 10, 0, 8);
    ASSERT_EQ(BsndUpdateImpacts(1, &scraping), 0);
    EXPECT_EQ(Entry(7, 1), nullptr);
    EXPECT_NE(Entry(7, 0), nullptr) << "the scrape goes on";
    // The contact ends: its scrape stops and frees.
    const int stops = FakeEngineCountOf(EC_SND_VOICE_STOP);
    // An empty list is still a frame to process: it is what tells the pool that contact 7 is gone.
    ASSERT_EQ(BsndUpdateImpacts(0, nullptr), 0);
    EXPECT_EQ(Entry(7, 0), nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_STOP), stops + 1);
}

// In the cases that make a scrape or sparks one side is class 10, in either order. Sound also
// needs a scrape recording for the other side, while sparks depend on the classes alone, so body
// on concrete sparks without a sound.
TEST_F(Impacts, ClassPairsDecideSoundAndSparks)
{
    Load();
    BsndEnableImpacts();
    struct Case {
        const char* what;
        int a, b;
        const char* scrape; // "" none
        int sparks;
    } cases[] = {
        {"body on grass", 10, 2, "grass_scrape.wav", 0},
        {"grass under body", 2, 10, "grass_scrape.wav", 0},
        {"body on armco", 10, 5, "armco_scrape.wav", 1},
        {"body on concrete (no scrape set)", 10, 1, "", 1},
        {"two bodies (no vehicle set)", 10, 10, "", 1},
        {"concrete on armco", 1, 5, "", 0},
        {"body on class 11", 10, 11, "", 0},
        {"class 12", 10, 12, "", 0},
        {"negative class", -1, 10, "", 0},
    };
    for (const Case& c : cases) {
        // The slide of 6 is well above the sparks' min_speed of 1, so a case without sparks is due
        // to its classes and not its speed.
        const CollisionEvent e = Event(100, 1, c.a, c.b, 0, 6);
        ASSERT_EQ(BsndUpdateImpacts(1, &e), 0);
        ASSERT_EQ(PfxUpdateContacts(1, &e), 0);
        const ImpactVoice* v = Entry(100, 0);
        if (c.scrape[0]) {
            ASSERT_NE(v, nullptr) << c.what;
            EXPECT_EQ(SampleWav(v->voice), std::string("effects\\sounds\\") + c.scrape) << c.what;
        } else {
            EXPECT_EQ(v, nullptr) << c.what;
        }
        int emitting = 0;
        for (const ContactEmitter& ce : gContactEmitters)
            emitting += ce.emitting;
        EXPECT_EQ(emitting, c.sparks) << c.what;
        // Key 100 is used again by the next case, so both pools are emptied first; otherwise an
        // old scrape or emitter would be counted there.
        BsndUpdateImpacts(0, nullptr);
        PfxUpdateContacts(0, nullptr);
    }
    // A reference speed of 0 gives pitch 1.
    const CollisionEvent grass = Event(5, 1, 10, 2, 0, 6);
    BsndUpdateImpacts(1, &grass);
    // Grass has a pitchfactor of 3, so a pitch of exactly 1 shows that the formula, with its
    // division by the reference speed, was passed over.
    EXPECT_FLOAT_EQ(Last(EC_SND_VOICE_SET_PITCH, Entry(5, 0)->voice), 1.0f);
}

// A return of 1 from BsndUpdateImpacts means that the sounds are off and the events were not taken
// up. Disabling must stop the looping scrape itself, since no later update would get to it while
// the sounds are off.
TEST_F(Impacts, DisablingSilencesAtOnce)
{
    Load();
    const CollisionEvent e = Event(9, 1, 10, 5, 0, 6);
    EXPECT_EQ(BsndUpdateImpacts(1, &e), 1) << "disabled at load";
    EXPECT_EQ(Entry(9, 0), nullptr);
    BsndEnableImpacts();
    ASSERT_EQ(BsndUpdateImpacts(1, &e), 0);
    // The voice number is copied out now because the entry is released by the disabling below.
    const int voice = Entry(9, 0)->voice;
    const int from = FakeEngineCallCount();
    BsndDisableImpacts();
    EXPECT_EQ(Entry(9, 0), nullptr);
    EXPECT_EQ(CountSince(EC_SND_VOICE_STOP, from), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_SND_VOICE_STOP)->slots[0].i, voice);
    EXPECT_EQ(BsndUpdateImpacts(1, &e), 1);
    BsndEnableImpacts();
    ASSERT_EQ(BsndUpdateImpacts(1, &e), 0);
    EXPECT_NE(Entry(9, 0), nullptr) << "a new entry claimed";
}

TEST_F(Impacts, PoolsRunOut)
{
    Load();
    BsndEnableImpacts();
    std::vector<CollisionEvent> events;
    for (int k = 1; k <= 22; k++)
        events.push_back(Event(k, 1, 10, 5, 0, 6));
    // The engine reports at most 20 a call; the pools hold 20 voices and
    // 10 spark emitters.
    ASSERT_EQ(BsndUpdateImpacts(20, events.data()), 0);
    // All 20 contacts qualify for sparks but 10 emitters exist. The rest go without, and the call
    // still returns 0.
    ASSERT_EQ(PfxUpdateContacts(20, events.data()), 0);
    int voices = 0, sparks = 0;
    for (const ImpactVoice& v : gImpactVoices)
        voices += v.inUse;
    for (const ContactEmitter& c : gContactEmitters)
        sparks += c.emitting;
    EXPECT_EQ(voices, 20);
    EXPECT_EQ(sparks, 10);
    EXPECT_EQ(BsndFindImpactVoice(21, 0), nullptr);
    EXPECT_EQ(PfxFindContactEmitter(21), nullptr);
}

// With a slide of 4 and exit_speed_scale 0.5 the sparks leave at speed 2. An exit angle of 30
// degrees splits that into 2 * cos 30 = 1.73 along the slide and 2 * sin 30 = 1 along the contact
// normal.
TEST_F(Impacts, SparksFollowSlidingContacts)
{
    Load();
    const CollisionEvent slide = Event(3, 1, 10, 1, 0, 4);
    ASSERT_EQ(PfxUpdateContacts(1, &slide), 0);
    const ContactEmitter* ce = PfxFindContactEmitter(3);
    ASSERT_NE(ce, nullptr);
    const FakeEmitter& e = Of(PFX_SPARKS, ce->emitter);
    EXPECT_EQ(e.paused, 0);
    EXPECT_FLOAT_EQ(e.pos[2], 3.0f);
    EXPECT_FLOAT_EQ(e.axis[1], 1.0f);
    EXPECT_FLOAT_EQ(e.radius, 0.05f);
    EXPECT_NEAR(e.vel[0], 4 * 0.5f * std::cos(M_PI / 6), 1e-5);
    EXPECT_NEAR(e.vel[1], 4 * 0.5f * std::sin(M_PI / 6), 1e-5);
    EXPECT_FLOAT_EQ(e.spread, 20.0f);
    EXPECT_FLOAT_EQ(e.rate, 300.0f);
    EXPECT_FLOAT_EQ(e.strength, 1.0f);
    // Kept because the entry is about to be freed, while the emitter itself stays in the particle
    // system and is only paused.
    const int id = ce->emitter;
    // Slowing below the min speed pauses and frees it; so does an impact.
    const CollisionEvent slow = Event(3, 1, 10, 1, 0, 0.5f);
    ASSERT_EQ(PfxUpdateContacts(1, &slow), 0);
    EXPECT_EQ(Emitter(gBikeParticles[PFX_SPARKS].system, id).paused, 1);
    for (const ContactEmitter& c : gContactEmitters)
        EXPECT_EQ(c.inUse, 0);
    const CollisionEvent hit = Event(4, 0, 10, 1, 10, 0);
    ASSERT_EQ(PfxUpdateContacts(1, &hit), 0);
    for (const ContactEmitter& c : gContactEmitters)
        EXPECT_EQ(c.inUse, 0);
}

// Loading with recordOnly creates neither voices nor samples, so the sound update answers 1 as it
// does when disabled, while the sparks work as usual.
TEST_F(Impacts, RecordOnlyMakesSparksButNoSound)
{
    Load(1);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_VOICES), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_SAMPLES), 0);
    const CollisionEvent slide = Event(3, 1, 10, 5, 0, 4);
    ASSERT_EQ(PfxUpdateContacts(1, &slide), 0);
    ASSERT_NE(PfxFindContactEmitter(3), nullptr);
    EXPECT_EQ(PfxFindContactEmitter(3)->emitting, 1);
    EXPECT_EQ(BsndUpdateImpacts(1, &slide), 1);
    // Freeing removes the emitters and deletes no voice.
    PfxFreeAll();
    // One contact sparked, yet the count covers the whole pool: emitters are made at load and the
    // idle ones are removed too.
    EXPECT_EQ(removed_.size(), static_cast<size_t>(CONTACT_EMITTERS));
    EXPECT_EQ(FakeEngineCountOf(EC_SND_DELETE_VOICES), 0);
}

// Calls PfxLoadAll directly, so the fresh folder holds no impact sets. That is not a load error,
// and updates still return 0, but no event claims an entry.
TEST_F(Impacts, MissingFilePlaysNothing)
{
    ASSERT_EQ(PfxLoadAll(kMin, kMax, 0), 0);
    BsndEnableImpacts();
    const CollisionEvent both[2] = {Event(1, 0, 10, 5, 20, 0), Event(2, 1, 10, 5, 0, 8)};
    ASSERT_EQ(BsndUpdateImpacts(2, both), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_VOICE_PLAY), 0);
    for (const ImpactVoice& v : gImpactVoices)
        EXPECT_EQ(v.inUse, 0);
}

} // namespace
