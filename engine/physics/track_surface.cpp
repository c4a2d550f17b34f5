// Opening, replacing and releasing a track surface, and the check values
// that tell two copies of a surface file apart.
#include "engine/physics/track_surface.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/centre_line.h"
#include "engine/physics/ground_deform.h"
#include "engine/physics/layer_def.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/surface_files.h"
#include "engine/physics/surface_reader.h"

#include <cstring>

namespace {

// Byte count and sums over the little-endian bytes of values in memory.
struct ByteSum {
    uint32_t count;
    uint32_t sum;
};

// A size of 0 touches neither the data nor the totals, so a null array with a zero count may be
// passed. Both totals wrap at 32 bits.
void AddBytes(ByteSum* acc, const void* data, int64_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (int64_t i = 0; i < size; i++)
        acc->sum += p[i];
    acc->count += static_cast<uint32_t>(size);
}

// Sum A covers the ground, the object mesh and the file's drag boxes; sum B the centre lines,
// materials and grid limits. Fields are added one by one, which keeps pointers and derived data
// out of the sums.
void ComputeChecksums(TrackSurface* s)
{
    ByteSum a{0, 0};
    // Without heights the column count is taken as 0, which makes the size 0. A grid of 3 columns
    // and 2 rows adds 3 * 2 * 2 = 12 bytes.
    AddBytes(&a, s->heights, static_cast<int64_t>(s->heights ? s->columns : 0) * s->rows * 2);
    for (int i = 0; i < s->patchCount; i++) {
        const GroundPatch& p = s->patches[i];
        AddBytes(&a, &p.cls, 4);
        // A patch without a mask still counts with its class and opacity, 8 bytes.
        if (p.mask)
            AddBytes(&a, p.mask, static_cast<int64_t>(p.maskWidth) * p.maskHeight);
        AddBytes(&a, &p.opacity, 4);
    }
    for (int i = 0; i < s->valueLayerCount; i++) {
        const ValueLayer& v = s->valueLayers[i];
        AddBytes(&a, &v.value, 4);
        if (v.mask)
            AddBytes(&a, v.mask, static_cast<int64_t>(v.maskWidth) * v.maskHeight);
    }
    AddBytes(&a, s->vertices, static_cast<int64_t>(s->vertexCount) * 12);
    AddBytes(&a, s->triangles, static_cast<int64_t>(s->triangleCount) * 12);
    AddBytes(&a, s->triangleClasses, static_cast<int64_t>(s->triangleCount) * 4);
    AddBytes(&a, s->triangleZones, static_cast<int64_t>(s->triangleCount) * 4);
    AddBytes(&a, s->objectVertices, static_cast<int64_t>(s->objectVertexCount) * 12);
    AddBytes(&a, s->objectTriangles, static_cast<int64_t>(s->objectTriangleCount) * 12);
    AddBytes(&a, s->objectMaterials, static_cast<int64_t>(s->objectTriangleCount) * 4);
    // Runs to dragInitial, not dragCount: boxes appended by SrfAddObject belong to the layout and
    // must not alter the surface's check. Each box gives 4 + 4 + 4 * 12 = 56 bytes; the prepared
    // form is left out.
    for (int i = 0; i < s->dragInitial; i++) {
        const DragBox& d = s->drags[i];
        AddBytes(&a, &d.kind, 4);
        AddBytes(&a, &d.value, 4);
        AddBytes(&a, d.centre, 12);
        AddBytes(&a, d.axisA, 12);
        AddBytes(&a, d.axisB, 12);
        AddBytes(&a, d.size, 12);
    }

    ByteSum b{0, 0};
    const CentreLine* lines[SRF_LINE_COUNT] = {&s->main, &s->extra[0], &s->extra[1], &s->extra[2]};
    for (const CentreLine* line : lines) {
        // Empty lines add nothing, not even their start point. Each segment of the others adds
        // five 4-byte fields, 20 bytes.
        if (line->segmentCount <= 0)
            continue;
        AddBytes(&b, &line->startX, 4);
        AddBytes(&b, &line->startZ, 4);
        AddBytes(&b, &line->startHeading, 4);
        AddBytes(&b, &line->length, 4);
        for (int i = 0; i < line->segmentCount; i++) {
            const CentreSegment& seg = line->segments[i];
            AddBytes(&b, &seg.length, 4);
            AddBytes(&b, &seg.kind, 4);
            AddBytes(&b, &seg.radius, 4);
            AddBytes(&b, &seg.arcAngle, 4);
            AddBytes(&b, &seg.endHeight, 4);
        }
    }
    for (int i = 0; i < s->materialCount; i++) {
        const SurfaceMaterial& m = s->materials[i];
        // All 16 bytes count, including those after a terminator.
        AddBytes(&b, m.name, 16);
        AddBytes(&b, m.amplitude, 16);
        AddBytes(&b, m.wavelength, 16);
        AddBytes(&b, &m.extra, 4);
    }
    for (const SurfaceGrid& g : s->grids) {
        if (g.rows <= 0)
            continue;
        AddBytes(&b, &g.lateralMin, 4);
        AddBytes(&b, &g.lateralMax, 4);
        // Each row has two floats, its lateral minimum and maximum, so 100 rows add 800 bytes.
        AddBytes(&b, g.rowLimits, static_cast<int64_t>(g.rows) * 8);
    }
    // Only the byte count of the first sum is kept; that of the second is dropped.
    s->checkCount = static_cast<int32_t>(a.count);
    s->checkSumA = static_cast<int32_t>(a.sum);
    s->checkSumB = static_cast<int32_t>(b.sum);
}

// Puts a surface read into tmp in the place of *surface, releasing what that
// held.
void Replace(TrackSurface* surface, TrackSurface* tmp)
{
    // The old contents must be freed before the copy overwrites their pointers. After it both
    // records hold the same arrays and only *surface owns them, so tmp must not be freed.
    SrfFreeDeform(surface);
    std::memcpy(surface, tmp, sizeof(*surface));
}

} // namespace

