// The collision side of a track loaded into a world: the object types and
// their placements from the layout, and the dynamics-library objects made for
// the ground mesh, the height field, the object mesh and the object boxes.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/mesh_clearance.h"
#include "engine/physics/phys_contact.h"

#include <ode/ode.h>

#include <cstdint>

enum {
    PHY_MAX_OBJECT_TYPES = 50,
    PHY_OBJECT_NAME_SIZE = 100,
    PHY_OBJECT_TYPE_BOXES = 2,
};

// Material of a track object: picks the contact material of its boxes and the
// kind of its drag box.
enum TrackObjectMaterial {
    OBJ_MAT_CONCRETE = 0, // also any unknown or missing name
    OBJ_MAT_TIRE = 2,
    OBJ_MAT_HAYBALE = 4,
    OBJ_MAT_PLASTIC = 5,
};

struct TrackObjectType {
    char name[PHY_OBJECT_NAME_SIZE]; // compared ignoring case
    int32_t boxCount;                // 0..2
    Vec3 boxSizes[PHY_OBJECT_TYPE_BOXES];
    int32_t material; // TrackObjectMaterial
    int32_t soft;     // 0 solid; 1, 2, 3 soft (a drag box, no collision)
};

struct TrackObjectPlacement {
    int32_t type; // index into the world's types
    Vec3 position;
    Vec3 rotation;  // degrees; Y, X, Z as Mat4FromEuler
    dSpaceID space; // its boxes, when it has any
    GeomTag tag;    // {GEOM_TRACK_OBJECT_BOX, the world, placement number}
};

struct TrackPhysics {
    int32_t typeCount;
    TrackObjectType types[PHY_MAX_OBJECT_TYPES];
    int32_t placementCount;
    int32_t placementCapacity;
    TrackObjectPlacement* placements;
    dSpaceID trackSpace; // in the world space; holds everything below
    dSpaceID meshSpace;
    GeomTag meshTag;
    dTriMeshDataID meshData;
    dSpaceID fieldSpace;
    GeomTag fieldTag;
    dHeightfieldDataID fieldData;
    dSpaceID objectMeshSpace;
    GeomTag objectMeshTag;
    dTriMeshDataID objectMeshData;
    dSpaceID objectSpace; // the placements' sub-spaces
    MeshClearanceCache clearance;
    MeshBoxTree objectTree; // over the object mesh
    MeshClearanceCache objectClearance;
};
