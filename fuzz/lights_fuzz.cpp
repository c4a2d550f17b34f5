// Light files with a flare cfg: the input's first line is the flare
// texture's name, the rest the light cfg. A loaded file lights a few points
// and, freed, must leave no light of its own behind.
#include "engine/scene/lights.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    char texture[300];
    FuzzTakeLine(&data, &size, texture, sizeof(texture));
    const std::string flare = std::string("size = 0.5\ntexture = ") + texture + "\n";
    FuzzWriteFile("flare.cfg", flare.data(), flare.size());
    FuzzWriteFile("fuzz.cfg", data, size);
    int handle = 0;
    if (LgtLoadFile(&handle, "fuzz.cfg", "flare.cfg") != 0 || handle == 0)
        return 0;
    LightBlend blend;
    Vec3 colour;
    for (int i = 0; i < 4; i++) {
        const Vec3 point = {static_cast<float>(i * 3 - 4), static_cast<float>(i), static_cast<float>(7 - i * 5)};
        const Vec3 normal = {0, 1, 0};
        LgtBlendLightsAtPoint(&point, &blend);
        LgtVertexLighting(&point, &normal, &colour);
    }
    LgtDirectionAtPoint(&blend);
    LgtFreeFile(handle);
    for (int i = 0; i < LGT_COUNT; i++) {
        if (LgtGet(i)->used)
            __builtin_trap();
    }
    return 0;
}
