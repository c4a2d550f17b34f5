// The particle systems: definitions read into the engine's parameters, the
// wheel and exhaust emitters' strength and rate, the replay records and the
// record-only mode of a server.
#include "tests/game/presentation/pfx_fixture.h"

namespace {

// Checks the particle code from its text definitions to its engine calls. Most cases write small
// definitions, load them into gBikeParticles, build a rider's emitters by hand, run one update on
// made-up telemetry and compare what the fixture kept with figures worked out from the
// definitions. Loading has to come before the rider, because the emitters are added to the system
// handles that loading creates. Further cases cover the replay records, a tick that records
// without drawing, a folder with no definitions and the demo content.
constexpr float kMin[3] = {-500, -50, -500}, kMax[3] = {500, 50, 500};

class PfxSystems : public PfxTest {
protected:
    // Definitions whose numbers the cases below work from.
    static void PutDefinitions()
    {
        // The smoke case below rests on min_slip, frequency and size_slip_scale; changing one of
        // them moves its expected strength and rate.
        Put("effects/particles/smoke.cfg", "max_life = 2\nfriction = 0.03\nmin_slip = 1\nexit_speed_scale = 0.5\n"
                                           "exit_angle = 90\nexit_variance = 10\nfrequency = 20\n"
                                           "size_slip_scale = 4\ntexture = smoke.tga\ntexture_slots = 2\n");
        // Dust, sand and water share one text, so their cases differ by the system that emits and
        // not by the numbers.
        const char* spray = "min_speed = 2\nsize_speed_scale = 20\nfrequency = 50\nexit_speed_scale = 0.5\n"
                            "exit_angle = 0\nexit_variance = 5\ntexture = spray.tga\n";
        Put("effects/particles/dust.cfg", spray);
        Put("effects/particles/sand.cfg", spray);
        Put("effects/particles/water.cfg", spray);
        // The one definition here with a motion block; its scale of 0.05 is the facing value the
        // live tick test looks for.
        Put("effects/particles/sparks.cfg", "min_speed = 1\nexit_speed_scale = 0.5\nexit_angle = 30\n"
                                            "exit_variance = 20\nfrequency = 300\nmotion\n{\ndraw = 1\n"
                                            "scale = 0.05\n}\ntexture = spark.tga\n");
        Put("effects/particles/exhaustsmoke.cfg", "exit_speed_scale = 0.1\nexit_variance = 15\nfrequency = 2\n"
                                                  "texture = smoke.tga\n");
    }
    void Load(int recordOnly = 0)
    {
        PutDefinitions();
        // A failed ASSERT returns from Load alone, so the calling test carries on after it.
        ASSERT_EQ(PfxLoadAll(kMin, kMax, recordOnly), 0);
    }
    // A rider whose emitters were added by hand, one pipe straight back.
    RiderEffects Rider()
    {
        // Needs Load first: the system handles are read from gBikeParticles here.
        RiderEffects fx{};
        for (int w = 0; w < 2; w++) {
            EngFxPartAddEmitter(gBikeParticles[PFX_SMOKE].system, &fx.smoke[w]);
            EngFxPartAddEmitter(gBikeParticles[PFX_DUST].system, &fx.dust[w]);
            EngFxPartAddEmitter(gBikeParticles[PFX_SAND].system, &fx.sand[w]);
            EngFxPartAddEmitter(gBikeParticles[PFX_WATER].system, &fx.water[w]);
        }
        fx.pipeCount = 1;
        EngFxPartAddEmitter(gBikeParticles[PFX_EXHAUST].system, &fx.exhaust[0]);
        fx.pipePos[0][2] = -1.0f;
        fx.pipeDir[0][2] = -1.0f;
        // Exhaust strength rises up to 200 revolutions a second and falls back to nothing at 250.
        fx.smokeTopRps = 200;
        fx.smokeMaxRps = 250;
        return fx;
    }
    // Wheel 0 spinning at a surface speed of `speed` on class cls.
    static BikeTelemetry Wheel(int cls, float speed, float wet = 0.0f)
    {
        BikeTelemetry t = Riding();
        t.wheels[0].surfaceMaterial = cls;
        t.wheels[0].wetness = wet;
        // Riding sets a loaded radius of 0.3 m, so 10 m/s becomes a spin of about 33.3 rad/s.
        t.wheels[0].spin = speed / t.wheels[0].loadedRadius;
        t.wheels[0].contactPoint[0] = 3.0f;
        // With the other wheel in the air and the engine stopped, wheel 0 is the one source of
        // emission.
        t.wheels[1].inContact = 0;
        t.engineStopped = 1;
        return t;
    }
};

TEST_F(PfxSystems, DefinitionIntoParameters)
{
    // Values out of range are deliberate: eight colour keys and minus three alpha keys test the
    // limits, and min_slip is a key that the spray kind does not take.
    Put("fx/odd.cfg", "max_life = 1.5\ngravity = -9.81\nfriction = 0.03\nstart_size = 0.2\nend_size = 1\n"
                      "num_color_keys = 8\ncolor_key0\n{\ntime = 0\nred = 0.5\ngreen = 0.25\nblue = 1\n}\n"
                      "color_key4\n{\ntime = 1\nblue = 0.75\n}\n"
                      "num_alpha_keys = -3\nalpha_key0\n{\ntime = 0\nalpha = 1\n}\n"
                      "texture = puff.tga\ntexture_slots = 3\nmotion\n{\ndraw = 0\nscale = 4\n}\n"
                      "min_speed = 2\nmin_slip = 7\nexit_angle = 30\nsize_speed_scale = 20\n");
    ParticleSystem& ps = gBikeParticles[PFX_DUST];
    ASSERT_EQ(PfxLoadDefinition(&ps, "fx\\odd.cfg", PFX_KIND_SPRAY), 0);
    ASSERT_NE(ps.system, 0);
    const ParticleParams& p = params_[ps.system];
    EXPECT_EQ(p.poolSize, 1000);
    EXPECT_FLOAT_EQ(p.maxLife, 1.5f);
    EXPECT_FLOAT_EQ(p.gravity, -9.81f);
    EXPECT_FLOAT_EQ(p.drag, 1.0f); // 0.03 x 33.33...
    // Eight keys were asked for and five are kept.
    EXPECT_EQ(p.colourKeyCount, 5);
    EXPECT_FLOAT_EQ(p.red[0].value, 0.5f);
    EXPECT_FLOAT_EQ(p.green[0].value, 0.25f);
    // A key's one time serves its three colours, so green has it although color_key4 names blue
    // alone.
    EXPECT_FLOAT_EQ(p.green[4].time, 1.0f);
    EXPECT_FLOAT_EQ(p.blue[4].value, 0.75f);
    // A negative count becomes 0, even though alpha_key0 is present.
    EXPECT_EQ(p.alphaKeyCount, 0);
    EXPECT_FLOAT_EQ(p.scale[0] + p.scale[1] + p.scale[2], 3.0f);
    // Keys of the kind only.
    EXPECT_FLOAT_EQ(ps.minSpeed, 2.0f);
    // The file says min_slip = 7; 0 shows that the key was skipped for this kind.
    EXPECT_FLOAT_EQ(ps.minSlip, 0.0f);
    EXPECT_FLOAT_EQ(ps.sizeSpeedScale, 20.0f);
    // Texture from the definition's folder; no facing without motion/draw.
    const FakeCall* tex = FakeEngineLastCall(EC_FX_SPRITE_SET_TEXTURE);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->slots[0].i, ps.drawSystem);
    EXPECT_EQ(tex->slots[2].i, 3);
    // The motion block has a scale of 4, but draw = 0 turns facing off.
    EXPECT_EQ(FakeEngineCountOf(EC_FX_SPRITE_SET_FACING), 0);

