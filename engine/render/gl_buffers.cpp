// Vertex and index buffers and the texture-unit set-up of a draw.
//
// Layout table (bytes per vertex, in block order):
//   0  position 12, UV1 8, UV2 8, colour 4, normal 12, tangent 16   60, padded 64
//   1  position 12, UV1 8                                           20, padded 32
//   2  position 12, UV1 8, colour 4, normal 12, coordinates 12      48
//   3  position 12, UV1 8, colour 4                                 24
//   4  position 12, UV1 8, colour 4, normal 12                      36
//   5  position 12, UV1..UV3 8 each, colour 4, normal 12, tangent 16 68, padded 96
//   6  position 12, UV1..UV4 8 each, colour 4, normal 12, tangent 16 76, padded 96
//   7  position 12, UV1 8                                           20
// Separate blocks hold each array for all N vertices after the previous
// one; interleaved blocks hold the arrays of a vertex at the same offsets.
#include "engine/render/gl_buffers.h"

#include "engine/render/gl_front.h"

#include <cstring>
#include <initializer_list>

namespace {

// Places a mesh's vertex arrays by layout number, keeps vertices and indices in buffer objects or
// client memory, and sets up and issues the indexed draw. GlPointArrays fixes the array addresses,
// the create, update and map calls fill the memory behind them, and GlSetupVertexArrays must run
// before GlDrawIndexed, which binds nothing itself. All of this shares gGlState, a record of what
// GL has bound and enabled. Calls are skipped when the record already shows the wanted state, so a
// bind that bypasses it makes later draws read the wrong memory.
enum Array { A_POS, A_UV1, A_UV2, A_UV3, A_UV4, A_COL, A_NRM, A_TAN, A_CRD, A_END };
// Indexed by Array, so the order must follow the enum; A_END has no entry and must not be looked
// up.
const int kArraySize[] = {12, 8, 8, 8, 8, 4, 12, 16, 12};

// The longest row lists eight arrays, so nine slots leave room for A_END. Shorter rows need the
// terminator too: their unused slots are zero, which reads as A_POS.
struct LayoutDef {
    Array arrays[9];
    int size, padded;
};

// The row index is the layout number stored in data, so rows cannot be reordered. The first number
// must equal the sum of the row's kArraySize entries: row 5 gives 12 + 3 x 8 + 4 + 12 + 16 = 68.
const LayoutDef kLayouts[VERTEX_LAYOUT_COUNT] = {
    {{A_POS, A_UV1, A_UV2, A_COL, A_NRM, A_TAN, A_END}, 60, 64},
    {{A_POS, A_UV1, A_END}, 20, 32},
    {{A_POS, A_UV1, A_COL, A_NRM, A_CRD, A_END}, 48, 48},
    {{A_POS, A_UV1, A_COL, A_END}, 24, 24},
    {{A_POS, A_UV1, A_COL, A_NRM, A_END}, 36, 36},
    {{A_POS, A_UV1, A_UV2, A_UV3, A_COL, A_NRM, A_TAN, A_END}, 68, 96},
    {{A_POS, A_UV1, A_UV2, A_UV3, A_UV4, A_COL, A_NRM, A_TAN, A_END}, 76, 96},
    {{A_POS, A_UV1, A_END}, 20, 20},
};

// Guards every index into kLayouts, because a mesh carries its layout as a plain int.
int ValidLayout(int layout)
{
    return layout >= 0 && layout < VERTEX_LAYOUT_COUNT;
}

// Creating, filling or deleting a buffer disturbs the array binding: the
// next draw must give its pointers again.
void RecordArrayBuffer(GLuint buffer)
{
    gGlState->arrayBuffer = buffer;
    // Only normals and colours have such flags. The position and texture coordinate pointers are
    // given afresh on each set-up that uses them.
    gGlState->normalPointerValid = 0;
    gGlState->colorPointerValid = 0;
}

// Binds without looking at the record, unlike GlBindArrayBuffer, and drops the pointer flags even
// when the same buffer is bound again.
void BindArray(GLuint buffer)
{
    gGlProcs.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    RecordArrayBuffer(buffer);
}

int InRange(const MeshBuffer* mesh, int first, int count)
{
    // Subtracting instead of adding first and count keeps large values from overflowing. With 100
    // vertices, first 90 allows a count up to 10, and first 100 allows only the empty range.
    return mesh && first >= 0 && count >= 0 && first <= mesh->vertexCount && count <= mesh->vertexCount - first;
}

// Writes count x size bytes at the array's vertex first: into the buffer at
// offset base + first x size, or into client memory.
int UpdateArray(MeshBuffer* mesh, uint8_t* array, long vboBase, int size, int first, int count, const void* source)
{
    if (!InRange(mesh, first, count) || !source)
        return 1;
    const size_t bytes = static_cast<size_t>(count) * size;
    // With a vertex buffer the array field holds a byte offset, not an address, so this branch
    // must return before the memcpy below. The caller passes the same offset again as vboBase.
    if (mesh->vertexBuffer && gGlCaps.vbo) {
        BindArray(mesh->vertexBuffer);
        gGlProcs.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, vboBase + static_cast<long>(first) * size,
                                    static_cast<GLsizeiptrARB>(bytes), source);
        // Left bound, the buffer would make GL read later client-memory pointers as offsets into
        // it.
        BindArray(0);
        return 0;
    }
    if (!array)
        return 1;
    std::memcpy(array + static_cast<size_t>(first) * size, source, bytes);
    return 0;
}

} // namespace

