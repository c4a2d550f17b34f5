// One 32 KB refill of the streamed voice from stereo 44.1 kHz Vorbis: the
// generated menu tune decoded through the player's audio callback, on the
// sound library's null backend.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/snd_stream.h"
#include "engine/audio/sound.h"
#include "engine/audio/vid_player.h"

namespace {

const char* const kTune = MORVALE_BINARY_DIR "/generated/music/morvale.ogg";

void BM_VorbisRefill32K(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (SndLoad() != 0 || SndOpenDevice(0, 44100, 16, 32, 0) != 0) {
        state.SkipWithError("no sound library");
        return;
    }
    int player = 0;
    if (VidOpen(&player, kTune, 0) != 0) {
        state.SkipWithError("no generated tune");
        SndUnload();
        return;
    }
    std::vector<char> buffer(kSndStreamBufferSize);
    for (auto _ : state) {
        int filled = 0;
        while (filled < kSndStreamBufferSize) {
            const int n = VidAudioCallback(buffer.data() + filled, kSndStreamBufferSize - filled, player);
            if (n > 0) {
                filled += n;
                continue;
            }
            state.PauseTiming();
            VidClose(player);
            VidOpen(&player, kTune, 0);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    VidClose(player);
    SndUnload();
}
BENCHMARK(BM_VorbisRefill32K)->Unit(benchmark::kMicrosecond);

} // namespace
