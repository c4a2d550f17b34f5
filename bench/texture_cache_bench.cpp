// The software mip chain, DXT compression of a whole chain, and packed model
// textures at quality 4 through the texture cache: a cold cache compresses
// every texture, a warm one only reads the compressed levels back and must
// take at most a tenth of the cold time.
#include "engine/core/vfs.h"
#include "engine/render/gl_front.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_mip.h"
#include "engine/render/tex_packed.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Three kinds of work are timed over pictures computed by Picture: walking a mip chain,
// compressing each level of it, and loading packed textures through a cache folder. The first two
// pass TexWalkMipChain a callback that takes each level. The load benchmarks share one scene,
// built on first use, and run the same LoadModel; they differ only in whether the cache folder is
// emptied before each iteration or filled once before timing starts.
constexpr int kSide = 256;
constexpr int kTextures = 8;

// The channels are plain formulas of position and seed, so a run can be repeated exactly, and the
// seed gives each of the scene's textures different bytes.
std::vector<uint8_t> Picture(int side, int seed)
{
    std::vector<uint8_t> p(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            uint8_t* t = &p[(static_cast<size_t>(y) * side + x) * 4];
            t[0] = static_cast<uint8_t>(x + seed);
            t[1] = static_cast<uint8_t>(y * 3);
            t[2] = static_cast<uint8_t>((x ^ y) + seed * 5);
            // Alpha is 40 on every third diagonal of 8x8 tiles and 255 elsewhere. With seed 1,
            // tile (0,0) gives 1 % 3 = 1 and is opaque, while tile (2,0) gives 3 % 3 = 0 and gets
            // 40.
            t[3] = static_cast<uint8_t>(((x / 8 + y / 8 + seed) % 3) ? 255 : 40);
        }
    }
    return p;
}

// Keeps the level's pixels observable without doing any work on them, so the figure is the walk
// alone.
void Ignore(void*, int, int, int, const uint8_t* pixels)
{
    benchmark::DoNotOptimize(pixels);
}

void BM_MipChain(benchmark::State& state)
{
    const std::vector<uint8_t> px = Picture(kSide, 1);
    for (auto _ : state)
        TexWalkMipChain(px.data(), kSide, kSide, TEX_PIXELS_RGBA, static_cast<int>(state.range(0)), 0, Ignore, nullptr);
    state.SetLabel(state.range(0) ? "256x256 RGBA, coverage kept" : "256x256 RGBA");
}
BENCHMARK(BM_MipChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Compress {
    int kind;
    std::vector<uint8_t> out;
};

// The context must point to a Compress, which carries the target format and the output across the
// levels of one walk.
void CompressLevel(void* context, int, int width, int height, const uint8_t* pixels)
{
    Compress* c = static_cast<Compress*>(context);
    TexCompressLevel(pixels, width, height, TEX_PIXELS_RGBA, c->kind, &c->out);
}

void BM_DxtChain(benchmark::State& state)
{
    const std::vector<uint8_t> px = Picture(kSide, 2);
    Compress c{static_cast<int>(state.range(0)), {}};
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations can reuse the memory of the
        // first.
        c.out.clear();
        TexWalkMipChain(px.data(), kSide, kSide, TEX_PIXELS_RGBA, 0, 0, CompressLevel, &c);
        benchmark::DoNotOptimize(c.out.data());
    }
    state.SetLabel(c.kind == TEX_DXT5 ? "256x256 chain, DXT5" : "256x256 chain, DXT1");
}
BENCHMARK(BM_DxtChain)->Arg(TEX_DXT1)->Arg(TEX_DXT5)->Unit(benchmark::kMillisecond);

// A model file of kTextures packed 256x256 RGBA blocks in a fresh folder.
struct Scene {
    fs::path dir;
    std::string model;
    std::vector<TexRecord> records;
};

const Scene& MakeScene()
{
    static Scene s;
    // A filled model path marks the scene as built, so the second benchmark to ask gets the same
    // file and records.
    if (!s.model.empty())
        return s;
    char tmpl[] = "/tmp/texture_cache_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        std::abort();
    s.dir = tmpl;
    s.model = (s.dir / "model.edf").string();
    std::ofstream f(s.model, std::ios::binary);
    for (int i = 0; i < kTextures; i++) {
        const std::vector<uint8_t> px = Picture(kSide, i);
        std::vector<uint8_t> block;
        // The blocks are written back to back with no header, in the same order as the records.
        // LoadModel gives no offsets when it loads, so the two orders must stay alike. Each
        // picture is 256 * 256 * 4 = 262,144 bytes before packing.
        TexWritePackedBlock(px.data(), static_cast<int>(px.size()), 0, &block);
        f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        TexRecord r{};
        std::snprintf(r.name, sizeof(r.name), "tex%d", i);
        // Over eight textures this gives three opaque, three alpha-tested and two blended.
        r.flags = i % 3; // opaque, alpha-tested, blended
        r.width = r.height = kSide;
        s.records.push_back(r);
    }
    // Set by hand, because no GL context is created here to report the capability.
    gGlCaps.s3tc = 1;
    gRenderOptions.words[0].i = 4;
    return s;
}

// One model load through the cache folder: open, acquire, every texture,
// release, index.
void LoadModel(const Scene& s, const std::string& cache)
{
    TexCacheOpen(cache.c_str());
    int index = 0, file = 0;
    TexCacheAcquire(&index, s.model.c_str());
    VfsOpen(&file, s.model.c_str());
    for (const TexRecord& r : s.records) {
        int length = 0, kind = 0;
        uint8_t* data = nullptr;
        TexLoadEmbedded(file, index, &length, &data, &kind, &r, 0);
        benchmark::DoNotOptimize(data);
        // The loaded data belongs to the caller and comes from the C allocator, hence free and not
        // delete.
        std::free(data);
    }
    VfsClose(file);
    TexCacheRelease(index);
    TexCacheWriteIndex();
}

void BM_PackedCold(benchmark::State& state)
{
    const Scene& s = MakeScene();
    const std::string cache = (s.dir / "cold").string() + "/";
    for (auto _ : state) {
        // Emptying the folder is kept off the clock; without it only the first iteration would
        // start with a cold cache.
        state.PauseTiming();
        fs::remove_all(s.dir / "cold");
        fs::create_directories(s.dir / "cold");
        state.ResumeTiming();
        LoadModel(s, cache);
    }
    state.SetLabel("8 textures 256x256 RGBA, quality 4, empty cache");
}
BENCHMARK(BM_PackedCold)->Unit(benchmark::kMillisecond);

void BM_PackedWarm(benchmark::State& state)
{
    const Scene& s = MakeScene();
    const std::string cache = (s.dir / "warm").string() + "/";
    fs::create_directories(s.dir / "warm");
    // This untimed load fills the folder, so the timed loop starts warm.
    LoadModel(s, cache);
    // Taken after the filling load, so any rise by the end means that a timed load compressed
    // something.
    const int compressions = TexPackedCompressions();
    for (auto _ : state)
        LoadModel(s, cache);
    if (TexPackedCompressions() != compressions)
        state.SkipWithError("the warm cache compressed again");
    state.SetLabel("8 textures 256x256 RGBA, quality 4, filled cache");
}
BENCHMARK(BM_PackedWarm)->Unit(benchmark::kMillisecond);

} // namespace