int GlLayoutSize(int layout)
{
    return ValidLayout(layout) ? kLayouts[layout].size : 0;
}

int GlLayoutPaddedSize(int layout)
{
    return ValidLayout(layout) ? kLayouts[layout].padded : 0;
}

int GlUse16BitIndices(int vertexCount)
{
    // At 65535 vertices the highest index is 65534, which fits 16 bits; the force32ib setting
    // overrides the count.
    return vertexCount <= 65535 && !gRendererSettings.force32ib ? 1 : 0;
}

// Walks the layout's arrays in block order, advancing by a whole array when separate and by one
// element when interleaved. For layout 4 with 100 vertices, separate arrays start at 0, 1200, 2000
// and 2400; interleaved ones at 0, 12, 20 and 24.
int GlPointArrays(MeshBuffer* mesh, uint8_t* base)
{
    if (!mesh || !ValidLayout(mesh->layout))
        return 1;
    // The entries must stand in the order of the Array enum, since the loop below picks them by
    // its values.
    uint8_t** slot[A_END] = {&mesh->positions, &mesh->uv[0],   &mesh->uv[1],    &mesh->uv[2], &mesh->uv[3],
                             &mesh->colours,   &mesh->normals, &mesh->tangents, &mesh->coords};
    // Clears addresses left from an earlier layout. With a null base the positions are null as
    // well, at offset 0, so null does not by itself mean that an array is absent.
    for (uint8_t** s : slot)
        *s = nullptr;
    size_t offset = 0;
    for (const Array a : kLayouts[mesh->layout].arrays) {
        if (a == A_END)
            break;
        // Offsets are formed as integers so that a null base gives the
        // buffer offsets GL expects.
        *slot[a] = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + offset);
        offset += static_cast<size_t>(kArraySize[a]) * (mesh->stride ? 1 : static_cast<size_t>(mesh->vertexCount));
    }
    return 0;
}

// Copies the whole client block into a new buffer object. The array addresses are not touched
// here: they still point into client memory until GlPointArrays is run with a null base.
int GlCreateVertexBuffer(MeshBuffer* mesh, int* keepClient)
{
    if (keepClient)
        *keepClient = 0;
    if (!mesh)
        return 1;
    // Cleared before the checks, so that a failure leaves the mesh drawing from client memory. A
    // buffer the mesh already owns is not deleted here; release it first or its name is lost.
    mesh->vertexBuffer = 0;
    if (!gGlCaps.vbo || !mesh->clientBlock)
        return 1;
    GlExtProcs& gl = gGlProcs;
    GLuint name = 0;
    gl.glGenBuffersARB(1, &name);
    if (!name)
        return 1;
    // Empties GL's queue of older errors, so that the check after the upload reports this upload
    // alone.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                       static_cast<GLsizeiptrARB>(mesh->vertexCount) * static_cast<GLsizeiptrARB>(mesh->vertexSize),
                       mesh->clientBlock, mesh->dynamic ? GL_STREAM_DRAW_ARB : GL_STATIC_DRAW_ARB);
    const GLenum error = gl.glGetError();
    // The bind above bypassed the record; this one brings GL and gGlState back into step on both
    // the success and the failure path.
    BindArray(0);
    if (error != GL_NO_ERROR) {
        gl.glDeleteBuffersARB(1, &name);
        return 1;
    }
    mesh->vertexBuffer = name;
    // Updates in pieces send from the client block.
    if (keepClient)
        *keepClient = mesh->dynamic && !gRendererSettings.mapvb ? 1 : 0;
    return 0;
}

