// Remote bikes out of the collision pass while they can meet nothing. A
// remote bike is one body whose parts never move against it within a step,
// so a cube about the body of its reach holds every part's bounds: when no
// other remote bike's cube comes near and nothing of the track it could meet
// lies inside, the pass would make no contact and no event for it, and its
// space waits parked: disabled where it stands in the world's space, so the
// pass passes it by. It is never taken out of that space: the pass meets
// geometry in the space's order, and a space put back would come first,
// changing the order of contacts and events by when a bike was parked. A
// dedicated server's fifty bikes spread over the lap then cost no pair and no
// mesh tests each step, whatever events it records.
//
// The pass still bounds every geometry a step moved, disabled or not, so a
// parked bike's part spaces go out of its bike space, and the library moves
// a geometry to the front of its space when it first moves after a pass: the
// order the pass meets is the order of the moves since the last one. Every
// move of the body (the solver's, a snap, a placing) walks its geometries in
// its own list, and the marker, first in that list, moves the bike space
// through the world's space just as its first part would. Out there the
// parts' geometries wait marked moved, and a move would only mark them again:
// they are held off the body's list behind the marker, and marked moved once
// when they come back. Brought back, the parts are set in the order the last
// move of the body gave them: each geometry to the front of its part space in
// the body's order, each part space to the front of the bike space at its
// first geometry.
#include "engine/bike/remote_bike.h"

#include "engine/physics/mesh_clearance.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kRemote = COLL_CAT_REMOTE_BIKE_BODY | COLL_CAT_REMOTE_BIKE_WHEEL;
// Kept between a cube and anything it is said to miss, well above the mesh
// colliders' own tolerances.
constexpr float kGap = 0.05f; // m
// Room a cleared box leaves about the cube, so that a bike rides on for many
// steps before its surroundings are looked at again.
constexpr float kRoom = 3.0f; // m
// Bikes a world parks; past this many every one is simply collided.
constexpr int kPlaces = 256;

// Furthest a geometry's points lie from its own position; infinite for the
// classes whose extent is not read here.
float GeomRadius(dGeomID g)
{
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        return static_cast<float>(dGeomSphereGetRadius(g));
    case dBoxClass: {
        dVector3 l;
        dGeomBoxGetLengths(g, l);
        return 0.5f * static_cast<float>(std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]));
    }
    case dCapsuleClass: {
        dReal r = 0, len = 0;
        dGeomCapsuleGetParams(g, &r, &len);
        return static_cast<float>(r + 0.5 * len);
    }
    case dCylinderClass: {
        dReal r = 0, len = 0;
        dGeomCylinderGetParams(g, &r, &len);
        return static_cast<float>(std::sqrt(r * r + 0.25 * len * len));
    }
    default:
        return INFINITY;
    }
}

float SpaceReach(dSpaceID space, dBodyID body)
{
    float reach = 0.0f;
    const int n = dSpaceGetNumGeoms(space);
    for (int i = 0; i < n; i++) {
        dGeomID g = dSpaceGetGeom(space, i);
        if (dGeomIsSpace(g)) {
            reach = std::fmax(reach, SpaceReach(reinterpret_cast<dSpaceID>(g), body));
            continue;
        }
        // A part not carried by the body could be anywhere.
        if (dGeomGetBody(g) != body)
            return INFINITY;
        const dReal* o = dGeomGetOffsetPosition(g);
        const float d = static_cast<float>(std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]));
        reach = std::fmax(reach, d + GeomRadius(g));
    }
    return reach;
}

void Cube(const RemoteBike* r, float grow, float out[6])
{
    const dReal* p = dBodyGetPosition(r->body);
    const float e = r->reach + grow;
    for (int k = 0; k < 3; k++) {
        out[k] = static_cast<float>(p[k]) - e;
        out[k + 3] = static_cast<float>(p[k]) + e;
    }
}

// Whether the track can be shown to hold nothing the bike could meet: first
// against the box cleared last, else a roomier box is cleared for the steps
// ahead, else the cube alone.
bool TrackAround(RemoteBike* r, const PhysWorld* w, unsigned category, unsigned collide)
{
    float cube[6];
    Cube(r, kGap, cube);
    if (r->clearValid && r->clearSerial == w->trackSerial && PhyBoxInside(cube, r->clearBox))
        return true;
    float room[6];
    Cube(r, kGap + kRoom, room);
    if (PhyTrackBoxClear(w, category, collide, room)) {
        for (int k = 0; k < 6; k++)
            r->clearBox[k] = room[k];
        r->clearSerial = w->trackSerial;
        r->clearValid = 1;
        return true;
    }
    r->clearValid = 0;
    return PhyTrackBoxClear(w, category, collide, cube);
}

// Where a bike that takes part in the pass stands and how far its parts reach.
struct Place {
    double p[3];
    float reach;
    bool collides;
};

