// Quad blocks and images of the effects.
#include "engine/scene/fx_quads.h"

#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/img_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Room for the index list of the block; 16-bit while the vertices allow.
int BuildIndices(MeshBuffer* b, int quads)
{
    const int vertices = 4 * quads;
    b->indices16 = GlUse16BitIndices(vertices);
    b->triangleCount = 2 * quads;
    const size_t n = static_cast<size_t>(quads) * 6;
    // FxQuadsReleaseGl can rebuild the list, so any old one goes first. After a failed allocation
    // indexData is null.
    MemFree(b->indexData);
    b->indexData = static_cast<uint8_t*>(MemAllocArray(n * (b->indices16 ? 2 : 4), 1));
    if (!b->indexData)
        return 1;
    for (int k = 0; k < quads; k++) {
        const uint32_t q = 4u * static_cast<uint32_t>(k);
        // Two triangles share the diagonal between corners 0 and 2, so the four vertices must run
        // around the quad's edge. Quad 1 gives 4, 5, 6 and 4, 6, 7.
        const uint32_t idx[6] = {q, q + 1, q + 2, q, q + 2, q + 3};
        for (int i = 0; i < 6; i++) {
            if (b->indices16)
                reinterpret_cast<uint16_t*>(b->indexData)[6 * k + i] = static_cast<uint16_t>(idx[i]);
            else
                reinterpret_cast<uint32_t*>(b->indexData)[6 * k + i] = idx[i];
        }
    }
    return 0;
}

// Overwrites clientBlock without freeing it, so it is called only while that pointer is null.
int BuildClient(MeshBuffer* b)
{
    b->clientBlock = static_cast<uint8_t*>(MemAllocZero(static_cast<size_t>(b->vertexCount), b->vertexSize));
    if (!b->clientBlock)
        return 1;
    GlPointArrays(b, b->clientBlock);
    return 0;
}

} // namespace

size_t FxQuadsArrayOffset(int layout, int array, int n)
{
    // Position 12, UV 8, colour 4, then the trail layout's normal 12.
    static const size_t kBefore[4] = {0, 12, 20, 24};
    (void)layout;
    // Each attribute has its own run for all n vertices, not interleaved: with 8 vertices the
    // colours, array 2, start at 20 * 8 = 160. array must be 0 to 3.
    return kBefore[array] * static_cast<size_t>(n);
}

int FxQuadsCreate(MeshBuffer* b, int quads, int layout)
{
    // Clears without freeing, so b must not own a block already.
    std::memset(b, 0, sizeof(*b));
    const int size = GlLayoutSize(layout);
    // Keeps 4 * quads * size within an int; the size test comes first so the division cannot be by
    // zero.
    if (quads < 1 || size <= 0 || quads > INT_MAX / 4 / size)
        return 1;
    b->layout = layout;
    b->vertexCount = 4 * quads;
    b->vertexSize = size;
    b->dynamic = 1;
    if (BuildClient(b) || BuildIndices(b, quads)) {
        FxQuadsFree(b);
        return 1;
    }
    // Its outcome is not checked: without GL buffers the block keeps its client arrays, and
    // creation still succeeds.
    FxQuadsCreateGl(b);
    return 0;
}

void FxQuadsCreateGl(MeshBuffer* b)
{
    if (!gGlState || !b->vertexCount || b->vertexBuffer)
        return;
    int keep = 0;
    if (b->clientBlock && GlCreateVertexBuffer(b, &keep) == 0) {
        GlPointArrays(b, nullptr);
        // The client copy is dropped unless GlCreateVertexBuffer asked to keep it; FxQuadsMap then
        // has no fallback.
        if (!keep) {
            MemFree(b->clientBlock);
            b->clientBlock = nullptr;
        }
    }
    GLuint index = 0;
    // Three indices per triangle, at 2 or 4 bytes each.
    const int bytes = b->triangleCount * (b->indices16 ? 6 : 12);
    if (b->indexData && GlCreateIndexBuffer(&index, bytes, b->indexData) == 0) {
        // With an index buffer bound the draw reads indexData as an offset.
        b->indexBuffer = index;
        MemFree(b->indexData);
        b->indexData = nullptr;
    }
}

void FxQuadsReleaseGl(MeshBuffer* b)
{
    if (b->vertexBuffer)
        GlDeleteVertexBuffer(b->vertexBuffer);
    if (b->indexBuffer)
        GlDeleteIndexBuffer(b->indexBuffer);
    b->vertexBuffer = 0;
    b->indexBuffer = 0;
    if (!b->vertexCount)
        return;
    // A client copy dropped earlier comes back zeroed, so the vertices must be written again; the
    // indices are recomputed from the vertex count.
    if (!b->clientBlock)
        BuildClient(b);
    else
        GlPointArrays(b, b->clientBlock);
    if (!b->indexData)
        BuildIndices(b, b->vertexCount / 4);
}

void FxQuadsFree(MeshBuffer* b)
{
    if (gGlState && b->vertexBuffer)
        GlDeleteVertexBuffer(b->vertexBuffer);
    if (gGlState && b->indexBuffer)
        GlDeleteIndexBuffer(b->indexBuffer);
    MemFree(b->clientBlock);
    MemFree(b->indexData);
    // The zero vertexCount makes FxQuadsCreateGl and FxQuadsReleaseGl treat the block as empty.
    std::memset(b, 0, sizeof(*b));
}

uint8_t* FxQuadsMap(MeshBuffer* b)
{
    if (b->vertexBuffer) {
        void* p = GlMapVertexBuffer(b);
        if (p)
            return static_cast<uint8_t*>(p);
    }
    // Reached without a vertex buffer or when mapping fails. It can be null once the client copy
    // is gone, so callers must test it.
    return b->clientBlock;
}

void FxQuadsUnmap(MeshBuffer* b, int vertexCount)
{
    if (b->vertexBuffer)
        GlUnmapVertexBuffer(b, 0, vertexCount);
}

int FxLoadImage(const char* path, int bottomUp, int* outWidth, int* outHeight, uint8_t** outPixels)
{
    *outWidth = *outHeight = 0;
    *outPixels = nullptr;
    Image image;
    if (!path || ImgOpen(&image, path, 0) != 0)
        return 1;
    const size_t bytes = static_cast<size_t>(image.width) * image.height * 4;
    auto* pixels = static_cast<uint8_t*>(MemAllocArray(bytes ? bytes : 1, 1));
    // The dimensions are tested after the allocation so that one exit frees the pixels and closes
    // the image. The outputs are set only on success, when the caller takes over the buffer.
    if (!pixels || image.width <= 0 || image.height <= 0 ||
        ImgCopyAll(&image, pixels, 0, IMG_CHANNELS_RGBA, bottomUp ? IMG_FLAG_BOTTOM_UP : 0) != 0) {
        MemFree(pixels);
        ImgClose(&image);
        return 1;
    }
    *outWidth = image.width;
    *outHeight = image.height;
    *outPixels = pixels;
    ImgClose(&image);
    return 0;
}
