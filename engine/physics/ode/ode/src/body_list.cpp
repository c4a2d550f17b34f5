// Our addition to the dynamics library: its own list of a world's bodies, which
// the public interface does not give. The world state hash walks it.
#include <ode/odeconfig.h>
#include "config.h"
#include "objects.h"

#include <ode/ode.h>

// Fills out with up to capacity bodies of the world in list order (newest
// first) and returns how many the world holds, which may be more.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity)
{
    int n = 0;
    for (dxBody* b = world->firstbody; b; b = static_cast<dxBody*>(b->next)) {
        if (n < capacity)
            out[n] = b;
        n++;
    }
    return n;
}
