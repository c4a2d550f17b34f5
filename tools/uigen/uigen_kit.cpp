// Writes the whole kit into a folder.
#include "engine/render/img_file.h"
#include "tools/uigen/uigen.h"

#include <cstdio>

namespace {
// Builds the kit in memory piece by piece and puts it on disk: the menu texts first, then
// english.str, the sprites and the sounds. The steps share one error string and return nonzero on
// failure. The first failure ends the run, so files written before it stay in the folder.
int WriteFile(const std::string& path, const std::string& bytes, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok =
        f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0;
    if (!ok) {
        if (f != nullptr && bytes.empty())
            std::fclose(f);
        *error = "cannot write " + path;
        return 1;
    }
    return 0;
}
} // namespace

int UigWriteKit(const UigKit& kit, const std::string& folder, std::string* error)
{
    // Names are appended straight to this: "out" becomes "out/", while an empty folder stays empty
    // and leaves the names relative to the current directory.
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& menu : kit.menus) {
        std::string text;
        if (UigWriteMenu(kit, menu, &text, error) || WriteFile(dir + menu, text, error))
            return 1;
    }
    std::string strings;
    if (UigWriteStrings(kit, &strings, error) || WriteFile(dir + "english.str", strings, error))
        return 1;
    for (const UigImage& img : UigMakeSprites()) {
        // Rows top first, R G B A texels, written as a 32-bit TGA.
        if (ImgWriteTga((dir + img.name).c_str(), 32, img.rgba.data(), img.width, img.height, 1, 0) != 0) {
            *error = "cannot write " + dir + img.name;
            return 1;
        }
    }
    for (const UigSound& s : UigMakeSounds())
        if (WriteFile(dir + s.name, std::string(s.wav.begin(), s.wav.end()), error))
            return 1;
    return 0;
}
