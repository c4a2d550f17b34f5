// Packed textures: the deflated pixel blocks that model, paint and track
// files embed, turned into GL textures, resized to the texture budget and,
// at the program's own S3TC quality, compressed once into the texture cache.
#pragma once

#include "engine/render/gl_procs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Block in a file: int n (bytes that follow; 0 = no texture), int pixel
// format, int not interpreted, then n - 8 bytes of raw deflate. The packed
// data in memory are the n bytes behind the size.
enum TexPackedFormat {
    TEX_PACKED_RGBA = 0,
    TEX_PACKED_RGB = 1,
    TEX_PACKED_ALPHA = 2,
    TEX_PACKED_BYTE = 3, // taken as an alpha texture
    TEX_PACKED_CUBE_RGBA = 4,
    TEX_PACKED_CUBE_RGB = 5,
};

// What a texture's data buffer holds.
enum TexPackedKind {
    TEX_KIND_PACKED = 0,
    TEX_KIND_DXT1 = 1,
    TEX_KIND_DXT1_ALPHA = 2,
    TEX_KIND_DXT5 = 3,
};

// The properties of a model texture the loader reads: the registry fills it.
struct TexRecord {
    char name[100];
    int flags; // bits 0-1 alpha mode; 0x20, 0x40, 0x80, 0x100, 0x1000 keep it uncompressed
    int width, height;
    uint8_t stamp[16];
};

// Inflates packed data of length n for a width x height texture; with
// intoExisting the pixels go into the caller's buffer in *outPixels, else a
// new buffer (the caller frees it with free). 1 when the data are short, the
// format unknown, the size beyond int or the stream does not end exactly at
// the texture's size (nothing written then).
int TexInflate(uint8_t** outPixels, const uint8_t* data, int length, int width, int height, int* outFormat,
               int intoExisting);
// An RGBA copy (malloc'd; null when memory runs out) of count texels of 1, 3
// or 4 bytes: RGB gets alpha 255, one byte is alpha under white.
uint8_t* TexWidenToRgba(const uint8_t* pixels, size_t count, int bytes);
// Area-weighted resampling, any sizes, 1 to 4 bytes per texel; coordinates
// wrap around.
void ImgResample(int sourceWidth, int sourceHeight, const uint8_t* source, int destinationWidth, int destinationHeight,
                 uint8_t* destination, int bytes);
int TexCreateFromPacked(GLuint* out, int width, int height, int wantedWidth, int wantedHeight, const uint8_t* data,
                        int length, int kind, int wrapFlags, int mipMode, int opaque, int neverCompress,
                        int driverMipmaps);
// Reads the block at the file's position: its data (a new buffer, freed with
// free), length and kind, from the cache entry (1-based, 0 = none) when the
// quality asks for the program's own compression. A block size of 0 leaves
// the outputs untouched. 1 for a block shorter than its header, one running
// past the file or one that does not inflate.
int TexLoadEmbedded(int file, int cacheIndex, int* outLength, uint8_t** outData, int* outKind, const TexRecord* record,
                    int frame);

// Compressions made by TexLoadEmbedded since the start.
int TexPackedCompressions();

// Writes a packed block (size, format, 0, raw deflate of the pixels) for
// model tools, tests and fuzz seeds; 0, or 1 when deflate fails.
int TexWritePackedBlock(const uint8_t* pixels, int pixelBytes, int format, std::vector<uint8_t>* out);
