// The link markers the model loaders register while [debug] "links" is on,
// by the names their own module gives them; bgfx_seams.cpp holds the least
// bodies until that module lands, which takes these declarations.
#pragma once

#include "engine/core/maths.h"

// Markers for a link just made on instance; dir may be null. 0, or 1 when
// instance or link is 0.
int BgfxAddAttachment(int instance, int link, const char* refNode, const Vec3* pos, const Vec3* dir);
int BgfxRemoveAttachments(int instance, int link);
int BgfxShowAttachments(int instance, int link);
int BgfxHideAttachments(int instance, int link);
