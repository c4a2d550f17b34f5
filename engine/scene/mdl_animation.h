// Animation of mesh instances: key-frame animations the instance holds (from
// an ANM file or copied from a loaded animation set) blended per node by
// slot and weight into the local matrices, skinning of skinned nodes by
// their bone matrices, and morphing between stored vertex shapes. Skinning
// and morphing run at most once per level and frame and upload only the
// deformed ranges into the level's own vertex buffer.
#pragma once

#include "engine/scene/mdl_records.h"

// One animation held by an instance; tracks are its own copy.
// An animation's play state: stopped, or one of the playing states.
enum {
    MDL_ANIM_STOPPED = 0,
    MDL_ANIM_PLAY_FIRST = 1,
    MDL_ANIM_PLAY_LAST = 5,
};

struct InstanceAnimation {
    char name[MDL_NAME_SIZE];
    int32_t frameCount;
    int32_t trackCount;
    AnimTrack* tracks;
    int32_t* nodeMap;  // per level-0 node: first track of its name, -1 none
    int32_t playState; // MDL_ANIM_STOPPED or a playing state
    float position;    // 0..1 over the frames
    float value;       // weight
    int32_t blendSlot; // 0-based
};

// Appends the animations of an ANM file (read bounded) or of a loaded set;
// 1 for a missing instance, file or set (nothing appended then).
int MdlLoadInstanceAnimations(int handle, const char* path);
int MdlAttachAnimations(int handle, int set);
// Out 1-based index of the first animation called name, 0 and 1 when none.
int MdlFindAnimation(int handle, int* outIndex, const char* name);
// Animation setters, animation 1-based; 1 for a missing instance, no
// animations, an index outside 1..count, a state outside 1..5 or a negative
// slot. A position that is not a number is taken as 0.
int MdlAnimSetState(int handle, int animation, int state);
int MdlAnimStop(int handle, int animation);
int MdlAnimSetPosition(int handle, int animation, float position);
int MdlAnimSetValue(int handle, int animation, float value);
int MdlAnimSetSlot(int handle, int animation, int slot);
// 1 for a slot outside 0..blendSlotCount - 1.
int MdlSetSlotWeight(int handle, int slot, float weight);
// Morph target (0-based) and its value on every morphing level-0 node that
// has it; 1 when the instance has no morph targets.
int MdlSetMorphWeight(int handle, int target, float value);
// The same on one node (1-based); fails only for a missing instance or node.
int MdlSetNodeMorph(int handle, int node, int target, float value);
int MdlSetMorphCyclic(int handle);

// Per-frame steps on level currentLod. Deform flags: bit 0 = positions only.
void MdlAnimApply(ModelInstance* instance);
void MdlSkinVertices(ModelInstance* instance, int flags);
void MdlMorphVertices(ModelInstance* instance, int flags);

// Frees the instance's animations and slot weights.
void MdlFreeInstanceAnimations(ModelInstance* instance);
