// Run-time material state of mesh instances: texture frames (dry and wet),
// emission colours, texture-coordinate shifts, layer colours, repainting
// with paint files, the live-screen settings and the wet-track factors.
// Slots are 1-based, layers 0-based; each operation fails (1) for a missing
// instance or slot, layer operations also for a layer the slot lacks.
#pragma once

#include "engine/scene/mdl_records.h"

int MdlFindMaterial(int* outSlot, int handle, const char* name);
int MdlSetFrameAll(int handle, int frame);
int MdlMatSetFrame(int handle, int slot, int frame);
int MdlMatSetEmission(int handle, int slot, float r, float g, float b);
int MdlMatSetUvOffset(int handle, int slot, float u, float v);
int MdlMatLayerSetFrame(int handle, int slot, int layer, int frame);
int MdlMatSetColour(int handle, int slot, int layer, float r, float g, float b);
// Every slot that has the layer; 1 only for a missing instance or a
// negative layer.
int MdlMatAllSetFrame(int handle, int layer, int frame);
int MdlMatAllSetColour(int handle, int layer, float r, float g, float b);
// Replaces the slot textures that the '|'-separated paint files provide.
int MdlApplyPaint(int handle, const char* paints);
// camera is 16 floats.
int MdlSetLiveScreens(int handle, float fov, const float* camera, float nearDistance, float farDistance,
                      float refreshRate, float r, float g, float b);
// 1 unless a track instance with track data.
int MdlTrackSetWet(int handle, int on, float refFactor, float wetFactor, float wet);

// The slot (1-based) of handle, or null.
MaterialSlot* MdlSlotOf(int handle, int slot);
