// The world's doubly linked list of wakes.
#include "engine/physics/vehicle_wake.h"

#include "engine/physics/phys_world.h"

int VehWakeLink(BikeWake* wake, PhysWorld* world)
{
    wake->prev = nullptr;
    wake->next = world->wakes;
    if (world->wakes)
        world->wakes->prev = wake;
    world->wakes = wake;
    return 0;
}

int VehWakeUnlink(BikeWake* wake, PhysWorld* world)
{
    if (wake->prev)
        wake->prev->next = wake->next;
    else if (world->wakes == wake)
        world->wakes = wake->next;
    if (wake->next)
        wake->next->prev = wake->prev;
    // Cleared links make a second unlink harmless.
    wake->prev = nullptr;
    wake->next = nullptr;
    return 0;
}
