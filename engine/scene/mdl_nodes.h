// Node hierarchy of mesh instances: the passes that turn local matrices into
// world matrices, the per-frame update (animation, motion, locks, box), the
// node operations of the game module and the node world matrix query.
#pragma once

#include "engine/scene/mdl_records.h"

constexpr unsigned MDL_NODE_MOTION = 0x100;
constexpr unsigned MDL_NODE_HIDDEN = 0x400;
constexpr unsigned MDL_NODE_SKINNED = 0x2000;
constexpr unsigned MDL_NODE_LOCKED = 0x4000;
constexpr unsigned MDL_NODE_ANIMATED = 0x8000;
constexpr unsigned MDL_NODE_MORPH = 0x10000;

// The animation step (local matrices of animated nodes) and the inverse-
// kinematics step of the per-frame update.
void MdlAnimApply(ModelInstance* instance);
void MdlAnimateNodes(ModelInstance* instance);

void MdlNodeApplyMotion(ModelNode* node);
// Full pass: work = local (+ motion), world = parent x work, locks, bones;
// then the children.
void MdlNodeUpdateTree(ModelLod* lod, int node, const Mat4* parentWorld);
// Fast pass: world = parent x work except on locked nodes.
void MdlNodeUpdateTreeFast(ModelLod* lod, int node, const Mat4* parentWorld);
void MdlUpdateNodeMatrices(ModelInstance* instance);
void MdlEnsureNodeMatrices(ModelInstance* instance);
void MdlUpdateInstance(ModelInstance* instance);
// Every instance: free-standing ones first, then the attached ones with the
// world matrix of their parent's node (one level deep).
void MdlUpdateAllInstances();

// Node operations on level 0, node 1-based; 1 for a missing instance or a
// node outside 1..count.
int MdlFindNode(int* outIndex, int handle, const char* name);
int MdlSetNodeHidden(int handle, int node, int hidden);
int MdlSetNodeRotation(int handle, int node, float x, float y, float z);
int MdlSetNodeOffset(int handle, int node, float x, float y, float z);
int MdlLockNode(int handle, int node, const float* lock, const float* reference);
int MdlUnlockNode(int handle, int node);
int MdlSetNodeValue(int handle, int node, int number, int value);
int MdlGetNodeWorldMatrix(int handle, int node, float* outMatrix);
int MdlGetParentMatrix(ModelInstance* instance, int node, Mat4* out);
