#include "game/presentation/bgfx_seams.h"

// No markers are drawn yet: adding refuses what the real one refuses, the
// rest has nothing to act on.
int BgfxAddAttachment(int instance, int link, const char*, const Vec3*, const Vec3*)
{
    return instance == 0 || link == 0 ? 1 : 0;
}
int BgfxRemoveAttachments(int, int)
{
    return 0;
}
int BgfxShowAttachments(int, int)
{
    return 0;
}
int BgfxHideAttachments(int, int)
{
    return 0;
}
