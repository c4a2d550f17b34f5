// Least bodies of the renderer parts not built yet: no glow chain and no
// shader programs; every GL start and stop step they will own does nothing.
#include "engine/render/render_seams.h"

int RtCreateGlowChain(TargetSet* set)
{
    if (set)
        set->glowPresent = 0;
    return 1;
}

int RtDeleteGlowChain(TargetSet* set)
{
    return set && set->glowPresent ? 0 : 1;
}

void ShdBuildBasePrograms() {}
void ShdDeleteBasePrograms() {}
void ShdBuildEnvPrograms() {}
void ShdDeleteEnvPrograms() {}
