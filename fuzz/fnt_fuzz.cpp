// Bitmap font files: the input is one FNT file, loaded, measured and drawn
// with every byte on a GL entry table of no-op functions (no display), then
// released and re-created as after a context change.
#include "engine/gui/fnt_font.h"
#include "engine/render/gl_screen_ratio.h"
#include "fuzz/fuzz_util.h"
#include "tests/support/gl_noop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GlUseNoopProcs();
    FuzzWriteFile("f.fnt", data, size);
    int font = 0;
    if (FntLoad(&font, "f.fnt") == 0) {
        char text[224];
        for (int i = 0; i < 223; i++)
            text[i] = static_cast<char>(0x20 + i);
        text[223] = 0;
        float width = 0;
        FntTextWidth(&width, font, 0.05f, text);
        FntTextWidthRaw(&width, font, 10, 1, text);
        FntDrawText(font, 0.1f, 0.1f, 0.05f, 0xffffffff, text);
        FntDrawTextRaw(font, 0.1f, 0.1f, 0.05f, 0xffffffff, text);
        FntReleaseAll();
        FntUploadAll();
        FntRelease(font);
    }
    return 0;
}
