// Model resources (a model file read once, copied into many instances) and
// animation sets (ANM files), each in a handle table of its own.
#pragma once

#include "engine/scene/mdl_records.h"

// 0 with the handle, or 1 with handle 0. MAP files are refused; unused is
// the caller's word, not read.
int MdlLoadResource(int* outHandle, const char* path, const char* scene, const void* unused);
int MdlLoadResourceSimple(int* outHandle, const char* path, const void* unused);
// 1 for an unknown handle.
int MdlFreeResource(int handle);
// The loaded resource of handle, or null.
ModelResource* MdlFindResource(int handle);
// Frees every resource still loaded (renderer stop).
void MdlFreeAllResources();

int MdlLoadAnimations(int* outHandle, const char* path);
int MdlFreeAnimations(int handle);
AnimationSet* MdlFindAnimations(int handle);
// Reads an ANM file into set (zeroed first); false with what was read left
// for MdlFreeAnimationSet.
bool MdlReadAnimations(const char* path, AnimationSet* set);
void MdlFreeAnimationSet(AnimationSet* set);
