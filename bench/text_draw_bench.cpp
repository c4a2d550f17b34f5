// The CPU side of 2D text and sprites, GL on no-op functions: measuring and
// drawing a HUD line with the overlay font the build generates, loading
// that font (read, checks, inflate, mip chain), and the per-frame clock of
// many animated sprites.
#include "engine/gui/fnt_font.h"
#include "engine/gui/spr_sprite.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/img_file.h"
#include "tests/support/gl_noop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Four benchmarks share this setup. The measuring and drawing ones get a font from LoadFont before
// their timed loop and release it after, so the font's file work stays out of their figures; the
// load benchmark puts that same work inside its loop. The sprite benchmark writes its own image
// and animation file to a temporary folder, loads the sprites untimed and times only the clock
// advance.
const char* kFont = MORVALE_BINARY_DIR "/generated/misc/misc.fnt";
const char* kLine = "Lap 12/20  1:32.417  -0.218  Pos 3  AVAWAY Team";

int LoadFont()
{
    GlUseNoopProcs();
    int font = 0;
    if (FntLoad(&font, kFont) != 0)
        std::fprintf(stderr, "no font at %s: build the fontgen_content target\n", kFont);
    return font;
}

void BM_FntTextWidth(benchmark::State& state)
{
    const int font = LoadFont();
    float width = 0;
    for (auto _ : state) {
        FntTextWidth(&width, font, 0.03f, kLine);
        benchmark::DoNotOptimize(width);
    }
    FntRelease(font);
}
BENCHMARK(BM_FntTextWidth);

void BM_FntDrawText(benchmark::State& state)
{
    const int font = LoadFont();
    for (auto _ : state)
        FntDrawText(font, 0.1f, 0.1f, 0.03f, 0xffffffff, kLine);
    FntRelease(font);
}
BENCHMARK(BM_FntDrawText);

void BM_FntLoad(benchmark::State& state)
{
    GlUseNoopProcs();
    for (auto _ : state) {
        // Each load is paired with a release, so no fonts pile up from one iteration to the next.
        int font = 0;
        FntLoad(&font, kFont);
        FntRelease(font);
    }
}
BENCHMARK(BM_FntLoad)->Unit(benchmark::kMillisecond);

void BM_SprAdvanceClocks(benchmark::State& state)
{
    GlUseNoopProcs();
    char folder[] = "/tmp/morvale_bench_XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string image = std::string(folder) + "/f.tga";
    const std::string anim = std::string(folder) + "/a.frm";
    // Four RGBA texels of 4 bytes make the 16: white, black, black, white, all opaque.
    const uint8_t px[16] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    ImgWrite(image.c_str(), IMG_WRITE_TGA, 32, px, 2, 2, 0, IMG_ORDER_RGBA, 0);
    FILE* f = std::fopen(anim.c_str(), "w");
    std::fputs("num_frames = 2\nanimate = 1\nanim_length = 1.5\nanim_loop = 1\nframe0 = f.tga\nframe1 = f.tga\n", f);
    std::fclose(f);
    std::vector<int> sprites(static_cast<size_t>(state.range(0)));
    // Every handle is loaded from the one animation file, whose two frames both name f.tga.
    for (int& s : sprites)
        SprLoad(anim.c_str(), &s);
    for (auto _ : state)
        SprAdvanceClocks(0.016f);
    // The sprites are not released one by one; this ends them before their files are removed.
    SprShutdown();
    std::remove(image.c_str());
    std::remove(anim.c_str());
    rmdir(folder);
}
BENCHMARK(BM_SprAdvanceClocks)->Arg(200);

} // namespace
