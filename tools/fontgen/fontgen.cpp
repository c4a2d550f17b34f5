// fontgen: writes one bitmap font of the engine from a TrueType font, or a
// glyph strip (equal cells, one per character) as a TGA for the text that
// cockpit displays, pitboards and track boards stamp.
//   fontgen <font.ttf> <pixel height> <face name> <out.fnt>
//   fontgen --strip <font.ttf> <cell width> <cell height> <RRGGBB> <characters> <out.tga>
#include "engine/render/img_file.h"
#include "tools/fontgen/font_raster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int WriteStrip(char** argv)
{
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(argv[5], &end, 16);
    if (end == argv[5] || *end != '\0' || rgb > 0xFFFFFF) {
        std::fprintf(stderr, "fontgen: colour %s is not RRGGBB\n", argv[5]);
        return 2;
    }
    FontgenStrip strip;
    std::string error;
    if (FontgenRenderStrip(argv[2], argv[6], std::atoi(argv[3]), std::atoi(argv[4]), static_cast<uint32_t>(rgb), &strip,
                           &error) != 0) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    if (ImgWrite(argv[7], IMG_WRITE_TGA, 32, strip.rgba.data(), strip.width, strip.height, 0, IMG_ORDER_RGBA, 0) != 0) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[7]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::strcmp(argv[1], "--strip") == 0)
        return WriteStrip(argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: fontgen <font.ttf> <pixel height> <face name> <out.fnt>\n"
                             "       fontgen --strip <font.ttf> <cell width> <cell height> <RRGGBB> <characters> "
                             "<out.tga>\n");
        return 2;
    }
    const int pixels = std::atoi(argv[2]);
    if (pixels < 4 || pixels > 256) {
        std::fprintf(stderr, "fontgen: pixel height %s outside 4..256\n", argv[2]);
        return 2;
    }
    FontgenFont font;
    std::string error;
    if (FontgenRasterise(argv[1], pixels, argv[3], &font, &error) != 0) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    if (FontgenWrite(font, &file) != 0) {
        std::fprintf(stderr, "fontgen: cannot pack the glyph atlas\n");
        return 1;
    }
    FILE* f = std::fopen(argv[4], "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
