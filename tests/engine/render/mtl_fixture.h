// What the material tests share: a window with the renderer started, a quad
// mesh in client memory with every array of the four-UV layout, 1x1
// textures of known colours and a recorder that stands in for the passes.
#pragma once

#include "engine/render/mtl_draw.h"
#include "engine/render/shd_programs.h"
#include "tests/engine/render/gl_fixture.h"

#include <cstring>
#include <vector>

// A full-target quad, counter-clockwise from the lower left, facing +z.
struct MtlQuad {
    MeshBuffer mesh{};
    std::vector<uint8_t> block;
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

    MtlQuad()
    {
        mesh.layout = VERTEX_LAYOUT_FOUR_UV;
        mesh.vertexCount = 4;
        mesh.vertexSize = GlLayoutSize(mesh.layout);
        mesh.triangleCount = 2;
        mesh.indices16 = 1;
        block.assign(static_cast<size_t>(mesh.vertexSize) * 4, 0);
        GlPointArrays(&mesh, block.data());
        mesh.indexData = reinterpret_cast<uint8_t*>(indices);
        const float pos[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float normal[3] = {0, 0, 1}, tangent[4] = {1, 0, 0, 1};
        const uint8_t white[4] = {255, 255, 255, 255};
        for (int i = 0; i < 4; i++) {
            const float coord[3] = {uv[i][0], uv[i][1], 0};
            Put(mesh.positions, i, 12, pos[i]);
            for (uint8_t* a : mesh.uv)
                Put(a, i, 8, uv[i]);
            Put(mesh.colours, i, 4, white);
            Put(mesh.normals, i, 12, normal);
            Put(mesh.tangents, i, 16, tangent);
            Put(mesh.coords, i, 12, coord);
        }
    }
    MtlRange Range() const { return MtlRange{0, 2, 0, 4}; }

private:
    static void Put(uint8_t* array, int i, int size, const void* v)
    {
        if (array)
            std::memcpy(array + static_cast<size_t>(i) * size, v, size);
    }
};

// One texel, nearest-sampled; cube makes all six faces that colour.
inline GLuint MtlTexel(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool cube = false)
{
    GlExtProcs& gl = gGlProcs;
    const uint8_t px[4] = {r, g, b, a};
    GLuint t = 0;
    gl.glGenTextures(1, &t);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
    gl.glBindTexture(target, t);
    if (cube)
        for (int f = 0; f < 6; f++)
            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            px);
    else
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glBindTexture(target, 0);
    for (GlTexUnitState& u : gGlState->units)
        u.bound2d = 0;
    return t;
}

// What a pass was handed, with the pointed-to values copied.
struct MtlCall {
    int pass;
    MtlPassArgs args;
    float light[3];
    float proj[16];
    float objToCube[16];
    float reps[2], baseReps[2], bumpReps[2];
    bool hasObjToCube, hasReps, hasBaseReps;
};
inline std::vector<MtlCall> gMtlCalls;

inline void MtlRecordPass(int pass, const MtlPassArgs* a)
{
    MtlCall c{};
    c.pass = pass;
    c.args = *a;
    if (a->light)
        std::memcpy(c.light, a->light, sizeof c.light);
    if (a->texCoordProj)
        std::memcpy(c.proj, a->texCoordProj, sizeof c.proj);
    c.hasObjToCube = a->objToCube != nullptr;
    if (a->objToCube)
        std::memcpy(c.objToCube, a->objToCube, sizeof c.objToCube);
    c.hasReps = a->repetitions != nullptr;
    if (a->repetitions)
        std::memcpy(c.reps, a->repetitions, sizeof c.reps);
    c.hasBaseReps = a->baseRepetitions != nullptr;
    if (a->baseRepetitions)
        std::memcpy(c.baseReps, a->baseRepetitions, sizeof c.baseReps);
    if (a->bumpRepetitions)
        std::memcpy(c.bumpReps, a->bumpRepetitions, sizeof c.bumpReps);
    gMtlCalls.push_back(c);
}

// Swaps every pass for the recorder while it lives.
struct MtlPassRecorder {
    MtlPassFn saved[MTL_PASS_COUNT];
    MtlPassRecorder()
    {
        std::memcpy(saved, gMtlPassTable, sizeof saved);
        for (MtlPassFn& f : gMtlPassTable)
            f = MtlRecordPass;
        gMtlCalls.clear();
    }
    ~MtlPassRecorder() { std::memcpy(gMtlPassTable, saved, sizeof saved); }
};
