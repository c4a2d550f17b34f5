// Records of the file layer that the game module and the engine pass between
// them through EngineCall: one entry of a folder listing (its layout is
// fixed: name[260] then a 32-bit time), and the answer of the recording-file
// readers for a damaged file.
#pragma once

#include <cstdint>

// One listed name, copied out to callers.
struct VfsListEntry {
    char name[260]; // file or sub-folder name without folder part
    int32_t time;   // seconds since 1970-01-01 UTC, low 32 bits
};
static_assert(sizeof(VfsListEntry) == 264);

// What EngRecLoad and EngRecReadHeader return, beside 0 and 1 (missing, or a
// file of another program, stream or version), for a file that begins as
// the caller's stream writes one but is cut short or does not hold together.
constexpr int REC_FILE_DAMAGED = 2;
