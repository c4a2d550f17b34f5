// "TRH" surface files (height grid, ground patches, value layers).
#include "fuzz/surface_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSurfaceFile("fuzz.trh", data, size);
}
