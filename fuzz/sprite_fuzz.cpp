// Sprite files: the input is a configuration text, then two images, each
// behind a two-byte little-endian length ("a.tga", then the rest "b.tga").
// The text is loaded as an animation ("s.frm") and as a sheet ("s.arr"),
// and a TGA seed as a still image; each is drawn, clocked and released on a
// GL entry table of no-op functions (no display).
#include "engine/gui/spr_sprite.h"
#include "fuzz/fuzz_util.h"
#include "tests/support/gl_noop.h"

static size_t TakeLength(const uint8_t** data, size_t* size)
{
    const size_t n = FuzzTakeByte(data, size) | FuzzTakeByte(data, size) << 8;
    return n < *size ? n : *size;
}

static void Exercise(const char* name)
{
    int sprite = 0;
    if (SprLoad(name, &sprite) != 0)
        return;
    SprAdvanceClocks(0.7f);
    SprDraw(sprite, 0, 0, 1, 1);
    for (int slot : {0, 5, -7, 2147483647})
        SprDrawFrame(sprite, slot, 0, 0, 1, 1);
    SprSetAnimPos(sprite, 0.5f);
    const float quad[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    DrwTexQuad(sprite, quad, 0xffffffff);
    SprReleaseAll();
    SprUploadAll();
    SprRelease(sprite);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GlUseNoopProcs();
    const size_t configSize = TakeLength(&data, &size);
    FuzzWriteFile("s.frm", data, configSize);
    FuzzWriteFile("s.arr", data, configSize);
    data += configSize;
    size -= configSize;
    const size_t imageSize = TakeLength(&data, &size);
    FuzzWriteFile("a.tga", data, imageSize);
    FuzzWriteFile("b.tga", data + imageSize, size - imageSize);
    Exercise("s.frm");
    Exercise("s.arr");
    Exercise("b.tga");
    return 0;
}
