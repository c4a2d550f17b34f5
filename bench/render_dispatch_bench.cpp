// The draw-pass dispatcher's CPU cost: 2,000 chunks of mixed materials, in
// material order as the view render sorts them, through MtlDrawChunk with
// every GL entry point a no-op, so that only the dispatcher, the passes and
// the state cache are timed.
#include "engine/render/gl_front.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/rt_stack.h"
#include "engine/render/shd_programs.h"
#include "tests/support/gl_noop.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Measures the CPU cost of sending a fixed list of chunks through MtlDrawChunk. GL is first
// replaced by no-op entry points with fixed capabilities and made-up program names, then Bench
// builds a render target, one small mesh, eight materials and the chunks that refer to them. The
// benchmark loop only walks the finished list, pairing each chunk with the material at the same
// index. Everything the chunks point at lives inside Bench, so it must stay in place while they
// are drawn.
void PointGlAtNothing()
{
    GlUseNoopProcs();
    gGlCaps = GlCaps{};
    gGlCaps.multitexture = 1;
    gGlCaps.textureUnits = 8;
    gGlCaps.vbo = 1;
    gGlCaps.glsl = 1;
    gGlCaps.rescaleNormal = 1;
    gGlCaps.compiledArrays = 0;
    // Every program gets a name, as if built.
    static GLuint names = 100;
    for (int f = 0; f < SHD_FAMILY_COUNT; f++)
        ShdForEachProgram(
            f,
            [](const char*, const ShdProgram* p, const char*, void* user) {
                // The walk hands out const programs, but the names must be written into the shared
                // tables that the dispatcher reads. The counter comes in through user because the
                // lambda captures nothing.
                ShdProgram* q = const_cast<ShdProgram*>(p);
                q->gl.program = ++*static_cast<GLuint*>(user);
                q->tangent = 1;
                // GL reports a missing variable as -1, so 1 makes every location look found.
                for (int& l : q->locations)
                    l = 1;
            },
            &names);
}

struct Bench {
    GlState state{};
    RenderTarget window{}, secondary{};
    uint8_t block[64 * 4]{};
    uint16_t indices[6]{};
    MeshBuffer mesh{};
    MtlTexture textures[8]{};
    MtlTexture bump{0, 90, 0, nullptr, 0}, spec{0, 91, 0, nullptr, 0}, cube{0, 92, 0, nullptr, 0};
    MtlMaterialDef def{0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0, 0};
    MtlMaterialDef extraDef{0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1, 0};
    MaterialShading bumpShading{}, specShading{}, reflectShading{};
    MtlTrackWet wet{1, 1, 0.5f, 0.5f, 0.75f, 93};
    MtlTrackLayers layers{94, 95};
    MtlInstance mesh0{}, track{}, staticMesh{};
    MtlView view{};
    std::vector<MtlChunk> chunks;
    // One per material, as the view render builds one per slot.
    DrawMaterial materials[8]{};
    std::vector<const DrawMaterial*> drawn;