// Overwrites from offset 0 without reallocating, so the buffer must already hold at least
// vertexCount x vertexSize bytes.
int GlUploadVertexBuffer(GLuint buffer, int vertexCount, int vertexSize, const void* data)
{
    if (!gGlCaps.vbo || buffer == 0 || vertexCount < 0 || vertexSize < 0 || !data)
        return 1;
    BindArray(buffer);
    gGlProcs.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0,
                                static_cast<GLsizeiptrARB>(vertexCount) * static_cast<GLsizeiptrARB>(vertexSize), data);
    BindArray(0);
    return 0;
}

int GlUpdatePositions(MeshBuffer* mesh, int first, int count, const void* source)
{
    // The null test has to come first, because the arguments read the mesh before UpdateArray can
    // check it.
    return mesh ? UpdateArray(mesh, mesh->positions, 0, 12, first, count, source) : 1;
}

int GlUpdateNormals(MeshBuffer* mesh, int first, int count, const void* source)
{
    // 32 is what precedes the normals in layout 0: 12 + 8 + 8 + 4 bytes per vertex. With 100
    // vertices and first 10, writing starts at 3200 + 120 = 3320.
    return mesh ? UpdateArray(mesh, mesh->normals, 32L * mesh->vertexCount, 12, first, count, source) : 1;
}

int GlUpdateTangents(MeshBuffer* mesh, int first, int count, const void* source)
{
    // The 12 bytes of normals follow those 32, so the tangents start at 44 bytes per vertex.
    return mesh ? UpdateArray(mesh, mesh->tangents, 44L * mesh->vertexCount, 16, first, count, source) : 1;
}

// Pairs with GlUnmapVertexBuffer. Without mapvb nothing reaches GL until that call sends the range
// from the client block.
void* GlMapVertexBuffer(MeshBuffer* mesh)
{
    if (!gGlCaps.vbo || !mesh || !mesh->vertexBuffer)
        return nullptr;
    if (!gRendererSettings.mapvb)
        return mesh->clientBlock;
    // The buffer stays bound on purpose: the mapping and the later unmapping both act on whatever
    // is bound.
    GlBindArrayBuffer(mesh);
    // Orphaning lets the driver hand out fresh memory while the old block is
    // still being drawn.
    gGlProcs.glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                             static_cast<GLsizeiptrARB>(mesh->vertexCount) *
                                 static_cast<GLsizeiptrARB>(mesh->vertexSize),
                             nullptr, GL_STREAM_DRAW_ARB);
    // The orphaned storage starts with undefined contents, so in this mode the caller has to write
    // every vertex it will draw, not just the changed ones.
    return gGlProcs.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
}

