// Track physics of a world: reading the object types, placements and rain
// occluders, building the track's collision geometry, and releasing it all.
#include "engine/physics/track_load.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"

#include <cstring>

// Every byte as an unsigned value into a wrapping 32-bit sum.
static void PhyCheckAdd(uint32_t* sum, const void* data, int size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // A float 1.0 has the bytes 00 00 80 3F and so adds 128 + 63 = 191. The sum goes on from the
    // value passed in, which lets several calls build one check value.
    for (int i = 0; i < size; i++)
        *sum += p[i];
}

static int PhyObjectMaterial(const char* name)
{
    if (StrICmp1252(name, "tire") == 0)
        return OBJ_MAT_TIRE;
    if (StrICmp1252(name, "haybale") == 0)
        return OBJ_MAT_HAYBALE;
    if (StrICmp1252(name, "plastic") == 0)
        return OBJ_MAT_PLASTIC;
    return OBJ_MAT_CONCRETE; // "concrete", anything unknown, or nothing
}

// Boxes, material and soft value of a type under prefix ("obj3" or
// "customobj3"), replacing what it had.
static void PhyReadObjectType(TrackObjectType* type, int handle, const char* prefix)
{
    // Boxes count from box0 without gaps: the first one that cannot be read ends the loop. A type
    // with only a box1 therefore ends with boxCount 0, and its placements get no collision box, no
    // drag box and no share in the check value.
    type->boxCount = 0;
    memset(type->boxSizes, 0, sizeof(type->boxSizes));
    while (type->boxCount < PHY_OBJECT_TYPE_BOXES &&
           CfgReadFloats(handle, &type->boxSizes[type->boxCount].x, 3, "%s/coll/box%d", prefix, type->boxCount) == 0)
        type->boxCount++;
    char material[CFG_LINE_SIZE];
    CfgReadString(handle, material, sizeof(material), "%s/material", prefix);
    type->material = PhyObjectMaterial(material);
    CfgReadInt(handle, &type->soft, "%s/soft", prefix);
}

// Gives an index into types, or -1. The first match wins, so of two types with the same name only
// the earlier one can be placed or replaced.
static int PhyFindObjectType(const TrackPhysics* t, const char* name)
{
    for (int i = 0; i < t->typeCount; i++) {
        if (StrICmp1252(t->types[i].name, name) == 0)
            return i;
    }
    return -1;
}

static void PhyReadStandardTypes(TrackPhysics* t, const char* path)
{
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return;
    // typeCount is both the next free slot and the number in the file's keys, so it has to be 0 on
    // entry, as PhyTrackLoadObjects sets it. It rises only after a type is read; the slot cleared
    // for a name that is not there stays uncounted.
    while (t->typeCount < PHY_MAX_OBJECT_TYPES) {
        TrackObjectType* type = &t->types[t->typeCount];
        memset(type, 0, sizeof(*type));
        // Names longer than the record are cut to it.
        if (CfgReadString(h, type->name, sizeof(type->name), "obj%d/name", t->typeCount) != 0)
            break;
        char prefix[32];
        snprintf(prefix, sizeof(prefix), "obj%d", t->typeCount);
        PhyReadObjectType(type, h, prefix);
        t->typeCount++;
    }
    CfgClose(h);
}

// Custom types of the layout: they replace the type of the same name or are
// added while fewer than 50 exist.
static void PhyReadCustomTypes(TrackPhysics* t, int handle)
{
    for (int c = 0; c < PHY_MAX_OBJECT_TYPES; c++) {
        char name[PHY_OBJECT_NAME_SIZE];
        if (CfgReadString(handle, name, sizeof(name), "customobj%d/name", c) != 0)
            return;
        int index = PhyFindObjectType(t, name);
        if (index < 0) {
            // With the table full, a new name ends the whole list, so later custom entries are not
            // read even where they would replace an existing type.
            if (t->typeCount == PHY_MAX_OBJECT_TYPES)
                return;
            index = t->typeCount++;
            memset(&t->types[index], 0, sizeof(t->types[index]));
            StrCopy(t->types[index].name, sizeof(t->types[index].name), name);
        }
        // The keys go by the custom number c, the record by index: customobj0 may well replace
        // types[7].
        char prefix[32];
        snprintf(prefix, sizeof(prefix), "customobj%d", c);
        PhyReadObjectType(&t->types[index], handle, prefix);
    }
}

