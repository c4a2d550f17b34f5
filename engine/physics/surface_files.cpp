// Track surface files: the "TRP" and "TRH" readers.
//
// "TRP" file (little-endian, int = int32, no padding):
//   "TRP\0"; float main start x, start z, start heading, length; float bounds[6];
//   int M; M materials of 52 bytes (char name[16], 4 x (float amplitude,
//   float wavelength), 4-byte extra);
//   int S; S segments of 60 bytes (int kind, float length, radius, arc angle,
//   end height, start distance, float frame[9]);
//   int V; V x float[3]; int T; T x int[3]; T x int class; T x int zone;
//   int V2; V2 x float[3]; int T2; T2 x int[3]; T2 x int object material;
//   int N; N nodes of 40 bytes; then the trailers.
// "TRH" file:
//   "TRH\0"; int columns, rows; columns x rows int16 heights; float size x,
//   height range, size z, origin x, y, z; int P; P x (int class, float
//   opacity, int w, int h, w x h mask bytes when both are nonzero); int Q;
//   Q x (float value, int w, int h, mask); the "TRP" sequence from its start x
//   to its nodes; the main grid definition block; then the trailers.
// Trailers, found from the end: a payload and an 8-byte footer (tag "EXT\0" or
// "EX3\0", int total size). "TRP": an EXT with the main grid block, before it
// an EXT with the three extra centre lines and their grid blocks, before that
// an EX3 with the drag boxes. "TRH": an EXT with the extra lines and grids,
// before it an EX3.
//
// Nothing in a surface file is trusted: track folders come from users and
// mods. Every count, index and trailer size is checked against the bytes that
// are there, the body must end exactly where the trailers begin and each
// trailer must hold exactly its blocks. A file that fails gets 1 and leaves
// the surface as it was.
#include "engine/physics/surface_files.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/physics/centre_line.h"
#include "engine/physics/ground_deform.h"
#include "engine/physics/layer_def.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/surface_reader.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kMaterialBytes = 52;
constexpr int kSegmentBytes = 60;
constexpr int kDragBoxBytes = 56;
constexpr int kFooterBytes = 8;

const char* const kClassMaterial[SRF_CLASS_COUNT] = {"asphalt", "asphalt", "asphalt", "concrete", "grass",
                                                     "sand",    "kerb",    "soil",    "asphalt",  "grass",
                                                     "",        "",        "",        "",         ""};

// The whole file in memory.
struct FileBytes {
    uint8_t* data;
    int size;
};

// The last surface file read from disk, kept while the file cache is on:
// the server's and the client's worlds of one session load the same track,
// and the second load takes these bytes when the file is unchanged since.
struct KeptFile {
    char name[STR_PATH_SIZE];
    int64_t time;
    FileBytes bytes;
};
KeptFile sKept;

void ForgetKept(const char* path)
{
    if (path && !VfsSameName(sKept.name, path))
        return;
    MemFree(sKept.bytes.data);
    sKept = KeptFile{};
}

// A copy of the kept bytes of path when they are current; 1 when there are
// none.
int LoadKept(const char* path, FileBytes* out)
{
    int64_t now = 0;
    if (!VfsCacheActive() || !sKept.bytes.data || !VfsSameName(sKept.name, path) || VfsLastWrite(path, &now) != 0 ||
        now != sKept.time)
        return 1;
    out->data = static_cast<uint8_t*>(MemAlloc(sKept.bytes.size));
    if (!out->data)
        return 1;
    std::memcpy(out->data, sKept.bytes.data, static_cast<size_t>(sKept.bytes.size));
    out->size = sKept.bytes.size;
    return 0;
}

// Keeps a copy of the bytes just read from path.
void Keep(const char* path, const FileBytes& file)
{
    int64_t time = 0;
    if (!VfsCacheActive() || std::strlen(path) >= sizeof(sKept.name) || VfsLastWrite(path, &time) != 0)
        return;
    ForgetKept(nullptr);
    sKept.bytes.data = static_cast<uint8_t*>(MemAlloc(file.size));
    if (!sKept.bytes.data)
        return;
    std::memcpy(sKept.bytes.data, file.data, static_cast<size_t>(file.size));
    sKept.bytes.size = file.size;
    sKept.time = time;
    StrCopy(sKept.name, sizeof(sKept.name), path);
    VfsAddForgetListener(ForgetKept);
}

