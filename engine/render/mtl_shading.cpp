// Material shading records and the scene's hooks.
#include "engine/render/mtl_shading.h"

#include "engine/render/shd_programs.h"

#include <cstring>

namespace {
struct MtlShadingModule {
    MtlSceneHooks hooks;
};
// Static storage starts zeroed, so no hook is set until MtlSetSceneHooks runs.
MtlShadingModule sShading;
} // namespace

// Frames count from 1; a null entry gives 0, the name for no texture.
GLuint MtlTextureFrame(const MtlTexture* entry, int frame)
{
    if (!entry)
        return 0;
    if (frame < 1 || entry->frameCount < 1 || !entry->frames)
        return entry->texture;
    // Frames past the end stay on the last one: frame 9 of 4 gives index 3.
    const int k = (frame < entry->frameCount ? frame : entry->frameCount) - 1;
    const int stride = entry->frameStride > 0 ? entry->frameStride : static_cast<int>(sizeof(GLuint));
    GLuint name;
    // The stride is in bytes, so names may sit inside larger records; copying avoids any alignment
    // demand.
    std::memcpy(&name, reinterpret_cast<const unsigned char*>(entry->frames) + static_cast<size_t>(k) * stride,
                sizeof name);
    return name;
}

void MtlSetSceneHooks(const MtlSceneHooks* hooks)
{
    // Copies the hooks, so the caller's record may go away; null clears them.
    sShading.hooks = hooks ? *hooks : MtlSceneHooks{};
}

const MtlSceneHooks& MtlGetSceneHooks()
{
    return sShading.hooks;
}

int ShdAcquireMaterialBump(const MaterialShading* shading)
{
    if (shading && (shading->flags & SHD_BUMP))
        ShdAcquireBumpPrograms();
    return 0;
}

int ShdReleaseMaterialBump(const MaterialShading* shading)
{
    if (shading && (shading->flags & SHD_BUMP))
        ShdReleaseBumpPrograms();
    return 0;
}

int MtlFreeShading(MaterialShading* shading)
{
    if (!shading)
        return 0;
    const int f = shading->flags;
    // Shared records keep their textures, but their bump programs are still released below.
    if (!shading->shared && sShading.hooks.texRelease) {
        auto release = [](MtlTexture* t) {
            if (t)
                sShading.hooks.texRelease(t);
        };
        // Both reflection modes use one field, so one test releases it once.
        if (f & (SHD_REFLECT_MIX | SHD_REFLECT_ADD))
            release(shading->reflection);
        if (f & SHD_REFMAP)
            release(shading->refMap);
        if (f & SHD_SPECMAP)
            release(shading->specMap);
        if (f & SHD_BUMP)
            release(shading->bumpMap);
    }
    // Must precede the reset, which erases the flags this call reads.
    ShdReleaseMaterialBump(shading);
    *shading = MaterialShading{};
    return 0;
}
