/*
 * Folds the state of a physics world into one number by passing each value through a single
 * running hash. The order of the calls is part of the result: body count, body states, contact
 * summaries, then the next contact serial. Adding, dropping or moving a call changes every hash,
 * so values are comparable only between builds that hash alike.
 */
#include "engine/physics/world_hash.h"

#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"

#include <cstring>
#include <vector>

namespace {

struct Fnv {
    uint64_t h = 14695981039346656037ull;

    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            // The unsigned product wraps modulo 2^64, as FNV-1a expects.
            h *= 1099511628211ull;
        }
    }
    void Int(int32_t v) { Bytes(&v, sizeof(v)); }
    void Float(float v) { Bytes(&v, sizeof(v)); }
    // Takes dReal at its own width, so single and double precision builds hash differently.
    void Floats(const dReal* v, int n) { Bytes(v, sizeof(dReal) * static_cast<size_t>(n)); }
    void Vec(const Vec3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

// A tag by what it is, never where it lives.
void HashTag(Fnv* f, const GeomTag* tag)
{
    // A null tag hashes like one with class 0 and sub-index 0.
    f->Int(tag ? tag->tagClass : 0);
    f->Int(tag ? tag->subIndex : 0);
}

} // namespace

uint64_t PhyWorldHash(const PhysWorld* world)
{
    Fnv f;
    if (!world || !world->world)
        return f.h;
    // The first call only counts, the second fills the vector sized from it.
    const int n = OdeWorldBodies(world->world, nullptr, 0);
    std::vector<dBodyID> bodies(static_cast<size_t>(n));
    OdeWorldBodies(world->world, bodies.data(), n);
    f.Int(n);
    for (dBodyID b : bodies) {
        f.Floats(dBodyGetPosition(b), 3);
        f.Floats(dBodyGetQuaternion(b), 4);
        f.Floats(dBodyGetLinearVel(b), 3);
        f.Floats(dBodyGetAngularVel(b), 3);
    }
    for (const ContactSummary& cs : world->contacts) {
        HashTag(&f, cs.tag1);
        HashTag(&f, cs.tag2);
        f.Int(cs.serial);
        f.Int(cs.age);
        f.Int(cs.material1);
        f.Int(cs.material2);
        f.Int(cs.count);
        f.Float(cs.normalSpeed);
        f.Vec(cs.position);
        f.Vec(cs.normal);
        f.Vec(cs.tangential);
        // Unfilled slots are hashed too, so leftovers in them count.
        for (const ContactReportSlot& slot : cs.slots) {
            f.Int(slot.filled);
            f.Int(slot.material1);
            f.Int(slot.material2);
            f.Vec(slot.position);
            f.Vec(slot.normal);
            f.Float(slot.normalSpeed);
        }
    }
    f.Int(world->nextSerial);
    return f.h;
}

int PhyWorldHashGet(int worldIndex, uint64_t* out)
{
    *out = 0;
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    *out = PhyWorldHash(w);
    return 0;
}
