// Kart subsystems the step loop calls before they are built.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// Samples the kart into its logger ring after the solver; 1 while nothing is
// logged.
int KartLoggerStep(LocalKart* kart);
