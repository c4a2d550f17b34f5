#include "tools/keyrider/keyrider_reset.h"

void KrResetStart(KrReset* r, float time)
{
    r->active = 1;
    r->since = time;
    r->sawCrash = 0;
}

int KrResetSee(KrReset* r, const KrSample& sample)
{
    if (!r->active)
        return 0;
    // The rider back on his bike: the game has placed it.
    if (r->sawCrash && !sample.crashed) {
        r->active = 0;
        return 1;
    }
    r->sawCrash |= sample.crashed;
    // Held once the bike stands, as the game counts its hold.
    if (sample.speed > KR_STOPPED)
        r->since = sample.time;
    // Held through: the game has placed the bike, or refused and said why;
    // either way the reset is over and the key goes up. A rider still down
    // or still lost asks again.
    if (sample.time - r->since > KR_RESET_HOLD) {
        r->active = 0;
        return 1;
    }
    return 0;
}

int KrResetKey(const KrReset* r, float time, float speed)
{
    return r->active && speed <= KR_STOPPED && time - r->since <= KR_RESET_HOLD;
}
