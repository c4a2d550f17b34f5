// Collision sets read from configuration files and made into geometries.
#include "engine/physics/coll_set.h"

#include "engine/core/cfg_file.h"
#include "engine/core/cfg_refusal.h"
#include "engine/physics/phys_file.h"

#include <cstring>

int PhyCollSetLoad(CollisionSet* set, int handle, const char* name)
{
    memset(set, 0, sizeof(*set));
    int spheres = 0;
    int boxes = 0;
    CfgReadInt(handle, &spheres, "coll/%s/numspheres", name);
    CfgReadInt(handle, &boxes, "coll/%s/numboxes", name);
    if (CfgCheckIndex(handle, spheres, 0, COLL_SET_MAX_SPHERES, "coll/%s/numspheres", name) != 0 ||
        CfgCheckIndex(handle, boxes, 0, COLL_SET_MAX_BOXES, "coll/%s/numboxes", name) != 0)
        return 1;
    set->sphereCount = spheres;
    for (int i = 0; i < spheres; i++) {
        CollSphere& s = set->spheres[i];
        CfgReadFloats(handle, &s.position.x, 3, "coll/%s/sphere%d/pos", name, i);
        CfgReadFloat(handle, &s.radius, "coll/%s/sphere%d/radius", name, i);
    }
    set->boxCount = boxes;
    for (int i = 0; i < boxes; i++) {
        CollBox& b = set->boxes[i];
        CfgReadFloats(handle, &b.position.x, 3, "coll/%s/box%d/pos", name, i);
        CfgReadFloats(handle, &b.size.x, 3, "coll/%s/box%d/size", name, i);
        CfgReadFloat(handle, &b.pitch, "coll/%s/box%d/pitch", name, i);
        CfgReadFloat(handle, &b.yaw, "coll/%s/box%d/yaw", name, i);
    }
    // The colliders take negative radii and sizes for garbage.
    const char* why = "a collision shape's radius and sides must not be below 0; the file is refused";
    for (int i = 0; i < spheres; i++) {
        if (set->spheres[i].radius < 0.0f) {
            memset(set, 0, sizeof(*set));
            return CfgNameRefusedKey(handle, why, "coll/%s/sphere%d/radius", name, i);
        }
    }
    for (int i = 0; i < boxes; i++) {
        const Vec3& size = set->boxes[i].size;
        if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
            memset(set, 0, sizeof(*set));
            return CfgNameRefusedKey(handle, why, "coll/%s/box%d/size", name, i);
        }
    }
    return 0;
}

// The box's own turn: pitch about x, then yaw about y.
static void PhyCollBoxRotation(const CollBox* box, Mat4* out)
{
    Mat4Identity(out);
    Mat4RotateX(out, box->pitch);
    Mat4RotateY(out, box->yaw);
}

// Offset pose of a geometry on its body; a geometry without a body sits at
// that pose in the world (the library keeps offsets for carried ones only).
static void PhyGeomSetOffset(dGeomID g, const Vec3* position, const Mat4* rotation)
{
    const bool carried = dGeomGetBody(g) != nullptr;
    if (carried)
        dGeomSetOffsetPosition(g, position->x, position->y, position->z);
    else
        dGeomSetPosition(g, position->x, position->y, position->z);
    if (!rotation)
        return;
    dMatrix3 r;
    PhyRotationFromMat4(r, rotation);
    if (carried)
        dGeomSetOffsetRotation(g, r);
    else
        dGeomSetRotation(g, r);
}

void PhyCollSetCreateGeoms(CollisionSet* set, dSpaceID space, dBodyID body, const Vec3* centre,
                           unsigned int categoryBits)
{
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const Vec3* c = centre ? centre : &zero;
    set->geomCount = 0;
    for (int i = 0; i < set->sphereCount; i++) {
        const CollSphere& s = set->spheres[i];
        dGeomID g = dCreateSphere(space, s.radius);
        dGeomSetCategoryBits(g, categoryBits);
        dGeomSetBody(g, body);
        Vec3 p;
        Vec3Sub(&p, &s.position, c);
        PhyGeomSetOffset(g, &p, nullptr);
        set->geoms[set->geomCount++] = g;
    }
    for (int i = 0; i < set->boxCount; i++) {
        const CollBox& b = set->boxes[i];
        dGeomID g = dCreateBox(space, b.size.x, b.size.y, b.size.z);
        dGeomSetCategoryBits(g, categoryBits);
        dGeomSetBody(g, body);
        Vec3 p;
        Vec3Sub(&p, &b.position, c);
        Mat4 r;
        PhyCollBoxRotation(&b, &r);
        PhyGeomSetOffset(g, &p, &r);
        set->geoms[set->geomCount++] = g;
    }
}

void PhyCollSetSetCollideBits(CollisionSet* set, unsigned int bits)
{
    for (int i = 0; i < set->geomCount; i++)
        dGeomSetCollideBits(set->geoms[i], bits);
}

// The stored position of geometry i (spheres first, then boxes), and its box
// or null.
static const Vec3* PhyCollGeomPosition(const CollisionSet* set, int i, const CollBox** box)
{
    *box = nullptr;
    if (i < set->sphereCount)
        return &set->spheres[i].position;
    *box = &set->boxes[i - set->sphereCount];
    return &(*box)->position;
}

void PhyCollSetShiftOffsets(CollisionSet* set, const Vec3* point)
{
    for (int i = 0; i < set->geomCount; i++) {
        const CollBox* box;
        Vec3 p;
        Vec3Sub(&p, PhyCollGeomPosition(set, i, &box), point);
        PhyGeomSetOffset(set->geoms[i], &p, nullptr);
    }
}

void PhyCollSetSetOffsetPositions(CollisionSet* set, const Mat4* a, const Mat4* b, Mat4* ba)
{
    Mat4Mul(ba, b, a);
    for (int i = 0; i < set->geomCount; i++) {
        const CollBox* box;
        Vec3 p;
        Mat4TransformPoint(&p, ba, PhyCollGeomPosition(set, i, &box));
        PhyGeomSetOffset(set->geoms[i], &p, nullptr);
    }
}

void PhyCollSetSetOffsetTurns(CollisionSet* set, const Mat4* ba)
{
    for (int i = set->sphereCount; i < set->geomCount; i++) {
        Mat4 r;
        PhyCollBoxRotation(&set->boxes[i - set->sphereCount], &r);
        Mat4Mul(&r, ba, &r);
        dMatrix3 m;
        PhyRotationFromMat4(m, &r);
        if (dGeomGetBody(set->geoms[i]))
            dGeomSetOffsetRotation(set->geoms[i], m);
        else
            dGeomSetRotation(set->geoms[i], m);
    }
}

void PhyCollSetSetOffsets(CollisionSet* set, const Mat4* a, const Mat4* b)
{
    // Each geometry moves to the front of its space at its first change since
    // the last pass, so turning every one after placing every one leaves the
    // space in the order placing and turning each in turn would.
    Mat4 ba;
    PhyCollSetSetOffsetPositions(set, a, b, &ba);
    PhyCollSetSetOffsetTurns(set, &ba);
}