    Bench()
    {
        PointGlAtNothing();
        window.kind = RT_WINDOW;
        window.state = &state;
        secondary.texture = 99;
        const RtStackEntry e{&window, &secondary, nullptr};
        // The entry points at the window and secondary members, and nothing pops it, so this Bench
        // has to outlive all drawing.
        RtPush(&e);
        mesh.layout = VERTEX_LAYOUT_FOUR_UV;
        mesh.vertexCount = 4;
        mesh.triangleCount = 2;
        mesh.indices16 = 1;
        GlPointArrays(&mesh, block);
        mesh.indexData = reinterpret_cast<uint8_t*>(indices);
        // Kind k below draws with texture k, so the blended flag at 5 falls on the track kind that
        // uses extraDef. Names run from 10 to 17, one per material, so each change of material
        // also changes the texture.
        for (int i = 0; i < 8; i++)
            textures[i] = MtlTexture{i == 5 ? MTL_TEX_BLENDED : 0, static_cast<GLuint>(10 + i), 0, nullptr, 0};
        bumpShading.flags = SHD_BUMP;
        bumpShading.bumpMap = &bump;
        bumpShading.bumpRepetition = 4;
        specShading.flags = SHD_SPECULAR | SHD_SPECMAP;
        specShading.specMap = &spec;
        reflectShading.flags = SHD_REFLECT | SHD_REFLECT_MIX | SHD_SPECULAR;
        reflectShading.reflection = &cube;
        for (MtlInstance* i : {&mesh0, &track, &staticMesh}) {
            i->alpha = 1;
            i->lightDir[1] = 1;
            // Elements 0, 5, 10 and 15 are the diagonal, which turns the zeroed matrix into the
            // identity.
            for (int k = 0; k < 4; k++)
                i->world[k * 5] = 1;
        }
        track.kind = 1;
        track.track = &wet;
        staticMesh.flags = MTL_INST_STATIC;
        for (int k = 0; k < 4; k++)
            view.viewMatrix[k * 5] = view.worldToScreen[k * 5] = 1;

        // Eight materials: plain, shadowed, bump with shadow, specular, wet
        // grooved track, lit extra texture, blended reflection, unlit track.
        struct M {
            const MtlInstance* inst;
            int flags;
            const MtlMaterialDef* def;
            const MaterialShading* shading;
            float emission;
        } kinds[8] = {
            {&mesh0, 0, &def, nullptr, 0.5f},
            {&staticMesh, MTL_CHUNK_STATIC, &def, nullptr, 0.5f},
            {&staticMesh, MTL_CHUNK_STATIC, &def, &bumpShading, 0.5f},
            {&mesh0, 0, &def, &specShading, 0.5f},
            {&track, MTL_CHUNK_STATIC | MTL_CHUNK_WET | MTL_CHUNK_LAYERS, &def, nullptr, 0.5f},
            {&track, 0, &extraDef, nullptr, 0.5f},
            {&mesh0, 0, &def, &reflectShading, 0.5f},
            {&track, 0, &def, nullptr, 0.0f},
        };
        const int count = 2000;
        for (int k = 0; k < 8; k++) {
            DrawMaterial& m = materials[k];
            m.def = kinds[k].def;
            m.texture = &textures[k];
            m.shading = kinds[k].shading;
            for (int j = 0; j < 3; j++) {
                m.emission[j] = kinds[k].emission;
                m.tint[j] = 1;
            }
        }
        chunks.resize(count);
        drawn.resize(count);
        for (int i = 0; i < count; i++) {
            // Multiplying before dividing gives eight equal runs in material order: chunks 0 to
            // 249 get kind 0, 250 to 499 kind 1, and 1999 gives 15992 / 2000 = 7.
            const int k = i * 8 / count;
            MtlChunk& c = chunks[i];
            c.instance = kinds[k].inst;
            c.flags = kinds[k].flags;
            // Set on every chunk, though only the wet track kind carries MTL_CHUNK_LAYERS.
            c.layers = &layers;
            c.buffer = &mesh;
            c.range = MtlRange{0, 2, 0, 4};
            drawn[i] = &materials[k];
        }
    }
};

void BM_DispatchTwoThousandChunks(benchmark::State& st)
{
    // The library may call this function several times while it settles the iteration count; a
    // static Bench is built, and its render target pushed, just once.
    static Bench b;
    gRenderStats.enabled = 1;
    for (auto _ : st) {
        // Inside the timed loop, so each iteration starts its counts afresh and the small cost of
        // the reset is part of the result.
        MtlResetStats();
        for (size_t i = 0; i < b.chunks.size(); i++)
            MtlDrawChunk(&b.chunks[i], b.drawn[i], &b.view, 0, 0);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(b.chunks.size()));
}
BENCHMARK(BM_DispatchTwoThousandChunks)->Unit(benchmark::kMicrosecond);

} // namespace
