// The models modelgen builds before writing them: scenes of nodes, mesh
// chunks, materials and textures (the content of an EDF file), animation sets
// (ANM) and paints (PNT). Records hold what the files hold, in our units
// (metres, degrees at the description, matrices row-major with the
// translation in elements 3, 7 and 11).
#pragma once

#include "engine/core/maths.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Node flags the files carry.
constexpr int32_t MDG_NODE_BIND = 0x800;
constexpr int32_t MDG_NODE_SKINNED = 0x2000;
constexpr int32_t MDG_NODE_MORPH = 0x10000;

// Most morph targets a node holds.
constexpr int MDG_MAX_MORPHS = 5;

// Pixel formats of packed texture data.
constexpr int32_t MDG_PIXELS_RGBA = 0;
constexpr int32_t MDG_PIXELS_RGB = 1;

// Largest texture side we write.
constexpr int MDG_MAX_TEXTURE_SIDE = 512;

using MdgStamp = std::array<uint8_t, 16>;

struct MdgImage {
    int32_t format = MDG_PIXELS_RGB;
    std::vector<uint8_t> pixels; // width x height texels, rows from the top
};

// The optional shading record of a texture, written as a version 2 block:
// a specular term with its map and an emission colour override.
struct MdgShading {
    bool present = false;
    float shininess = 0;
    std::string specularMapName;
    int32_t specularMapWidth = 0, specularMapHeight = 0;
    MdgImage specularMap; // empty: specular without a map
    bool emission = false;
    float emissionColour[3] = {};
};

struct MdgTexture {
    std::string name;
    int32_t flags = 0;
    int32_t width = 0, height = 0;
    MdgImage base;
    std::vector<MdgImage> frames; // extra animation frames, base size
    MdgShading shading;
};

struct MdgMaterial {
    int32_t flags = 0;
    float ambient[3] = {1, 1, 1};
    float diffuse[3] = {1, 1, 1};
    int32_t texture = 0; // 1-based into the scene's textures, 0 = none
};

struct MdgChunk {
    int32_t flags, material, firstTriangle, triangleCount, firstVertex, vertexCount;
};

struct MdgSkinVertex {
    float position[3];
    float normal[3];
    float tangent[4];
    int32_t influences;
    int32_t node[10];
    float weight[10];
};
static_assert(sizeof(MdgSkinVertex) == 124, "skin vertex record of the model file");

// A morph target: shapes of the node's deformed vertices, key after key,
// each key holding every deformed vertex, and one time (0..1) per key.
struct MdgMorphTarget {
    std::vector<float> positions, normals, tangents; // 3, 3, 4 floats per vertex and key
    std::vector<float> times;

    int32_t KeyCount() const { return static_cast<int32_t>(times.size()); }
};

struct MdgNode {
    std::string name;
    int32_t flags = 0;
    Mat4 local{};
    Mat4 bind{};
    int parent = -1; // 0-based, -1 for a root
    std::vector<int32_t> children;
    std::vector<MdgChunk> chunks;
    int32_t deformCount = 0, deformFirst = 0;
    std::vector<MdgSkinVertex> skin;
    std::vector<MdgMorphTarget> morphs; // with MDG_NODE_MORPH
    float box[6] = {};
};

struct MdgMesh {
    std::vector<float> positions, uv1, uv2, colours, normals, tangents; // 3, 2, 2, 4, 3, 4 per vertex
    std::vector<int32_t> triangles;                                     // three vertex indices each

    int32_t VertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
    int32_t TriangleCount() const { return static_cast<int32_t>(triangles.size() / 3); }
};

struct MdgScene {
    std::string name;
    std::vector<MdgMaterial> materials;
    MdgMesh mesh;
    std::vector<MdgNode> nodes;
    std::vector<MdgTexture> textures;
};

// One key of a node track: rotation quaternion (x, y, z, w) and position.
struct MdgKey {
    float rotation[4];
    float position[3];
};
static_assert(sizeof(MdgKey) == 28, "key record of the animation file");

struct MdgTrack {
    std::string node;
    std::vector<MdgKey> keys; // one per frame
    float weight = 1;         // the track's share when animations blend
};

struct MdgAnimation {
    std::string name;
    int32_t frames = 0;
    std::vector<MdgTrack> tracks;
};

// A placement as a matrix: m = T(x, y, z) * Rz(rz) * Ry(ry) * Rx(rx), angles in
// degrees with the engine's rotation sense.
Mat4 MdgPlace(float x, float y, float z, float rx = 0, float ry = 0, float rz = 0);

// World matrix of a node at rest: the product of the local matrices up its
// parents.
Mat4 MdgNodeWorld(const MdgScene& scene, int node);

// Finds a node by name (case-insensitive); -1 when absent.
int MdgFindNode(const MdgScene& scene, const std::string& name);
// Finds a texture by name (case-insensitive); 0-based, -1 when absent.
int MdgFindTexture(const MdgScene& scene, const std::string& name);

// Sets every node's box from the vertices its chunks draw (skinned nodes: the
// deformed vertices as they rest) and fills the child lists from the parents.
void MdgFinishScene(MdgScene* scene);
