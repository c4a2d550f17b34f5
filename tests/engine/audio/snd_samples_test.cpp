// Sample slots sharing buffers, kept WAV data, and the WAV chunk cases.
#include "tests/engine/audio/snd_fixture.h"

namespace {

using SndSamples = SndTest;

// Six mono frames of 16 bits, 12 bytes in all.
const std::string kPcm = Pcm16({1, -2, 300, -400, 5000, -6000});

// The slot starts without data, which matters because a slot takes data only once.
int NewSlot()
{
    int id = 0;
    SndCreateSamples(1, &id);
    return id;
}

TEST_F(SndSamples, IdenticalPcmSharesOneBufferUntilTheLastSlotGoes)
{
    Write("a.wav", Wav(1, 16, 22050, kPcm));
    // The file differs from a.wav by an extra chunk, but the format and the PCM are the same, and
    // those decide whether a buffer is shared.
    Write("b.wav", Riff(Chunk("LIST", "INFOsome") + Chunk("fmt ", FmtBody(1, 1, 22050, 16)) + Chunk("data", kPcm)));
    Write("c.wav", Wav(1, 16, 44100, kPcm));
    const int a = NewSlot(), b = NewSlot(), c = NewSlot();
    ASSERT_EQ(SndLoadWav("a.wav", a, 0), 0);
    // The last argument is 1 here and 0 for a.wav, and the two slots still share one buffer.
    ASSERT_EQ(SndLoadWav("b.wav", b, 1), 0);
    ASSERT_EQ(SndLoadWav("c.wav", c, 0), 0);
    EXPECT_EQ(HndCount(gSndBuffers), 2); // another rate is another buffer
    SampleBuffer* shared = BufferOfSample(a);
    ASSERT_EQ(shared, BufferOfSample(b));
    EXPECT_EQ(shared->references, 2);
    EXPECT_EQ(shared->format, AL_FORMAT_MONO16);
    EXPECT_NE(shared->alBuffer, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shared->pcm), shared->size), kPcm);

    // A slot takes data once.
    EXPECT_EQ(SndLoadWav("c.wav", a, 0), 1);
    EXPECT_EQ(BufferOfSample(a), shared);

    // The count goes from 2 to 1 and the buffer stays for b. Deleting b then drops it, which
    // leaves only the buffer of c.
    SndDeleteSamples(1, &a);
    EXPECT_EQ(BufferOfSample(b)->references, 1);
    SndDeleteSamples(1, &b);
    EXPECT_EQ(HndCount(gSndBuffers), 1);
    // An unknown id in the list is passed over: the call still returns 0 and c is deleted.
    const int missing[] = {c, 999};
    EXPECT_EQ(SndDeleteSamples(2, missing), 0);
    EXPECT_EQ(HndCount(gSndBuffers), 0);
}

TEST_F(SndSamples, DeletingASlotStopsTheLoopingVoicesOnIt)
{
    const int sample = MakeSample(0);
    const std::vector<int> ids = MakeVoices(2, sample, 1, [](int) { return 1.0f; });
    SndUpdate(0);
    // No update follows, so the delete itself must stop the voices, clear their sample and give
    // back their sources.
    SndDeleteSamples(1, &sample);
    for (int id : ids) {
        EXPECT_EQ(SndVoiceIsPlaying(id), 0);
        EXPECT_EQ(Voice(id)->sample, 0);
        EXPECT_EQ(Voice(id)->source, nullptr);
    }
}

TEST_F(SndSamples, ChangingTheSampleStopsOneShotsAndRebindsLoops)
{
    // The lengths differ so that the two samples get separate buffers. With equal data they would
    // share one, and the last check could not tell a rebound voice from an old one.
    const int first = MakeSample(0, 100), second = MakeSample(0, 200);
    const std::vector<int> ids = MakeVoices(2, first, 1, [](int) { return 1.0f; });
    SndVoiceSetLoop(ids[1], 0);
    SndUpdate(0);
    for (int id : ids)
        SndVoiceSetSample(id, second);
    EXPECT_EQ(SndVoiceIsPlaying(ids[0]), 1);
    EXPECT_EQ(SndVoiceIsPlaying(ids[1]), 0);
    // The loop stayed in the playing state across the change; this update gives it a source with
    // the new buffer.
    SndUpdate(0);
    ASSERT_NE(Voice(ids[0])->source, nullptr);
    ALint buffer = 0;
    gSndAl.alGetSourcei(Voice(ids[0])->source->source, AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), BufferOfSample(second)->alBuffer);
}

TEST_F(SndSamples, KeptWavDataGivesSlotsTheirOwnCopy)
{
    // Two channels of 8 bits make 2 bytes a frame, so the text is three whole frames.
    Write("k.wav", Wav(2, 8, 11025, "abcdef"));
    int wav = -1;
    ASSERT_EQ(SndLoadWavData("k.wav", &wav), 0);
    ASSERT_NE(wav, 0);
    const int slot = NewSlot();
    EXPECT_EQ(SndSampleFromWavData(wav, slot, 1), 0);
    EXPECT_EQ(SndSampleFromWavData(wav, slot, 1), 1); // the slot has data
    // The kept data is freed before the slot is read, so the bytes compared below must be the
    // slot's own. A second free, or a load from the freed handle, is refused.
    EXPECT_EQ(SndFreeWavData(wav), 0);
    EXPECT_EQ(SndFreeWavData(wav), 1);
    EXPECT_EQ(SndSampleFromWavData(wav, NewSlot(), 0), 1);
    ASSERT_NE(BufferOfSample(slot), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(BufferOfSample(slot)->pcm), 6), "abcdef");
    EXPECT_EQ(BufferOfSample(slot)->format, AL_FORMAT_STEREO8);
    // Starting from -1 shows that a failed load writes 0 to the handle.
    int none = -1;
    EXPECT_EQ(SndLoadWavData("absent.wav", &none), 1);
    EXPECT_EQ(none, 0);
}