    // A missing file: 1, no handles.
    EXPECT_EQ(PfxLoadDefinition(&ps, "fx\\none.cfg", PFX_KIND_SPRAY), 1);
    // The load above left live handles in ps, so zeros here show that the failed load overwrote
    // them.
    EXPECT_EQ(ps.system, 0);
    EXPECT_EQ(ps.drawSystem, 0);
}

TEST_F(PfxSystems, WheelEmittersByKind)
{
    // Spray strength is speed over size_speed_scale, 10 / 20 = 0.5 and 30 / 20 = 1.5. The rate is
    // frequency x speed / strength, 50 x 10 / 0.5 = 50 x 30 / 1.5 = 1000, so speed cancels out.
    // For smoke, 0.75 x 0.7048 gives about 0.529 and 200 / 0.529 about 378.
    Load();
    RiderEffects fx = Rider();
    struct Case {
        const char* what;
        int cls;
        float speed, wet, slip;
        int system; // the one that emits
        float strength, rate;
    } cases[] = {
        {"grass at 10 m/s", 4, 10, 0, 0, PFX_DUST, 0.5f, 1000},
        {"grass at 30 m/s", 4, 30, 0, 0, PFX_DUST, 1.5f, 1000},
        {"sand", 5, 10, 0, 0, PFX_SAND, 0.5f, 1000},
        {"wet asphalt sliding", 0, 10, 0.3f, 3, PFX_WATER, 0.5f, 1000},
        // g = 3, m = 10: 3 / 4 x atan(2) / (pi / 2); rate 20 x 10 / that.
        {"dry asphalt sliding", 0, 10, 0, 3, PFX_SMOKE, 0.75f * 0.7048327f, 200 / (0.75f * 0.7048327f)},
    };
    // Same order as ids below; the two arrays are read with one index.
    const int systems[4] = {PFX_SMOKE, PFX_DUST, PFX_SAND, PFX_WATER};
    // The rider is shared by the cases, so a system that emitted in the last one must be set back
    // to rate 0 in the next.
    for (const Case& c : cases) {
        BikeTelemetry t = Wheel(c.cls, c.speed, c.wet);
        t.wheels[0].lateralRatio = c.slip;
        ASSERT_EQ(PfxUpdateSlot(&fx, &t, 0.03f), 0);
        int* ids[4] = {fx.smoke, fx.dust, fx.sand, fx.water};
        for (int i = 0; i < 4; i++) {
            const FakeEmitter& e = Of(systems[i], ids[i][0]);
            // On the ground the four emitters all run, and the silent ones are told by their rate
            // of 0, not by a pause.
            EXPECT_EQ(e.paused, 0) << c.what << " " << i;
            EXPECT_FLOAT_EQ(e.pos[0], 3.0f) << c.what;
            EXPECT_FLOAT_EQ(e.radius, 0.03f) << c.what;
            if (systems[i] == c.system) {
                EXPECT_NEAR(e.strength, c.strength, 1e-4f) << c.what;
                // The tolerance scales with the rate, as the expected values run from about 378 to
                // 1000.
                EXPECT_NEAR(e.rate, c.rate, c.rate * 1e-4f) << c.what;
            } else {
                EXPECT_EQ(e.rate, 0.0f) << c.what << " system " << i;
            }
            // The wheel off the ground pauses its emitters.
            EXPECT_EQ(Of(systems[i], ids[i][1]).paused, 1) << c.what;
        }
    }
    // Spray leaves backwards along the bike at the exit speed scale.
    BikeTelemetry t = Wheel(4, 10);
    PfxUpdateSlot(&fx, &t, 0.03f);
    // 10 m/s x exit_speed_scale 0.5, with the sign pointing backwards.
    EXPECT_FLOAT_EQ(Of(PFX_DUST, fx.dust[0]).vel[2], -5.0f);
    EXPECT_FLOAT_EQ(Of(PFX_DUST, fx.dust[0]).spread, 5.0f);
    // Below the min speed nothing is emitted.
    t = Wheel(4, 1.5f);
    // 1.5 m/s is under the min_speed of 2 in the spray definition.
    PfxUpdateSlot(&fx, &t, 0.03f);
    EXPECT_EQ(Of(PFX_DUST, fx.dust[0]).rate, 0.0f);
}

