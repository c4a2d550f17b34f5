// Parts of the renderer core not built yet, by the names they will have: the
// glow chain and the shader programs. Their least bodies beside this header
// let the built parts start, run and stop; each goes when its own sources
// land.
#pragma once

#include "engine/render/render.h"
#include "engine/render/rt_stack.h"

// The glow chain of a target set: none is made (glow present stays 0, 1).
int RtCreateGlowChain(TargetSet* set);
// 1: no chain to delete.
int RtDeleteGlowChain(TargetSet* set);
void ShdBuildBasePrograms();
void ShdDeleteBasePrograms();
void ShdBuildEnvPrograms();
void ShdDeleteEnvPrograms();
