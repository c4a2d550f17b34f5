// Engine operations on the changing layers of a world's track surface:
// groove, marbles and wetness (tile exchange on grid 0, resets, exports,
// files, rates, geometry) and the ruts of the height grid; the flag taking of
// the network world-data service; and the tyre effects, which the tyre model
// calls with its world record. The world operations take the world index
// 1..3 first and return 1 (outputs cleared) for another index; an ignored int
// is passed by the callers and not used.
#pragma once

#include "engine/physics/phys_world.h"

#include <cstdint>

// ---- Tyre effects into the world's delta buffers (section 0..3) ----
// 1 for a null world, another section, no delta buffers or a point outside.

int PhyTrackGrooveDeposit(PhysWorld* world, int section, float distance, float lateral, double amount);
int PhyTrackMarblesDepositSpan(PhysWorld* world, int section, float distance, float lateral, double amount,
                               float halfWidth);
int PhyTrackMarblesRemove(PhysWorld* world, int section, float distance, float lateral, double amount);
int PhyTrackWetRemove(PhysWorld* world, int section, float distance, float lateral, double amount);
// A rut at (x, z); 1 for a null world and as SrfDeformAdd.
int PhyTrackDeformAdd(PhysWorld* world, float x, float z, double amount);

// ---- Dirty flags (registered with the network world-data service) ----

// SrfGetGridPointer on the world's surface.
int PhyTrackGetGridPointer(int worldIndex, int code, uint8_t** out, const int* range);

// ---- Groove (ops 313 to 322) ----

int PhyTrackResetGroove(int worldIndex);
// Grid 0's groove delta (1) and cells (2); 1 when missing (out null).
int PhyTrackGrooveGetBuffer1(int worldIndex, int ignored, int32_t** out);
int PhyTrackGrooveGetBuffer2(int worldIndex, int ignored, int32_t** out);
int PhyTrackGrooveCopyRows(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackGrooveCopyRows2(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackGrooveAddRows(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackGrooveExport(int worldIndex, int ignored, uint8_t** bytes, uint8_t** changed);
int PhyTrackSaveGroove(int worldIndex, const char* path);
int PhyTrackLoadGroove(int worldIndex, const char* path);
int PhyTrackSetGrooveRate(int worldIndex, float rate);

// ---- Marbles (ops 323 to 331) ----

int PhyTrackResetMarbles(int worldIndex);
int PhyTrackMarblesGetBuffer1(int worldIndex, int ignored, int32_t** out);
int PhyTrackMarblesGetBuffer2(int worldIndex, int ignored, int32_t** out);
int PhyTrackMarblesCopyRows(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackMarblesCopyRows2(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackMarblesAddRows(int worldIndex, int ignored, const int32_t* source, int tile);
int PhyTrackMarblesExport(int worldIndex, int ignored, uint8_t** bytes, uint8_t** changed);
int PhyTrackSaveMarbles(int worldIndex, const char* path);
int PhyTrackLoadMarbles(int worldIndex, const char* path);

// ---- Wetness (ops 332 to 341) ----

int PhyTrackResetWet(int worldIndex);
int PhyTrackSetWetLevel(int worldIndex, float fraction);
int PhyTrackWetGetBuffer1(int worldIndex, int ignored, int32_t** out);
// The address of the level and, when cells is not null, of grid 0's wetness
// cells (null when missing).
int PhyTrackWetGetLayer(int worldIndex, int ignored, int32_t** level, int32_t** cells);
int PhyTrackWetCopyRows(int worldIndex, int ignored, const int32_t* level, const int32_t* source, int tile);
int PhyTrackWetCopyRows2(int worldIndex, int ignored, const int32_t* level, const int32_t* source, int tile);
int PhyTrackWetAddRows(int worldIndex, int ignored, const int32_t* level, const int32_t* source, int tile);
int PhyTrackWetExport(int worldIndex, int ignored, float** level, uint8_t** bytes, uint8_t** changed);
int PhyTrackSaveWet(int worldIndex, const char* path);
int PhyTrackSetWetRate(int worldIndex, float rate);

// ---- Layer geometry (ops 342, 343) ----

int PhyTrackGetLayerInfo(int worldIndex, int section, int* segmentCount, const CentreSummary** summary,
                         float* lateralMin, float* lateralMax, int* stride, int* rows, int* rowsPerTile);
int PhyTrackGetLayerSize(int worldIndex, int section, int* stride, int* rows, int* bytesPerCell, int* rowsPerTile);

// ---- Deformation (ops 344 to 353) ----

int PhyTrackGetHeightGridSize(int worldIndex, int* columns, int* rows, int* bytesPerSample, int* tileWidth,
                              int* tileHeight);
int PhyTrackDeformApply(int worldIndex);
// The rut delta (1) and the cells (2); 1 when missing (out null).
int PhyTrackDeformGetBuffer1(int worldIndex, int32_t** out);
int PhyTrackDeformGetBuffer2(int worldIndex, int32_t** out);
int PhyTrackDeformWriteBlock(int worldIndex, const int32_t* source, int tile);
int PhyTrackDeformWriteBlock2(int worldIndex, const int32_t* source, int tile);
int PhyTrackDeformExport(int worldIndex, int16_t** depths, uint8_t** changed);
int PhyTrackSaveDeform(int worldIndex, const char* path);
int PhyTrackLoadDeform(int worldIndex, const char* path);
int PhyTrackSetDeformRate(int worldIndex, float rate);