bool CubesMeet(const Place& a, const Place& b)
{
    const double apart = static_cast<double>(a.reach) + b.reach + kGap;
    return std::fabs(a.p[0] - b.p[0]) <= apart && std::fabs(a.p[1] - b.p[1]) <= apart &&
           std::fabs(a.p[2] - b.p[2]) <= apart;
}

// Whether each bike that takes part in the pass has another one's cube near
// its own (places of bikes that take none are not read). The bikes are swept
// along the level axis they spread furthest over, each meeting only those
// that follow it within the widest reach there; the test itself is the same
// either way round, so the answers are those of every pair tried.
void NearOthers(const Place* places, int n, bool* near)
{
    int order[kPlaces];
    int m = 0;
    float widest = 0.0f;
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool finite = true;
    for (int i = 0; i < n; i++) {
        near[i] = false;
        const Place& a = places[i];
        if (!a.collides)
            continue;
        order[m++] = i;
        widest = std::fmax(widest, a.reach);
        finite =
            finite && std::isfinite(a.reach) && std::isfinite(a.p[0]) && std::isfinite(a.p[1]) && std::isfinite(a.p[2]);
        for (int k = 0; k < 3; k++) {
            low[k] = std::fmin(low[k], a.p[k]);
            high[k] = std::fmax(high[k], a.p[k]);
        }
    }
    // What cannot be ordered is tried against every other bike.
    if (!finite) {
        for (int a = 0; a < m; a++) {
            for (int b = a + 1; b < m; b++) {
                if (CubesMeet(places[order[a]], places[order[b]]))
                    near[order[a]] = near[order[b]] = true;
            }
        }
        return;
    }
    const int axis = high[2] - low[2] > high[0] - low[0] ? 2 : 0;
    std::sort(order, order + m, [&](int a, int b) { return places[a].p[axis] < places[b].p[axis]; });
    for (int a = 0; a < m; a++) {
        const Place& pa = places[order[a]];
        // No pair further apart along the axis than this can meet.
        const double reach = static_cast<double>(pa.reach) + widest + kGap;
        for (int b = a + 1; b < m && places[order[b]].p[axis] - pa.p[axis] <= reach; b++) {
            if (CubesMeet(pa, places[order[b]]))
                near[order[a]] = near[order[b]] = true;
        }
    }
}

// An active bike's follower keeps its space enabled (it disables it only
// with the bike hidden), so an active bike with its space disabled is one
// parked here.
bool Collides(const RemoteBike* r)
{
    return r->active && r->body && r->bike.space;
}

// The part spaces of a bike: chassis, steering, fork, swingarm, wheels.
void PartSpaces(const RemoteBike* r, dSpaceID out[6])
{
    const LocalBike& b = r->bike;
    const dSpaceID spaces[6] = {b.chassis.space,        b.steering.space,  b.frontSuspension.space,
                                b.rearSuspension.space, b.wheels[0].space, b.wheels[1].space};
    for (int i = 0; i < 6; i++)
        out[i] = spaces[i];
}

// Takes the parts that hold geometry out of the bike space, the marker in.
// Every geometry of the bike moved since the last pass (the body is active),
// so each waits marked moved, and the library reorders none of them before
// they come back.
void TakePartsOut(RemoteBike* r)
{
    if (r->partsOut || !r->parkMarker)
        return;
    dSpaceAdd(r->bike.space, r->parkMarker);
    dSpaceID parts[6];
    PartSpaces(r, parts);
    for (dSpaceID part : parts) {
        if (part && dSpaceGetNumGeoms(part) > 0 && dGeomGetSpace(reinterpret_cast<dGeomID>(part)) == r->bike.space)
            dSpaceRemove(r->bike.space, reinterpret_cast<dGeomID>(part));
    }
    r->heldGeoms = OdeBodyHoldGeomsAfter(r->parkMarker);
    r->partsOut = 1;
}

// Parks the space of a bike that Collides (disables it), or brings it back.
void Park(RemoteBike* r, bool park)
{
    dGeomID space = reinterpret_cast<dGeomID>(r->bike.space);
    if (park) {
        TakePartsOut(r);
        dGeomDisable(space);
    } else {
        BikeRemoteUnparkParts(r);
        dGeomEnable(space);
    }
}

} // namespace

void BikeRemoteMeasureReach(RemoteBike* remote)
{
    // The parts, wherever they wait; the marker has no extent.
    float reach = remote->bike.space && remote->body ? 0.0f : INFINITY;
    dSpaceID parts[6];
    PartSpaces(remote, parts);
    for (dSpaceID part : parts) {
        if (part && std::isfinite(reach))
            reach = std::fmax(reach, SpaceReach(part, remote->body));
    }
    remote->reach = std::isfinite(reach) ? reach : INFINITY;
}

