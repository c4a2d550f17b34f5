// ANM animation sets.
#include "engine/scene/mdl_resource.h"
#include "fuzz/fuzz_util.h"

// Loads the input from a file and traps when result and handle disagree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.anm", data, size);
    int handle = 0;
    if (MdlLoadAnimations(&handle, "fuzz.anm") == 0) {
        if (handle == 0 || MdlFreeAnimations(handle) != 0)
            __builtin_trap();
    } else if (handle != 0) {
        // A failed load must leave the handle at zero.
        __builtin_trap();
    }
    return 0;
}
