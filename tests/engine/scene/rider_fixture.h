// The demo rider seated on the demo bike as the presentation will pose it:
// the whole bike scene, the Morvale Racer at the bike's rider point with the
// road style's animations, a leaning track following the bike's lean and
// both hands held on the grips by inverse-kinematics attachments. Used by
// the hands test, the rider picture and the rider benchmark.
#pragma once

#include "engine/core/maths.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_ik.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"

#include <cmath>
#include <cstring>
#include <string>

namespace riderfix {

// The bike's rider point (geometry.cfg "rider") and grips in the frame of
// its "clamps" node (the unraked steering frame, from the head joint).
constexpr float kRiderPoint[3] = {0, 0.830f, 0.460f};
constexpr float kGrip[3] = {0.30f, 0.04f, -0.046f}; // left; the right one at -x

struct RiderOnBike {
    int bike = 0, rider = 0;
    int lean = 0;      // animation "leaning"
    int hands[2] = {}; // attachments, left then right
    int clamps = 0;    // bike node carrying the grips
};

// 0 when everything loaded; generated is the build's generated folder.
inline int Seat(RiderOnBike* r, const std::string& generated)
{
    if (MdlCreateFromFile(&r->bike, (generated + "bikes/demo1000/demo1000.edf").c_str(), "bike", nullptr, 0) ||
        MdlCreateFromFileSimple(&r->rider, (generated + "rider/riders/demo_racer/demo_racer.edf").c_str(), nullptr,
                                0) ||
        MdlLoadInstanceAnimations(r->rider, (generated + "rider/animations/demo_road/demo_road.anm").c_str()) ||
        MdlFindAnimation(r->rider, &r->lean, "leaning") || MdlFindNode(&r->clamps, r->bike, "clamps"))
        return 1;
    MdlAnimSetState(r->rider, r->lean, 1);
    MdlAnimSetValue(r->rider, r->lean, 1);
    const Vec3 tip = {0, 0, 0};
    const char* names[2][3] = {{"l_hand", "l_forearm", "l_upperarm"}, {"r_hand", "r_forearm", "r_upperarm"}};
    for (int s = 0; s < 2; s++)
        if (MdlAddAttachment(r->rider, &r->hands[s], names[s][0], &tip, nullptr, names[s][1], names[s][2]))
            return 1;
    return 0;
}

// The grip of side (0 left, 1 right) in world space, as the bike stands.
inline Vec3 Grip(const RiderOnBike& r, int side)
{
    float m[16];
    MdlGetNodeWorldMatrix(r.bike, r.clamps, m);
    Mat4 w;
    std::memcpy(w.m, m, 64);
    const Vec3 local = {side ? -kGrip[0] : kGrip[0], kGrip[1], kGrip[2]};
    Vec3 out;
    Mat4TransformPoint(&out, &w, &local);
    return out;
}

// Places the bike at origin leaning by degrees (about its forward axis),
// the rider on it with the leaning track at position, the hands aimed at
// the grips.
inline void Pose(const RiderOnBike& r, const float origin[3], float yawDegrees, float leanDegrees, float position)
{
    Mat4 bike;
    Mat4Identity(&bike);
    Mat4RotateY(&bike, yawDegrees);
    Mat4RotateZ(&bike, leanDegrees);
    bike.m[3] = origin[0], bike.m[7] = origin[1], bike.m[11] = origin[2];
    MdlSetMatrix(r.bike, bike.m);
    Mat4 seat = bike;
    const Vec3 p = {kRiderPoint[0], kRiderPoint[1], kRiderPoint[2]};
    Vec3 at;
    Mat4TransformPoint(&at, &bike, &p);
    seat.m[3] = at.x, seat.m[7] = at.y, seat.m[11] = at.z;
    MdlSetMatrix(r.rider, seat.m);
    MdlAnimSetPosition(r.rider, r.lean, position);
    const Vec3 none = {0, 0, 0};
    for (int s = 0; s < 2; s++) {
        const Vec3 g = Grip(r, s);
        MdlSetAttachment(r.rider, r.hands[s], IK_POINT, &g, &none, nullptr, 0);
    }
}

// World position of a rider node's origin.
inline Vec3 NodeOrigin(int instance, const char* name)
{
    int node = 0;
    MdlFindNode(&node, instance, name);
    const ModelInstance* inst = MdlFindInstance(instance);
    if (!inst || node < 1)
        return {NAN, NAN, NAN};
    const float* w = inst->lods[0]->nodes[node - 1].draw.world;
    return {w[3], w[7], w[11]};
}

} // namespace riderfix
