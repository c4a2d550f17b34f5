// Stand-ins for car subsystems not built yet.
#include "engine/vehicles/car/car_step.h"

// The data logger samples nothing until it is built.
int CarLoggerStep(LocalCar*)
{
    return 1;
}
