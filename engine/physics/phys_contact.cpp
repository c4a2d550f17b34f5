// Contacts inside a world step. The summaries and the event clock are kept
// here in full; the near callback so far gives every contact the fallback
// surface, until the contact rules (tags, materials, masses, dispatch to the
// vehicle models, summing) are in.
#include "engine/physics/phys_contact.h"

#include "engine/physics/phys_world.h"

#include <cstring>

enum { PHY_MAX_CONTACTS = 100 };

void PhyNearCallback(void* context, dGeomID g1, dGeomID g2)
{
    auto* w = static_cast<PhysWorld*>(context);
    if (!dGeomIsEnabled(g1) || !dGeomIsEnabled(g2))
        return;
    if (dGeomIsSpace(g1) || dGeomIsSpace(g2)) {
        dSpaceCollide2(g1, g2, context, PhyNearCallback);
        return;
    }
    // Colliders other than the triangle mesh leave the sides as they find them.
    dContact contacts[PHY_MAX_CONTACTS];
    for (dContact& c : contacts) {
        c.geom.side1 = -1;
        c.geom.side2 = -1;
    }
    const int n = dCollide(g1, g2, PHY_MAX_CONTACTS, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; i++) {
        dContact& c = contacts[i];
        memset(&c.surface, 0, sizeof(c.surface));
        c.surface.mode = dContactSoftERP | dContactSoftCFM;
        c.surface.mu = 300.0f;
        c.surface.soft_erp = 0.005f;
        c.surface.soft_cfm = 0.00005f;
        dJointID j = dJointCreateContact(w->world, w->contactGroup, &c);
        dJointAttach(j, dGeomGetBody(g1), dGeomGetBody(g2));
    }
}

static void PhyContactSumClear(ContactSummary* cs)
{
    cs->count = 0;
    cs->normalSpeed = 0.0f;
    cs->position = Vec3{0.0f, 0.0f, 0.0f};
    cs->normal = Vec3{0.0f, 0.0f, 0.0f};
    cs->tangential = Vec3{0.0f, 0.0f, 0.0f};
}

// Sums become means; a pair without contacts this step drops its age to 0.
static void PhyContactSumFinish(ContactSummary* cs)
{
    if (cs->count > 0) {
        const float k = 1.0f / static_cast<float>(cs->count);
        cs->normalSpeed *= k;
        Vec3Scale(&cs->position, &cs->position, k);
        Vec3Scale(&cs->normal, &cs->normal, k);
        Vec3Normalize(&cs->normal, &cs->normal);
        Vec3Scale(&cs->tangential, &cs->tangential, k);
        cs->age++;
    } else {
        cs->age = 0;
    }
    if (cs->age != 1)
        return;
    // First step of a contact: every reader slot gets the first-contact report.
    for (ContactReportSlot& slot : cs->slots) {
        if (slot.filled)
            continue;
        slot.filled = 1;
        slot.material1 = cs->material1;
        slot.material2 = cs->material2;
        slot.position = cs->position;
        slot.normal = cs->normal;
        slot.normalSpeed = cs->normalSpeed;
    }
}

void PhyWorldContactsBegin(PhysWorld* world)
{
    for (ContactSummary& cs : world->contacts)
        PhyContactSumClear(&cs);
}

void PhyWorldContactsEnd(PhysWorld* world)
{
    for (ContactSummary& cs : world->contacts)
        PhyContactSumFinish(&cs);
}

int PhyEventBufferAdvance(int worldIndex, int ms)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || w->events.mode == 0)
        return 1;
    WorldEventBuffer& b = w->events;
    int first = b.count - b.pending;
    for (int i = first; i < b.count; i++) {
        WorldEvent e = b.entries[i];
        if (e.lastContact > b.time - 1000)
            continue;
        // A second without contact ends the event: it leaves the pending
        // region at its front, the others keeping their order.
        e.active = 0;
        e.ended = 1;
        memmove(&b.entries[first + 1], &b.entries[first], static_cast<size_t>(i - first) * sizeof(WorldEvent));
        b.entries[first] = e;
        first++;
        b.pending--;
    }
    b.time += ms;
    return 0;
}
