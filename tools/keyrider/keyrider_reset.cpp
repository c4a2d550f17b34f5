#include "tools/keyrider/keyrider_reset.h"

void KrResetStart(KrReset* r, float time)
{
    r->active = 1;
    r->since = time;
}

int KrResetSee(KrReset* r, const KrSample& sample)
{
    const float dx = sample.x - r->lastX, dz = sample.z - r->lastZ;
    const bool moved = dx * dx + dz * dz > 4.0f * 4.0f;
    r->lastX = sample.x;
    r->lastZ = sample.z;
    if (!r->active)
        return 0;
    if (moved && !sample.crashed) {
        r->active = 0;
        return 1;
    }
    // Held once the bike stands; pressed afresh when the game refused.
    if (sample.speed > KR_STOPPED)
        r->since = sample.time;
    if (sample.time - r->since > KR_RESET_HOLD + 1.0f)
        r->since = sample.time;
    return 0;
}

int KrResetKey(const KrReset* r, float time, float speed)
{
    return r->active && speed <= KR_STOPPED && time - r->since <= KR_RESET_HOLD;
}