TEST_F(PfxSystems, ZeroScalesStopSpawning)
{
    Load();
    // Zeroed after loading, so the update meets a scale it would otherwise divide by: 10 / 0 must
    // give strength 0, not infinity.
    gBikeParticles[PFX_DUST].sizeSpeedScale = 0;
    gBikeParticles[PFX_SMOKE].sizeSlipScale = 0;
    RiderEffects fx = Rider();
    BikeTelemetry t = Wheel(4, 10);
    PfxUpdateSlot(&fx, &t, 0.03f);
    EXPECT_EQ(Of(PFX_DUST, fx.dust[0]).rate, 0.0f);
    EXPECT_EQ(Of(PFX_DUST, fx.dust[0]).strength, 0.0f);
    t = Wheel(0, 0);
    t.wheels[0].lateralRatio = 3; // sliding while the wheel is locked: m = 0
    t.wheels[0].contactVelocity[2] = 0;
    // Back to a usable scale, so that the zero rate below comes from the wheel's lack of speed and
    // not from the scale.
    gBikeParticles[PFX_SMOKE].sizeSlipScale = 4;
    PfxUpdateSlot(&fx, &t, 0.03f);
    const FakeEmitter& e = Of(PFX_SMOKE, fx.smoke[0]);
    EXPECT_EQ(e.rate, 0.0f);
    // The rate divides by the strength, so neither may turn into infinity or NaN when the wheel
    // speed is 0.
    EXPECT_TRUE(std::isfinite(e.strength));
}

