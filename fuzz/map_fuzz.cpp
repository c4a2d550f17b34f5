// MAP and MP2 track files.
#include "fuzz/fuzz_util.h"
#include "fuzz/mdl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.map", data, size);
    FuzzLoadModel("fuzz.map", "");
    return 0;
}
