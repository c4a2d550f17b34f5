// Shared pieces of the effects that draw quads: a dynamic vertex block of
// four vertices a quad with its fixed index list, made at full capacity once
// and rewritten in place, and images read into kept RGBA copies.
#pragma once

#include "engine/render/gl_buffers.h"

#include <cstddef>
#include <cstdint>

// Client block and indices for quads x 4 vertices of layout (separate
// arrays), plus the GL buffers when a context exists. 1 when memory runs out
// or the count does not fit.
int FxQuadsCreate(MeshBuffer* buffer, int quads, int layout);
// The GL buffers of a built block (a new context); nothing without one.
void FxQuadsCreateGl(MeshBuffer* buffer);
// Deletes the GL buffers, keeping (or remaking) the client block and
// indices so that FxQuadsCreateGl can make them again.
void FxQuadsReleaseGl(MeshBuffer* buffer);
// Everything, GL and memory; the record is zeroed.
void FxQuadsFree(MeshBuffer* buffer);
// Where the vertices are written: the mapped buffer or the client block;
// the array offsets of the layout apply from there. Null when neither.
uint8_t* FxQuadsMap(MeshBuffer* buffer);
void FxQuadsUnmap(MeshBuffer* buffer, int vertexCount);
// Byte offset of an array (0 position, 1 UV, 2 colour, 3 normal) of a
// separate-array block of n vertices in the particle or trail layout.
size_t FxQuadsArrayOffset(int layout, int array, int n);

// Reads an image as R, G, B, A bytes (rows bottom first when bottomUp);
// 0 with the pixels (caller frees), 1 when it cannot be read.
int FxLoadImage(const char* path, int bottomUp, int* outWidth, int* outHeight, uint8_t** outPixels);
