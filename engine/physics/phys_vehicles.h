// The vehicle lists of the worlds and the global vehicle ids. A vehicle's
// global id is unique per kind across all three worlds (the smallest free one
// is reused first); the record itself lives in its world's list, of the size
// the kind's model registered (vehicle_steps.h). The typed forms of each
// kind are its model's.
#pragma once

#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"

// Add: a zero-filled record of the kind's registered size in world index's
// list with its global id and world filled in, the id also going to *outId;
// null and id 0 for a bad kind or index, a kind without a record size, or
// when no block can be had. Remove: drops the record and its id (unknown ids
// do nothing; the owner has destroyed its dynamics objects first). Find: the
// record of a global id, or null. The models' typed forms go through these.
void* PhyWorldAddVehicle(int kind, int* outId, int worldIndex);
void PhyWorldRemoveVehicle(int kind, int globalId);
void* PhyWorldFindVehicle(int kind, int globalId);

// Drops the six global id tables; the layer's shutdown calls it.
void PhyVehicleIdsFreeAll();
