// fontgen's library: rasterises a TrueType font through FreeType into the
// engine's bitmap font: bytes 0x20..0xFF read as Windows-1252, one cell
// height tall each with the baseline at the ascender row, packed into a
// power-of-two atlas (white, coverage in alpha), with the font's kerning
// pairs grouped by first glyph, written as an FNT file.
#pragma once

#include "engine/gui/fnt_font.h"

#include <cstdint>
#include <string>
#include <vector>

// Texels left empty between glyphs and rows, so mipmaps do not bleed one
// glyph into the next.
constexpr int FONTGEN_GUTTER = 4;

struct FontgenFont {
    std::string faceName;
    int cellHeight = 0;
    FntGlyphRecord glyphs[FNT_GLYPHS] = {};
    std::vector<KerningPair> kerning;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width x height, top row first
};

// The Unicode code point of a Windows-1252 byte; 0 for the bytes that name
// no character (control bytes, 0x7F and the five holes of 0x80..0x9F).
int FontgenCp1252ToUnicode(int byte);

// Rasterises the font file at pixelHeight pixels per em under faceName. 0, or
// 1 with a message in error when FreeType cannot open it.
int FontgenRasterise(const char* fontFile, int pixelHeight, const char* faceName, FontgenFont* out, std::string* error);

// The FNT file of the font; 0, or 1 when the pixels cannot be packed.
int FontgenWrite(const FontgenFont& font, std::vector<uint8_t>* out);
