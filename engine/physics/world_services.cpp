// Ground plane, weather, occluders, static boxes, track lines and the ground
// queries of a world.
#include "engine/physics/world_services.h"

#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_line.h"

#include <cmath>
#include <cstring>

int PhyWorldSetGroundPlane(int worldIndex, const Vec3* point, const Vec3* normal)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    MthPlaneFromPointNormal(&w->groundPlane, point, normal);
    // From here on PhyGroundContact and PhyGroundContactMany answer from the plane and no longer
    // consult the track surface.
    w->flatGround = 1;
    return 0;
}

int PhyWorldSetWeather(int worldIndex, const SessionWeather* weather)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    // Whatever a server, a track's data or a settings file says, the
    // vehicles' forces must stay finite.
    SessionWeather b = *weather;
    // Bounds the local copy, so the caller's record keeps its own values.
    SessionWeatherBound(&b);
    w->weather.condition = b.condition;
    w->weather.airTemperature = b.airTemperature;
    w->weather.trackTemperature = b.trackTemperature;
    w->weather.airDensity = b.airDensity;
    const double a = b.windDirection * MTH_DEG_TO_RAD;
    const float s = b.windSpeed;
    // The direction names where the wind comes from, hence the minus signs. At speed 5, direction
    // 0 gives (0, 0, -5) and direction 90 gives about (-5, 0, 0).
    w->weather.wind = Vec3{static_cast<float>(-s * std::sin(a)), 0.0f, static_cast<float>(-s * std::cos(a))};
    return 0;
}

int PhyWorldGetOccluders(int worldIndex, int* count, OccluderInfo* out)
{
    *count = 0;
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    // No capacity is passed in, so out must have room for every occluder of the world.
    for (int i = 0; i < w->occluderCount; i++) {
        const RainOccluder& o = w->occluders[i];
        out[i] = OccluderInfo{o.position, o.rotation, o.sizeX, o.sizeZ};
    }
    *count = w->occluderCount;
    return 0;
}

// Rebuilds one of the two box sets from scratch. Set 0 is later switched as a whole, set 1 box by
// box. A count of 0 is valid and leaves an empty space.
static int PhyCreateStaticBoxes(int worldIndex, int setIndex, int count, const StaticBoxRecord* boxes)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || count < 0 || count > PHY_MAX_STATIC_BOXES)
        return 1;
    // Only the track's space ever destroys the set's sub-space.
    if (!w->track.trackSpace)
        return 1;
    StaticBoxSet& set = w->boxSets[setIndex];
    // Destroying the space also destroys the box geometries in it, as ODE spaces do by default.
    // Handles in set.boxes past the new count are then stale, so loops over the set must stop at
    // set.count.
    if (set.space)
        dSpaceDestroy(set.space);
    set.space = dSimpleSpaceCreate(w->track.trackSpace);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(set.space), COLL_CAT_OBJECTS);
    // With no collide bits the boxes seek no contact themselves; a pair forms only when the other
    // geometry's collide bits include COLL_CAT_OBJECTS.
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(set.space), 0);
    set.count = count;
    for (int i = 0; i < count; i++) {
        const StaticBoxRecord& r = boxes[i];
        StaticBox& b = set.boxes[i];
        b.position = Vec3{r.x, r.y, r.z};
        b.yaw = r.yaw;
        b.size = Vec3{r.sizeX, r.sizeY, r.sizeZ};
        b.geom = dCreateBox(set.space, r.sizeX, r.sizeY, r.sizeZ);
        Mat4 m;
        Mat4Identity(&m);
        Mat4RotateY(&m, r.yaw);
        dMatrix3 rot;
        PhyRotationFromMat4(rot, &m);
        dGeomSetRotation(b.geom, rot);
        dGeomSetPosition(b.geom, r.x, r.y, r.z);
        dGeomSetCategoryBits(b.geom, COLL_CAT_OBJECTS);
        dGeomSetCollideBits(b.geom, 0);
    }
    // A new set starts switched off and takes no part in collision until one of the enable
    // functions turns its space on.
    dGeomDisable(reinterpret_cast<dGeomID>(set.space));
    w->trackSerial++;
    return 0;
}

int PhyWorldCreateStaticBoxes(int worldIndex, int count, const StaticBoxRecord* boxes)
{
    return PhyCreateStaticBoxes(worldIndex, 0, count, boxes);
}

int PhyWorldCreateStaticBoxes2(int worldIndex, int count, const StaticBoxRecord* boxes)
{
    return PhyCreateStaticBoxes(worldIndex, 1, count, boxes);
}

// Switches only the space; the enabled state of each box inside stays as it was.
int PhyWorldEnableStaticBoxes(int worldIndex, int flag)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || !w->boxSets[0].space)
        return 1;
    auto* space = reinterpret_cast<dGeomID>(w->boxSets[0].space);
    if (flag)
        dGeomEnable(space);
    else
        dGeomDisable(space);
    w->trackSerial++;
    return 0;
}

