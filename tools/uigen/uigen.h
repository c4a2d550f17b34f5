// uigen: the UI kit from its compact description. Widget styles are written
// once as templates in layout syntax; dialogs are item lists (kind, style,
// name, English label and tooltip, a grid cell or a rectangle). The kit is
// the menu files in full layout syntax, the language table in cp1252, and
// the sprites and UI sounds the styles name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UigStyle {
    std::string kind; // "button" ... "darkbox"
    std::string name;
    std::vector<std::vector<std::string>> lines; // template tokens per line
};

struct UigItem {
    std::string kind, style, name;
    double rect[4] = {}; // x1 y1 x2 y2
    std::string labelKey, tipKey, guideKey;
    std::vector<std::string> extra; // tokens appended inside the item block
    int line = 0;
};

struct UigDialog {
    std::string name, menu;
    std::vector<UigItem> items;
};

struct UigKit {
    std::vector<UigStyle> styles;
    std::vector<UigDialog> dialogs;
    std::vector<std::string> menus; // in the order the description names them
    // Language entries in order of first use: key, UTF-8 English.
    std::vector<std::pair<std::string, std::string>> strings;
};

// Replaces each line "include <file>" of the description with that file's
// text, read from folder (ending in '/', or empty for the current one);
// included files may include others, at most 8 deep. 1 with *error naming
// a file that cannot be read.
int UigExpandIncludes(const std::string& text, const std::string& folder, std::string* out, std::string* error);

// Parses the description (UTF-8); 0, or 1 with *error naming the line.
int UigParse(const std::string& text, UigKit* kit, std::string* error);

// The text of one menu file; 1 with *error when an item's style cannot
// take it (wrong kind, a label or tooltip the template has no place for).
int UigWriteMenu(const UigKit& kit, const std::string& menu, std::string* out, std::string* error);

// UTF-8 to cp1252; 1 with *error for bad UTF-8 or a character cp1252 lacks.
int UigToCp1252(const std::string& utf8, std::string* out, std::string* error);

// The language file: each key on its line, its text on the next, in cp1252.
int UigWriteStrings(const UigKit& kit, std::string* out, std::string* error);

// The kit's art: sprites (RGBA texels, top row first, written as TGA) and
// the UI sounds (WAV bytes).
struct UigImage {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
struct UigSound {
    std::string name;
    std::vector<uint8_t> wav;
};
std::vector<UigImage> UigMakeSprites();
std::vector<UigSound> UigMakeSounds();

// Everything into folder: menus, "english.str", art. 1 with *error.
int UigWriteKit(const UigKit& kit, const std::string& folder, std::string* error);