// Reads into a separate record, so a failed read returns before *surface is touched.
static int ReadReplacing(TrackSurface* surface, const char* path, SurfaceKind kind)
{
    TrackSurface tmp{};
    if (SrfReadSurface(&tmp, path, kind))
        return 1;
    Replace(surface, &tmp);
    return 0;
}

int SrfReadTrp(TrackSurface* surface, const char* path)
{
    return ReadReplacing(surface, path, SURF_MESH);
}

int SrfReadTrh(TrackSurface* surface, const char* path)
{
    return ReadReplacing(surface, path, SURF_HEIGHT_GRID);
}

int SrfReadFile(TrackSurface* surface, const char* path)
{
    TrackSurface tmp{};
    const char* ext = StrPathExtension(path);
    if (StrICmp1252(ext, "trp") == 0) {
        if (SrfReadSurface(&tmp, path, SURF_MESH))
            return 1;
    } else if (StrICmp1252(ext, "trh") == 0) {
        if (SrfReadSurface(&tmp, path, SURF_HEIGHT_GRID))
            return 1;
    }
    // The lines are built and the boxes prepared while still in tmp. The check values come after
    // that, so they cover the centre lines as the build leaves them; moving the call could change
    // sum B.
    SrfCentreBuild(&tmp.main);
    for (CentreLine& line : tmp.extra)
        SrfCentreBuild(&line);
    for (int i = 0; i < tmp.dragCount; i++)
        SrfBoxPrepare(&tmp.drags[i]);
    ComputeChecksums(&tmp);
    Replace(surface, &tmp);
    return 0;
}

int SrfOpen(TrackSurface* surface, const char* surfacePath, const char* groovePath, const char* marblesPath,
            const char* wetnessPath, const char* deformPath, int withDelta, int noLayers)
{
    const int status = SrfReadFile(surface, surfacePath);
    if (status)
        return status;
    surface->wetLevel = 0;
    surface->wetLevelChanged = 0;
    surface->wetResetLevel = 0;
    surface->noLayers = noLayers;
    // Leaves before any grid is allocated. The rates then keep the zeros of the freshly read
    // record, and no layer file is opened.
    if (noLayers)
        return 0;
    for (SurfaceGrid& grid : surface->grids)
        SrfLayerAlloc(&grid, withDelta);
    // The rates are set before the layer files are read, so nothing a reader stores is overwritten
    // here.
    surface->grooveRate = 1.0f;
    surface->wetnessRate = 1.0f;
    // Layer files that are missing or do not fit leave the grids at zero.
    if (groovePath)
        SrfReadGroove(surface, groovePath);
    if (marblesPath)
        SrfReadMarbles(surface, marblesPath);
    if (wetnessPath)
        SrfReadWet(surface, wetnessPath);
    // Ruts are kept per height sample, so a surface with only a mesh gets no deformation grid and
    // its deform file is not read.
    const bool heightGrid = surface->columns > 0 && surface->rows > 0;
    if (heightGrid)
        SrfDeformCreate(surface, withDelta);
    surface->deform.rate = 1.0f;
    if (deformPath && heightGrid)
        SrfReadDeform(surface, deformPath);
    return 0;
}

