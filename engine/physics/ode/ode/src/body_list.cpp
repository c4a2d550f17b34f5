// Our additions to the dynamics library that need its private records: its
// own list of a world's bodies, which the public interface does not give (the
// world state hash walks it), and geometries held off a body's list.
#include <ode/odeconfig.h>
#include "config.h"
#include "collision_kernel.h"
#include "objects.h"
#include "body_limits.h"

#include <ode/ode.h>

// Fills out with up to capacity bodies of the world in list order (newest
// first) and returns how many the world holds, which may be more.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity)
{
    int n = 0;
    for (dxBody* b = world->firstbody; b; b = static_cast<dxBody*>(b->next)) {
        if (n < capacity)
            out[n] = b;
        n++;
    }
    return n;
}

// The fault numbers are the world guard's (phys_guard.h: far, fast, spin,
// turn, load).

// Written so that a NaN fails every comparison and so counts as outside.
// Both passes check the position and velocities: before the step they are
// what the pre-steps set (placements and the follower of remote states set
// velocities of their own), after it what the solver made. Before it (loads)
// also the loads our code added, after it the rotation. A rotation's trace
// lies in [-1, 3]; the squares of the loads overflow to infinity only far
// past any force a machine makes.
static int OdeBodyFault(const dxBody* b, const OdeBodyLimits* l, int loads)
{
    const dReal* p = b->posr.pos;
    if (!(p[0] > l->lo[0] && p[0] < l->hi[0] && p[1] > l->lo[1] && p[1] < l->hi[1] && p[2] > l->lo[2] &&
          p[2] < l->hi[2]))
        return 1;
    const dReal* v = b->lvel;
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < l->speed2))
        return 2;
    const dReal* w = b->avel;
    if (!(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < l->spin2))
        return 3;
    if (loads) {
        const dReal* f = b->facc;
        const dReal* t = b->tacc;
        if (!(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] < dInfinity &&
              t[0] * t[0] + t[1] * t[1] + t[2] * t[2] < dInfinity))
            return 5;
        return 0;
    }
    const dReal* r = b->posr.R;
    const dReal trace = r[0] + r[5] + r[10];
    if (!(trace > REAL(-1.5) && trace < REAL(3.5)))
        return 4;
    return 0;
}

// The walk runs twice a step over every body: on SSE it asks the same
// questions a lane each (the three axes of the position against the box; the
// squares of speed, spin and the two loads against their limits), and only a
// body that fails one goes to OdeBodyFault to be told what. The fourth lane
// of a dVector3 is the library's own and is left out of every verdict.
#if defined(__SSE__) && defined(dSINGLE)
#include <xmmintrin.h>

struct OdeWalkLimits {
    __m128 lo, hi, motion; // motion: speed2, spin2, and no limit but a number for the loads
};

static inline __m128 OdeSquare(const dReal* v)
{
    const __m128 x = _mm_loadu_ps(v);
    return _mm_mul_ps(x, x);
}

// Nonzero when b passes: before the step (loads) its position, velocities
// and loads; after it its position, velocities and rotation.
template <bool Loads> static inline int OdeBodyInside(const dxBody* b, const OdeWalkLimits& l)
{
    const __m128 p = _mm_loadu_ps(b->posr.pos);
    const __m128 box = _mm_and_ps(_mm_cmplt_ps(l.lo, p), _mm_cmplt_ps(p, l.hi));
    const __m128 vv = OdeSquare(b->lvel), ww = OdeSquare(b->avel);
    const __m128 a = _mm_unpacklo_ps(vv, ww), c = _mm_unpackhi_ps(vv, ww); // v0 w0 v1 w1, v2 w2 . .
    __m128 sums;
    if (Loads) {
        const __m128 ff = OdeSquare(b->facc), tt = OdeSquare(b->tacc);
        const __m128 d = _mm_unpacklo_ps(ff, tt), e = _mm_unpackhi_ps(ff, tt);
        sums = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(a, d), _mm_movehl_ps(d, a)), _mm_movelh_ps(c, e));
    } else {
        sums = _mm_add_ps(_mm_add_ps(a, _mm_movehl_ps(a, a)), c);
    }
    const int within = _mm_movemask_ps(_mm_cmplt_ps(sums, l.motion));
    if ((_mm_movemask_ps(box) & 7) != 7 || (within & (Loads ? 15 : 3)) != (Loads ? 15 : 3))
        return 0;
    if (Loads)
        return 1;
    const dReal* r = b->posr.R;
    const dReal trace = r[0] + r[5] + r[10];
    return trace > REAL(-1.5) && trace < REAL(3.5);
}

template <bool Loads> static dxBody* OdeWalk(dxBody* b, const OdeWalkLimits& l)
{
    for (; b; b = static_cast<dxBody*>(b->next)) {
        if (!(b->flags & dxBodyDisabled) && !OdeBodyInside<Loads>(b, l))
            return b;
    }
    return nullptr;
}

dBodyID OdeWorldFindOutside(dWorldID world, const OdeBodyLimits* limits, int loads, int* fault)
{
    const OdeBodyLimits* m = limits;
    const OdeWalkLimits l = {_mm_setr_ps(m->lo[0], m->lo[1], m->lo[2], 0.0f),
                             _mm_setr_ps(m->hi[0], m->hi[1], m->hi[2], 0.0f),
                             _mm_setr_ps(m->speed2, m->spin2, dInfinity, dInfinity)};
    dxBody* b = loads ? OdeWalk<true>(world->firstbody, l) : OdeWalk<false>(world->firstbody, l);
    // The lanes sum in the scalar questions' order, so both give one verdict;
    // were they ever to differ, the body still counts as outside.
    *fault = b ? OdeBodyFault(b, limits, loads) : 0;
    if (b && *fault == 0)
        *fault = 1;
    return b;
}
#else
dBodyID OdeWorldFindOutside(dWorldID world, const OdeBodyLimits* limits, int loads, int* fault)
{
    for (dxBody* b = world->firstbody; b; b = static_cast<dxBody*>(b->next)) {
        if (b->flags & dxBodyDisabled)
            continue;
        if (const int f = OdeBodyFault(b, limits, loads)) {
            *fault = f;
            return b;
        }
    }
    *fault = 0;
    return nullptr;
}
#endif

dGeomID OdeBodyHoldGeomsAfter(dGeomID keep)
{
    dxGeom* held = keep->body_next;
    keep->body_next = nullptr;
    return held;
}

void OdeBodyRejoinGeoms(dGeomID keep, dGeomID held)
{
    dxGeom** tail = &keep->body_next;
    while (*tail)
        tail = &(*tail)->body_next;
    *tail = held;
    for (dxGeom* g = held; g; g = g->body_next)
        dGeomMoved(g);
}

dGeomID OdeBodyHoldMovedGeomsAfter(dGeomID keep)
{
    for (dxGeom* g = keep->body_next; g; g = g->body_next) {
        for (dxGeom* s = g; s; s = s->parent_space) {
            if (!(s->gflags & GEOM_DIRTY))
                return nullptr;
        }
    }
    return OdeBodyHoldGeomsAfter(keep);
}
