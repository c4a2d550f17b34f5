// Parked wheel spaces. A parked wheel space leaves the car space and a marker
// (a disabled sphere of no size and no bits, first in the wheel body's list)
// takes its place there: every move of the body moves the marker first, just
// as the first tread would have moved the wheel space, so the marker keeps
// the place in the car space's list (and its dirty state) that the wheel
// space would have had, and the wheel space comes back into exactly that
// place. The pass then meets the car's geometries in the order it would have
// without the parking, and the contacts and their order stay the same.
//
// The tread boxes meet no ground (their bits leave out the track's ground);
// a car parks its wheels while no geometry of the track's they could meet
// lies within reach of any wheel and no other vehicle could meet them at all.
#include "engine/vehicles/car/car_park.h"

#include "engine/physics/mesh_clearance.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"

#include <algorithm>
#include <cmath>

namespace {

// Kept between the wheels' cube and anything it is said to miss, well above
// the mesh colliders' own tolerances.
constexpr float kGap = 0.05f; // m
// Room a cleared box leaves about the wheels, so that a car drives on for
// many steps before its surroundings are looked at again.
constexpr float kRoom = 3.0f; // m

// The cube about every wheel centre of the reach and grow; false when a
// position is not finite.
bool WheelsCube(const LocalCar* car, float grow, float out[6])
{
    const float e = car->park.reach + grow;
    bool any = false;
    for (int i = 0; i < CAR_MAX_WHEELS; i++) {
        const CarWheel& wh = car->wheels[i];
        if (!wh.space || !wh.body)
            continue;
        const dReal* p = dBodyGetPosition(wh.body);
        for (int k = 0; k < 3; k++) {
            const float lo = static_cast<float>(p[k]) - e, hi = static_cast<float>(p[k]) + e;
            out[k] = any ? std::min(out[k], lo) : lo;
            out[k + 3] = any ? std::max(out[k + 3], hi) : hi;
        }
        any = true;
    }
    for (int k = 0; k < 3 && any; k++)
        any = std::isfinite(out[k]) && std::isfinite(out[k + 3]);
    return any;
}

// Whether the track holds nothing the treads could meet: first against the
// box cleared last, else a roomier box is cleared for the steps ahead, else
// the cube alone.
bool TrackAround(LocalCar* car, const PhysWorld* w, unsigned category, unsigned collide)
{
    CarWheelPark& p = car->park;
    float cube[6];
    if (!WheelsCube(car, kGap, cube))
        return false;
    if (p.clearValid && p.clearSerial == w->trackSerial && PhyBoxInside(cube, p.clearBox))
        return true;
    float room[6];
    WheelsCube(car, kGap + kRoom, room);
    if (PhyTrackBoxClear(w, category, collide, room)) {
        std::copy(room, room + 6, p.clearBox);
        p.clearSerial = w->trackSerial;
        p.clearValid = 1;
        return true;
    }
    p.clearValid = 0;
    return PhyTrackBoxClear(w, category, collide, cube);
}

// Whether any other geometry of the world space could meet the treads: other
// vehicles' bounds are not known before the pass.
bool OthersNear(const LocalCar* car, const PhysWorld* w, unsigned category, unsigned collide)
{
    dGeomID own = reinterpret_cast<dGeomID>(car->space), track = reinterpret_cast<dGeomID>(w->track.trackSpace);
    const int n = dSpaceGetNumGeoms(w->space);
    for (int i = 0; i < n; i++) {
        dGeomID g = dSpaceGetGeom(w->space, i);
        if (g != own && g != track && dGeomIsEnabled(g) &&
            ((static_cast<unsigned>(dGeomGetCategoryBits(g)) & collide) != 0 ||
             (category & static_cast<unsigned>(dGeomGetCollideBits(g))) != 0))
            return true;
    }
    return false;
}

// A parked wheel's treads wait off its body's list behind the marker: out of
// every space the pass looks into and marked moved already, each step of the
// solver would only mark them moved again, one by one, under its lock. Treads
// not yet marked moved (a body that has not stepped since the last pass) stay
// on the list, to be tried again at the next pass.
void HoldTreads(LocalCar* car)
{
    CarWheelPark& p = car->park;
    for (int i = 0; i < CAR_MAX_WHEELS; i++) {
        const dGeomID space = reinterpret_cast<dGeomID>(car->wheels[i].space);
        if (!p.held[i] && p.markers[i] && space && !dGeomGetSpace(space))
            p.held[i] = OdeBodyHoldMovedGeomsAfter(p.markers[i]);
    }
}

// Swaps each wheel space with its marker: out of the car space (park) or
// back into it, its treads on its body's list again and marked moved first.
void Swap(LocalCar* car, bool park)
{
    CarWheelPark& p = car->park;
    if ((p.parked != 0) != park) {
        for (int i = 0; i < CAR_MAX_WHEELS; i++) {
            dGeomID space = reinterpret_cast<dGeomID>(car->wheels[i].space), marker = p.markers[i];
            if (p.held[i]) {
                OdeBodyRejoinGeoms(marker, p.held[i]);
                p.held[i] = nullptr;
            }
            if (space && marker)
                OdeSpaceSwap(car->space, park ? marker : space, park ? space : marker);
        }
        p.parked = park ? 1 : 0;
    }
    if (park)
        HoldTreads(car);
}

// Furthest a point of the wheel's treads lies from the wheel body.
float TreadReach(const CarWheel& wh)
{
    float reach = 0.0f;
    for (dGeomID g : wh.treads) {
        if (!g)
            continue;
        dVector3 l;
        dGeomBoxGetLengths(g, l);
        const dReal* o = dGeomGetOffsetPosition(g);
        const double d = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        const double half = 0.5 * std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        reach = std::max(reach, static_cast<float>(d + half));
    }
    return reach;
}

void ParkCar(LocalCar* car, PhysWorld* w)
{
    dGeomID carSpace = reinterpret_cast<dGeomID>(car->space);
    const CarWheel* first = nullptr;
    for (int i = 0; i < CAR_MAX_WHEELS && !first; i++)
        first = car->wheels[i].space ? &car->wheels[i] : nullptr;
    if (!first || !car->running || !dGeomIsEnabled(carSpace) || !w->track.trackSpace) {
        Swap(car, false);
        return;
    }
    dGeomID wheelSpace = reinterpret_cast<dGeomID>(first->space);
    const unsigned category = static_cast<unsigned>(dGeomGetCategoryBits(wheelSpace));
    const unsigned collide = static_cast<unsigned>(dGeomGetCollideBits(wheelSpace));
    const bool meets = OthersNear(car, w, category, collide) || !TrackAround(car, w, category, collide);
    Swap(car, !meets);
}

} // namespace

