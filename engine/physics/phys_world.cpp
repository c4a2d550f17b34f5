// The three worlds, start-up and shutdown of the layer, and the fixed-step
// loop with its wetness rule and 100 Hz vehicle tick.
#include "engine/physics/phys_world.h"

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/surface_files.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"
#include "engine/physics/vehicle_steps.h"

#include "engine/platform/plat_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static struct {
    PhysWorld worlds[PHY_WORLD_COUNT]; // index 1..3 at 0..2
    int stepMs;
    PhyVehicleTimerFn callback;
    ContactMaterial materials[PHY_CONTACT_MATERIALS]; // rows 1..11 at 0..10
} s;

// Rows 1..11: asphalt and concrete, grass, soil, sand, object mesh kind 1,
// tyres and wheels, object mesh kind 3, hay bales, plastic, vehicle bodies,
// the fallen rider.
static const ContactMaterial kContactMaterials[PHY_CONTACT_MATERIALS] = {
    {1000.0f, 0.1f, 200.0f}, {10000.0f, 0.0f, 25.0f}, {10000.0f, 0.0f, 25.0f}, {20000.0f, 0.0f, 25.0f},
    {200.0f, 0.2f, 100.0f},  {1000.0f, 0.8f, 25.0f},  {2000.0f, 0.4f, 50.0f},  {10000.0f, 0.0f, 25.0f},
    {50.0f, 0.2f, 100.0f},   {10.0f, 0.4f, 50.0f},    {100.0f, 0.1f, 25.0f},
};

// Every world starts its solver's shuffle from the same seed.
static const unsigned long kWorldRandSeed = 0;

// The library's own complaints go to the program's log. After an error or
// an internal check it ends the process itself; the guard keeps vehicles'
// values from ever bringing it there.
static void PhyLogLibraryLine(const char* what, int num, const char* msg, va_list ap)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), msg ? msg : "", ap);
    PlatLogError("Dynamics library %s %d: %s", what, num, line);
}

static void PhyLibraryError(int num, const char* msg, va_list ap)
{
    PhyLogLibraryLine("error", num, msg, ap);
}

static void PhyLibraryDebug(int num, const char* msg, va_list ap)
{
    PhyLogLibraryLine("internal error", num, msg, ap);
}

static void PhyLibraryMessage(int num, const char* msg, va_list ap)
{
    PhyLogLibraryLine("message", num, msg, ap);
}

int PhyInit(int stepMs, PhyVehicleTimerFn callback)
{
    dSetErrorHandler(PhyLibraryError);
    dSetDebugHandler(PhyLibraryDebug);
    dSetMessageHandler(PhyLibraryMessage);
    dInitODE2(0);
    s.stepMs = stepMs;
    memcpy(s.materials, kContactMaterials, sizeof(s.materials));
    for (int i = 0; i < PHY_WORLD_COUNT; i++) {
        PhysWorld* w = &s.worlds[i];
        memset(w, 0, sizeof(*w));
        w->id = i + 1;
        w->nextSerial = 123;
        w->weather.airTemperature = 20.0f;
        w->weather.trackTemperature = 30.0f;
        w->weather.airDensity = 1.225f;
        w->world = dWorldCreate();
        dWorldSetGravity(w->world, 0.0f, -9.81f, 0.0f);
        dWorldSetERP(w->world, 0.4f);
        dWorldSetCFM(w->world, 2e-6f);
        dWorldSetQuickStepNumIterations(w->world, 30);
        w->space = dSimpleSpaceCreate(0);
        w->parkSpace = dSimpleSpaceCreate(0);
        w->contactGroup = dJointGroupCreate(0);
        w->randSeed = kWorldRandSeed;
    }
    s.callback = callback;
    return 0;
}

