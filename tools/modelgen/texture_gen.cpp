// Texture patterns. Noise is hashed from the texel's lattice cell, so it
// tiles with the texture and never depends on a library's random numbers.
#include "tools/modelgen/texture_gen.h"

#include "tools/modelgen/vegetation_content.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// 5 x 7 digits, one row a byte (bit 4 the left column).
const uint8_t kDigits[10][7] = {{0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
                                {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
                                {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
                                {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
                                {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};

// The whole word has to parse: "12px" stops at the p and fails, as do an empty word, infinity and
// NaN. *out is written even when the result is false.
bool Number(const std::string& word, double* out)
{
    char* end = nullptr;
    *out = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && std::isfinite(*out);
}

// Unsigned arithmetic wraps by definition, so a cell and seed hash to the same value on every
// platform.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    // The multiply mixes the high bits best; this folds them down into the low 16 bits, which are
    // all that Noise keeps.
    h ^= h >> 15;
    return h;
}

// Value noise in -1..1 with a lattice of `cell` texels, wrapping at the size.
float Noise(int x, int y, int width, int height, int cell, uint32_t seed)
{
    const int cx = width / cell, cy = height / cell;
    const float fx = static_cast<float>(x) / static_cast<float>(cell),
                fy = static_cast<float>(y) / static_cast<float>(cell);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    // Lattice indices wrap, so the last cell blends into the first. In a 128-texel row with cells
    // of 16, x = 120 lies halfway between lattice columns 7 and 0.
    auto at = [&](int i, int j) {
        return static_cast<float>(Hash(static_cast<uint32_t>(i % cx), static_cast<uint32_t>(j % cy), seed) & 0xFFFF) /
                   32767.5f -
               1.0f;
    };
    // Bilinear blend: along x on the upper and lower lattice rows, then between the two by ty. It
    // can't leave the range of the four corner values.
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

} // namespace

// The checks made here all come before the first write to image, so a failure they report leaves
// the caller's image as it was.
int MdgMakeImage(MdgImage* image, int width, int height, int alpha, const std::vector<std::string>& words,
                 std::string* error)
{
    if (width < 1 || height < 1 || width > MDG_MAX_TEXTURE_SIDE || height > MDG_MAX_TEXTURE_SIDE) {
        *error = "texture sides must be 1.." + std::to_string(MDG_MAX_TEXTURE_SIDE);
        return 1;
    }
    if (words.empty()) {
        *error = "missing pattern";
        return 1;
    }
    const std::string& pattern = words[0];
    // Sprites leave before the word count check and check their own words; alpha is not passed on
    // to them.
    if (pattern == "plants")
        return MdgDrawSpriteStrip(image, width, height, words, error);
    // Counts include the pattern's own name, hence the wanted - 1 in the message below; 0 marks an
    // unknown pattern.
    const size_t wanted = pattern == "solid" || pattern == "spot"                               ? 4
                          : pattern == "gradient"                                               ? 7
                          : pattern == "noise"                                                  ? 6
                          : pattern == "checker" || pattern == "stripes" || pattern == "number" ? 8
                                                                                                : 0;
    if (wanted == 0) {
        *error = "unknown pattern " + pattern;
        return 1;
    }
    if (words.size() != wanted) {
        *error = pattern + " takes " + std::to_string(wanted - 1) + " values";
        return 1;
    }
    double v[7] = {};
    // The last word of "number" is text and is left out of the parsing; it is read straight from
    // words[7] further down.
    const size_t numbers = pattern == "number" ? 7 : wanted;
    for (size_t i = 1; i < numbers; i++) {
        if (!Number(words[i], &v[i - 1])) {
            *error = "not a number: " + words[i];
            return 1;
        }
    }
    const float a[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    // For noise these slots hold the amplitude and seed, not a colour. That does no harm, as t
    // stays 0 there and b drops out of the mix.
    const float b[3] = {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])};
    // A spot always carries alpha: its edge fades out.
    const bool spot = pattern == "spot";
    // This has to come before bpp and format are chosen, since both follow from alpha.
    if (spot && alpha < 0)
        alpha = 255;
    const int bpp = alpha >= 0 ? 4 : 3;
    image->format = alpha >= 0 ? MDG_PIXELS_RGBA : MDG_PIXELS_RGB;
    image->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp), 0);

    // The digits of a number, scaled to fill the middle of the texture.
    std::string digits;
    // Other characters are dropped. With no digits left textW is negative, no texel passes the
    // test in the loop, and only the background is painted.
    if (pattern == "number")
        for (char c : words[7])
            if (c >= '0' && c <= '9')
                digits += c;
    const int glyphs = static_cast<int>(digits.size());
    // A glyph takes 6 columns, 5 and a gap, and the text may fill three quarters of each side. For
    // "12" on 128 x 128: min(96 / 12, 96 / 7) = 8, so the text is 88 x 56 texels, starting at (20,
    // 36).
    const int scale = glyphs ? std::max(1, std::min(width * 3 / 4 / (6 * glyphs), height * 3 / 4 / 7)) : 1;
    const int textW = glyphs * 6 * scale - scale, textH = 7 * scale;
    const int left = (width - textW) / 2, top = (height - textH) / 2;

    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            float t = 0; // share of the second colour
            float shade = 0;
            if (pattern == "checker") {
                const int cells = std::max(1, static_cast<int>(v[6]));
                t = static_cast<float>((x * cells / width + y * cells / height) % 2);
            } else if (pattern == "stripes") {
                const int period = std::max(1, static_cast<int>(v[6]));
                t = static_cast<float>((y / period) % 2);
            } else if (pattern == "gradient") {
                // Dividing by height - 1 gives the bottom row exactly the second colour; a single
                // row takes the first.
                t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
            } else if (pattern == "noise") {
                const auto seed = static_cast<uint32_t>(v[4]);
                // The weights add up to 1, so n stays within -1..1 and shade within the amplitude.
                // The next seed keeps the fine lattice from repeating the coarse one's values.
                const float n = 0.6f * Noise(x, y, width, height, std::max(1, width / 8), seed) +
                                0.4f * Noise(x, y, width, height, std::max(1, width / 32), seed + 1);
                shade = n * static_cast<float>(v[3]);
            } else if (pattern == "number") {
                const int gx = x - left, gy = y - top;
                if (gx >= 0 && gy >= 0 && gx < textW && gy < textH) {
                    const int g = gx / (6 * scale), col = (gx % (6 * scale)) / scale, row = gy / scale;
                    // Column 5 is the gap between glyphs; testing it first also keeps the shift
                    // from going negative.
                    if (col < 5 && (kDigits[digits[static_cast<size_t>(g)] - '0'][row] >> (4 - col) & 1))
                        t = 1;
                }
            }
            uint8_t* p = &image->pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                                        static_cast<size_t>(bpp)];
            for (int k = 0; k < 3; k++) {
                // The same shade goes on all three channels, and the sum is clamped before the
                // cast, so 250 + 20 gives 255 instead of wrapping round to a dark value.
                const float c = a[k] + (b[k] - a[k]) * t + shade;
                p[k] = static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, c))));
            }
            if (bpp == 4)
                p[3] = static_cast<uint8_t>(alpha);
            if (spot) {
                // Alpha falls from the centre to nothing at the inscribed
                // circle, as 1 - r^2.
                const float dx = (2.0f * static_cast<float>(x) + 1) / static_cast<float>(width) - 1;
                const float dy = (2.0f * static_cast<float>(y) + 1) / static_cast<float>(height) - 1;
                // Texels outside the circle would go negative, so they are held at 0. On 128 x 128
                // with alpha 255, texel (96, 64) has dx = 0.508 and dy = 0.008, so f = 0.742 and
                // its alpha is 189.
                const float f = std::fmax(0.0f, 1 - (dx * dx + dy * dy));
                p[3] = static_cast<uint8_t>(std::lround(static_cast<float>(alpha) * f));
            }
        }
    }
    return 0;
}