int CarParkCreate(LocalCar* car)
{
    float reach = 0.0f;
    for (int i = 0; i < CAR_MAX_WHEELS; i++) {
        CarWheel& wh = car->wheels[i];
        if (!wh.space || !wh.body)
            continue;
        dGeomID m = dCreateSphere(nullptr, 0);
        if (!m)
            return 1;
        dGeomSetCategoryBits(m, 0);
        dGeomSetCollideBits(m, 0);
        dGeomDisable(m);
        // Put on the body last, it comes first in the body's list.
        dGeomSetBody(m, wh.body);
        car->park.markers[i] = m;
        reach = std::max(reach, TreadReach(wh));
    }
    car->park.reach = reach;
    return 0;
}

void CarParkRelease(LocalCar* car)
{
    Swap(car, false);
    for (dGeomID& m : car->park.markers) {
        if (m)
            dGeomDestroy(m);
        m = nullptr;
    }
}

void CarParkAll(PhysWorld* world)
{
    HandleTable* list = world->vehicles[VEH_CAR_LOCAL];
    const int n = HndCount(list);
    for (int i = 0; i < n; i++) {
        auto* car = static_cast<LocalCar*>(HndGetAt(list, i, nullptr));
        if (car && car->space)
            ParkCar(car, world);
    }
}