void BikeRemoteCreateParkMarker(RemoteBike* remote)
{
    dGeomID m = dCreateSphere(nullptr, 0);
    dGeomSetCategoryBits(m, 0);
    dGeomSetCollideBits(m, 0);
    dGeomDisable(m);
    // Put on the body last, it comes first in the body's list.
    dGeomSetBody(m, remote->body);
    remote->parkMarker = m;
}

void BikeRemoteUnparkParts(RemoteBike* r)
{
    if (!r->partsOut)
        return;
    dSpaceID bikeSpace = r->bike.space;
    dSpaceID parts[6];
    PartSpaces(r, parts);
    bool out[6], back[6] = {};
    for (int k = 0; k < 6; k++)
        out[k] = parts[k] && !dGeomGetSpace(reinterpret_cast<dGeomID>(parts[k]));
    dSpaceRemove(bikeSpace, r->parkMarker);
    OdeBodyRejoinGeoms(r->parkMarker, r->heldGeoms);
    r->heldGeoms = nullptr;
    for (dGeomID g = dBodyGetFirstGeom(r->body); g; g = dBodyGetNextGeom(g)) {
        const dSpaceID part = dGeomGetSpace(g);
        int k = 0;
        while (k < 6 && !(out[k] && parts[k] == part))
            k++;
        if (k == 6)
            continue; // the marker
        if (!back[k]) {
            dSpaceAdd(bikeSpace, reinterpret_cast<dGeomID>(part));
            back[k] = true;
        }
        dSpaceRemove(part, g);
        dSpaceAdd(part, g);
    }
    // Every part taken out holds geometry of the body; should one not, it
    // still comes back.
    for (int k = 0; k < 6; k++) {
        if (out[k] && !back[k])
            dSpaceAdd(bikeSpace, reinterpret_cast<dGeomID>(parts[k]));
    }
    r->partsOut = 0;
}

void BikeRemoteParkAll(PhysWorld* w)
{
    HandleTable* list = w->vehicles[VEH_BIKE_REMOTE];
    const int n = HndCount(list);
    // What else the world space holds: vehicles of other kinds may be met
    // only where their bounds are, which are not known before the pass; the
    // track's space is static and is looked into.
    unsigned others = 0, othersCollide = 0, trackCategory = 0, trackCollide = 0;
    dGeomID track = reinterpret_cast<dGeomID>(w->track.trackSpace);
    const int top = dSpaceGetNumGeoms(w->space);
    for (int i = 0; i < top; i++) {
        dGeomID g = dSpaceGetGeom(w->space, i);
        // The pass passes disabled geometries by (a disabled local bike's).
        if (g != track && !dGeomIsEnabled(g))
            continue;
        const unsigned c = static_cast<unsigned>(dGeomGetCategoryBits(g));
        const unsigned k = static_cast<unsigned>(dGeomGetCollideBits(g));
        if (g == track) {
            trackCategory = c;
            trackCollide = k;
        } else if ((c & ~kRemote) != 0) {
            others |= c;
            othersCollide |= k;
        }
    }
    // Where the bikes that take part in the pass are, read once for the
    // pairs below.
    Place places[kPlaces];
    const bool listed = n <= kPlaces;
    for (int i = 0; i < n && listed; i++) {
        const RemoteBike* r = static_cast<const RemoteBike*>(HndGetAt(list, i, nullptr));
        Place& at = places[i];
        at.collides = r->bike.space && Collides(r);
        if (at.collides) {
            const dReal* p = dBodyGetPosition(r->body);
            at.p[0] = p[0], at.p[1] = p[1], at.p[2] = p[2];
            at.reach = r->reach;
        }
    }
    // Found for all at the first bike that asks.
    bool near[kPlaces];
    bool nearFound = false;
    for (int i = 0; i < n; i++) {
        RemoteBike* r = static_cast<RemoteBike*>(HndGetAt(list, i, nullptr));
        dSpaceID space = r->bike.space;
        if (!space)
            continue;
        if (!Collides(r)) {
            // Hidden or gone: its space stays as the follower left it.
            BikeRemoteUnparkParts(r);
            continue;
        }
        const unsigned category = static_cast<unsigned>(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(space)));
        const unsigned collide = static_cast<unsigned>(dGeomGetCollideBits(reinterpret_cast<dGeomID>(space)));
        bool meets = !listed || !std::isfinite(r->reach) || (collide & others) != 0 || (category & othersCollide) != 0;
        if (!meets && track && ((collide & trackCategory) != 0 || (category & trackCollide) != 0))
            meets = !TrackAround(r, w, category, collide);
        // Remote bikes carry the same bits: they meet each other when their
        // own collide bits name their own kind, wherever their cubes overlap.
        if (!meets && (collide & category & kRemote) != 0) {
            if (!nearFound)
                NearOthers(places, n, near);
            nearFound = true;
            meets = near[i];
        }
        Park(r, !meets);
    }
}
