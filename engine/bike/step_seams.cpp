// Stand-in for the data logger until its model lands: it records nothing.
#include "engine/bike/bike_step.h"

int BikeLoggerStep(LocalBike*)
{
    return 0;
}
