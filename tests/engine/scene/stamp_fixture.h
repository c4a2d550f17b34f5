// Stamp files made in the test: 32-bit TGA pictures and ".spr" frame files
// (an int32 frame count, then per frame x, y, w, h and w x h pixels with the
// rows bottom-up). The frame-file writer also makes the fuzz seeds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stampfix {

inline void Put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b += static_cast<char>(v >> (8 * i) & 0xff);
}

// Pixels as 0xAABBGGRR (the texture's own word), picture row y from the top.
inline std::string Tga(int w, int h, const std::function<uint32_t(int x, int y)>& pixel)
{
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = static_cast<char>(w & 255), b[13] = static_cast<char>(w >> 8);
    b[14] = static_cast<char>(h & 255), b[15] = static_cast<char>(h >> 8);
    b[16] = 32, b[17] = 8; // bottom-left origin, eight alpha bits
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            const uint32_t p = pixel(x, y);
            b += static_cast<char>(p >> 16 & 255); // B, G, R, A
            b += static_cast<char>(p >> 8 & 255);
            b += static_cast<char>(p & 255);
            b += static_cast<char>(p >> 24);
        }
    return b;
}

struct Patch {
    int32_t x, y, w, h;
    uint32_t colour; // every pixel
};

// count overrides the frame count written when it is not -1.
inline std::string Frames(const std::vector<Patch>& patches, int32_t count = -1)
{
    std::string b;
    Put32(b, static_cast<uint32_t>(count == -1 ? static_cast<int32_t>(patches.size()) : count));
    for (const Patch& p : patches) {
        for (int32_t v : {p.x, p.y, p.w, p.h})
            Put32(b, static_cast<uint32_t>(v));
        for (int64_t i = 0; i < int64_t(p.w) * p.h; i++)
            Put32(b, p.colour);
    }
    return b;
}

// One record's head claiming w x h pixels, followed by pixels bytes only.
inline std::string FrameHead(int32_t w, int32_t h, size_t pixels = 0)
{
    std::string b;
    for (int32_t v : {1, 0, 0, w, h})
        Put32(b, static_cast<uint32_t>(v));
    b.append(pixels, '\x7f');
    return b;
}

// The fuzz seeds of the frame-file reader, by name.
inline std::vector<std::pair<std::string, std::string>> FrameSeeds()
{
    return {
        {"ten_dots", Frames({{0, 0, 1, 1, 0xFF0000FFu}, {1, 0, 1, 1, 0xFF00FF00u}, {2, 0, 2, 2, 0x80FF0000u}})},
        {"off_edges", Frames({{-3, -2, 4, 4, 0xFFFFFFFFu}, {14, 14, 4, 4, 0x7F000000u}})},
        {"empty_patch", Frames({{5, 5, 0, 0, 0}})},
        // Sides whose byte count overflowed 64 bits before the size check.
        {"huge_sides", FrameHead(0x7FFFFFFF, 0x7FFFFFFF)},
    };
}

} // namespace stampfix
