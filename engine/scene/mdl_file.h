// Bounded reading of model files through the file system: every count, size
// and step is checked against the bytes left, so that a cut or damaged file
// fails instead of reading past its end or allocating what it claims.
#pragma once

#include <cstdint>

struct MdlFile {
    int handle;     // VFS handle, 0 = closed
    int size;       // bytes in the file
    char path[260]; // as opened, for the lines that name it
};

// 0 with the file open, 1 when it cannot be opened.
int MdlFileOpen(MdlFile* file, const char* path);
void MdlFileClose(MdlFile* file);
int MdlFileTell(const MdlFile* file);
int MdlFileLeft(const MdlFile* file);
// Absolute position; false outside the file.
bool MdlFileSeek(MdlFile* file, int position);
// Exactly n bytes, or false.
bool MdlFileRead(MdlFile* file, void* out, int64_t n);
bool MdlFileSkip(MdlFile* file, int64_t n);
bool MdlFileInt(MdlFile* file, int32_t* out);
bool MdlFileFloats(MdlFile* file, float* out, int count);
// A 100-byte name field, terminated in out (100 bytes).
bool MdlFileName(MdlFile* file, char* out);
// A count of items of at least itemBytes bytes each that can still be in
// the file: not negative and count x itemBytes within what is left.
bool MdlFileCount(MdlFile* file, int32_t* out, int64_t itemBytes);
// True when each of the n indexes of v lies in 0..limit-1.
bool MdlIndicesBelow(const int32_t* v, int64_t n, int32_t limit);
// Allocates count x itemBytes (zeroed; null for 0) and reads them; false
// (nothing allocated) when they are not all in the file.
bool MdlFileArray(MdlFile* file, void** out, int32_t count, int64_t itemBytes);
template <typename T> bool MdlFileArrayOf(MdlFile* file, T** out, int32_t count, int per)
{
    void* p = nullptr;
    const bool ok = MdlFileArray(file, &p, count, static_cast<int64_t>(sizeof(T)) * per);
    *out = static_cast<T*>(p);
    return ok;
}