int GlUnmapVertexBuffer(MeshBuffer* mesh, int first, int count)
{
    if (!gGlCaps.vbo || !mesh || !mesh->vertexBuffer)
        return 1;
    GlExtProcs& gl = gGlProcs;
    if (gRendererSettings.mapvb) {
        // Unmaps the buffer bound at this moment, so no other array buffer may be bound between
        // the map call and this one. The range arguments are ignored here.
        gl.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
        return 0;
    }
    if (!mesh->clientBlock || !InRange(mesh, first, count))
        return 1;
    GlBindArrayBuffer(mesh);
    const long n = mesh->vertexCount, f = first, c = count;
    const uint8_t* block = mesh->clientBlock;
    // The client block and the buffer share one layout, so a single offset serves as both source
    // and destination.
    auto send = [&](long offset, long bytes) {
        gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, offset, bytes, block + offset);
    };
    // InRange has already forced first to 0 when count is the full vertex count, so one transfer
    // covers the block.
    if (count == mesh->vertexCount) {
        send(0, n * mesh->vertexSize);
        return 0;
    }
    if (mesh->stride) {
        // Interleaved: the changed vertices are one run.
        send(f * mesh->vertexSize, c * mesh->vertexSize);
        return 0;
    }
    // Separate arrays need one transfer each, at the array's start plus first elements. With 100
    // vertices, first 10 and count 5, positions go to byte 120 for 60 bytes and UV set 1 to 1280
    // for 40.
    send(12 * f, 12 * c);
    send(12 * n + 8 * f, 8 * c);
    // Each factor of n is the sum of the element sizes before that array, and must change together
    // with kLayouts.
    switch (mesh->layout) {
    case VERTEX_LAYOUT_MODEL:
        send(20 * n + 8 * f, 8 * c);
        send(28 * n + 4 * f, 4 * c);
        send(32 * n + 12 * f, 12 * c);
        send(44 * n + 16 * f, 16 * c);
        break;
    case VERTEX_LAYOUT_TRACK_LAYER:
        send(20 * n + 4 * f, 4 * c);
        send(24 * n + 12 * f, 12 * c);
        send(36 * n + 12 * f, 12 * c);
        break;
    case VERTEX_LAYOUT_PARTICLE:
        send(20 * n + 4 * f, 4 * c);
        break;
    case VERTEX_LAYOUT_TRAIL:
        send(20 * n + 4 * f, 4 * c);
        send(24 * n + 12 * f, 12 * c);
        break;
    default:
        // Layouts 1 and 7 hold nothing more; no dynamic buffer uses 5 or 6,
        // which get positions and UV set 1 only.
        break;
    }
    return 0;
}

int GlDeleteVertexBuffer(GLuint buffer)
{
    if (!gGlCaps.vbo || buffer == 0)
        return 1;
    // GL itself drops the binding of a deleted buffer. The record must follow, or a new buffer
    // that is given the same name would be taken as already bound.
    if (gGlState && gGlState->arrayBuffer == buffer)
        RecordArrayBuffer(0);
    gGlProcs.glDeleteBuffersARB(1, &buffer);
    return 0;
}

int GlDeleteIndexBuffer(GLuint buffer)
{
    if (!gGlCaps.vbo || buffer == 0)
        return 1;
    if (gGlState && gGlState->elementBuffer == buffer)
        gGlState->elementBuffer = 0;
    gGlProcs.glDeleteBuffersARB(1, &buffer);
    return 0;
}

// Null indices are accepted and only reserve the storage. The output is zeroed first, so it holds
// a usable name only when 0 is returned.
int GlCreateIndexBuffer(GLuint* out, int byteLength, const void* indices)
{
    if (out)
        *out = 0;
    if (!out || !gGlCaps.vbo || byteLength < 0)
        return 1;
    GlExtProcs& gl = gGlProcs;
    GLuint name = 0;
    gl.glGenBuffersARB(1, &name);
    if (!name)
        return 1;
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
    gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, byteLength, indices, GL_STATIC_DRAW_ARB);
    const GLenum error = gl.glGetError();
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    // Matches the unbind above; with the old name still recorded, the next draw could skip a bind
    // it needs.
    gGlState->elementBuffer = 0;
    if (error != GL_NO_ERROR) {
        gl.glDeleteBuffersARB(1, &name);
        return 1;
    }
    *out = name;
    return 0;
}

int GlBindArrayBuffer(const MeshBuffer* mesh)
{
    // A mesh in client memory has buffer 0, so this also unbinds a previous mesh's buffer and lets
    // its pointers be read as addresses.
    if (mesh && mesh->vertexBuffer != gGlState->arrayBuffer && gGlCaps.vbo)
        BindArray(mesh->vertexBuffer);
    return 0;
}

