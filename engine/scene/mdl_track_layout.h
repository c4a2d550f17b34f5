// Track layout and layer textures: the track's layer source mesh rebuilt so
// that every vertex addresses the physics' track-aligned grids (groove and
// wetness) through a fourth texture coordinate, cut into blocks of at most
// 2048 grid rows at exact centre-line distances, each block with its groove
// and wetness textures. The centre-line projection and the polygon cut also
// serve the generated vegetation.
#pragma once

#include "engine/core/rotation.h"
#include "engine/scene/mdl_records.h"

#include <cstdint>

constexpr int MDL_LAYER_BLOCK_ROWS = 2048;
constexpr int MDL_LAYER_GROUP_TRIANGLES = 5000;
constexpr int MDL_LAYER_MAX_COLUMNS = 16384;

// One centre-line segment, built from the physics' seven-float record.
struct LayoutSegment {
    int type; // 0 straight, 1 arc
    float length;
    float radius; // positive: the arc's centre on the local +x side
    float heading;
    float arcAngle; // degrees, arcs only
    float startX, startZ;
    float startDistance;
    Mat2D transform; // rotation by the heading, then (start x, start z)
};

// A vertex while the layer mesh is built.
struct LayoutVertex {
    float position[3];
    float uv[3][2];
    float colour[4];
    float normal[3];
    float tangent[4];
    int hasPosition;
    float distance, lateral;
    // Bookkeeping of the build.
    int emitted, newIndex;
    int hasLayer;
    float u, v;
    int block;
};

// A part of a cut polygon; a cut triangle gives at most four vertices a side.
struct LayoutPolygon {
    int count;
    LayoutVertex v[8];
};

// One block of grid rows with its two textures (the render-level record the
// layer passes read).
struct TrackLayerBlock {
    int startRow, rowCount;
    float startDistance, endDistance;
    int textureWidth, textureHeight;
    uint8_t* grooveBytes;
    uint8_t* wetBytes;
    MtlTrackLayers textures;
    int programsTaken;
};

// The layer state of a MapTrack.
struct TrackLayers {
    int built;
    int rows, columns, innerColumns, tileRows, tileCount;
    int blockCount;
    TrackLayerBlock* blocks;
    MeshData mesh; // vertex layout 6; UV set 4 addresses the grids
    int groupCount;
    TrackGroup* groups; // AABB tree over the mesh's triangles, 1-based children
};

// Fills count segments from list (seven floats each) and the total length.
// 1 when a value is not finite or an arc has no angle.
int MdlLayoutSegmentsBuild(LayoutSegment* segments, float* outLength, int count, const float* list);
// Distance along and lateral offset (positive towards the local +x side) of
// (x, z) on segment index: 0 on it, 1 outside.
int MdlLayoutProjectPoint(const LayoutSegment* segments, int index, float x, float z, float* outDistance,
                          float* outLateral);
// The layout position: of the segments holding the point, the one with the
// smallest |lateral|; 1 (both 0) when none holds it.
int MdlLayoutPosition(const LayoutSegment* segments, int count, float x, float z, float* outDistance,
                      float* outLateral);
// a - b wrapped into [-period / 2, period / 2].
float MdlLayoutWrap(float a, float b, float period);
// The crossing of edge a-b with distance d on a closed line of length period:
// 1 with the interpolated vertex, 0 when the edge does not cross.
int MdlLayoutCutEdge(const LayoutVertex* a, const LayoutVertex* b, float d, float period, LayoutVertex* out);
// Cuts a polygon at distance d into the part ahead of it and the part behind.
void MdlLayoutCutPolygon(const LayoutVertex* polygon, int count, float d, float period, LayoutPolygon* ahead,
                         LayoutPolygon* behind);

// EC_MDL_TRACK_BUILD_LAYOUT: builds the track instance's layer mesh, with a
// layout when segments, columns and rows are all non-zero. 0 built, 1 no
// track, built already, or a layout that cannot be laid (negative counts,
// lateral range empty, fewer than 3 columns, negative tile rows, segments
// not finite).
int MdlTrackBuildLayout(int instance, int segmentCount, const float* segments, float lateralMin, float lateralMax,
                        int columns, int rows, int tileRows);
int MdlTrackBuildLayoutOn(ModelInstance* instance, int segmentCount, const float* segments, float lateralMin,
                          float lateralMax, int columns, int rows, int tileRows);
// EC_MDL_TRACK_UPLOAD_LAYER_MAP1 / EC_MDL_TRACK_UPLOAD_WET_MAP: rows x
// columns bytes; flags one byte per tile, null for every tile.
int MdlTrackUploadLayerMap1(int instance, const uint8_t* grid, const uint8_t* tileFlags);
int MdlTrackUploadWetMap(int instance, const uint8_t* grid, const uint8_t* tileFlags);

// One write of an upload: rows [firstRow, firstRow + rowCount) of the grid
// into block at texture row y.
struct LayerWrite {
    int block, firstRow, rowCount, y;
};
// The writes an upload with these flags makes, at most max of them; returns
// how many there are.
int MdlLayerTileWrites(const TrackLayers* layers, const uint8_t* tileFlags, LayerWrite* out, int max);

// GL objects of the layers: made after loading and at context re-creation
// (blank textures), deleted at context loss; freed with the track.
void MdlTrackLayersCreateGl(TrackLayers* layers);
void MdlTrackLayersReleaseGl(TrackLayers* layers);
void MdlTrackLayersFree(MapTrack* track);
