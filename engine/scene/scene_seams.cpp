// Parts of the 3D scene not built yet: cube render textures.
#include "engine/scene/scene_seams.h"

void ScnRenderCubeTexture(int) {}
