// EDF model files: one scene (a level of detail) read into a model
// instance's level, with its shared mesh data and the instance's material
// slots; and the texture block that track files and resources share.
#pragma once

#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_records.h"

// Reads scene (may be empty: the first scene) of path into instance level
// level (allocated by the caller). 0, or 1 with what was read left in the
// instance for MdlFreeModel. paints may be null; noLayers skips the layers
// of textures that make new slots.
int MdlReadEdf(ModelInstance* instance, int level, const char* path, const char* scene, const PaintList* paints,
               int noLayers);
// Reads one texture block at the file position and registers the texture
// and its shading sub-textures. 0, or 1 with nothing registered.
int MdlReadTextureBlock(const PaintList* paints, MdlFile* file, int cacheIndex, TextureEntry** outEntry,
                        MaterialShading** outShading);
// The same for model resources: the data kept raw, no texture cache.
int MdlReadTextureBlockRaw(const PaintList* paints, MdlFile* file, TextureEntry** outEntry,
                           MaterialShading** outShading);
// A mesh block of uvSets (1..3) UV sets into mesh: two in EDF scenes and
// resources, three in a track's main mesh. Every index names a vertex;
// false when they do not fit. The caller sets the layout.
bool MdlReadMeshArrays(MdlFile* file, MeshData* mesh, int uvSets);
// A resource's texture block: registered with raw data, or kept privately
// when editable. 0, or 1 with what was kept left in res for freeing.
int MdlReadResourceTexture(MdlFile* file, ResourceTexture* res);
// Steps over one texture block; false when it does not fit the file.
bool MdlSkipTextureBlock(MdlFile* file);
// Texture list entry parts: the layer count and the layers (definition and
// texture block). Skipping: false when they do not fit.
bool MdlSkipLayers(MdlFile* file);
bool MdlReadLayers(const PaintList* paints, MdlFile* file, int cacheIndex, MaterialSlot* slot);
// The 56-byte material record.
bool MdlReadMaterial(MdlFile* file, MaterialDef* out);
// Frees a shading record and drops its textures.
void MdlFreeShadingRecord(MaterialShading* shading);
// Frees a level's nodes, materials and maps and releases its mesh data.
void MdlFreeLevel(ModelLod* lod);
// Frees one node's own arrays.
void MdlFreeNode(ModelNode* node);
// The node records of a scene: reads count nodes checked against vertexCount
// and triangleCount of the mesh in use and materialCount materials. false
// with the nodes read so far in *outNodes / *outCount.
bool MdlReadNodes(MdlFile* file, int32_t count, int32_t vertexCount, int32_t triangleCount, int32_t materialCount,
                  ModelNode** outNodes, int32_t* outCount);
// Builds the skin and morph deformation blocks of a new mesh.
bool MdlBuildDeformBuffers(MeshData* mesh, const ModelNode* nodes, int32_t count);
// Decodes an editable texture's packed data into its two pixel copies.
bool MdlDecodeEditable(TextureEntry* entry);
