// Stand-ins for kart subsystems not built yet.
#include "engine/vehicles/kart/kart_seams.h"

// The data logger samples nothing until it is built.
int KartLoggerStep(LocalKart*)
{
    return 1;
}