// The whole file through the file system (folders or archives).
int LoadFile(const char* path, FileBytes* out)
{
    out->data = nullptr;
    out->size = 0;
    if (LoadKept(path, out) == 0)
        return 0;
    int handle = 0;
    if (VfsOpen(&handle, path))
        return 1;
    int status = 1;
    if (VfsSeek(handle, 0, 2) == 0) {
        const int size = VfsTell(handle);
        VfsSeek(handle, 0, 0);
        out->data = static_cast<uint8_t*>(MemAlloc(size));
        if (size >= 0 && out->data && VfsRead(handle, size, out->data) == size) {
            out->size = size;
            status = 0;
        }
    }
    VfsClose(handle);
    if (status) {
        MemFree(out->data);
        out->data = nullptr;
    } else {
        Keep(path, *out);
    }
    return status;
}

// Span of the trailer whose footer ends at *end, if its tag is there: 1 with
// the payload [begin, *end - 8) and *end moved to the trailer's start; 0 when
// no such footer ends there; -1 when the footer's size does not fit the file.
int TakeTrailer(const FileBytes* file, int bodyStart, int* end, const char* tag, SrfReader* payload)
{
    if (*end - bodyStart < kFooterBytes || std::memcmp(file->data + *end - kFooterBytes, tag, 4) != 0)
        return 0;
    int32_t size = 0;
    std::memcpy(&size, file->data + *end - 4, 4);
    if (size < kFooterBytes || size > *end - bodyStart)
        return -1;
    *payload = SrfReaderSpan(file->data, *end - size, *end - kFooterBytes);
    *end -= size;
    return 1;
}

// Allocates count records of size bytes (null for none) and copies them from
// the reader; 1 when they are not in the file or memory runs out.
template <typename T> int ReadArray(SrfReader* r, int32_t count, int recordSize, T** out)
{
    *out = nullptr;
    const uint8_t* src = SrfReaderTake(r, count, recordSize);
    if (!src)
        return 1;
    if (count == 0)
        return 0;
    *out = static_cast<T*>(MemAlloc(count * recordSize));
    if (!*out)
        return 1;
    std::memcpy(*out, src, static_cast<size_t>(count) * recordSize);
    return 0;
}

int ReadCount(SrfReader* r, int32_t* count)
{
    return SrfReadInt(r, count) || *count < 0;
}

// Reads a count and takes that many file records of recordSize bytes (src)
// for a zero-filled array of as many T (null for none); 1 when the records
// are not in the file or memory runs out.
template <typename T> int TakeRecords(SrfReader* r, int recordSize, int32_t* count, const uint8_t** src, T** array)
{
    *array = nullptr;
    if (ReadCount(r, count))
        return 1;
    *src = SrfReaderTake(r, *count, recordSize);
    if (!*src)
        return 1;
    if (*count == 0)
        return 0;
    *array = static_cast<T*>(MemAlloc(*count * static_cast<int>(sizeof(T))));
    if (!*array)
        return 1;
    std::memset(*array, 0, static_cast<size_t>(*count) * sizeof(T));
    return 0;
}

int ReadMaterials(TrackSurface* s, SrfReader* r)
{
    int32_t count = 0;
    const uint8_t* src = nullptr;
    if (TakeRecords(r, kMaterialBytes, &count, &src, &s->materials))
        return 1;
    s->materialCount = count;
    for (int i = 0; i < count; i++, src += kMaterialBytes) {
        SurfaceMaterial& m = s->materials[i];
        std::memcpy(m.name, src, 16);
        for (int k = 0; k < 4; k++) {
            std::memcpy(&m.amplitude[k], src + 16 + 8 * k, 4);
            std::memcpy(&m.wavelength[k], src + 20 + 8 * k, 4);
        }
        std::memcpy(&m.extra, src + 48, 4);
    }
    return 0;
}

