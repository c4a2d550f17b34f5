// Paint files ("PNT"): the completeness check the paint catalogues run and
// the paint list the loaders read textures from.
#include "engine/scene/mdl_texture.h"
#include "engine/scene/model_paint.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.pnt", data, size);
    char name[MDL_PAINT_NAME_SIZE];
    const int complete = MdlGetPaintModel(name, "fuzz.pnt");
    if (complete == 0 && std::strlen(name) >= MDL_PAINT_NAME_SIZE)
        __builtin_trap();
    PaintList list;
    MdlPaintListInit(&list);
    // The list takes exactly the files the check calls complete.
    if (MdlPaintListAdd(&list, "fuzz.pnt") != complete)
        __builtin_trap();
    for (int i = 1; i <= list.entryCount; i++) {
        int length = 0;
        uint8_t* bytes = nullptr;
        MdlReadEmbeddedTexture(&list, i, &length, &bytes);
        std::free(bytes);
    }
    MdlPaintListFree(&list);
    return 0;
}
