// Reverb environments and spaces on the null backend (which has EFX): what
// the file gives, which space holds a point, and the slot's effect.
#include "engine/audio/snd_reverb.h"

#include "tests/engine/audio/snd_fixture.h"

namespace {

// The library keeps no readable record of a slot's effect: the test swaps
// the entry for one that records what is attached.
ALint gAttached = -1;
LPALAUXILIARYEFFECTSLOTI gRealSloti = nullptr;

void AL_APIENTRY RecordSloti(ALuint slot, ALenum param, ALint value)
{
    if (param == AL_EFFECTSLOT_EFFECT)
        gAttached = value;
    gRealSloti(slot, param, value);
}

class SndReverb : public SndTest {
protected:
    void SetUp() override
    {
        SndTest::SetUp();
        gRealSloti = gSndAl.alAuxiliaryEffectSloti;
        gSndAl.alAuxiliaryEffectSloti = RecordSloti;
        gAttached = -1;
    }
    void TearDown() override
    {
        SndFreeEnvironments();
        gSndAl.alAuxiliaryEffectSloti = gRealSloti;
        SndTest::TearDown();
    }
    static int Load(const std::string& text)
    {
        Write("t.env", text);
        return SndLoadEnvironments("t.env");
    }
    static ALint SlotEffect() { return gAttached; }
};

const char* const kTwoRooms = "numenvironments = 2\n"
                              "environment0\n{\nID = Tunnel\nDecayTime = 50\nDecayHFLimit = 5\n}\n"
                              "environment1\n{\nID = pits\nGain = 1e999\nDecayHFLimit = -3\nDensity = -1\n}\n"
                              "numspaces = 3\n"
                              "space0\n{\nenvironment = TUNNEL\npos = 0, 0, 0\nsize = 10, 4, 20\nrot = 0, 90, 0\n}\n"
                              "space1\n{\nenvironment = Pits\npos = 0, 0, 0\nx_axis = 100, 0, 0\n"
                              "y_axis = 0, 100, 0\nz_axis = 0, 0, 100\n}\n"
                              "space2\n{\nenvironment = nowhere\npos = 500, 0, 0\nsize = 2, 2, 2\n}\n";

TEST_F(SndReverb, EnvironmentsTakeDefaultsAndClamps)
{
    ASSERT_EQ(Load(kTwoRooms), 0);
    ASSERT_EQ(SndEnvironmentCount(), 2);
    const ReverbEnvironment* tunnel = SndEnvironmentAt(0);
    const ReverbEnvironment* pits = SndEnvironmentAt(1);
    EXPECT_STREQ(tunnel->ID, "Tunnel");
    EXPECT_FLOAT_EQ(tunnel->DecayTime, 20.0f);
    EXPECT_EQ(tunnel->DecayHFLimit, 1);
    EXPECT_FLOAT_EQ(tunnel->Gain, 0.32f);
    EXPECT_FLOAT_EQ(pits->Gain, 1.0f);
    EXPECT_EQ(pits->DecayHFLimit, 0);
    EXPECT_FLOAT_EQ(pits->Density, 0.0f);
    EXPECT_NE(tunnel->effect, 0u);
    EXPECT_EQ(SndSpaceAt(0)->environment, 0); // letter case ignored
    EXPECT_EQ(SndSpaceAt(2)->environment, -1);
}

TEST_F(SndReverb, TheFirstSpaceHoldingTheListenerChoosesTheEffect)
{
    ASSERT_EQ(Load(kTwoRooms), 0);
    const struct {
        float at[3];
        int environment; // -1: none
    } cases[] = {
        {{0, 0, 4.9f}, 0}, // the rotated box is 10 long along z...
        {{9.9f, 0, 0}, 0}, // ...and 20 along x
        {{0, 0, 6}, 1},    // outside it, inside the large room
        {{0, 2, 0}, 0},    // on a face
        {{100, 0, 0}, 1},  // on the large room's face
        {{101, 0, 0}, -1}, // outside everything
        {{500, 0, 0}, -1}, // a space naming no environment: no reverb
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SndUpdateEnvironment(c.at), 0);
        const ALint want = c.environment < 0 ? 0 : static_cast<ALint>(SndEnvironmentAt(c.environment)->effect);
        EXPECT_EQ(SlotEffect(), want) << c.at[0] << " " << c.at[1] << " " << c.at[2];
    }
    SndFreeEnvironments();
    const float origin[3] = {};
    EXPECT_EQ(SndUpdateEnvironment(origin), 0);
    EXPECT_EQ(SlotEffect(), 0);
}

TEST_F(SndReverb, EffectsAreBuiltAgainAfterADeviceReopen)
{
    ASSERT_EQ(Load(kTwoRooms), 0);
    SndReleaseAll();
    ASSERT_EQ(SndCloseDevice(), 0);
    ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
    gSndAl.alAuxiliaryEffectSloti = RecordSloti;
    SndRecreateAll();
    const ALuint effect = SndEnvironmentAt(0)->effect;
    ASSERT_NE(effect, 0u);
    EXPECT_TRUE(gSndAl.alIsEffect(effect));
    const float inside[3] = {0, 0, 1};
    EXPECT_EQ(SndUpdateEnvironment(inside), 0);
    EXPECT_EQ(SlotEffect(), static_cast<ALint>(effect));
}

TEST_F(SndReverb, BadFilesAreRefusedOrReadSafely)
{
    EXPECT_EQ(SndLoadEnvironments("missing.env"), 1);
    for (const char* text : {"numenvironments = -1\n", "numenvironments = 4097\n", "numspaces = -5\n",
                             "numenvironments = 1\nnumspaces = 100000\n"}) {
        EXPECT_EQ(Load(text), 1) << text;
        EXPECT_EQ(SndEnvironmentCount() + SndSpaceCount(), 0) << text;
    }
    // A name too long for the record is skipped, so no space can use it.
    ASSERT_EQ(Load("numenvironments = 1\nenvironment0\n{\nID = " + std::string(32, 'a') +
                   "\n}\nnumspaces = 2\nspace0\n{\nenvironment = " + std::string(31, 'a') +
                   "\nsize = 2, 2, 2\n}\nspace1\n{\nx_axis = 0, 0, 0\ny_axis = 1, 0, 0\nz_axis = 0, 0, 1\n}\n"),
              0);
    EXPECT_STREQ(SndEnvironmentAt(0)->ID, "");
    EXPECT_EQ(SndSpaceAt(0)->environment, -1);
    // A zero-length axis holds nothing, however far along it.
    const float far[3] = {0, 1e6f, 0};
    EXPECT_EQ(SndSpaceContains(far, SndSpaceAt(1)), 1);
    const float zero[3] = {};
    EXPECT_EQ(SndSpaceContains(zero, SndSpaceAt(1)), 1);
}

} // namespace
