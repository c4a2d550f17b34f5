// Paint files ("PNT"): the completeness check the paint catalogues run.
#include "engine/scene/model_paint.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.pnt", data, size);
    char name[MDL_PAINT_NAME_SIZE];
    if (MdlGetPaintModel(name, "fuzz.pnt") == 0 && std::strlen(name) >= MDL_PAINT_NAME_SIZE)
        __builtin_trap();
    return 0;
}