int ReadSegments(CentreLine* line, SrfReader* r)
{
    int32_t count = 0;
    const uint8_t* src = nullptr;
    if (TakeRecords(r, kSegmentBytes, &count, &src, &line->segments))
        return 1;
    line->storedCount = count;
    line->segmentCount = count;
    for (int i = 0; i < count; i++, src += kSegmentBytes) {
        CentreSegment& seg = line->segments[i];
        std::memcpy(&seg.kind, src, 4);
        std::memcpy(&seg.length, src + 4, 4);
        std::memcpy(&seg.radius, src + 8, 4);
        std::memcpy(&seg.arcAngle, src + 12, 4);
        std::memcpy(&seg.endHeight, src + 16, 4);
        std::memcpy(&seg.startDistance, src + 20, 4);
        std::memcpy(seg.startFrame.m, src + 24, 36);
    }
    return 0;
}

int CheckIndices(const int32_t* indices, int32_t count, int32_t vertexCount)
{
    for (int64_t i = 0; i < static_cast<int64_t>(count) * 3; i++) {
        if (indices[i] < 0 || indices[i] >= vertexCount)
            return 1;
    }
    return 0;
}

// Triangle runs inside the mesh, child numbers inside the node array, and
// from the root a tree: no node reached twice (so every walk ends) and no
// deeper than a walk can follow.
int CheckNodes(const MeshNode* nodes, int32_t count, int32_t triangleCount)
{
    for (int i = 0; i < count; i++) {
        const MeshNode& n = nodes[i];
        if (n.firstTriangle < 0 || n.triangleCount < 0 ||
            static_cast<int64_t>(n.firstTriangle) + n.triangleCount > triangleCount || n.child1 < 0 ||
            n.child1 > count || n.child2 < 0 || n.child2 > count)
            return 1;
    }
    if (count == 0)
        return 0;
    auto* seen = static_cast<uint8_t*>(MemAlloc(count));
    auto* stack = static_cast<int32_t*>(MemAlloc(count * 8));
    int status = !seen || !stack;
    if (!status) {
        std::memset(seen, 0, static_cast<size_t>(count));
        stack[0] = 1; // pairs of node number and depth
        stack[1] = 1;
        seen[0] = 1;
        int top = 1;
        while (top > 0 && !status) {
            top--;
            const int node = stack[2 * top];
            const int depth = stack[2 * top + 1];
            for (int32_t child : {nodes[node - 1].child1, nodes[node - 1].child2}) {
                if (child == 0)
                    continue;
                if (seen[child - 1] || depth >= SRF_MAX_NODE_DEPTH) {
                    status = 1;
                    break;
                }
                seen[child - 1] = 1;
                stack[2 * top] = child;
                stack[2 * top + 1] = depth + 1;
                top++;
            }
        }
    }
    MemFree(seen);
    MemFree(stack);
    return status;
}

// The part of both files from the main line's start to the node records.
int ReadMeshBody(TrackSurface* s, SrfReader* r, float* mainFileLength)
{
    float head[4];
    if (SrfReadBytes(r, head, 4, 4) || SrfReadBytes(r, s->bounds, 6, 4))
        return 1;
    s->main.startX = head[0];
    s->main.startZ = head[1];
    s->main.startHeading = head[2];
    s->main.length = head[3];
    *mainFileLength = head[3];
    if (ReadMaterials(s, r) || ReadSegments(&s->main, r))
        return 1;

    if (ReadCount(r, &s->vertexCount) || ReadArray(r, s->vertexCount, 12, &s->vertices))
        return 1;
    if (ReadCount(r, &s->triangleCount) || ReadArray(r, s->triangleCount, 12, &s->triangles) ||
        ReadArray(r, s->triangleCount, 4, &s->triangleClasses) ||
        ReadArray(r, s->triangleCount, 4, &s->triangleZones) ||
        CheckIndices(s->triangles, s->triangleCount, s->vertexCount))
        return 1;

    if (ReadCount(r, &s->objectVertexCount) || ReadArray(r, s->objectVertexCount, 12, &s->objectVertices))
        return 1;
    if (ReadCount(r, &s->objectTriangleCount) || ReadArray(r, s->objectTriangleCount, 12, &s->objectTriangles) ||
        ReadArray(r, s->objectTriangleCount, 4, &s->objectMaterials) ||
        CheckIndices(s->objectTriangles, s->objectTriangleCount, s->objectVertexCount))
        return 1;

    return ReadCount(r, &s->nodeCount) || ReadArray(r, s->nodeCount, 40, &s->nodes) ||
           CheckNodes(s->nodes, s->nodeCount, s->triangleCount);
}