// Binds the mesh's buffers and switches the normal and colour arrays to what the layout holds and
// the flags allow. The array buffer must be bound first, because GL ties each pointer to the
// buffer bound when it is given.
int GlSetupVertexArrays(const MeshBuffer* mesh, int flags)
{
    if (!mesh)
        return 1;
    GlExtProcs& gl = gGlProcs;
    GlState& s = *gGlState;
    GlBindArrayBuffer(mesh);
    gl.glVertexPointer(3, GL_FLOAT, mesh->stride, mesh->positions);
    int normals = 0, colours = 0;
    switch (mesh->layout) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 6:
        normals = !(flags & GL_ARRAYS_NO_NORMALS);
        colours = !(flags & GL_ARRAYS_NO_COLOURS);
        break;
    case 3:
        colours = !(flags & GL_ARRAYS_NO_COLOURS);
        break;
    default:
        break;
    }
    if (normals) {
        if (!s.normalArray) {
            gl.glEnableClientState(GL_NORMAL_ARRAY);
            s.normalArray = 1;
        }
        // Binding another buffer clears the flag, so a valid flag means the pointer was given for
        // this very buffer. Client memory has no name to compare, so its pointer is given every
        // time.
        if (!mesh->vertexBuffer || !s.normalPointerValid) {
            gl.glNormalPointer(GL_FLOAT, mesh->stride, mesh->normals);
            s.normalPointerValid = 1;
        }
    } else if (s.normalArray) {
        gl.glDisableClientState(GL_NORMAL_ARRAY);
        s.normalArray = 0;
    }
    if (colours) {
        if (!s.colorArray) {
            gl.glEnableClientState(GL_COLOR_ARRAY);
            s.colorArray = 1;
        }
        if (!mesh->vertexBuffer || !s.colorPointerValid) {
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, mesh->stride, mesh->colours);
            s.colorPointerValid = 1;
        }
    } else if (s.colorArray) {
        gl.glDisableClientState(GL_COLOR_ARRAY);
        s.colorArray = 0;
    }
    // Index buffer 0 is bound as well, so that indexData is then read as an address.
    if (mesh->indexBuffer != s.elementBuffer && gGlCaps.vbo) {
        gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh->indexBuffer);
        s.elementBuffer = mesh->indexBuffer;
    }
    return 0;
}

int GlDrawIndexed(const MeshBuffer* mesh, int firstTriangle, int triangleCount, int firstVertex, int vertexCount)
{
    if (!mesh || firstTriangle < 0 || triangleCount < 0)
        return 1;
    GlExtProcs& gl = gGlProcs;
    const GLenum type = mesh->indices16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // Three indices per triangle make 6 bytes at 16 bits and 12 at 32, so triangle 10 starts at
    // byte 60 or 120. The base is an offset or an address, hence the integer arithmetic.
    const uintptr_t indices = reinterpret_cast<uintptr_t>(mesh->indexData) +
                              static_cast<uintptr_t>(firstTriangle) * (mesh->indices16 ? 6 : 12);
    const void* at = reinterpret_cast<const void*>(indices);
    const GLsizei count = 3 * triangleCount;
    if (gl.glDrawRangeElementsEXT) {
        gl.glDrawRangeElementsEXT(GL_TRIANGLES, static_cast<GLuint>(firstVertex),
                                  static_cast<GLuint>(firstVertex + vertexCount), count, type, at);
        return 0;
    }
    // Without the range call, locking the arrays tells the driver which vertices the draw uses;
    // the unlock must follow before the arrays change.
    if (gGlCaps.compiledArrays)
        gl.glLockArraysEXT(firstVertex, vertexCount);
    gl.glDrawElements(GL_TRIANGLES, count, type, at);
    if (gGlCaps.compiledArrays)
        gl.glUnlockArraysEXT();
    return 0;
}

