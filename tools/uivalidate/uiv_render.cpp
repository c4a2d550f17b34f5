// --render: every dialog of the kit drawn alone on a 16:9 window (under
// Xvfb on a machine without a display) and written as a PNG to look at.
// The GUI draws its sprites and fonts for real; its sounds stay silent.
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/spr_sprite.h"
#include "engine/platform/plat_window.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/render.h"
#include "tools/uivalidate/uivalidate.h"

#include <zlib.h>

#include <cstdio>

namespace {
// Draws each named dialog of a kit in a real window and saves the picture as a PNG. UivRender
// brings up the renderer, fonts, sprites and window, loads the uidef, then opens, updates, draws,
// reads back and closes one dialog at a time, so a picture holds just that dialog. UivWritePng
// builds the PNG in memory with zlib, PutChunk framing its parts, and writes it in one call. The
// display layer makes and destroys the window through the two callbacks here, which share its
// handle in sWindow.
constexpr int kWidth = 960, kHeight = 540;
int sWindow;

// Leaves *cw and *ch untouched when no window could be made; the returned handle is then 0.
int CreateWindow(int width, int height, int, int* cw, int* ch, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "uivalidate";
    d.width = width;
    d.height = height;
    sWindow = PlatWindowCreate(&d);
    if (sWindow)
        PlatWindowGetClientSize(sWindow, cw, ch);
    return sWindow;
}

void DestroyWindow()
{
    PlatWindowDestroy(sWindow);
    sWindow = 0;
}

int NoCallback(int, int, int, const char*)
{
    return 0;
}

// The length counts the data alone, while the CRC covers type and data. The 13 bytes of IHDR thus
// take 25 in the file: 4 length, 4 type, 13 data, 4 CRC.
void PutChunk(std::string* png, const char* type, const std::string& data)
{
    const auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png->push_back(static_cast<char>(v >> s));
    };
    be32(static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    *png += body;
    be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}
} // namespace

// rgba must hold width * height * 4 bytes with no padding between rows. Returns 0 on success and 1
// when compressing, opening or writing fails.
int UivWritePng(const std::string& path, const uint8_t* rgba, int width, int height, bool bottomUp)
{
    // Each row: filter 0, then RGBA texels.
    std::string raw;
    // The extra byte per row is its filter: at 960 by 540 that is 3841 bytes a row, 2074140 in
    // all.
    raw.reserve(static_cast<size_t>(width * 4 + 1) * height);
    for (int y = 0; y < height; ++y) {
        const int row = bottomUp ? height - 1 - y : y;
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(rgba) + static_cast<size_t>(row) * width * 4,
                   static_cast<size_t>(width) * 4);
    }
    // compress2 reads packedSize as the room available and overwrites it with the size used, so
    // the buffer starts at the worst case and is cut down afterwards.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  raw.size(), 9) != Z_OK)
        return 1;
    packed.resize(packedSize);
    std::string ihdr;
    // PNG numbers are big-endian: 960 is 0x3C0 and goes in as 00 00 03 C0.
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(static_cast<char>(v >> s));
    // The explicit length keeps the zero bytes; without it the string would end after the first
    // two.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter set, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(&png, "IHDR", ihdr);
    PutChunk(&png, "IDAT", packed);
    PutChunk(&png, "IEND", "");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 1;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The file is closed even after a short write, and the close counts too, since buffered bytes
    // may fail only then.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

int UivRender(const std::string& uidef, const std::string& folder, std::vector<std::string>* written,
              std::string* error)
{
    GlRendererInit(nullptr);
    FntInit();
    SprInit();
    if (DspInit(0, "") != 0 || DspCreateWindow(kWidth, kHeight, 32, 0, 0, 0, CreateWindow) != 0) {
        *error = "cannot open a window (run under xvfb-run on a machine without a display)";
        GlRendererShutdown();
        return 1;
    }
    // Real sprites and fonts; the sounds stay unloaded.
    GuiSetResourceHooks(nullptr);
    // Starts from the silent set and replaces just the four sprite and font entries, so the other
    // hooks keep loading nothing.
    GuiResourceHooks hooks = *GuiNoResources();
    hooks.spriteLoad = GuiResources().spriteLoad;
    hooks.spriteRelease = GuiResources().spriteRelease;
    hooks.fontLoad = GuiResources().fontLoad;
    hooks.fontRelease = GuiResources().fontRelease;
    GuiSetResourceHooks(&hooks);
    int result = 0;
    if (GuiLoadUidef(uidef.c_str(), "english", nullptr) != 0) {
        *error = "the GUI cannot open " + uidef;
        result = 1;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Both loops test result, because a break leaves only the inner one; the first failure ends
    // the run, and paths already in *written stay there.
    for (int m = 0; m < GUI_MAX_MENUS && result == 0; ++m) {
        for (int d = 0; gUi.menus[m] != nullptr && d < GUI_MAX_DIALOGS && result == 0; ++d) {
            const Dialog* dialog = gUi.menus[m]->dialogs[d];
            if (dialog == nullptr || dialog->name[0] == 0)
                continue;
            const std::string name = dialog->name;
            int handle = 0;
            if (GuiDialogOpen(&handle, name.c_str(), NoCallback) != 0 || GuiDialogShow(handle, 0, 0) != 0) {
                *error = "cannot show " + name;
                result = 1;
                break;
            }
            GuiUpdate(16);
            GlSetClearColor(0.05f, 0.05f, 0.06f);
            GlClearColorDepth();
            GuiDraw();
            const std::string path = folder + "/" + name + ".png";
            // OpenGL reads rows from the bottom up, hence the final true, which flips them for the
            // PNG.
            if (GlReadBackBuffer(kWidth, kHeight, pixels.data()) != 0 ||
                UivWritePng(path, pixels.data(), kWidth, kHeight, true) != 0) {
                *error = "cannot write " + path;
                result = 1;
            } else {
                written->push_back(path);
            }
            GuiDialogClose(handle);
        }
    }
    // The GUI goes down while the hooks are still installed, so what it releases passes through
    // the set that loaded it.
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
    FntShutdown();
    SprShutdown();
    DspDestroyWindow(DestroyWindow);
    GlRendererShutdown();
    return result;
}