int ReadMask(SrfReader* r, int32_t width, int32_t height, uint8_t** mask)
{
    *mask = nullptr;
    if (width < 0 || height < 0)
        return 1;
    if (width == 0 || height == 0)
        return 0;
    const int64_t area = static_cast<int64_t>(width) * height;
    if (area > 0x7fffffff)
        return 1;
    return ReadArray(r, static_cast<int32_t>(area), 1, mask);
}

// The height grid, its ground patches and value layers at the start of a
// "TRH" file.
int ReadHeightGrid(TrackSurface* s, SrfReader* r)
{
    if (ReadCount(r, &s->columns) || ReadCount(r, &s->rows))
        return 1;
    const int64_t samples = static_cast<int64_t>(s->columns) * s->rows;
    if (samples > 0x3fffffff)
        return 1;
    if (ReadArray(r, static_cast<int32_t>(samples), 2, &s->baseHeights))
        return 1;
    float g[6];
    if (SrfReadBytes(r, g, 6, 4))
        return 1;
    s->sizeX = g[0];
    s->heightRange = g[1];
    s->sizeZ = g[2];
    s->originX = g[3];
    s->originY = g[4];
    s->originZ = g[5];
    if (samples > 0) {
        // Positions on the grid are divided by its size and truncated to
        // sample indices: a grid with samples needs a real extent.
        for (float v : g) {
            if (!std::isfinite(v))
                return 1;
        }
        if (!(s->sizeX > 0) || !(s->sizeZ > 0))
            return 1;
        s->heights = static_cast<int16_t*>(MemAlloc(static_cast<int>(samples) * 2));
        if (!s->heights)
            return 1;
        std::memcpy(s->heights, s->baseHeights, static_cast<size_t>(samples) * 2);
    }

    if (ReadCount(r, &s->patchCount))
        return 1;
    if (s->patchCount > SrfReaderLeft(r) / 16)
        return 1;
    if (s->patchCount > 0) {
        s->patches = static_cast<GroundPatch*>(MemAlloc(s->patchCount * static_cast<int>(sizeof(GroundPatch))));
        if (!s->patches)
            return 1;
        std::memset(s->patches, 0, static_cast<size_t>(s->patchCount) * sizeof(GroundPatch));
    }
    for (int i = 0; i < s->patchCount; i++) {
        GroundPatch& p = s->patches[i];
        if (SrfReadInt(r, &p.cls) || SrfReadFloat(r, &p.opacity) || SrfReadInt(r, &p.maskWidth) ||
            SrfReadInt(r, &p.maskHeight) || ReadMask(r, p.maskWidth, p.maskHeight, &p.mask))
            return 1;
    }

    if (ReadCount(r, &s->valueLayerCount))
        return 1;
    if (s->valueLayerCount > SrfReaderLeft(r) / 12)
        return 1;
    if (s->valueLayerCount > 0) {
        s->valueLayers = static_cast<ValueLayer*>(MemAlloc(s->valueLayerCount * static_cast<int>(sizeof(ValueLayer))));
        if (!s->valueLayers)
            return 1;
        std::memset(s->valueLayers, 0, static_cast<size_t>(s->valueLayerCount) * sizeof(ValueLayer));
    }
    for (int i = 0; i < s->valueLayerCount; i++) {
        ValueLayer& v = s->valueLayers[i];
        if (SrfReadFloat(r, &v.value) || SrfReadInt(r, &v.maskWidth) || SrfReadInt(r, &v.maskHeight) ||
            ReadMask(r, v.maskWidth, v.maskHeight, &v.mask))
            return 1;
    }
    return 0;
}

// Extra lines 1..3, then their grid definitions.
int ReadExtras(TrackSurface* s, SrfReader* r)
{
    for (CentreLine& line : s->extra) {
        if (SrfReadCentreLine(&line, r))
            return 1;
    }
    for (int i = 0; i < 3; i++) {
        if (SrfReadLayerDef(&s->grids[i + 1], r, s->extra[i].length))
            return 1;
    }
    return 0;
}

void BindClasses(TrackSurface* s)
{
    for (int c = 0; c < SRF_CLASS_COUNT; c++) {
        s->classBinding[c] = 0;
        for (int i = 0; i < s->materialCount; i++) {
            char name[17];
            std::memcpy(name, s->materials[i].name, 16);
            name[16] = 0;
            if (StrICmp1252(name, kClassMaterial[c]) == 0)
                s->classBinding[c] = i + 1;
        }
    }
}

} // namespace

