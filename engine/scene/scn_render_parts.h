// What the frame and view render call of the terrain, the shadows, mirrors,
// live screens and cube textures, gathered for their callers.
#pragma once

#include "engine/core/handle_table.h"
#include "engine/render/rt_target.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_mirrors.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/shw_shadows.h"
