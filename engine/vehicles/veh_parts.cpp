// Switching detachable parts between the vehicle and their free bodies.
#include "engine/vehicles/veh_parts.h"

// Sets the geometry and free body of detachable parts from their isDetached flags, so that a part
// does not collide both on the vehicle and as a loose piece.
static void EnableSpace(dSpaceID s, bool enable)
{
    if (!s)
        return;
    if (enable)
        dGeomEnable(reinterpret_cast<dGeomID>(s));
    else
        dGeomDisable(reinterpret_cast<dGeomID>(s));
}

// Reads the flags without changing them, so a repeated call gives the same result.
void VehPartsEnable(DetachableParts* parts)
{
    for (int p = 0; p < parts->count; p++) {
        DetachablePart& part = parts->parts[p];
        EnableSpace(part.attachedSpace, !part.isDetached);
        EnableSpace(part.detachedSpace, part.isDetached != 0);
        if (part.detachedBody) {
            if (part.isDetached)
                dBodyEnable(part.detachedBody);
            else
                dBodyDisable(part.detachedBody);
        }
    }
}
