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

// A glyph strip: the characters of a text, each centred in its own cell of
// cellWidth x cellHeight texels, left to right in one row (RGBA, top row
// first, the colour in every texel and the coverage in alpha). Characters
// are Windows-1252 bytes; the font is sized so that its ascender-to-descender
// height fills the cell, then shrunk until the widest glyph fits. A byte the
// font lacks leaves its cell empty.
struct FontgenStrip {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// 0, or 1 with a message in error for a font FreeType cannot open, an empty
// text or a cell outside 1..1024 texels.
int FontgenRenderStrip(const char* fontFile, const std::string& chars, int cellWidth, int cellHeight, uint32_t rgb,
                       FontgenStrip* out, std::string* error);
