// EDF model files, read as the first scene and through the scene index as
// each of the seed's scenes (the last with morph targets).
#include "fuzz/fuzz_util.h"
#include "fuzz/mdl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.edf", data, size);
    for (const char* scene : {"", "box", "skinned", "waving"})
        FuzzLoadModel("fuzz.edf", scene);
    return 0;
}