void SrfDropKeptFile()
{
    ForgetKept(nullptr);
}

int SrfReadSurface(TrackSurface* s, const char* path, SurfaceKind kind)
{
    FileBytes file;
    if (LoadFile(path, &file))
        return 1;
    const char* magic = kind == SURF_MESH ? "TRP" : "TRH";
    int status = 1;
    if (file.size >= 4 && std::memcmp(file.data, magic, 4) == 0) {
        s->kind = kind;
        int end = file.size;
        SrfReader mainGrid{}, extras{}, drags{};
        int hasMainGrid = 0;
        int hasExtras = 0;
        int hasDrags = 0;
        if (kind == SURF_MESH) {
            hasMainGrid = TakeTrailer(&file, 4, &end, "EXT", &mainGrid);
            if (hasMainGrid == 1)
                hasExtras = TakeTrailer(&file, 4, &end, "EXT", &extras);
        } else {
            hasExtras = TakeTrailer(&file, 4, &end, "EXT", &extras);
        }
        if (hasMainGrid >= 0 && hasExtras >= 0)
            hasDrags = TakeTrailer(&file, 4, &end, "EX3", &drags);

        SrfReader body = SrfReaderSpan(file.data, 4, end);
        float mainFileLength = 0;
        status = hasMainGrid < 0 || hasExtras < 0 || hasDrags < 0;
        if (!status && kind == SURF_HEIGHT_GRID)
            status = ReadHeightGrid(s, &body) || ReadMeshBody(s, &body, &mainFileLength) ||
                     SrfReadLayerDef(&s->grids[0], &body, mainFileLength);
        else if (!status)
            status = ReadMeshBody(s, &body, &mainFileLength);
        status = status || SrfReaderLeft(&body) != 0;
        if (!status && hasMainGrid)
            status = SrfReadLayerDef(&s->grids[0], &mainGrid, mainFileLength) || SrfReaderLeft(&mainGrid) != 0;
        if (!status && hasExtras)
            status = ReadExtras(s, &extras) || SrfReaderLeft(&extras) != 0;
        if (!status && hasDrags)
            status = SrfReadEx3(s, &drags) || SrfReaderLeft(&drags) != 0;
        if (!status)
            BindClasses(s);
        // Without room for the cache the queries walk the tree each time.
        if (!status && s->nodeCount > 0) {
            s->walkCache = static_cast<SurfaceWalkCache*>(MemAlloc(static_cast<int>(sizeof(SurfaceWalkCache))));
            if (s->walkCache)
                std::memset(s->walkCache, 0, sizeof(SurfaceWalkCache));
        }
    }
    MemFree(file.data);
    if (status)
        SrfClose(s);
    return status;
}

int SrfReadCentreLine(CentreLine* line, SrfReader* file)
{
    int32_t present = 0;
    if (SrfReadInt(file, &present))
        return 1;
    if (present == 0)
        return 0;
    float head[3];
    if (SrfReadBytes(file, head, 3, 4))
        return 1;
    line->startX = head[0];
    line->startZ = head[1];
    line->startHeading = head[2];
    if (ReadSegments(line, file))
        return 1;
    line->length = 0;
    if (line->segmentCount > 0) {
        const CentreSegment& last = line->segments[line->segmentCount - 1];
        line->length = last.startDistance + last.length;
    }
    return 0;
}

int SrfReadEx3(TrackSurface* surface, SrfReader* file)
{
    int32_t count = 0;
    const uint8_t* src = nullptr;
    if (TakeRecords(file, kDragBoxBytes, &count, &src, &surface->drags))
        return 1;
    for (int i = 0; i < count; i++, src += kDragBoxBytes) {
        DragBox& d = surface->drags[i];
        std::memcpy(&d.kind, src, 4);
        std::memcpy(&d.value, src + 4, 4);
        std::memcpy(d.size, src + 8, 12);
        std::memcpy(d.centre, src + 20, 12);
        std::memcpy(d.axisA, src + 32, 12);
        std::memcpy(d.axisB, src + 44, 12);
    }
    surface->dragCount = count;
    surface->dragCapacity = count;
    surface->dragInitial = count;
    return 0;
}
