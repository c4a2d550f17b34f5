// World operations on the surface layers: each checks the world index and
// passes the world's surface on.
#include "engine/physics/phys_layers.h"

#include "engine/physics/ground_deform.h"
#include "engine/physics/surface_layers.h"

namespace {

// Turns a world index into its surface, or null when PhyWorldGet has no world for it. The pointer
// is to a member inside the PhysWorld, so it is borrowed: it must not be freed and is good only as
// long as that world is.
TrackSurface* SurfaceOf(int worldIndex)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    // Null has to be caught before the member's address is taken: &w->surface on a null w would be
    // no null pointer, and the callers' tests of s would pass.
    return w ? &w->surface : nullptr;
}

// A buffer of the surface, 1 when it is missing.
int GiveBuffer(int32_t* buffer, int32_t** out)
{
    *out = buffer;
    // The pointer is handed out even when null, so the caller is not left with an old one. A
    // missing world and a buffer that is not there give the same result: 1 and a null *out.
    return buffer == nullptr;
}

} // namespace

// The deposit and remove calls take the world itself instead of an index, so no lookup is made for
// each of them. A null world gives 1 and changes nothing; otherwise the result is the surface
// function's own.
int PhyTrackGrooveDeposit(PhysWorld* world, int section, float distance, float lateral, double amount)
{
    return world ? SrfGrooveDeposit(&world->surface, section, distance, lateral, amount) : 1;
}

int PhyTrackMarblesDepositSpan(PhysWorld* world, int section, float distance, float lateral, double amount,
                               float halfWidth)
{
    return world ? SrfMarblesDepositSpan(&world->surface, section, distance, lateral, amount, halfWidth) : 1;
}

int PhyTrackMarblesRemove(PhysWorld* world, int section, float distance, float lateral, double amount)
{
    return world ? SrfMarblesRemove(&world->surface, section, distance, lateral, amount) : 1;
}

int PhyTrackWetRemove(PhysWorld* world, int section, float distance, float lateral, double amount)
{
    return world ? SrfWetRemove(&world->surface, section, distance, lateral, amount) : 1;
}

// Deformation is addressed by x and z, where the other layers use section, distance and lateral.
int PhyTrackDeformAdd(PhysWorld* world, float x, float z, double amount)
{
    return world ? SrfDeformAdd(&world->surface, x, z, amount) : 1;
}

// out must not be null: it is cleared before the world is looked up, so a missing world leaves a
// null pointer along with the 1. code and range are passed on unchecked.
int PhyTrackGetGridPointer(int worldIndex, int code, uint8_t** out, const int* range)
{
    *out = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGetGridPointer(s, code, out, range) : 1;
}

// ---- Groove ----

int PhyTrackResetGroove(int worldIndex)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGrooveReset(s) : 1;
}

// The unnamed int has no effect, here and in the other calls that have one: whatever is passed,
// the buffer comes from grids[0]. What is handed out is the surface's own memory and no copy, so
// writes through it change the layer.
int PhyTrackGrooveGetBuffer1(int worldIndex, int, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->grids[0].groove.delta : nullptr, out);
}

int PhyTrackGrooveGetBuffer2(int worldIndex, int, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->grids[0].groove.cells : nullptr, out);
}

// With no world, 1 is returned before source is looked at; otherwise source and tile go on as
// given, and their checks are left to the surface function.
int PhyTrackGrooveCopyRows(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGrooveCopyRows(s, source, tile) : 1;
}

int PhyTrackGrooveCopyRows2(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGrooveCopyRows2(s, source, tile) : 1;
}

int PhyTrackGrooveAddRows(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGrooveAddRows(s, source, tile) : 1;
}

// bytes is required and changed may be null. Both are cleared first, so after a missing world the
// caller finds null pointers and not what its variables held before.
int PhyTrackGrooveExport(int worldIndex, int, uint8_t** bytes, uint8_t** changed)
{
    *bytes = nullptr;
    if (changed)
        *changed = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfGrooveExport(s, bytes, changed) : 1;
}

// Without a world the writer is not called, so a file already at path stays as it was.
int PhyTrackSaveGroove(int worldIndex, const char* path)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWriteGroove(s, path) : 1;
}

int PhyTrackLoadGroove(int worldIndex, const char* path)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfLoadGroove(s, path) : 1;
}

int PhyTrackSetGrooveRate(int worldIndex, float rate)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    if (!s)
        return 1;
    // Only the rate is replaced, exactly as given; the groove's cells are not touched by this
    // call.
    s->grooveRate = rate;
    return 0;
}

// ---- Marbles ----

int PhyTrackResetMarbles(int worldIndex)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfMarblesReset(s) : 1;
}

int PhyTrackMarblesGetBuffer1(int worldIndex, int, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->grids[0].marbles.delta : nullptr, out);
}

int PhyTrackMarblesGetBuffer2(int worldIndex, int, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->grids[0].marbles.cells : nullptr, out);
}

int PhyTrackMarblesCopyRows(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfMarblesCopyRows(s, source, tile) : 1;
}

int PhyTrackMarblesCopyRows2(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfMarblesCopyRows2(s, source, tile) : 1;
}

int PhyTrackMarblesAddRows(int worldIndex, int, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfMarblesAddRows(s, source, tile) : 1;
}

int PhyTrackMarblesExport(int worldIndex, int, uint8_t** bytes, uint8_t** changed)
{
    *bytes = nullptr;
    if (changed)
        *changed = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfMarblesExport(s, bytes, changed) : 1;
}

int PhyTrackSaveMarbles(int worldIndex, const char* path)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWriteMarbles(s, path) : 1;
}

