// WAV files as the sound loader keeps them: the whole input is the file, read
// through the virtual file system; a failed load keeps nothing.
#include <cstdlib>

#include "engine/audio/sound.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.wav", data, size);
    int wav = -1;
    const int failed = SndLoadWavData("fuzz.wav", &wav);
    if ((failed != 0) != (wav == 0))
        std::abort();
    if (SndFreeWavData(wav) != failed)
        std::abort();
    return 0;
}
