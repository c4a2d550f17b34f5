// Software mip chain: box filter, alpha coverage and block compression.
#include "engine/render/tex_mip.h"
#include "engine/core/long_work.h"
#include "engine/core/mem.h"

#include <squish.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds the smaller levels of a texture and compresses levels to DXT blocks. TexWalkMipChain
// hands the caller's pixels and then the halved levels to a callback, filtering with TexBoxFilter
// and, when asked, rescaling alpha through TexKeepAlphaCoverage. Filtering goes on from the
// unscaled level while the callback gets the scaled copy, which is why those buffers are double
// size. TexCompressLevel stands apart from the walk and takes one level at a time. Rows are
// tightly packed, and alpha, where there is any, is a texel's last byte.
int TexBytesPerTexel(int pixelType)
{
    return pixelType == TEX_PIXELS_RGBA ? 4 : pixelType == TEX_PIXELS_RGB ? 3 : 1;
}

// Averages four neighbours per channel, rounding down: 10, 11, 11 and 11 sum to 43 and give 10.
// The stride uses the full width, so at width 5 the fifth column is stepped over. Both sides must
// be at least 2, or nothing is written.
void TexBoxFilter2x2(const uint8_t* source, int width, int height, int bytes, uint8_t* destination)
{
    const int w = width / 2, h = height / 2;
    const size_t row = static_cast<size_t>(width) * bytes;
    for (int y = 0; y < h; y++) {
        const uint8_t* a = source + row * (2 * y);
        const uint8_t* b = a + row;
        for (int x = 0; x < w; x++) {
            for (int c = 0; c < bytes; c++) {
                const int i = 2 * x * bytes + c;
                *destination++ = static_cast<uint8_t>((a[i] + a[i + bytes] + b[i] + b[i + bytes]) >> 2);
            }
        }
    }
}

// For a level one texel wide: a row is just bytes long, so the texel below follows at once.
void TexBoxFilterRows(const uint8_t* source, int height, int bytes, uint8_t* destination)
{
    for (int y = 0; y < height / 2; y++) {
        for (int c = 0; c < bytes; c++)
            *destination++ = static_cast<uint8_t>((source[2 * y * bytes + c] + source[(2 * y + 1) * bytes + c]) >> 1);
    }
}

void TexBoxFilterColumns(const uint8_t* source, int width, int bytes, uint8_t* destination)
{
    // A level one texel high lies in memory just as a one-wide level does, so the width takes the
    // place of the height.
    TexBoxFilterRows(source, width, bytes, destination);
}

void TexBoxFilter(const uint8_t* source, int width, int height, int bytes, uint8_t* destination)
{
    if (width == 1)
        TexBoxFilterRows(source, height, bytes, destination);
    else if (height == 1)
        TexBoxFilterColumns(source, width, bytes, destination);
    else
        TexBoxFilter2x2(source, width, height, bytes, destination);
}

// Rounds to nearest: 101 * 0.5 = 50.5 becomes 51. The result may pass 255; TexScaleAlpha clamps it
// when storing.
static int ScaledAlpha(int alpha, float scale)
{
    return static_cast<int>(std::floor(alpha * scale + 0.5f));
}

float TexAlphaCoverage(const uint8_t* pixels, int width, int height, int pixelType, float threshold, float scale)
{
    if (pixelType != TEX_PIXELS_RGBA && pixelType != TEX_PIXELS_ALPHA)
        return 1.0f;
    // Cut, not rounded: a threshold of 0.5 gives 127.5 and so 127.
    const int limit = static_cast<int>(static_cast<double>(threshold) * 255.0);
    const int bytes = TexBytesPerTexel(pixelType);
    const size_t count = static_cast<size_t>(width) * height;
    size_t hits = 0;
    for (size_t i = 0; i < count; i++) {
        if (ScaledAlpha(pixels[i * bytes + bytes - 1], scale) >= limit)
            hits++;
    }
    return static_cast<float>(hits) / static_cast<float>(count);
}

// pixels must have room for two levels. The first half keeps its alpha because the next level is
// filtered from it. RGB still gets a plain copy, since TexWalkMipChain passes on the second half
// whatever the pixel type.
void TexScaleAlpha(uint8_t* pixels, int width, int height, int pixelType, float scale)
{
    const int bytes = TexBytesPerTexel(pixelType);
    const size_t size = static_cast<size_t>(width) * height * bytes;
    uint8_t* copy = pixels + size;
    std::memcpy(copy, pixels, size);
    if (pixelType == TEX_PIXELS_RGB)
        return;
    for (size_t i = bytes - 1; i < size; i += bytes) {
        const int a = ScaledAlpha(pixels[i], scale);
        copy[i] = static_cast<uint8_t>(a > 255 ? 255 : a);
    }
}