int PhyShutdown()
{
    SrfDropKeptFile();
    for (int i = 0; i < PHY_WORLD_COUNT; i++) {
        PhysWorld* w = &s.worlds[i];
        // Vehicles left behind by their owners free what they hold (curve
        // arrays, rings, buffers, dynamics objects) while the world is whole.
        for (int k = 0; k < VEH_KIND_COUNT; k++) {
            const PhyVehicleModel* m = PhyVehicleModelOf(k);
            for (int j = 0; j < HndCount(w->vehicles[k]); j++)
                m->release(HndGetAt(w->vehicles[k], j, nullptr));
        }
        if (w->contactGroup)
            dJointGroupDestroy(w->contactGroup);
        // A track left loaded goes first: its mesh and height-field data
        // outlive the geometries that use them.
        PhyTrackRelease(w);
        // The space takes every geometry and sub-space still in it along.
        if (w->space)
            dSpaceDestroy(w->space);
        if (w->parkSpace)
            dSpaceDestroy(w->parkSpace);
        if (w->world)
            dWorldDestroy(w->world);
        // The records go last.
        for (int k = 0; k < VEH_KIND_COUNT; k++)
            HndFreeAll(w->vehicles[k]);
        MemFree(w->events.entries);
        memset(w, 0, sizeof(*w));
    }
    PhyVehicleIdsFreeAll();
    s.callback = nullptr;
    dCloseODE();
    return 0;
}

PhysWorld* PhyWorldGet(int index)
{
    if (index < 1 || index > PHY_WORLD_COUNT)
        return nullptr;
    return &s.worlds[index - 1];
}

int PhyStepMs()
{
    return s.stepMs;
}

const ContactMaterial* PhyContactMaterialGet(int row)
{
    if (row < 1 || row > PHY_CONTACT_MATERIALS)
        return nullptr;
    return &s.materials[row - 1];
}

// Amount added to the wetness every 10 s: rain brings 1/108 of full wetness,
// warm air dries it, faster under a clear sky.
static float PhyWetnessAmount(const WorldWeather& weather)
{
    const int condition = weather.condition;
    if (condition < 0 || condition > 2)
        return 0.0f;
    float amount = condition == 2 ? 0.009259259f : 0.0f;
    const float t = weather.airTemperature;
    if (t > 0.1f) {
        const float x = t / 100.0f;
        const float r = 1.0f / x - 1.0f;
        if (r <= 0.0f) {
            amount -= 1.0f; // hot enough to dry the surface completely
        } else {
            const double factor = condition == 0 ? 1.5 : 1.0;
            const float perSecond = static_cast<float>(static_cast<double>(1.0f / r) / 3600.0 * factor);
            amount -= 10.0f * perSecond;
        }
    }
    return amount;
}

static void PhyWetnessRule(PhysWorld* w, float dt)
{
    w->wetClock += dt;
    if (w->wetClock < 10.0f)
        return;
    SrfWetAddAll(&w->surface, PhyWetnessAmount(w->weather));
    w->wetClock -= 10.0f;
}

// The ground-query cache's owner key of a vehicle: ids are unique only within
// a kind, and a bike and a kart of one id must not share a slot. Ids are the
// smallest free handles, far below 2^24.
static int CacheOwnerKey(int kind, const void* vehicle)
{
    return (kind + 1) << 24 | (static_cast<const VehicleHead*>(vehicle)->globalId & 0xFFFFFF);
}

// A record in a world's list of a kind is a whole record of that world.
static void PhyCheckVehicle(const PhysWorld* w, const void* vehicle)
{
    MRV_ASSERT(vehicle != nullptr && static_cast<const VehicleHead*>(vehicle)->world == w &&
               static_cast<const VehicleHead*>(vehicle)->globalId > 0);
}