int PhyTrackLoadMarbles(int worldIndex, const char* path)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfLoadMarbles(s, path) : 1;
}

// ---- Wetness ----

int PhyTrackResetWet(int worldIndex)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWetReset(s) : 1;
}

// The 0 says only that the world exists: nothing about the fraction is reported back.
int PhyTrackSetWetLevel(int worldIndex, float fraction)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    if (!s)
        return 1;
    SrfWetSetAll(s, fraction);
    return 0;
}

int PhyTrackWetGetBuffer1(int worldIndex, int, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->grids[0].wetness.delta : nullptr, out);
}

// Unlike the buffer getters, this returns 0 for any existing world even when its cells are null,
// so a caller that asks for cells must test the pointer itself. level is required, cells may be
// null.
int PhyTrackWetGetLayer(int worldIndex, int, int32_t** level, int32_t** cells)
{
    *level = nullptr;
    if (cells)
        *cells = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    if (!s)
        return 1;
    *level = &s->wetLevel;
    if (cells)
        *cells = s->grids[0].wetness.cells;
    return 0;
}

// Wetness rows travel with a level beside the cells, which the groove and marbles rows do not
// have; it is passed on as a pointer, unread here.
int PhyTrackWetCopyRows(int worldIndex, int, const int32_t* level, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWetCopyRows(s, level, source, tile) : 1;
}

int PhyTrackWetCopyRows2(int worldIndex, int, const int32_t* level, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWetCopyRows2(s, level, source, tile) : 1;
}

int PhyTrackWetAddRows(int worldIndex, int, const int32_t* level, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWetAddRows(s, level, source, tile) : 1;
}

// The level comes out as a float pointer here, while PhyTrackWetGetLayer gives the int32_t one
// kept in the surface. level is required; bytes and changed may each be null.
int PhyTrackWetExport(int worldIndex, int, float** level, uint8_t** bytes, uint8_t** changed)
{
    *level = nullptr;
    if (bytes)
        *bytes = nullptr;
    if (changed)
        *changed = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWetExport(s, level, bytes, changed) : 1;
}

int PhyTrackSaveWet(int worldIndex, const char* path)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWriteWet(s, path) : 1;
}

int PhyTrackSetWetRate(int worldIndex, float rate)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    if (!s)
        return 1;
    s->wetnessRate = rate;
    return 0;
}

// ---- Layer geometry ----

int PhyTrackGetLayerInfo(int worldIndex, int section, int* segmentCount, const CentreSummary** summary,
                         float* lateralMin, float* lateralMax, int* stride, int* rows, int* rowsPerTile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    if (s)
        return SrfGetLayerInfo(s, section, segmentCount, summary, lateralMin, lateralMax, stride, rows, rowsPerTile);
    // An empty surface and section -1 stand in for the missing world, so the outputs are filled by
    // the same function as for a real one. Its result is dropped, since the answer is 1 either
    // way.
    TrackSurface none{};
    SrfGetLayerInfo(&none, -1, segmentCount, summary, lateralMin, lateralMax, stride, rows, rowsPerTile);
    return 1;
}

int PhyTrackGetLayerSize(int worldIndex, int section, int* stride, int* rows, int* bytesPerCell, int* rowsPerTile)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    if (s)
        return SrfGetLayerSize(s, section, stride, rows, bytesPerCell, rowsPerTile);
    const TrackSurface none{};
    SrfGetLayerSize(&none, -1, stride, rows, bytesPerCell, rowsPerTile);
    return 1;
}

// ---- Deformation ----

int PhyTrackGetHeightGridSize(int worldIndex, int* columns, int* rows, int* bytesPerSample, int* tileWidth,
                              int* tileHeight)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    // One call serves both cases: the empty surface is asked when there is no world, and the
    // comparison at the end then gives 1, else 0.
    const TrackSurface none{};
    SrfGetHeightGridSize(s ? s : &none, columns, rows, bytesPerSample, tileWidth, tileHeight);
    return s == nullptr;
}

int PhyTrackDeformApply(int worldIndex)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfDeformApply(s) : 1;
}

// The deformation belongs to the surface as a whole and not to one of its grids, so there is no
// grid argument to ignore.
int PhyTrackDeformGetBuffer1(int worldIndex, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->deform.delta : nullptr, out);
}

int PhyTrackDeformGetBuffer2(int worldIndex, int32_t** out)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return GiveBuffer(s ? s->deform.cells : nullptr, out);
}

int PhyTrackDeformWriteBlock(int worldIndex, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfDeformWriteBlock(s, source, tile) : 1;
}

int PhyTrackDeformWriteBlock2(int worldIndex, const int32_t* source, int tile)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfDeformWriteBlock2(s, source, tile) : 1;
}

// Depths are handed out as 16-bit values, though the layer's own buffers hold 32-bit ones, so the
// two cannot be exchanged. depths is required, changed may be null.
int PhyTrackDeformExport(int worldIndex, int16_t** depths, uint8_t** changed)
{
    *depths = nullptr;
    if (changed)
        *changed = nullptr;
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfDeformExport(s, depths, changed) : 1;
}

int PhyTrackSaveDeform(int worldIndex, const char* path)
{
    const TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfWriteDeform(s, path) : 1;
}

int PhyTrackLoadDeform(int worldIndex, const char* path)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    return s ? SrfLoadDeform(s, path) : 1;
}

int PhyTrackSetDeformRate(int worldIndex, float rate)
{
    TrackSurface* s = SurfaceOf(worldIndex);
    if (!s)
        return 1;
    // This rate is kept inside the deformation record, while those of groove and wetness are
    // fields of the surface itself.
    s->deform.rate = rate;
    return 0;
}