// A larger scale cannot lower the coverage, which is what lets the range be halved. Scale 1 comes
// first; too little coverage there leads to (1 + 4) / 2 = 2.5, too much to 0.5. An error under
// 0.01 ends the search. For RGB the coverage is 1.0, as is the target from TexWalkMipChain, so the
// first pass just makes the copy.
void TexKeepAlphaCoverage(uint8_t* pixels, int width, int height, int pixelType, float targetCoverage, float threshold)
{
    float scale = 1.0f, low = 0.0f, high = 4.0f;
    float triedScale[8], triedError[8];
    for (int i = 0; i < 8; i++) {
        const float c = TexAlphaCoverage(pixels, width, height, pixelType, threshold, scale);
        const float error = std::fabs(c - targetCoverage);
        if (error < 0.01f) {
            TexScaleAlpha(pixels, width, height, pixelType, scale);
            return;
        }
        triedScale[i] = scale;
        triedError[i] = error;
        if (c < targetCoverage)
            low = scale;
        else
            high = scale;
        scale = (low + high) * 0.5f;
    }
    // The ninth scale wins ties; among the others the earliest does.
    float best = scale;
    // The scale left by the eighth halving has not been measured yet.
    float bestError = std::fabs(TexAlphaCoverage(pixels, width, height, pixelType, threshold, scale) - targetCoverage);
    for (int i = 0; i < 8; i++) {
        if (triedError[i] < bestError) {
            bestError = triedError[i];
            best = triedScale[i];
        }
    }
    TexScaleAlpha(pixels, width, height, pixelType, best);
}

int TexWalkMipChain(const uint8_t* pixels, int width, int height, int pixelType, int keepCoverage, int colourMips,
                    TexLevelFn fn, void* context)
{
    const int bytes = TexBytesPerTexel(pixelType);
    // Measured once on the full-size level, so smaller levels aim at the original share and errors
    // do not build up down the chain.
    const float target = keepCoverage ? TexAlphaCoverage(pixels, width, height, pixelType, 0.5f, 1.0f) : 0.0f;
    const uint8_t* current = pixels;
    uint8_t* owned = nullptr;
    const uint8_t* upload = pixels;
    int status = 0;
    for (int level = 0;; level++) {
        LongWorkStep();
        fn(context, level, width, height, upload);
        if (width == 1 && height == 1)
            break;
        // A side stays at 1 while the other goes on halving: 8x2, 4x1, 2x1, 1x1.
        const int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
        const size_t size = static_cast<size_t>(w) * h * bytes;
        uint8_t* next = static_cast<uint8_t*>(MemAllocArray(keepCoverage ? size * 2 : size, 1));
        if (!next) {
            status = 1;
            break;
        }
        if (colourMips && bytes == 4) {
            const int k = (level + 1 - 1) % 3;
            const uint8_t colour[4] = {static_cast<uint8_t>(k == 0 ? 255 : 0), static_cast<uint8_t>(k == 1 ? 255 : 0),
                                       static_cast<uint8_t>(k == 2 ? 255 : 0), 255};
            for (size_t i = 0; i < size; i += 4)
                std::memcpy(next + i, colour, 4);
        } else {
            TexBoxFilter(current, width, height, bytes, next);
        }
        upload = next;
        if (keepCoverage) {
            TexKeepAlphaCoverage(next, w, h, pixelType, target, 0.5f);
            upload = next + size;
        }
        // Freed only now, because current pointed into this buffer during filtering. The caller's
        // pixels are never put in owned, so they are not freed.
        MemFree(owned);
        owned = next;
        current = next;
        width = w;
        height = h;
    }
    MemFree(owned);
    return status;
}

static int SquishFlags(int dxtKind)
{
    return (dxtKind == TEX_DXT5 ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit;
}

// Partial blocks count as whole ones: 5x5 takes four blocks, 32 bytes as DXT1 or 64 as DXT5.
int TexDxtLevelBytes(int width, int height, int dxtKind)
{
    return squish::GetStorageRequirements(width, height, SquishFlags(dxtKind));
}

int TexCompressLevel(const uint8_t* pixels, int width, int height, int pixelType, int dxtKind,
                     std::vector<uint8_t>* out)
{
    if (pixelType == TEX_PIXELS_ALPHA)
        return 1;
    // Declared outside the if because pixels may point into it until the end of the function.
    std::vector<uint8_t> wide;
    if (pixelType == TEX_PIXELS_RGB) {
        const size_t count = static_cast<size_t>(width) * height;
        wide.resize(count * 4);
        for (size_t i = 0; i < count; i++) {
            std::memcpy(&wide[i * 4], pixels + i * 3, 3);
            wide[i * 4 + 3] = 255;
        }
        pixels = wide.data();
    }
    // Block by block on this thread: the library's whole-image call starts
    // a thread team per level, which costs more than it gains on the small
    // levels of a chain.
    const size_t start = out->size();
    const int flags = SquishFlags(dxtKind);
    const size_t blockBytes = dxtKind == TEX_DXT5 ? 16 : 8;
    out->resize(start + static_cast<size_t>(TexDxtLevelBytes(width, height, dxtKind)));
    // Taken after the resize, which may move the vector's storage.
    uint8_t* block = out->data() + start;
    for (int by = 0; by < height; by += 4) {
        // A large picture takes seconds to compress.
        LongWorkStep();
        for (int bx = 0; bx < width; bx += 4, block += blockBytes) {
            uint8_t texels[64] = {};
            // Bit j * 4 + i marks a texel inside the picture, so squish leaves the rest of an edge
            // block out of the fit. In a picture 5 wide, a second block with four rows has bits 0,
            // 4, 8 and 12 set: 0x1111.
            int mask = 0;
            for (int j = 0; j < 4 && by + j < height; j++) {
                for (int i = 0; i < 4 && bx + i < width; i++) {
                    std::memcpy(texels + (j * 4 + i) * 4, pixels + (static_cast<size_t>(by + j) * width + bx + i) * 4,
                                4);
                    mask |= 1 << (j * 4 + i);
                }
            }
            squish::CompressMasked(texels, mask, block, flags);
        }
    }
    return 0;
}
