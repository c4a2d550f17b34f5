// Records of the file layer that the game module and the engine pass between
// them through EngineCall: one entry of a folder listing. The layout is
// fixed: name[260] then a 32-bit time.
#pragma once

#include <cstdint>

// One listed name, copied out to callers.
struct VfsListEntry {
    char name[260]; // file or sub-folder name without folder part
    int32_t time;   // seconds since 1970-01-01 UTC, low 32 bits
};
static_assert(sizeof(VfsListEntry) == 264);
