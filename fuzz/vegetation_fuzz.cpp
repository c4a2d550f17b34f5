// The generated vegetation's settings file (the marbles' "max_density",
// sprite sizes and texture), content a mod ships: built over a small ring
// of track with the grid the physics would give, the grid filled, and every
// triangle's sprites made as the draw makes them, without GL. The input is
// the settings file up to its first zero byte; the bytes after it are
// written as "tex.tga", the texture the seeds name.
#include <cmath>
#include <vector>

#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_vegetation_gen.h"
#include "fuzz/fuzz_util.h"

namespace {

constexpr int kSteps = 12;
constexpr float kLength = 100;
constexpr int kColumns = 8, kRows = 50, kTileRows = 20;

struct Ring {
    std::vector<float> positions;
    std::vector<int32_t> triangles;
    float segments[14];
};

// Two half circles closing a lap of kLength, with a road 6 m wide on them.
Ring MakeRing()
{
    Ring r;
    const float radius = kLength / (2 * 3.14159265f);
    // Kind, length, radius, heading, start x, start z, end height.
    const float s[14] = {1, kLength / 2, radius, 0, 0, 0, 0, 1, kLength / 2, radius, 180, 2 * radius, 0, 0};
    std::memcpy(r.segments, s, sizeof(s));
    for (int k = 0; k < kSteps; k++) {
        const float a = 3.14159265f - 2 * 3.14159265f * (static_cast<float>(k) + 0.5f) / kSteps;
        for (float rr : {radius - 3, radius + 3})
            r.positions.insert(r.positions.end(), {radius + rr * std::cos(a), 0, rr * std::sin(a)});
    }
    for (int k = 0; k < kSteps; k++) {
        const int a = 2 * k, b = 2 * ((k + 1) % kSteps);
        r.triangles.insert(r.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
    return r;
}

int Keep(const void* context, float u, float v, VegRandom* random)
{
    return VegGridKeeps(static_cast<const GeneratedVegetation*>(context), u, v, VegRandomByte(random));
}

void Emit(void* context, const VegSprite* s)
{
    if (s->picture < 0 || s->picture > 3)
        __builtin_trap();
    ++*static_cast<int*>(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    static const Ring ring = MakeRing();
    const uint8_t* cfg;
    size_t cfgSize;
    FuzzTakePart(&data, &size, &cfg, &cfgSize);
    FuzzWriteFile("marbles.cfg", cfg, cfgSize);
    FuzzWriteFile("tex.tga", data, size);
    static MapTrack track;
    track.generated = static_cast<GeneratedVegetation*>(std::calloc(1, sizeof(GeneratedVegetation)));
    GeneratedVegetation* gv = track.generated;
    if (MdlVegetationBuild(gv, static_cast<int>(ring.positions.size() / 3), ring.positions.data(),
                           static_cast<int>(ring.triangles.size() / 3), ring.triangles.data(), 2, ring.segments, -3, 3,
                           kColumns, kRows, kTileRows, "marbles.cfg") == 0) {
        if (gv->textureWidth < 0 || gv->textureHeight < 0 || (gv->pixels == nullptr) != (gv->textureWidth == 0))
            __builtin_trap();
        static uint8_t grid[kRows * kColumns];
        for (size_t i = 0; i < sizeof(grid); i++)
            grid[i] = static_cast<uint8_t>(i * 37);
        MdlVegetationSetGrid(gv, grid, nullptr);
        VegSpriteShape shape{};
        VegGeneratedDistances(60, &shape.nearDistance, &shape.farDistance);
        shape.density = gv->maxDensity;
        shape.height = gv->height;
        shape.heightVariation = gv->heightVariation;
        shape.width = gv->width;
        shape.widthVariation = gv->widthVariation;
        shape.camera[1] = 2;
        shape.keep = Keep;
        shape.context = gv;
        int emitted = 0;
        for (int32_t i = 0; i < gv->triangleCount; i++) {
            VegetationTriangle* t = &gv->triangles[i];
            t->distance = std::sqrt(t->centroid[0] * t->centroid[0] + t->centroid[2] * t->centroid[2]);
            if (VegTriangleSprites(t, &shape, Emit, &emitted) > VEG_MAX_SPRITES_PER_TRIANGLE)
                __builtin_trap();
        }
    }
    MdlVegetationFree(&track);
    return 0;
}