TEST_F(PfxSystems, ExhaustStrengthCurve)
{
    Load();
    RiderEffects fx = Rider();
    struct Case {
        float rps, throttle, strength;
    } cases[] = {{100, 1, 0.5f}, {200, 1, 1.0f}, {220, 1, 0.6f}, {250, 1, 0.0f}, {300, 1, 0.0f}, {100, 0.5f, 0.25f}};
    // Strength is throttle x rps / 200 up to 200, then falls in a line to 250: 220 gives (250 -
    // 220) / 50 = 0.6, and 300 stays at 0. At 100 with half throttle it is 0.5 x 0.5 = 0.25.
    for (const Case& c : cases) {
        BikeTelemetry t = Riding();
        t.engineSpeed = c.rps;
        t.engineThrottle = c.throttle;
        t.velocity[2] = 10;
        t.chassisPose[3] = 7; // x of the chassis
        PfxUpdateSlot(&fx, &t, 0.03f);
        const FakeEmitter& e = Of(PFX_EXHAUST, fx.exhaust[0]);
        EXPECT_EQ(e.paused, 0);
        EXPECT_NEAR(e.strength, c.strength, 1e-5f) << c.rps;
        EXPECT_FLOAT_EQ(e.pos[0], 7.0f);
        // The pipe's own offset of -1 carried through the chassis pose, which moves x alone.
        EXPECT_FLOAT_EQ(e.pos[2], -1.0f);
        // Half the bike's velocity plus the pipe's flow: 5 - rps x 0.1.
        EXPECT_FLOAT_EQ(e.vel[2], 5.0f - c.rps * 0.1f);
        // The speed x frequency 2, whatever the direction: at 100 rps the flow is 5 - 10 = -5, so
        // the rate is 10.
        EXPECT_NEAR(e.rate, std::fabs(5.0f - c.rps * 0.1f) * 2.0f, 1e-4f);
    }
    // A stopped engine pauses the pipes; a held bike pauses everything.
    BikeTelemetry t = Riding();
    t.engineStopped = 1;
    PfxUpdateSlot(&fx, &t, 0.03f);
    EXPECT_EQ(Of(PFX_EXHAUST, fx.exhaust[0]).paused, 1);
    t = Wheel(4, 10);
    PfxUpdateSlot(&fx, &t, 0.03f);
    // Dust has to be running first, or the pause checked below would prove nothing about the held
    // bike.
    ASSERT_EQ(Of(PFX_DUST, fx.dust[0]).paused, 0);
    t.free = 0;
    // Taken before the held update, which must lay no skid mark either.
    const int marks = SkidMarkCount();
    PfxUpdateSlot(&fx, &t, 0.03f);
    EXPECT_EQ(Of(PFX_DUST, fx.dust[0]).paused, 1);
    EXPECT_EQ(Of(PFX_SMOKE, fx.smoke[0]).paused, 1);
    EXPECT_EQ(SkidMarkCount(), marks);
}

