/*
 * Defines both effect updates as empty functions that ignore their argument.
 */
#include "engine/core/fx_seams.h"

void FxPartUpdateAll(int) {}

void RainUpdateAll(int) {}