static int PhyAddPlacement(TrackPhysics* t, const TrackObjectPlacement* p)
{
    // Capacity runs 10, 20, 40 and so on. The array can move here, so an address inside it, such
    // as the tags PhyTrackObjects hands to the dynamics library, holds only while no placement is
    // added.
    if (t->placementCount == t->placementCapacity) {
        const int capacity = t->placementCapacity > 0 ? 2 * t->placementCapacity : 10;
        if (capacity > INT32_MAX / static_cast<int>(sizeof(TrackObjectPlacement)))
            return 1;
        auto* grown = static_cast<TrackObjectPlacement*>(
            MemRealloc(t->placements, capacity * static_cast<int>(sizeof(TrackObjectPlacement))));
        if (!grown)
            return 1;
        // Array and capacity change together and only after the allocation succeeded; a failed
        // growth leaves the list and its count as they were.
        t->placements = grown;
        t->placementCapacity = capacity;
    }
    t->placements[t->placementCount++] = *p;
    return 0;
}

// Sum over the placements of types with boxes: box count, the boxes' sizes,
// material, soft value, then the placement's position and rotation.
static int32_t PhyObjectsCheck(const TrackPhysics* t)
{
    uint32_t sum = 0;
    for (int i = 0; i < t->placementCount; i++) {
        const TrackObjectPlacement& p = t->placements[i];
        // The index needs no check here because PhyTrackLoadObjects adds only placements whose
        // type was found.
        const TrackObjectType& type = t->types[p.type];
        if (type.boxCount < 1)
            continue;
        // A placement of a one-box type adds 4 + 12 + 4 + 4 + 12 + 12 = 48 bytes, one of a two-box
        // type 60. Soft types count as well as solid ones.
        PhyCheckAdd(&sum, &type.boxCount, 4);
        PhyCheckAdd(&sum, type.boxSizes, 12 * type.boxCount);
        PhyCheckAdd(&sum, &type.material, 4);
        PhyCheckAdd(&sum, &type.soft, 4);
        PhyCheckAdd(&sum, &p.position, 12);
        PhyCheckAdd(&sum, &p.rotation, 12);
    }
    return static_cast<int32_t>(sum);
}

int PhyTrackLoadObjects(PhysWorld* world, const char* layoutPath, const char* typesPath)
{
    TrackPhysics* t = &world->track;
    t->placementCount = 0;
    world->objectCheck = 0;
    if (!layoutPath)
        return 1;
    t->typeCount = 0;
    // The standard types come before the layout is opened, so a layout that does not open leaves
    // these types in the table, with no placements and a check value of 0.
    PhyReadStandardTypes(t, typesPath);
    int h = 0;
    if (CfgOpen(&h, layoutPath) != 0)
        return 1;
    // Custom types have to be in the table before the placements are read: each placement looks
    // its type up by name once and then keeps only the index.
    PhyReadCustomTypes(t, h);
    for (int n = 0;; n++) {
        char name[PHY_OBJECT_NAME_SIZE];
        if (CfgReadString(h, name, sizeof(name), "obj%d/name", n) != 0)
            break;
        TrackObjectPlacement p{};
        p.type = PhyFindObjectType(t, name);
        if (p.type < 0)
            break; // an unknown type ends the list
        CfgReadFloat(h, &p.position.x, "obj%d/pos/x", n);
        CfgReadFloat(h, &p.position.y, "obj%d/pos/y", n);
        CfgReadFloat(h, &p.position.z, "obj%d/pos/z", n);
        CfgReadFloat(h, &p.rotation.x, "obj%d/rot/x", n);
        CfgReadFloat(h, &p.rotation.y, "obj%d/rot/y", n);
        CfgReadFloat(h, &p.rotation.z, "obj%d/rot/z", n);
        if (PhyAddPlacement(t, &p) != 0)
            break;
    }
    CfgClose(h);
    world->objectCheck = PhyObjectsCheck(t);
    return 0;
}