TEST_F(PfxSystems, ReplayRecordsTruncateSizes)
{
    DrawParticle in[4] = {};
    // Sizes are stored in thousandths in 16 bits: 1.2345 becomes 1234, 0.0009 becomes 0, -2 is
    // held at 0 and 100 at 65535.
    const float sizes[4] = {1.2345f, 0.0009f, -2.0f, 100.0f};
    const uint16_t stored[4] = {1234, 0, 0, 65535};
    for (int i = 0; i < 4; i++) {
        in[i].size = sizes[i];
        in[i].position[1] = static_cast<float>(i);
        in[i].colour = 0x80402010u + i;
        in[i].direction[2] = -static_cast<float>(i);
        // Slots 250 to 253 use the top bit of a byte, so reading them back as signed would show.
        in[i].textureSlot = 250 + i;
    }
    ReplayParticle rec[4];
    // A non-zero fill, so that padding left unwritten by the conversion would be caught below.
    std::memset(rec, 0xAB, sizeof rec);
    ASSERT_EQ(PfxToReplay(4, in, rec), 0);
    DrawParticle back[4] = {};
    ASSERT_EQ(PfxFromReplay(4, rec, back), 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(rec[i].size, stored[i]) << i;
        EXPECT_EQ(rec[i].unused1[0] | rec[i].unused2[2], 0) << "padding cleared";
        EXPECT_FLOAT_EQ(back[i].size, stored[i] / 1000.0f);
        EXPECT_FLOAT_EQ(back[i].position[1], in[i].position[1]);
        EXPECT_FLOAT_EQ(back[i].direction[2], in[i].direction[2]);
        EXPECT_EQ(back[i].colour, in[i].colour);
        EXPECT_EQ(back[i].textureSlot, (250 + i) & 0xff);
    }
    EXPECT_FLOAT_EQ(back[0].size, 1.234f);
}

// A server that only records: no draw systems, trails or sounds, yet every
// particle channel and the wake channel fill each tick, and playback hands
// the particles back.
TEST_F(PfxSystems, RecordOnlyFillsTheChannelsAndPlaybackRestores)
{
    // The recording is defined first, so that the tick has channels to write into.
    ASSERT_EQ(RplDefine(4000000, kMin, kMax, "parkway", "", 1, 2, 0, 0, 0, 0, "", 0.5f), 0);
    Load(1);
    EXPECT_EQ(FakeEngineCountOf(EC_FX_SPRITE_CREATE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_FX_SPRITE_SET_TEXTURE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_FX_TRAIL_CREATE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_VOICES), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_FX_PART_CREATE), PFX_SYSTEMS);
    for (int i = 0; i < PFX_SYSTEMS; i++) {
        std::vector<DrawParticle> live(3);
        for (int k = 0; k < 3; k++) {
            // Sizes such as 0.5 and 1.5 are whole thousandths, so they survive the 16-bit record
            // unchanged; the positions tell both the system and the particle apart.
            live[k].size = 0.5f + i;
            live[k].position[0] = static_cast<float>(10 * i + k);
            live[k].textureSlot = k;
        }
        live_[gBikeParticles[i].system] = live;
    }
    // Reaches the real recorder and is logged as well, so the loop below can read the channel
    // numbers from the calls.
    FakeEnginePassThrough(EC_REC_PUT_ARRAY);
    ASSERT_EQ(PfxUpdateAll(0.03f), 0);
    std::vector<int> channels;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_REC_PUT_ARRAY)
            channels.push_back(c->slots[1].i);
    }
    // The order counts too: the wake is written first, then the six systems in turn, whose
    // channels skip 18.
    EXPECT_EQ(channels, (std::vector<int>{RPL_CH_WAKE, 14, 15, 16, 17, 19, 20}));
    EXPECT_EQ(FakeEngineCountOf(EC_FX_SPRITE_SET_PARTICLES), 0);

    ASSERT_EQ(RplFlushRiders(), 0);
    ASSERT_EQ(RplSeek(30), 0);
    // Cleared so that the counts of 3 below can have come from playback alone.
    for (ParticleSystem& ps : gBikeParticles)
        ps.particleCount = 0;
    ASSERT_EQ(PfxRestoreFromReplay(), 0);
    for (int i = 0; i < PFX_SYSTEMS; i++) {
        const ParticleSystem& ps = gBikeParticles[i];
        ASSERT_EQ(ps.particleCount, 3) << i;
        EXPECT_FLOAT_EQ(ps.particles[2].position[0], static_cast<float>(10 * i + 2));
        EXPECT_FLOAT_EQ(ps.particles[2].size, 0.5f + i);
        EXPECT_EQ(ps.particles[2].textureSlot, 2);
    }
}

