// Image files for the sprite tests, written with our own TGA writer: solid
// colours, or a sheet of cells each of its own colour.
#pragma once

#include "engine/render/img_file.h"

#include <cstdint>
#include <string>
#include <vector>

// RGBA bytes of a colour given as 0xRRGGBBAA.
inline void PutRgba(uint8_t* p, uint32_t rgba)
{
    p[0] = static_cast<uint8_t>(rgba >> 24);
    p[1] = static_cast<uint8_t>(rgba >> 16);
    p[2] = static_cast<uint8_t>(rgba >> 8);
    p[3] = static_cast<uint8_t>(rgba);
}

// A w x h TGA whose pixel (x, y from the top) is colour(x, y); 0 or 1.
template <class F> int WriteTga(const std::string& path, int w, int h, F colour)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            PutRgba(&px[(static_cast<size_t>(y) * w + x) * 4], colour(x, y));
    }
    return ImgWrite(path.c_str(), IMG_WRITE_TGA, 32, px.data(), w, h, 0, IMG_ORDER_RGBA, 0);
}

inline int WriteSolidTga(const std::string& path, int w, int h, uint32_t rgba)
{
    return WriteTga(path, w, h, [rgba](int, int) { return rgba; });
}

// The colour of sheet cell n (row by row from the top-left).
inline uint32_t CellColour(int n)
{
    static const uint32_t kColours[] = {0xc81414ff, 0x14c814ff, 0x1414c8ff, 0xc8c814ff,
                                        0xc814c8ff, 0x14c8c8ff, 0x808080ff, 0xf0f0f0ff};
    return kColours[n % 8];
}

// A sheet of 4 x 2 cells of 8 x 8 pixels.
inline int WriteSheetTga(const std::string& path)
{
    return WriteTga(path, 32, 16, [](int x, int y) { return CellColour(y / 8 * 4 + x / 8); });
}
