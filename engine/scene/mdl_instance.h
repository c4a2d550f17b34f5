// Model instances: the placed models of the scene in one handle table. Made
// from a model file, from a loaded model resource or by the primitive
// builders, optionally following a node of another instance; placed, hidden,
// faded and deleted by the game module through engine calls.
#pragma once

#include "engine/scene/mdl_records.h"

// Names of this many characters or more are refused.
constexpr int MDL_INSTANCE_NAME_SIZE = 256;

// Creation: 0 with the handle, or 1 with handle 0 and nothing left behind.
// paints is a '|'-separated list of paint files (may be null).
int MdlCreateFromFile(int* outHandle, const char* path, const char* scene, const char* paints, int noLayers);
int MdlCreateFromFileSimple(int* outHandle, const char* path, const char* paints, int noLayers);
// The new instance follows level-0 node nodeName of parent; a name the
// parent does not have fails before any file is read.
int MdlCreateFromNode(int* outHandle, const char* path, const char* scene, const char* paints, int parent,
                      const char* nodeName, int noLayers);
int MdlCreateFromNodeSimple(int* outHandle, const char* path, const char* paints, int parent, const char* nodeName,
                            int noLayers);
int MdlCreateFromResource(int* outHandle, int resource);
int MdlCreateFromResourceNode(int* outHandle, int resource, int parent, const char* nodeName);
// Fills a new table record from a resource and finishes it; 1 for a
// resource that is not loaded.
int MdlInstanceFromResource(ModelInstance* instance, int resource);

// Detaches the instances that follow it, frees it and removes its handle.
int MdlDelete(int handle);

// Simple settings; 1 for a handle that names no instance.
int MdlSetHidden(int handle, int hidden);
int MdlSetHiddenInView(int handle, int view);
int MdlSetOnlyInView(int handle, int view);
int MdlSetAlpha(int handle, float alpha, int depthWrite);
int MdlSetMatrix(int handle, const float* matrix);
int MdlSetPosition(int handle, float x, float y, float z);
int MdlSetStatic(int handle);
int MdlSetRenderTexture(int handle, int renderTexture);
int MdlSetEnvMap(int handle, int envMap);
int MdlSetSkyLayer(int handle, float yaw, float height);
int MdlSetSkyRotation(int handle, float yaw, float height, float parallax);

// The instance of handle, or null.
ModelInstance* MdlFindInstance(int handle);
// Instances in handle order (count, and the one at index 0..count-1).
int MdlInstanceCount();
ModelInstance* MdlInstanceAt(int index, int* outHandle);
// A zero-filled record named name with world = identity; null (handle 0)
// when the table cannot grow or the name is too long.
ModelInstance* MdlAddInstance(int* outHandle, const char* name);

// Renderer stop: frees every instance still alive.
void MdlShutdown();
// Renderer start: forgets the table (MdlInit).
void MdlInstancesForget();
