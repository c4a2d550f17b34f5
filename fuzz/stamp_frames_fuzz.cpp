// ".spr" frame files stamped on an editable texture: every record the adder
// takes must draw, restore and clip inside the texture.
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_stamps.h"
#include "engine/scene/mdl_texture.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <cstring>

// MdlInit runs once per process, but each input gets its own model instance with a single material
// slot and a 16 by 12 texture. A stamp that is accepted must return 0 from all three draw calls at
// each fraction, and a refused one must leave its handle at -1. Any breach traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        MdlInit();
        started = true;
    }
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.spr", data, size);
    int handle = 0;
    ModelInstance* inst = MdlAddInstance(&handle, "fuzz");
    if (!inst)
        __builtin_trap();
    inst->slots = static_cast<MaterialSlot*>(std::calloc(1, sizeof(MaterialSlot)));
    inst->slotCount = 1;
    TextureDesc desc{};
    std::strcpy(desc.name, "W_fuzz");
    desc.width = 16;
    desc.height = 12;
    MdlTexRegister(&inst->slots[0].texture, &desc);
    int stamp = 0;
    if (MdlTexAddStamp(handle, 1, "fuzz.spr", 0, &stamp) == 0) {
        // Ending on 0.25 after 1.0 makes the fraction go backwards as well as forwards.
        for (float fraction : {0.0f, 0.5f, 1.0f, 0.25f})
            if (MdlTexStampFrame(handle, 1, stamp, fraction) != 0 ||
                MdlTexStampFrameOverBase(handle, 1, stamp, fraction, 1) != 0 ||
                MdlTexStampFrameOver(handle, 1, stamp, fraction, 0) != 0)
                __builtin_trap();
    } else if (stamp != -1) {
        __builtin_trap();
    }
    MdlDelete(handle);
    // The texture registered above must be gone with its instance, or textures would pile up
    // across inputs.
    if (MdlTexCount() != 0)
        __builtin_trap();
    return 0;
}