// Brings each texture unit from its recorded state to the one described: texture target, binding,
// coordinate array and coordinate generation. A unit that is not enabled has all of them switched
// off except its binding.
int GlSetupTexUnits(const MeshBuffer* mesh, const TexUnitSetup* setup)
{
    if (!mesh || !setup)
        return 1;
    GlExtProcs& gl = gGlProcs;
    GlState& s = *gGlState;
    if (setup->program >= 0 && setup->program != s.program) {
        gl.glUseProgramObjectARB(static_cast<GLhandleARB>(setup->program));
        s.program = setup->program;
    }
    // Texture targets are enabled only for fixed function, as shader programs sample without it;
    // -1 does not count as fixed here.
    const int fixed = setup->program == 0;
    // Without multitexturing only unit 0 exists, and the remaining descriptions are ignored.
    const int units = gGlCaps.multitexture ? GL_STATE_UNITS : 1;
    // Units are selected only for a call that acts on them: most draws
    // change one or two units of eight.
    for (int i = 0; i < units; i++) {
        const TexUnitDesc& d = setup->units[i];
        GlTexUnitState& u = s.units[i];
        const auto unit = [i] { GlSelectUnit(i); };
        const auto client = [i] { GlSelectClientUnit(i); };
        auto disable2d = [&] {
            if (u.texture2d) {
                unit();
                gl.glDisable(GL_TEXTURE_2D);
                u.texture2d = 0;
            }
        };
        auto disableCube = [&] {
            if (u.cubeMap) {
                unit();
                gl.glDisable(GL_TEXTURE_CUBE_MAP_ARB);
                u.cubeMap = 0;
            }
        };
        auto coordArray = [&](int on) {
            if (u.coordArray != on) {
                client();
                if (on)
                    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                else
                    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                u.coordArray = on;
            }
        };
        auto genOff = [&] {
            if (u.texGen) {
                unit();
                for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
                    gl.glDisable(g);
                u.texGen = 0;
            }
        };
        if (d.enabled && d.cube) {
            // Cube bindings are not recorded, so the unit is selected and the texture bound on
            // every call.
            unit();
            if (!u.cubeMap && fixed) {
                gl.glEnable(GL_TEXTURE_CUBE_MAP_ARB);
                u.cubeMap = 1;
            }
            gl.glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, d.texture);
            disable2d();
        } else if (d.enabled) {
            if (!u.texture2d && fixed) {
                unit();
                gl.glEnable(GL_TEXTURE_2D);
                u.texture2d = 1;
            }
            if (u.bound2d != d.texture) {
                unit();
                gl.glBindTexture(GL_TEXTURE_2D, d.texture);
                u.bound2d = d.texture;
            }
            disableCube();
        } else {
            disable2d();
            disableCube();
        }
        if (!d.enabled) {
            coordArray(0);
            genOff();
            continue;
        }
        // Pointers for coordinates are not tracked either, so they are given each time. Source 1
        // reads uv[0] and source 4 reads uv[3], two floats each; source 5 reads three.
        if (d.source >= 1 && d.source <= 5) {
            coordArray(1);
            client();
            if (d.source == 5)
                gl.glTexCoordPointer(3, GL_FLOAT, mesh->stride, mesh->coords);
            else
                gl.glTexCoordPointer(2, GL_FLOAT, mesh->stride, mesh->uv[d.source - 1]);
            genOff();
        } else if (d.source >= 6 && d.source <= 8) {
            // Generated: S, T, Q object-linear (projective); S, T, R
            // reflection; S, T object-linear.
            const GLenum on6[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_Q};
            const GLenum on7[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
            const GLenum* on = d.source == 7 ? on7 : on6;
            const int onCount = d.source == 8 ? 2 : 3;
            const GLint mode = d.source == 7 ? GL_REFLECTION_MAP_ARB : GL_OBJECT_LINEAR;
            unit();
            for (int k = 0; k < onCount; k++) {
                gl.glEnable(on[k]);
                const GLenum coord = on[k] == GL_TEXTURE_GEN_S   ? GL_S
                                     : on[k] == GL_TEXTURE_GEN_T ? GL_T
                                     : on[k] == GL_TEXTURE_GEN_R ? GL_R
                                                                 : GL_Q;
                gl.glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
            }
            // One flag covers all four generators without saying which are on. That is why the
            // ones this source does not use are disabled below: going from source 7 to 6 would
            // otherwise leave R running.
            u.texGen = 1;
            coordArray(0);
            if (d.source == 6)
                gl.glDisable(GL_TEXTURE_GEN_R);
            else if (d.source == 7)
                gl.glDisable(GL_TEXTURE_GEN_Q);
            else {
                gl.glDisable(GL_TEXTURE_GEN_R);
                gl.glDisable(GL_TEXTURE_GEN_Q);
            }
        } else {
            coordArray(0);
            genOff();
        }
    }
    // Unit 0 active again: binds made outside the passes (uploads, cube maps,
    // render targets) land there and not on the last unit set up here.
    GlSelectUnit(0);
    GlSelectClientUnit(0);
    return 0;
}
