// Our addition to the dynamics library: one geometry put in the place of
// another in a space's list. The pass meets a space's geometries in list
// order, and the library can only add at the front, so a geometry that stands
// in for another while it is away (a vehicle part parked out of the pass)
// needs this to hand the place back unchanged.
#include <ode/odeconfig.h>
#include "config.h"
#include "collision_kernel.h"

#include <ode/ode.h>

// Puts in (in no space) where out stands in space and takes out of it. in
// comes in as out was: dirty at a dirty place, else clean with its bounds
// worked out, as the pass would have left it. 0, or 1 with nothing changed
// when out is not in space, in is in one, or space is locked.
int OdeSpaceSwap(dSpaceID space, dGeomID in, dGeomID out)
{
    if (!space || !in || !out || in == out || out->parent_space != space || in->parent_space || in->next ||
        space->lock_count)
        return 1;
    const bool dirty = (out->gflags & GEOM_DIRTY) != 0;
    in->parent_space = space;
    in->next = out->next;
    in->tome = out->tome;
    if (in->next)
        in->next->tome = &in->next;
    *in->tome = in;
    out->next = nullptr;
    out->tome = nullptr;
    out->parent_space = nullptr;
    space->current_geom = nullptr;
    if (dirty) {
        in->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
    } else {
        if (IS_SPACE(in))
            static_cast<dxSpace*>(in)->cleanGeoms();
        in->gflags |= GEOM_AABB_BAD;
        in->recomputeAABB();
        in->gflags &= ~GEOM_DIRTY;
    }
    return 0;
}

int OdeSpaceChildrenClean(dSpaceID space)
{
    for (dxGeom* g = space->first; g; g = g->next) {
        if (g->gflags & GEOM_AABB_BAD)
            return 0;
        // A space keeps its moved geometries at the front of its list.
        if (IS_SPACE(g)) {
            const dxGeom* first = static_cast<dxSpace*>(g)->first;
            if (first && (first->gflags & GEOM_DIRTY))
                return 0;
        }
    }
    return 1;
}

int OdeGeomSolidsOnly(dGeomID g, int levels)
{
    if (!IS_SPACE(g))
        return g->type == dSphereClass || g->type == dBoxClass || g->type == dCylinderClass;
    const dxSpace* space = static_cast<dxSpace*>(g);
    if (!space->first || levels < 1)
        return 0;
    for (dxGeom* c = space->first; c; c = c->next) {
        if (!OdeGeomSolidsOnly(c, levels - 1))
            return 0;
    }
    return 1;
}
