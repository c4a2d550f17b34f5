// Ogg files through the stream player: the whole input is the file, opened,
// its audio pulled out through the callback and its video run on the frame
// clock, in bounded steps. The sound library runs on its null backend, so no
// device is needed.
#include <cstdlib>
#include <vector>

#include "engine/audio/snd_stream.h"
#include "engine/audio/sound.h"
#include "engine/audio/vid_player.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_CONF", "/dev/null", 1);
        FuzzWorkFolder(); // the sound log is written where the run works
        return SndLoad() == 0 && SndOpenDevice(0, 22050, 16, 8, 0) == 0;
    }();
    if (!ready)
        std::abort();
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.ogg", data, size);
    int player = -1;
    const int failed = VidOpen(&player, "fuzz.ogg", 0);
    if ((failed != 0) != (player == 0))
        std::abort();
    if (failed)
        return 0;
    std::vector<char> buffer(kSndStreamBufferSize);
    for (int i = 0; i < 64 && VidAudioCallback(buffer.data(), kSndStreamBufferSize, player) > 0; i++) {
    }
    for (int i = 0; i < 64 && VidIsPlaying(player); i++) {
        SndUpdate(100);
        VidUpdateAll(100);
    }
    if (VidClose(player) != 0 || SndStreamIsPlaying() != 0)
        std::abort();
    return 0;
}
