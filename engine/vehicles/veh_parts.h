// What the kart and car do with their detachable parts beside the physics
// layer's own part functions: switching each part's geometry and free body
// to match whether it is on the vehicle or has come off.
#pragma once

#include "engine/physics/detach_parts.h"

// Enables the on-vehicle geometry of each attached part, and the free
// geometry and body of each detached one; disables the other side of each.
void VehPartsEnable(DetachableParts* parts);
