// GPU buffers of model meshes: the client arrays of each vertex layout, the
// vertex and index buffer objects made from them (16-bit indices whenever the
// vertex count allows), the per-vertex lighting baked into track meshes, and
// the release and re-creation of every model GL object around a context
// change.
#pragma once

#include "engine/scene/mdl_records.h"

// Builds the client vertex block (and, unless verticesOnly, the index array)
// of mesh into buffer; a null buffer means the mesh's own, refused (1) for a
// dynamic mesh.
int MdlBuildMeshBuffer(MeshData* mesh, MeshBuffer* buffer, int verticesOnly);
// Makes the buffer objects of a built buffer; without buffer support the
// client arrays stay and the offsets are pointers into them.
void MdlCreateBufferObjects(MeshBuffer* buffer);
void MdlMeshDataCreateAllBuffers();
void MdlMeshDataReleaseAllBuffers();
// The instance's own buffers: deforming levels, or a track's meshes.
void MdlCreateChunkBuffers(ModelInstance* instance);
void MdlReleaseChunkBuffers(ModelInstance* instance);
// The flat-pass mesh and textures of a track; 1 without track data.
int MdlTrackCreateBuffers(ModelInstance* instance);
int MdlTrackReleaseBuffers(ModelInstance* instance);
// Bakes the lit colours of mesh from the scene lights: every vertex once,
// by the first chunk (group order) that reaches it.
void MdlBuildLighting(MeshData* mesh, int groupCount, const TrackGroup* groups, const MaterialDef* materials);
void MdlRelightTrack(ModelInstance* instance);
// Rebuilds and re-sends the vertex blocks of the instance, keeping indices.
void MdlRebuildVertexData(ModelInstance* instance);
// Every track model relit and rebuilt (EC_GL_REBUILD_TRACK_MODELS).
int MdlRebuildTrackModels();
// Context loss and re-creation.
void MdlReleaseAll();
void MdlRecreateAll();
// The instance's render textures (mirrors, live screens, wet reflection):
// made at their sizes with their colour textures given to the slots, and
// deleted.
void MdlCreateRenderTextures(ModelInstance* instance);
void MdlDeleteRenderTextures(ModelInstance* instance);
// Takes or drops the bump programs of every slot and layer shading record.
void MdlAcquireBumpPrograms(ModelInstance* instance);
void MdlReleaseBumpPrograms(ModelInstance* instance);
// After the context went without a release: forgets every GL name, so
// that freeing makes no GL call.
void MdlForgetGl();
