// fontgen: writes one bitmap font of the engine from a TrueType font.
//   fontgen <font.ttf> <pixel height> <face name> <out.fnt>
#include "tools/fontgen/font_raster.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fontgen <font.ttf> <pixel height> <face name> <out.fnt>\n");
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
