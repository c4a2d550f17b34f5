// What the model-file harnesses check after every input: the load freed,
// nothing stays registered.
#pragma once

#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"

#include <cstring>

// Loads path (scene may be empty) into a fresh instance, frees it, and traps
// when a texture or mesh data outlives it.
inline void FuzzLoadModel(const char* path, const char* scene)
{
    static bool started = false;
    if (!started) {
        MdlInit();
        started = true;
    }
    ModelInstance inst;
    std::memset(&inst, 0, sizeof(inst));
    MdlLoadFile(&inst, path, scene, nullptr, 0);
    MdlFreeModel(&inst);
    if (MdlTexCount() != 0 || MdlMeshDataCount() != 0)
        __builtin_trap();
}