int SrfAddObject(TrackSurface* surface, int kind, float value, const Vec3* size, const Vec3* centre, const Vec3* axisA,
                 const Vec3* axisB)
{
    // With 4 boxes from the file the capacity goes 4, 5, 6, 8, 12: the room beyond them is 1, 2,
    // 4, 8. Growing can move the array, so pointers to drag boxes do not outlast this call.
    if (surface->dragCount == surface->dragCapacity) {
        // Room beyond the file's own boxes doubles each time.
        const int64_t capacity = surface->dragCapacity == surface->dragInitial
                                     ? static_cast<int64_t>(surface->dragCapacity) + 1
                                     : 2 * static_cast<int64_t>(surface->dragCapacity) - surface->dragInitial;
        // The product is formed in 64 bits and compared with the largest int, because MemRealloc
        // is given the size as an int.
        if (capacity * static_cast<int64_t>(sizeof(DragBox)) > 0x7fffffff)
            return 1;
        auto* drags = static_cast<DragBox*>(
            MemRealloc(surface->drags, static_cast<int>(capacity * static_cast<int64_t>(sizeof(DragBox)))));
        if (!drags)
            return 1;
        surface->drags = drags;
        surface->dragCapacity = static_cast<int32_t>(capacity);
    }
    DragBox& d = surface->drags[surface->dragCount];
    std::memset(&d, 0, sizeof(d));
    d.kind = kind;
    d.value = value;
    const Vec3* from[4] = {size, centre, axisA, axisB};
    float* to[4] = {d.size, d.centre, d.axisA, d.axisB};
    for (int i = 0; i < 4; i++) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
    // Preparing reads the fields just filled in, so it follows the copy; the count rises last,
    // once the box is complete.
    SrfBoxPrepare(&d);
    surface->dragCount++;
    return 0;
}

int SrfCentreLength(const TrackSurface* surface, float* length)
{
    *length = 0;
    if (surface->main.segmentCount <= 0)
        return 1;
    *length = surface->main.length;
    return 0;
}

int SrfGetChecksums(const TrackSurface* surface, int* count, int* sumA, int* sumB)
{
    *count = surface->checkCount;
    *sumA = surface->checkSumA;
    *sumB = surface->checkSumB;
    return 0;
}

// Clears pointers and counts together, so the rest of the surface stays usable with an empty mesh.
// The walk cache goes too, since it holds candidates taken from these triangles.
void SrfFreeGeometry(TrackSurface* surface)
{
    MemFree(surface->vertices);
    MemFree(surface->triangles);
    MemFree(surface->triangleClasses);
    MemFree(surface->triangleZones);
    MemFree(surface->objectVertices);
    MemFree(surface->objectTriangles);
    MemFree(surface->objectMaterials);
    MemFree(surface->nodes);
    surface->vertices = nullptr;
    surface->triangles = nullptr;
    surface->triangleClasses = nullptr;
    surface->triangleZones = nullptr;
    surface->objectVertices = nullptr;
    surface->objectTriangles = nullptr;
    surface->objectMaterials = nullptr;
    surface->nodes = nullptr;
    surface->vertexCount = 0;
    surface->triangleCount = 0;
    surface->objectVertexCount = 0;
    surface->objectTriangleCount = 0;
    surface->nodeCount = 0;
    SrfCacheFree(surface);
}

void SrfClose(TrackSurface* surface)
{
    MemFree(surface->drags);
    MemFree(surface->baseHeights);
    MemFree(surface->heights);
    // The masks are reached through the patch array, so they go before it; the test on the pointer
    // covers a count set without an array. The value layers below follow the same order.
    for (int i = 0; i < surface->patchCount && surface->patches; i++)
        MemFree(surface->patches[i].mask);
    MemFree(surface->patches);
    for (int i = 0; i < surface->valueLayerCount && surface->valueLayers; i++)
        MemFree(surface->valueLayers[i].mask);
    MemFree(surface->valueLayers);
    SrfCentreFree(&surface->main);
    for (CentreLine& line : surface->extra)
        SrfCentreFree(&line);
    MemFree(surface->materials);
    SrfFreeGeometry(surface);
    SrfFreeLayers(surface);
    std::memset(surface, 0, sizeof(*surface));
}

// The deformation and grid buffers must go first: SrfClose ends by zero-filling the whole record,
// which would lose their pointers.
void SrfFreeDeform(TrackSurface* surface)
{
    SrfDeformFree(surface);
    for (SurfaceGrid& grid : surface->grids)
        SrfLayerFree(&grid);
    SrfClose(surface);
}
