// Shared vertex and triangle data: every level that loads the same (file,
// scene) pair points to one MeshData with a reference count.
#pragma once

#include "engine/scene/mdl_records.h"

// 1 with an existing record taken (count raised), 0 with a new zero-filled
// one (count 1), 2 with none when memory runs out. An empty file name always
// makes a new record.
int MdlMeshDataGet(MeshData** out, const char* file, const char* scene);
// Drops one reference, freeing the record at zero; 1 for null.
int MdlMeshDataRelease(MeshData* mesh);
// Frees the arrays a record owns (embedded track meshes use it too).
void MdlMeshDataFreeArrays(MeshData* mesh);
// Records in the list (tests).
int MdlMeshDataCount();
// Forgets the list without freeing (renderer start).
void MdlMeshDataForgetAll();
// Head of the list (the buffer passes walk it).
MeshData* MdlMeshDataFirst();
// Deletes a buffer's GL objects and client arrays and zeroes it.
void MdlMeshBufferFree(MeshBuffer* buffer);
