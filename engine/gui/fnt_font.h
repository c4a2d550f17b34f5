// Bitmap fonts: FNT files of 256 glyph cells in one texture with per-glyph
// metrics and kerning pairs, shared by file name with a reference count.
// Text is one textured quad per glyph, in the UI space (letter-box corrected
// or not) or in whatever projection is current.
#pragma once

#include "engine/gui/drw_prim.h"

#include <cstdint>

constexpr int FNT_NAME_SIZE = 260;
constexpr int FNT_GLYPHS = 256;

// FNT file layout, little-endian, packed:
//   0      4        "FNT" and a zero byte
//   4      260      face name, zero-terminated
//   264    4        int32 cell height
//   268    256 x 40 glyph records, character 0 first
//   10508  4        int32 kerning pair count K
//   10512  8 K      kerning pairs
//   +0     4        int32 texture width W
//   +4     4        int32 texture height H
//   +8     4        int32 packed block size P
//   +12    P        packed block: int32 pixel kind, int32 unused, raw deflate
constexpr int FNT_HEADER_SIZE = 268;
constexpr int FNT_KERNING_OFFSET = 10508;

struct FntGlyphRecord {
    int32_t present, lead, width, trail;
    int32_t cellLeft, cellRight, cellTop, cellBottom;
    int32_t kerningStart, kerningCount;
};
static_assert(sizeof(FntGlyphRecord) == 40);

struct KerningPair {
    int32_t next; // the following byte as a signed 8-bit value
    int32_t adjustment;
};
static_assert(sizeof(KerningPair) == 8);

struct FontGlyph {
    int present, lead, width, trail;
    int cellLeft, cellRight, cellTop, cellBottom;
    // Top-left, top-right, bottom-right, bottom-left.
    float u[4], v[4];
    int kerningStart, kerningCount;
};

struct Font {
    char fileName[FNT_NAME_SIZE];
    int refCount;
    char faceName[FNT_NAME_SIZE];
    int cellHeight;
    FontGlyph glyphs[FNT_GLYPHS];
    int texture; // 0 while released
    int texWidth, texHeight;
    int packedSize;
    uint8_t* packed; // kept to re-create the texture
    int kerningCount;
    KerningPair* kerning;
};

// 0 and the handle (the existing font when one of that name is loaded), or 1
// (handle 0) for a missing, damaged or over-long file name.
int FntLoad(int* handle, const char* file);
int FntRelease(int handle);
// The font of the handle, or null.
const Font* FntFind(int handle);
// Text with its top-left corner at the UI point and size a fraction of the
// UI height.
int FntDrawText(int handle, float x, float y, float size, UiColor colour, const char* text);
int FntDrawTextRaw(int handle, float x, float y, float size, UiColor colour, const char* text);
// The glyph loop at (x, y, z) in the current projection.
int FntDrawRaw(int handle, float x, float y, float z, float height, float scaleX, float scaleY, UiColor colour,
               const char* text);
// Width in UI units (a fraction of the UI width); 1 with width untouched for
// an unknown handle.
int FntTextWidth(float* width, int handle, float size, const char* text);
int FntTextWidthRaw(float* width, int handle, float height, float scaleX, const char* text);
void FntUploadAll();
void FntReleaseAll();
void FntInit();
// Frees every font its owners left, so nothing outlives the renderer.
void FntShutdown();