int PhyTrackLoadOccluders(PhysWorld* world, const char* path)
{
    world->occluderCount = 0;
    world->occluderCheck = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    uint32_t sum = 0;
    while (world->occluderCount < PHY_MAX_OCCLUDERS) {
        const int n = world->occluderCount;
        RainOccluder o{};
        // The single | lets all six reads run and leaves missing nonzero if one of them fails. An
        // incomplete occluder thus ends the list and is not stored.
        const int missing =
            CfgReadFloat(h, &o.position.x, "occluder%d/pos/x", n) |
            CfgReadFloat(h, &o.position.y, "occluder%d/pos/y", n) |
            CfgReadFloat(h, &o.position.z, "occluder%d/pos/z", n) | CfgReadFloat(h, &o.rotation, "occluder%d/rot", n) |
            CfgReadFloat(h, &o.sizeX, "occluder%d/size/x", n) | CfgReadFloat(h, &o.sizeZ, "occluder%d/size/z", n);
        if (missing)
            break;
        // The turn goes in before the translation, and the inverse is taken last, from the
        // finished matrix.
        Mat4Identity(&o.placement);
        Mat4RotateY(&o.placement, o.rotation);
        Mat4AddTranslation(&o.placement, o.position.x, o.position.y, o.position.z);
        Mat4InverseRigid(&o.inverse, &o.placement);
        // 24 bytes are the six floats read above (position, rotation and two sizes), so the check
        // relies on these being the first fields of the record; the matrices derived from them
        // stay out.
        PhyCheckAdd(&sum, &o, 24);
        world->occluders[world->occluderCount++] = o;
    }
    CfgClose(h);
    world->occluderCheck = static_cast<int32_t>(sum);
    return 0;
}

// A simple space inside parent with the track's bits and tag as user data.
static dSpaceID PhyTrackSpace(dSpaceID parent, unsigned category, GeomTag* tag)
{
    dSpaceID s = dSimpleSpaceCreate(parent);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(s), category);
    // With no collide bits of its own, a track shape pairs only with something whose collide bits
    // name its category. Two track shapes are therefore never tested against each other.
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(s), 0);
    dGeomSetData(reinterpret_cast<dGeomID>(s), tag);
    return s;
}

static void PhyTrackGeomBits(dGeomID g, unsigned category)
{
    dGeomSetCategoryBits(g, category);
    dGeomSetCollideBits(g, 0);
}

// A triangle mesh over the surface's arrays (not copied: they live as long as
// the surface).
static dTriMeshDataID PhyTrackMesh(dSpaceID space, const float* vertices, int vertexCount, const int32_t* triangles,
                                   int triangleCount, unsigned category, dGeomID* geom = nullptr)
{
    // The mesh data is not freed with the geometry: the caller keeps the returned handle and
    // destroys it after the mesh that uses it.
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    // Both strides are 12 bytes: three floats per vertex, three 32-bit indices per triangle. The
    // library takes the number of indices, so 2 triangles are passed as 6.
    dGeomTriMeshDataBuildSingle(data, vertices, 12, vertexCount, triangles, 3 * triangleCount, 12);
    dGeomID mesh = dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
    PhyTrackGeomBits(mesh, category);
    if (geom)
        *geom = mesh;
    return data;
}

static void PhyTrackHeightField(PhysWorld* w)
{
    TrackSurface& s = w->surface;
    TrackPhysics& t = w->track;
    t.fieldTag = GeomTag{GEOM_TRACK_HEIGHTFIELD, &s, 0};
    t.fieldSpace = PhyTrackSpace(t.trackSpace, COLL_CAT_TRACK, &t.fieldTag);
    t.fieldData = dGeomHeightfieldDataCreate();
    // The current heights, which the ruts lower: the geometry follows them.
    dGeomHeightfieldDataBuildShort(t.fieldData, s.heights, 0, s.sizeX, s.sizeZ, s.columns, s.rows,
                                   s.heightRange / 65535.0f, 0.0f, 100.0f, 0);
    // The bounds are in raw sample units and span the whole 16-bit range. Heights that change
    // after the build then stay inside them, where bounds taken from the first heights could
    // become too tight.
    dGeomHeightfieldDataSetBounds(t.fieldData, -32768.0f, 32767.0f);
    dGeomID g = dCreateHeightfield(t.fieldSpace, t.fieldData, 1);
    // The library centres a height field on its position, hence the half sizes: originX 10 and
    // sizeX 200 give x = 110. Samples are signed, so half the height range lifts the lowest one to
    // about originY.
    dGeomSetPosition(g, s.originX + s.sizeX / 2.0f, s.originY + s.heightRange / 2.0f, s.originZ + s.sizeZ / 2.0f);
    PhyTrackGeomBits(g, COLL_CAT_TRACK);
}