// Some rows turn on sizes. The LIST body of one byte has no pad byte after it and must still load.
// The partial frame row holds 13 bytes, cut to 12. The row with data past the end claims 1000
// bytes where 12 follow. The huge chunk starts its body at offset 20, and 20 + 0xFFFFFFF0 wraps to
// 4 in 32 bits, so a sum of that width would pass for a position inside the file.
TEST_F(SndSamples, WavChunkCases)
{
    const std::string fmt = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
    const std::string data = Chunk("data", kPcm);
    struct Case {
        const char* what;
        std::string file;
        int result;
        std::string pcm; // what the slot holds when it loads
    } cases[] = {
        {"plain", Wav(1, 16, 22050, kPcm), 0, kPcm},
        {"18-byte fmt", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16) + Le16(0)) + data), 0, kPcm},
        {"LIST first", Riff(Chunk("LIST", "x") + fmt + data), 0, kPcm},
        {"data before fmt", Riff(data + fmt), 0, kPcm},
        {"last data wins", Riff(fmt + Chunk("data", Pcm16({7, 7})) + data), 0, kPcm},
        {"partial frame cut", Riff(fmt + Chunk("data", kPcm + "z")), 0, kPcm},
        {"float", Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 32)) + data), 1, ""},
        {"no RIFF", "RIFX" + Wav(1, 16, 22050, kPcm).substr(4), 1, ""},
        {"no WAVE", Wav(1, 16, 22050, kPcm).replace(8, 4, "AVI "), 1, ""},
        {"short fmt", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16).substr(0, 14)) + data), 1, ""},
        {"data past the end", Riff(fmt + "data" + Le32(1000) + kPcm), 1, ""},
        {"huge chunk", Riff("LIST" + Le32(0xFFFFFFF0u) + fmt + data), 1, ""},
        {"no fmt", Riff(data), 1, ""},
        {"no data", Riff(fmt), 1, ""},
        {"rate 0", Riff(Chunk("fmt ", FmtBody(1, 1, 0, 16)) + data), 1, ""},
        {"three channels", Riff(Chunk("fmt ", FmtBody(1, 3, 22050, 16)) + data), 1, ""},
        {"12 bits", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 12)) + data), 1, ""},
        {"header only", "RIFF", 1, ""},
        {"empty", "", 1, ""},
    };
    for (const Case& c : cases) {
        Write("t.wav", c.file);
        // A new slot for each row, since one that had already taken data would refuse the next
        // file whatever it held.
        const int slot = NewSlot();
        EXPECT_EQ(SndLoadWav("t.wav", slot, 0), c.result) << c.what;
        const SampleBuffer* b = BufferOfSample(slot);
        if (c.result == 0) {
            ASSERT_NE(b, nullptr) << c.what;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(b->pcm), b->size), c.pcm) << c.what;
        } else {
            EXPECT_EQ(b, nullptr) << c.what;
        }
        int wav = -1;
        // Kept data is not checked against what the library plays.
        const bool playable = c.what != std::string("three channels") && c.what != std::string("12 bits");
        // The two rows named above must load here although SndLoadWav refused them; the others
        // must give the same result both ways.
        EXPECT_EQ(SndLoadWavData("t.wav", &wav), playable ? c.result : 0) << c.what;
        // Called for refused files too, without a look at the result; the count after the loop
        // checks that no row left a record behind.
        SndFreeWavData(wav);
        SndDeleteSamples(1, &slot);
    }
    EXPECT_EQ(SndLoadWav("nowhere.wav", NewSlot(), 0), 1);
    EXPECT_EQ(HndCount(gSndWavs), 0);
}

// Four bad calls come before a good one on the same slot. The good one can only succeed if the
// refused calls left the slot empty.
TEST_F(SndSamples, SetDataRefusesWhatTheLibraryCannotPlay)
{
    const int slot = NewSlot();
    const char pcm[4] = {};
    EXPECT_EQ(SndSampleSetData(slot, 1, 16, nullptr, 4, 22050, 0), 1);
    EXPECT_EQ(SndSampleSetData(slot, 0, 16, pcm, 4, 22050, 0), 1);
    EXPECT_EQ(SndSampleSetData(slot, 1, 24, pcm, 4, 22050, 0), 1);
    // Only one slot was made in this test, so the next number belongs to none.
    EXPECT_EQ(SndSampleSetData(slot + 1, 1, 16, pcm, 4, 22050, 0), 1);
    EXPECT_EQ(SndSampleSetData(slot, 1, 16, pcm, 4, 22050, 3), 0);
    EXPECT_EQ(static_cast<SampleSlot*>(HndFind(gSndSamples, slot))->flags, 3);
}

} // namespace