// Runs the pre-step of every vehicle of a kind's list; 1 when any asked for
// collision and the solver (returned 0).
static int PhyPreSteps(PhysWorld* w, int kind, float dt)
{
    const PhyVehicleModel* m = PhyVehicleModelOf(kind);
    HandleTable* list = w->vehicles[kind];
    int wants = 0;
    const int n = HndCount(list);
    MRV_ASSERT(m != nullptr && m->preStep != nullptr && (n == 0 || m->recordSize >= int(sizeof(VehicleHead))));
    for (int i = 0; i < n; i++) {
        void* v = HndGetAt(list, i, nullptr);
        PhyCheckVehicle(w, v);
        SrfCacheSetOwner(&w->surface, CacheOwnerKey(kind, v));
        if (m->preStep(v, dt) == 0)
            wants = 1;
    }
    // The walk holds the list as it was: a step adds and removes no vehicle.
    MRV_ASSERT(w->vehicles[kind] == list && HndCount(list) == n);
    SrfCacheSetOwner(&w->surface, 0);
    return wants;
}

// Logger step (local kinds), post-step and model guard of every vehicle of a
// kind's list.
static void PhyPostSteps(PhysWorld* w, int kind, float dt)
{
    const PhyVehicleModel* m = PhyVehicleModelOf(kind);
    HandleTable* list = w->vehicles[kind];
    const int n = HndCount(list);
    MRV_ASSERT(m != nullptr && m->postStep != nullptr);
    for (int i = 0; i < n; i++) {
        void* v = HndGetAt(list, i, nullptr);
        PhyCheckVehicle(w, v);
        SrfCacheSetOwner(&w->surface, CacheOwnerKey(kind, v));
        if (m->loggerStep)
            m->loggerStep(v);
        m->postStep(v, dt);
        // Its own model state is guarded as its bodies are.
        if (m->modelFault) {
            const int fault = m->modelFault(v);
            if (fault != PHY_FAULT_NONE)
                PhyGuardStopVehicle(w, kind, v, fault);
        }
    }
    MRV_ASSERT(w->vehicles[kind] == list && HndCount(list) == n);
    SrfCacheSetOwner(&w->surface, 0);
}

int PhyWorldStepOnce(int index, float dt)
{
    PhysWorld* w = PhyWorldGet(index);
    if (!w)
        return 1;

    w->stepSerial++;
    if (w->wetUpdate)
        PhyWetnessRule(w, dt);

    // Wakes left behind while nothing read them are brought up to date before
    // a reader's first pre-step; from then on the post-steps keep them.
    if (w->wakesBehind && PhyWorldReadsWakes(w)) {
        w->wakesBehind = 0;
        for (int k = 0; k < VEH_KIND_COUNT; k++) {
            const PhyVehicleModel* m = PhyVehicleModelOf(k);
            if (m->refreshWakes && HndCount(w->vehicles[k]) > 0)
                m->refreshWakes(w);
        }
    }

    // Every pre-step runs, whatever the ones before it answered; the kinds
    // go in list order: local cars, remote cars, local karts, remote karts,
    // local bikes, remote bikes.
    int solve = 0;
    for (int k = 0; k < VEH_KIND_COUNT; k++)
        solve |= PhyPreSteps(w, k, dt);

    // The summaries are cleared every step, also when nothing collides, so
    // that finishing them after a quiet step ends the contacts of the last one.
    PhyWorldContactsBegin(w);
    if (solve) {
        // What the pre-steps left must be something the library can take.
        const OdeBodyLimits* limits = PhyGuardLimitsOf(w);
        PhyGuardVehicles(w, limits, 1);
        const unsigned long shared = dRandGetSeed();
        dRandSetSeed(w->randSeed);
        for (int k = 0; k < VEH_KIND_COUNT; k++) {
            const PhyVehicleModel* m = PhyVehicleModelOf(k);
            if (m->beforeCollide && HndCount(w->vehicles[k]) > 0)
                m->beforeCollide(w);
        }
        dSpaceCollide(w->space, w, PhyNearCallback);
        dWorldQuickStep(w->world, dt);
        w->randSeed = dRandGetSeed();
        dRandSetSeed(shared);
        // And what the solver made of it something the post-steps and the
        // next step can.
        PhyGuardVehicles(w, limits, 0);
    }
    dJointGroupEmpty(w->contactGroup);
    PhyWorldContactsEnd(w);

    for (int k = 0; k < VEH_KIND_COUNT; k++)
        PhyPostSteps(w, k, dt);
    return 0;
}