// Placement matrix: the Y, X and Z rotations, then the translation.
static void PhyPlacementMatrix(const TrackObjectPlacement* p, Mat4* m)
{
    Mat4FromEuler(m, p->rotation.x, p->rotation.y, p->rotation.z);
    Mat4AddTranslation(m, p->position.x, p->position.y, p->position.z);
}

// Solid placements get their boxes, standing on the placement point; soft
// ones a drag box of their last box's size.
static void PhyTrackObjects(PhysWorld* w)
{
    TrackPhysics& t = w->track;
    if (t.placementCount == 0)
        return;
    t.objectSpace = PhyTrackSpace(t.trackSpace, COLL_CAT_OBJECTS, nullptr);
    for (int n = 0; n < t.placementCount; n++) {
        TrackObjectPlacement& p = t.placements[n];
        const TrackObjectType& type = t.types[p.type];
        if (type.soft != 0 || type.boxCount < 1)
            continue;
        // The space keeps the address of this tag, which lies in the placement array itself, so
        // the array must stay where it is until the track space is destroyed.
        p.tag = GeomTag{GEOM_TRACK_OBJECT_BOX, w, n};
        p.space = PhyTrackSpace(t.objectSpace, COLL_CAT_OBJECTS, &p.tag);
        Mat4 m;
        PhyPlacementMatrix(&p, &m);
        for (int b = 0; b < type.boxCount; b++) {
            const Vec3& size = type.boxSizes[b];
            dGeomID g = dCreateBox(p.space, size.x, size.y, size.z);
            Mat4 pose;
            Mat4Identity(&pose);
            // The lift is applied in the box's own frame, before the placement: a box 2 high
            // placed unrotated at (5, 0, 3) gets its centre at (5, 1, 3), and a tilted one is
            // raised along its tilted up axis.
            Mat4AddTranslation(&pose, 0.0f, size.y / 2.0f, 0.0f);
            Mat4Mul(&pose, &m, &pose);
            dMatrix3 r;
            PhyRotationFromMat4(r, &pose);
            dGeomSetRotation(g, r);
            // Elements 3, 7 and 11 are the translation of the matrix; its rotation was passed on
            // separately just above.
            dGeomSetPosition(g, pose.m[3], pose.m[7], pose.m[11]);
            PhyTrackGeomBits(g, COLL_CAT_OBJECTS);
        }
    }
    for (int n = 0; n < t.placementCount; n++) {
        const TrackObjectPlacement& p = t.placements[n];
        const TrackObjectType& type = t.types[p.type];
        // Soft values 1, 2 and 3 select 0, 0.5 and 1 from the table below. A value outside 0..3
        // gives neither a solid box nor a drag box.
        if (type.soft < 1 || type.soft > 3 || type.boxCount < 1)
            continue;
        static const float kValues[] = {0.0f, 0.5f, 1.0f};
        const Vec3& size = type.boxSizes[type.boxCount - 1];
        Mat4 m;
        PhyPlacementMatrix(&p, &m);
        const Vec3 lift{0.0f, size.y / 2.0f, 0.0f};
        const Vec3 up{0.0f, 1.0f, 0.0f};
        const Vec3 forward{0.0f, 0.0f, 1.0f};
        Vec3 centre, axisA, axisB;
        Mat4TransformPoint(&centre, &m, &lift);
        Mat4RotateVec(&axisA, &m, &up);
        Mat4RotateVec(&axisB, &m, &forward);
        SrfAddObject(&w->surface, type.material, kValues[type.soft - 1], &size, &centre, &axisA, &axisB);
    }
}

void PhyTrackRelease(PhysWorld* w)
{
    TrackPhysics& t = w->track;
    // Counts up on each release, and a load counts once more when it is done, so the number
    // differs before, during and after a change of track.
    w->trackSerial++;
    // The space takes every geometry and sub-space of the track along, the
    // static box sets included.
    if (t.trackSpace)
        dSpaceDestroy(t.trackSpace);
    // The mesh and height data go only after the space, since the geometries destroyed with it
    // still refer to them.
    if (t.meshData)
        dGeomTriMeshDataDestroy(t.meshData);
    if (t.objectMeshData)
        dGeomTriMeshDataDestroy(t.objectMeshData);
    PhyMeshBoxTreeFree(&t.objectTree);
    if (t.fieldData)
        dGeomHeightfieldDataDestroy(t.fieldData);
    MemFree(t.placements);
    // Clears the handles as well as the counts, so a second release finds no space or data to
    // destroy.
    memset(&t, 0, sizeof(t));
    for (StaticBoxSet& set : w->boxSets) {
        set.count = 0;
        set.space = nullptr;
    }
    w->objectCheck = 0;
    w->occluderCount = 0;
    w->occluderCheck = 0;
    // Comes last because the meshes and the height field read the surface's arrays in place,
    // without a copy.
    SrfFreeDeform(&w->surface);
}

