// The software mip chain every texture path shares: the 2x2 box filter, the
// alpha-coverage step that keeps alpha-tested textures from thinning out in
// the smaller levels, and block compression of a level. No GL here.
#pragma once

#include <cstdint>
#include <vector>

// Pixel types: bytes per texel 4, 3 and 1.
enum TexPixelType {
    TEX_PIXELS_RGBA = 0,
    TEX_PIXELS_RGB = 1,
    TEX_PIXELS_ALPHA = 2,
};

// DXT kinds of compressed data.
enum TexDxtKind {
    TEX_DXT1 = 0,
    TEX_DXT1_ALPHA = 1,
    TEX_DXT5 = 2,
};

int TexBytesPerTexel(int pixelType);

// Next level of a width x height level (either side may be 1); an odd last
// row or column is dropped.
void TexBoxFilter2x2(const uint8_t* source, int width, int height, int bytes, uint8_t* destination);
void TexBoxFilterRows(const uint8_t* source, int height, int bytes, uint8_t* destination);
void TexBoxFilterColumns(const uint8_t* source, int width, int bytes, uint8_t* destination);
void TexBoxFilter(const uint8_t* source, int width, int height, int bytes, uint8_t* destination);

// Share of texels whose alpha x scale (rounded) reaches threshold x 255;
// 1.0 for RGB.
float TexAlphaCoverage(const uint8_t* pixels, int width, int height, int pixelType, float threshold, float scale);
// Writes the copy with alpha scaled into the second half of a double-size
// buffer.
void TexScaleAlpha(uint8_t* pixels, int width, int height, int pixelType, float scale);
// Bisects the scale on [0, 4] so that the copy's coverage meets the target;
// writes the copy behind the level.
void TexKeepAlphaCoverage(uint8_t* pixels, int width, int height, int pixelType, float targetCoverage, float threshold);

// Called for each level, largest first; level pixels stay valid only during
// the call.
typedef void (*TexLevelFn)(void* context, int level, int width, int height, const uint8_t* pixels);
// Walks the chain from the caller's pixels down to 1x1; keepCoverage as mip
// mode 2; colourMips fills levels 1.. with red, green, blue in turn (4-byte
// texels only). 0, or 1 when a buffer cannot be had (levels already given
// stay given).
int TexWalkMipChain(const uint8_t* pixels, int width, int height, int pixelType, int keepCoverage, int colourMips,
                    TexLevelFn fn, void* context);

// Bytes of one level compressed as the DXT kind.
int TexDxtLevelBytes(int width, int height, int dxtKind);
// Compresses one level (RGB widened with alpha 255) with range fit and the
// perceptual metric; appends the blocks to out. 0, or 1 for an alpha level.
int TexCompressLevel(const uint8_t* pixels, int width, int height, int pixelType, int dxtKind,
                     std::vector<uint8_t>* out);
