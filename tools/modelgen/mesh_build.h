// Closed primitives added to a scene's mesh as chunks of a node: boxes,
// tapered cylinders, tori, ellipsoids and lofts (a surface swept through
// cross-sections, its normals smoothed across the vertices it shares),
// placed by a matrix in the node's frame. Every triangle faces outward by (p2 - p0) x (p1 - p0), the rule the
// engine's mirrors, live screens and primitives share. Primitives on a bone
// of a scene with a skin node go into the skin node instead, in model space,
// bound to the bone (the near end of a limb half to the bone's parent).
#pragma once

#include "tools/modelgen/model.h"

#include <string>
#include <vector>

// Quads (one face towards +z, in the x-y plane), domes (the upper half of
// an ellipsoid, facing inward, for skies) and cloths (a sheet in the x-y
// plane seen from both sides, a grid fine enough to wave) are the open
// shapes.
enum MdgShape { MDG_BOX, MDG_CYLINDER, MDG_TORUS, MDG_ELLIPSOID, MDG_LIMB, MDG_QUAD, MDG_DOME, MDG_CLOTH, MDG_LOFT };

// One cross-section of a loft: at z along the loft's axis, centred at
// height y, halfWidth to either side, top above and bottom below the centre;
// a superellipse of the power (2 an ellipse, higher squarer towards a
// rounded box). Zero sizes pinch the loft to a line or a point.
struct MdgSection {
    float z, y, halfWidth, top, bottom, power;
};

// Largest crease between faces whose shared vertices a loft smooths: edges
// sharper than this (a cap against the sides) stay sharp.
constexpr float MDG_LOFT_CREASE = 60.0f;

struct MdgPrimitive {
    MdgShape shape;
    Mat4 place;                       // in the node's frame; limbs ignore it
    float size[3];                    // box: sides x, y, z; ellipsoid and dome: radii; quad and cloth: width, height
    float radius[2];                  // cylinder and limb: radius at -x and +x end; torus: major, minor
    float length;                     // cylinder: along x
    float from[3], to[3];             // limb: end points in the bone's frame
    int segments;                     // around; cloth: columns
    int sides;                        // torus: around the tube; ellipsoid: rings; cloth: rows
    std::vector<MdgSection> sections; // loft: two or more, z rising; a cap closes each end
};

// Adds a node; 0-based index. Bones (bind set) keep the inverse of their
// rest world matrix as bind matrix, so that skinning at rest leaves the skin
// where it was built.
int MdgAddNode(MdgScene* scene, const std::string& name, int parent, const Mat4& local, bool bone);

// Marks node as the scene's skin: primitives on bones land in it. Must be
// called before the first skinned primitive.
void MdgSetSkin(MdgScene* scene, int node);

// Adds the primitive as one chunk with the material (0-based); 0, or 1 with a
// message (a skinned primitive that would split the skin's vertex range).
int MdgAddPrimitive(MdgScene* scene, int node, int material, const MdgPrimitive& p, std::string* error);

// Adds a morph target to node: keys shapes of a wave running along x through
// one cycle (key k at time k / keys, so that a cyclic morph wraps smoothly),
// rising from nothing at the node's smallest x (the hoist) to amplitude
// metres along z at its largest, with waves crests across. The node's
// primitives come first and hold one run of vertices; bones and skins do not
// wave. 0, or 1 with a message.
int MdgAddWave(MdgScene* scene, int node, int keys, float amplitude, float waves, std::string* error);
