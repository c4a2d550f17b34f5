// "TRP" surface files (ground mesh and node tree).
#include "fuzz/surface_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSurfaceFile("fuzz.trp", data, size);
}
