// Track sound files: the whole input is read both as an environment file
// (reverb environments and spaces) and as an ambient source file; a refused
// file keeps nothing.
#include <cstdlib>

#include "engine/audio/snd_reverb.h"
#include "engine/audio/snd_source_sets.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.env", data, size);
    // Without a device the records load but no effect is made.
    SndLoadEnvironments("fuzz.env");
    if (SndEnvironmentCount() > kSndReverbMaxCount || SndSpaceCount() > kSndReverbMaxCount)
        std::abort();
    const float points[][3] = {{0, 0, 0}, {10, 1, -5}, {1e30f, 0, 0}};
    for (const float* p : points)
        SndUpdateEnvironment(p);
    SndFreeEnvironments();
    int set = -1;
    const int failed = SndLoadSourceSet(&set, "fuzz.env", "");
    if ((failed != 0) != (set == 0))
        std::abort();
    SndSourceSetPlay(set);
    SndSourceSetStop(set);
    if (SndFreeSourceSet(set) != failed)
        std::abort();
    return 0;
}
