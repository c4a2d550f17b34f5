// Small GL steps the scene's draw files share: our matrices are row-major
// where GL loads column-major, and a drawn instance's level-of-detail marks
// say which of its per-frame results are current.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/maths_inline.h"
#include "engine/render/gl_procs.h"
#include "engine/scene/mdl_records.h"

// A row-major matrix loaded as the GL modelview.
inline void ScnLoadModelview(const float* rowMajor)
{
    Mat4 t;
    Mat4Transpose(&t, Mat4View(rowMajor));
    gGlProcs.glLoadMatrixf(t.m);
}

// Marks the instance's matrices, skinning and morphs as not yet worked out
// for this placement.
inline void ScnClearLodMarks(ModelInstance* inst)
{
    for (int i = 0; i < inst->lodCount; i++)
        if (ModelLod* lod = inst->lods[i])
            lod->matricesDone = lod->skinnedDone = lod->morphedDone = 0;
}
