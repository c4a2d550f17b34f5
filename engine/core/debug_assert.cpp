// The failure end of MRV_ASSERT.
#include "engine/core/debug_assert.h"

#include "engine/platform/plat_log.h"

#include <cstdlib>

// Logs the failed check before aborting, since nothing after abort would run.
void CoreAssertFail(const char* condition, const char* file, int line)
{
    PlatLogError("%s:%d: check failed: %s", file, line, condition);
    std::abort();
}
