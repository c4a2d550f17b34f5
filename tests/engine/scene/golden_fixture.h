// Golden pictures of whole frames: 32-bit TGA files (rows bottom-up as GL
// reads them) stored in tests/engine/scene/golden, compared within a
// per-channel tolerance and a share of pixels.
#pragma once

#include "tests/engine/render/gl_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace golden {

inline void WriteTga(const std::string& path, const std::vector<Rgba>& px, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const uint8_t header[18] = {
        0,  0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w & 255), uint8_t(w >> 8), uint8_t(h & 255), uint8_t(h >> 8),
        32, 8};
    std::fwrite(header, 1, sizeof(header), f);
    for (const Rgba& p : px) {
        const uint8_t bgra[4] = {p.b, p.g, p.r, p.a};
        std::fwrite(bgra, 1, 4, f);
    }
    std::fclose(f);
}

inline std::vector<Rgba> ReadTga(const std::string& path, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    uint8_t header[18];
    std::vector<Rgba> px(size_t(w) * h);
    bool ok = std::fread(header, 1, 18, f) == 18 && header[12] + 256 * header[13] == w &&
              header[14] + 256 * header[15] == h && header[16] == 32;
    for (size_t i = 0; ok && i < px.size(); i++) {
        uint8_t bgra[4];
        ok = std::fread(bgra, 1, 4, f) == 4;
        px[i] = {bgra[2], bgra[1], bgra[0], bgra[3]};
    }
    std::fclose(f);
    return ok ? px : std::vector<Rgba>{};
}

// Share of pixels whose channels differ by more than the tolerance; diff
// (when given) receives a grey picture of the differences.
inline double DifferentShare(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance,
                             std::vector<Rgba>* diff)
{
    if (a.size() != b.size())
        return 1.0;
    size_t bad = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        if (d > tolerance)
            bad++;
        if (diff) {
            const uint8_t v = static_cast<uint8_t>(std::min(255, d * 4));
            diff->push_back({v, v, v, 255});
        }
    }
    return a.empty() ? 1.0 : double(bad) / a.size();
}

// Compares px with the stored picture golden; MORVALE_UPDATE_GOLDEN=1
// (never set in CI) rewrites it on purpose. A failure writes the actual and
// difference pictures to out + "actual.tga" and "diff.tga".
inline void Compare(const std::vector<Rgba>& px, int w, int h, const std::string& goldenPath, const std::string& out)
{
    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1")
        WriteTga(goldenPath, px, w, h);
    const std::vector<Rgba> stored = ReadTga(goldenPath, w, h);
    ASSERT_FALSE(stored.empty()) << "no stored picture at " << goldenPath;
    std::vector<Rgba> diff;
    const double share = DifferentShare(px, stored, 8, &diff);
    if (share > 0.01) {
        WriteTga(out + "actual.tga", px, w, h);
        WriteTga(out + "diff.tga", diff, w, h);
        ADD_FAILURE() << share * 100 << "% of pixels differ; see " << out << "actual.tga";
    }
}

} // namespace golden
