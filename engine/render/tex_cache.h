// The texture cache: block-compressed mip chains of textures embedded in
// model and paint files, kept in one folder so that a texture is compressed
// once. An index "main" lists the source files; each has a cache file with a
// random 8-character name holding its items.
#pragma once

#include <cstdint>

// Index "main": "CCH\0", int version 256, int count, then per entry the
// source name (260 bytes, zero-filled) and the cache name (9 bytes).
constexpr int TEX_CACHE_VERSION = 256;
constexpr int TEX_CACHE_INDEX_ENTRY = 269;
// Cache file: "CFL\0", int version 256, cache name (9 bytes), int count,
// then per item a 136-byte head and its data.
constexpr int TEX_CACHE_FILE_HEAD = 21;
constexpr int TEX_CACHE_ITEM_HEAD = 136;

struct TexCacheItem {
    char name[100];
    int width, height;
    uint8_t stamp[16];
    int kind;     // 1 DXT1, 2 DXT1 with one-bit alpha, 3 DXT5
    int reserved; // always 1
    int length;
    uint8_t* data;    // owned DXT level stream; null when not in memory
    int filePosition; // of the data in the entry's cache file; -1 none
};

enum TexCacheState {
    TEX_CACHE_NEW = -1,   // made this run
    TEX_CACHE_LISTED = 0, // in the index, its cache file not read
    TEX_CACHE_READ = 1,
};

struct TexCacheEntry {
    char sourceName[260]; // empty: a free slot
    char cacheName[9];
    int itemCount;
    TexCacheItem* items;
    int state; // TexCacheState
    int dirty;
};

// 0 when the index was read, 1 otherwise (or when already open); the cache
// is open either way after the first call.
int TexCacheOpen(const char* folder);
// The 1-based entry of a source file, made when new; 1 when closed.
int TexCacheAcquire(int* outIndex, const char* sourceName);
// Writes a dirty entry and drops its items from memory; 1 when closed, for
// a bad index, or when the write failed (the entry is then dropped).
int TexCacheRelease(int index);
// Writes "main" when the index changed and closes the cache; 1 when closed.
int TexCacheWriteIndex();

// ---- For the packed-texture loader and tests --------------------------------
int TexCacheIsOpen();
// The entry behind a 1-based index, or null.
TexCacheEntry* TexCacheGetEntry(int index);
// Appends a zeroed item to an entry; null when memory runs out.
TexCacheItem* TexCacheAddItem(TexCacheEntry* entry);
// Loads one item's data from the entry's cache file; 0 or 1.
int TexCacheLoadItem(TexCacheEntry* entry, TexCacheItem* item);
// The folder's full path for a file name of the cache.
void TexCachePath(char* out, int size, const char* fileName);
// Entries the array has room for.
int TexCacheCapacity();

int TexCacheReadFile(TexCacheEntry* entry);
int TexCacheWriteFile(TexCacheEntry* entry);
void TexCacheMakeName(char out[9]);