// Takes one flag per box, so flags must hold as many entries as the set was created with.
int PhyWorldEnableStaticBoxes2(int worldIndex, const int* flags)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w || !w->boxSets[1].space)
        return 1;
    StaticBoxSet& set = w->boxSets[1];
    bool any = false;
    for (int i = 0; i < set.count; i++) {
        if (flags[i]) {
            dGeomEnable(set.boxes[i].geom);
            any = true;
        } else {
            dGeomDisable(set.boxes[i].geom);
        }
    }
    // A disabled space hides even its enabled boxes, so it must be on as soon as one box is. Flags
    // {0, 1, 0} turn on the middle box and the space; all zeros, or an empty set, turn the space
    // off.
    if (any)
        dGeomEnable(reinterpret_cast<dGeomID>(set.space));
    else
        dGeomDisable(reinterpret_cast<dGeomID>(set.space));
    w->trackSerial++;
    return 0;
}

int PhyTrackLoadLine(int worldIndex, int* handle, const char* path, int allowMissing, int noSegments)
{
    *handle = 0;
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    return TlnLoad(&w->surface, handle, path, allowMissing, noSegments);
}

// Gives 0 when the point lies beneath at least one occluder and 1 in the open, for callers to
// multiply wetness by.
int PhyOccluderFactor(const PhysWorld* world, float x, float y, float z, float* factor)
{
    *factor = 1.0f;
    const Vec3 p{x, y, z};
    for (int i = 0; i < world->occluderCount; i++) {
        const RainOccluder& o = world->occluders[i];
        Vec3 local;
        Mat4TransformPoint(&local, &o.inverse, &p);
        // The test runs in the occluder's own frame, so tilted and turned roofs work too. With
        // sizeX 4 a local x of 1.9 is covered and exactly 2 is not; a point level with the roof or
        // above it stays open.
        if (std::fabs(local.x) < o.sizeX / 2.0f && std::fabs(local.z) < o.sizeZ / 2.0f && local.y < 0.0f)
            *factor = 0.0f;
    }
    return 0;
}

int PhyGroundContact(PhysWorld* world, float x, float z, float referenceHeight, int flags, SurfaceContact* contact)
{
    if (world->flatGround) {
        // The line starts at height 0, so on flat ground neither referenceHeight nor flags affects
        // the answer.
        const Vec3 origin{x, 0.0f, z};
        const Vec3 up{0.0f, 1.0f, 0.0f};
        float t;
        Vec3 point;
        if (MthRayPlane(&world->groundPlane, &origin, &up, &t, &point) != 0)
            return 1; // an upright plane has no ground above or below
        // Fields not set below read as zero, wetness among them, so flat ground is dry.
        memset(contact, 0, sizeof(*contact));
        contact->x = point.x;
        contact->height = point.y;
        contact->z = point.z;
        contact->normal[0] = world->groundPlane.a;
        contact->normal[1] = world->groundPlane.b;
        contact->normal[2] = world->groundPlane.c;
        contact->cls = 3;
        return 0;
    }
    if (SrfQueryRadius(&world->surface, x, z, referenceHeight, flags, contact) != 0)
        return 1;
    // Bit 0 of flags skips the roof test: 0 and 2 run it, 1 and 3 return the wetness as the
    // surface gave it.
    if ((flags & 1) == 0) {
        // Wheels under a roof see a dry surface.
        float factor;
        PhyOccluderFactor(world, contact->x, contact->height, contact->z, &factor);
        contact->wetness *= factor;
    }
    return 0;
}

void PhyGroundContactMany(PhysWorld* world, const Vec3* points, int n, SurfaceContact* const* contacts, int* found)
{
    if (world->flatGround) {
        // Each point's y serves as its reference height, and found gets 1 for a hit and 0 for a
        // miss.
        for (int i = 0; i < n; i++)
            found[i] = PhyGroundContact(world, points[i].x, points[i].z, points[i].y, 1, contacts[i]) == 0;
        return;
    }
    SrfQueryRadiusMany(&world->surface, points, n, contacts, found);
}

int PhyWorldGroundQuery(int worldIndex, float x, float z, float referenceHeight, SurfaceContact* contact)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    // Passes flag 1, so the wetness returned here ignores roofs.
    return PhyGroundContact(w, x, z, referenceHeight, 1, contact);
}

int PhyTrackQuerySurface(PhysWorld* world, float x, float z, float referenceHeight, int* section, float* distance,
                         float* lateral, float* groove, float* marbles, float* wetness)
{
    if (SrfQuery(&world->surface, x, z, referenceHeight, section, distance, lateral, groove, marbles, wetness) != 0)
        return 1;
    float factor;
    // The surface query returns no ground height, so the roof test uses referenceHeight. A
    // reference above the roof therefore counts as open, even where the ground below is covered.
    PhyOccluderFactor(world, x, referenceHeight, z, &factor);
    *wetness *= factor;
    return 0;
}

int PhyTrackBoxQuery(PhysWorld* world, PreparedBox* query, SrfBoxCallback callback)
{
    return SrfBoxQuery(&world->surface, query, callback);
}
