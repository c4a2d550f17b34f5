// Pieces the draw-pass files share: the indexed draw of one range and the
// fixed-function setup of unit 0. Nothing outside engine/render includes
// this.
#pragma once

#include "engine/render/mtl_passes.h"

namespace mtl_passes_detail {

void Draw(const MeshBuffer* b, const MtlRange& r);
// Fixed function with the base texture on unit 0 (UV1), or nothing.
void SetupFixed(const MeshBuffer* b, GLuint texture, int withTexture, int program = 0, int source = 1);
void SelectUnit0();

} // namespace mtl_passes_detail
