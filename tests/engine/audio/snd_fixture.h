// The sound tests run the real library (its null or wave backend, chosen by
// the ctest entry's environment) from a fresh folder, where the sound log is
// written. Helpers build WAV files and reach the records behind the handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"
#include "engine/platform/plat_library.h"
#include "tests/support/temp_folder.h"

inline std::string Le32(uint32_t v)
{
    return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
}

inline std::string Le16(uint16_t v)
{
    return std::string{char(v & 255), char(v >> 8 & 255)};
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    return id + Le32(static_cast<uint32_t>(body.size())) + body;
}

inline std::string FmtBody(int tag, int channels, int rate, int bits)
{
    const int align = channels * bits / 8;
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

inline std::string Riff(const std::string& chunks)
{
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// A plain PCM WAV of the given bytes.
inline std::string Wav(int channels, int bits, int rate, const std::string& pcm)
{
    return Riff(Chunk("fmt ", FmtBody(1, channels, rate, bits)) + Chunk("data", pcm));
}

inline std::string Pcm16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t s : samples)
        out += Le16(static_cast<uint16_t>(s));
    return out;
}

inline SoundVoice* Voice(int id)
{
    return static_cast<SoundVoice*>(HndFind(gSndVoices, id));
}

inline SampleBuffer* BufferOfSample(int sample)
{
    const auto* slot = static_cast<const SampleSlot*>(HndFind(gSndSamples, sample));
    return slot ? static_cast<SampleBuffer*>(HndFind(gSndBuffers, slot->buffer)) : nullptr;
}

inline ALint SourceState(const SoundVoice* v)
{
    ALint state = 0;
    if (v && v->source)
        gSndAl.alGetSourcei(v->source->source, AL_SOURCE_STATE, &state);
    return state;
}

// An entry point of the loaded library that the engine's table does not hold.
template <class F> F LibraryEntry(const char* name)
{
    return reinterpret_cast<F>(PlatLibSymbol(SndLibraryHandle(), name));
}

class SndTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(SndLoad(), 0);
        ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
    }
    void TearDown() override
    {
        SndUnload();
        TempFolderTest::TearDown();
    }

    // One sample of n 16-bit mono frames of a constant value, with flags.
    int MakeSample(int flags, int frames = 2205, int16_t value = 1000, int rate = 22050)
    {
        int id = 0;
        SndCreateSamples(1, &id);
        std::vector<int16_t> pcm(frames, value);
        EXPECT_EQ(SndSampleSetData(id, 1, 16, pcm.data(), frames * 2, rate, flags), 0);
        return id;
    }

    // n voices on sample, playing, looping as asked, gains from gain(i).
    template <class Gain> std::vector<int> MakeVoices(int n, int sample, int looping, Gain gain)
    {
        std::vector<int> ids(n);
        SndCreateVoices(n, ids.data());
        for (int i = 0; i < n; i++) {
            SndVoiceSetSample(ids[i], sample);
            SndVoiceSetLoop(ids[i], looping);
            SndVoiceSetGain(ids[i], gain(i));
            SndVoicePlay(ids[i]);
        }
        return ids;
    }
};