int PhyWorldReadsWakes(const PhysWorld* w)
{
    return HndCount(w->vehicles[VEH_CAR_LOCAL]) > 0 || HndCount(w->vehicles[VEH_KART_LOCAL]) > 0 ||
           HndCount(w->vehicles[VEH_BIKE_LOCAL]) > 0;
}

int PhyWorldWantsWake(PhysWorld* w)
{
    if (!w || PhyWorldReadsWakes(w))
        return 1;
    w->wakesBehind = 1;
    return 0;
}

int PhyWorldParkSpace(PhysWorld* w, dSpaceID space, int park)
{
    dGeomID g = reinterpret_cast<dGeomID>(space);
    dSpaceID from = park ? w->space : w->parkSpace;
    dSpaceID to = park ? w->parkSpace : w->space;
    const dSpaceID at = dGeomGetSpace(g);
    if (at == to)
        return 0;
    if (at != from)
        return 1;
    dSpaceRemove(from, g);
    dSpaceAdd(to, g);
    return 0;
}

// Reports each running local vehicle of a kind's list whose clock passed a
// new hundredth, at most once per step and with the newest value.
static void PhyReportTimers(int index, int kind)
{
    const PhyVehicleModel* m = PhyVehicleModelOf(kind);
    HandleTable* const& list = PhyWorldGet(index)->vehicles[kind];
    int last = 0; // handle of the vehicle looked at last
    for (int i = 0;;) {
        int handle = 0;
        void* v = HndGetAt(list, i, &handle);
        if (!v)
            break;
        i++;
        if (handle <= last)
            continue;
        last = handle;
        VehicleTimer t{};
        m->timer(v, &t);
        if (!*t.report || !*t.running)
            continue;
        const double q = static_cast<double>(*t.clock) / 0.01;
        if (!(q > -2147483648.0 && q < 2147483648.0))
            continue; // a clock gone wild reports nothing
        const int h = static_cast<int>(q);
        if (h <= *t.lastHundredths)
            continue;
        *t.lastHundredths = h;
        s.callback(index, 0, static_cast<const VehicleHead*>(v)->globalId, h);
        // The game module leaves the lists alone here; should it add or
        // remove a vehicle all the same, walk on from the last handle.
        int at = 0;
        if (!HndGetAt(list, i - 1, &at) || at != last)
            i = 0;
    }
}

int PhyWorldStep(int index, int ms)
{
    PhysWorld* w = PhyWorldGet(index);
    if (!w || s.stepMs <= 0)
        return ms;
    const int n = ms / s.stepMs;
    if (n <= 0)
        return ms;
    const float dt = static_cast<float>(s.stepMs) * 0.001f;
    for (int k = 0; k < n; k++) {
        PhyWorldStepOnce(index, dt);
        // Vehicles the guard stopped, once each, before the ticks: in the
        // step, or since the last one by a placing it refused.
        for (int i = 0; s.callback && i < w->guardNoteCount; i++)
            s.callback(index, PHY_TICK_STOPPED + w->guardNotes[i].kind, w->guardNotes[i].globalId, 0);
        w->guardNoteCount = 0;
        // Local cars, then local karts, then local bikes: the kinds with a
        // timer, in list order.
        for (int kind = 0; s.callback && kind < VEH_KIND_COUNT; kind++) {
            if (PhyVehicleModelOf(kind)->timer)
                PhyReportTimers(index, kind);
        }
        PhyEventBufferAdvance(index, s.stepMs);
    }
    return ms - n * s.stepMs;
}
