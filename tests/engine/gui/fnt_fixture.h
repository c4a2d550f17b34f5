// Hand-written FNT files: a few glyphs with chosen metrics in a small atlas,
// laid out byte for byte as the file format says.
#pragma once

#include "engine/gui/fnt_font.h"
#include "engine/render/tex_packed.h"

#include <cstring>
#include <string>
#include <vector>

struct FntBuilder {
    std::string face = "Test Face";
    int32_t cellHeight = 8;
    FntGlyphRecord glyphs[FNT_GLYPHS] = {};
    std::vector<KerningPair> pairs;
    int32_t width = 32, height = 8;
    int32_t kind = TEX_PACKED_RGBA;
    // Pixels as the block holds them; every texel opaque white unless set,
    // so each glyph draws as a solid quad whatever the filtering.
    std::vector<uint8_t> pixels;
    // Overrides the packed block's texel count (a block of another size).
    int blockTexels = -1;

    void Glyph(int c, int lead, int w, int trail, int left, int top = 0, int kerningStart = 0, int kerningCount = 0)
    {
        glyphs[c] = {1, lead, w, trail, left, left + w - 2, top, top + cellHeight, kerningStart, kerningCount};
    }

    std::string Bytes() const
    {
        std::vector<uint8_t> out;
        auto put = [&out](const void* p, size_t n) {
            out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        put("FNT", 4);
        char name[FNT_NAME_SIZE] = {};
        std::strncpy(name, face.c_str(), sizeof(name) - 1);
        put(name, sizeof(name));
        put(&cellHeight, 4);
        put(glyphs, sizeof(glyphs));
        const int32_t k = static_cast<int32_t>(pairs.size());
        put(&k, 4);
        put(pairs.data(), pairs.size() * sizeof(KerningPair));
        put(&width, 4);
        put(&height, 4);
        const int bytes = kind == TEX_PACKED_RGB ? 3 : kind == TEX_PACKED_ALPHA ? 1 : 4;
        // A damaged size keeps the block of the undamaged 32 x 8 atlas.
        const size_t texels = blockTexels >= 0          ? static_cast<size_t>(blockTexels)
                              : width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height)
                                                        : 32 * 8;
        std::vector<uint8_t> px = pixels;
        if (px.empty())
            px.assign(texels * bytes, 255);
        TexWritePackedBlock(px.data(), static_cast<int>(px.size()), kind, &out);
        return std::string(out.begin(), out.end());
    }
};

// Two glyphs: 'A' (lead 1, width 4, trail 2) with one kerning pair before
// 0xE9 (stored as the signed byte -23), and 0xE9 (lead 0, width 3, trail 1).
inline FntBuilder TwoGlyphFont(int kerning = -1)
{
    FntBuilder b;
    b.Glyph('A', 1, 4, 2, 0, 0, 0, 1);
    b.Glyph(0xE9, 0, 3, 1, 8);
    b.pairs.push_back({-23, kerning});
    return b;
}

// One square glyph 'W' (width 8 = cell height, no lead or trail): text of n
// glyphs draws a solid rectangle n cells wide.
inline FntBuilder SquareFont()
{
    FntBuilder b;
    b.Glyph('W', 0, 8, 0, 0);
    return b;
}