TEST_F(PfxSystems, LiveTickHandsParticlesToTheDrawSystems)
{
    Load();
    // More than a system may hand over in one tick, so the count must stop at PFX_MAX_PARTICLES,
    // which is 1000.
    live_[gBikeParticles[PFX_SPARKS].system] = std::vector<DrawParticle>(1200);
    EXPECT_EQ(FakeEngineLastCall(EC_FX_SPRITE_SET_FACING)->slots[1].f, 0.05f);
    ASSERT_EQ(PfxUpdateAll(0.03f), 0);
    EXPECT_EQ(gBikeParticles[PFX_SPARKS].particleCount, PFX_MAX_PARTICLES);
    EXPECT_EQ(drawn_[gBikeParticles[PFX_SPARKS].drawSystem].size(), 1000u);
    EXPECT_EQ(drawn_[gBikeParticles[PFX_SMOKE].drawSystem].size(), 0u);
}

TEST_F(PfxSystems, NothingToLoadStillRuns)
{
    // The folder is empty, and a definition that is not there leaves its system at 0 without
    // failing the whole load.
    ASSERT_EQ(PfxLoadAll(kMin, kMax, 0), 0);
    for (const ParticleSystem& ps : gBikeParticles)
        EXPECT_EQ(ps.system, 0);
    RiderEffects fx{};
    BikeTelemetry t = Riding();
    // A running engine, so the update gets as far as the exhaust with no pipes and no system
    // behind it.
    t.engineSpeed = 100;
    EXPECT_EQ(PfxUpdateSlot(&fx, &t, 0.03f), 0);
    EXPECT_EQ(PfxUpdateAll(0.03f), 0);
    // TearDown calls this again, so freeing has to stand being repeated.
    EXPECT_EQ(PfxFreeAll(), 0);
}

} // namespace

namespace {

// The demo content as the program folder holds it: six definitions with
// their sprites, seven impact sets with a scrape each, the demo bike's pipes.
TEST_F(PfxSystems, DemoContentLoads)
{
    namespace fs = std::filesystem;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::create_directories("effects");
    // Copied because the test runs in its own fresh folder and the loaders take paths relative to
    // it.
    fs::copy(MORVALE_SOURCE_DIR "/data/effects", "effects", opts);
    fs::create_directories("bikes/demo1000");
    fs::copy(MORVALE_SOURCE_DIR "/data/bikes/demo1000/gfx.cfg", "bikes/demo1000/gfx.cfg", opts);
    ASSERT_EQ(PfxLoadAll(kMin, kMax, 0), 0);
    for (int i = 0; i < PFX_SYSTEMS; i++) {
        const ParticleSystem& ps = gBikeParticles[i];
        ASSERT_NE(ps.system, 0) << i;
        const ParticleParams& p = params_[ps.system];
        EXPECT_GT(p.maxLife, 0.0f) << i;
        EXPECT_GT(p.alphaKeyCount, 0) << i;
        EXPECT_GT(ps.frequency, 0.0f) << i;
    }
    EXPECT_GT(gBikeParticles[PFX_SMOKE].sizeSlipScale, 0.0f);
    EXPECT_GT(gBikeParticles[PFX_DUST].sizeSpeedScale, 0.0f);
    EXPECT_EQ(FakeEngineCountOf(EC_FX_SPRITE_SET_FACING), 1) << "sparks only";
    // Starts at 1, so set 0 is not expected to have sounds.
    for (int s = 1; s < IMPACT_SETS; s++) {
        EXPECT_EQ(gImpactSets[s].impactCount, 2) << s;
        EXPECT_NE(gImpactSets[s].scrapeSample, 0) << s;
        EXPECT_GT(gImpactSets[s].scrapePitchRefSpeed, 0.0f) << s;
    }
    // The paths were kept as the loader passed them, with backslashes; they are turned round and
    // looked up among the files generated by the build.
    for (const auto& [slot, wav] : wavs_)
        EXPECT_TRUE(fs::exists(MORVALE_BINARY_DIR "/generated/" +
                               [&] {
                                   std::string p = wav;
                                   for (char& ch : p)
                                       ch = ch == '\\' ? '/' : ch;
                                   return p;
                               }()))
            << wav;
    RiderEffects fx{};
    ASSERT_EQ(RdrLoadExhaust(&fx, "bikes\\demo1000"), 0);
    EXPECT_EQ(fx.pipeCount, 2);
    // The pipe definition counts in revolutions a minute and the effects in revolutions a second:
    // 4000 / 60 is about 66.7.
    EXPECT_FLOAT_EQ(fx.smokeTopRps, 4000.0f / 60.0f);
    EXPECT_LT(fx.pipeDir[0][2], 0.0f) << "pointing back";
}

} // namespace
