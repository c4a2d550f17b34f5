// Vertex and index buffers: the vertex block of every drawn mesh in one of
// eight fixed layouts (GPU data formats), held in a vertex buffer object or
// in client memory, its triangle indices, partial updates and mapping, the
// array pointers for a draw and the indexed draw itself. Every call keeps
// the buffer bindings and pointer-valid flags of gGlState truthful.
#pragma once

#include "engine/render/gl_state.h"

#include <cstdint>

// Layout numbers are stored in data.
enum VertexLayout {
    VERTEX_LAYOUT_MODEL = 0,       // position, UV1, UV2, colour, normal, tangent
    VERTEX_LAYOUT_CHUNK = 1,       // position, UV1
    VERTEX_LAYOUT_TRACK_LAYER = 2, // position, UV1, colour, normal, coordinates
    VERTEX_LAYOUT_PARTICLE = 3,    // position, UV1, colour
    VERTEX_LAYOUT_TRAIL = 4,       // position, UV1, colour, normal
    VERTEX_LAYOUT_MAP = 5,         // position, UV1..UV3, colour, normal, tangent
    VERTEX_LAYOUT_FOUR_UV = 6,     // position, UV1..UV4, colour, normal, tangent
    VERTEX_LAYOUT_DYNAMIC_20 = 7,  // position, UV1
    VERTEX_LAYOUT_COUNT = 8,
};

struct MeshBuffer {
    int vertexCount;
    int vertexSize; // nominal layout size, or the padded size of an interleaved padded block
    int stride;     // 0 separate; the vertex size when interleaved
    uint8_t* clientBlock;
    GLuint vertexBuffer;
    // Byte offsets into the vertex buffer when it exists, else pointers into
    // the client block.
    uint8_t* positions;
    uint8_t* colours;
    uint8_t* uv[4];
    uint8_t* normals;
    uint8_t* tangents;
    uint8_t* coords;
    int triangleCount;
    GLuint indexBuffer;
    uint8_t* indexData;
    int layout;
    int dynamic;
    int indices16;
};

// Nominal bytes per vertex of a layout (0 for a number out of range) and
// the padded size (the nominal one where the layout has none).
int GlLayoutSize(int layout);
int GlLayoutPaddedSize(int layout);
// Whether builders use 16-bit indices for that many vertices.
int GlUse16BitIndices(int vertexCount);
// Sets the mesh's array addresses from its layout, vertex count and stride,
// relative to base (null: offsets into the vertex buffer). 1 for a layout
// out of range.
int GlPointArrays(MeshBuffer* mesh, uint8_t* base);

// Out keepClient is 1 when the client block must stay (dynamic and updated
// in pieces). 1 without VBO support or when the buffer could not be made.
int GlCreateVertexBuffer(MeshBuffer* mesh, int* keepClient);
int GlUploadVertexBuffer(GLuint buffer, int vertexCount, int vertexSize, const void* data);
// Separate layout-0 arrays of skinned and morphed meshes; 1 for a range
// outside the mesh.
int GlUpdatePositions(MeshBuffer* mesh, int first, int count, const void* source);
int GlUpdateNormals(MeshBuffer* mesh, int first, int count, const void* source);
int GlUpdateTangents(MeshBuffer* mesh, int first, int count, const void* source);
// Where the caller writes a new block: the client block, or with "mapvb" the
// orphaned and mapped buffer. Null without a vertex buffer.
void* GlMapVertexBuffer(MeshBuffer* mesh);
// Sends the changed range (or unmaps); the buffer stays bound.
int GlUnmapVertexBuffer(MeshBuffer* mesh, int first, int count);
int GlDeleteVertexBuffer(GLuint buffer);
int GlDeleteIndexBuffer(GLuint buffer);
int GlCreateIndexBuffer(GLuint* out, int byteLength, const void* indices);
int GlBindArrayBuffer(const MeshBuffer* mesh);

constexpr int GL_ARRAYS_NO_NORMALS = 1;
constexpr int GL_ARRAYS_NO_COLOURS = 2;
int GlSetupVertexArrays(const MeshBuffer* mesh, int flags);
// Triangles first .. first + count - 1, their indices within firstVertex ..
// firstVertex + vertexCount.
int GlDrawIndexed(const MeshBuffer* mesh, int firstTriangle, int triangleCount, int firstVertex, int vertexCount);

// Texture-unit set-up of a material pass.
struct TexUnitDesc {
    int enabled;
    GLuint texture;
    int cube;
    int source; // 0 none, 1..4 UV set, 5 coordinates, 6..8 generated
};
struct TexUnitSetup {
    int program; // -1 keep, 0 fixed function
    TexUnitDesc units[GL_STATE_UNITS];
};
int GlSetupTexUnits(const MeshBuffer* mesh, const TexUnitSetup* setup);
