// Inverse-kinematics attachments of mesh instances: a chain of nodes turned
// joint by joint (cyclic coordinate descent) so that the tip of an effector
// node reaches a point, a ray or a plane, with optional joint angle limits
// and coloured sector cylinders that show those limits.
#pragma once

#include "engine/scene/mdl_records.h"

enum IkKind {
    IK_OFF = 0,
    IK_POINT = 1,
    IK_RAY = 2,
    IK_PLANE = 3,
    IK_PLANE_BEHIND = 4,
};

struct IkGizmo {
    int32_t node;         // 0-based, level 0
    int32_t instances[3]; // X, Y and Z sector cylinders
};

struct IkAttachment {
    int32_t kind;
    Vec3 point;     // target point, ray origin or a point of the plane
    Vec3 direction; // ray direction or plane normal
    float factor;   // pull back towards the current tip: 0 reaches fully
    int32_t hasUp;
    Vec3 up; // in the effector's space
    Vec3 targetUp;
    char effector[MDL_NAME_SIZE];
    Vec3 tip;                  // in the effector's space
    char start[MDL_NAME_SIZE]; // first joint, nearest the tip
    char end[MDL_NAME_SIZE];   // last joint, towards the root
    int32_t gizmoFlag;
    Mat4 gizmoMatrix;
    int32_t gizmoCount;
    IkGizmo* gizmos;
};

// Appends an attachment (kind IK_OFF); out its 1-based index. up may be null
// (zero vector). 1 for a missing instance.
int MdlAddAttachment(int handle, int* outIndex, const char* effector, const Vec3* tip, const Vec3* up,
                     const char* start, const char* end);
// Sets the target of attachment index; targetUp may be null (no up turn).
// 1 for a missing instance, an index outside 1..count or a kind outside 0..4.
int MdlSetAttachment(int handle, int index, int kind, const Vec3* point, const Vec3* direction, const Vec3* targetUp,
                     float factor);
// Joint limits in degrees on level-0 node (1-based), switched on.
int MdlSetNodeLimits(int handle, int node, float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
// Sector cylinders for the limited joints of the chain below its end joint;
// earlier ones of the attachment are deleted first.
int MdlCreateLimitGizmos(int handle, int index);

// The per-frame step on level 0, after the full matrix pass.
void MdlAnimateNodes(ModelInstance* instance);
// Re-derives the subtree below node (0-based) from parentWorld; locked nodes
// keep their matrices with everything below them.
void MdlNodeAnimTree(ModelLod* lod, int node, const Mat4* parentWorld);

// Frees the attachments and deletes their gizmo instances.
void MdlFreeAttachments(ModelInstance* instance);
