// Vegetation sprites on one core: 10,000 sprites generated from their
// triangles' seeds and written as quads into the 48-byte layout the file
// groups draw from (no context: the batches are filled, not drawn).
#include "engine/core/maths.h"
#include "engine/scene/mdl_vegetation.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Each triangle's sprites reach Emit through a callback, and Emit turns a sprite into a quad and
// adds it to the batch. The Writer is the callback's context: the batch to fill and the two axes
// that the quads are spread along. An iteration must begin the batch before the first triangle and
// flush it after the last, and the quad count is read after that flush.
struct Writer {
    VegBatch* batch;
    Vec3 side, up;
};

void Emit(void* context, const VegSprite* s)
{
    const auto* w = static_cast<const Writer*>(context);
    VegQuad q;
    for (int k = 0; k < 3; k++) {
        // Components are reached by index from x, so Vec3 must hold x, y and z as adjacent floats.
        const float half = (&w->side.x)[k] * s->halfWidth, rise = (&w->up.x)[k] * s->height;
        q.corners[0][k] = q.footLeft[k] = s->point[k] - half;
        q.corners[3][k] = q.footRight[k] = s->point[k] + half;
        // The top corners are built from the foot corners, so those must be set first. With the
        // axes used here, a sprite at (2, 0, 3) with half width 0.25 and height 0.5 gets feet at x
        // 1.75 and 2.25 and its top at y 0.5.
        q.corners[1][k] = q.corners[0][k] + rise;
        q.corners[2][k] = q.corners[3][k] + rise;
        q.normal[k] = (&w->up.x)[k];
    }
    q.picture = s->picture;
    std::memset(q.colour, 255, 4);
    VegBatchAdd(w->batch, &q);
}

void BM_VegetationSprites(benchmark::State& state)
{
    // 100 triangles of 10 square metres at 10 sprites a square metre, all
    // nearer than near.
    std::vector<VegetationTriangle> triangles(100);
    for (size_t i = 0; i < triangles.size(); i++) {
        VegetationTriangle& t = triangles[i];
        const float x = static_cast<float>(i % 10) * 5, z = static_cast<float>(i / 10) * 5;
        const float c[3][3] = {{x, 0, z}, {x + 5, 0, z}, {x, 0, z + 4}};
        std::memcpy(t.corners, c, sizeof(c));
        // Fixed seeds, different for each triangle, repeat the same sprites in every run: triangle
        // 1 gets 7,920 and 104,732.
        t.seed1 = static_cast<uint32_t>(i) * 7919u + 1;
        t.seed2 = static_cast<uint32_t>(i) * 104729u + 3;
        VegTriangleFinish(&t);
        t.distance = 1;
    }
    VegSpriteShape shape{};
    shape.nearDistance = 1000;
    shape.farDistance = 2000;
    shape.density = 10;
    shape.height = 0.5f;
    shape.heightVariation = 0.2f;
    shape.width = 0.5f;
    shape.widthVariation = 0.3f;
    MeshBuffer buffer{};
    VegBufferCreate(&buffer, VERTEX_LAYOUT_TRACK_LAYER);
    VegBatch batch;
    Writer w{&batch, {1, 0, 0}, {0, 1, 0}};
    int64_t sprites = 0;
    for (auto _ : state) {
        VegBatchBegin(&batch, &buffer);
        for (const VegetationTriangle& t : triangles)
            VegTriangleSprites(&t, &shape, Emit, &w);
        VegBatchFlush(&batch);
        sprites += batch.drawnQuads;
    }
    state.counters["sprites"] =
        benchmark::Counter(static_cast<double>(sprites) / static_cast<double>(state.iterations()));
    VegBufferFree(&buffer);
}
BENCHMARK(BM_VegetationSprites)->Unit(benchmark::kMicrosecond);

} // namespace
