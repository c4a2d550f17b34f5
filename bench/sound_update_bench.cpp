// The per-frame sound update with far more voices than sources: 500 looping
// positioned voices ranked for 32 sources on OpenAL Soft's null backend, the
// voices drifting so the ranking changes. The AL calls are counted to show
// that only bound voices reach the library.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"

namespace {

long sCalls;
decltype(gSndAl.alSourcef) sSourcef;
decltype(gSndAl.alSource3f) sSource3f;
decltype(gSndAl.alSourcei) sSourcei;

void CountSourcef(ALuint s, ALenum p, ALfloat v)
{
    sCalls++;
    sSourcef(s, p, v);
}

void CountSource3f(ALuint s, ALenum p, ALfloat x, ALfloat y, ALfloat z)
{
    sCalls++;
    sSource3f(s, p, x, y, z);
}

void CountSourcei(ALuint s, ALenum p, ALint v)
{
    sCalls++;
    sSourcei(s, p, v);
}

} // namespace

static void BM_SndUpdate500Voices(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (SndLoad() != 0 || SndOpenDevice(0, 22050, 16, 32, 1) != 0) {
        state.SkipWithError("no sound library");
        return;
    }
    sSourcef = gSndAl.alSourcef, sSource3f = gSndAl.alSource3f, sSourcei = gSndAl.alSourcei;
    gSndAl.alSourcef = CountSourcef, gSndAl.alSource3f = CountSource3f, gSndAl.alSourcei = CountSourcei;
    std::vector<int16_t> pcm(22050, 1000);
    int sample = 0;
    SndCreateSamples(1, &sample);
    SndSampleSetData(sample, 1, 16, pcm.data(), 44100, 22050, 0);
    std::vector<int> voices(500);
    SndCreateVoices(500, voices.data());
    for (int i = 0; i < 500; i++) {
        SndVoiceSetSample(voices[i], sample);
        SndVoiceSetLoop(voices[i], 1);
        SndVoiceSetPos(voices[i], float(i % 25) * 4, 0, float(i / 25) * 4);
        SndVoicePlay(voices[i]);
    }
    SndUpdate(16);
    long frames = 0;
    sCalls = 0;
    for (auto _ : state) {
        const float t = float(frames++ % 100);
        SndSetListenerPos(t, 0, t * 0.5f);
        benchmark::DoNotOptimize(SndUpdate(16));
    }
    state.counters["al_source_calls_per_update"] = double(sCalls) / double(frames);
    gSndAl.alSourcef = sSourcef, gSndAl.alSource3f = sSource3f, gSndAl.alSourcei = sSourcei;
    SndUnload();
}
BENCHMARK(BM_SndUpdate500Voices)->Unit(benchmark::kMicrosecond);