int PhyWorldLoadTrack(int worldIndex, const char* surfacePath, const char* groovePath, const char* marblesPath,
                      const char* wetnessPath, const char* deformPath, const char* layoutPath, const char* typesPath,
                      const char* occluderPath, int withDelta, int noLayers)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    // The old surface stays when the new one cannot be read; its geometry
    // goes only once the new one is in.
    TrackSurface surface{};
    if (!surfacePath ||
        SrfOpen(&surface, surfacePath, groovePath, marblesPath, wetnessPath, deformPath, withDelta, noLayers) != 0)
        return 1;
    PhyTrackRelease(w);
    // The plain copy hands the arrays to the world, so the local surface must not be freed. It has
    // to follow the release, which frees and zero-fills w->surface.
    w->surface = surface;
    w->wetClock = 0.0f;
    w->wetUpdate = withDelta == 0 ? 1 : 0;

    // The results of both loads are ignored on purpose of the flow: a track without objects or
    // occluders still loads and returns 0.
    PhyTrackLoadObjects(w, layoutPath, typesPath);
    PhyTrackLoadOccluders(w, occluderPath);

    TrackPhysics& t = w->track;
    TrackSurface& s = w->surface;
    // The outer space carries both categories because its bits are tested before its contents:
    // with one missing, shapes looking only for that category would pass over everything inside.
    t.trackSpace = PhyTrackSpace(w->space, COLL_CAT_TRACK | COLL_CAT_OBJECTS, nullptr);
    if (s.triangleCount > 0) {
        // The tag points to the world's own surface, not to the local one, whose address ends with
        // this call.
        t.meshTag = GeomTag{GEOM_TRACK_MESH, &s, 0};
        t.meshSpace = PhyTrackSpace(t.trackSpace, COLL_CAT_TRACK, &t.meshTag);
        t.meshData = PhyTrackMesh(t.meshSpace, s.vertices, s.vertexCount, s.triangles, s.triangleCount, COLL_CAT_TRACK,
                                  &t.clearance.mesh);
        t.clearance.bounded = PhyMeshTreeBounds(&s);
    }
    // A height field needs at least two samples each way to span one cell.
    if (s.columns > 1 && s.rows > 1)
        PhyTrackHeightField(w);
    if (s.objectTriangleCount > 0) {
        t.objectMeshTag = GeomTag{GEOM_TRACK_OBJECT_MESH, &s, 0};
        t.objectMeshSpace = PhyTrackSpace(t.trackSpace, COLL_CAT_OBJECTS, &t.objectMeshTag);
        t.objectMeshData = PhyTrackMesh(t.objectMeshSpace, s.objectVertices, s.objectVertexCount, s.objectTriangles,
                                        s.objectTriangleCount, COLL_CAT_OBJECTS, &t.objectClearance.mesh);
        // Without its tree the object mesh is simply always collided.
        if (PhyMeshBoxTreeBuild(&t.objectTree, s.objectVertices, s.objectTriangles, s.objectTriangleCount) == 0) {
            t.objectClearance.tree = &t.objectTree;
            t.objectClearance.bounded = 1;
        }
    }
    // Needs the placements read above and the new surface in place, as soft objects are appended
    // to the drag boxes of w->surface.
    PhyTrackObjects(w);
    w->trackSerial++;
    return 0;
}

int PhyWorldUnloadTrack(int worldIndex)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    WorldEventBuffer& e = w->events;
    // The pointer, capacity and counts are reset together, so that no count is left describing the
    // freed entries.
    MemFree(e.entries);
    e.entries = nullptr;
    e.time = 0;
    e.capacity = 0;
    e.count = 0;
    e.pending = 0;
    w->flatGround = 0;
    // Whatever the flags say, everything the world holds of a track goes.
    PhyTrackRelease(w);
    return 0;
}
